#!/usr/bin/env bash
# The duplicate finder in the real window against the real back end. The view always searches
# "/home", so the harness runs in a private mount namespace where a fixture folder is bind-mounted on
# /home: the real /home is never read. The user's home is a folder of that fixture too, as the
# desktop trash only takes files from the home directory's own mount. The view finds the one group
# of copies, moves the preselected copy to the trash and leaves the original in place.
#   Runs inside Xvfb and a private session bus (see run.sh):  duplicates_test.sh BUILD_DIR OUT_DIR
# Every process it stops is one it started, by its pid. Prints one line per check and a closing
# "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2/duplicates"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
# Generous: a loaded machine may take a while to start a web process.
limit=180

source "$here/checks.bash"
# The report KEY's value from the harness output.
sha() { sha256sum "$1" 2>/dev/null | cut -d' ' -f1; }

echo "== duplicate finder -> trash, /home = a fixture tree"
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIP: a private mount namespace is needed (run as root) so the view's /home is a fixture"
  exit 0
fi

rm -rf "$out"
root="$out/root"          # /home inside the namespace
tree="$root/alice"        # /home/alice
user_home="$root/user"    # /home/user, the user's home
trash="$user_home/.local/share/Trash"
mkdir -p "$tree/Pictures" "$tree/Downloads" "$tree/Documents" "$user_home" "$out/webkit-cache" "$out/config"
head -c 24576 /dev/urandom >"$tree/Pictures/photo.jpg"
cp "$tree/Pictures/photo.jpg" "$tree/Downloads/photo (1).jpg"
head -c 24576 /dev/urandom >"$tree/Documents/unique.bin"
# Identical but below the view's 10 KiB minimum: not reported.
head -c 2048 /dev/urandom >"$tree/Documents/small-a.txt"
cp "$tree/Documents/small-a.txt" "$tree/Documents/small-b.txt"
photo_sum="$(sha "$tree/Pictures/photo.jpg")"

HOME=/home/user XDG_DATA_HOME=/home/user/.local/share XDG_CACHE_HOME="$out/webkit-cache" \
  XDG_CONFIG_HOME="$out/config" VELMORA_HARNESS_SCRIPT="$here/page_kit.js:$here/duplicates.js" \
  unshare -m --propagation private sh -c 'mount --bind "$1" /home && exec "$2"' sh "$root" "$harness" \
  >"$out/harness.out" 2>"$out/harness.err" &
await_page_run $!

# Which copy the walk met first decides the original; either order is right.
original="$(report original)"
copy="/home/alice/Pictures/photo.jpg"
[ "$original" = "$copy" ] && copy="/home/alice/Downloads/photo (1).jpg"
check "one group of the two copies is found, the small pair is not" expect_equal \
  "$(report groups | tr -d '[]"' | tr ',' '\n' | sort | paste -sd,)" \
  "/home/alice/Downloads/photo (1).jpg,/home/alice/Pictures/photo.jpg"
check "one of the two copies is marked as the original" expect_equal \
  "$(case "$original" in "/home/alice/Pictures/photo.jpg" | "/home/alice/Downloads/photo (1).jpg") echo yes ;; esac)" "yes"
check "the other copy is preselected" expect_equal "$(report selected)" "[\"$copy\"]"
check "the confirmation keeps the original's sentence" expect_equal "$(report confirm-message)" \
  "Are you sure you want to move 1 duplicate file(s) totaling 24 KB to the system Trash? Original versions will remain intact."
check "the toast counts the removed copy and the freed bytes" \
  expect_equal "$(report cleaned-toast)" "Cleaned 1 duplicate files (24.0 KB freed)"
check "no warning toast" expect_equal "$(report warning)" "none"
check "the cleanup is in the activity history" \
  expect_equal "$(report history)" '[["cleanup","Removed 1 duplicate files",24576]]'
check "the new scan no longer lists the copy where it was" \
  expect_equal "$(report after | grep -cF "\"$copy\"")" "0"
# The trash is the user's own folder under the searched /home: what went there is not a duplicate
# to trash again.
check "the rescan after trashing lists no trashed copy" \
  expect_equal "$(report after | grep -cF "/home/user/.local/share/Trash/")" "0"
check "so no group is left" expect_equal "$(report after)" "[]"
check "the original is left in place, unchanged" expect_equal "$(sha "$root${original#/home}")" "$photo_sum"
check "the selected copy is gone from the tree" expect_equal "$([ -e "$root${copy#/home}" ] && echo present || echo gone)" "gone"
check "the copy is in the trash with its contents" \
  expect_equal "$(find "$trash/files" -type f -exec sha256sum {} + 2>/dev/null | cut -d' ' -f1)" "$photo_sum"
check "its trash record names where it came from" \
  expect_equal "$(grep -h '^Path=' "$trash/info/"*.trashinfo 2>/dev/null)" \
  "Path=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$copy")"
check "the unique file and the small pair are untouched" expect_equal \
  "$(ls "$tree/Documents" | paste -sd,)" "small-a.txt,small-b.txt,unique.bin"

echo "duplicates e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
