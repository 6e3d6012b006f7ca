# Sourced by every bench script (POSIX sh): where the repository, the bench kit, the build and the
# data are, found the same way by all of them.
#   BENCH_KIT    the shared bench kit (tree generators, C floors, runner); default: shared/bench-kit
#                beside the repository's folder (../shared/bench-kit from its root)
#   BENCH_BUILD  the build tree (default: build/ in the repository); a script's BUILD_DIR argument
#                comes first
#   BENCH_DATA   trees, the kit's tools and the results (default: /var/tmp/velmora-bench); never
#                under /tmp, /run or /dev, which the deep scan leaves out
#   BENCH_BIN, BENCH_OUT   the kit's tools and the results (default: bin/ and results/ in BENCH_DATA)
# Sets repo, kit, data, bin and out; bench_build sets build.

repo=$(cd "$(dirname "$0")/.." && pwd)

kit=${BENCH_KIT:-$repo/../shared/bench-kit}
if [ ! -f "$kit/make-tree.py" ]; then
  echo "bench kit not found at $kit; set BENCH_KIT" >&2
  exit 2
fi
kit=$(cd "$kit" && pwd)

bench_outside_skipped() {  # PATH: refuses a folder the deep scan leaves out
  case "$1/" in
    /tmp/* | /run/* | /dev/*)
      echo "BENCH_DATA must lie outside /tmp, /run and /dev (the deep scan leaves them out): $1" >&2
      exit 2 ;;
  esac
}
data=${BENCH_DATA:-/var/tmp/velmora-bench}
bench_outside_skipped "$data"
mkdir -p "$data"
data=$(cd "$data" && pwd -P)
bench_outside_skipped "$data"

bin=${BENCH_BIN:-$data/bin}
out=${BENCH_OUT:-$data/results}
export BENCH_BIN="$bin"
# The kit's process spawner keeps the session id of its processes here rather than in /tmp.
export BENCH_PROCS_PIDFILE="${BENCH_PROCS_PIDFILE:-$data/procs.pgid}"

# bench_build [BUILD_DIR [TARGET...]]: sets `build` to BUILD_DIR, BENCH_BUILD or the repository's
# build/, and builds the TARGETs there (a new build tree is configured without the window).
bench_build() {
  build=${1:-${BENCH_BUILD:-$repo/build}}
  [ $# -eq 0 ] || shift
  if [ $# -gt 0 ] && [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DVELMORA_BUILD_HOST=OFF >/dev/null
  fi
  build=$(cd "$build" && pwd)
  [ $# -eq 0 ] || cmake --build "$build" --target "$@" -j"${JOBS:-3}" >/dev/null
}

# bench_kit_tools TOOL...: builds the kit's measuring wrapper and floors into $bin when one is missing.
bench_kit_tools() {
  for tool in measure "$@"; do
    [ -x "$bin/$tool" ] || { "$kit/build.sh"; return; }
  done
}
