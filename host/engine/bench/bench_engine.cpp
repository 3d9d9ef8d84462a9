// bench_engine: the engine against SQLite itself, on the same file.
//
// A native table of KAVRO_BENCH_ROWS records (default 1,000,000: a 32-bit
// key equal to the row id, a 20-character name with umlauts in an order of
// its own, a number; a secondary index "Name" on the name) is created
// through the engine and filled with SQLite in one transaction (set-up, not
// measured; the engine makes the name's index at its first open).  Each
// pair does the same work on both sides; "ByName" runs the engine's side in
// the name's order (the language driver's collation):
//   OpenFirst  open the table and read its first record in key order, then
//              close (engine: EngOpenTable + EngNextRecord + EngCloseCursor,
//              the last close dropping everything the engine built; SQLite:
//              open, the first row by row id, close); the label
//              rss_growth_kB is what the process's resident memory grew
//              by while the cursor stood on the first record
//   FullPass   open, read every record in key order, close (SQLite: a plain
//              scan of the table by row id; ByKey, ByName: SQLite walking
//              the engine's index of the key, of the name)
//   Lookup     a record by a random key on an open table (engine: EngSetToKey
//              + EngNextRecord; SQLite: by row id inside one read transaction)
//   ReadAfterForeignCommit  the next read after another connection changed
//              one record (NoSeq: without record properties; else with the
//              sequence number)
//   FilteredPass  open, install a filter (Betrag > 90% of the largest: a
//              tenth of the records) and read every matching record in key
//              order, close; the filter is a condition of the key index's
//              statements, so SQLite walks the index and fetches each row
//   Insert     one record at the end and at the front of the key order, on a
//              table open exclusively (the engine's job batch: one commit at
//              close; SQLite: inside one transaction)
// Targets (docs/performance.md): Lookup within 2x of SQLite, FullPass within
// 3x, InsertFront within 2x of InsertEnd, OpenFirst under 20 ms on 1M rows.
// The numbers are reported; nothing fails.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchtables.h"
#include "engbind.h"
#include "engfilter.h"

