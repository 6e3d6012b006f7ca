# What `cmake --install` puts on a system and the Debian package made from it. Everything here is
# in the `velmora` component, and the package takes that component alone, so install rules that a
# dependency might bring along never end up in the package.
include(GNUInstallDirs)

set(VELMORA_APP_ID "com.velmora.utility")

install(TARGETS velmora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT velmora)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/${VELMORA_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT velmora)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/${VELMORA_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT velmora)
# icons/ names its files by size; the double-density 128 one is the 256 pixel icon.
foreach(icon IN ITEMS "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 size)
  list(GET icon 1 file)
  install(FILES "${CMAKE_SOURCE_DIR}/icons/${file}"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
    RENAME "${VELMORA_APP_ID}.png" COMPONENT velmora)
endforeach()

# Debian's documentation of every package: the copyright file as it is, the changelog compressed
# as the policy asks (gzip -9, no name or time stamp in it, so the same source gives the same file).
set(VELMORA_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/velmora")
find_program(VELMORA_GZIP gzip REQUIRED)
set(VELMORA_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(
  OUTPUT "${VELMORA_CHANGELOG_GZ}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/packaging/debian/changelog" "${CMAKE_BINARY_DIR}/packaging/changelog"
  COMMAND "${VELMORA_GZIP}" -9nf "${CMAKE_BINARY_DIR}/packaging/changelog"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/debian/changelog"
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(velmora_changelog ALL DEPENDS "${VELMORA_CHANGELOG_GZ}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/debian/copyright" "${VELMORA_CHANGELOG_GZ}"
  DESTINATION "${VELMORA_DOC_DIR}" COMPONENT velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Velmora Developers")
# The synopsis follows Debian's rule of not repeating the package's name; the rest is what the
# metainfo tells a software centre.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop Disk & System Performance Utility")
set(CPACK_PACKAGE_DESCRIPTION [=[
Velmora shows where your disk space goes, helps you reclaim it safely and
reports how your machine is performing.

 * Storage analysis: drives, a deep scan of a folder, a treemap, the largest
   files and folders, duplicate files
 * Cleanup of caches, old downloads and temporary files, always through the
   trash unless you empty it
 * Installed applications and the folders removed ones left behind, and the
   programs that start with your session
 * Live processor, memory and network figures, the process list, and reports
   on the system, the battery and the drives

It asks for no administrator rights.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};velmora;velmora;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora Developers <dev@velmora.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or run only when present: the tray's indicator library (dlopen'ed, so shlibdeps cannot
# see it), the opener, the hardware listing and the drive health check; and two font families the
# page's stacks name, which it otherwise replaces with a fallback after a search at every new size.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libayatana-appindicator3-1, xdg-utils, pciutils, fonts-cantarell, fonts-jetbrains-mono")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "smartmontools")
include(CPack)
