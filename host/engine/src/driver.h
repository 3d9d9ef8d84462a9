/*
 * driver.h - the engine's internal table-driver interface.
 *
 * A table driver knows one file format: the native "CORVANE" tables (one
 * SQLite file per table), dBASE tables ("DBASE": .DBF with .DBT memos) and
 * delimited or fixed-length text ("ASCIIDRV").  The engine's cursors,
 * indexes, ranges, locks, sessions and change notices sit above this
 * interface; a driver only creates, opens and deletes table files and reads
 * and writes their records by physical record number.
 *
 * Values cross the interface in the engine's logical form (Value below),
 * never in a record-buffer layout, so a driver needs to know nothing about
 * record buffers.  Every record has a record number that stays the same
 * while the file is open (dBASE and text: 1..recordCount() in physical
 * order; native: the row id); records() lists them in physical order.
 *
 * Drivers register themselves at load time with ENG_REGISTER_DRIVER; the
 * engine finds them by driver type name or by file extension.
 *
 * Errors are ENGERR_* codes from eng.h.  A driver never leaves a half-made
 * file behind: a create that fails removes what it wrote, a corrupt file is
 * refused at open (ENGERR_INVALIDRECSTRUCT) and never read past its end.
 */
#ifndef KAVRO_DRIVER_H
#define KAVRO_DRIVER_H

#include <eng.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro {

/*
 * One field value in logical form.  `data` holds, by logical type:
 *   ENG_FLD_ZSTRING   the text bytes (no terminating zero, no padding)
 *   ENG_FLD_INT16     2 bytes little-endian; ENG_FLD_BOOL: int16 0 or 1
 *   ENG_FLD_INT32     4 bytes little-endian (also auto-increment)
 *   ENG_FLD_FLOAT     8-byte IEEE double (also money)
 *   ENG_FLD_BCD       the 34-byte ENGBCD
 *   ENG_FLD_DATE      4-byte ENGDATE; ENG_FLD_TIME: 4-byte ENGTIME
 *   ENG_FLD_TIMESTAMP 8-byte ENGTIMESTAMP (double)
 *   ENG_FLD_BYTES     the bytes
 *   ENG_FLD_BLOB      the whole blob (memo text, graphic, binary ...)
 * A blank value has blank = true and empty data.
 */
struct Value {
  bool blank = true;
  std::string data;
};
using Row = std::vector<Value>;

/* A field as the driver stores it. */
struct FieldSpec {
  std::string name;      /* as stored (table character set) */
  uint16_t type = 0;     /* logical ENG_FLD_* */
  uint16_t subType = 0;  /* ENG_SUB_* or 0 */
  uint16_t size = 0;     /* text width, byte count, BCD precision, dBASE width */
  uint16_t decimals = 0; /* places of numbers and BCD */
  uint16_t physType = 0; /* the driver's own type (ENG_NAT_*, ENG_DBF_* ...) */
  uint16_t physSize = 0; /* the driver's own width (text files: characters) */
  uint16_t offset = 0;   /* text layouts only: 0-based column in the line, 0 =
                                    after the previous field; never a record-buffer offset */
};

/* An index as a driver keeps it (native tables) or describes it (dBASE
 * index files and tags: the engine keeps the order itself). */
struct IndexSpec {
  std::string name; /* index name, or index file name for dBASE */
  std::string tag;  /* dBASE tag, else empty */
  uint16_t id = 0;  /* native: 0 primary, 1.. secondary */
  bool primary = false;
  bool unique = false;
  bool descending = false;
  bool caseInsensitive = false;
  bool maintained = true;
  std::vector<uint16_t> fields; /* 1-based key field numbers */
  std::string expression;       /* dBASE key expression, else empty */
};

/* Everything a create needs. */
struct TableSpec {
  std::string path; /* full path with extension */
  std::vector<FieldSpec> fields;
  std::vector<IndexSpec> indexes;
  uint16_t level = 0;           /* table level; 0: the driver's default */
  std::string ldName;           /* language driver name; empty: default */
  std::string driverType;       /* full driver type as given (ASCIIDRV options) */
  std::string password;         /* native: master password, "" none (only its hash is stored) */
  std::vector<VCHKDESC> checks; /* native: validity checks, one per field that has them */
};

struct OpenOptions {
  bool readOnly = false;
  bool exclusive = false;
  std::string driverType; /* full driver type as given (ASCIIDRV options) */
};

/* What the engine offers drivers: the text order and case rules of the
 * table's language driver, and blob-less comparison of values. */
struct Collation {
  /* <0, 0, >0 like memcmp; caseInsensitive folds by the driver's rules. */
  std::function<int(const std::string &, const std::string &, bool caseInsensitive)> compareText;
};

/* Compares two values of one logical type in key order (blank first). */
int compareValues(uint16_t type, const Value &a, const Value &b, bool caseInsensitive,
                  const Collation &collation);

