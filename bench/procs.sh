#!/bin/sh
# Process list and monitor poll, next to the tools a user would pick instead.
#
#   bench/procs.sh [N] [BUILD_DIR]     N extra idle processes (default 2000)
#
# 1. Starts N idle processes in a session of their own (bench-kit make-procs.sh; ended by it, by
#    that session id, when this script exits).
# 2. Whole-process wall times, interleaved (bench-kit runbench.py): velmora-invoke get_processes
#    (start-up snapshot + one listing + JSON), ps -eo ..., top -bn1 and the minimal /proc
#    reader proc-limit. Ratios against proc-limit.
# 3. In-process times of a long-lived state (bench/proc-driver.cpp): the first get_processes,
#    the median refresh (JSON included) and one poll of the four live commands, next to
#    proc-limit -n 20 (its first snapshot and median steady-state refresh).
#
# Env: the kit, build and data folders as bench/common.sh finds them; BENCH_RUNS (7), ROUNDS (5,
#      in-process repetitions).
set -eu
. "$(dirname "$0")/common.sh"
here=$repo/bench
n=${1:-2000}
runs=${BENCH_RUNS:-7}
rounds=${ROUNDS:-5}
label=velmora-procs$n

bench_kit_tools proc-limit
bench_build "${2:-}" velmora-invoke velmora_core
pkgs=$(pkg-config --libs gio-2.0 icu-uc)
# shellcheck disable=SC2086
c++ -O2 -std=c++20 -I"$repo/src" -o "$bin/velmora-proc-driver" "$here/proc-driver.cpp" \
    "$build/libvelmora_core.a" $pkgs -ltbb -lcrypto -lpthread

work=$(mktemp -d "$data/velmora-procs.XXXXXX")
cleanup() {
    "$kit/make-procs.sh" stop >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rows="$work/rows.tsv"
{
    printf 'procs\tproc-limit\tproc-limit\n'
    printf 'procs\tps-eo\tps -eo pid,ppid,uid,stat,rss,etimes,pcpu,comm,args\n'
    printf 'procs\ttop-bn1\ttop -bn1\n'
    printf 'procs\tvelmora-get-processes\t%s get_processes {}\n' "$build/velmora-invoke"
} >"$rows"

"$kit/make-procs.sh" start "$n"
python3 "$kit/lib/runbench.py" --group procs --tree /proc --label "$label" --baseline proc-limit \
    --rows "$rows" --out "$out" --bin "$bin" --runs "$runs" --warmup 1 >/dev/null
cat "$out/$label/summary.md" | sed -n '1,/^$/p'

# In-process figures, interleaved with proc-limit's own in-process figures.
i=0
while [ $i -lt "$rounds" ]; do
    "$bin/velmora-proc-driver" 20 50 >>"$work/driver.txt"
    "$bin/proc-limit" -n 20 >>"$work/limit.txt"
    i=$((i + 1))
done

python3 - "$work/driver.txt" "$work/limit.txt" "$out/$label/summary.json" <<'PY'
import json, statistics, sys
def kv(path):
    rows = [dict(p.split("=", 1) for p in line.split()) for line in open(path) if "=" in line]
    return {k: statistics.median(float(r[k]) for r in rows) for k in rows[0]}
d, l = kv(sys.argv[1]), kv(sys.argv[2])
walls = {s["name"]: s["median_wall"] for s in json.load(open(sys.argv[3]))}
ms = lambda s: "%.1f ms" % (s * 1e3)
print("In-process medians (%d processes, JSON %d bytes):" % (d["processes"], d["json_bytes"]))
print("  state creation (first snapshot)  %s" % ms(d["state_creation_s"]))
print("  first get_processes              %s   proc-limit first snapshot %s   ratio %.2f"
      % (ms(d["first_get_processes_s"]), ms(l["first_snapshot_s"]), d["first_get_processes_s"] / l["first_snapshot_s"]))
print("  refresh get_processes            %s   proc-limit refresh %s          ratio %.2f (target <= 1.5)"
      % (ms(d["median_refresh_s"]), ms(l["median_snapshot_s"]), d["median_refresh_s"] / l["median_snapshot_s"]))
print("  refresh vs ps -eo (whole run)    %s   ps %s                          ratio %.2f (target < 1)"
      % (ms(d["median_refresh_s"]), ms(walls["ps-eo"]), d["median_refresh_s"] / walls["ps-eo"]))
print("  one poll (cpu, memory, network, disk totals)  %.3f ms (target < 2 ms)" % (d["median_poll_s"] * 1e3))
PY
