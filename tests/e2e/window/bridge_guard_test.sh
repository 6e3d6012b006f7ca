#!/usr/bin/env bash
# The bridge and the page's limits against hostile content in the real window: deep and oversized
# messages, a sandboxed frame posting commands, loads from a local server and from files, the top
# frame leaving the app, and a quick command while a long delete runs.
#   Runs inside Xvfb and a private session bus (see run.sh):  bridge_guard_test.sh BUILD_DIR OUT_DIR
# Every process it stops is one it started, by its pid. Prints one line per check and a closing
# "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2/bridge-guard"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
# Generous: a loaded machine may take a while to start a web process.
limit=180

source "$here/checks.bash"

rm -rf "$out"
export HOME="$out/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$out/cache" XDG_CONFIG_HOME="$out/config"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
echo "not for the page" >"$out/local-file.txt"

# A tree whose permanent removal takes a while: 40,000 files in 200 folders.
tree="$HOME/big tree"
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(200):
    folder = os.path.join(root, f"d{d:03}")
    os.makedirs(folder)
    for f in range(200):
        open(os.path.join(folder, f"f{f:03}"), "w").close()
PY

# A folder whose listing (about 12 MB of JSON) is long enough for the host to hand it over in
# parts; some names hold the characters that matter where the parts are cut. Prints what the
# page must find: count, hostile names, total name length.
listing="$HOME/long listing"
expected_listing="$(python3 - "$listing" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(root)
total = hostile = 0
for i in range(30000):
    name = f"n{i:05}-" + "x" * 120
    if i % 1000 == 7:
        name += '-q"u,o]t}e\\b[a{c\nk'
        hostile += 1
    open(os.path.join(root, name), "w").close()
    total += len(name)
print(f'{{"count":30000,"unique":30000,"hostile":{hostile},"nameLength":{total},"path":true,'
      f'"keys":"current_path,parent_path,total_size,items"}}')
PY
)"

start_listener "$out"

sed -e "s|@PORT@|$port|" -e "s|@TREE@|$tree|" -e "s|@FILE@|$out/local-file.txt|" \
  -e "s|@LISTING@|$listing|" "$here/bridge_guard.js" \
  >"$out/bridge_guard.js"

echo "== hostile bridge messages, frames and loads (listener on port $port)"
VELMORA_HARNESS_SCRIPT="$out/bridge_guard.js" "$harness" >"$out/harness.out" 2>"$out/harness.err" &
await_page_run $!

refused() { printf '{"ok":false,"error":"Refused: %s"}' "$1"; }
answered='{"ok":true}'
check "a message nested 20,000 deep is refused" \
  expect_equal "$(report deep-20000)" "$(refused "a bridge message may nest at most 512 levels deep")"
check "one nested 50,000 deep is refused" expect_match "$(report deep-50000)" '^\{"ok":false,'
check "JSON text nested 50,000 deep posted past the bridge is refused" \
  expect_equal "$(report deep-text)" "$(refused "the message did not come from the application's bridge")"
check "one level past the limit is refused" \
  expect_equal "$(report deep-past-limit)" "$(refused "a bridge message may nest at most 512 levels deep")"
check "at the limit it is answered" expect_equal "$(report deep-at-limit)" "$answered"
check "a 100 MB message is refused" \
  expect_equal "$(report big-100mb)" "$(refused "a bridge message may be at most 64 MiB")"
check "a 100 MB text posted past the bridge is refused by the host" \
  expect_equal "$(report big-text)" "$(refused "a bridge message may be at most 64 MiB")"
check "the window is alive and answers after them" expect_equal "$(report alive)" "$answered"
check "a listing handed over in parts arrives whole, cut names included" \
  expect_equal "$(report split-listing)" "$expected_listing"
check "its parts cannot be fetched without the bridge's token" \
  expect_equal "$(report part-no-token)" "$(refused "the message did not come from the application's bridge")"
check "nor with a 100 MB text" \
  expect_equal "$(report part-big)" "$(refused "the message did not come from the application's bridge")"
check "a message without the bridge's token is refused" \
  expect_equal "$(report no-token)" "$(refused "the message did not come from the application's bridge")"
check "a sandboxed frame has no host globals" expect_equal "$(report frame-globals)" "undefined"
check "a sandboxed frame's commands are refused, with or without a guessed token" \
  expect_equal "$(report frame-results)" \
  '["Refused: the message did not come from the application'"'"'s bridge","Refused: the message did not come from the application'"'"'s bridge"]'
check "nor can it rewrite the window's stored theme" \
  expect_equal "$(cat "$XDG_DATA_HOME/com.velmora.utility/window-theme" 2>/dev/null || echo dark)" "dark"
check "a fetch to a local server fails" expect_match "$(report fetch-http)" '^\{"ok":false'
check "a fetch of a local file fails" expect_match "$(report fetch-file)" '^\{"ok":false'
check "a script from a local server fails" expect_equal "$(report script-http)" "failed"
check "an image from a local server fails" expect_equal "$(report image-http)" "failed"
check "a style sheet over https fails" expect_equal "$(report style-https)" "failed"
check "a web socket to a local server fails" expect_match "$(report websocket)" '^(failed|refused)$'
check "the local server was never reached" expect_equal "$(wc -l <"$out/listener.log")" "0"
check "a quick command answers before the long delete it was sent behind" \
  expect_equal "$(report order)" '["memory","delete"]'
check "the delete removed the whole tree" expect_equal "$(test -e "$tree" && echo present || echo gone)" "gone"
check "the top frame came back to the app's page" expect_match "$(report came-back)" '^velmora://localhost/'
check "the page that came back has a working bridge" expect_equal "$(report new-page-answers)" "$answered"

kill "$listener" 2>/dev/null
wait "$listener" 2>/dev/null

echo "bridge-guard e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
