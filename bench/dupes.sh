#!/bin/sh
# Duplicate finder next to the tools a user would pick instead, on the bench kit's duplicates
# tree (about 50,000 files from 1 KiB to 256 MiB: groups of 2 to 5 identical files, same-size
# different-content files, files equal in their first 4 KiB, in their first and last 16 KiB,
# or up to their last byte).
#
#   bench/dupes.sh [TREE] [BUILD_DIR]
#
# 1. Makes the tree when missing (bench-kit make-tree.py dups, ~2.3 GiB for 50,000 files).
# 2. Interleaved whole-process runs (bench-kit runbench.py): velmora-invoke find_duplicates
#    (min 1024), the C reference dup-limit (same three stages, 1 thread and all cores),
#    fdupes -r, jdupes -r, rmlint and rdfind. Median wall, CPU and peak RSS; ratios against
#    dup-limit on all cores.
# 3. Checks that every tool's groups are exactly the manifest's (bench-kit check.py).
#
# Env: the kit, build and data folders as bench/common.sh finds them; BENCH_RUNS (5), BENCH_FILES
#      (50000: the files of a tree made here).
set -eu
. "$(dirname "$0")/common.sh"
tree=${1:-$data/dups}
runs=${BENCH_RUNS:-5}
label=velmora-$(basename "$tree")

bench_kit_tools dup-limit
[ -d "$tree" ] || python3 "$kit/make-tree.py" dups --files "${BENCH_FILES:-50000}" --out "$tree"
bench_build "${2:-}" velmora-invoke

work=$(mktemp -d "$data/velmora-dups.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

rows="$work/rows.tsv"
{
    printf 'dups\tdup-limit-1t\tdup-limit {tree}\n'
    printf 'dups\tdup-limit-Nt\tdup-limit -t {nproc} {tree}\n'
    printf 'dups\tvelmora-find-duplicates\t%s find_duplicates '"'"'{"targetPath":"{tree}","minSizeBytes":1024}'"'"'\n' \
        "$build/velmora-invoke"
    printf 'dups\tjdupes\tjdupes -r -q -X size+=:1024 {tree}\n'
    printf 'dups\trmlint\trmlint -T df -o fdupes:stdout --hidden --size 1024 {tree}\n'
    printf 'dups\tfdupes\tfdupes -r -q -G 1024 {tree}\n'
    printf 'dups\trdfind-sha256\trdfind -minsize 1024 -checksum sha256 -outputname {scratch}/results.txt {tree}\n'
} >"$rows"

python3 "$kit/lib/runbench.py" --group dups --tree "$tree" --label "$label" --baseline dup-limit-Nt \
    --rows "$rows" --out "$out" --bin "$bin" --runs "$runs" --warmup 1 >/dev/null
sed -n '1,/^$/p' "$out/$label/summary.md"

echo "Groups against the manifest:"
for row in velmora-find-duplicates jdupes rmlint fdupes; do
    printf '  %-24s ' "$row"
    python3 "$kit/lib/check.py" dups "$tree.manifest.json" "$out/$label/$row.out" | head -1
done

python3 - "$out/$label/summary.json" <<'PY'
import json, sys
rows = {s["name"]: s for s in json.load(open(sys.argv[1]))}
ours = rows["velmora-find-duplicates"]
print("velmora find_duplicates: median %.3f s, peak RSS %.1f MiB" % (ours["median_wall"], ours["max_rss_mib"]))
for peer, target in (("dup-limit-Nt", "<= 1.5"), ("jdupes", "< 1"), ("rmlint", ""), ("fdupes", "")):
    if peer in rows:
        print("  ratio to %-14s %.2f %s" % (peer, ours["median_wall"] / rows[peer]["median_wall"],
                                          "(target %s)" % target if target else ""))
PY
