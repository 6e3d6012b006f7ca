#!/usr/bin/env bash
# The cleanup hub and the trash view in the real window against the real back end, with HOME at a
# fixture (its name holds a space, so the trash records escape it): the hub lists the fixture's
# thumbnail cache, cleans it to the trash, and the trash view shows it and puts it back.
#   Runs inside Xvfb and a private session bus (see run.sh):  cleanup_trash_test.sh BUILD_DIR OUT_DIR
# Every process it stops is one it started, by its pid. Prints one line per check and a closing
# "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2/cleanup-trash"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
# Generous: a loaded machine may take a while to start a web process.
limit=180

source "$here/checks.bash"
# The report KEY's value from the harness output.

rm -rf "$out"
export HOME="$out/home dir"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$out/webkit-cache" XDG_CONFIG_HOME="$out/config"
mkdir -p "$HOME/.cache/thumbnails/normal" "$HOME/.cache/thumbnails/large" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
  "$XDG_CONFIG_HOME"
head -c 3000 /dev/urandom >"$HOME/.cache/thumbnails/normal/a.png"
head -c 1096 /dev/urandom >"$HOME/.cache/thumbnails/large/b.png"
sums_before="$(cd "$HOME/.cache/thumbnails" && find . -type f -exec sha256sum {} + | sort)"
thumbs="$HOME/.cache/thumbnails"

echo "== cleanup hub -> trash -> restore, HOME=$HOME"
VELMORA_HARNESS_SCRIPT="$here/page_kit.js:$here/cleanup_trash.js" "$harness" >"$out/harness.out" 2>"$out/harness.err" &
await_page_run $!
check "the hub lists the fixture cache, chosen by default" \
  expect_equal "$(report checked)" '["thumb_item"]'
check "the item shows the cache's path" expect_equal "$(report thumb-path)" "$thumbs"
check "the confirmation lists the item's id" expect_equal "$(report confirm-items)" '["thumb_item"]'
check "the toast counts the removed item and the freed bytes" \
  expect_equal "$(report cleaned-toast)" "Cleaned 1 item(s) (4.0 KB freed)"
check "the cleanup is in the activity history" \
  expect_equal "$(report history)" '[["cleanup","System cleanup removed 1 items",4096]]'
check "the trash view shows where it came from, decoded" expect_equal "$(report trash-origin)" "$thumbs"
check "the trash view shows its size" expect_equal "$(report trash-size)" "4.0 KB"
check "the trash view shows a deletion date" \
  expect_equal "$(report trash-date | grep -cE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$')" "1"
check "restoring says so" expect_equal "$(report restored-toast)" "Item restored to original location"
check "the trash is empty again" expect_equal "$(report trash-after)" "Trash is Empty"
check "the cache is back with the same contents" \
  expect_equal "$(cd "$thumbs" 2>/dev/null && find . -type f -exec sha256sum {} + | sort)" "$sums_before"
check "nothing is left in the trash's files and info" \
  expect_equal "$(find "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info" -mindepth 1 2>/dev/null | wc -l)" "0"

echo "cleanup-trash e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
