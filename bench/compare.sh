#!/usr/bin/env bash
# bench/compare.sh - the speed pairs, side by side, as whole processes.
#
# Each pair runs our program and the program a user would pick instead on
# the same generated file, in turn (ours, theirs, ours, ...), RUNS times;
# the table gives the median wall time and the median peak resident memory
# of each side (GNU time's accounting of the finished process) and their
# ratio, and is written to OUT with the command that made it.
#
#   bench/compare.sh [BUILD_DIR]        default build (a RelWithDebInfo build)
#   ROWS="200000 2000000"  table sizes of the delimited and table pairs
#   RUNS=3                 runs of each side
#   LOAD_TIMEOUT=120       seconds one run may take before it counts as "> N s"
#   OUT=docs/performance.md
#   ENGINE_ROWS=1000000    rows of the engine's own pairs
#   ENGINE_RUNS=5          repetitions of the engine's pairs (in process, short:
#                          more of them keep a busy machine's noise out of the median)
#   FORM_ROWS=2500         records of the record layer's insert pair (bench_form_insert)
#   FORM_JOB_ROWS="100000 1000000"  table sizes of the forms engine's jobs
#
# Same work on both sides: both read the same generated file (or, for the
# exports and the dump, the same table file, which sqlite3 reads directly);
# the peer's tables for the imports have the same column types as ours
# (INTEGER, TEXT, REAL affinities), so sqlite3 converts the values as we do;
# both run as one transaction (sqlite3's .import, our one commit per job).
# The machine may be shared: the report gives its load average before and
# after the runs, and medians of RUNS runs of each side.
# Memory target: ours at most twice the peer's plus a constant, the constant
# being our program's own peak on a one-record import (the libraries it
# maps, whatever the data).
#
# Data (fixed seed): an integer key, a text with umlauts (code page 1252 in
# the delimited file, UTF-8 in the tab-separated one), a decimal number and
# a German date (dd.mm.yyyy; ISO in the tab-separated file).  The worksheet
# pairs use 16,384 rows (XLS) and 8,192 rows (WK1), the sizes of those
# formats' sheets.  Needs python3, sqlite3, GNU time and, for the worksheet
# pairs, ssconvert (gnumeric); a missing peer skips its pairs.
# The engine's own pairs are the Google Benchmark program bench_engine
# (host/engine/bench), run here on 1M rows.
# The forms engine's jobs run on a table loaded from the tab-separated file
# and a default form over it; the peer is sqlite3 on a copy of the same
# table file (the records are its table kv_records, columns c1..c4): a
# replace of every name starting with "K" (the form's search and replace,
# every match) against one UPDATE ... LIKE; 1,000 edits, each posted,
# against 1,000 autocommit UPDATEs; `table find --pattern` against SELECT
# ... LIKE; the form's first record and first screen against the first
# rows read by key.
set -euo pipefail

ARGS="$*" # the worksheet pairs reuse the positional parameters
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
ROWS=${ROWS:-"200000 2000000"}
RUNS=${RUNS:-3}
ENGINE_RUNS=${ENGINE_RUNS:-5}
LOAD_TIMEOUT=${LOAD_TIMEOUT:-120}
OUT=${OUT:-$ROOT/docs/performance.md}
CVHOST=$BUILD/bin/cvhost
BENCH_ENGINE=$BUILD/bin/bench_engine
TIME=/usr/bin/time

for tool in python3 sqlite3 "$TIME" "$CVHOST"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done
HAVE_SSCONVERT=0
command -v ssconvert >/dev/null 2>&1 && HAVE_SSCONVERT=1

