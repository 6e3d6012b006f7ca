#!/usr/bin/env bash
# Offline by construction: the page tries every way out it has (offline.js) while a listener on
# 127.0.0.1 counts connections and a DNS logger counts lookups; both must stay at 0 and the app must
# keep working. Run with the content filter working, with its set-up made to fail in the cache
# folder (a file as XDG_CACHE_HOME; a full cache tmpfs), and with it failing everywhere (the window
# then shows its own error page and loads nothing). Also: a first start with the home on a full
# 2 MB tmpfs, and the fonts the page draws with coming from its own assets.
# Each run is in a private mount namespace (we are root) where /etc/resolv.conf names the logger.
#   Runs inside Xvfb and a private session bus (see run.sh):  offline_test.sh BUILD_DIR OUT_DIR
# Every process it stops is one it started, by its pid. Prints one line per check and a closing
# "N passed, N failed" line.
set -uo pipefail
build="$1"
out="$2/offline"
here="$(cd "$(dirname "$0")" && pwd)"
harness="$build/velmora-e2e-harness"
limit=180

source "$here/checks.bash"

rm -rf "$out"
mkdir -p "$out"

if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIP: offline e2e needs private mount namespaces (root)"
  exit 0
fi

start_listener "$out"
# A DNS logger on a loopback address of its own: one line per query, each answered "no such name".
dns_address=127.0.0.153
python3 - "$dns_address" "$out/dns.ready" "$out/dns.log" >"$out/dns.out" 2>&1 <<'PY' &
import socket, sys
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind((sys.argv[1], 53))
open(sys.argv[2], "w").close()
while True:
    data, peer = sock.recvfrom(4096)
    name, i = [], 12
    while i < len(data) and data[i]:
        name.append(data[i + 1:i + 1 + data[i]].decode("ascii", "replace"))
        i += 1 + data[i]
    with open(sys.argv[3], "a") as log:
        log.write(".".join(name) + "\n")
    # NXDOMAIN, so the resolver stops at once.
    sock.sendto(data[:2] + b"\x81\x83" + data[4:6] + b"\x00\x00\x00\x00\x00\x00" + data[12:], peer)
PY
dns=$!
trap 'kill "$listener" "$dns" 2>/dev/null' EXIT
for ((i = 0; i < limit * 5; i++)); do
  [ -e "$out/dns.ready" ] && break
  kill -0 "$dns" 2>/dev/null || break
  sleep 0.2
done
if [ ! -e "$out/dns.ready" ] || [ -z "$port" ]; then
  fail "the listener and the DNS logger started"
  sed 's/^/    /' "$out/dns.out" "$out/listener.out"
  exit 1
fi
: >"$out/dns.log"
printf 'nameserver %s\noptions timeout:1 attempts:1\n' "$dns_address" >"$out/resolv.conf"

connections() { wc -l <"$out/listener.log"; }
lookups() { wc -l <"$out/dns.log"; }