/*
 * An order a file keeps itself (native tables: an index of the SQLite file)
 * and reads from any point: the records sorted by key fields, then by record
 * number.  A cut is a place between two records of the order:
 *   Start, End                 before the first, after the last record
 *   BeforeKey, AfterKey        before the first record whose first key.size()
 *                              key fields are not before key / after the
 *                              last one whose fields are not after it
 *   BeforeRecord, AfterRecord  just before / after the record (key, recNo),
 *                              key holding every key field; the record need
 *                              not exist
 * Blank key values (blank) sort before every other value, also in
 * descending orders after the reversal: blank first ascending, last
 * descending, as the engine's compareValues does.
 */
struct OrderCut {
  enum Kind : uint8_t { Start, End, BeforeKey, AfterKey, BeforeRecord, AfterRecord };
  Kind kind = Start;
  Row key;
  uint32_t recNo = 0;
};
struct OrderRow {
  uint32_t recNo = 0;
  Row row;               /* the whole record */
  bool keysOnly = false; /* row holds only the key fields' values (the others blank) */
};
/* One part of a read: up to `limit` records after the cut (forward, in
 * order) or before it (backward, the nearest first), the first `skip` of
 * them left out. */
struct OrderRead {
  OrderCut cut;
  bool forward = true;
  uint32_t skip = 0;
  uint32_t limit = 1;
  bool keysOnly = false; /* the key fields and record numbers are enough (read from the index) */
  /* Rows of an earlier read the caller is done with: a read may take them
   * (and the storage of their values) for the records it reads. */
  std::vector<OrderRow> *spare = nullptr;
};
struct SqlFilter; /* filter_sql.h */

class FileOrder {
 public:
  virtual ~FileOrder() = default;
  /* The parts of one read, each into its own list, all at one state of the
   * file (one statement); ENGERR_LOCKED when the file could not be read. */
  virtual ENGRESULT read(const std::vector<OrderRead> &parts, std::vector<std::vector<OrderRow>> &out) = 0;
  /* Number of records before (forward false) or after the cut. */
  virtual ENGRESULT count(const OrderCut &cut, bool forward, uint64_t &n) = 0;
};

/* An open table file. */
class TableFile {
 public:
  virtual ~TableFile() = default;

  virtual const std::vector<FieldSpec> &fields() const = 0;
  virtual std::vector<IndexSpec> indexes() const { return {}; }
  virtual uint16_t level() const { return 0; }
  virtual std::string ldName() const { return {}; }
  /* Records that carry a deleted mark instead of being removed (dBASE). */
  virtual bool softDeletes() const { return false; }
  /* Native tables: the salt and hash of the master password (false: none)
   * and the validity checks, in field order (native_security.h). */
  virtual bool passwordRecord(std::string &saltHex, std::string &hashHex) const { return false; }
  virtual const std::vector<VCHKDESC> &checks() const {
    static const std::vector<VCHKDESC> none;
    return none;
  }

  /* Number of physical records, deleted ones included. */
  virtual uint32_t recordCount() = 0;
  /* The record numbers in physical order (default: 1..recordCount()). */
  virtual ENGRESULT records(std::vector<uint32_t> &out);
  /* Calls fn for every record in physical order (default: records() and
   * read()); stops at the first non-zero result and returns it. */
  virtual ENGRESULT scan(const std::function<ENGRESULT(uint32_t recNo, const Row &row, bool deleted)> &fn);
  /* Like scan, but a record whose values the driver refuses (a text that is
   * no value of its field's type) does not end the walk: fn gets it with
   * blank values in place of the refused ones and the refusal code (else 0),
   * so the record keeps its place in the table and only reading it fails.
   * Default: scan, which refuses nothing. */
  using EntryFn = std::function<ENGRESULT(uint32_t recNo, const Row &row, bool deleted, ENGRESULT refused)>;
  virtual ENGRESULT scanEntries(const EntryFn &fn);
  /* Change log (native tables): scanEntries, also giving the log position
   * the records were read at (0: the file keeps no log); changesSince gives
   * the records inserted, changed or deleted after such a position, each
   * once, and the position now.  False when the file cannot tell (no log,
   * or the log no longer reaches back): the caller reads the whole table. */
  virtual ENGRESULT scanEntriesMarked(const EntryFn &fn, uint64_t &mark) {
    mark = 0;
    return scanEntries(fn);
  }
  virtual bool changesSince(uint64_t mark, std::vector<uint32_t> &recNos, uint64_t &now) { return false; }
  /* The file's own order of these key fields (empty: physical order), or
   * null where the engine keeps the order itself.  Owned by the file; valid
   * while it is open. */
  virtual FileOrder *fileOrder(const std::vector<uint16_t> &keyFields, bool caseInsensitive,
                               bool descending) {
    return nullptr;
  }
  /* The same order holding only the records a cursor's compiled filters
   * pass (filter_sql.h), or null where the file cannot read so (the engine
   * then evaluates the filters itself).  Owned by the file and kept while
   * some cursor holds the filter; valid while the file is open. */
  virtual FileOrder *filteredOrder(const std::vector<uint16_t> &keyFields, bool caseInsensitive,
                                   bool descending, const std::shared_ptr<const SqlFilter> &filter) {
    return nullptr;
  }
  /* Reads record recNo (1-based) into row (one Value per field). */
  virtual ENGRESULT read(uint32_t recNo, Row &row, bool &deleted) = 0;
  /* Appends a record; recNo receives its number. */
  virtual ENGRESULT append(const Row &row, uint32_t &recNo) = 0;
  /* Whether an appended record reads back exactly as given (text files: the
   * row is only formatted into the file), so the engine need not read it. */
  virtual bool appendsAsGiven() const { return false; }
  /* Overwrites record recNo. */
  virtual ENGRESULT write(uint32_t recNo, const Row &row) = 0;
  /* Deletes record recNo: marks it (softDeletes) or removes it. */
  virtual ENGRESULT remove(uint32_t recNo) = 0;
  /* Clears the deleted mark; ENGERR_NOTSUPPORTED without soft deletes. */
  virtual ENGRESULT undelete(uint32_t recNo) { return ENGERR_NOTSUPPORTED; }

