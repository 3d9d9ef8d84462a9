/*
 * engine.h - inner records of the engine: sessions, databases, shared
 * tables, cursors, and the helpers the entry files share.
 *
 * One Table record exists per table file and process; every cursor on the
 * file shares it (one open TableFile, one set of orders).  An order is the
 * table's records sorted by one index (key fields, then record number), built
 * on demand and rebuilt when the file's change stamp moves; cursors keep
 * their position as (key, record number), so a position survives rebuilds
 * and lands between records when its record was deleted meanwhile.
 *
 * Cursor records start with the ENGLAYERHEAD that every cursor handle
 * designates (eng.h); records are never freed while the engine is loaded,
 * so a stale handle can always be recognised by its cleared self field.
 *
 * All entries run on the caller's thread; one process-wide mutex guards the
 * engine's records (entries are short and callers single-threaded).
 */
#ifndef KAVRO_ENGINE_H
#define KAVRO_ENGINE_H

#include "driver.h"
#include "order_entries.h"

#include <eng.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kavro {

/* ---- values, dates, BCD (values.cpp) ---------------------------------- */

ENGDATE dateFromYmd(int year, int month, int day);
bool ymdFromDate(ENGDATE date, int &year, int &month, int &day);
bool validYmd(int year, int month, int day);
/* Timestamp (ms since day 0) to date and time; false for a value that is no
 * timestamp of years 1-9999 (negative, not finite, too large). */
bool splitTimestamp(double ts, ENGDATE &date, ENGTIME &time);
/* BCD <-> decimal text ("-12.50"); false for text that is no number. */
bool bcdFromText(const std::string &text, uint16_t precision, uint16_t places, ENGBCD &out);
std::string bcdToText(const ENGBCD &bcd);
bool bcdFromDouble(double value, uint16_t precision, uint16_t places, ENGBCD &out);
double bcdToDouble(const ENGBCD &bcd);

/* Copies a zero-terminated name into a fixed field of `size` bytes, cut to
 * size - 1 bytes and always terminated (the engine's records carry names
 * in such fields). */
inline void copyName(char *dst, size_t size, const char *src) {
  if (!size) return;
  size_t n = src ? std::strlen(src) : 0;
  if (n > size - 1) n = size - 1;
  std::memcpy(dst, src ? src : "", n);
  dst[n] = 0;
}

/* Bytes a logical field takes in a record buffer. */
uint32_t bufferLength(const FieldSpec &f);
/* Bytes of a whole record buffer for these fields (with the blank flags
 * unless it is a raw list record), in 32 bits; a buffer the engine can hold
 * has at most kMaxRecordBytes. */
uint32_t recordBytes(const std::vector<FieldSpec> &fields, bool rawRecord);
constexpr uint32_t kMaxRecordBytes = 0xFFFF; /* CURPROPS recordSize, FLDDESC offsets */

/* ---- language drivers (ld.cpp) ----------------------------------------- */

const ENGLDOBJ *defaultLd();
const ENGLDOBJ *ldByName(const std::string &name);
Collation collationFor(const ENGLDOBJ *ld);
/* The driver of a table whose file names `name` (empty or unknown: the
 * default driver). */
const ENGLDOBJ *tableLd(const std::string &name);
/* The text compare of collationFor on counted bytes (a text stops at a zero
 * byte, as the driver's compare of zero-terminated text does). */
int compareLdText(const ENGLDOBJ *ld, const char *a, size_t an, const char *b, size_t bn, bool ci);
/* The name of a driver's text order as an SQLite collation: one name per
 * compare, so a file's index names the order it was built in. */
std::string collationName(const ENGLDOBJ *ld, bool ci);
std::vector<const ENGLDOBJ *> allLds();
/* ANSI text to a driver's character set (toNative) or back; n bytes. */
ENGRESULT convertLdText(const ENGLDOBJ *ld, bool toNative, char *dst, const char *src, size_t n,
                        uint16_t *lossy);
