#!/usr/bin/env bash
# bench/report_pdf.sh - printing a report to PDF against plain programs.
#
# For each record count a table KUNDEN (Kundennr, Name) is loaded and the
# default report over it printed with `cvhost report print`; beside it the
# plain cairo program bench_report_cairo writes the same lines to a PDF,
# and LibreOffice (soffice --headless, when installed) converts the same
# records from a tab-separated file to PDF. The table gives wall time and
# peak resident memory (GNU time) of each side and the growth from the
# smaller to the larger count, and is appended to OUT.
#
#   bench/report_pdf.sh [BUILD_DIR]    default build
#   RECORDS="10000 100000"             record counts
#   OUT=docs/performance.md
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
RECORDS=${RECORDS:-"10000 100000"}
OUT=${OUT:-$ROOT/docs/performance.md}
CVHOST=$BUILD/bin/cvhost
CAIRO=$BUILD/bin/bench_report_cairo
TIME=/usr/bin/time
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

measure() { # prints "seconds peak_kb" of the command
  "$TIME" -f "%e %M" -o "$WORK/time" "$@" >/dev/null 2>&1 || true
  cat "$WORK/time"
}

rows=()
declare -A secs
for n in $RECORDS; do
  d="$WORK/r$n"
  mkdir -p "$d"
  python3 - "$n" >"$d/k.tsv" <<'PY'
import sys
n = int(sys.argv[1])
print("Kundennr\tName")
for i in range(1, n + 1):
    print(f"{i}\tKunde{i:05d}")
PY
  (cd "$d" && "$CVHOST" table create KUNDEN.DB Kundennr:I Name:A20 --key 1 >/dev/null &&
    "$CVHOST" table load KUNDEN.DB k.tsv >/dev/null && "$CVHOST" form new r.rsl --kind report --table KUNDEN >/dev/null)
  read -r ours oursKb < <(cd "$d" && measure "$CVHOST" --yes report print r.rsl --pdf r.pdf)
  pages=$(pdfinfo "$d/r.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  cairo="-"; cairoKb="-"
  if [ -x "$CAIRO" ]; then
    read -r cairo cairoKb < <(measure "$CAIRO" --benchmark_filter="BM_CairoPdfLines/$n/")
  fi
  office="-"; officeKb="-"
  if command -v soffice >/dev/null 2>&1; then
    read -r office officeKb < <(cd "$d" && measure soffice --headless --convert-to pdf k.tsv)
  fi
  secs[$n]=$ours
  rows+=("| $n | ${pages:-?} | $ours s | $((oursKb / 1024)) MB | $cairo s | $([ "$cairoKb" = - ] && echo - || echo $((cairoKb / 1024))) MB | $office | $officeKb |")
done
{
  echo
  echo "## Report printing (bench/report_pdf.sh, whole processes)"
  echo
  echo "Made by \`bench/report_pdf.sh\` (RECORDS=\"$RECORDS\") on $(hostname), $(date -u '+%Y-%m-%d %H:%M UTC'); load average $(cut -d' ' -f1 /proc/loadavg)."
  echo "The default report over KUNDEN (Kundennr, Name) printed with \`cvhost report print\`, against the"
  echo "plain cairo program \`bench_report_cairo\` writing the same lines to a PDF (no layout, no data"
  echo "source) and LibreOffice headless converting the same records (\`-\` when it is not installed)."
  echo "The table is loaded before the timed print; memory is the peak resident set of the process."
  echo
  echo "| records | pages | ours | ours peak | cairo | cairo peak | LibreOffice | LibreOffice peak KB |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
  printf '%s\n' "${rows[@]}"
  set -- $RECORDS
  if [ $# -ge 2 ]; then
    echo
    echo "Growth from $1 to $2 records: ours $(python3 -c "print(f'{float(\"${secs[$2]}\")/max(float(\"${secs[$1]}\"),0.01):.1f}x')") for $(($2 / $1))x the records."
  fi
} >>"$OUT"
echo "appended to $OUT"
