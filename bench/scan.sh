#!/bin/sh
# The deep scan and the treemap next to the tools a user would pick instead, on generated trees.
#
#   bench/scan.sh [200k|1m|all]      (default: all)
#
# Prints, per tree, the median wall time, CPU time (user+sys) and peak memory of each row, with
# ratios to the raw parallel walk (walk-limit -t N), the single-thread walk, du and gdu.
#   start_storage_scan through velmora-invoke, scanHidden true (counts what du and gdu count);
#   get_treemap_data maxDepth 3, on a copy of the tree without symbolic links (the treemap
#   follows links to directories above its depth limit, so the tree's link to its own root
#   would make it measure the tree four times).
# The trees live outside /tmp, which the deep scan leaves out by design.
#
# Env: the kit, build and data folders as bench/common.sh finds them; VELMORA_INVOKE (a built
# velmora-invoke, used as it is; otherwise the build's, brought up to date), BENCH_RUNS (5; 3 for
# the one-million tree), BENCH_WARMUP (1).
set -eu
. "$(dirname "$0")/common.sh"
which=${1:-all}

mkdir -p "$out" "$data/rows"
if [ -n "${VELMORA_INVOKE:-}" ]; then
    invoke=$(cd "$(dirname "$VELMORA_INVOKE")" && pwd)/$(basename "$VELMORA_INVOKE")
else
    bench_build "" velmora-invoke
    invoke=$build/velmora-invoke
fi
bench_kit_tools walk-limit

tree() {  # name files [extra make-tree options]
    t=$data/$1; n=$2; shift 2
    [ -d "$t" ] || python3 "$kit/make-tree.py" meta --files "$n" --out "$t" "$@" >&2
}

rows=$data/rows/velmora-scan.tsv
cat > "$rows" <<ROWS
scan	walk-limit-1t	walk-limit -q {tree}
scan	walk-limit-Nt	walk-limit -q -t {nproc} {tree}
scan	du-sb	du -sb {tree}
scan	ncdu-export	ncdu -0 -x -o /dev/null {tree}
scan	gdu-Nt	gdu -n -p -c -a {tree}
scan	duc-index	duc index -q -d {scratch}/duc.db {tree}
scan	velmora-deep-scan	$invoke start_storage_scan '{"targetPath":"{tree}","scanHidden":true}'
scan	velmora-deep-scan-default	$invoke start_storage_scan '{"targetPath":"{tree}"}'
scan	velmora-treemap-d3	$invoke get_treemap_data '{"targetPath":"{tree}","maxDepth":3}'
ROWS

run() {  # tree label runs only-regex
    t=$1; l=$2; r=$3; only=$4
    python3 "$kit/lib/runbench.py" --group scan --tree "$t" --label "$l" --rows "$rows" --out "$out" \
        --bin "$bin" --runs "$r" --warmup "${BENCH_WARMUP:-1}" --baseline walk-limit-Nt --only "$only" \
        >/dev/null
}

report() {  # label...
    python3 - "$out" "$@" <<'PY'
import json, os, sys
out = sys.argv[1]
rows = []
for label in sys.argv[2:]:
    with open(os.path.join(out, label, "summary.json")) as fh:
        rows += json.load(fh)
def med(label, name):
    for r in rows:
        if r["label"] == label and r["name"] == name:
            return r["median_wall"]
    return None
print("| tree | row | median wall s | cpu s | peak RSS MiB | x walk-Nt | x walk-1t | x du -sb | x gdu |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
for r in rows:
    def ratio(base):
        b = med(r["label"], base)
        return "%.2f" % (r["median_wall"] / b) if b else "-"
    print("| %s | %s | %.3f | %.3f | %.1f | %s | %s | %s | %s |" % (
        r["label"], r["name"], r["median_wall"], r["median_cpu"], r["max_rss_mib"],
        ratio("walk-limit-Nt"), ratio("walk-limit-1t"), ratio("du-sb"), ratio("gdu-Nt")))
PY
}

check() {  # manifest label
    python3 "$kit/lib/check.py" scan "$1" "$out/$2/velmora-deep-scan.out" --hidden >&2 \
        && echo "deep scan answer matches the manifest ($2)" >&2 \
        || echo "deep scan answer DIFFERS from the manifest ($2)" >&2
}

one() {  # size label files runs
    tree "meta$1" "$2"
    tree "meta$1-nolinks" "$2" --symlink-fraction 0
    run "$data/meta$1" "meta$1" "$3" 'walk-limit|du-sb|ncdu|gdu|duc|velmora-deep'
    run "$data/meta$1-nolinks" "meta$1-nolinks" "$3" 'walk-limit|du-sb|velmora-treemap'
    check "$data/meta$1.manifest.json" "meta$1"
    labels="$labels meta$1 meta$1-nolinks"
}

labels=""
case "$which" in
200k) one 200k 200000 "${BENCH_RUNS:-5}" ;;
1m) one 1m 1000000 "${BENCH_RUNS:-3}" ;;
all) one 200k 200000 "${BENCH_RUNS:-5}"; one 1m 1000000 "${BENCH_RUNS:-3}" ;;
*) sed -n '2,20p' "$0" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
report $labels
