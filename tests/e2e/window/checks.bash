# Sourced by every *_test.sh here: the pass/fail tally and the checks they share. The caller sets
# `limit` (seconds) before it uses wait_for_line, and prints "$passed passed, $failed failed" at
# the end.
passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() {  # check NAME COMMAND...
  local name="$1"
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
expect_equal() {  # ACTUAL EXPECTED
  [ "$1" = "$2" ] && return 0
  echo "    got:      $1"
  echo "    expected: $2"
  return 1
}
expect_match() {  # ACTUAL REGEX
  [[ "$1" =~ $2 ]] && return 0
  echo "    got:      $1"
  echo "    expected: /$2/"
  return 1
}
# Polls until FILE has a line matching the extended regex, or the limit passes.
wait_for_line() {  # FILE REGEX
  local i
  for ((i = 0; i < limit * 5; i++)); do
    grep -qE -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# The text of the first "KEY text" report a page script made, in a harness's stdout FILE.
report_in() {  # FILE KEY
  grep -m1 -E "^harness: $2( |$)" "$1" | sed -E "s/^harness: $2 ?//"
}
# The same for the tests whose page script writes "$out/harness.out".
report() {  # KEY
  report_in "$out/harness.out" "$1"
}

# For the tests whose page script writes "$out/harness.out" (and "$out/harness.err"): waits up to
# the limit for the harness run PID, ours, to end by itself (ending it and counting a failure when
# it does not), then counts a failure unless the page script reached "done" without a drive-error.
await_page_run() {  # PID
  local i ended="" error
  for ((i = 0; i < limit * 5; i++)); do
    if ! kill -0 "$1" 2>/dev/null; then ended=yes; break; fi
    sleep 0.2
  done
  if [ -z "$ended" ]; then
    kill "$1" 2>/dev/null
    fail "the window closed by itself after the run"
  fi
  wait "$1" 2>/dev/null
  error="$(report drive-error)"
  if [ -n "$error" ] || [ -z "$(grep -m1 '^harness: done$' "$out/harness.out")" ]; then
    fail "the page run finished: $error"
    sed 's/^/    /' "$out/harness.err" | tail -20
  fi
}

# A listener on a free port of 127.0.0.1 that writes one line to DIR/listener.log for every
# connection it accepts. Sets `listener` (its pid, ours to stop) and `port`; waits up to the limit
# for it to be ready.
start_listener() {  # DIR
  python3 - "$1/listener.port" "$1/listener.log" >"$1/listener.out" 2>&1 <<'PY' &
import os, socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
with open(sys.argv[1] + ".part", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(sys.argv[1] + ".part", sys.argv[1])
while True:
    conn, _ = server.accept()
    with open(sys.argv[2], "a") as log:
        log.write("connection\n")
    conn.close()
PY
  listener=$!
  local i
  for ((i = 0; i < limit * 5; i++)); do
    [ -s "$1/listener.port" ] && break
    sleep 0.2
  done
  port="$(cat "$1/listener.port" 2>/dev/null)"
  : >"$1/listener.log"
}