/* Upper case of one 1252 byte. */
unsigned char upper1252(unsigned char c);

/* ---- shared tables (table.cpp) ----------------------------------------- */

struct OrderEntry {
  Row key; /* values of the key fields */
  Row row; /* the whole record as of the order's stamp */
  uint32_t recNo = 0;
  bool deleted = false;
  ENGRESULT refused = ENGERR_NONE; /* the driver refused the record's values: reading it fails so */
};

/* A sort order of a table. */
struct OrderSpec {
  std::vector<uint16_t> fields; /* 1-based; empty: physical order */
  bool caseInsensitive = false;
  bool descending = false;
};

struct Order {
  OrderSpec spec;
  ChunkedSequence<OrderEntry> entries; /* in order: key, then record number */
  uint64_t stamp = 0;                  /* table stamp the order was built at */
  uint64_t mark = 0;                   /* change-log position of the file the entries reflect (0: none) */
};

struct Table {
  std::string path;       /* canonical full path */
  std::string driverType; /* as given at open (ASCIIDRV options) */
  TableDriver *driver = nullptr;
  std::unique_ptr<TableFile> file;
  bool readOnly = false; /* the file is open read-only */
  std::vector<FieldSpec> fields;
  std::vector<IndexSpec> indexes; /* native: primary first; dBASE: opened index files/tags */
  const ENGLDOBJ *ld = nullptr;
  Collation collation;
  std::vector<std::shared_ptr<Order>> orders;
  int users = 0;          /* cursors open on it */
  int exclusiveOwner = 0; /* cursor count holding it exclusively */
  uint64_t restructVersion = 1;
  bool temporary = false; /* removed when its last cursor closes */

  /* Lock state of this process. */
  std::map<uint32_t, uint32_t> recordLocks; /* recNo -> session */
  std::map<uint32_t, int> tableLocks;       /* session -> kinds held (count) */
  int lockFd = -1;                          /* lock file for other processes */

  /* Batches: the writes between the outermost beginBatch and its endBatch
   * are one commit of the file (TableFile::beginBatch).  A table opened
   * exclusively is a job's private table: its first write opens the job
   * batch, which the end-of-edit step and the last close commit. */
  /* This process's writes (and dropped batches, refreshes): records read
   * from the file before a change of it are stale even where the file's
   * stamp did not move (writes inside a batch). */
  uint64_t localWrites = 0;

  int batchDepth = 0;        /* open beginBatch calls */
  bool batchDropped = false; /* an inner endBatch(false): the whole batch is dropped */
  bool jobBatch = false;     /* the job batch holds one level of batchDepth */

  uint64_t stamp(); /* change stamp of the file */

  ENGRESULT beginBatch();
  ENGRESULT endBatch(bool commit);
  /* Before a write through a cursor: opens the job batch of an exclusive
   * table, or of a shared one inside a write group (ENG_PROP_GROUPWRITES),
   * committing a group's batch first once it has been open kGroupMs. */
  ENGRESULT beforeWrite();
  /* Opens (on) or closes a level of write group; the last close commits. */
  ENGRESULT setWriteGroup(bool on);
  int writeGroups = 0;    /* write-group levels open */
  int64_t jobSinceMs = 0; /* when a shared group's batch began (steady clock) */
  static constexpr int64_t kGroupMs = 200;
  /* Commits the job batch, if one is open. */
  ENGRESULT commitJob();
  /* Drops the job batch, if one is open: its writes never reach the file. */
  ENGRESULT dropJob();
  std::shared_ptr<Order> order(const OrderSpec &spec, ENGRESULT &err);
  int compareKeys(const OrderSpec &spec, const Row &a, const Row &b, uint16_t fields,
                  uint16_t partialLen) const;
  Row keyOf(const OrderSpec &spec, const Row &row) const;
  /* Position of (key, recNo) in an order: the first entry not before it. */
  size_t boundOf(const Order &o, const Row &key, uint32_t recNo) const;
  /* Brings an order up to the file's changes since its log mark by
   * re-reading only the changed records; false when it must be rebuilt. */
  bool catchUp(Order &o, uint64_t now);
  /* Keeps the orders built at stamp `before` current after this process
   * changed one record (old and new row, null when absent). */
  void applyChange(uint64_t before, uint32_t recNo, const Row *oldRow, const Row *newRow, bool deleted);
};

