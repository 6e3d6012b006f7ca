#!/usr/bin/env bash
# Installs what this Debian 12 machine lacks, builds everything and runs every test: the C++ unit,
# integration and window-level tests (ctest), the core tests under ASan+UBSan, the shared-state
# tests under ThreadSanitizer, the interface's tests, the page end-to-end tests, the real-window
# tests under Xvfb, the Debian package's checks (as root also installed, started and removed again)
# and the fuzz runs when they exist. Ends with a summary; exits non-zero when anything failed.
# A new compiler warning fails the build stages here: gcc's in the program's build (every target),
# clang's in a build of the core, the tools and the tests of its own and in the fuzz build.
export VELMORA_WERROR=ON
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
set +e

results=()
failures=0
stage_note=""  # set by a stage's command to say more in the summary than its exit status
stage() {  # NAME COMMAND...
  local name="$1" started status
  shift
  say "$name"
  started=$SECONDS
  stage_note=""
  "$@"
  status=$?
  if [ "$status" -eq 0 ]; then
    results+=("PASS  $name ($((SECONDS - started)) s)")
  else
    results+=("FAIL  $name (exit $status, $((SECONDS - started)) s)${stage_note:+: $stage_note}")
    failures=$((failures + 1))
  fi
  return "$status"
}

# clang warns where gcc does not (an `if` around an assertion macro, for one), so the core, the
# tools and the tests are built once more with it, only for its warnings; the window's code needs
# the built interface and is left to gcc.
build_with_clang() {
  CC=clang CXX=clang++ cmake -S "$VELMORA_ROOT" -B "$VELMORA_ROOT/build-clang" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_HOST=OFF -DVELMORA_WERROR=ON &&
    cmake --build "$VELMORA_ROOT/build-clang" -j "$JOBS"
}
run_ctest() { ctest --test-dir "$VELMORA_BUILD" --output-on-failure -j "$JOBS" --no-tests=error; }
# The sanitized build leaves out UBSan's dynamic-type (vptr) check: it reads memory through a pipe
# of its own, which cannot be made while a test holds the process to a handful of descriptors and
# the walk uses them all, and the check then reports a sound object (a finishing std::thread's
# state) as having an invalid vptr.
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
# The names of the tests that failed in the output of `node --test`: TAP when the output is not a
# terminal (as here, through tee), the spec reporter's crosses otherwise.
failed_tests_in() {  # LOG
  sed -nE -e 's/^[[:space:]]*not ok [0-9]+ - (.*)$/\1/p' \
    -e 's/^[[:space:]]*✖ (.*) \([0-9.]+m?s\)$/\1/p' "$1" | sort -u
}
# After a failure the suite runs once more, only to tell a broken test from a flaky one: the stage
# fails either way, and a test that passed on the second run is named as flaky.
run_ui_e2e() {
  local log="$VELMORA_BUILD/ui-e2e-first-run.log" failed
  mkdir -p "$VELMORA_BUILD"
  (cd "$VELMORA_ROOT/ui" && npm run e2e) 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] && return 0
  failed="$(failed_tests_in "$log")"
  echo "!! page end-to-end tests failed; running them once more to tell a flaky test from a broken one"
  if (cd "$VELMORA_ROOT/ui" && npm run e2e); then
    echo "!! FLAKY: failed, then passed when run again (the first run's output: $log):"
    printf '%s\n' "${failed:-(no test named in that output)}" | sed 's/^/     /'
    stage_note="flaky, passed only when run again: $(printf '%s' "${failed:-see $log}" | paste -sd ';' -)"
  else
    stage_note="failed twice"
  fi
  return 1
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
  stage "Core, tools and tests built with clang, warnings as errors" build_with_clang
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
