#!/usr/bin/env bash
# The stages of `make test`: every test, the peer tests (each skips, naming
# what is missing, when its program or filter is not installed), then the
# sanitizer build and its tests. Every stage runs, also after an earlier one
# failed; the script ends with the exit code of the first stage that failed
# (make reports it as "Error N" and itself exits with 2).
#   tools/run_tests.sh BUILD_DIR ASAN_BUILD_DIR JOBS
set -u
build=${1:-build}
asan=${2:-build-asan}
jobs=${3:-$(nproc)}

first=0
stage() {
  echo "== $1"
  shift
  "$@"
  local rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "== failed with exit code $rc"
    [ "$first" -ne 0 ] || first=$rc
  fi
}

stage "tests" ctest --test-dir "$build" -j "$jobs" --output-on-failure -LE peer
stage "peer tests" ctest --test-dir "$build" -j "$jobs" --output-on-failure -L peer
stage "sanitizer build" cmake --build "$asan" -j "$jobs"
stage "tests under ASan/UBSan" env ASAN_OPTIONS=detect_leaks=1 \
  ctest --test-dir "$asan" -j "$jobs" --output-on-failure -LE peer
exit "$first"