  /* A value that changes whenever the file's records change, whoever
   * changed them (this or another process). */
  virtual uint64_t changeStamp() = 0;
  /* Whether the stamp moved from `before` to `after` by this process's own
   * writes only (default: assumed so). */
  virtual bool ownChangesOnly(uint64_t before, uint64_t after) { return true; }
  /* Makes every change durable and visible to other processes. */
  virtual ENGRESULT flush() { return ENGERR_NONE; }
  /* Bulk writes (record copies): the changes between beginBatch and
   * endBatch become durable and visible together, in one commit, instead
   * of one commit per record.  endBatch(false) drops them.  Default: each
   * write stands alone, as without a batch. */
  virtual ENGRESULT beginBatch() { return ENGERR_NONE; }
  virtual ENGRESULT endBatch(bool commit) { return ENGERR_NONE; }

  /* Blob access without reading the whole record (default: via read). */
  virtual ENGRESULT readBlob(uint32_t recNo, uint16_t field, std::string &out);

  /* Text files only: the field layout the caller gives (EngSetFieldLayout). */
  virtual ENGRESULT setLayout(const std::vector<FieldSpec> &layout) { return ENGERR_NOTSUPPORTED; }
};

/* A file format. */
class TableDriver {
 public:
  virtual ~TableDriver() = default;

  /* Driver type name: "CORVANE", "DBASE", "ASCIIDRV". */
  virtual const char *name() const = 0;
  /* Default file extension without the dot: "DB", "DBF", "TXT". */
  virtual const char *extension() const = 0;
  /* 1 when driverType names this driver (may carry options, e.g.
   * "ASCIIDRV" followed by separator and quote characters). */
  virtual bool accepts(const std::string &driverType) const;

  /* Creates a table file; ENGERR_INVALIDFIELDNAME for a refused field
   * name, ENGERR_TOOMANYFIELDS for a description the level cannot take,
   * ENGERR_INVALIDFIELDTYPE for a type the format lacks. */
  virtual ENGRESULT create(const TableSpec &spec, bool overwrite) = 0;
  /* Opens a table file; ENGERR_NOSUCHTABLE when it does not exist. */
  virtual ENGRESULT open(const std::string &path, const OpenOptions &options,
                         std::unique_ptr<TableFile> &out) = 0;
  /* Deletes the table file and its companion files. */
  virtual ENGRESULT remove(const std::string &path) = 0;
  /* Replaces the table at `target` (which need not exist) by the complete
   * table at `source`, so that a process killed at any moment leaves one
   * of the two whole under the target's name.  Default (one file per
   * table): the source is synced and renamed over the target. */
  virtual ENGRESULT replace(const std::string &target, const std::string &source);
  /* Whether a field name is acceptable to this format. */
  virtual bool fieldNameOk(const std::string &name) const { return !name.empty(); }

  /* Physical descriptor (driver's own types) from a logical one and back. */
  virtual ENGRESULT toPhysical(const FLDDESC &logical, FLDDESC &physical) const = 0;
  virtual ENGRESULT toLogical(const FLDDESC &physical, FLDDESC &logical) const = 0;
};

/* Driver registry. */
void registerDriver(std::unique_ptr<TableDriver> driver);
TableDriver *findDriverByName(const std::string &driverType);
TableDriver *findDriverByExtension(const std::string &extension);

#define ENG_REGISTER_DRIVER(Type)                                                                            \
  static const bool engDriverRegistered_##Type __attribute__((used)) =                                       \
      (::kavro::registerDriver(std::make_unique<Type>()), true)

} // namespace kavro

#endif /* KAVRO_DRIVER_H */
