#!/usr/bin/env bash
# Imports one delimited file of ROWS rows (default 1000000) into a native
# table with `cvhost import` and, in the same run, into an SQLite table with
# the sqlite3 shell's .import, and prints both times and their ratio. The
# target is to stay within 2 times the shell's time; the script reports,
# it does not fail on a miss.
#
#   transfer/bench/import_vs_sqlite.sh [BUILD_DIR] [ROWS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${CV_BUILD_DIR:-$here/../../build}}"
rows="${2:-1000000}"
cvhost="$build/bin/cvhost"
[ -x "$cvhost" ] || { echo "cvhost fehlt: $cvhost" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 fehlt" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CV_WINDIR="$work/win"
mkdir -p "$CV_WINDIR"

# Rows of text, integers, numbers and dates, ';' separated.
awk -v n="$rows" 'BEGIN {
  for (i = 1; i <= n; i++)
    printf "\"Kunde %d\";%d;%d.%02d;%02d.%02d.%04d\n", i, i, i % 10000, i % 100, i % 28 + 1, i % 12 + 1, 1990 + i % 30
}' > "$work/data.txt"
echo "Datei: $rows Zeilen, $(du -h "$work/data.txt" | cut -f1)"

now() { date +%s.%N; }

t0=$(now)
"$cvhost" --workdir "$work" import --sep ';' --silent data.txt DATA.DB >/dev/null
t1=$(now)
sqlite3 "$work/data.sqlite" <<SQL
CREATE TABLE data(name TEXT, n INTEGER, x REAL, d TEXT);
.mode csv
.separator ;
.import $work/data.txt data
SQL
t2=$(now)

awk -v t0="$t0" -v t1="$t1" -v t2="$t2" 'BEGIN {
  ours = t1 - t0; theirs = t2 - t1
  printf "cvhost import:   %8.2f s\n", ours
  printf "sqlite3 .import: %8.2f s\n", theirs
  printf "Verhältnis:      %8.2f (Ziel: höchstens 2)\n", (theirs > 0 ? ours / theirs : 0)
}'
