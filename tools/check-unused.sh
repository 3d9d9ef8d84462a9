#!/usr/bin/env bash
# Lists functions that nothing calls, and fails when there are any.
#
# cppcheck's unusedFunction check reads every source and test file of the
# tree at once. Not reported are: test and benchmark bodies (made by the
# gtest and benchmark macros, see tools/cppcheck/gtest.cfg), functions
# declared in a component's public headers (include/ folders: the exports
# and layer interfaces other programs call), and engine entries reached
# through the entry table (kv_NAME for an exported NAME), and functions a
# bison grammar's actions call (.y files, which cppcheck does not read). cppcheck does
# not see a function taken by address (a handler table, `return Fn;`), so a
# name that stands anywhere without a call after it counts as used.
# Everything else that cppcheck finds unused is dead code.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cppcheck >/dev/null 2>&1; then
  echo "check-unused: cppcheck is not installed (tools/deps.sh installs it)" >&2
  exit 1
fi
dirs=$(ls -d host app langdrv coedit transfer form engbind viewer kavrocfg bench 2>/dev/null || true)
includes=$(find $dirs -type d -name include -not -path '*/build*' | sed 's/^/-I /')
report=$(cppcheck --enable=unusedFunction --quiet -j 1 --std=c++20 --language=c++ \
  --library=tools/cppcheck/gtest.cfg $includes $dirs 2>&1 |
  sed -n "s/^\([^:]*\):\([0-9]*\):.*The function '\([^']*\)' is never used.*/\1:\2 \3/p" || true)
headers=$(find $dirs -path '*/include/*' -name '*.h' -not -path '*/build*')
dead=()
while read -r where name; do
  [[ -z "${name:-}" ]] && continue
  [[ "$name" == *_test || "$name" == *_bench ]] && continue
  [[ "$where" == */bench/* && "$name" == BM_* ]] && continue
  [[ "$name" =~ ^(SetUp|TearDown)(TestSuite)?$ ]] && continue
  public="${name#kv_}"
  if grep -qw -- "$public" $headers; then continue; fi
  if grep -rqP --include='*.cpp' --include='*.h' -- "\\b$name\\b(?!\\s*\\()" $dirs; then continue; fi
  # A grammar's actions (bison .y files) are code cppcheck does not read.
  if grep -rqw --include='*.y' -- "$name" $dirs; then continue; fi
  dead+=("$where $name")
done <<<"$report"
if ((${#dead[@]})); then
  echo "check-unused: functions nothing calls:" >&2
  printf '  %s\n' "${dead[@]}" >&2
  exit 1
fi
echo "check-unused: no unused functions"
