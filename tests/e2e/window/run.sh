#!/usr/bin/env bash
# The real-window tests: the built `velmora` and its e2e harness in real windows on a virtual X
# server with a private session bus (the tray's menu is read and fired over D-Bus).
#   tests/e2e/window/run.sh BUILD_DIR
# Needs xvfb-run, dbus-run-session, xdotool, xprop, gdbus and ImageMagick's import/convert.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
out="$build/e2e-window"
scratch=""
case "$build/" in
  /tmp/* | /run/* | /dev/*)
    # The deep scan skips /tmp, /run and /dev by design, so fixtures (and the fake home) must live
    # elsewhere when the build tree is there.
    scratch="$(mktemp -d /var/tmp/velmora-e2e.XXXXXX)"
    out="$scratch/e2e-window"
    trap 'rm -rf "$scratch"' EXIT
    ;;
esac
rm -rf "$out"
mkdir -p "$out"
# The session's runtime folder (the accessibility bus's socket, the tray's icons) in the fixture,
# never the user's.
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Every *_test.sh here, one after the other on the same virtual display and bus; fails when any fails.
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  status=0
  for test in "$0"/*_test.sh; do bash "$test" "$1" "$2" || status=1; done
  exit "$status"' "$here" "$build" "$out"
