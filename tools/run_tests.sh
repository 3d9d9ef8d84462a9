#!/usr/bin/env bash
# The stages of `make test`: every test, the peer tests (each skips, naming
# what is missing, when its program or filter is not installed), the style
# check, the check that every path the documents name exists, then the
# sanitizer build, the unused-function check over its objects, its tests and
# a short run of every fuzz target under it. Every stage runs, also after an
# earlier one failed; the script ends with the exit code of the first stage
# that failed (make reports it as "Error N" and itself exits with 2). Each
# stage prints its wall time when it ends, and a table of all of them closes
# the run.
#   tools/run_tests.sh BUILD_DIR ASAN_BUILD_DIR JOBS
set -u
build=${1:-build}
asan=${2:-build-asan}
jobs=${3:-$(nproc)}
. "$(dirname "$0")/timing.sh"

first=0
names=()
times=()
results=()
stage() {
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS
  "$@"
  local rc=$?
  local took
  took=$(cv_duration $((SECONDS - start)))
  names+=("$name")
  times+=("$took")
  if [ "$rc" -ne 0 ]; then
    echo "== failed with exit code $rc"
    [ "$first" -ne 0 ] || first=$rc
    results+=("failed ($rc)")
  else
    results+=("ok")
  fi
  echo "== $name: $took"
}

total=$SECONDS
stage "tests" ctest --test-dir "$build" -j "$jobs" --output-on-failure -LE peer
stage "peer tests" ctest --test-dir "$build" -j "$jobs" --output-on-failure -L peer
stage "style" bash tools/check-format.sh
stage "document paths" python3 tools/check-doc-paths.py
stage "sanitizer build" cmake --build "$asan" -j "$jobs"
stage "unused functions" bash tools/check-unused.sh "$asan"
stage "tests under ASan/UBSan" env ASAN_OPTIONS=detect_leaks=1 \
  ctest --test-dir "$asan" -j "$jobs" --output-on-failure -LE peer
stage "fuzz targets under ASan/UBSan" bash tools/fuzz_smoke.sh "$asan" 1000
# With clang at hand, the libFuzzer build of docs/fuzzing.md too (its UBSan
# checks the types of calls through pointers, which gcc's does not): the
# targets and cvhost, each target briefly, cvhost on every corpus file.
if command -v clang++ >/dev/null 2>&1; then
  fuzzbuild=${CV_FUZZ_BUILD:-build-fuzz}
  [ -f "$fuzzbuild/build.ninja" ] || CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=ON -DCV_LIBFUZZER=ON -DCV_BENCHMARKS=OFF >/dev/null
  fuzz_build() {
    local targets
    targets=$(ninja -C "$1" -t targets all | sed -n 's/^\(fuzz_[a-z0-9]*\): phony$/\1/p')
    # shellcheck disable=SC2086 # one word per target
    cmake --build "$1" -j "$jobs" --target cvhost $targets
  }
  stage "libFuzzer build" fuzz_build "$fuzzbuild"
  stage "libFuzzer targets" bash tools/fuzz_smoke.sh "$fuzzbuild" 200 libfuzzer
fi

echo "== stage times"
for i in "${!names[@]}"; do
  printf '   %-32s %8s  %s\n' "${names[$i]}" "${times[$i]}" "${results[$i]}"
done
printf '   %-32s %8s\n' "all stages" "$(cv_duration $((SECONDS - total)))"
exit "$first"
