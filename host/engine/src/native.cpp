/*
 * native.cpp - the native "CORVANE" table driver: one SQLite file per table
 * (.DB) holding the field descriptors in the engine's own types, the index
 * descriptors, the table options and the records.
 *
 * Layout of the file:
 *   kv_meta(key, value)       "format" = "KAVRO-CORVANE-1", "level", "ld"
 *   kv_fields(num, name, type, subtype, size, decimals, phys, physSize)
 *   kv_indexes(id, name, prim, uniq, descend, ci, fields)  fields: "1,2"
 *   kv_records(rid INTEGER PRIMARY KEY AUTOINCREMENT, c1 ... cN)
 *   kv_key_<fields>[_ci][_d]  an index of every key, in the key's order
 *     (native_order.h), through which cursors read the table
 *   kv_meta "pwsalt", "pwhash" and kv_vchks: the master password's hash and
 *     the validity checks (native_security.h)
 *   kv_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, rid)   the change log:
 *     triggers on kv_records add the record number of every insert, update
 *     and delete, whoever writes, so a process whose orders were built at
 *     log position p re-reads only the records changed after p instead of
 *     the table.  The log keeps the last kLogKeep changes (pruned when a
 *     writer opens the file); files without it get it at their first
 *     writable open.  A batch (bulk work) writes without logging, with
 *     the connection's triggers off, and logs record number 0 at its
 *     commit: "anything may have changed", so a reader reads the table.
 *     Its appends are numbered by the driver (the file is the batch's alone
 *     until the commit) and wait, up to kPendingRows of them, to go into
 *     the file in one statement; every other read or write of the file, and
 *     the commit, writes the waiting ones first.  A failed write of them
 *     fails the rest of the batch, whose commit then rolls it all back.
 * Values: text and bytes as BLOB (the table's own bytes), integers, dates
 * and times as INTEGER, floats and timestamps as REAL, BCD as its 34-byte
 * BLOB, blobs as BLOB; NULL is blank.  The record number is the row id.
 * A record number is never given out twice, so a position or bookmark left
 * on a deleted record never lands on a later one: the row id counts up
 * (AUTOINCREMENT).  Files written before that keep "lastrec" in kv_meta, the
 * highest record number deleted, and new records are numbered above it.
 *
 * A new table is written to a temporary file and renamed into place, so a
 * failed create leaves no half table and an old table survives until the
 * new one is complete.  A file that is not such a table is refused.
 */
#include "config_tree.h"
#include "engine.h"
#include "filter_sql.h"
#include "native_order.h"
#include "native_security.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace kavro {

