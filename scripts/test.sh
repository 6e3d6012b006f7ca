#!/usr/bin/env bash
# Installs what this Debian 12 machine lacks, builds everything and runs every test: the C++ unit,
# integration and window-level tests (ctest), the core tests under ASan+UBSan, the shared-state
# tests under ThreadSanitizer, the interface's tests, the page end-to-end tests, the real-window
# tests under Xvfb, the Debian package's checks (as root also installed, started and removed again)
# and the fuzz runs when they exist. Ends with a summary; exits non-zero when anything failed.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
set +e

results=()
failures=0
stage() {  # NAME COMMAND...
  local name="$1" started status
  shift
  say "$name"
  started=$SECONDS
  "$@"
  status=$?
  if [ "$status" -eq 0 ]; then
    results+=("PASS  $name ($((SECONDS - started)) s)")
  else
    results+=("FAIL  $name (exit $status, $((SECONDS - started)) s)")
    failures=$((failures + 1))
  fi
  return "$status"
}

run_ctest() { ctest --test-dir "$VELMORA_BUILD" --output-on-failure -j "$JOBS" --no-tests=error; }
run_sanitized() {
  (cd "$VELMORA_ROOT" && cmake --preset asan && cmake --build --preset asan -j "$JOBS" &&
    ctest --preset asan -j "$JOBS" --no-tests=error)
}
run_thread_sanitized() {
  (cd "$VELMORA_ROOT" && cmake --preset tsan && cmake --build --preset tsan -j "$JOBS" &&
    ctest --preset tsan -j "$JOBS" --no-tests=error)
}
run_ui_tests() { (cd "$VELMORA_ROOT/ui" && npm test); }
has_ui_e2e() { (cd "$VELMORA_ROOT/ui" && node -e 'process.exit(require("./package.json").scripts?.e2e ? 0 : 1)'); }
# A browser that stalls on a loaded machine fails its test after the per-test limit; the suite is
# then run once more, and the retry is printed so a flaky test does not go unnoticed.
run_ui_e2e() {
  (cd "$VELMORA_ROOT/ui" && npm run e2e) && return 0
  echo "!! page end-to-end tests failed; running them once more"
  (cd "$VELMORA_ROOT/ui" && npm run e2e)
}
run_window_e2e() { bash "$VELMORA_ROOT/tests/e2e/window/run.sh" "$VELMORA_BUILD"; }
run_package_tests() {
  package_program "$VELMORA_BUILD" && bash "$VELMORA_ROOT/tests/package/package_test.sh" "$VELMORA_BUILD"
}
run_fuzz() { bash "$VELMORA_ROOT/scripts/fuzz.sh"; }

if stage "Set up the machine" setup_machine test; then
  interface_built=0
  program_built=0
  stage "Build the interface" build_interface && interface_built=1
  [ "$interface_built" -eq 1 ] && stage "Build the program and its tests" build_program && program_built=1
  [ "$program_built" -eq 1 ] && stage "C++ unit, integration and window-level tests (ctest)" run_ctest
  stage "Core tests under ASan+UBSan" run_sanitized
  stage "Shared-state tests under ThreadSanitizer" run_thread_sanitized
  stage "Interface tests (npm test)" run_ui_tests
  if has_ui_e2e; then stage "Page end-to-end tests (npm run e2e)" run_ui_e2e; fi
  [ "$program_built" -eq 1 ] && stage "Real-window end-to-end tests (Xvfb)" run_window_e2e
  [ "$program_built" -eq 1 ] && stage "Debian package: contents, validation, install and removal" run_package_tests
  if [ -f "$VELMORA_ROOT/scripts/fuzz.sh" ]; then stage "Fuzz runs" run_fuzz; fi
fi

echo
echo "==> Summary"
printf '  %s\n' "${results[@]}"
passed=$((${#results[@]} - failures))
echo "stages: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
