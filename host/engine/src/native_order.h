/*
 * native_order.h - the orders of a native table as indexes of its SQLite
 * file, read through prepared statements (native_order.cpp).
 *
 * Every key of a native table has an index of the file,
 * kv_key_<fields>[_ci][_d], over one expression per key field: integers,
 * dates, times, floats and bytes as their column (SQLite orders them as the
 * engine does), texts as CAST(cN AS TEXT) COLLATE <the table's language
 * driver> (the values are stored as BLOB, which no collation orders), all
 * DESC in a descending index; the row id, which SQLite appends to every
 * index, orders equal keys as the engine does.  Keys SQLite cannot order so
 * (BCD) have no index: the engine keeps their order itself.
 *
 * A file's index whose statement is not the one this process would write
 * (another driver's order, a damaged file) is made again at a writable open
 * and left unused at a read-only one.
 */
#ifndef KAVRO_NATIVE_ORDER_H
#define KAVRO_NATIVE_ORDER_H

#include "driver.h"

#include <atomic>
#include <eng.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace kavro {

/* A value to a statement's parameter and a column to a value, in the
 * native driver's storage (native.cpp). */
void bindNativeValue(sqlite3_stmt *s, int col, const FieldSpec &f, const Value &v);
void nativeColumnValue(sqlite3_stmt *s, int col, const FieldSpec &f, Value &v);
/* Every field's column of a row, as nativeColumnValue reads it, with the
 * form of each field worked out once (a walk reads every record so). */
class NativeColumns {
 public:
  explicit NativeColumns(const std::vector<FieldSpec> &fields);
  /* Columns first.. into row, one value per field (row resized to fit). */
  void read(sqlite3_stmt *s, int first, Row &row) const;

 private:
  std::vector<uint8_t> forms_;
};

/* Makes every language driver's text order (collationName) known to a
 * connection: without them SQLite can neither read nor write the file's
 * indexes of text keys. */
void registerCollations(sqlite3 *db);

/*
 * A connection's read transaction, kept open between reads: a walk or a
 * lookup then takes the file's lock once, not once per read.  While it is
 * held no other connection can commit to the file, so it ends
 *   - before any write of this process (endAllReads: every connection's,
 *     so that two processes writing to each other's tables never wait on
 *     each other's reads),
 *   - at the first read after it has been held for kMaxHoldMs, and
 *   - after kIdleMs without a read, ended by a thread of the engine (under
 *     the engine's mutex), so that a writer elsewhere waits at most a few
 *     milliseconds in its busy handler.
 * A connection inside a transaction of its own (a batch) holds nothing.
 * Before a held read ends, the cursors' pending seeks are settled, so that
 * a change made after a seek never moves where the seek stood.
 */
class ReadHold {
 public:
  static constexpr int kIdleMs = 2;
  static constexpr int kMaxHoldMs = 50;

  explicit ReadHold(sqlite3 *db);
  ~ReadHold();
  ReadHold(const ReadHold &) = delete;
  ReadHold &operator=(const ReadHold &) = delete;
  /* Before a read: false when no read transaction could be opened. */
  bool begin();
  /* Ends the held read transaction, if any. */
  void end();
  /* Whether the next reads want the file mapped (PRAGMA mmap_size): reads
   * in an index's order (lookups, walks by key) reach pages in any order
   * and gain from the mapping (a walk in the order of a text key takes half
   * the time); a pass in physical order reads the file from front to back,
   * is no slower through read calls, and its mapped pages would count as
   * the process's memory (100 MB for a 2M-record table).  SQLite keeps a
   * mapped page while a read transaction is open, so a change applies at
   * the next read transaction begun. */
  void preferMapping(bool on);

  /* The mapping covers the first 8 MiB of a file at most (the root and
   * upper pages of its indexes, which every lookup touches): a mapped page
   * counts in the process's memory once read, so a map of the whole file
   * made every count or walk of a large table as big as the table (1 GiB
   * allowed: 70 MB for a 1M-record table); beyond the map SQLite reads
   * through its page cache, which is bounded. */
  static constexpr int64_t kMapBytes = int64_t{8} << 20;

  /* This connection's own changes of the records since it opened, seen
   * through SQLite's update and rollback hooks: the records inserted less
   * those deleted, the updates, and an epoch that moves whenever changes
   * may have been undone (a rollback), after which nothing counted before
   * may be carried on. An order carries its record count over its own
   * connection's changes with them instead of counting the table again. */
  struct OwnChanges {
    int64_t rows = 0;
    uint64_t updates = 0;
    uint64_t epoch = 0;
  };
  OwnChanges ownChanges() const;
  /* Changes were undone without a rollback the hook sees (ROLLBACK TO). */
  void forgetCounts() { ++epoch_; }

 private:
  friend struct HoldRegistry;
  void applyMapping(); /* outside a read transaction */
  static void updateHook(void *hold, int op, const char *db, const char *table, sqlite3_int64 rowid);
  static void rollbackHook(void *hold);
  sqlite3 *db_;
  std::atomic<int64_t> rows_{0};
  std::atomic<uint64_t> updates_{0}, epoch_{0};
  bool held_ = false;
  bool mapWanted_ = true, mapped_ = false;
  int64_t since_ = 0, last_ = 0; /* ms on the steady clock */
};
/* Ends the held reads of every connection (before a write). */
void endAllReads();

/* The index of an order of the file. */
struct KeyIndexDef {
  std::string name;               /* kv_key_<fields>[_ci][_d] */
  std::string create;             /* the CREATE INDEX statement, as sqlite_master keeps it */
  std::vector<uint16_t> fields;   /* the key fields, 1-based */
  std::vector<std::string> exprs; /* the indexed expression of each key field */
  std::vector<bool> text;         /* whether a key field is compared as text */
  bool descending = false;
};

/* The index of an order; false for keys SQLite does not order as the engine
 * does (BCD, blobs, fields out of range). */
bool keyIndexDef(const std::vector<FieldSpec> &fields, const std::vector<uint16_t> &key, bool caseInsensitive,
                 bool descending, const ENGLDOBJ *ld, KeyIndexDef &out);

struct SqlFilter;

/* An order of the file read through its index (def), or in physical order
 * (def null: by row id), its reads inside the connection's held read; with
 * a filter (filter_sql.h, copied) it holds only the records the filter's
 * condition passes.  The connection and the hold must outlive it. */
std::unique_ptr<FileOrder> makeNativeOrder(sqlite3 *db, ReadHold &hold, const std::vector<FieldSpec> &fields,
                                           const KeyIndexDef *def, const SqlFilter *filter = nullptr);

} // namespace kavro

#endif /* KAVRO_NATIVE_ORDER_H */
