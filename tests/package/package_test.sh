#!/usr/bin/env bash
# Checks the Debian package built in BUILD_DIR (scripts/setup.sh's package_program): its control
# fields, that its contents and a plain `cmake --install` are exactly the expected files, that the
# desktop entry, the metainfo and the icons are sound. As root it also installs the package with
# apt-get, starts /usr/bin/velmora on a virtual display, removes the package and checks that
# nothing of it is left; packages the installation pulled in are removed afterwards as well, so
# the machine ends as it began.
#   tests/package/package_test.sh BUILD_DIR
# Needs dpkg-deb, lintian, readelf, desktop-file-validate, appstreamcli and ImageMagick's identify; as root also
# apt-get, xvfb-run, dbus-run-session, xdotool, xprop and xwininfo.
set -uo pipefail
build="$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
deb="$build/velmora_1.0.0_amd64.deb"
out="$build/package-test"
app_id=com.velmora.utility
# The desktop entry's comment; the package's synopsis is the same without the leading name, as
# Debian asks.
description="Velmora - Desktop Disk & System Performance Utility"
synopsis="Desktop Disk & System Performance Utility"

source "$here/../e2e/window/checks.bash"

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# Sorted line lists, shown as a diff when they differ.
expect_same_lines() {  # ACTUAL EXPECTED
  [ "$1" = "$2" ] && return 0
  diff <(echo "$2") <(echo "$1") | sed -n 's/^[<>]/    &/p' | sed 's/^    </    missing:/; s/^    >/    extra:  /'
  return 1
}

# The value of KEY in a desktop entry's main group.
entry_value() {  # FILE KEY
  awk -v key="$2" '/^\[/ { main = ($0 == "[Desktop Entry]") } main && index($0, key "=") == 1 {
    print substr($0, length(key) + 2); exit }' "$1"
}

# The desktop entry, the metainfo and the icons under the prefix ROOT (an extracted package or /usr).
check_installed_files() {  # ROOT LABEL
  local root="$1" label="$2" entry="$1/share/applications/$app_id.desktop" size key expected
  check "desktop-file-validate accepts the desktop entry ($label)" desktop-file-validate "$entry"
  check "appstreamcli validate --no-net accepts the metainfo ($label)" \
    appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml"
  while IFS='|' read -r key expected; do
    check "desktop entry $key ($label)" expect_equal "$(entry_value "$entry" "$key")" "$expected"
  done <<EOT
Type|Application
Name|Velmora
Comment|$description
Exec|velmora
Icon|$app_id
Terminal|false
Categories|System;Utility;
StartupWMClass|$app_id
EOT
  for size in 32x32 128x128 256x256; do
    check "the $size icon is a $size PNG ($label)" expect_equal \
      "$(identify -format '%m %wx%h' "$root/share/icons/hicolor/$size/apps/$app_id.png" 2>&1)" "PNG $size"
  done
}

rm -rf "$out"
mkdir -p "$out"
if [ ! -f "$deb" ]; then
  fail "the package $deb was built"
  finish
fi

# --- control fields -------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
check "package name" expect_equal "$(field Package)" velmora
check "version" expect_equal "$(field Version)" 1.0.0
check "architecture" expect_equal "$(field Architecture)" amd64
check "maintainer, with an address" expect_equal "$(field Maintainer)" "Velmora Developers <dev@velmora.invalid>"
check "section" expect_equal "$(field Section)" utils
check "synopsis" expect_equal "$(field Description | head -1)" "$synopsis"
check "an extended description" expect_match "$(field Description | sed -n 2p)" '^ Velmora shows where your disk space goes'
# Computed from the binary: the libraries it links, each with a version.
depends="$(field Depends)"
for library in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libglib2.0-0 libtbb12 libssl3 libbrotli1; do
  check "depends on $library (shlibdeps)" expect_match "$depends" "(^|, )$library \\(>= [^)]+\\)"
done

# --- contents ---------------------------------------------------------------------------------
# Paths as dpkg-deb lists them without the leading "."; directories end with "/".
expected="$(grep -v '^#' "$here/expected_contents.txt" | sort)"
listed="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | sort)"
check "the package holds exactly the expected files" expect_same_lines "$listed" "$expected"

# Every install rule of the build tree, whatever its component, not only what the package takes.
staged="$out/staged"
DESTDIR="$staged" cmake --install "$build" --prefix /usr >"$out/install.log" 2>&1 </dev/null ||
  sed 's/^/    /' "$out/install.log"
installed="$(cd "$staged" 2>/dev/null && find . -mindepth 1 ! -type d | sed 's|^\.||' | sort)"
check "cmake --install installs exactly the expected files" \
  expect_same_lines "$installed" "$(grep -v '/$' <<<"$expected")"

check "the installed program is stripped" expect_match \
  "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/velmora | file -)" ", stripped$"
extracted="$out/extracted"
dpkg-deb -x "$deb" "$extracted"
check_installed_files "$extracted/usr" "package"
check "the changelog is a gzip file without a stored name or time" expect_match \
  "$(file -b "$extracted/usr/share/doc/velmora/changelog.gz")" '^gzip compressed data, max compression, from Unix'