namespace {

const char *kFormat = "KAVRO-CORVANE-1";
/* Key fields an index description can name (INDEXINFO keyFields). */
constexpr size_t kMaxKeyFields = sizeof(INDEXINFO::keyFields) / sizeof(INDEXINFO::keyFields[0]);
/* The highest record number deleted from a file without AUTOINCREMENT. */
const std::string kLastRec = "COALESCE((SELECT CAST(value AS INTEGER) FROM kv_meta WHERE key='lastrec'), 0)";

/* The change log and its triggers (see the head comment). */
const char *kLogSchema =
    "CREATE TABLE IF NOT EXISTS kv_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, rid INTEGER NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS kv_log_ins AFTER INSERT ON kv_records BEGIN "
    "INSERT INTO kv_log(rid) VALUES(NEW.rid); END;"
    "CREATE TRIGGER IF NOT EXISTS kv_log_upd AFTER UPDATE ON kv_records BEGIN "
    "INSERT INTO kv_log(rid) VALUES(NEW.rid); END;"
    "CREATE TRIGGER IF NOT EXISTS kv_log_del AFTER DELETE ON kv_records BEGIN "
    "INSERT INTO kv_log(rid) VALUES(OLD.rid); END;";
constexpr int64_t kLogKeep = 100000; /* changes the log keeps; more are pruned at a writable open */

struct Stmt {
  sqlite3_stmt *s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

/*
 * The first bytes of a table file, mapped read-only: the file change
 * counter (bytes 24-27) is then one memory read, where a query would start a
 * read transaction and a pread would be a system call per cursor call.  The
 * descriptor behind a mapping is never closed (closing any descriptor of a
 * file would drop SQLite's locks on it); mappings are shared per file.
 */
const uint8_t *headerMap(const std::string &path) {
  static std::map<std::pair<dev_t, ino_t>, const uint8_t *> maps;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size < 28) return nullptr;
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = maps.find(key);
  if (it != maps.end()) return it->second;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void *p = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr; /* fd stays open, see above */
  maps[key] = static_cast<const uint8_t *>(p);
  return static_cast<const uint8_t *>(p);
}

/* The code of a failed write: a full disk (SQLite's SQLITE_FULL, or an
 * I/O error whose system error is ENOSPC or EDQUOT) is ENGERR_DISKFULL,
 * another writer's lock ENGERR_LOCKED, anything else ENGERR_FILELOCKED. */
ENGRESULT writeFailure(sqlite3 *db, int rc) {
  int sys = db ? sqlite3_system_errno(db) : 0;
  if ((rc & 0xFF) == SQLITE_FULL || sys == ENOSPC || sys == EDQUOT) return ENGERR_DISKFULL;
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return ENGERR_LOCKED;
  return ENGERR_FILELOCKED;
}

bool exec(sqlite3 *db, const std::string &sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

/* Values read back from a file are checked before use: a damaged or
 * foreign file may hold NULL, another type or any number in any column. */
bool textColumn(sqlite3_stmt *s, int col, std::string &out) {
  if (sqlite3_column_type(s, col) == SQLITE_NULL) return false;
  const unsigned char *t = sqlite3_column_text(s, col);
  if (!t) return false;
  out.assign(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_column_bytes(s, col)));
  return true;
}
bool intColumn(sqlite3_stmt *s, int col, int64_t lo, int64_t hi, int64_t &out) {
  if (sqlite3_column_type(s, col) != SQLITE_INTEGER) return false;
  out = sqlite3_column_int64(s, col);
  return out >= lo && out <= hi;
}

uint16_t physOf(const FieldSpec &f) {
  switch (f.type) {
  case ENG_FLD_ZSTRING: return ENG_NAT_ALPHA;
  case ENG_FLD_DATE: return ENG_NAT_DATE;
  case ENG_FLD_INT16: return ENG_NAT_SHORT;
  case ENG_FLD_INT32: return f.subType == ENG_SUB_AUTOINC ? ENG_NAT_AUTOINC : ENG_NAT_LONG;
  case ENG_FLD_FLOAT: return f.subType == ENG_SUB_MONEY ? ENG_NAT_MONEY : ENG_NAT_NUMBER;
  case ENG_FLD_BOOL: return ENG_NAT_LOGICAL;
  case ENG_FLD_TIME: return ENG_NAT_TIME;
  case ENG_FLD_TIMESTAMP: return ENG_NAT_TIMESTAMP;
  case ENG_FLD_BCD: return ENG_NAT_BCD;
  case ENG_FLD_BYTES: return ENG_NAT_BYTES;
  case ENG_FLD_BLOB:
    switch (f.subType) {
    case ENG_SUB_MEMO: return ENG_NAT_MEMO;
    case ENG_SUB_FMTMEMO: return ENG_NAT_FMTMEMO;
    case ENG_SUB_OLEOBJ: return ENG_NAT_OLE;
    case ENG_SUB_GRAPHIC: return ENG_NAT_GRAPHIC;
    default: return ENG_NAT_BINARY;
    }
  default: return 0;
  }
}

bool logicalOf(uint16_t phys, uint16_t &type, uint16_t &sub) {
  sub = 0;
  switch (phys) {
  case ENG_NAT_ALPHA: type = ENG_FLD_ZSTRING; return true;
  case ENG_NAT_DATE: type = ENG_FLD_DATE; return true;
  case ENG_NAT_SHORT: type = ENG_FLD_INT16; return true;
  case ENG_NAT_LONG: type = ENG_FLD_INT32; return true;
  case ENG_NAT_AUTOINC:
    type = ENG_FLD_INT32;
    sub = ENG_SUB_AUTOINC;
    return true;
  case ENG_NAT_MONEY:
    type = ENG_FLD_FLOAT;
    sub = ENG_SUB_MONEY;
    return true;
  case ENG_NAT_NUMBER: type = ENG_FLD_FLOAT; return true;
  case ENG_NAT_LOGICAL: type = ENG_FLD_BOOL; return true;
  case ENG_NAT_TIME: type = ENG_FLD_TIME; return true;
  case ENG_NAT_TIMESTAMP: type = ENG_FLD_TIMESTAMP; return true;
  case ENG_NAT_BCD: type = ENG_FLD_BCD; return true;
  case ENG_NAT_BYTES: type = ENG_FLD_BYTES; return true;
  case ENG_NAT_MEMO:
    type = ENG_FLD_BLOB;
    sub = ENG_SUB_MEMO;
    return true;
  case ENG_NAT_BINARY:
    type = ENG_FLD_BLOB;
    sub = ENG_SUB_BINARY;
    return true;
  case ENG_NAT_FMTMEMO:
    type = ENG_FLD_BLOB;
    sub = ENG_SUB_FMTMEMO;
    return true;
  case ENG_NAT_OLE:
    type = ENG_FLD_BLOB;
    sub = ENG_SUB_OLEOBJ;
    return true;
  case ENG_NAT_GRAPHIC:
    type = ENG_FLD_BLOB;
    sub = ENG_SUB_GRAPHIC;
    return true;
  default: return false;
  }
}

/* Lowest table level that can hold a field of this type. */
int levelNeeded(const FieldSpec &f) {
  switch (f.type) {
  case ENG_FLD_ZSTRING:
  case ENG_FLD_DATE:
  case ENG_FLD_INT16: return 3;
  case ENG_FLD_FLOAT: return 3;
  case ENG_FLD_BLOB: return 4;
  default: return 5;
  }
}

/* Bytes the DOS-level record form gives a field. */
int dosRecordBytes(const FieldSpec &f) {
  switch (f.type) {
  case ENG_FLD_ZSTRING: return f.size;
  case ENG_FLD_DATE: return 4;
  case ENG_FLD_INT16: return 2;
  case ENG_FLD_FLOAT: return 8;
  case ENG_FLD_BLOB: return 10 + f.size;
  default: return 8;
  }
}

/* Whether a field description is one a native table holds:
 * ENGERR_INVALIDFIELDTYPE when not.  Create and open apply the same rule,
 * so a damaged descriptor (a text of 65535 bytes, a memo of -1) never
 * reaches the cursor's record layout. */
ENGRESULT checkField(const FieldSpec &f) {
  if (physOf(f) == 0) return ENGERR_INVALIDFIELDTYPE;
  if (f.type == ENG_FLD_ZSTRING && (f.size < 1 || f.size > 255)) return ENGERR_INVALIDFIELDTYPE;
  if (f.type == ENG_FLD_BCD && (f.size < 1 || f.size > 32 || f.decimals > f.size))
    return ENGERR_INVALIDFIELDTYPE;
  if (f.type == ENG_FLD_BYTES && (f.size < 1 || f.size > 255)) return ENGERR_INVALIDFIELDTYPE;
  if (f.type == ENG_FLD_BLOB && f.size > 240) return ENGERR_INVALIDFIELDTYPE;
  return ENGERR_NONE;
}

bool storedAsInteger(uint16_t type) {
  return type == ENG_FLD_INT16 || type == ENG_FLD_INT32 || type == ENG_FLD_BOOL || type == ENG_FLD_DATE ||
         type == ENG_FLD_TIME || type == ENG_FLD_UINT16 || type == ENG_FLD_UINT32;
}
bool storedAsReal(uint16_t type) {
  return type == ENG_FLD_FLOAT || type == ENG_FLD_TIMESTAMP || type == ENG_FLD_FLOATIEEE;
}

/* Binds a value; a blob is copied unless `kept` says the value outlives the
 * statement's next step. */
void bindValue(sqlite3_stmt *s, int col, const FieldSpec &f, const Value &v, bool kept = false) {
  if (v.blank) {
    sqlite3_bind_null(s, col);
  } else if (storedAsInteger(f.type)) {
    int64_t x = 0;
    switch (f.type) {
    case ENG_FLD_INT16:
    case ENG_FLD_BOOL: {
      int16_t y = 0;
      std::memcpy(&y, v.data.data(), std::min<size_t>(2, v.data.size()));
      x = y;
      break;
    }
    case ENG_FLD_UINT16: {
      uint16_t y = 0;
      std::memcpy(&y, v.data.data(), std::min<size_t>(2, v.data.size()));
      x = y;
      break;
    }
    case ENG_FLD_INT32:
    case ENG_FLD_DATE: {
      int32_t y = 0;
      std::memcpy(&y, v.data.data(), std::min<size_t>(4, v.data.size()));
      x = y;
      break;
    }
    default: {
      uint32_t y = 0;
      std::memcpy(&y, v.data.data(), std::min<size_t>(4, v.data.size()));
      x = y;
    }
    }
    sqlite3_bind_int64(s, col, x);
  } else if (storedAsReal(f.type)) {
    double d = 0;
    std::memcpy(&d, v.data.data(), std::min<size_t>(8, v.data.size()));
    sqlite3_bind_double(s, col, d);
  } else {
    sqlite3_bind_blob(s, col, v.data.data(), static_cast<int>(v.data.size()),
                      kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
  }
}

/* Sets a value's bytes in place: a value read again (a window's reused row)
 * keeps its storage. */
void setBytes(std::string &d, const void *p, size_t n) {
  if (d.size() != n) d.resize(n);
  if (n) std::memcpy(d.data(), p, n);
}
/* A number of N bytes: the copy at its width, in place once the value has it. */
template <size_t N> void setFixed(std::string &d, const void *p) {
  if (d.size() != N) d.resize(N);
  std::memcpy(d.data(), p, N);
}

/* How a field's column becomes a value, from its logical type. */
enum ColumnForm : uint8_t { kColInt16, kColInt32, kColReal, kColBytes };

ColumnForm columnForm(uint16_t type) {
  if (storedAsInteger(type))
    return type == ENG_FLD_INT16 || type == ENG_FLD_BOOL || type == ENG_FLD_UINT16 ? kColInt16 : kColInt32;
  return storedAsReal(type) ? kColReal : kColBytes;
}

void columnAs(sqlite3_stmt *s, int col, uint8_t form, Value &v) {
  /* One column call, then the value's own accessors (which check nothing
   * more): a walk reads every column of every record through here. */
  sqlite3_value *x = sqlite3_column_value(s, col);
  if (sqlite3_value_type(x) == SQLITE_NULL) {
    v.blank = true;
    v.data.clear();
    return;
  }
  v.blank = false;
  switch (form) {
  case kColInt16: {
    int16_t y = static_cast<int16_t>(sqlite3_value_int64(x));
    setFixed<2>(v.data, &y);
    return;
  }
  case kColInt32: {
    int32_t y = static_cast<int32_t>(sqlite3_value_int64(x));
    setFixed<4>(v.data, &y);
    return;
  }
  case kColReal: {
    double d = sqlite3_value_double(x);
    setFixed<8>(v.data, &d);
    return;
  }
  default: {
    const void *p = sqlite3_value_blob(x);
    int n = sqlite3_value_bytes(x);
    setBytes(v.data, p ? p : "", p ? static_cast<size_t>(n) : 0);
  }
  }
}

void columnValue(sqlite3_stmt *s, int col, const FieldSpec &f, Value &v) {
  columnAs(s, col, columnForm(f.type), v);
}

} // namespace

void bindNativeValue(sqlite3_stmt *s, int col, const FieldSpec &f, const Value &v) {
  bindValue(s, col, f, v);
}
void nativeColumnValue(sqlite3_stmt *s, int col, const FieldSpec &f, Value &v) { columnValue(s, col, f, v); }

NativeColumns::NativeColumns(const std::vector<FieldSpec> &fields) {
  for (const FieldSpec &f : fields) forms_.push_back(columnForm(f.type));
}

void NativeColumns::read(sqlite3_stmt *s, int first, Row &row) const {
  if (row.size() != forms_.size()) row.resize(forms_.size());
  for (size_t i = 0; i < forms_.size(); ++i) columnAs(s, first + static_cast<int>(i), forms_[i], row[i]);
}

namespace {

/* An order of the file read only after the appends a batch keeps waiting
 * are in the file, so a cursor sees every record it wrote. */
class SettledOrder : public FileOrder {
 public:
  SettledOrder(FileOrder *order, std::function<ENGRESULT()> settle)
      : order_(order), settle_(std::move(settle)) {}
  ENGRESULT read(const std::vector<OrderRead> &parts, std::vector<std::vector<OrderRow>> &out) override {
    if (ENGRESULT r = settle_()) return r;
    return order_->read(parts, out);
  }
  ENGRESULT count(const OrderCut &cut, bool forward, uint64_t &n) override {
    if (ENGRESULT r = settle_()) return r;
    return order_->count(cut, forward, n);
  }