WORK=$(mktemp -d /tmp/cv_compare_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
RESULTS=$WORK/results.tsv
: >"$RESULTS"
export CV_WINDIR=$WORK/windows
mkdir -p "$CV_WINDIR"

# gen.py ROWS PREFIX: PREFIX.csv (1252, comma, quoted texts) and PREFIX.tsv
# (the `table dump` form with its header line).
cat >"$WORK/gen.py" <<'EOF'
import random, sys
rows, prefix = int(sys.argv[1]), sys.argv[2]
rnd = random.Random(14)
names = ["Müller", "Schäfer", "Größe", "Bäcker", "Weiß", "Öztürk", "Jürgen", "Krüger", "Straße", "Käse"]
with open(prefix + ".csv", "w", encoding="cp1252", newline="") as csv, \
     open(prefix + ".tsv", "w", encoding="utf-8", newline="") as tsv:
    tsv.write("NR\tNAME\tBETRAG\tDATUM\n")
    for i in range(1, rows + 1):
        name = "%s %s %d" % (rnd.choice(names), rnd.choice(names), i)
        amount = "%d.%02d" % (rnd.randint(0, 99999), rnd.randint(0, 99))
        y, m, d = rnd.randint(1950, 2025), rnd.randint(1, 12), rnd.randint(1, 28)
        csv.write('%d,"%s",%s,%02d.%02d.%04d\r\n' % (i, name, amount, d, m, y))
        tsv.write("%d\t%s\t%s\t%04d-%02d-%02d\n" % (i, name, amount, y, m, d))
EOF

# run LABEL SIDE ROWS SETUP COMMAND: one timed run of COMMAND (a shell line,
# run through `sh -c exec`, so GNU time accounts the program itself) after
# the untimed SETUP; appends "label side rows seconds kb cpu-seconds" to
# RESULTS (cpu: user plus system time of the process).
run() {
  local label=$1 side=$2 rows=$3 setup=$4 cmd=$5 t
  (cd "$WORK" && sh -c "$setup") >/dev/null 2>&1 || true
  local rc=0
  (cd "$WORK" && timeout "$LOAD_TIMEOUT" "$TIME" -f "%e %M %U %S" sh -c "exec $cmd" >/dev/null 2>"$WORK/err") || rc=$?
  t=$(tail -n 1 "$WORK/err")
  if [ "$rc" = 124 ]; then
    printf '%s\t%s\t%s\t>%s\t0\t0\n' "$label" "$side" "$rows" "$LOAD_TIMEOUT" >>"$RESULTS"
  elif [ "$rc" != 0 ] || ! [[ "$t" =~ ^[0-9.]+\ [0-9]+\ [0-9.]+\ [0-9.]+$ ]]; then
    echo "compare.sh: failed ($rc): $cmd" >&2
    sed -n '1,5p' "$WORK/err" >&2
    printf '%s\t%s\t%s\tfailed\t0\t0\n' "$label" "$side" "$rows" >>"$RESULTS"
  else
    read -r wall kb user sys <<<"$t"
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "$side" "$rows" "$wall" "$kb" \
      "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')" >>"$RESULTS"
  fi
}

# pair LABEL ROWS OUR_SETUP OURS PEER_SETUP PEER: RUNS runs of each, in turn.
pair() {
  local label=$1 rows=$2 k
  echo "  $label ($rows rows)" >&2
  for ((k = 0; k < RUNS; ++k)); do
    run "$label" ours "$rows" "$3" "$4"
    if [ -n "$6" ]; then run "$label" peer "$rows" "$5" "$6"; fi
  done
}

CV="$CVHOST --workdir $WORK"
COLS="c1, c2, c3, c4"
PEER_TABLE="CREATE TABLE t(a INTEGER, b TEXT, c REAL, d TEXT)"
LOAD_START=$(cut -d' ' -f1 /proc/loadavg)

# Our program's own footprint: the peak of a one-record import, the
# constant of the memory target.
printf '1,"Käse",1.5,01.02.2003\r\n' | iconv -f UTF-8 -t CP1252 >"$WORK/one.csv"
for ((k = 0; k < RUNS; ++k)); do
  run "base: one-record import" ours 1 "rm -f ONE.* one.db" "$CV import --type delimited one.csv ONE"
done
for n in $ROWS; do
  echo "$n rows" >&2
  python3 "$WORK/gen.py" "$n" "$WORK/d$n"
  pair "delimited import vs sqlite3 .import" "$n" \
    "rm -f IMP$n.* imp$n.*" "$CV import --type delimited d$n.csv IMP$n" \
    "rm -f peer.sqlite" "sqlite3 peer.sqlite '$PEER_TABLE' '.import --csv d$n.csv t'"
  # The last import's table is the table of the following pairs.
  db=$(cd "$WORK" && ls | grep -i "^IMP$n\.db$" | head -n 1)
  pair "delimited export vs sqlite3 -csv" "$n" \
    "rm -f out.csv" "$CV export --type delimited IMP$n out.csv" \
    "rm -f out.csv" "sqlite3 -csv $db 'SELECT $COLS FROM kv_records' > out.csv"
  pair "table dump vs sqlite3 -separator" "$n" \
    "" "$CV table dump IMP$n > dump.tsv" \
    "" "sqlite3 -separator '	' $db 'SELECT $COLS FROM kv_records' > dump.tsv"
  pair "table load vs sqlite3 .import (tabs)" "$n" \
    "rm -f LOAD.*; $CV table create LOAD NR:I NAME:A40 BETRAG:N DATUM:D" \
    "$CV table load LOAD d$n.tsv" \
    "rm -f peer.sqlite" "sqlite3 peer.sqlite '$PEER_TABLE' '.mode tabs' '.import --skip 1 d$n.tsv t'"
done

FORM_JOB_ROWS=${FORM_JOB_ROWS:-"100000 1000000"}
printf 'key F9\nkey Ctrl+Shift+Z\ndialog 504 | select 513 "NAME" | set 514 "K.." | set 515 "Neu" | check 518 | press OK\ndialog 320 | check 323 | press OK\n' >"$WORK/replace.txt"
python3 - "$WORK/edits.txt" "$WORK/updates.sql" <<'PY'
import sys
edits, updates = sys.argv[1:3]
with open(edits, "w", encoding="utf-8") as f:
    f.write("key F9\nkey Tab\n")
    for i in range(1000):
        f.write('text "x"\naction POST_RECORD\naction NEXT_RECORD\n')
with open(updates, "w", encoding="utf-8") as f:
    for i in range(1, 1001):
        f.write("UPDATE kv_records SET c2='x' WHERE c1=%d;\n" % i)
PY
for n in $FORM_JOB_ROWS; do
  echo "forms engine jobs ($n rows)" >&2
  python3 "$WORK/gen.py" "$n" "$WORK/f$n"
  (cd "$WORK" && rm -f F$n.* f$n.fsl && $CV table create F$n NR:I NAME:A40 BETRAG:N DATUM:D --key 1 >/dev/null &&
    $CV table load F$n f$n.tsv >/dev/null && $CV form new f$n.fsl --table F$n >/dev/null)
  db=$(cd "$WORK" && ls | grep -i "^F$n\.db$" | head -n 1)
  cp "$WORK/$db" "$WORK/f$n.orig"
  pair "form run: replace every match vs UPDATE ... LIKE" "$n" \
    "cp f$n.orig $db" "$CV form run f$n.fsl --script replace.txt" \
    "cp f$n.orig peer.db" "sqlite3 peer.db \"UPDATE kv_records SET c2='Neu' WHERE c2 LIKE 'K%'\""
  pair "form run: 1,000 posted edits vs 1,000 UPDATEs" "$n" \
    "cp f$n.orig $db" "$CV form run f$n.fsl --script edits.txt" \
    "cp f$n.orig peer.db" "sqlite3 peer.db < updates.sql"
  cp "$WORK/f$n.orig" "$WORK/$db"
  pair "table find --pattern vs SELECT ... LIKE" "$n" \
    "" "$CV table find F$n --field NAME --value ..99999.. --pattern" \
    "" "sqlite3 $db \"SELECT c1 FROM kv_records WHERE c2 LIKE '%99999%'\""
  pair "form values --record 1 vs the first record" "$n" \
    "" "$CV form values f$n.fsl --record 1" \
    "" "sqlite3 $db 'SELECT * FROM kv_records ORDER BY c1 LIMIT 1'"
  pair "form render --data (first screen) vs the first rows" "$n" \
    "rm -f screen.png" "$CV form render f$n.fsl --data --png screen.png" \
    "" "sqlite3 $db 'SELECT * FROM kv_records ORDER BY c1 LIMIT 20'"
done

if [ "$HAVE_SSCONVERT" = 1 ]; then
  for spec in "xls 16384" "wk1 8192"; do
    set -- $spec
    fmt=$1 n=$2
    echo "$fmt ($n rows)" >&2
    python3 "$WORK/gen.py" "$n" "$WORK/s$fmt"
    (cd "$WORK" && $CV import --type delimited "s$fmt.csv" "S$fmt" >/dev/null &&
      $CV export "S$fmt" "sheet.$fmt" >/dev/null)
    pair "$fmt import vs ssconvert reading it" "$n" \
      "rm -f SI.*" "$CV import sheet.$fmt SI" \
      "rm -f out.csv" "ssconvert sheet.$fmt out.csv"
    if [ "$fmt" = xls ]; then
      pair "xls export vs ssconvert writing it" "$n" \
        "rm -f out.xls" "$CV export S$fmt out.xls" \
        "rm -f out.xls" "ssconvert s$fmt.csv out.xls"
    else
      pair "wk1 export (ssconvert writes no WK1)" "$n" "rm -f out.wk1" "$CV export S$fmt out.wk1" "" ""
    fi
  done
else
  echo "ssconvert not installed: the worksheet pairs are skipped" >&2
fi

ENGINE_JSON=$WORK/engine.json
if [ -x "$BENCH_ENGINE" ]; then
  echo "engine (${ENGINE_ROWS:-1000000} rows, $ENGINE_RUNS repetitions)" >&2
  (cd "$WORK" && KAVRO_BENCH_ROWS=${ENGINE_ROWS:-1000000} "$BENCH_ENGINE" --benchmark_format=json \
    --benchmark_repetitions="$ENGINE_RUNS" --benchmark_report_aggregates_only=true >"$ENGINE_JSON" 2>"$WORK/engine.err") ||
    { echo "compare.sh: bench_engine failed" >&2; tail -n 3 "$WORK/engine.err" >&2; }
fi
BENCH_QUERY=$BUILD/bin/bench_query
if [ -x "$BENCH_QUERY" ]; then
  echo "queries (${ENGINE_ROWS:-1000000} rows, $ENGINE_RUNS repetitions)" >&2
  (cd "$WORK" && KAVRO_BENCH_ROWS=${ENGINE_ROWS:-1000000} "$BENCH_QUERY" --benchmark_format=json \
    --benchmark_repetitions="$ENGINE_RUNS" --benchmark_report_aggregates_only=true >"$WORK/query.json" 2>"$WORK/query.err") ||
    { echo "compare.sh: bench_query failed" >&2; tail -n 3 "$WORK/query.err" >&2; }
fi
BENCH_FORM=$BUILD/bin/bench_form_insert
if [ -x "$BENCH_FORM" ]; then
  echo "record layer (${FORM_ROWS:-2500} rows, $ENGINE_RUNS repetitions)" >&2
  (cd "$WORK" && KAVRO_BENCH_FORM_ROWS=${FORM_ROWS:-2500} "$BENCH_FORM" --benchmark_format=json \
    --benchmark_repetitions="$ENGINE_RUNS" --benchmark_report_aggregates_only=true >"$WORK/form.json" 2>"$WORK/form.err") ||
    { echo "compare.sh: bench_form_insert failed" >&2; tail -n 3 "$WORK/form.err" >&2; }
fi
LOAD_END=$(cut -d' ' -f1 /proc/loadavg)

# The report.
python3 - "$RESULTS" "$ENGINE_JSON" "$OUT" "$RUNS" "$ARGS" "${ENGINE_ROWS:-1000000}" "$LOAD_START" "$LOAD_END" "$ENGINE_RUNS" "${FORM_ROWS:-2500}" <<'EOF'
import json, os, platform, statistics, sys, time
results, engine_json, out, runs, args, engine_rows, load_start, load_end, engine_runs, form_rows = sys.argv[1:11]
rows = {}
order = []
for line in open(results, encoding="utf-8"):
    label, side, n, secs, kb, cpu = line.rstrip("\n").split("\t")
    key = (label, int(n))
    if key not in rows:
        rows[key] = {"ours": [], "peer": [], "ours cpu": [], "peer cpu": []}
        order.append(key)
    rows[key][side].append((secs, int(kb)))
    rows[key][side + " cpu"].append(float(cpu))

def median(samples):
    if not samples:
        return None, None
    bad = [s for s, _ in samples if s.startswith(">") or s == "failed"]
    if bad:
        return (bad[0] + " s" if bad[0].startswith(">") else "failed"), None
    return statistics.median(float(s) for s, _ in samples), statistics.median(k for _, k in samples)

def fmt_s(v):
    return v if isinstance(v, str) else ("-" if v is None else "%.3f s" % v)

def cpu_median(samples):
    return statistics.median(samples) if samples and all(samples) else None

def fmt_mb(v):
    return "-" if v is None else "%.0f MB" % (v / 1024)

cpu = ""
try:
    for l in open("/proc/cpuinfo"):
        if l.startswith("model name"):
            cpu = l.split(":", 1)[1].strip()
            break
except OSError:
    pass
# The time target of each pair (ours / peer at most this), and whether its
# memory target (ours at most twice the peer's plus our one-record base)
# applies.
TARGETS = {
    "delimited import vs sqlite3 .import": (2.0, True),
    "delimited export vs sqlite3 -csv": (2.0, True),
    "table dump vs sqlite3 -separator": (2.0, True),
    "table load vs sqlite3 .import (tabs)": (2.0, True),
    "xls import vs ssconvert reading it": (1.0, False),
    "xls export vs ssconvert writing it": (1.0, False),
    "wk1 import vs ssconvert reading it": (1.0, False),
    "form run: replace every match vs UPDATE ... LIKE": (10.0, False),
    "form run: 1,000 posted edits vs 1,000 UPDATEs": (1.5, False),
    "table find --pattern vs SELECT ... LIKE": (2.0, False),
}
# The forms engine's jobs: their growth over the table sizes is shown too,
# and their peak memory is judged against an absolute bound.
FORM_JOBS = [
    "form run: replace every match vs UPDATE ... LIKE",
    "form run: 1,000 posted edits vs 1,000 UPDATEs",
    "table find --pattern vs SELECT ... LIKE",
    "form values --record 1 vs the first record",
    "form render --data (first screen) vs the first rows",
]
FORM_PEAK_KB = 40 * 1024
base_key = next((k for k in order if k[0].startswith("base:")), None)
base_kb = median(rows[base_key]["ours"])[1] if base_key else None
lines = [
    "# Performance",
    "",
    "Made by `bench/compare.sh %s` (RUNS=%s, ROWS=\"%s\", LOAD_TIMEOUT=%s) on %s, %s, %d cores, %s UTC." % (
        args, runs, os.environ.get("ROWS", "200000 2000000"), os.environ.get("LOAD_TIMEOUT", "120"), platform.node() or "this machine", cpu,
        os.cpu_count() or 0, time.strftime("%Y-%m-%d %H:%M", time.gmtime())),
    "The machine is shared: its load average (1 minute) was %s when the runs began and %s when they" % (
        load_start, load_end),
    "ended, so single runs vary; the figures are medians.",
    "",
    "Whole processes on the same generated file, both sides run in turn; medians of the runs.",
    "Memory is the peak resident set of the process. A time `> N s` is a run stopped at the",
    "script's time limit. The imports' peer tables have the same column types as ours; the exports",
    "and the dump read the same table file on both sides.",
    "Target: the time ratio at most the number given; for the four text pairs also our peak",
    "memory at most twice the peer's plus our program's own peak on a one-record import (%s)." % (
        fmt_mb(base_kb) if base_kb else "not measured"),
    "",
    "Beside the wall time the table gives the CPU time (user and system) of each side and their",
    "ratio, which a busy machine disturbs less; the targets are judged on the wall times.",
    "",
    "| operation | rows | ours | ours CPU | ours peak | peer | peer CPU | peer peak | ratio | CPU ratio | target | met |",
    "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|",
]
times = {}
for key in order:
    label, n = key
    if label.startswith("base:"):
        continue
    o_s, o_kb = median(rows[key]["ours"])
    p_s, p_kb = median(rows[key]["peer"])
    times[key] = (o_s, p_s)
    ratio, met = "-", "-"
    target, memory = TARGETS.get(label, (None, False))
    if isinstance(o_s, float) and isinstance(p_s, float) and p_s > 0:
        ratio = "%.1f" % (o_s / p_s)
        if target:
            ok = o_s / p_s <= target
            if memory and o_kb is not None and p_kb is not None and base_kb:
                ok = ok and o_kb <= 2 * p_kb + base_kb
            met = "yes" if ok else "no"
    o_cpu, p_cpu = cpu_median(rows[key]["ours cpu"]), cpu_median(rows[key]["peer cpu"])
    cpu_ratio = "%.1f" % (o_cpu / p_cpu) if o_cpu and p_cpu else "-"
    lines.append("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
        label, n, fmt_s(o_s), fmt_s(o_cpu), fmt_mb(o_kb), fmt_s(p_s), fmt_s(p_cpu), fmt_mb(p_kb), ratio,
        cpu_ratio, ("%g" % target) if target else "-", met))
