#!/usr/bin/env bash
# Runs inside Xvfb (run.sh runs every *_test.sh here): the monitor page shows live figures that
# move between polls, and a process this test started is ended from the process view. Every process
# it stops is one it started, by its pid. Prints one line per check and a closing "N passed, N failed"
# line.
set -uo pipefail
build="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
export HOME="$out/home" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache" XDG_CONFIG_HOME="$out/config"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
limit=120

source "$here/checks.bash"
# True once PID has ended; its exit status is then in `status`.
ended() {  # PID
  local i
  for ((i = 0; i < limit * 5; i++)); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      status=$?
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# The process to end: a copy of sleep under a name of its own (short enough for the kernel's
# 15-character process name).
victim_name="vm-e2e-victim"
cp "$(command -v sleep)" "$out/$victim_name"
"$out/$victim_name" 600 &
victim=$!
# A busy loop so the figures have something to move with.
bash -c 'while :; do :; done' &
busy=$!

sed "s/__VICTIM_NAME__/$victim_name/" "$here/perf_probe.js" >"$out/perf-probe.js"
o="$out/perf"
VELMORA_HARNESS_SCRIPT="$out/perf-probe.js" "$harness" >"$o.out" 2>"$o.err" &
app=$!

echo "== the monitor page against the real back end"
if wait_for_line "$o.out" '^harness: (done|probe-error)'; then
  threads="$(getconf _NPROCESSORS_ONLN)"
  check "the per-core heading counts the machine's $threads threads" \
    expect_equal "$(report_in "$o.out" monitor-threads)" "$threads"
  check "one tile per thread" expect_equal "$(report_in "$o.out" monitor-tiles)" "$threads"
  check "memory shows used of total with a percentage" \
    expect_match "$(report_in "$o.out" monitor-memory)" '^[0-9.]+ [KMGT]?B of [0-9.]+ [KMGT]?B Used \([0-9]+%\)$'
  check "the cumulative reads come from the kernel (not the dash)" \
    expect_match "$(report_in "$o.out" monitor-reads)" '^[0-9.]+ [KMGTP]?B$'
  # The engine rasterises on the CPU when told to, or, by the host's choice, without a render node
  # this user can open.
  raster=gpu
  case "${WEBKIT_SKIA_ENABLE_CPU_RENDERING-unset}" in
    unset)
      raster=cpu
      for node in /dev/dri/renderD*; do [ -r "$node" ] && [ -w "$node" ] && raster=gpu; done ;;
    ""|0) ;;
    *) raster=cpu ;;
  esac
  check "the page is marked as rasterised on the $raster" expect_equal "$(report_in "$o.out" raster)" "$raster"
  if [ "$raster" = cpu ]; then
    check "its cards' shadow is drawn without blur" expect_equal "$(report_in "$o.out" card-shadow-blurs)" "false"
    check "nor is what lies behind a dialog blurred" expect_equal "$(report_in "$o.out" backdrop-blurs)" "false"
  else
    check "its cards' shadow is blurred" expect_equal "$(report_in "$o.out" card-shadow-blurs)" "true"
    check "what lies behind a dialog is blurred" expect_equal "$(report_in "$o.out" backdrop-blurs)" "true"
  fi
  check "live figures change between two polls" expect_equal "$(report_in "$o.out" monitor-changed)" "true"
  check "each poll adds a point to the CPU chart" \
    expect_match "$(report_in "$o.out" monitor-points)" '^([1-9]) ([2-9]|10)$'
  echo "== ending a process the test started, from the process view"
  check "the process view lists it under its pid" \
    expect_equal "$(report_in "$o.out" victim-row)" "$victim $victim_name"
  check "End Task reports success" \
    expect_equal "$(report_in "$o.out" victim-killed)" "Terminated process '$victim_name' (PID $victim)"
  if ended "$victim"; then
    check "the process ended by SIGTERM" expect_equal "$status" "$((128 + 15))"
  else
    fail "the process ended"
  fi
  check "the probe ran without error" expect_equal "$(report_in "$o.out" probe-error)" ""
else
  fail "the page reported through the test channel"
  sed 's/^/    /' "$o.err" | tail -20
fi

kill "$busy" 2>/dev/null
wait "$busy" 2>/dev/null
kill "$victim" 2>/dev/null
wait "$victim" 2>/dev/null
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null

echo "perf views e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
