#!/usr/bin/env bash
# "Save File" of the export dialog in the real window: the host's save dialog (GTK's own file
# chooser: no portal is asked for) opens on the user's Downloads folder with the report's name;
# accepting it writes the report's text there, cancelling it writes nothing, and the page stays.
#   Runs inside Xvfb and a private session bus (see run.sh):  save_file_test.sh BUILD_DIR OUT_DIR
# Every process it stops is one it started, by its pid. Prints one line per check and a closing
# "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2/save-file"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
# Generous: a loaded machine may take a while to start a web process.
limit=120

source "$here/checks.bash"

# The id of PID's visible window titled exactly TITLE, once it shows.
wait_for_titled() {  # PID TITLE
  local i id
  for ((i = 0; i < limit * 5; i++)); do
    id="$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
wait_until_gone() {  # WINDOW_ID
  local i
  for ((i = 0; i < limit * 5; i++)); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.2
  done
  return 1
}
press() {  # WINDOW_ID KEY
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --clearmodifiers "$2"
}
# Waits until FILE holds exactly the JSON text TEXT.
wait_for_content() {  # FILE JSON_TEXT
  local i
  for ((i = 0; i < limit * 5; i++)); do
    [ -f "$1" ] && python3 -c 'import json, sys
sys.exit(0 if open(sys.argv[1], encoding="utf-8").read() == json.loads(sys.argv[2]) else 1)' "$1" "$2" && return 0
    sleep 0.2
  done
  return 1
}

echo "== Save File through the save dialog"
rm -rf "$out"
home="$out/home"
fetched="$home/Fetched"   # the Downloads folder, under a name only the user's dirs file gives
mkdir -p "$fetched" "$home/Downloads" "$out/config" "$out/data" "$out/cache"
printf 'XDG_DOWNLOAD_DIR="$HOME/Fetched"\n' >"$out/config/user-dirs.dirs"

env -u GTK_USE_PORTAL HOME="$home" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" \
  XDG_CACHE_HOME="$out/cache" VELMORA_HARNESS_SCRIPT="$here/page_kit.js:$here/save_file.js" "$harness" \
  >"$out/harness.out" 2>"$out/harness.err" &
pid=$!

name="velmora-report-$(date -u +%F).md"
if wait_for_line "$out/harness.out" '^harness: (save-clicked 1|drive-error)' &&
  dialog="$(wait_for_titled "$pid" "Save File")"; then
  import -window root "$out/dialog.png"
  press "$dialog" Return
  check "the dialog closes when accepted" wait_until_gone "$dialog"
  check "the report is saved in the Downloads folder under its name, with the report's text" \
    wait_for_content "$fetched/$name" "$(report report)"
  check "nothing else is written" expect_equal "$(cd "$home" && find . -type f | sort | paste -sd,)" "./Fetched/$name"
  rm -f "$fetched/$name"
  main="$(wait_for_titled "$pid" "Velmora")"
  press "$main" F8
  if wait_for_line "$out/harness.out" '^harness: (save-clicked 2|drive-error)' &&
    dialog="$(wait_for_titled "$pid" "Save File")"; then
    press "$dialog" Escape
    check "the dialog closes when cancelled" wait_until_gone "$dialog"
    main="$(wait_for_titled "$pid" "Velmora")"
    press "$main" F8
    wait_for_line "$out/harness.out" '^harness: (done|drive-error)' >/dev/null
    check "a cancelled save writes nothing" expect_equal "$(cd "$home" && find . -type f | sort | paste -sd,)" ""
  else
    fail "the second save dialog opened"
  fi
else
  fail "the save dialog opened"
  kill "$pid" 2>/dev/null
fi
await_page_run "$pid"
check "the page stays where it was" expect_equal "$(report page-still-here)" "true"

echo "save file e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
