#!/usr/bin/env bash
# Runs inside Xvfb and a private session bus (see run.sh). Every process it stops is one it
# started, by its pid. Prints one line per check and a closing "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
app="$build/velmora"
export HOME="$out/home" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache" XDG_CONFIG_HOME="$out/config"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
# Generous: a loaded machine may take a while to start a web process.
limit=90

source "$here/checks.bash"
source "$here/desktop.bash"

# The report KEY's value from a harness output file.

wait_for_window() {  # PID -> prints the window id
  local i id
  for ((i = 0; i < limit * 5; i++)); do
    id="$(xdotool search --onlyvisible --pid "$1" --name '^Velmora$' 2>/dev/null | head -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# Sets `status` to PID's exit status ("timeout" when it does not end; it is then stopped).
wait_for_exit() {  # PID
  local i
  for ((i = 0; i < limit * 5; i++)); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      status=$?
      return 0
    fi
    sleep 0.2
  done
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  status=timeout
  return 1
}

menu_layout() {  # NAME PATH
  gdbus call --session --dest "$1" --object-path "$2" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '["label"]'
}

fire_menu_item() {  # NAME PATH LABEL
  local id
  id="$(menu_layout "$1" "$2" | grep -oE "\(([0-9]+), \{'label': <'$3'>" | grep -oE '[0-9]+' | head -1)"
  [ -n "$id" ] || return 1
  gdbus call --session --dest "$1" --object-path "$2" --method com.canonical.dbusmenu.Event -- \
    "$id" clicked '<0>' 0 >/dev/null
}

# More than a handful of colours inside the window's area: the page really painted.
painted() {  # SCREENSHOT
  local colours
  colours="$(convert "$1" -crop 1280x840+0+0 +repage -format %k info: 2>/dev/null)"
  [ -n "$colours" ] && [ "$colours" -gt 8 ]
}

# Screenshots until the page has painted, or the limit passes.
wait_painted() {  # SCREENSHOT
  local i
  for ((i = 0; i < limit * 2; i++)); do
    import -window root "$1"
    painted "$1" && return 0
    sleep 0.5
  done
  return 1
}


count_events() { grep -c '^harness: event ' "$1"; }

echo "== round trip through the real bridge, tray over D-Bus, window settings"
o="$out/round-trip"
VELMORA_HARNESS_SCRIPT="$here/probe.js" "$harness" >"$o.out" 2>"$o.err" &
pid=$!
if wait_for_line "$o.out" '^harness: (listening|probe-error)'; then
  check "page has the host globals" expect_equal "$(report_in "$o.out" globals)" "true"
  check "a built command answers (cancel_storage_scan -> null)" \
    expect_equal "$(report_in "$o.out" answered)" '{"ok":true,"value":null}'
  check "an unknown command is rejected with its text" \
    expect_equal "$(report_in "$o.out" unknown)" '{"ok":false,"error":"Command nope not found"}'
  check "a plugin command other than listen/unlisten is refused as unknown" \
    expect_equal "$(report_in "$o.out" plugin)" '{"ok":false,"error":"Command plugin:dialog|open not found"}'
  check "an invalid event name is refused" \
    expect_match "$(report_in "$o.out" bad-event)" '^\{"ok":false,"error":"invalid args `event` for command `listen`: '
  check "a message that is not JSON text is refused" \
    expect_match "$(report_in "$o.out" raw-object)" '^\{"ok":false,"error":"Refused: '
  check "no new window opens" expect_equal "$(report_in "$o.out" window-open)" "true"
  check "the page is the embedded index.html" \
    expect_equal "$(report_in "$o.out" page)" "Velmora|velmora://localhost/index.html"
  check "the page is a secure context" expect_equal "$(report_in "$o.out" secure-context)" "true"
  check "the probe ran without error" expect_equal "$(report_in "$o.out" probe-error)" ""
else
  fail "the page reported through the bridge"
  sed 's/^/    /' "$o.err" | tail -20
fi

if wid="$(wait_for_window "$pid")"; then
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  check "window is 1280x840" expect_equal "${WIDTH}x${HEIGHT}" "1280x840"
  check "window's minimum size is 960x640" \
    expect_match "$(xprop -id "$wid" WM_NORMAL_HINTS)" 'minimum size: 960 by 640'
  # GTK leaves the 256 pixel image out on X11 (its property would exceed the largest plain X
  # request); a Wayland dock takes the icon from the desktop entry.
  check "window offers its icon in every size X carries, 16 to 128" expect_equal \
    "$(xprop -id "$wid" _NET_WM_ICON | grep -oE 'Icon \([0-9]+ x [0-9]+\)' | tr '\n' ' ')" \
    "Icon (16 x 16) Icon (24 x 24) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) "
  check "assistive technology names the application Velmora" expect_equal "$(accessible_name "$pid")" Velmora
  check "window's class is the desktop entry's StartupWMClass" \
    expect_equal "$(xprop -id "$wid" WM_CLASS)" 'WM_CLASS(STRING) = "com.velmora.utility", "com.velmora.utility"'
  check "window's title is Velmora" expect_equal "$(xprop -id "$wid" _NET_WM_NAME)" '_NET_WM_NAME(UTF8_STRING) = "Velmora"'
  check "the page painted (screenshot $o.png)" wait_painted "$o.png"
else
  fail "window 'Velmora' found"
fi

if menu="$(find_tray_menu "$pid")"; then
  read -r menu_name menu_path <<<"$menu"
  check "the tray item is titled Velmora" expect_equal "$(tray_property "$menu_name" "$menu_path" Title)" Velmora
  check "the tray item names the application's icon" \
    expect_equal "$(tray_property "$menu_name" "$menu_path" IconName)" com.velmora.utility
  # Run from the build tree, the icon theme does not have it: the images are handed over in a
  # folder of the user's runtime directory, where a host finds them by that name.
  icons="$(tray_property "$menu_name" "$menu_path" IconThemePath)"
  check "the tray's icon folder is in the runtime directory" expect_equal "$icons" \
    "$XDG_RUNTIME_DIR/com.velmora.utility/tray-icons"
  check "the tray's 32 pixel icon is the application's own" expect_equal \
    "$(compare -metric AE "$icons/hicolor/32x32/apps/com.velmora.utility.png" "$here/../../../icons/32x32.png" null: 2>&1)" 0
  # What a panel shows: the 24 pixel icon by its name, on a dark panel, magnified for a look.
  convert -size 36x36 xc:'#2e3436' "$icons/hicolor/24x24/apps/com.velmora.utility.png" -gravity center \
    -composite -scale 400% "$o-tray.png" 2>/dev/null
  check "the tray icon is drawn (screenshot $o-tray.png)" \
    expect_match "$(identify -format '%k' "$o-tray.png" 2>&1)" '^[0-9]{2,}$'
  check "tray menu lists Open, Scan, Quit in that order" expect_match "$(menu_layout "$menu_name" "$menu_path")" \
    "'label': <'Open Velmora'>.*'label': <'Scan Storage'>.*'label': <'Quit Velmora'>"
  fire_menu_item "$menu_name" "$menu_path" "Scan Storage"
  check "Scan Storage delivers navigate-to \"storage\" to the page" \
    wait_for_line "$o.out" '^harness: event \{"event":"navigate-to","id":[0-9]+,"payload":"storage"\}$'
  fire_menu_item "$menu_name" "$menu_path" "Open Velmora"
  fire_menu_item "$menu_name" "$menu_path" "Scan Storage"
  wait_for_line "$o.out" '^harness: event .*' >/dev/null
  for ((i = 0; i < limit * 5 && $(count_events "$o.out") < 2; i++)); do sleep 0.2; done
  check "Open Velmora sends no event; Scan Storage again sends one more" \
    expect_equal "$(count_events "$o.out")" "2"
  check "Quit Velmora is answered before the process ends" fire_menu_item "$menu_name" "$menu_path" "Quit Velmora"
  wait_for_exit "$pid"
  check "Quit Velmora ends the process with status 0" expect_equal "$status" "0"
else
  fail "tray menu exported over D-Bus"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
fi

echo "== without the tray library the window still works; closing it exits 0"
o="$out/no-tray"
VELMORA_HARNESS_NO_TRAY=1 VELMORA_HARNESS_SCRIPT="$here/close_after_load.js" "$harness" >"$o.out" 2>"$o.err" &
pid=$!
check "page loads with the host globals" wait_for_line "$o.out" '^harness: loaded true$'
check "the page's local storage kept what the previous run wrote" \
  wait_for_line "$o.out" '^harness: stored kept$'
wait_for_exit "$pid"
check "closing the window exits with status 0" expect_equal "$status" "0"

echo "== fatal start-up failures print their message and exit 101"
o="$out/failing-plugin"
VELMORA_HARNESS_FAIL_PLUGIN=dialog timeout "$limit" "$harness" >"$o.out" 2>"$o.err"
check "a failing plugin exits 101" expect_equal "$?" "101"
check "a failing plugin prints its message" expect_equal "$(grep -v '^dbus-daemon' "$o.err")" \
  'error while running velmora application: plugin `dialog` failed to initialise: injected failure'
o="$out/failing-setup"
VELMORA_HARNESS_FAIL_MENU_ITEM=show timeout "$limit" "$harness" >"$o.out" 2>"$o.err"
check "a failing setup hook exits 101" expect_equal "$?" "101"
check "a failing setup hook prints its message" expect_equal "$(grep -v '^dbus-daemon' "$o.err")" \
  'Failed to setup app: error encountered during setup hook: menu item `show` could not be created'
o="$out/no-display"
env -u DISPLAY -u WAYLAND_DISPLAY timeout "$limit" "$app" >"$o.out" 2>"$o.err"
check "without a display velmora exits 101" expect_equal "$?" "101"
check "without a display velmora says why" \
  expect_match "$(tail -1 "$o.err")" '^error while running velmora application: cannot start GTK'

echo "== the shipped velmora, with no network at all"
o="$out/velmora"
if unshare -n true 2>/dev/null; then isolate=(unshare -n); else isolate=(); echo "    (no network namespace here; running as is)"; fi
"${isolate[@]}" "$app" >"$o.out" 2>"$o.err" &
pid=$!
if wid="$(wait_for_window "$pid")"; then
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  check "velmora opens its 1280x840 window" expect_equal "${WIDTH}x${HEIGHT}" "1280x840"
  check "velmora paints the embedded page (screenshot $o.png)" wait_painted "$o.png"
else
  fail "velmora opens its window"
  sed 's/^/    /' "$o.err" | tail -20
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

echo "== a deep scan of a small fixture folder from the storage analyzer, against the real back end"
o="$out/scan"
fixture="$HOME/scan-fixture"
mkdir -p "$fixture/sub/deeper"
head -c 1000 /dev/zero >"$fixture/a.txt"
head -c 3000 /dev/zero >"$fixture/sub/b.mp4"
head -c 5000 /dev/zero >"$fixture/sub/deeper/c.zip"
truncate -s 2M "$fixture/sub/big.iso"
head -c 700 /dev/zero >"$fixture/.hidden"
# The path goes into the probe as a string literal: only plain path characters.
if [[ "$fixture" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
  sed "s|__SCAN_TARGET__|$fixture|" "$here/scan_probe.js" >"$o.probe.js"
  VELMORA_HARNESS_SCRIPT="$o.probe.js" "$harness" >"$o.out" 2>"$o.err" &
  pid=$!
  if wait_for_line "$o.out" '^harness: (scan-done|probe-error)'; then
    check "the progress panel showed the typed target" \
      expect_equal "$(report_in "$o.out" panel)" "Starting analysis...|$fixture"
    check "scan-progress events reached the page, the last one complete" \
      expect_equal "$(report_in "$o.out" final-progress)" "4 files, 3 folders, 2106152 bytes, Scan complete, true"
    check "the result shows Total Analyzed, files, folders and duration" \
      expect_match "$(report_in "$o.out" totals)" '^2 MB\|4\|3\|[0-9]+\.[0-9]s$'
    check "the largest file is listed with the back end's size text" \
      expect_equal "$(report_in "$o.out" largest)" "big.iso|2.0 MB"
    check "the category rows came from the scan" \
      expect_equal "$(report_in "$o.out" categories)" "Archives:Videos:Documents:"
    check "the completion toast shows" \
      expect_equal "$(report_in "$o.out" toast)" "Storage scan completed successfully"
    check "no error banner" expect_equal "$(report_in "$o.out" banner)" ""
    check "the history lists the scan" \
      expect_equal "$(report_in "$o.out" history)" "Scanned 4 files in $fixture"
    check "the scan probe ran without error" expect_equal "$(report_in "$o.out" probe-error)" ""
    # The screenshot is for people, not a check: give the window a moment to repaint first.
    sleep 3
    import -window root "$o.png" 2>/dev/null
  else
    fail "the scan probe reported"
    sed 's/^/    /' "$o.err" | tail -20
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
else
  fail "fixture path '$fixture' is usable in the scan probe"
fi

echo "window e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