form_sizes = sorted({n for (label, n) in times if label in FORM_JOBS})
if len(form_sizes) >= 2:
    lo, hi = form_sizes[0], form_sizes[-1]
    lines += ["", "The forms engine's jobs from %s to %s rows (%gx the rows): time of the larger run over the" % (
        format(lo, ","), format(hi, ","), hi / lo), "smaller, and our peak memory at the larger (bound %s)." % fmt_mb(FORM_PEAK_KB), "",
        "| job | ours | peer | ours peak | within the bound |", "|---|---:|---:|---:|---|"]
    for label in FORM_JOBS:
        a, b = times.get((label, lo)), times.get((label, hi))
        if not a or not b:
            continue
        g = lambda x, y: "%.1fx" % (y / x) if isinstance(x, float) and isinstance(y, float) and x > 0 else "-"
        peak = median(rows[(label, hi)]["ours"])[1]
        lines.append("| %s | %s | %s | %s | %s |" % (label, g(a[0], b[0]), g(a[1], b[1]), fmt_mb(peak),
                                                  "-" if peak is None else ("yes" if peak <= FORM_PEAK_KB else "no")))
sizes = sorted({n for (label, n) in times if label in TARGETS and TARGETS[label][1]})
if len(sizes) >= 2:
    lo, hi = sizes[0], sizes[-1]
    lines += ["", "Growth from %s to %s rows (%gx the rows): time of the larger run over the smaller." % (
        format(lo, ","), format(hi, ","), hi / lo), "",
        "| operation | ours | peer |", "|---|---:|---:|"]
    for label in TARGETS:
        a, b = times.get((label, lo)), times.get((label, hi))
        if not a or not b:
            continue
        g = lambda x, y: "%.1fx" % (y / x) if isinstance(x, float) and isinstance(y, float) and x > 0 else "-"
        lines.append("| %s | %s | %s |" % (label, g(a[0], b[0]), g(a[1], b[1])))
