#!/usr/bin/env bash
# Runs inside Xvfb and a private session bus (see package_test.sh): starts the installed
# /usr/bin/velmora with a scratch home, checks its window, and stops it (by its pid; it is ours).
#   installed_window.sh OUT_DIR WM_CLASS
set -uo pipefail
out="$1"
wm_class="$2"
here="$(cd "$(dirname "$0")" && pwd)"
limit=90
source "$here/../e2e/window/checks.bash"
source "$here/../e2e/window/desktop.bash"

export HOME="$out/home" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache" XDG_CONFIG_HOME="$out/config"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

/usr/bin/velmora >"$out/velmora.out" 2>"$out/velmora.err" &
pid=$!

window=""
for ((i = 0; i < limit * 5; i++)); do
  window="$(xdotool search --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done

if [ -z "$window" ]; then
  fail "a window titled Velmora appears"
  sed 's/^/    /' "$out/velmora.err" | tail -20
else
  pass "a window titled Velmora appears"
  check "its title is exactly Velmora" expect_equal "$(xdotool getwindowname "$window")" Velmora
  geometry="$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')"
  check "it is 1280x840" expect_equal "$geometry" 1280x840
  # Docks match either half against the desktop entry's StartupWMClass; both are the identifier.
  check "its window class is the desktop entry's StartupWMClass" expect_equal \
    "$(xprop -id "$window" WM_CLASS)" "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\""
  check "assistive technology names it Velmora" expect_equal "$(accessible_name "$pid")" Velmora
fi

# Installed, the icon theme has the application's icon: the tray names it and hands over nothing.
if menu="$(find_tray_menu "$pid")"; then
  read -r menu_name menu_path <<<"$menu"
  check "the tray item is titled Velmora" expect_equal "$(tray_property "$menu_name" "$menu_path" Title)" Velmora
  check "the tray shows the installed icon by its name" expect_equal \
    "$(tray_property "$menu_name" "$menu_path" IconName)|$(tray_property "$menu_name" "$menu_path" IconThemePath)" \
    "com.velmora.utility|"
else
  fail "the tray item is on the session bus"
fi

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
