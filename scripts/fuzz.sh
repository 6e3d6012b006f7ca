#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) and runs each one for a short
# while, a few at a time, on the seed corpus kept in fuzz/corpus/<target>/. New inputs found on
# the way stay in the build tree (build-fuzz/work/<target>/corpus), not in the repository. A
# crash, a failed check, a leak or a sanitizer report fails the run and keeps the input under
# build-fuzz/work/<target>/ for replaying: build-fuzz/fuzz/<target> <input>.
#
#   FUZZ_SECONDS  seconds per target (default 30)
#   FUZZ_JOBS     targets run at the same time (default JOBS, else 4)
#   FUZZ_TARGETS  space-separated subset (default: every target built)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FUZZ_BUILD:-$ROOT/build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-30}"
PARALLEL="${FUZZ_JOBS:-${JOBS:-4}}"

command -v clang++ >/dev/null || { echo "error: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }

echo "==> Building the fuzz targets (clang, ASan + UBSan)"
mkdir -p "$BUILD"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_BUILD_HOST=OFF -DVELMORA_BUILD_TESTS=OFF -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}" \
  >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log"; exit 1; }
cmake --build "$BUILD" --target velmora_fuzzers -j "${JOBS:-4}"

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for exe in "$BUILD"/fuzz/fuzz_*; do [ -x "$exe" ] && targets+=("$(basename "$exe")"); done
fi
[ "${#targets[@]}" -gt 0 ] || { echo "error: no fuzz target was built" >&2; exit 1; }

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {  # TARGET: runs it; its exit status and log land in the work directory
  local t="$1" work="$BUILD/work/$1"
  mkdir -p "$work/corpus" "$work/artifacts"
  rm -f "$work/status" "$work/artifacts"/*
  local args=(-max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=4096
    -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  [ -f "$ROOT/fuzz/dict/$t.dict" ] && args+=(-dict="$ROOT/fuzz/dict/$t.dict")
  local seeds=()
  [ -d "$ROOT/fuzz/corpus/$t" ] && seeds+=("$ROOT/fuzz/corpus/$t")
  local status=0
  "$BUILD/fuzz/$t" "${args[@]}" "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
}
export -f run_one
export ROOT BUILD SECONDS_EACH

echo "==> Running ${#targets[@]} fuzz targets for ${SECONDS_EACH} s each, $PARALLEL at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$PARALLEL" -I{} bash -c 'run_one "$1"' _ {}

passed=0
failed=0
for t in "${targets[@]}"; do
  log="$BUILD/work/$t/log"
  stats="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)"
  status="$(cat "$BUILD/work/$t/status" 2>/dev/null || echo missing)"
  if [ "$status" = 0 ]; then
    passed=$((passed + 1))
    echo "  PASS  $t (${stats:-?} runs)"
  else
    failed=$((failed + 1))
    echo "  FAIL  $t (exit $status); log: $log"
    tail -n 40 "$log" | sed 's/^/        /'
    ls "$BUILD/work/$t/artifacts" 2>/dev/null | sed "s|^|        input: $BUILD/work/$t/artifacts/|"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