 private:
  FileOrder *order_;
  std::function<ENGRESULT()> settle_;
};

class NativeFile : public TableFile {
 private:
 public:
  ~NativeFile() override {
    sqlite3_finalize(readStmt_);
    /* The orders' statements go before the connection. */
    filtered_.clear();
    settled_.clear();
    keyOrders_.clear();
    byName_.clear(); /* holds the orders too: else their statements keep the connection open */
    physical_.reset();
    hold_.reset();
    sqlite3_finalize(insertStmt_);
    sqlite3_finalize(batchInsertStmt_);
    sqlite3_finalize(setInsertStmt_);
    sqlite3_finalize(updateStmt_);
    sqlite3_close(db_);
  }

  ENGRESULT open(const std::string &path, bool readOnly) {
    readOnly_ = readOnly;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return ENGERR_FILELOCKED;
    sqlite3_busy_timeout(db_, 5000);
    registerCollations(db_);
    hold_ = std::make_unique<ReadHold>(db_); /* it maps the file (ReadHold::preferMapping) */
    header_ = headerMap(path);
    if (ENGRESULT r = readMeta()) return r;
    if (ENGRESULT r = readFields()) return r;
    for (const FieldSpec &f : fields_) hasAutoInc_ = hasAutoInc_ || f.physType == ENG_NAT_AUTOINC;
    if (ENGRESULT r = readIndexes()) return r;
    if (ENGRESULT r = readChecks(db_, fields_.size(), checks_)) return r;
    openLog();
    openKeys();
    std::string cols;
    std::string qs;
    std::string sets;
    for (size_t i = 0; i < fields_.size(); ++i) {
      cols += (i ? ", c" : "c") + std::to_string(i + 1);
      qs += i ? ", ?" : "?";
      sets += (i ? ", c" : "c") + std::to_string(i + 1) + "=?";
    }
    cols_ = cols;
    if (sqlite3_prepare_v2(db_, ("SELECT " + cols + " FROM kv_records WHERE rid=?").c_str(), -1, &readStmt_,
                           nullptr) != SQLITE_OK)
      return ENGERR_INVALIDRECSTRUCT;
    {
      Stmt st;
      if (sqlite3_prepare_v2(db_, "SELECT sql FROM sqlite_master WHERE type='table' AND name='kv_records'",
                             -1, &st.s, nullptr) != SQLITE_OK ||
          sqlite3_step(st.s) != SQLITE_ROW)
        return ENGERR_INVALIDRECSTRUCT;
      const unsigned char *t = sqlite3_column_text(st.s, 0);
      std::string sql = t ? reinterpret_cast<const char *>(t) : "";
      for (char &ch : sql) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      keepHighWater_ = sql.find("AUTOINCREMENT") == std::string::npos;
    }
    if (!readOnly) {
      /* Without AUTOINCREMENT the number comes from the kept high-water mark
       * in the same statement, so two writers cannot take the same one. */
      std::string insert = keepHighWater_ ? "INSERT INTO kv_records(rid, " + cols +
                                                ") VALUES((SELECT MAX(COALESCE(MAX(rid), 0), " + kLastRec +
                                                ") + 1 FROM kv_records), " + qs + ")"
                                          : "INSERT INTO kv_records(" + cols + ") VALUES(" + qs + ")";
      sqlite3_prepare_v2(db_, insert.c_str(), -1, &insertStmt_, nullptr);
      sqlite3_prepare_v2(db_, ("INSERT INTO kv_records(rid, " + cols + ") VALUES(?, " + qs + ")").c_str(), -1,
                         &batchInsertStmt_, nullptr);
      sqlite3_prepare_v2(db_, ("UPDATE kv_records SET " + sets + " WHERE rid=?").c_str(), -1, &updateStmt_,
                         nullptr);
    }
    return ENGERR_NONE;
  }

  /* Whether the change log and its three triggers are in the file. */
  bool logPresent() {
    Stmt st;
    if (sqlite3_prepare_v2(db_,
                           "SELECT count(*) FROM sqlite_master WHERE (type='table' AND name='kv_log') OR "
                           "(type='trigger' AND name IN ('kv_log_ins', 'kv_log_upd', 'kv_log_del'))",
                           -1, &st.s, nullptr) != SQLITE_OK ||
        sqlite3_step(st.s) != SQLITE_ROW)
      return false;
    return sqlite3_column_int(st.s, 0) == 4;
  }

  /* A writer adds a missing log and prunes a long one; without a log (a
   * read-only open of an old file, a busy file) orders are rebuilt. */
  void openLog() {
    hasLog_ = logPresent();
    if (readOnly_) return;
    if (!hasLog_) {
      hasLog_ = exec(db_, std::string("BEGIN IMMEDIATE;") + kLogSchema + "COMMIT;");
      if (!hasLog_) exec(db_, "ROLLBACK");
      return;
    }
    /* Two subqueries: max and min of one select would scan the log. */
    Stmt st;
    if (sqlite3_prepare_v2(db_, "SELECT (SELECT max(seq) FROM kv_log) - (SELECT min(seq) FROM kv_log)", -1,
                           &st.s, nullptr) == SQLITE_OK &&
        sqlite3_step(st.s) == SQLITE_ROW && sqlite3_column_int64(st.s, 0) > 2 * kLogKeep) {
      sqlite3_reset(st.s);
      exec(db_,
           "DELETE FROM kv_log WHERE seq <= (SELECT max(seq) FROM kv_log) - " + std::to_string(kLogKeep));
    }
  }

