#!/usr/bin/env bash
# The window's first frames: painted in the stored theme's background from the moment the window
# maps, before the page paints. Dark with nothing stored; light once the page was switched to
# light (in the page, through its theme button) and the application started again.
#   Runs inside Xvfb and a private session bus (see run.sh):  theme_start_test.sh BUILD_DIR OUT_DIR
# Every process it stops is one it started, by its pid. Prints one line per check and a closing
# "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2/theme-start"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
limit=120

source "$here/checks.bash"

rm -rf "$out"
mkdir -p "$out/home" "$out/data" "$out/config" "$out/cache"
export HOME="$out/home" XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache"

# Grey level (0 black .. 1 white) of the window's area in a screenshot.
mean_of() {  # SCREENSHOT GEOMETRY
  convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null
}
colours_of() {  # SCREENSHOT GEOMETRY
  convert "$1" -crop "$2" +repage -format %k info: 2>/dev/null
}

# Starts the harness, takes a screenshot as soon as its window maps and then one after another
# until the page has painted; sets `frames` (one "grey-level" per screenshot, first first),
# `first` (the first screenshot) and `run_out`.
start_and_watch() {  # NAME
  local o="$out/$1" pid id i shot geometry
  run_out="$o.out"
  VELMORA_HARNESS_SCRIPT="$here/page_kit.js:$here/theme_start.js" "$harness" >"$o.out" 2>"$o.err" &
  pid=$!
  frames=()
  first=""
  for ((i = 0; i < limit * 50; i++)); do
    id="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -1)"
    [ -n "$id" ] && break
    sleep 0.02
  done
  if [ -z "$id" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  # Screenshot first, measure after: the first frame is the one that matters.
  import -window root "$o-0.png"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  geometry="${WIDTH}x${HEIGHT}+${X}+${Y}"
  first="$o-0.png"
  for ((i = 1; i < 200; i++)); do
    shot="$o-$i.png"
    import -window root "$shot"
    frames+=("$(mean_of "$shot" "$geometry")")
    [ "$(colours_of "$shot" "$geometry")" -gt 8 ] && grep -q '^harness: theme ' "$o.out" && break
  done
  frames=("$(mean_of "$first" "$geometry")" "${frames[@]}")
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --clearmodifiers F8
  for ((i = 0; i < limit * 5; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

# The one icon the opening frame's theme button showed at its first paint (lucide's class names it).
frame_icon_is() {  # NAME
  local shown
  shown="$(report_in "$run_out" frame-theme-icon)"
  [[ "$shown" =~ ^[^+]*lucide-$1( |$)[^+]*$ ]] || { echo "    shown: $shown"; return 1; }
}

# Dark, and painted: not left black as an X window nobody has drawn yet.
all_dark() {  # VALUE...
  local v
  for v in "$@"; do
    awk -v v="$v" 'BEGIN { exit !(v != "" && v > 0.08 && v < 0.3) }' || { echo "    frames: $*"; return 1; }
  done
}
all_above() {  # LIMIT VALUE...
  local limit_value="$1" v
  shift
  for v in "$@"; do
    awk -v v="$v" -v l="$limit_value" 'BEGIN { exit !(v != "" && v > l) }' || { echo "    frames: $*"; return 1; }
  done
}

echo "== first frames with no stored theme: dark"
if start_and_watch dark; then
  check "the page shows the dark theme" expect_equal "$(report_in "$run_out" theme)" "dark"
  check "the opening frame's theme button shows the sun" frame_icon_is sun
  check "the first screenshot after the window maps is already dark ($first)" all_dark "${frames[0]}"
  check "no light (or unpainted) frame before the page paints (${#frames[@]} screenshots)" all_dark "${frames[@]}"
else
  fail "the window mapped"
fi

echo "== the page switched to light; next start: light from the first frame"
o="$out/toggle"
VELMORA_HARNESS_SCRIPT="$here/page_kit.js:$here/theme_toggle.js" "$harness" >"$o.out" 2>"$o.err" &
pid=$!
for ((i = 0; i < limit * 5; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
check "the page switched to light" expect_equal "$(report_in "$o.out" theme)" "light"
if start_and_watch light; then
  check "the page starts in the light theme" expect_equal "$(report_in "$run_out" theme)" "light"
  check "the opening frame's theme button shows the moon, as the page's does" frame_icon_is moon
  check "the first screenshot after the window maps is already light ($first)" all_above 0.7 "${frames[0]}"
  check "no dark frame before the page paints (${#frames[@]} screenshots)" all_above 0.7 "${frames[@]}"
else
  fail "the window mapped"
fi

echo "theme start e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