namespace {

/* The name of record i: a surname with umlauts and a number, so that the
 * name's order is neither the key's nor the bytes'. */
std::string nameOf(int i) {
  static const char *const surnames[] = {"M\xFCller",
                                         "Meier",
                                         "\xD6zt\xFCrk",
                                         "Schmidt",
                                         "\xC4rger",
                                         "Wei\xDF",
                                         "M\xFCnch",
                                         "Bauer",
                                         "\xFC"
                                         "bel",
                                         "Gro\xDF"};
  unsigned h = static_cast<unsigned>(i) * 2654435761u;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %08u", surnames[h % 10], (h >> 4) % 100000000u);
  return buf;
}

/* Resident memory of the process in kB. */
long residentKb() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Data {
  benchtables::BenchFolder folder{"kavro_bench"};
  std::string file = folder.path("BENCH.DB");
  int rows = benchtables::rowsFromEnv("KAVRO_BENCH_ROWS", 1000000);
  ENGDB db = folder.db;
};

/* The name's index orders by the engine's collation, which SQLite's own
 * connection lacks: the index goes before the fill, and the engine makes it
 * again at its first open. */
void dropNameIndex(const std::string &file) {
  sqlite3 *raw = nullptr;
  if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) std::abort();
  std::vector<std::string> drop;
  sqlite3_stmt *q = nullptr;
  sqlite3_prepare_v2(
      raw, "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'kv\\_key\\_2%' ESCAPE '\\'", -1,
      &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW)
    drop.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  for (const std::string &n : drop) sqlite3_exec(raw, ("DROP INDEX " + n).c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}

Data &data() {
  static Data *d = [] {
    auto *x = new Data();
    x->folder.create({"BENCH",
                      ENG_DRV_NATIVE,
                      {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Betrag", ENG_FLD_FLOAT}},
                      {engtest::primaryKey(1), engtest::secondaryIndex("Name", {2})}});
    dropNameIndex(x->file);
    benchtables::sqliteFill(x->file, x->rows, 3, [](sqlite3_stmt *ins, int i) {
      std::string name = nameOf(i);
      sqlite3_bind_int(ins, 2, i);
      sqlite3_bind_blob(ins, 3, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 4, i * 1.25);
    });
    ENGCUR c = nullptr; /* the first open: the engine's indexes */
    if (EngOpenTable(x->db, "BENCH", nullptr, nullptr, nullptr, 0, ENG_OPEN_READWRITE, ENG_SHARE_SHARED,
                     ENG_XLT_FIELD, 0, nullptr, &c))
      std::abort();
    EngCloseCursor(&c);
    return x;
  }();
  return *d;
}

struct Cursor {
  ENGCUR cur = nullptr;
  std::vector<unsigned char> buf;
  explicit Cursor(uint16_t share = ENG_SHARE_SHARED, const char *index = nullptr) {
    if (EngOpenTable(data().db, "BENCH", nullptr, index, nullptr, 0, ENG_OPEN_READWRITE, share, ENG_XLT_FIELD,
                     0, nullptr, &cur))
      std::abort();
    CURPROPS p{};
    EngGetCurProps(cur, &p);
    buf.assign(p.recordSize + 16, 0);
  }
  ~Cursor() { EngCloseCursor(&cur); }
};

sqlite3 *openRaw() {
  sqlite3 *raw = nullptr;
  if (sqlite3_open_v2(data().file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
  return raw;
}

void BM_Sqlite_OpenFirst(benchmark::State &state) {
  data();
  for (auto _ : state) {
    sqlite3 *raw = openRaw();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT c1, c2, c3 FROM kv_records ORDER BY rid LIMIT 1", -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(raw);
  }
}
BENCHMARK(BM_Sqlite_OpenFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

void engineOpenFirst(benchmark::State &state, const char *index) {
  data();
  long growth = 0;
  for (auto _ : state) {
    long before = residentKb();
    Cursor c(ENG_SHARE_SHARED, index);
    if (EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), nullptr)) state.SkipWithError("no first record");
    benchmark::DoNotOptimize(c.buf.data());
    growth = std::max(growth, residentKb() - before);
  }
  /* A label, not a counter: the CSV output takes counters only when every
   * run has them. */
  state.SetLabel("rss_growth_kB=" + std::to_string(growth));
}
void BM_Engine_OpenFirst(benchmark::State &state) { engineOpenFirst(state, nullptr); }
BENCHMARK(BM_Engine_OpenFirst)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_Engine_OpenFirstByName(benchmark::State &state) { engineOpenFirst(state, "Name"); }
BENCHMARK(BM_Engine_OpenFirstByName)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Sqlite_FullPass(benchmark::State &state) {
  data();
  for (auto _ : state) {
    sqlite3 *raw = openRaw();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT c1, c2, c3 FROM kv_records ORDER BY rid", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
      benchmark::DoNotOptimize(sqlite3_column_blob(s, 1));
      benchmark::DoNotOptimize(sqlite3_column_double(s, 2));
    }
    sqlite3_finalize(s);
    sqlite3_close(raw);
  }
}
BENCHMARK(BM_Sqlite_FullPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// SQLite walking an index of the engine (the name's, the key's), the same
// work as the engine's pass in that order.  A walk in an index's order compares
// nothing, so the collation the index names is registered with a stand-in
// compare only to let SQLite open the index.
int standInCompare(void *, int an, const void *a, int bn, const void *b) {
  int r = std::memcmp(a, b, static_cast<size_t>(std::min(an, bn)));
  return r ? r : an - bn;
}
void sqliteIndexWalk(benchmark::State &state, const char *like) {
  data();
  for (auto _ : state) {
    sqlite3 *raw = openRaw();
    std::string index, expr;
    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(
        raw,
        (std::string("SELECT name, sql FROM sqlite_master WHERE type='index' AND name LIKE '") + like +
         "' ESCAPE '\\'")
            .c_str(),
        -1, &q, nullptr);
    if (sqlite3_step(q) == SQLITE_ROW) {
      index = reinterpret_cast<const char *>(sqlite3_column_text(q, 0));
      std::string sql = reinterpret_cast<const char *>(sqlite3_column_text(q, 1));
      size_t open = sql.find('('), close = sql.rfind(')');
      if (open != std::string::npos && close != std::string::npos)
        expr = sql.substr(open + 1, close - open - 1);
    }
    sqlite3_finalize(q);
    if (index.empty()) {
      state.SkipWithError("no index");
      sqlite3_close(raw);
      break;
    }
    size_t at = expr.find("COLLATE ");
    if (at != std::string::npos) {
      std::string collation = expr.substr(at + 8);
      collation = collation.substr(0, collation.find_first_of(" ,)"));
      sqlite3_create_collation(raw, collation.c_str(), SQLITE_UTF8, nullptr, standInCompare);
    }
    sqlite3_stmt *s = nullptr;
    std::string sql = "SELECT c1, c2, c3 FROM kv_records INDEXED BY " + index + " ORDER BY " + expr + ", rid";
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      state.SkipWithError(sqlite3_errmsg(raw));
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
      benchmark::DoNotOptimize(sqlite3_column_blob(s, 1));
      benchmark::DoNotOptimize(sqlite3_column_double(s, 2));
    }
    sqlite3_finalize(s);
    sqlite3_close(raw);
  }
}
void BM_Sqlite_FullPassByName(benchmark::State &state) { sqliteIndexWalk(state, "kv\\_key\\_2%"); }
BENCHMARK(BM_Sqlite_FullPassByName)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Sqlite_FullPassByKey(benchmark::State &state) { sqliteIndexWalk(state, "kv\\_key\\_1"); }
BENCHMARK(BM_Sqlite_FullPassByKey)->Unit(benchmark::kMillisecond)->Iterations(3);

void engineFullPass(benchmark::State &state, const char *index) {
  data();
  for (auto _ : state) {
    Cursor c(ENG_SHARE_SHARED, index);
    while (EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), nullptr) == 0)
      benchmark::DoNotOptimize(c.buf.data());
  }
}
// The tree of Betrag > value (field 3 compared with a float constant).
std::vector<uint8_t> betragAbove(double value) {
  std::vector<uint8_t> t(FT_HEADER_SIZE + FT_ROOTSLOT_SIZE + FN_FIELD_SIZE + FN_BINARY_SIZE + FN_CONST_SIZE +
                         7 + 8);
  uint8_t *n = t.data() + FT_HEADER_SIZE;
  const uint16_t field = FT_ROOTSLOT_SIZE, cmp = field + FN_FIELD_SIZE, cst = cmp + FN_BINARY_SIZE;
  const uint16_t nodes = cst + FN_CONST_SIZE;
  uint16_t words[] = {FNC_FIELD, FOP_FIELD,     3, 0, FNC_BINARY, FOP_GT, field, cst, FNC_CONST,
                      FOP_CONST, ENG_FLD_FLOAT, 8, 7};
  for (size_t i = 0; i < 4; ++i) FtPutWord(n, uint32_t(field + 2 * i), words[i]);
  for (size_t i = 0; i < 4; ++i) FtPutWord(n, uint32_t(cmp + 2 * i), words[4 + i]);
  for (size_t i = 0; i < 5; ++i) FtPutWord(n, uint32_t(cst + 2 * i), words[8 + i]);
  std::memcpy(n, n + cmp, FN_BINARY_SIZE);
  std::memcpy(n + nodes, "Betrag", 7);
  std::memcpy(n + nodes + 7, &value, 8);
  FtPutWord(t.data(), FT_OFF_SIZE, uint16_t(t.size()));
  FtPutWord(t.data(), FT_OFF_NODECOUNT, 3);
  FtPutWord(t.data(), FT_OFF_NODESTART, FT_HEADER_SIZE);
  FtPutWord(t.data(), FT_OFF_LITSTART, uint16_t(FT_HEADER_SIZE + nodes));
  return t;
}