  /* The file's index of every key (native_order.h): a writer adds a
   * missing one (once, for files written before) and makes again one of
   * another statement (another driver's order); without one the engine
   * keeps the key's order itself. */
  void openKeys() {
    lastOrder_ = nullptr;
    settled_.clear();
    physical_ = makeNativeOrder(db_, *hold_, fields_, nullptr);
    const ENGLDOBJ *ld = tableLd(ld_);
    for (const IndexSpec &ix : indexes_) {
      KeyIndexDef def;
      if (!keyIndexDef(fields_, ix.fields, ix.caseInsensitive, ix.descending, ld, def)) continue;
      KeyOrder spec{ix.fields, ix.caseInsensitive, ix.descending, nullptr, def};
      auto have = byName_.find(def.name);
      if (have != byName_.end()) {
        spec.order = have->second;
        keyOrders_.push_back(spec);
        continue;
      }
      std::string stored;
      bool present = false, exists = false;
      {
        Stmt st;
        if (sqlite3_prepare_v2(db_, "SELECT sql FROM sqlite_master WHERE type='index' AND name=?", -1, &st.s,
                               nullptr) == SQLITE_OK &&
            sqlite3_bind_text(st.s, 1, def.name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(st.s) == SQLITE_ROW) {
          exists = true;
          present = textColumn(st.s, 0, stored) && stored == def.create;
        }
      }
      if (!present && !readOnly_) {
        present = exec(db_, "BEGIN IMMEDIATE;" + (exists ? "DROP INDEX " + def.name + ";" : std::string()) +
                                def.create + ";COMMIT;");
        if (!present) exec(db_, "ROLLBACK");
      }
      if (!present) continue;
      auto order = std::shared_ptr<FileOrder>(makeNativeOrder(db_, *hold_, fields_, &def));
      byName_[def.name] = order;
      spec.order = order;
      keyOrders_.push_back(spec);
    }
  }

  FileOrder *fileOrder(const std::vector<uint16_t> &keyFields, bool caseInsensitive,
                       bool descending) override {
    /* Asked at every step of a cursor: the last answer is kept. */
    if (lastOrder_ && lastCi_ == caseInsensitive && lastDesc_ == descending && sameFields(keyFields))
      return lastOrder_;
    FileOrder *order = physical_.get();
    if (!keyFields.empty()) {
      order = nullptr;
      for (const KeyOrder &k : keyOrders_)
        if (k.fields == keyFields && k.caseInsensitive == caseInsensitive && k.descending == descending)
          order = k.order.get();
    }
    if (!order) return nullptr;
    std::unique_ptr<SettledOrder> &settled = settled_[order];
    if (!settled) settled = std::make_unique<SettledOrder>(order, [this] { return settlePending(); });
    lastFields_ = keyFields;
    lastCi_ = caseInsensitive;
    lastDesc_ = descending;
    lastOrder_ = settled.get();
    return lastOrder_;
  }

  /* Whether the key fields are the last asked for (compared in place: a
   * key has a field or two). */
  bool sameFields(const std::vector<uint16_t> &keyFields) const {
    if (lastFields_.size() != keyFields.size()) return false;
    for (size_t i = 0; i < keyFields.size(); ++i)
      if (lastFields_[i] != keyFields[i]) return false;
    return true;
  }

  /* Orders under a cursor's compiled filters: one per order and filter,
   * made at the first ask and kept while a cursor holds the filter (those
   * of filters no cursor holds go when the next one is made). */
  FileOrder *filteredOrder(const std::vector<uint16_t> &keyFields, bool caseInsensitive, bool descending,
                           const std::shared_ptr<const SqlFilter> &filter) override {
    if (!filter) return nullptr;
    const KeyIndexDef *def = nullptr;
    FileOrder *base = physical_.get();
    if (!keyFields.empty()) {
      base = nullptr;
      for (const KeyOrder &k : keyOrders_)
        if (k.fields == keyFields && k.caseInsensitive == caseInsensitive && k.descending == descending) {
          base = k.order.get();
          def = &k.def;
        }
    }
    if (!base) return nullptr;
    auto key = std::make_pair(base, filter->serial);
    auto it = filtered_.find(key);
    if (it != filtered_.end()) return it->second.settled.get();
    for (auto e = filtered_.begin(); e != filtered_.end();)
      e = e->second.filter.expired() ? filtered_.erase(e) : std::next(e);
    if (!filterFunctions_) registerFilterFunctions(db_);
    filterFunctions_ = true;
    FilteredOrder &f = filtered_[key];
    f.filter = filter;
    if (!filterPrepares(db_, *filter)) return nullptr; /* the engine evaluates it */
    f.order = makeNativeOrder(db_, *hold_, fields_, def, filter.get());
    f.settled = std::make_unique<SettledOrder>(f.order.get(), [this] { return settlePending(); });
    return f.settled.get();
  }

  /* The log's triggers on this connection (prepared statements are
   * prepared again with the setting). */
  void setLogging(bool on) {
    int was = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, &was);
  }

  /* The log's position: the last sequence number it gave out (0 before
   * the first), and its first kept entry (last + 1 when empty).  A mark is
   * the position + 1, so that 0 says "no log". */
  bool logRange(uint64_t &last, uint64_t &first) {
    Stmt st;
    if (sqlite3_prepare_v2(db_,
                           "SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name='kv_log'), 0), "
                           "(SELECT min(seq) FROM kv_log)",
                           -1, &st.s, nullptr) != SQLITE_OK ||
        sqlite3_step(st.s) != SQLITE_ROW)
      return false;
    last = static_cast<uint64_t>(sqlite3_column_int64(st.s, 0));
    first = sqlite3_column_type(st.s, 1) == SQLITE_INTEGER
                ? static_cast<uint64_t>(sqlite3_column_int64(st.s, 1))
                : last + 1;
    return true;
  }
  bool logMark(uint64_t &mark) {
    uint64_t last, first;
    if (!logRange(last, first)) return false;
    mark = last + 1;
    return true;
  }

  /* kv_meta: the format mark first, then level and language driver. */
  ENGRESULT readMeta() {
    Stmt st;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv_meta", -1, &st.s, nullptr) != SQLITE_OK)
      return ENGERR_INVALIDRECSTRUCT;
    bool formatOk = false;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      std::string k, v;
      if (!textColumn(st.s, 0, k)) return ENGERR_INVALIDRECSTRUCT; /* a row without key */
      bool hasValue = textColumn(st.s, 1, v);
      if (k == "format") formatOk = hasValue && v == kFormat;
      if (k == "level") {
        if (!hasValue || (v != "3" && v != "4" && v != "5" && v != "7")) return ENGERR_INVALIDRECSTRUCT;
        level_ = static_cast<uint16_t>(v[0] - '0');
      }
      if (k == "ld") ld_ = hasValue ? v : std::string();
      if (k == kMetaPwSalt) pwSalt_ = v;
      if (k == kMetaPwHash) pwHash_ = v;
    }
    bool pwOk = (pwSalt_.empty() && pwHash_.empty()) || passwordRecordValid(pwSalt_, pwHash_);
    return rc == SQLITE_DONE && formatOk && pwOk ? ENGERR_NONE : ENGERR_INVALIDRECSTRUCT;
  }

  /* kv_fields: numbered 1..n without gaps, each a description checkField
   * accepts. */
  ENGRESULT readFields() {
    Stmt st;
    if (sqlite3_prepare_v2(db_,
                           "SELECT num, name, type, subtype, size, decimals, phys, physSize FROM "
                           "kv_fields ORDER BY num",
                           -1, &st.s, nullptr) != SQLITE_OK)
      return ENGERR_INVALIDRECSTRUCT;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      FieldSpec f;
      int64_t num, type, sub, size, dec, phys, physSize;
      if (!intColumn(st.s, 0, 1, 255, num) || num != static_cast<int64_t>(fields_.size()) + 1 ||
          !textColumn(st.s, 1, f.name) || f.name.empty() || !intColumn(st.s, 2, 1, ENG_FLD_LOCKINFO, type) ||
          !intColumn(st.s, 3, 0, 0xFFFF, sub) || !intColumn(st.s, 4, 0, 0xFFFF, size) ||
          !intColumn(st.s, 5, 0, 0xFFFF, dec) || !intColumn(st.s, 6, 0, 0xFFFF, phys) ||
          !intColumn(st.s, 7, 0, 0xFFFF, physSize))
        return ENGERR_INVALIDRECSTRUCT;
      f.type = static_cast<uint16_t>(type);
      f.subType = static_cast<uint16_t>(sub);
      f.size = static_cast<uint16_t>(size);
      f.decimals = static_cast<uint16_t>(dec);
      f.physType = static_cast<uint16_t>(phys);
      f.physSize = static_cast<uint16_t>(physSize);
      if (checkField(f) || physOf(f) != f.physType) return ENGERR_INVALIDRECSTRUCT;
      fields_.push_back(f);
    }
    return rc == SQLITE_DONE && !fields_.empty() ? ENGERR_NONE : ENGERR_INVALIDRECSTRUCT;
  }

