// bench_engine: the engine against raw SQLite on the same data.
//
// A native table of KAVRO_BENCH_ROWS records (default 1,000,000: a 32-bit
// key, a 20-character name, a number) is created through the engine and
// filled in one SQLite transaction; then, on that same file:
//   Next    next-record reads in key order (engine: EngNextRecord through the
//           binding; SQLite: one step of a SELECT ordered by the key)
//   Lookup  a record by a random key (engine: EngSetToKey + EngNextRecord;
//           SQLite: SELECT by key)
//   Insert  one record appended (each its own commit on both sides)
// The engine's next-record read should stay within 3 times SQLite's own
// step; the numbers are reported, nothing fails.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engbind.h"

namespace {

// State shared by all benchmarks: the engine's cursor and SQLite's connection stand on the same
// file.
struct Data {
  std::string dir, file;
  int rows = 0;
  ENGDB db = 0;
  ENGCUR cur = nullptr;
  // The record buffer for engine reads; its length also sizes the key and insert buffers.
  std::vector<unsigned char> buf;
  sqlite3 *raw = nullptr;
  // The next unused key, counted on by both insert benchmarks so that neither repeats a key of the
  // other.
  int nextInsert = 0;
};

// The first call builds the table and later calls return the same object. It is never deleted;
// main closes its handles. A failed setup step that is checked ends the program, since no
// benchmark could run without the table.
Data &data() {
  static Data *d = [] {
    auto *x = new Data();
    const char *env = std::getenv("KAVRO_BENCH_ROWS");
    // The lookups draw keys from 1 to this number, so it must be at least 1.
    x->rows = env ? std::atoi(env) : 1000000;
    char tmpl[] = "/tmp/kavro_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    x->dir = tmpl;
    if (EngOpenDatabase(x->dir.c_str(), nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &x->db)) std::abort();
    FLDDESC f[3] = {};
    const char *names[] = {"Nr", "Name", "Betrag"};
    uint16_t types[] = {ENG_FLD_INT32, ENG_FLD_ZSTRING, ENG_FLD_FLOAT};
    for (int i = 0; i < 3; ++i) {
      f[i].fieldNum = static_cast<uint16_t>(i + 1);
      std::strcpy(f[i].name, names[i]);
      f[i].type = types[i];
    }
    // Only the text field is given a length; "Kunde " plus eight digits takes 14 of its 20
    // characters.
    f[1].units1 = 20;
    INDEXINFO key{};
    key.primary = key.unique = 1;
    key.fldsInKey = 1;
    key.keyFields[0] = 1;
    ENGTABLEDESC desc{};
    std::strcpy(desc.tableName, "BENCH");
    std::strcpy(desc.driverType, ENG_DRV_NATIVE);
    desc.fieldCount = 3;
    desc.fields = f;
    desc.indexCount = 1;
    desc.indexes = &key;
    // This has to come before the SQLite fill, which inserts into kv_records without creating it.
    if (EngCreateTable(x->db, 1, &desc)) std::abort();
    x->file = x->dir + "/BENCH.DB";
    // Fill the same file with SQLite in one transaction (row id = key).
    if (sqlite3_open(x->file.c_str(), &x->raw) != SQLITE_OK) std::abort();
    // One transaction for the whole fill spares a commit per row.
    sqlite3_exec(x->raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(x->raw, "INSERT INTO kv_records(rid, c1, c2, c3) VALUES(?, ?, ?, ?)", -1, &ins,
                       nullptr);
    char name[32];
    for (int i = 1; i <= x->rows; ++i) {
      std::snprintf(name, sizeof name, "Kunde %08d", i);
      // The row id and the key column get the same number, so ordering by rid is key order and
      // both SQLite lookups find the same row. Row 3 becomes rid 3, c1 3, "Kunde 00000003", 3.75.
      sqlite3_bind_int(ins, 1, i);
      sqlite3_bind_int(ins, 2, i);
      // SQLITE_STATIC makes SQLite use name in place without copying it. That holds because the
      // step below finishes before the next pass overwrites the buffer.
      sqlite3_bind_blob(ins, 3, name, static_cast<int>(std::strlen(name)), SQLITE_STATIC);
      sqlite3_bind_double(ins, 4, i * 1.25);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(x->raw, "COMMIT", nullptr, nullptr, nullptr);
    // The cursor is opened only after the commit, when the filled rows are visible to other
    // connections.
    if (EngOpenTable(x->db, "BENCH", nullptr, nullptr, nullptr, 0, 0, 0, ENG_XLT_FIELD, 0, nullptr, &x->cur))
      std::abort();
    CURPROPS p{};
    EngGetCurProps(x->cur, &p);
    x->buf.assign(p.recordSize + 16, 0);
    EngMoveToStart(x->cur);
    EngNextRecord(x->cur, 0, x->buf.data(), nullptr); // the engine builds its order once
    // With 1,000,000 rows the first inserted key is 1,000,001.
    x->nextInsert = x->rows + 1;
    return x;
  }();
  return *d;
}

void BM_Sqlite_Next(benchmark::State &state) {
  Data &d = data();
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(d.raw, "SELECT c1, c2, c3 FROM kv_records ORDER BY rid", -1, &s, nullptr);
  for (auto _ : state) {
    // At the end of the rows the statement is reset and stepped again, so the pass still delivers
    // a record and the loop can run longer than the table.
    if (sqlite3_step(s) != SQLITE_ROW) {
      sqlite3_reset(s);
      sqlite3_step(s);
    }
    // Fetching the three columns counts the cost of getting the values out, not just of moving on.
    benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
    benchmark::DoNotOptimize(sqlite3_column_blob(s, 1));
    benchmark::DoNotOptimize(sqlite3_column_double(s, 2));
  }
  sqlite3_finalize(s);
}
BENCHMARK(BM_Sqlite_Next);

void BM_Engine_Next(benchmark::State &state) {
  Data &d = data();
  for (auto _ : state) {
    // Any nonzero result is taken as the end: the cursor goes back to the start and the read is
    // repeated, as the SQLite loop does.
    if (EngNextRecord(d.cur, 0, d.buf.data(), nullptr) != 0) {
      EngMoveToStart(d.cur);
      EngNextRecord(d.cur, 0, d.buf.data(), nullptr);
    }
    benchmark::DoNotOptimize(d.buf.data());
  }
}
BENCHMARK(BM_Engine_Next);

void BM_Sqlite_Lookup(benchmark::State &state) {
  Data &d = data();
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(d.raw, "SELECT c1, c2, c3 FROM kv_records WHERE c1 = ?", -1, &s, nullptr);
  // The fixed seed gives all three lookup benchmarks the same sequence of keys.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(1, d.rows);
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, pick(rng));
    if (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(s, 2));
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
}
BENCHMARK(BM_Sqlite_Lookup);

// The same search as above, but through rid instead of c1, which shows what the choice of column
// costs.
void BM_Sqlite_LookupByRowid(benchmark::State &state) {
  Data &d = data();
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(d.raw, "SELECT c1, c2, c3 FROM kv_records WHERE rid = ?", -1, &s, nullptr);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(1, d.rows);
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, pick(rng));
    if (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(s, 2));
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
}
BENCHMARK(BM_Sqlite_LookupByRowid);

void BM_Engine_Lookup(benchmark::State &state) {
  Data &d = data();
  // The key has its own buffer because each read overwrites d.buf.
  std::vector<unsigned char> key(d.buf.size());
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(1, d.rows);
  // Blanking once is enough, as each pass replaces only field 1 and the search uses only that
  // field.
  EngBlankRecord(d.cur, key.data());
  for (auto _ : state) {
    int32_t k = pick(rng);
    EngPutFieldValue(d.cur, 1, key.data(), &k);
    // This only positions the cursor; the next-record read then fetches the record.
    EngSetToKey(d.cur, 0, 1, 0, key.data());
    EngNextRecord(d.cur, 0, d.buf.data(), nullptr);
    benchmark::DoNotOptimize(d.buf.data());
  }
}
BENCHMARK(BM_Engine_Lookup);

void BM_Sqlite_Insert(benchmark::State &state) {
  Data &d = data();
  sqlite3_stmt *s = nullptr;
  // No transaction is opened, so SQLite commits each step by itself.
  sqlite3_prepare_v2(d.raw, "INSERT INTO kv_records(c1, c2, c3) VALUES(?, 'neu', 1.5)", -1, &s, nullptr);
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, d.nextInsert++);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
}
// The fixed count limits the commits and the growth of the table: 200 rows here, and the engine's
// inserts continue with the key after them.
BENCHMARK(BM_Sqlite_Insert)->Iterations(200);

void BM_Engine_Insert(benchmark::State &state) {
  Data &d = data();
  std::vector<unsigned char> rec(d.buf.size());
  for (auto _ : state) {
    // The record is blanked on every pass, so nothing from the previous insert carries over.
    EngBlankRecord(d.cur, rec.data());
    int32_t k = d.nextInsert++;
    double v = 1.5;
    EngPutFieldValue(d.cur, 1, rec.data(), &k);
    EngPutFieldValue(d.cur, 2, rec.data(), "neu");
    EngPutFieldValue(d.cur, 3, rec.data(), &v);
    if (EngInsertRecord(d.cur, 0, rec.data()) != 0) state.SkipWithError("insert failed");
  }
}
BENCHMARK(BM_Engine_Insert)->Iterations(200);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // If no benchmark has asked for the data, this call builds it. The cursor is closed before its
  // database, and both connections before the folder is removed; the error code keeps a failed
  // removal from throwing.
  Data &d = data();
  EngCloseCursor(&d.cur);
  EngCloseDatabase(&d.db);
  sqlite3_close(d.raw);
  std::error_code ec;
  std::filesystem::remove_all(d.dir, ec);
  return 0;
}
