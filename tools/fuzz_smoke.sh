#!/usr/bin/env bash
# Runs every fuzz target of a build on a bounded number of inputs made from
# its seed corpus (fuzz/corpus/<name>) and its regression inputs
# (fuzz/regressions/<name>), then cvhost on every corpus and fixture file.
#
#   tools/fuzz_smoke.sh BUILD_DIR [RUNS] [libfuzzer]
#
# With "libfuzzer" the targets are those of a libFuzzer build (clang,
# CV_LIBFUZZER=ON): each runs RUNS inputs, its new inputs going to a
# scratch folder so that the corpora stay as they are.
#
# A target that crashes or reports (the sanitized build stops at the first
# report) fails the run; its input is kept in fuzz/crashes/<name>-<seed>.bin
# for a fix and a regression fixture (docs/fuzzing.md).
set -u
build=${1:?build directory}
runs=${2:-2000}
mode=${3:-driver}
src=$(cd "$(dirname "$0")/.." && pwd)
seed=${CV_FUZZ_SEED:-1}
status=0
for exe in "$build"/bin/fuzz_*; do
  name=$(basename "$exe")
  name=${name#fuzz_}
  [ -d "$src/fuzz/corpus/$name" ] || continue
  log=$(mktemp)
  last=$(mktemp)
  dirs=("$src/fuzz/corpus/$name")
  [ -d "$src/fuzz/regressions/$name" ] && dirs+=("$src/fuzz/regressions/$name")
  if [ "$mode" = libfuzzer ]; then
    scratch=$(mktemp -d)
    mkdir -p "$src/fuzz/crashes"
    "$exe" -runs="$runs" -seed="$seed" -artifact_prefix="$src/fuzz/crashes/$name-" "$scratch" "${dirs[@]}" \
      >"$log" 2>&1
    rc=$?
    rm -rf "$scratch"
    if [ "$rc" -eq 0 ]; then
      echo "fuzz $name (libFuzzer): $(grep -E '^Done' "$log" | tail -n 1)"
    else
      echo "fuzz $name (libFuzzer) FAILED (seed $seed); its input is in fuzz/crashes/$name-*:"
      grep -E -A12 "ERROR|runtime error|Assertion|terminate" "$log" | head -n 40
      status=1
    fi
    rm -f "$log" "$last"
    continue
  fi
  if CV_FUZZ_LAST="$last" "$exe" --runs "$runs" --seed "$seed" "${dirs[@]}" >"$log" 2>&1; then
    echo "fuzz $name: $(tail -n 1 "$log")"
  else
    mkdir -p "$src/fuzz/crashes"
    cp "$last" "$src/fuzz/crashes/$name-$seed.bin"
    echo "fuzz $name FAILED (seed $seed); input kept in fuzz/crashes/$name-$seed.bin:"
    grep -E -A12 "ERROR|runtime error|Assertion|terminate" "$log" | head -n 40
    status=1
  fi
  rm -f "$log" "$last"
done
python3 "$src/tools/cvhost_every_file.py" "$build/bin/cvhost" "$src/fuzz/corpus" "$src/fuzz/regressions" \
  "$src/transfer/notebook/tests/fixtures" || status=1
exit $status