  /* kv_indexes: each on one or more existing fields. */
  ENGRESULT readIndexes() {
    Stmt st;
    if (sqlite3_prepare_v2(db_,
                           "SELECT id, name, prim, uniq, descend, ci, fields FROM kv_indexes ORDER BY id", -1,
                           &st.s, nullptr) != SQLITE_OK)
      return ENGERR_INVALIDRECSTRUCT;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      IndexSpec ix;
      int64_t id, flag[4];
      std::string list;
      if (!intColumn(st.s, 0, 0, 0xFFFF, id) || !textColumn(st.s, 6, list)) return ENGERR_INVALIDRECSTRUCT;
      for (int k = 0; k < 4; ++k)
        if (!intColumn(st.s, 2 + k, 0, 1, flag[k])) return ENGERR_INVALIDRECSTRUCT;
      ix.id = static_cast<uint16_t>(id);
      textColumn(st.s, 1, ix.name); /* a secondary index may be unnamed */
      ix.primary = flag[0] != 0;
      ix.unique = flag[1] != 0;
      ix.descending = flag[2] != 0;
      ix.caseInsensitive = flag[3] != 0;
      size_t p = 0;
      while (p < list.size()) {
        size_t e = list.find(',', p);
        if (e == std::string::npos) e = list.size();
        std::string item = list.substr(p, e - p);
        if (item.empty() || item.size() > 3 || item.find_first_not_of("0123456789") != std::string::npos)
          return ENGERR_INVALIDRECSTRUCT;
        int num = std::atoi(item.c_str());
        if (num < 1 || num > static_cast<int>(fields_.size())) return ENGERR_INVALIDRECSTRUCT;
        ix.fields.push_back(static_cast<uint16_t>(num));
        p = e + 1;
      }
      if (ix.fields.empty() || ix.fields.size() > kMaxKeyFields) return ENGERR_INVALIDRECSTRUCT;
      indexes_.push_back(ix);
    }
    return rc == SQLITE_DONE ? ENGERR_NONE : ENGERR_INVALIDRECSTRUCT;
  }

  const std::vector<FieldSpec> &fields() const override { return fields_; }
  std::vector<IndexSpec> indexes() const override { return indexes_; }
  uint16_t level() const override { return level_; }
  std::string ldName() const override { return ld_; }
  bool passwordRecord(std::string &saltHex, std::string &hashHex) const override {
    saltHex = pwSalt_;
    hashHex = pwHash_;
    return !pwHash_.empty();
  }
  const std::vector<VCHKDESC> &checks() const override { return checks_; }

  uint32_t recordCount() override {
    settlePending();
    Stmt st;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM kv_records", -1, &st.s, nullptr);
    return sqlite3_step(st.s) == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(st.s, 0)) : 0;
  }

  ENGRESULT records(std::vector<uint32_t> &out) override {
    out.clear();
    if (ENGRESULT r = settlePending()) return r;
    Stmt st;
    sqlite3_prepare_v2(db_, "SELECT rid FROM kv_records ORDER BY rid", -1, &st.s, nullptr);
    while (sqlite3_step(st.s) == SQLITE_ROW)
      out.push_back(static_cast<uint32_t>(sqlite3_column_int64(st.s, 0)));
    return ENGERR_NONE;
  }

  ENGRESULT scan(const std::function<ENGRESULT(uint32_t, const Row &, bool)> &fn) override {
    if (ENGRESULT r = settlePending()) return r;
    hold_->preferMapping(false); /* a pass over the file */
    Stmt st;
    if (sqlite3_prepare_v2(db_, ("SELECT rid, " + cols_ + " FROM kv_records ORDER BY rid").c_str(), -1, &st.s,
                           nullptr) != SQLITE_OK)
      return ENGERR_INVALIDRECSTRUCT;
    Row row(fields_.size());
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      for (size_t i = 0; i < fields_.size(); ++i)
        columnValue(st.s, static_cast<int>(i + 1), fields_[i], row[i]);
      ENGRESULT r = fn(static_cast<uint32_t>(sqlite3_column_int64(st.s, 0)), row, false);
      if (r) return r;
    }
    return rc == SQLITE_DONE ? ENGERR_NONE : ENGERR_LOCKED;
  }

  /* The scan and the log position in one read transaction (a savepoint,
   * so it nests in an open batch). */
  ENGRESULT scanEntriesMarked(const EntryFn &fn, uint64_t &mark) override {
    mark = 0;
    if (!hasLog_) return scanEntries(fn);
    if (!exec(db_, "SAVEPOINT kv_scan")) return ENGERR_LOCKED;
    ENGRESULT r = logMark(mark) ? scanEntries(fn) : ENGRESULT{ENGERR_LOCKED};
    exec(db_, "RELEASE kv_scan");
    if (r) mark = 0;
    return r;
  }

  bool changesSince(uint64_t mark, std::vector<uint32_t> &recNos, uint64_t &now) override {
    recNos.clear();
    if (!hasLog_ || mark == 0 || settlePending()) return false;
    if (!exec(db_, "SAVEPOINT kv_changes")) return false;
    uint64_t pos = mark - 1, last = 0, first = 0;
    /* The log must still reach back to the position: every entry after it
     * kept (the first kept one at most pos + 1). */
    bool ok = logRange(last, first) && last >= pos && (last == pos || first <= pos + 1);
    now = last + 1;
    if (ok && last > pos) {
      Stmt st;
      ok = sqlite3_prepare_v2(db_, "SELECT DISTINCT rid FROM kv_log WHERE seq > ?", -1, &st.s, nullptr) ==
           SQLITE_OK;
      if (ok) {
        sqlite3_bind_int64(st.s, 1, static_cast<sqlite3_int64>(pos));
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
          int64_t rid = sqlite3_column_int64(st.s, 0);
          if (rid <= 0) break; /* a batch: anything may have changed */
          recNos.push_back(static_cast<uint32_t>(rid));
        }
        ok = rc == SQLITE_DONE;
      }
    }
    exec(db_, "RELEASE kv_changes");
    return ok;
  }

  ENGRESULT read(uint32_t recNo, Row &row, bool &deleted) override {
    deleted = false;
    if (ENGRESULT r = settlePending()) return r;
    sqlite3_reset(readStmt_);
    sqlite3_bind_int64(readStmt_, 1, recNo);
    int rc = sqlite3_step(readStmt_);
    if (rc == SQLITE_DONE) {
      sqlite3_reset(readStmt_);
      return ENGERR_RECDELETED;
    }
    if (rc != SQLITE_ROW) {
      sqlite3_reset(readStmt_);
      return ENGERR_LOCKED;
    }
    row.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i)
      columnValue(readStmt_, static_cast<int>(i), fields_[i], row[i]);
    sqlite3_reset(readStmt_);
    return ENGERR_NONE;
  }

  ENGRESULT append(const Row &rowIn, uint32_t &recNo) override {
    if (readOnly_ || !insertStmt_) return ENGERR_FILELOCKED;
    endAllReads();
    lastAppendExact_ = false;
    /* Only a row whose auto-increment field is blank is copied, to take the
     * next number. */
    Row numbered;
    const Row *row = &rowIn;
    if (hasAutoInc_ || rowIn.size() < fields_.size()) {
      numbered = rowIn;
      numbered.resize(fields_.size());
      if (!numberAutoIncrements(numbered)) return ENGERR_LOCKED;
      row = &numbered;
    }
    bool exact = row == &rowIn;
    for (size_t i = 0; exact && i < fields_.size(); ++i) exact = !storedAsNull((*row)[i], fields_[i]);
    /* In a batch the file is ours alone: the records are numbered here and
     * wait to go into the file several to a statement. */
    if (inBatch_ && batchInsertStmt_ && !hasAutoInc_) {
      if (ENGRESULT r = pendingFailure_) return r;
      if (!batchNextRid_ && !nextRecordNumber(batchNextRid_)) return ENGERR_LOCKED;
      if (pending_.size() < kPendingRows) pending_.resize(kPendingRows);
      Row &slot = pending_[pendingCount_++];
      slot.resize(fields_.size());
      for (size_t i = 0; i < fields_.size(); ++i) {
        slot[i].blank = (*row)[i].blank;
        slot[i].data.assign((*row)[i].data);
      }
      recNo = static_cast<uint32_t>(batchNextRid_++);
      lastAppendExact_ = exact;
      countOwnWrite();
      return pendingCount_ == kPendingRows ? settlePending() : ENGRESULT{ENGERR_NONE};
    }
    if (ENGRESULT r = settlePending()) return r;
    sqlite3_reset(insertStmt_);
    for (size_t i = 0; i < fields_.size(); ++i)
      bindValue(insertStmt_, static_cast<int>(i + 1), fields_[i], (*row)[i]);
    int rc = sqlite3_step(insertStmt_);
    sqlite3_reset(insertStmt_);
    if (rc != SQLITE_DONE) return writeFailure(db_, rc);
    recNo = static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
    lastAppendExact_ = exact;
    countOwnWrite();
    return ENGERR_NONE;
  }

  /* A NaN is stored as NULL: such a value reads back blank. */
  static bool storedAsNull(const Value &v, const FieldSpec &f) {
    if (v.blank || !storedAsReal(f.type)) return false;
    double d = 0;
    std::memcpy(&d, v.data.data(), std::min<size_t>(8, v.data.size()));
    return std::isnan(d);
  }

  /* Writes the appends waiting in the batch into the file: a full set in
   * one statement, fewer one by one.  A failure stays with the batch (every
   * later write and its commit report it). */
  ENGRESULT settlePending() {
    if (pendingFailure_ || pendingCount_ == 0) return pendingFailure_;
    const size_t n = pendingCount_;
    pendingCount_ = 0;
    const int64_t first = batchNextRid_ - static_cast<int64_t>(n);
    const int per = static_cast<int>(fields_.size()) + 1;
    auto bindRow = [&](sqlite3_stmt *st, size_t k, int at) {
      sqlite3_bind_int64(st, at, first + static_cast<int64_t>(k));
      for (size_t i = 0; i < fields_.size(); ++i)
        bindValue(st, at + 1 + static_cast<int>(i), fields_[i], pending_[k][i], true); /* kept: pending_ */
    };
    auto step = [&](sqlite3_stmt *st) {
      int rc = sqlite3_step(st);
      sqlite3_reset(st);
      if (rc != SQLITE_DONE) pendingFailure_ = writeFailure(db_, rc);
      return rc == SQLITE_DONE;
    };
    if (n == kPendingRows && pendingInsertStmt()) {
      for (size_t k = 0; k < n; ++k) bindRow(setInsertStmt_, k, 1 + static_cast<int>(k) * per);
      step(setInsertStmt_);
      return pendingFailure_;
    }
    for (size_t k = 0; k < n && !pendingFailure_; ++k) {
      bindRow(batchInsertStmt_, k, 1);
      step(batchInsertStmt_);
    }
    return pendingFailure_;
  }

  /* The statement that inserts kPendingRows records (prepared on first use;
   * false when the records have too many fields for one statement). */
  bool pendingInsertStmt() {
    if (setInsertStmt_) return true;
    const size_t per = fields_.size() + 1;
    if (per * kPendingRows > static_cast<size_t>(sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1)))
      return false;
    std::string tuple = "(?";
    for (size_t i = 0; i < fields_.size(); ++i) tuple += ", ?";
    tuple += ")";
    std::string sql = "INSERT INTO kv_records(rid, " + cols_ + ") VALUES" + tuple;
    for (size_t k = 1; k < kPendingRows; ++k) sql += ", " + tuple;
    return sqlite3_prepare_v2(db_, sql.c_str(), -1, &setInsertStmt_, nullptr) == SQLITE_OK;
  }

  /* The last appended record reads back as it was given (no number was
   * filled in, no NaN stored as NULL). */
  bool appendsAsGiven() const override { return lastAppendExact_; }

  /* Fills blank auto-increment fields with the next number of the field. */
  bool numberAutoIncrements(Row &row) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].physType != ENG_NAT_AUTOINC || !row[i].blank) continue;
      Stmt st;
      if (sqlite3_prepare_v2(
              db_, ("SELECT COALESCE(MAX(c" + std::to_string(i + 1) + "),0)+1 FROM kv_records").c_str(), -1,
              &st.s, nullptr) != SQLITE_OK)
        return false;
      int32_t next = sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int(st.s, 0) : 1;
      row[i].blank = false;
      row[i].data.assign(reinterpret_cast<const char *>(&next), 4);
    }
    return true;
  }

  /* The number the next appended record takes: never one a deleted record
   * had (the file's AUTOINCREMENT sequence, else its kept high-water mark). */
  bool nextRecordNumber(int64_t &next) {
    const std::string highest =
        keepHighWater_ ? kLastRec : "COALESCE((SELECT seq FROM sqlite_sequence WHERE name='kv_records'), 0)";
    Stmt st;
    if (sqlite3_prepare_v2(db_,
                           ("SELECT MAX(COALESCE(MAX(rid), 0), " + highest + ") + 1 FROM kv_records").c_str(),
                           -1, &st.s, nullptr) != SQLITE_OK ||
        sqlite3_step(st.s) != SQLITE_ROW)
      return false;
    next = sqlite3_column_int64(st.s, 0);
    return next > 0;
  }

  ENGRESULT write(uint32_t recNo, const Row &row) override {
    if (readOnly_ || !updateStmt_) return ENGERR_FILELOCKED;
    endAllReads();
    if (ENGRESULT r = settlePending()) return r;
    sqlite3_reset(updateStmt_);
    for (size_t i = 0; i < fields_.size(); ++i)
      bindValue(updateStmt_, static_cast<int>(i + 1), fields_[i], i < row.size() ? row[i] : Value());
    sqlite3_bind_int64(updateStmt_, static_cast<int>(fields_.size() + 1), recNo);
    int rc = sqlite3_step(updateStmt_);
    sqlite3_reset(updateStmt_);
    if (rc != SQLITE_DONE) return writeFailure(db_, rc);
    if (sqlite3_changes(db_) == 0) return ENGERR_RECDELETED;
    countOwnWrite();
    return ENGERR_NONE;
  }

  ENGRESULT remove(uint32_t recNo) override {
    if (readOnly_) return ENGERR_FILELOCKED;
    endAllReads();
    if (ENGRESULT r = settlePending()) return r;
    if (keepHighWater_) return removeKeepingHighWater(recNo);
    Stmt st;
    sqlite3_prepare_v2(db_, "DELETE FROM kv_records WHERE rid=?", -1, &st.s, nullptr);
    sqlite3_bind_int64(st.s, 1, recNo);
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_DONE) return writeFailure(db_, rc);
    if (sqlite3_changes(db_) == 0) return ENGERR_RECDELETED;
    countOwnWrite();
    return ENGERR_NONE;
  }

  /* Delete in a file without AUTOINCREMENT: the record and the raised
   * high-water mark go together or not at all. */
  ENGRESULT removeKeepingHighWater(uint32_t recNo) {
    if (sqlite3_exec(db_, "SAVEPOINT kv_remove", nullptr, nullptr, nullptr) != SQLITE_OK)
      return ENGERR_LOCKED;
    auto undo = [&](ENGRESULT code) {
      sqlite3_exec(db_, "ROLLBACK TO kv_remove; RELEASE kv_remove", nullptr, nullptr, nullptr);
      hold_->forgetCounts();
      return code;
    };
    int rc;
    {
      Stmt st;
      sqlite3_prepare_v2(db_, "DELETE FROM kv_records WHERE rid=?", -1, &st.s, nullptr);
      sqlite3_bind_int64(st.s, 1, recNo);
      rc = sqlite3_step(st.s);
      if (rc != SQLITE_DONE) return undo(writeFailure(db_, rc));
      if (sqlite3_changes(db_) == 0) return undo(ENGERR_RECDELETED);
    }
    {
      Stmt st;
      sqlite3_prepare_v2(db_,
                         (std::string("INSERT OR REPLACE INTO kv_meta VALUES('lastrec', CAST(MAX(?, ") +
                          kLastRec + ") AS TEXT))")
                             .c_str(),
                         -1, &st.s, nullptr);
      sqlite3_bind_int64(st.s, 1, recNo);
      rc = sqlite3_step(st.s);
      if (rc != SQLITE_DONE) return undo(writeFailure(db_, rc));
    }
    if (sqlite3_exec(db_, "RELEASE kv_remove", nullptr, nullptr, nullptr) != SQLITE_OK)
      return undo(ENGERR_LOCKED);
    countOwnWrite();
    return ENGERR_NONE;
  }

  ENGRESULT beginBatch() override {
    if (readOnly_ || inBatch_) return ENGERR_NONE;
    endAllReads();
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return ENGERR_LOCKED;
    inBatch_ = true;
    batchWrites_ = 0;
    batchNextRid_ = 0;
    pendingCount_ = 0;
    pendingFailure_ = ENGERR_NONE;
    setLogging(false);
    return ENGERR_NONE;
  }

  ENGRESULT endBatch(bool commit) override {
    if (!inBatch_) return ENGERR_NONE;
    /* Appends that could not be written drop the whole batch. */
    ENGRESULT unwritten = commit ? settlePending() : ENGRESULT{ENGERR_NONE};
    if (unwritten) commit = false;
    pendingCount_ = 0;
    pendingFailure_ = ENGERR_NONE;
    if (commit && batchWrites_ && hasLog_) exec(db_, "INSERT INTO kv_log(rid) VALUES(0)");
    setLogging(true);
    int rc = sqlite3_exec(db_, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    /* (A failed write may have ended the transaction already: then the
     * rollback finds none, and the write's failure is the one to report.) */
    ENGRESULT failed = unwritten         ? unwritten
                       : rc == SQLITE_OK ? ENGRESULT{ENGERR_NONE}
                                         : writeFailure(db_, rc);
    if (rc != SQLITE_OK && commit) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      rc = SQLITE_ABORT;
    }
    inBatch_ = false;
    batchNextRid_ = 0;
    /* The batch was one commit of the file, so it counts once. */
    if (rc == SQLITE_OK && commit && batchWrites_) ++ownWrites_;
    batchWrites_ = 0;
    return failed;
  }

  uint64_t changeStamp() override {
    /* The file change counter of the database header (bytes 24-27) moves
     * with every commit, of any connection or process; reading it takes
     * one read through SQLite's own file and no lock, where a query would
     * start a read transaction.  (A descriptor of our own on the file would
     * drop SQLite's locks when closed.)
     * Own commits are counted as well. */
    uint8_t h[4] = {0, 0, 0, 0};
    uint64_t v = 0;
    if (header_) {
      const volatile uint8_t *p = header_ + 24;
      h[0] = p[0];
      h[1] = p[1];
      h[2] = p[2];
      h[3] = p[3];
      v = (uint64_t(h[0]) << 24) | (uint64_t(h[1]) << 16) | (uint64_t(h[2]) << 8) | h[3];
    } else {
      if (!dbFile_) sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &dbFile_);
      if (dbFile_ && dbFile_->pMethods && dbFile_->pMethods->xRead(dbFile_, h, 4, 24) == SQLITE_OK)
        v = (uint64_t(h[0]) << 24) | (uint64_t(h[1]) << 16) | (uint64_t(h[2]) << 8) | h[3];
    }
    return (v << 32) | (ownWrites_ & 0xFFFFFFFFu);
  }

  /* Each own commit moves the file's change counter by one and the own
   * count by one; any other difference is another connection's commit. */
  bool ownChangesOnly(uint64_t before, uint64_t after) override {
    uint32_t counter = static_cast<uint32_t>(after >> 32) - static_cast<uint32_t>(before >> 32);
    uint32_t own = static_cast<uint32_t>(after) - static_cast<uint32_t>(before);
    return counter == own;
  }

  ENGRESULT readBlob(uint32_t recNo, uint16_t field, std::string &out) override {
    if (field < 1 || field > fields_.size()) return ENGERR_INVALIDPARAM;
    if (ENGRESULT r = settlePending()) return r;
    Stmt st;
    sqlite3_prepare_v2(db_, ("SELECT c" + std::to_string(field) + " FROM kv_records WHERE rid=?").c_str(), -1,
                       &st.s, nullptr);
    sqlite3_bind_int64(st.s, 1, recNo);
    if (sqlite3_step(st.s) != SQLITE_ROW) return ENGERR_RECDELETED;
    const void *p = sqlite3_column_blob(st.s, 0);
    out.assign(static_cast<const char *>(p ? p : ""), sqlite3_column_bytes(st.s, 0));
    return ENGERR_NONE;
  }

 private:
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *readStmt_ = nullptr, *insertStmt_ = nullptr, *updateStmt_ = nullptr;
  std::unique_ptr<ReadHold> hold_;      /* the read transaction kept between reads */
  std::unique_ptr<FileOrder> physical_; /* by row id */
  /* The file's orders of keys; orders of one index are shared. */
  struct KeyOrder {
    std::vector<uint16_t> fields;
    bool caseInsensitive, descending;
    std::shared_ptr<FileOrder> order;
    KeyIndexDef def;
  };
  std::vector<KeyOrder> keyOrders_;
  std::map<std::string, std::shared_ptr<FileOrder>> byName_;
  std::map<FileOrder *, std::unique_ptr<SettledOrder>> settled_; /* the orders as cursors see them */
  struct FilteredOrder {
    std::weak_ptr<const SqlFilter> filter;
    std::unique_ptr<FileOrder> order;
    std::unique_ptr<SettledOrder> settled; /* null: the connection refused the condition */
  };
  std::map<std::pair<FileOrder *, uint64_t>, FilteredOrder> filtered_; /* by order and filter serial */
  bool filterFunctions_ = false;                                       /* registered on the connection */
  /* fileOrder's last question and answer (one of settled_'s; null: none) */
  std::vector<uint16_t> lastFields_;
  bool lastCi_ = false, lastDesc_ = false;
  FileOrder *lastOrder_ = nullptr;
  sqlite3_file *dbFile_ = nullptr;  /* SQLite's own file, for the change counter */
  const uint8_t *header_ = nullptr; /* mapped first page of the file */
  std::vector<FieldSpec> fields_;
  std::vector<IndexSpec> indexes_;
  std::string cols_;
  uint16_t level_ = 7;
  std::string ld_;
  bool readOnly_ = false;
  bool keepHighWater_ = false;               /* file without AUTOINCREMENT: "lastrec" in kv_meta */
  std::string pwSalt_, pwHash_;              /* master password's salt and hash, empty: none */
  std::vector<VCHKDESC> checks_;             /* validity checks in field order */
  bool hasLog_ = false;                      /* kv_log and its triggers are in the file */
  uint64_t ownWrites_ = 0;                   /* own commits of the file since it was opened */
  bool inBatch_ = false;                     /* a bulk-write transaction is open */
  sqlite3_stmt *batchInsertStmt_ = nullptr;  /* an insert with its record number, in a batch */
  sqlite3_stmt *setInsertStmt_ = nullptr;    /* the same for kPendingRows records at once */
  int64_t batchNextRid_ = 0;                 /* the next record number in the batch (0: not yet asked) */
  static constexpr size_t kPendingRows = 32; /* appends of a batch written by one statement */
  std::vector<Row> pending_;                 /* appends of the batch not yet in the file (reused rows) */
  size_t pendingCount_ = 0;                  /* how many of pending_ wait; numbered up to batchNextRid_ */
  ENGRESULT pendingFailure_ = ENGERR_NONE;   /* their write failed: the batch cannot commit */
  bool hasAutoInc_ = false;                  /* a field numbers itself */
  bool lastAppendExact_ = false;             /* see appendsAsGiven */
  uint64_t batchWrites_ = 0;                 /* writes inside the open batch */

  void countOwnWrite() {
    if (inBatch_)
      ++batchWrites_;
    else
      ++ownWrites_;
  }
};