void BM_Engine_FilteredPass(benchmark::State &state) {
  data();
  std::vector<uint8_t> tree = betragAbove(data().rows * 1.25 * 0.9);
  int64_t matched = 0;
  for (auto _ : state) {
    Cursor c;
    ENGFILTER h = 0;
    if (EngAddFilter(c.cur, FT_ADD_CLIENTDATA, FT_ADD_PRIORITY, FT_ADD_CANABORT, tree.data(), nullptr, &h) ||
        EngActivateFilter(c.cur, h))
      std::abort();
    matched = 0;
    while (EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), nullptr) == 0) ++matched;
  }
  state.counters["matched"] = double(matched);
}
BENCHMARK(BM_Engine_FilteredPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Engine_FullPass(benchmark::State &state) { engineFullPass(state, nullptr); }
BENCHMARK(BM_Engine_FullPass)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Engine_FullPassByName(benchmark::State &state) { engineFullPass(state, "Name"); }
BENCHMARK(BM_Engine_FullPassByName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sqlite_Lookup(benchmark::State &state) {
  sqlite3 *raw = openRaw();
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr); // one read transaction
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(raw, "SELECT c1, c2, c3 FROM kv_records WHERE rid = ?", -1, &s, nullptr);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(1, data().rows);
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, pick(rng));
    if (sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_blob(s, 1));
      benchmark::DoNotOptimize(sqlite3_column_double(s, 2));
    }
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}
BENCHMARK(BM_Sqlite_Lookup);

