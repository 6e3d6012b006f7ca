#!/usr/bin/env bash
# The views in the real window on a fixture home, against the real back end: the leftovers view
# offers no folder of the desktop's, no trash and nothing of Velmora's own, while it does offer
# an application's remnants; then a screenshot of every view in both themes (gallery-*.png, to
# be looked at). The finders search "/home", so the harness runs in a private mount namespace
# where a fixture folder is bind-mounted on /home: the real /home is never read.
#   Runs inside Xvfb and a private session bus (see run.sh):  views_test.sh BUILD_DIR OUT_DIR
# Every process it stops is one it started, by its pid. Prints one line per check and a closing
# "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2/views"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
limit=180

source "$here/checks.bash"

echo "== leftovers of a fixture home"
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIP: a private mount namespace is needed (run as root) so the view's /home is a fixture"
  exit 0
fi
rm -rf "$out"
root="$out/root"   # /home inside the namespace
home="$root/user"  # /home/user
mkdir -p "$home" "$out/cache"
fill() { mkdir -p "$(dirname "$home/$1")" && head -c "${2:-4096}" /dev/zero >"$home/$1"; }
# What belongs to the desktop, the trash and Velmora's own data (its web data lives in the home's
# data folder here, as it would for a user). The cache goes outside the home: the web process's
# graphics library leaves its own cache there, which is not this test's business.
for rel in .local/share/Trash/files/old.bin \
  .local/share/applications/a.desktop .config/autostart/a.desktop .local/share/icons/i.png \
  .local/share/mime/packages/x.xml .local/share/fonts/f.ttf .local/share/themes/t/index.theme \
  .local/share/sounds/s.oga .local/share/desktop-directories/d .config/menus/m.menu \
  .local/share/keyrings/login.keyring .local/share/gvfs-metadata/home .local/share/recently-used.xbel \
  .config/user-dirs.dirs .config/user-dirs.locale .config/mimeapps.list .config/dconf/user \
  .config/gtk-2.0/x .config/gtk-3.0/bookmarks .config/gtk-4.0/settings.ini .config/pulse/cookie \
  .config/systemd/user/a.service .local/share/xdg-desktop-portal/p .local/share/nautilus/tags \
  .local/share/gnome-session/s .local/share/evolution-data-server/e .cache/tracker3/db \
  .local/share/flatpak/db .local/share/snap/s .config/com.velmora.utility/c .cache/com.velmora.utility/c; do
  fill "$rel"
done
mkdir -p "$home/.local/share/Trash/info"
printf '[Trash Info]\nPath=/home/user/old.bin\nDeletionDate=2026-12-01T10:20:30\n' \
  >"$home/.local/share/Trash/info/old.bin.trashinfo"
# An application's remnants, and a few files the finders show.
fill .config/retired-app/settings.json 8192
fill .cache/retired-app/blob 16384
fill .local/state/retired-app/log 2048
mkdir -p "$home/Downloads" "$home/Documents"
head -c 24576 /dev/urandom >"$home/Documents/photo.jpg"
cp "$home/Documents/photo.jpg" "$home/Downloads/photo (1).jpg"

run_in_fixture() {  # SCRIPT
  HOME=/home/user XDG_DATA_HOME=/home/user/.local/share XDG_CACHE_HOME="$out/cache" \
    XDG_CONFIG_HOME=/home/user/.config VELMORA_HARNESS_SCRIPT="$here/page_kit.js:$1" \
    unshare -m --propagation private sh -c 'mount --bind "$1" /home && exec "$2"' sh "$root" "$harness" \
    >"$out/harness.out" 2>"$out/harness.err" &
}

run_in_fixture "$here/leftovers.js"
await_page_run $!
check "only the application's remnants are offered" expect_equal "$(report candidates)" '["retired-app"]'
check "no standard, trash or Velmora folder is listed: the application's three folders only" \
  expect_equal "$(report paths)" \
  '["/home/user/.cache/retired-app","/home/user/.config/retired-app","/home/user/.local/state/retired-app"]'
check "Velmora's own web data is there, and was not offered" \
  expect_equal "$([ -d "$home/.local/share/com.velmora.utility" ] && echo present)" "present"

echo "== every view in both themes (screenshots $out/gallery-*.png)"
cp "$out/harness.out" "$out/leftovers.out"
run_in_fixture "$here/gallery.js"
pid=$!
shots=0
wid=""
for ((n = 1; n <= 46; n++)); do
  for ((i = 0; i < limit * 5; i++)); do
    [ "$(grep -cE '^harness: view ' "$out/harness.out")" -ge "$n" ] && break
    grep -qE '^harness: drive-error' "$out/harness.out" && break 2
    sleep 0.2
  done
  line="$(grep -E '^harness: view ' "$out/harness.out" | sed -n "${n}p")"
  [ -n "$line" ] || break
  read -r _ _ theme view <<<"$line"
  [ -n "$wid" ] || wid="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -1)"
  [ -n "$wid" ] || wid="$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1)"
  [ -n "$wid" ] && import -window "$wid" "$out/gallery-$theme-$view.png" && shots=$((shots + 1))
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool key --clearmodifiers F8
done
await_page_run "$pid"
check "23 views in each theme were shown and taken" expect_equal "$shots" "46"
check "both themes were shown" expect_equal \
  "$(grep -E '^harness: view ' "$out/harness.out" | awk '{ print $3 }' | sort -u | paste -sd,)" "dark,light"

echo "views e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