std::shared_ptr<Table> openTable(const std::string &path, const std::string &driverType, bool readOnly,
                                 bool exclusive, ENGRESULT &err);
void releaseTable(const std::shared_ptr<Table> &t);
/* Names of tables are code page 1252 text, as callers of the engine give
 * them; the file system takes UTF-8. The runtime's converter at that
 * boundary: nativeName for a name about to become a path (directory names
 * of databases, table names), ansiName for a path shown back as a name. */
std::string nativeName(const std::string &ansi);
std::string ansiName(const std::string &native);
/* The full path on disk (UTF-8) of a table name (1252) in dir (a path on
 * disk). */
std::string resolveTablePath(const std::string &dir, const std::string &name, const std::string &driverType,
                             TableDriver **driver);
/* The same for a table that exists: a name without extension and without a
 * driver type is the native table, or the dBASE table of that name when
 * only that one exists (a table is found by the name it was created with).
 * Creating a table keeps resolveTablePath. */
std::string resolveExistingTablePath(const std::string &dir, const std::string &name,
                                     const std::string &driverType, TableDriver **driver);

/* Record and table locks shared between sessions and processes. */
ENGRESULT lockRecord(Table &t, uint32_t recNo, uint32_t session);
void unlockRecord(Table &t, uint32_t recNo, uint32_t session);
bool recordLockedByOther(Table &t, uint32_t recNo, uint32_t session);
ENGRESULT lockTableFile(Table &t, uint32_t session, uint16_t kind);
ENGRESULT unlockTableFile(Table &t, uint32_t session, uint16_t kind);
void dropSessionLocks(Table &t, uint32_t session);
/* ENGERR_LOCKED when another session or process holds a write lock on the table. */
ENGRESULT writeAllowed(Table &t, uint32_t session);
/* Replaces the table at target by the one at source (replace.cpp);
 * targetOpenHere: a cursor of this process has the target open. */
ENGRESULT replaceTable(TableDriver &driver, const std::string &target, const std::string &source,
                       uint32_t session, bool targetOpenHere);
/* fsync of a file and of the directory holding a path (replace.cpp). */
ENGRESULT syncFile(const std::string &path);
ENGRESULT syncDirOf(const std::string &path);
/* A table over rows kept in memory (index and driver lists): one bytes
 * field of recordSize bytes per row, the record buffer being that record. */
std::shared_ptr<Table> memoryTable(uint16_t recordSize, std::vector<std::string> records);

/* ---- dBASE index files (xindex.cpp) ------------------------------------ */

ENGRESULT createProductionIndex(const std::string &tablePath, const std::vector<FieldSpec> &fields,
                                const std::vector<IndexSpec> &indexes);
std::string productionIndexPath(const std::string &tablePath);
void openProductionIndex(Table &t);
ENGRESULT openIndexFile(Table &t, const std::string &name);
ENGRESULT closeIndexFile(Table &t, const std::string &name);
/* Same index file name, ignoring directory and case. */
bool sameIndexName(const std::string &a, const std::string &b);

/* ---- cursors (cursor.cpp) ---------------------------------------------- */

enum class Pos { Bof, Eof, On };

struct FieldSlot {
  uint16_t offset = 0;
  uint16_t length = 0;
  uint16_t nullOffset = 0;
};

struct BlobState {
  std::string data;
  uint16_t mode = 0;
  bool dirty = false;
};

/* Records of an order the file keeps (FileOrder), read around a cursor's
 * position (cursor_file.cpp): consecutive records of the order as of one
 * state of the table, so that steps take the next one without a read and
 * a read after another process's commit re-reads only records around the
 * position. */
