#!/bin/bash
# Removing a 200,000-file tree for good and moving it to the trash, next to what a user would
# run instead: `rm -rf` and `gio trash`. Every run works on a fresh copy of the bench kit's
# meta tree (the copy is not timed); the runs of the tools are interleaved, and the medians
# are compared within this one run (the machine is shared).
#
#   bench/delete.sh [BUILD_DIR]
#
# Env: the kit, build and data folders as bench/common.sh finds them; DELETE_DATA (delete/ in the
#      bench data: on the file system of the home used for the trash), BENCH_RUNS (5), BENCH_FILES (200000),
#      DELETE_TMPFS=1 (root: the data on a tmpfs mounted in a private mount namespace, so the
#      figures show the tools' own work rather than the disk's; nobody else sees the mount).
set -euo pipefail
. "$(dirname "$0")/common.sh"
data=${DELETE_DATA:-$data/delete}
bench_outside_skipped "$data"
runs=${BENCH_RUNS:-5}
files=${BENCH_FILES:-200000}

if [ "${DELETE_TMPFS:-0}" = 1 ] && [ -z "${DELETE_IN_NAMESPACE:-}" ]; then
  exec unshare --mount --propagation private env DELETE_IN_NAMESPACE=1 bash "$0" "$@"
fi
if [ -n "${DELETE_IN_NAMESPACE:-}" ]; then
  mkdir -p "$data"
  mount -t tmpfs -o size=4g tmpfs "$data"
fi

pristine="$data/meta$((files / 1000))k"
home="$data/home"
mkdir -p "$data" "$home"
[ -d "$pristine" ] || python3 "$kit/make-tree.py" meta --files "$files" --out "$pristine" >/dev/null
bench_build "${1:-}" velmora-invoke
invoke="$build/velmora-invoke"

# Both the product and gio use this home's trash; XDG_DATA_HOME is left out so both agree.
export HOME="$home"
unset XDG_DATA_HOME

fresh_copy() {  # DEST: an untimed copy of the tree inside the home
  rm -rf "$1"
  cp -a "$pristine" "$1"
  sync
}

empty_trash() { rm -rf "$home/.local/share/Trash"; }

now_ns() { date +%s%N; }

declare -A times
run_row() {  # NAME COMMAND...: times one run on a fresh copy at $home/victim
  local name=$1
  shift
  fresh_copy "$home/victim"
  empty_trash
  local t0 t1
  t0=$(now_ns)
  "$@" >/dev/null
  t1=$(now_ns)
  if [ -e "$home/victim" ]; then
    echo "error: $name left the tree behind" >&2
    exit 1
  fi
  times[$name]+="$(((t1 - t0) / 1000000)) "
}

for ((i = 0; i < runs; i++)); do
  run_row rm-rf rm -rf "$home/victim"
  run_row velmora-delete "$invoke" delete_file_safely "{\"path\":\"$home/victim\",\"permanent\":true}"
  run_row gio-trash gio trash "$home/victim"
  run_row velmora-trash "$invoke" delete_file_safely "{\"path\":\"$home/victim\",\"permanent\":false}"
done
empty_trash
rm -rf "$home/victim"

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

printf '%-16s %10s   (%s runs of %s files, ms)\n' tool median "$runs" "$files"
declare -A med
for name in rm-rf velmora-delete gio-trash velmora-trash; do
  med[$name]=$(echo "${times[$name]}" | median)
  printf '%-16s %10s   all: %s\n' "$name" "${med[$name]}" "${times[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo
echo "velmora delete / rm -rf   : $(ratio "${med[velmora-delete]}" "${med[rm-rf]}")  (target <= 1.30)"
echo "velmora trash / gio trash : $(ratio "${med[velmora-trash]}" "${med[gio-trash]}")"
echo "velmora trash / rm -rf    : $(ratio "${med[velmora-trash]}" "${med[rm-rf]}")"
