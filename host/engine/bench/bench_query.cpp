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
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engbind.h"

namespace {

struct Data {
  std::string dir, file;
  int rows = 0;
  ENGDB db = 0;
};

Data &data() {
  static Data *d = [] {
    auto *x = new Data();
    const char *env = std::getenv("KAVRO_BENCH_ROWS");
    x->rows = env ? std::atoi(env) : 1000000;
    char tmpl[] = "/tmp/kavro_qbench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    x->dir = tmpl;
    if (EngOpenDatabase(x->dir.c_str(), nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &x->db)) std::abort();
    FLDDESC f[4] = {};
    const char *names[] = {"Nr", "Region", "Jahr", "Betrag"};
    uint16_t types[] = {ENG_FLD_INT32, ENG_FLD_ZSTRING, ENG_FLD_INT32, ENG_FLD_FLOAT};
    for (int i = 0; i < 4; ++i) {
      f[i].fieldNum = static_cast<uint16_t>(i + 1);
      std::strcpy(f[i].name, names[i]);
      f[i].type = types[i];
    }
    f[1].units1 = 12;
    INDEXINFO key{};
    key.primary = key.unique = 1;
    key.fldsInKey = 1;
    key.keyFields[0] = 1;
    ENGTABLEDESC desc{};
    std::strcpy(desc.tableName, "UMSATZ");
    std::strcpy(desc.driverType, ENG_DRV_NATIVE);
    desc.fieldCount = 4;
    desc.fields = f;
    desc.indexCount = 1;
    desc.indexes = &key;
    if (EngCreateTable(x->db, 1, &desc)) std::abort();
    x->file = x->dir + "/UMSATZ.DB";
    sqlite3 *raw = nullptr;
    if (sqlite3_open(x->file.c_str(), &raw) != SQLITE_OK) std::abort();
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO kv_records(rid, c1, c2, c3, c4) VALUES(?, ?, ?, ?, ?)", -1, &ins,
                       nullptr);
    for (int i = 1; i <= x->rows; ++i) {
      unsigned h = static_cast<unsigned>(i) * 2654435761u;
      char region[16];
      std::snprintf(region, sizeof region, "Region %02u", h % 20u);
      sqlite3_bind_int(ins, 1, i);
      sqlite3_bind_int(ins, 2, i);
      sqlite3_bind_blob(ins, 3, region, static_cast<int>(std::strlen(region)), SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 4, 2010 + static_cast<int>((h >> 8) % 10u));
      sqlite3_bind_double(ins, 5, (h >> 12) % 10000u / 100.0);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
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
  Data &d = data();
  EngCloseDatabase(&d.db);
  std::error_code ec;
  std::filesystem::remove_all(d.dir, ec);
  return 0;
}