bool nativeFieldNameOk(const std::string &name) {
  if (name.empty() || name.size() > 25 || name[0] == ' ') return false;
  for (unsigned char c : name)
    if (c < 0x20 || std::strchr("[]{}()\"", c)) return false;
  if (name.find("->") != std::string::npos) return false;
  if (name == "#") return false;
  return true;
}

class NativeDriver : public TableDriver {
 public:
  const char *name() const override { return ENG_DRV_NATIVE; }
  const char *extension() const override { return "DB"; }
  bool fieldNameOk(const std::string &name) const override { return nativeFieldNameOk(name); }

  ENGRESULT create(const TableSpec &spec, bool overwrite) override {
    if (spec.fields.empty()) return ENGERR_INVALIDRECSTRUCT;
    std::set<std::string> names;
    for (const FieldSpec &f : spec.fields) {
      if (!nativeFieldNameOk(f.name)) return ENGERR_INVALIDFIELDNAME;
      std::string up;
      for (unsigned char c : f.name) up += static_cast<char>(upper1252(c));
      if (!names.insert(up).second) return ENGERR_INVALIDFIELDNAME;
      if (ENGRESULT r = checkField(f)) return r;
    }
    int level = spec.level ? spec.level : cfg::defaultNativeLevel();
    if (level != 3 && level != 4 && level != 5 && level != 7) return ENGERR_INVALIDOPTION;
    bool keyed = false;
    for (const IndexSpec &ix : spec.indexes) keyed = keyed || ix.primary;
    if (level <= 4) {
      int bytes = 0;
      for (const FieldSpec &f : spec.fields) {
        if (levelNeeded(f) > level) return ENGERR_TOOMANYFIELDS;
        bytes += dosRecordBytes(f);
      }
      if (spec.fields.size() > 255 || bytes > (keyed ? 1350 : 4000)) return ENGERR_TOOMANYFIELDS;
    } else if (spec.fields.size() > 255) {
      return ENGERR_TOOMANYFIELDS;
    }
    for (const IndexSpec &ix : spec.indexes) {
      if (ix.fields.empty()) return ENGERR_INVALIDPARAM; /* native indexes are on fields */
      for (uint16_t k : ix.fields)
        if (k < 1 || k > spec.fields.size()) return ENGERR_INVALIDPARAM;
    }

    std::error_code ec;
    if (fs::exists(spec.path, ec) && !overwrite) return ENGERR_FILEEXISTS;
    std::string tmp = spec.path + ".new-" + std::to_string(getpid());
    fs::remove(tmp, ec);
    sqlite3 *db = nullptr;
    auto fail = [&](ENGRESULT code) {
      sqlite3_close(db);
      fs::remove(tmp, ec);
      return code;
    };
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      return fail(ENGERR_DIRLOCKED);
    registerCollations(db);
    std::string sql = "BEGIN;"
                      "CREATE TABLE kv_meta(key TEXT PRIMARY KEY, value TEXT);"
                      "CREATE TABLE kv_fields(num INTEGER PRIMARY KEY, name BLOB, type INT, subtype INT, "
                      "size INT, decimals INT, phys INT, physSize INT);"
                      "CREATE TABLE kv_indexes(id INTEGER PRIMARY KEY, name TEXT, prim INT, uniq INT, "
                      "descend INT, ci INT, fields TEXT);";
    std::string cols;
    for (size_t i = 0; i < spec.fields.size(); ++i) cols += ", c" + std::to_string(i + 1);
    sql += "CREATE TABLE kv_records(rid INTEGER PRIMARY KEY AUTOINCREMENT" + cols + ");";
    sql += kLogSchema;
    std::set<std::string> keyIndexes;
    for (const IndexSpec &ix : spec.indexes) {
      KeyIndexDef def;
      if (keyIndexDef(spec.fields, ix.fields, ix.caseInsensitive, ix.descending, tableLd(spec.ldName), def) &&
          keyIndexes.insert(def.name).second)
        sql += def.create + ";";
    }
    if (!exec(db, sql)) return fail(ENGERR_DIRLOCKED);
    {
      Stmt st;
      sqlite3_prepare_v2(db, "INSERT INTO kv_meta VALUES(?, ?)", -1, &st.s, nullptr);
      const std::pair<std::string, std::string> meta[] = {
          {"format", kFormat}, {"level", std::to_string(level)}, {"ld", spec.ldName}};
      for (auto &kv : meta) {
        sqlite3_reset(st.s);
        sqlite3_bind_text(st.s, 1, kv.first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.s, 2, kv.second.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st.s) != SQLITE_DONE) return fail(ENGERR_DIRLOCKED);
      }
    }
    {
      Stmt st;
      sqlite3_prepare_v2(db, "INSERT INTO kv_fields VALUES(?, ?, ?, ?, ?, ?, ?, ?)", -1, &st.s, nullptr);
      for (size_t i = 0; i < spec.fields.size(); ++i) {
        const FieldSpec &f = spec.fields[i];
        sqlite3_reset(st.s);
        sqlite3_bind_int(st.s, 1, static_cast<int>(i + 1));
        sqlite3_bind_blob(st.s, 2, f.name.data(), static_cast<int>(f.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st.s, 3, f.type);
        sqlite3_bind_int(st.s, 4, f.subType);
        sqlite3_bind_int(st.s, 5, f.size);
        sqlite3_bind_int(st.s, 6, f.decimals);
        sqlite3_bind_int(st.s, 7, physOf(f));
        sqlite3_bind_int(st.s, 8, f.size);
        if (sqlite3_step(st.s) != SQLITE_DONE) return fail(ENGERR_DIRLOCKED);
      }
    }
    {
      Stmt st;
      sqlite3_prepare_v2(db, "INSERT INTO kv_indexes VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &st.s, nullptr);
      uint16_t nextId = 1;
      for (const IndexSpec &ix : spec.indexes) {
        std::string list;
        for (uint16_t k : ix.fields) list += (list.empty() ? "" : ",") + std::to_string(k);
        sqlite3_reset(st.s);
        sqlite3_bind_int(st.s, 1, ix.primary ? 0 : nextId++);
        sqlite3_bind_text(st.s, 2, ix.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st.s, 3, ix.primary);
        sqlite3_bind_int(st.s, 4, ix.primary || ix.unique);
        sqlite3_bind_int(st.s, 5, ix.descending);
        sqlite3_bind_int(st.s, 6, ix.caseInsensitive);
        sqlite3_bind_text(st.s, 7, list.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st.s) != SQLITE_DONE) return fail(ENGERR_INVALIDPARAM);
      }
    }
    if (!storePassword(db, spec.password) || !storeChecks(db, spec.checks)) return fail(ENGERR_DIRLOCKED);
    if (!exec(db, "COMMIT;")) return fail(ENGERR_DIRLOCKED);
    sqlite3_close(db);
    db = nullptr;
    fs::rename(tmp, spec.path, ec);
    if (ec) return fail(ENGERR_DIRLOCKED);
    return ENGERR_NONE;
  }

