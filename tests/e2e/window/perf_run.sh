#!/usr/bin/env bash
# The performance views in the real window against the real back end, on a virtual X server:
#   tests/e2e/window/perf_run.sh BUILD_DIR
# Needs xvfb-run and dbus-run-session (as run.sh).
set -euo pipefail
build="$(cd "${1:?usage: perf_run.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
out="$build/e2e-window-perf"
rm -rf "$out"
mkdir -p "$out"
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash "$here/perf_views_test.sh" "$build" "$out"
