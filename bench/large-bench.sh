#!/bin/sh
# Large-file and large-folder finders next to find and du, on the bench kit's metadata tree
# (one million files, sparse; made without symbolic links, since the folder finder measures a
# first-level link to a directory through the link and the kit tree has one to its own root).
#
#   bench/large-bench.sh [TREE] [BUILD_DIR]
#
# 1. Makes the tree when missing (bench-kit make-tree.py meta, ~1.2 GiB for a million files).
# (bench/walks.py runs every walk, warm and cold, against the 8-thread floor alone.)
# 2. Interleaved whole-process runs (bench-kit runbench.py): velmora-invoke get_large_files
#    (defaults: at least 50 MiB, 100 rows) and get_large_folders (50 rows), find -type f -size
#    with sort and head, du over the first level, and the kit's walk floors. Ratios against the
#    single-threaded floor walk-limit-1t.
# 3. Checks the ten largest files against the manifest's largest visible files.
#
# The finders skip hidden names below the target, find and du do not: they walk a little more.
#
# Env: the kit, build and data folders as bench/common.sh finds them; BENCH_RUNS (5), BENCH_FILES
#      (1000000: the files of a tree made here).
set -eu
. "$(dirname "$0")/common.sh"
tree=${1:-$data/meta1m-nolinks}
runs=${BENCH_RUNS:-5}
label=velmora-large-$(basename "$tree")

bench_kit_tools walk-limit
[ -d "$tree" ] || python3 "$kit/make-tree.py" meta --files "${BENCH_FILES:-1000000}" --symlink-fraction 0 --out "$tree"
bench_build "${2:-}" velmora-invoke

work=$(mktemp -d "$data/velmora-large.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

rows="$work/rows.tsv"
invoke=$build/velmora-invoke
{
    printf 'scan\twalk-limit-1t\twalk-limit -q {tree}\n'
    printf 'scan\twalk-limit-Nt\twalk-limit -q -t {nproc} {tree}\n'
    printf 'scan\tvelmora-large-files\t%s get_large_files '"'"'{"targetPath":"{tree}"}'"'"'\n' "$invoke"
    printf 'scan\tfind-large-top100\tfind {tree} -type f -size +52428799c -printf '"'"'%%s %%p\\n'"'"' | sort -nr | head -n 100\n'
    printf 'scan\tvelmora-large-folders\t%s get_large_folders '"'"'{"targetPath":"{tree}"}'"'"'\n' "$invoke"
    printf 'scan\tdu-first-level\tdu -b --max-depth=1 {tree} | sort -nr | head -n 50\n'
    printf 'scan\tdu-sb\tdu -sb {tree}\n'
} >"$rows"

python3 "$kit/lib/runbench.py" --group scan --tree "$tree" --label "$label" --baseline walk-limit-1t \
    --rows "$rows" --out "$out" --bin "$bin" --runs "$runs" --warmup 1 >/dev/null
sed -n '1,/^$/p' "$out/$label/summary.md"

python3 - "$out/$label" "$tree" <<'PY'
import json, os, sys
res, tree = sys.argv[1], sys.argv[2]
rows = {s["name"]: s for s in json.load(open(os.path.join(res, "summary.json")))}
man = json.load(open(tree.rstrip("/") + ".manifest.json"))
files = json.load(open(os.path.join(res, "velmora-large-files.out")))
got = [(f["path"][len(tree.rstrip("/")) + 1:], f["size"]) for f in files[:10]]
want = [(f["path"], f["size"]) for f in man["largest_visible_files"]]
print("ten largest files match the manifest:", "yes" if got == want else "NO\n  got  %s\n  want %s" % (got, want))
folders = json.load(open(os.path.join(res, "velmora-large-folders.out")))
print("large folders answered: %d" % len(folders))
for ours, peer in (("velmora-large-files", "find-large-top100"), ("velmora-large-folders", "du-first-level")):
    o = rows[ours]
    print("%-22s median %.3f s, peak RSS %.1f MiB, x walk-limit-1t %.2f, x walk-limit-Nt %.2f (target <= 1.2), x %s %.2f"
          % (ours, o["median_wall"], o["max_rss_mib"], o["ratio"], o["median_wall"] / rows["walk-limit-Nt"]["median_wall"],
             peer, o["median_wall"] / rows[peer]["median_wall"]))
PY