struct OrderWindow {
  FileOrder *order = nullptr; /* the order the records are of */
  uint64_t stamp = 0;         /* table stamp and localWrites they were read at */
  uint64_t writes = 0;
  std::deque<OrderRow> rows;   /* consecutive records of the order */
  std::vector<OrderRow> spare; /* rows dropped from `rows`, their storage kept for the next read */
  size_t cur = 0;              /* the cursor's record among them (when on one) */
  bool toStart = false;        /* rows begin with the first record of the order */
  bool toEnd = false;          /* rows end with its last record */
  uint32_t batch = 0;          /* records the next read asks for */
  uint32_t seq = 0;            /* sequence number of rows[cur] in the view (0: unknown) */
  Row seqMaster;               /* the master's key the sequence number was counted for */
};

/* A keyed seek (EngSetToKey) in an order the file keeps, its record before
 * not read yet (cursor_file.cpp): the cursor stands before the window's
 * record rows[cur], the first at or after the key, so that the next step
 * forward reads that record without a second read.  Any other call on the
 * cursor (settlePosition) first reads the record before and stands on it,
 * as the seek itself would have; after a commit in between, the seek is
 * made again from its key. */
struct PendingSeek {
  bool active = false;
  Row key;
  uint16_t fields = 0, len = 0;
  bool after = false;
};

struct NotifyReg {
  uint16_t kind = 0;
  uintptr_t clientData = 0;
  ENGNOTIFYPROC proc = nullptr;
};

/* A filter on a cursor (EngAddFilter): its own copy of the tree block. */
struct CursorFilter {
  ENGFILTER handle = 0;
  std::vector<uint8_t> tree;
  bool active = false;
};

struct Cursor : ENGLAYERHEAD {
  std::shared_ptr<Table> table;
  bool isList = false; /* a list table: the record buffer is the raw record */

  uint16_t xltMode = ENG_XLT_FIELD;
  bool readOnly = false;
  bool exclusive = false;
  bool showDeleted = false;

  /* Field layout of the record buffer. */
  std::vector<FieldSpec> fields;
  std::vector<FieldSlot> slots;
  uint16_t recordSize = 0;

  /* Order and position. */
  int indexNo = -1; /* into table->indexes, -1 physical order */
  OrderSpec orderSpec;
  Pos pos = Pos::Bof;
  Row posKey;
  uint32_t posRecNo = 0;
  size_t posHint = 0; /* index of the position in the order, when still valid */
  OrderWindow window; /* records around the position, in an order the file keeps */
  PendingSeek seek;   /* while active, pos is not yet the position (settlePosition) */

  /* Range (EngSetRange) in key values of the current index. */
  bool hasLow = false, hasHigh = false;
  Row lowKey, highKey;
  uint16_t lowFields = 0, highFields = 0, lowLen = 0, highLen = 0;
  bool lowIncl = true, highIncl = true;

  /* Link mode. */
  bool linkMode = false;
  Cursor *master = nullptr;
  std::vector<uint16_t> masterFields, detailFields;
  std::string linkExpr;
  std::set<Cursor *> details;

  /* Row window and saved state. */
  uint16_t rowsBefore = 0, rowsAfter = 0;
  bool savedValid = false;
  Pos savedPos = Pos::Bof;
  Row savedKey;
  uint32_t savedRecNo = 0;

  /* Blobs opened on record buffers. */
  std::map<std::pair<const void *, uint16_t>, BlobState> blobs;
  /* Record number each record buffer was last read from. */
  std::map<const void *, uint32_t> bufRec;
  /* Record lock held. */
  uint32_t lockedRecNo = 0;
  /* Every record this cursor holds locked; released one by one (unlock,
   * modify with release, delete, lock step) and all at close. */
  std::set<uint32_t> lockedRecs;
  /* Position state ENGERR_POSSTATE: the cursor stands just before its
   * record, so a next reads that record.  Only meaningful on a record;
   * every move onto a record clears it. */
  bool beforeCurrent = false;
  bool inNotify = false;