// A record by key: the key goes into a record buffer, EngSetToKey stands
// before it and EngNextRecord reads it (the first lookup is not timed:
// opening costs are OpenFirst's).
void engineLookup(benchmark::State &state, const char *index) {
  Cursor c(ENG_SHARE_SHARED, index);
  std::vector<unsigned char> key(c.buf.size());
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(1, data().rows);
  uint16_t field = index ? 2 : 1;
  auto put = [&](int i) {
    if (index) {
      std::string name = nameOf(i);
      EngPutFieldValue(c.cur, field, key.data(), name.c_str());
    } else {
      int32_t k = i;
      EngPutFieldValue(c.cur, field, key.data(), &k);
    }
  };
  EngBlankRecord(c.cur, key.data());
  put(1);
  EngSetToKey(c.cur, 0, 1, 0, key.data());
  for (auto _ : state) {
    put(pick(rng));
    EngSetToKey(c.cur, 0, 1, 0, key.data());
    if (EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), nullptr)) state.SkipWithError("no record");
    benchmark::DoNotOptimize(c.buf.data());
  }
}
void BM_Engine_Lookup(benchmark::State &state) { engineLookup(state, nullptr); }
BENCHMARK(BM_Engine_Lookup);
void BM_Engine_LookupByName(benchmark::State &state) { engineLookup(state, "Name"); }
BENCHMARK(BM_Engine_LookupByName);

// The next read after another connection committed a change of one record
// (the commit itself is not timed), with or without the record's sequence
// number.
void readAfterForeignCommit(benchmark::State &state, bool withSeq) {
  Cursor c;
  EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), nullptr);
  uint32_t seq = 0;
  EngGetSeqNo(c.cur, &seq);
  sqlite3 *other = openRaw();
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(other, "UPDATE kv_records SET c3 = c3 + 1 WHERE rid = ?", -1, &s, nullptr);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(1, data().rows);
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_bind_int(s, 1, pick(rng));
    sqlite3_step(s);
    sqlite3_reset(s);
    state.ResumeTiming();
    ENGRECPROPS props{};
    ENGRECPROPS *p = withSeq ? &props : nullptr;
    if (EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), p) != 0) {
      EngMoveToStart(c.cur);
      EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), p);
    }
    benchmark::DoNotOptimize(props.seqNum);
  }
  sqlite3_finalize(s);
  sqlite3_close(other);
}
void BM_Engine_ReadAfterForeignCommit(benchmark::State &state) { readAfterForeignCommit(state, true); }
BENCHMARK(BM_Engine_ReadAfterForeignCommit)->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_Engine_ReadAfterForeignCommitNoSeq(benchmark::State &state) { readAfterForeignCommit(state, false); }
BENCHMARK(BM_Engine_ReadAfterForeignCommitNoSeq)->Unit(benchmark::kMillisecond)->Iterations(20);

// The name's index names the engine's collation: the stand-in compare lets
// SQLite write it (the inserts are rolled back; its compare is cheaper than
// the driver's, which favours SQLite's side a little).
void BM_Sqlite_Insert(benchmark::State &state) {
  sqlite3 *raw = openRaw();
  sqlite3_collation_needed(raw, nullptr, [](void *, sqlite3 *db, int, const char *name) {
    sqlite3_create_collation(db, name, SQLITE_UTF8, nullptr, standInCompare);
  });
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(raw, "INSERT INTO kv_records(c1, c2, c3) VALUES(?, 'neu', 1.5)", -1, &s, nullptr);
  int32_t next = 2 * data().rows;
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, next++);
    if (sqlite3_step(s) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(raw));
      break;
    }
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}
BENCHMARK(BM_Sqlite_Insert)->Iterations(2000);

// Inserts on an exclusive table whose key order the engine has built (the
// first read); `step` +1 appends behind the last key, -1 goes in front.
void engineInsert(benchmark::State &state, int32_t first, int32_t step) {
  Cursor c(ENG_SHARE_EXCLUSIVE);
  EngNextRecord(c.cur, ENG_NOLOCK, c.buf.data(), nullptr);
  uint32_t seq = 0;
  EngGetSeqNo(c.cur, &seq); // the key order is built before the first timed insert
  std::vector<unsigned char> rec(c.buf.size());
  int32_t k = first;
  double v = 1.5;
  for (auto _ : state) {
    EngBlankRecord(c.cur, rec.data());
    EngPutFieldValue(c.cur, 1, rec.data(), &k);
    EngPutFieldValue(c.cur, 2, rec.data(), "neu");
    EngPutFieldValue(c.cur, 3, rec.data(), &v);
    if (EngInsertRecord(c.cur, ENG_NOLOCK, rec.data()) != 0) state.SkipWithError("insert failed");
    k += step;
  }
}
void BM_Engine_InsertEnd(benchmark::State &state) { engineInsert(state, 3 * data().rows, 1); }
BENCHMARK(BM_Engine_InsertEnd)->Iterations(2000);
void BM_Engine_InsertFront(benchmark::State &state) { engineInsert(state, -1, -1); }
BENCHMARK(BM_Engine_InsertFront)->Iterations(2000);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete &data(); // the folder goes with its database
  return 0;
}
