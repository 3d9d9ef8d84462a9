#!/usr/bin/env bash
# Lists functions that nothing calls, and fails when there are any.
#
# tools/unused_functions.py follows the relocations of every object file of
# the sanitizer build (unoptimised, one section per function), as the
# linker's garbage collection of sections does, from every program's main,
# the test and benchmark registrations, the tables that hold functions by
# address, the functions of the public headers (include/ folders), the
# engine entries kv_NAME of exported names, the exports of the hidden
# libraries and the names string literals hold. Every component folder is
# read, the tests too: a function only a test calls is used; so are the
# forms-engine functions tools/unused-awaiting.txt lists, whose callers are
# still to be built (a listed one that gains a caller fails the check until
# it leaves the list). Before the tree,
# the check proves itself on a small fixture (tools/unused-fixture) with a
# planted dead function.
#   tools/check-unused.sh [BUILD_DIR]     (build-asan by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-unused: $build is not configured (make build-asan builds it)" >&2
  exit 1
fi

fixture=tools/unused-fixture
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cxx=${CXX:-c++}
entries=()
for f in src/fixture_lib.cpp tests/fixture_main.cpp; do
  o="$tmp/$(basename "$f").o"
  "$cxx" -O0 -g -fPIC -ffunction-sections -I "$fixture/include" -c "$fixture/$f" -o "$o"
  entries+=("{\"directory\": \"$PWD\", \"file\": \"$PWD/$fixture/$f\", \"command\": \"$cxx -c $fixture/$f -o $o\"}")
done
(IFS=,; echo "[${entries[*]}]") >"$tmp/compile_commands.json"
found=$(python3 tools/unused_functions.py "$tmp" "$fixture" | sed 's/^[^ ]* //' || true)
expected=$'fixture_called_by_dead(int)\nfixture_planted_dead(int)'
if [ "$found" != "$expected" ]; then
  echo "check-unused: on its fixture the check found" >&2
  echo "${found:-nothing}" | sed 's/^/  /' >&2
  echo "instead of" >&2
  echo "$expected" | sed 's/^/  /' >&2
  exit 1
fi

rc=0
dead=$(python3 tools/unused_functions.py "$build") || rc=$?
if [ "$rc" -eq 1 ]; then
  echo "check-unused: functions nothing calls:" >&2
  printf '%s\n' "$dead" | sed 's/^/  /' >&2
fi
[ "$rc" -eq 0 ] || exit 1
echo "check-unused: no unused functions"