  /* Change notices. */
  std::vector<NotifyReg> notifies;
  uint64_t seenStamp = 0;

  /* Filters (filters.cpp); the active ones decide which records the cursor sees. */
  std::vector<CursorFilter> filters;
  bool filtered = false; /* some filter is active */
  /* The active filters as one condition of the file's order (filter_sql.h);
   * null: the engine evaluates them in its own order. */
  std::shared_ptr<const SqlFilter> sqlFilter;
};

/* The engine's own method table (slots of the base cursor). */
const ENGMETHODTABLE *baseMethods();
/* Makes and registers a cursor on a table. */
Cursor *newCursor(std::shared_ptr<Table> table, uint32_t session);
/* Lays out the record buffer of c->fields; ENGERR_TOOMANYFIELDS (and no
 * change) when it would exceed kMaxRecordBytes. */
ENGRESULT computeLayout(Cursor *c);
/* The same layout for fields of no cursor (a query's answer). */
ENGRESULT layoutFields(const std::vector<FieldSpec> &fields, bool rawRecord, std::vector<FieldSlot> &slots,
                       uint16_t &recordSize);
/* Record buffer <-> row of values. */
void rowToBuffer(const Cursor *c, const Row &row, void *buf);
void bufferToRow(const Cursor *c, const void *buf, Row &row);
/* Engine field value <-> Value. */
ENGRESULT valueFromField(const FieldSpec &f, const void *src, Value &v);
void valueToField(const FieldSpec &f, const Value &v, void *dst);
/* Records of the engine for its callers. */
void fillCurProps(Cursor *c, CURPROPS *p);
void fillFieldDescs(Cursor *c, FLDDESC *d);
void fillIndexInfo(const Table &t, int ix, INDEXINFO *info);
/* Cursors of the session that wrote have seen their own change. */
void markSeen(Table *t, uint32_t session);
/* Fires pending change notices of a cursor. */
void checkNotify(Cursor *c);
/* Fires the pending notices of every cursor. */
void pollAll();
/* Whether a cursor has a pending seek, and every such seek settled
 * (settlePosition): before the held read its record was read in ends, so
 * that a change made after it does not move where it stands.  The engine's
 * mutex held. */
bool seeksPending();
void settleAllSeeks();

/* ---- filters (filter_eval.cpp) ----------------------------------------- */

/* Whether a tree block of `size` bytes can be evaluated on records of these
 * fields (engfilter.h: every reachable node, offset and value inside the
 * block, field numbers of the table, depth bounded). */
bool filterTreeValid(const uint8_t *tree, size_t size, size_t fieldCount);
/* The tree's value on a record: true only when it is a true logical. */
bool filterMatches(const Table &t, const std::vector<uint8_t> &tree, const Row &row);
/* Whether every active filter of the cursor is true on the record. */
inline bool passesFilters(const Cursor *c, const Row &row) {
  if (!c->filtered) return true;
  for (const CursorFilter &f : c->filters)
    if (f.active && !filterMatches(*c->table, f.tree, row)) return false;
  return true;
}

/* ---- handles (entries.cpp) --------------------------------------------- */

std::recursive_mutex &engineMutex();
bool liveCursor(ENGCUR cur);
void registerCursor(ENGLAYERHEAD *h);
void unregisterCursor(ENGLAYERHEAD *h);
/* The engine's own cursor at the bottom of a handle's layer stack. */
Cursor *baseOf(ENGCUR cur);
/* Test hook: consumes a planned failure of the named entry. */
bool plannedFailure(const char *entry, ENGRESULT &code);

/* Working directory (the default database). */
std::string workingDir();
std::string databaseDir(ENGDB db);

} // namespace kavro

#endif /* KAVRO_ENGINE_H */
