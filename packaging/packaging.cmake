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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Velmora Developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmora - Desktop Disk & System Performance Utility")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};velmora;velmora;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora Developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or run only when present: the tray's indicator library (dlopen'ed, so shlibdeps cannot
# see it), the opener, the hardware listing and the drive health check; and two font families the
# page's stacks name, which it otherwise replaces with a fallback after a search at every new size.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libayatana-appindicator3-1, xdg-utils, pciutils, fonts-cantarell, fonts-jetbrains-mono")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "smartmontools")
include(CPack)