check "the changelog's latest entry is this version" expect_match \
  "$(zcat "$extracted/usr/share/doc/velmora/changelog.gz" | head -1)" '^velmora \(1\.0\.0\) '

# --- hardening, as dpkg-buildflags' hardening=+all builds it ---------------------------------
program="$extracted/usr/bin/velmora"
dynamic="$(readelf -d "$program" 2>&1)"
check "the program is position-independent (PIE)" expect_match "$dynamic" 'FLAGS_1\) +Flags: .*PIE'
check "relocations are bound at start (bindnow)" expect_match "$dynamic" '\(FLAGS\) +BIND_NOW'
check "the relocation table is read-only after start (relro)" \
  expect_match "$(readelf -lW "$program" 2>&1)" 'GNU_RELRO'
imports="$(readelf --dyn-syms -W "$program" 2>&1)"
check "buffer functions are the checked ones (fortify)" expect_match "$imports" '__[a-z_]+_chk@'
check "the stack is protected" expect_match "$imports" '__stack_chk_fail@'

# --- lintian ------------------------------------------------------------------------------------
lintian --fail-on error --no-tag-display-limit "$deb" >"$out/lintian.log" 2>&1
lintian_status=$?
check "lintian --fail-on error passes (log $out/lintian.log)" test "$lintian_status" -eq 0
[ "$lintian_status" -eq 0 ] || sed 's/^/    /' "$out/lintian.log"

# --- install, run, remove (root only) ---------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root"
  finish
fi

# Waits for another apt or dpkg run to finish rather than failing on its lock.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ { print $2 }' | sort; }

if dpkg-query -W -f='${db:Status-Abbrev}' velmora 2>/dev/null | grep -q '^.i'; then
  fail "velmora is not installed before the test (it is; the test leaves an existing installation alone)"
  finish
fi

# What the installation adds besides velmora (missing dependencies and recommendations), as apt
# plans it: only those are removed again, never a package someone else installs meanwhile.
before="$(installed_packages)"
planned="$(cd "$build" && apt_get install -s ./velmora_1.0.0_amd64.deb 2>/dev/null |
  awk '$1 == "Inst" { sub(/:.*/, "", $2); print $2 }' | grep -vx velmora | sort)"
pulled=()
# Whatever happens below, the machine ends without the package and without what it pulled in.
restore() {
  if dpkg-query -W -f='${db:Status-Abbrev}' velmora 2>/dev/null | grep -q '^.i'; then
    apt_get remove --purge velmora >>"$out/apt.log" 2>&1
  fi
  mapfile -t pulled < <(comm -12 <(echo "$planned") <(comm -13 <(echo "$before") <(installed_packages)))
  if [ -n "${pulled[*]}" ]; then
    echo "removing what the installation pulled in: ${pulled[*]}"
    apt_get remove --purge "${pulled[@]}" >>"$out/apt.log" 2>&1
  fi
  planned=""
}
trap restore EXIT
trap 'exit 130' INT TERM

if ! (cd "$build" && apt_get install ./velmora_1.0.0_amd64.deb) >"$out/apt.log" 2>&1; then
  fail "apt-get install ./velmora_1.0.0_amd64.deb"
  sed 's/^/    /' "$out/apt.log" | tail -20
  finish
fi
pass "apt-get install ./velmora_1.0.0_amd64.deb"
owned="$(dpkg -L velmora | sort)"

check "/usr/bin/velmora is installed" test -x /usr/bin/velmora
check_installed_files /usr "installed"
wm_class="$(entry_value "/usr/share/applications/$app_id.desktop" StartupWMClass)"

# The session's runtime folder (the accessibility bus's socket) in the fixture, never the user's.
mkdir -m 700 "$out/runtime"
XDG_RUNTIME_DIR="$out/runtime" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  bash "$here/installed_window.sh" "$out" "$wm_class" >"$out/window.log" 2>&1
window_status=$?
if [ "$window_status" -eq 0 ]; then
  grep -E '^(PASS|FAIL)' "$out/window.log" | sed 's/^/    /'
else
  sed 's/^/    /' "$out/window.log"
fi
check "/usr/bin/velmora shows its window on a virtual display" test "$window_status" -eq 0

if apt_get remove --purge velmora >>"$out/apt.log" 2>&1; then
  pass "apt-get remove --purge velmora"
else
  fail "apt-get remove --purge velmora"
  sed 's/^/    /' "$out/apt.log" | tail -20
fi
check "velmora is no longer known to dpkg" expect_equal \
  "$(dpkg-query -W -f='${db:Status-Abbrev}' velmora 2>/dev/null | tr -d ' ')" ""

# What the package owned is gone; a directory may stay only while another package owns it or it
# still holds something.
left_behind() {
  local path
  while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      dpkg-query -S "$path" >/dev/null 2>&1 && continue
      [ -n "$(ls -A "$path")" ] && continue
    fi
    echo "$path"
  done <<<"$1"
}
check "nothing of the package is left under /usr" expect_equal "$(left_behind "$owned")" ""

restore
finish
