// bench_query: a summary answer of the query processor against the same
// GROUP BY written by hand on SQLite, on the same file.
//
// A native table of KAVRO_BENCH_ROWS records (default 1,000,000: a key, a
// region of 20 values, a year of 10, an amount) is created through the
// engine and filled with SQLite in one transaction (set-up, not measured).
//   Sqlite_GroupBy   SELECT region, year, SUM(amount), COUNT(amount) ...
//                    GROUP BY region, year on the table's records, every row
//                    of the result read
//   Engine_Summary   the same question as query lines ("Region" check,
//                    "Jahr" check, "Betrag" calc sum, calc count all) run
//                    into a new answer table (EngNewQuery ... EngRunQuery;
//                    the answer table's creation and commit included)
// Target (the query processor's): Engine_Summary within 2x of Sqlite_GroupBy.
// The numbers are reported; nothing fails.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchtables.h"
#include "engbind.h"

namespace {

struct Data {
  benchtables::BenchFolder folder{"kavro_qbench"};
  std::string file = folder.path("UMSATZ.DB");
  int rows = benchtables::rowsFromEnv("KAVRO_BENCH_ROWS", 1000000);
  ENGDB db = folder.db;
};

Data &data() {
  static Data *d = [] {
    auto *x = new Data();
    x->folder.create({"UMSATZ",
                      ENG_DRV_NATIVE,
                      {{"Nr", ENG_FLD_INT32},
                       {"Region", ENG_FLD_ZSTRING, 12},
                       {"Jahr", ENG_FLD_INT32},
                       {"Betrag", ENG_FLD_FLOAT}},
                      {engtest::primaryKey(1)}});
    benchtables::sqliteFill(x->file, x->rows, 4, [](sqlite3_stmt *ins, int i) {
      unsigned h = static_cast<unsigned>(i) * 2654435761u;
      char region[16];
      std::snprintf(region, sizeof region, "Region %02u", h % 20u);
      sqlite3_bind_int(ins, 2, i);
      sqlite3_bind_blob(ins, 3, region, static_cast<int>(std::strlen(region)), SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 4, 2010 + static_cast<int>((h >> 8) % 10u));
      sqlite3_bind_double(ins, 5, (h >> 12) % 10000u / 100.0);
    });
    return x;
  }();
  return *d;
}

void BM_Sqlite_GroupBy(benchmark::State &state) {
  data();
  sqlite3 *raw = nullptr;
  if (sqlite3_open_v2(data().file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  for (auto _ : state) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT c2, c3, SUM(c4), COUNT(c4) FROM kv_records GROUP BY c2, c3 ORDER BY c2, c3",
                       -1, &s, nullptr);
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) n += sqlite3_column_int(s, 3);
    benchmark::DoNotOptimize(n);
    sqlite3_finalize(s);
  }
  sqlite3_close(raw);
}
BENCHMARK(BM_Sqlite_GroupBy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Engine_Summary(benchmark::State &state) {
  data();
  for (auto _ : state) {
    ENGQUERY q = 0;
    if (EngNewQuery(data().db, "temp.qbe", 0, &q) ||
        EngAddQueryLine(q, "UMSATZ", 0, 0, "Region", 1, ENG_CHECK_PLAIN, "") ||
        EngAddQueryLine(q, "UMSATZ", 0, 0, "Jahr", 1, ENG_CHECK_PLAIN, "") ||
        EngAddQueryLine(q, "UMSATZ", 0, 0, "Betrag", 1, ENG_CHECK_NONE,
                        "calc sum as A, calc count all as B") ||
        EngPrepareQuery(q) || EngSetQueryAnswer(q, "ANTWORT", 0, nullptr) || EngRunQuery(q))
      std::abort();
    EngFreeQuery(&q);
  }
}
BENCHMARK(BM_Engine_Summary)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete &data(); // the folder goes with its database
  return 0;
}
