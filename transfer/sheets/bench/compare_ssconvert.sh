#!/usr/bin/env bash
# Times our worksheet export and import of a 65,000-record table (cut to
# each format's row limit) against gnumeric's ssconvert handling the same
# data in the same run: ssconvert reading each of our files into CSV, and
# writing the CSV of the XLS sheet back out as an Excel file. Reports only;
# it fails only when a program is missing.
#
#   transfer/sheets/bench/compare_ssconvert.sh [BUILD_DIR]
set -euo pipefail

build="${1:-${CV_BUILD_DIR:-build}}"
bench="$build/bin/bench_sheets"
if [ ! -x "$bench" ]; then
  echo "no $bench: build the target bench_sheets first" >&2
  exit 1
fi
if ! command -v ssconvert >/dev/null 2>&1; then
  echo "ssconvert (gnumeric) is not installed" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== our export and import (Google Benchmark)"
"$bench" --write-dir "$work" --benchmark_min_time=0.2s 2>/dev/null || "$bench" --write-dir "$work"

now() { date +%s.%N; }
echo
echo "== ssconvert on the same files"
for ext in xls wks wk1; do
  start=$(now)
  ssconvert -T Gnumeric_stf:stf_csv "$work/bench.$ext" "$work/from_$ext.csv" >/dev/null 2>&1
  end=$(now)
  rows=$(wc -l < "$work/from_$ext.csv")
  printf 'read  %-4s %6d rows  %8.1f ms\n' "$ext" "$rows" "$(awk "BEGIN { print ($end - $start) * 1000 }")"
done
start=$(now)
ssconvert -T Gnumeric_Excel:excel_biff8 "$work/from_xls.csv" "$work/back.xls" >/dev/null 2>&1
end=$(now)
printf 'write xls  from CSV        %8.1f ms\n' "$(awk "BEGIN { print ($end - $start) * 1000 }")"