engine = None
try:
    engine = json.load(open(engine_json, encoding="utf-8"))
except (OSError, ValueError):
    pass
# The query processor's pair (bench_query, beside bench_engine) joins the
# engine's results.
try:
    queries = json.load(open(os.path.join(os.path.dirname(engine_json), "query.json"), encoding="utf-8"))
    if engine:
        engine.setdefault("benchmarks", []).extend(queries.get("benchmarks", []))
    else:
        engine = queries
except (OSError, ValueError):
    pass
# The record layer's pair (bench_form_insert) too.
try:
    forms = json.load(open(os.path.join(os.path.dirname(engine_json), "form.json"), encoding="utf-8"))
    if engine:
        engine.setdefault("benchmarks", []).extend(forms.get("benchmarks", []))
    else:
        engine = forms
except (OSError, ValueError):
    pass
if engine:
    if True:
        bench, counters = {}, {}
        for r in engine.get("benchmarks", []):
            # With repetitions the medians stand for the runs.
            if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
                continue
            name = r.get("run_name", r["name"]).split("/")[0]
            if r.get("error_occurred"):
                continue
            bench[name] = (float(r["real_time"]), r["time_unit"], float(r["cpu_time"]))
            if "rss_growth_kB" in r:
                counters[name] = float(r["rss_growth_kB"])
        def ns(name, cpu=False):
            v, unit, c = bench.get(name, (None, "ns", None))
            if v is None:
                return None
            return (c if cpu else v) * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]
        def show(v):
            if v is None:
                return "-"
            return "%.1f ms" % (v / 1e6) if v >= 1e6 else ("%.2f us" % (v / 1e3) if v >= 1e3 else "%.0f ns" % v)
        lines += ["", "## Engine (bench_engine, %s rows, in process, median of %s repetitions)" % (
            format(int(engine_rows), ","), engine_runs), "",
                  "Wall times, and beside them the ratio of the CPU times, which a busy machine disturbs less.",
                  "",
                  "| pair | engine | SQLite / reference | ratio | CPU ratio | target |", "|---|---:|---:|---:|---:|---:|"]
        for title, a, b, target in [
                ("open to first record", "BM_Engine_OpenFirst", "BM_Sqlite_OpenFirst", "< 20 ms"),
                ("open to first record in the name's order", "BM_Engine_OpenFirstByName", "BM_Sqlite_OpenFirst",
                 "< 20 ms"),
                ("full pass from open", "BM_Engine_FullPass", "BM_Sqlite_FullPass", "3"),
                ("full pass in the name's order", "BM_Engine_FullPassByName", "BM_Sqlite_FullPass", "-"),
                ("full pass in key order vs SQLite walking the key's index", "BM_Engine_FullPass",
                 "BM_Sqlite_FullPassByKey", "-"),
                ("full pass in the name's order vs SQLite walking the name's index",
                 "BM_Engine_FullPassByName", "BM_Sqlite_FullPassByName", "-"),
                ("keyed lookup (SQLite in one read transaction)", "BM_Engine_Lookup", "BM_Sqlite_Lookup", "2"),
                ("lookup in the name's order", "BM_Engine_LookupByName", "BM_Sqlite_Lookup", "-"),
                ("next read after another connection's commit (reference: a keyed lookup)",
                 "BM_Engine_ReadAfterForeignCommit", "BM_Engine_Lookup", "-"),
                ("the same without record properties", "BM_Engine_ReadAfterForeignCommitNoSeq",
                 "BM_Engine_Lookup", "-"),
                ("filtered pass from open (Betrag > x, a tenth matches) vs the full pass",
                 "BM_Engine_FilteredPass", "BM_Engine_FullPass", "-"),
                ("insert at the front vs at the end of the key order", "BM_Engine_InsertFront",
                 "BM_Engine_InsertEnd", "2"),
                ("insert at the end vs SQLite inside a transaction", "BM_Engine_InsertEnd", "BM_Sqlite_Insert",
                 "-")]:
            x, y = ns(a), ns(b)
            if x is None:
                continue
            r = "%.1f" % (x / y) if x and y else "-"
            cx, cy = ns(a, True), ns(b, True)
            cr = "%.1f" % (cx / cy) if cx and cy else "-"
            lines.append("| %s | %s | %s | %s | %s | %s |" % (title, show(x), show(y), r, cr, target))
        grown = ["%s %.0f kB" % (label, counters[name]) for name, label in (
            ("BM_Engine_OpenFirst", "in key order"), ("BM_Engine_OpenFirstByName", "in the name's order"))
                 if name in counters]
        if grown:
            lines += ["", "Memory the process grew by while a cursor stood on its first record: %s." % (
                ", ".join(grown))]
        x, y = ns("BM_Engine_Summary"), ns("BM_Sqlite_GroupBy")
        if x is not None and y:
            cx, cy = ns("BM_Engine_Summary", True), ns("BM_Sqlite_GroupBy", True)
            lines += ["", "## Queries (bench_query, %s rows, in process, median of %s repetitions)" % (
                format(int(engine_rows), ","), engine_runs), "",
                      "| pair | engine | SQLite | ratio | CPU ratio | target |", "|---|---:|---:|---:|---:|---:|",
                      "| summary answer (two checked fields, sum and count) into a new answer table vs the same"
                      " GROUP BY by hand | %s | %s | %.1f | %s | 2 |" % (
                          show(x), show(y), x / y, "%.1f" % (cx / cy) if cx and cy else "-")]
        x, y = ns("BM_FormInsert"), ns("BM_EngineInsert")
        if x is not None and y:
            cx, cy = ns("BM_FormInsert", True), ns("BM_EngineInsert", True)
            per = lambda v: show(v / int(form_rows))
            lines += ["", "## Record layer (bench_form_insert, %s records, in process, median of %s repetitions)" % (
                format(int(form_rows), ","), engine_runs), "",
                      "Each record committed on its own on both sides, a native table; the time of one record.",
                      "", "| pair | record layer | engine | ratio | CPU ratio | target |",
                      "|---|---:|---:|---:|---:|---:|",
                      "| insert through a form's record layer (coedit and refresh layers) vs the engine's own"
                      " insert | %s | %s | %.1f | %s | - |" % (
                          per(x), per(y), x / y, "%.1f" % (cx / cy) if cx and cy else "-")]
lines += ["", "Targets (issue \"Speed at scale\"): delimited import, `table load`, delimited export and",
          "`table dump` within 2x of sqlite3 in time and memory (plus a constant), linear from 200,000 to",
          "2M rows; worksheet imports and exports faster than ssconvert; engine lookup within 2x of",
          "SQLite, a full pass within 3x, a front insert within 2x of an end insert, open to first",
          "record under 20 ms on 1M rows.", ""]
with open(out, "w", encoding="utf-8") as f:
    f.write("\n".join(lines))
print("\n".join(lines))
EOF