  ENGRESULT open(const std::string &path, const OpenOptions &options,
                 std::unique_ptr<TableFile> &out) override {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return ENGERR_NOSUCHTABLE;
    auto f = std::make_unique<NativeFile>();
    ENGRESULT r = f->open(path, options.readOnly);
    if (r) return r;
    out = std::move(f);
    return ENGERR_NONE;
  }

  ENGRESULT remove(const std::string &path) override {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return ENGERR_NOSUCHTABLE;
    fs::remove(path, ec);
    fs::remove(path + ".LCK", ec);
    return ec ? ENGERR_FILELOCKED : ENGERR_NONE;
  }

  ENGRESULT toPhysical(const FLDDESC &logical, FLDDESC &physical) const override {
    FieldSpec f;
    f.type = logical.type;
    f.subType = logical.subType;
    uint16_t phys = physOf(f);
    if (!phys) return ENGERR_INVALIDFIELDTYPE;
    physical = logical;
    physical.type = phys;
    physical.subType = 0;
    return ENGERR_NONE;
  }

  ENGRESULT toLogical(const FLDDESC &physical, FLDDESC &logical) const override {
    uint16_t type, sub;
    if (!logicalOf(physical.type, type, sub)) return ENGERR_INVALIDFIELDTYPE;
    logical = physical;
    logical.type = type;
    logical.subType = sub;
    return ENGERR_NONE;
  }
};

} // namespace

ENG_REGISTER_DRIVER(NativeDriver);

} // namespace kavro