# Runs the harness with PAGE_SCRIPTS in a private mount namespace whose resolv.conf names the
# logger, after SETUP (shell text run inside it, as root, before the harness). Environment from
# the caller. Writes "$o.out" / "$o.err"; waits for the run to end (stopping it at the limit).
run_isolated() {  # NAME SETUP PAGE_SCRIPTS
  o="$out/$1"
  VELMORA_HARNESS_SCRIPT="$3" unshare -m --propagation private -- bash -c '
    set -e
    mount --bind "$1" /etc/resolv.conf
    eval "$2"
    exec "$3"' _ "$out/resolv.conf" "$2" "$harness" \
    >"$o.out" 2>"$o.err" </dev/null &
  local pid=$! i
  for ((i = 0; i < limit * 5; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    fail "$1: the window closed by itself after the run"
  fi
  wait "$pid" 2>/dev/null
}

# A fresh fake home and XDG folders under "$out/NAME".
fresh_home() {  # NAME
  local h="$out/$1"
  mkdir -p "$h/home" "$h/data" "$h/config" "$h/runtime" "$h/tmp"
  chmod 700 "$h/runtime"
  export HOME="$h/home" XDG_DATA_HOME="$h/data" XDG_CONFIG_HOME="$h/config" XDG_CACHE_HOME="$h/cache"
  export XDG_RUNTIME_DIR="$h/runtime" TMPDIR="$h/tmp"
  mkdir -p "$XDG_CACHE_HOME"
}

page_script() {  # FONTS(check|skip) -> prints the scripts' paths
  sed -e "s|@PORT@|$port|" -e "s|@FONTS@|$1|" "$here/offline.js" >"$out/offline-$1.js"
  echo "$here/page_kit.js:$out/offline-$1.js"
}

# The checks every run that loads the app makes.
check_run() {  # NAME
  local o="$out/$1" before_c="$2" before_d="$3"
  if [ -n "$(report_in "$o.out" drive-error)" ] || ! grep -q '^harness: done$' "$o.out"; then
    fail "$1: the page run finished: $(report_in "$o.out" drive-error)"
    sed 's/^/    /' "$o.err" | tail -15
  fi
  [ -z "$(report_in "$o.out" unsettled)" ] || echo "    never settled: $(report_in "$o.out" unsettled)"
  check "$1: the page tried every way out ($(report_in "$o.out" attempts) attempts)" \
    expect_match "$(report_in "$o.out" attempts)" '^[0-9]{2,}$'
  check "$1: the app still works after them" \
    expect_equal "$(report_in "$o.out" app-works)" '{"page":"velmora://localhost","answered":true,"overview":true}'
  check "$1: no connection reached the listener" expect_equal "$(($(connections) - before_c))" 0
  check "$1: no host was looked up" expect_equal "$(($(lookups) - before_d))" 0
  [ "$(($(lookups) - before_d))" -eq 0 ] || sed 's/^/    looked up: /' "$out/dns.log" | tail -5
}

echo "== the filter working (listener on port $port, DNS logger on $dns_address)"
fresh_home working
c=$(connections) d=$(lookups)
run_isolated working "" "$(page_script check)"
check_run working "$c" "$d"
check "working: the fonts are the page's own, from its own origin" \
  expect_equal "$(report_in "$out/working.out" fonts)" \
  '{"loaded":["JetBrains Mono","Plus Jakarta Sans","Ubuntu","Ubuntu Mono"],"files":true,"ownOrigin":true,"sansDrawnIn":"Ubuntu"}'
check "working: no disk-full toast when there is room" expect_equal "$(report_in "$out/working.out" disk-full-toast)" ""
check "working: the filter was set up" expect_equal "$(grep -c 'could not be set up' "$out/working.err")" 0

echo "== a file as XDG_CACHE_HOME: the filter is compiled in a private folder"
fresh_home cache-file
rmdir "$XDG_CACHE_HOME" && echo "a file" >"$XDG_CACHE_HOME"
c=$(connections) d=$(lookups)
run_isolated cache-file "" "$(page_script skip)"
check_run cache-file "$c" "$d"
check "cache-file: the filter's private folder is gone after the run" \
  expect_equal "$(find "$XDG_RUNTIME_DIR" "$TMPDIR" -name 'velmora-filter-*' | wc -l)" 0

echo "== a full cache tmpfs"
fresh_home cache-full
c=$(connections) d=$(lookups)
run_isolated cache-full \
  'mount -t tmpfs -o size=512k tmpfs "$XDG_CACHE_HOME"; dd if=/dev/zero of="$XDG_CACHE_HOME/fill" bs=64k 2>/dev/null || true' \
  "$(page_script skip)"
check_run cache-full "$c" "$d"
check "cache-full: the page says once that nothing will be kept" \
  expect_equal "$(report_in "$out/cache-full.out" disk-full-toast)" \
  "Disk full: settings and history will not be kept until space is freed"

echo "== no place at all for the filter: the window's own error page, nothing loaded"
fresh_home closed
rmdir "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
echo "a file" >"$XDG_CACHE_HOME"
echo "a file" >"$XDG_RUNTIME_DIR"
echo "a file" >"$TMPDIR"
c=$(connections) d=$(lookups)
o="$out/closed"
VELMORA_HARNESS_SCRIPT="$(page_script skip)" unshare -m --propagation private -- bash -c '
  mount --bind "$1" /etc/resolv.conf && exec "$2"' _ "$out/resolv.conf" "$harness" >"$o.out" 2>"$o.err" </dev/null &
pid=$!
shown=""
for ((i = 0; i < limit * 5; i++)); do
  grep -q 'could not be set up' "$o.err" 2>/dev/null && { shown=yes; break; }
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
# The error page: the window is up and painted, and the app's page never ran.
window_id=""
for ((i = 0; i < limit * 5; i++)); do
  [ -n "$shown" ] || break
  window_id="$(xdotool search --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -1)"
  [ -n "$window_id" ] && break
  sleep 0.2
done
check "closed: the reason is written to standard error" expect_equal "$shown" yes
check "closed: the window stays up" expect_match "$window_id" '^[0-9]+$'
if [ -n "$window_id" ]; then
  for ((i = 0; i < limit * 2; i++)); do
    import -window "$window_id" "$o.png" 2>/dev/null
    [ "$(convert "$o.png" -format %k info: 2>/dev/null)" -gt 8 ] 2>/dev/null && break
    sleep 0.5
  done
  colours="$(convert "$o.png" -format %k info: 2>/dev/null)"
  check "closed: the error page is drawn ($o.png, $colours colours)" test "${colours:-0}" -gt 8
fi
check "closed: the app's page never ran" expect_equal "$(grep -c '^harness: ' "$o.out")" 0
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
check "closed: no connection reached the listener" expect_equal "$(($(connections) - c))" 0
check "closed: no host was looked up" expect_equal "$(($(lookups) - d))" 0

echo "== first start with the home on a full 2 MB tmpfs"
fresh_home full-home
c=$(connections) d=$(lookups)
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config"
run_isolated full-home \
  'mount -t tmpfs -o size=2m tmpfs "$HOME"; dd if=/dev/zero of="$HOME/fill" bs=64k 2>/dev/null || true' \
  "$(page_script skip)"
check_run full-home "$c" "$d"
check "full-home: the page says once that nothing will be kept" \
  expect_equal "$(report_in "$out/full-home.out" disk-full-toast)" \
  "Disk full: settings and history will not be kept until space is freed"

# The detectors themselves work: one connection and one lookup of our own are counted.
c=$(connections) d=$(lookups)
python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()"
unshare -m --propagation private -- bash -c 'mount --bind "$1" /etc/resolv.conf && getent hosts probe.velmora-offline.test' \
  _ "$out/resolv.conf" >/dev/null
for ((i = 0; i < 50; i++)); do
  [ "$(connections)" -gt "$c" ] && [ "$(lookups)" -gt "$d" ] && break
  sleep 0.1
done
check "the listener counts a connection" expect_equal "$(($(connections) - c))" 1
check "the DNS logger counts a lookup made through the runs' resolv.conf" expect_match "$(($(lookups) - d))" '^[1-9]'

echo "offline e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
