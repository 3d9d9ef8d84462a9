// What the worksheet handlers share: reading the file, hanging a range
// scan's list on the request, turning engine field values into export
// values and import values into field values, building the import's table
// and opening the export's.
#include "wks_shared.h"
#include "textfiles.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace tran {

using namespace cvsheets;

// A type outside the four DOS formats comes back as XLS. ExportWorksheet relies on that: it
// refuses XLS with TE_BADINPUT before it opens the table.
SheetType sheetTypeOf(uint16_t fileType) {
  switch (fileType) {
  case TFT_WT1: return SheetType::WT1;
  case TFT_WKT: return SheetType::WKT;
  case TFT_WK1: return SheetType::WK1;
  case TFT_WKS: return SheetType::WKS;
  default: return SheetType::XLS;
  }
}

// Hands back both the full path and the contents. A failure is already posted when this returns,
// so callers pass the code on without posting it again.
uint16_t readSheetFile(TransferRequest *r, std::string *path, std::vector<uint8_t> *bytes) {
  if (uint16_t rc = fullPath(r, r->fileName, path)) return rc;
  if (!pathValid(*path)) return post(r, TE_FILENAME);
  // Names on disk are UTF-8: the file is read by its native name.
  char native[SRV_MAXPATH * 3];
  // Three bytes per path character leave room for the longest UTF-8 form of a character in the
  // basic plane. A name that cannot be converted is reported like a file that cannot be read.
  if (!SrvPathToNative(path->c_str(), native, sizeof native) || !ReadWholeFile(native, *bytes))
    return post(r, TE_FILEOPEN);
  return 0;
}

// Seeds the scan with the cells already in the request, which may be empty. applyRangeScan later
// fills in just the empty ones, so a range given by the user survives the scan.
uint16_t readSheetForScan(TransferRequest *r, std::vector<uint8_t> *bytes, RangeScan *scan) {
  std::string path;
  if (uint16_t rc = readSheetFile(r, &path, bytes)) return rc;
  scan->first = r->firstCell;
  scan->last = r->lastCell;
  return 0;
}

namespace {

// Cuts the text to the field and terminates it: with a size of 32, a text of 40 bytes keeps its
// first 31. The size must be at least 1, as size - 1 would wrap at zero.
void copyText(char *dst, size_t size, const std::string &s) {
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

// The link is read before its node is freed, and the request's pointer is cleared at the end, so a
// failed allocation in applyRangeScan leaves an empty list and no dangling one.
void freeList(TransferRequest *r) {
  RangeNode *n = r->ranges;
  while (n) {
    RangeNode *next = n->next;
    SrvFree(n);
    n = next;
  }
  r->ranges = nullptr;
}

} // namespace

// Puts a scan's result into the request. The cells are filled first because the head entry of the
// list copies them: it stands for the whole block, under the IDS_NORANGE text, and the named
// ranges follow in scan order. A scan that is not marked as listed leaves the old list alone.
uint16_t applyRangeScan(TransferRequest *r, const RangeScan &scan) {
  if (!r->firstCell[0]) copyText(r->firstCell, sizeof r->firstCell, scan.first);
  if (!r->lastCell[0]) copyText(r->lastCell, sizeof r->lastCell, scan.last);
  if (!scan.listed) return 0;
  freeList(r);
  auto *head = static_cast<RangeNode *>(SrvAlloc(sizeof(RangeNode)));
  if (!head) return post(r, SRVERR_NOMEM);
  copyText(head->name, sizeof head->name, loadString(IDS_NORANGE));
  copyText(head->firstCell, sizeof head->firstCell, r->firstCell);
  copyText(head->lastCell, sizeof head->lastCell, r->lastCell);
  r->ranges = head;
  RangeNode *last = head;
  for (const NamedRange &nr : scan.ranges) {
    auto *node = static_cast<RangeNode *>(SrvAlloc(sizeof(RangeNode)));
    if (!node) continue; /* left out; the scan goes on */
    copyText(node->name, sizeof node->name, nr.name);
    copyText(node->firstCell, sizeof node->firstCell, nr.first);
    copyText(node->lastCell, sizeof node->lastCell, nr.last);
    node->prev = last;
    last->next = node;
    last = node;
  }
  return 0;
}

// Turns the request's cell texts into a block. A silent request has its scan run here first, so
// that empty cell texts are filled before they are parsed.
uint16_t importBlock(TransferRequest *r, uint16_t (*scanRanges)(TransferRequest *), unsigned maxRows,
                     CellRange *block) {
  if (r->silent) {
    if (uint16_t rc = scanRanges(r)) return rc;
  }
  std::string from = r->firstCell, to = r->lastCell;
  if (uint16_t rc = ParseCellRange(from, to, *block)) return post(r, rc);
  // The parsed texts go back before the block is clamped, so the request may still name a last row
  // beyond the one imported.
  std::memcpy(r->firstCell, from.c_str(), std::min(from.size() + 1, sizeof r->firstCell));
  std::memcpy(r->lastCell, to.c_str(), std::min(to.size() + 1, sizeof r->lastCell));
  // Rows count from 0. With maxRows 8192, a block starting at row 8192 is refused, while one from
  // row 10 to row 9000 is cut to end at row 8191.
  if (block->firstRow >= maxRows) return post(r, TE_RANGETOOBIG);
  if (block->lastRow >= maxRows) block->lastRow = uint16_t(maxRows - 1);
  return 0;
}

namespace {

// The first character of a table's text that ANSI lacks (its byte).
bool firstLacking(ENGLD ld, const std::string &s, char *byte) {
  // Converting one character at a time shows which one is lossy; the conversion of the whole text
  // tells just that some character was. A character whose conversion fails is passed over.
  for (char ch : s) {
    char a = 0;
    uint16_t lossy = 0;
    if (EngNativeToAnsi(ld, &a, &ch, 1, &lossy) == 0 && lossy) {
      *byte = ch;
      return true;
    }
  }
  return false;
}

} // namespace

// Reads one field of the record in buf as an export value. An unreadable or blank field gives
// Blank, while a value that was read but cannot be converted or formatted gives Failed. The
// character set matters just for strings, and a null ld leaves their bytes as they are.
ExportValue readFieldValue(ENGCUR c, const FLDDESC &f, const void *buf, ENGLD ld, bool toAnsi,
                           LackingChar *lacking) {
  // The buffer holds at least 512 bytes and grows once the field is longer than 448: a length of
  // 1000 gives 1064. The values below are copied out with memcpy because a byte buffer promises no
  // alignment or type.
  std::vector<uint8_t> v(size_t(f.length) + 64 > 512 ? size_t(f.length) + 64 : 512, 0);
  uint16_t blank = 0;
  if (EngGetFieldValue(c, f.fieldNum, buf, v.data(), &blank) || blank) return ExportValue::Blank();
  char out[128] = {0};
  uint16_t fmt = 0;
  switch (f.type) {
  case ENG_FLD_ZSTRING: {
    std::string s(reinterpret_cast<const char *>(v.data()),
                  strnlen(reinterpret_cast<const char *>(v.data()), v.size()));
    if (toAnsi && ld && !s.empty()) {
      std::string a(s.size() + 1, '\0');
      uint16_t lossy = 0;
      if (EngNativeToAnsi(ld, a.data(), s.c_str(), uint32_t(s.size()), &lossy) == 0) {
        // Only the first lacking character is kept: once found is set, later fields and records
        // that share the same LackingChar do not replace it.
        if (lossy && lacking && !lacking->found) lacking->found = firstLacking(ld, s, &lacking->byte);
        // The conversion keeps one byte per character, so the result is as long as the source; the
        // resize drops the extra byte reserved for a terminator.
        a.resize(s.size());
        s = a;
      }
    }
    return ExportValue::Text(s);
  }
  // Dates leave as their day number; giving the cell a date style is left to the writer.
  case ENG_FLD_DATE: {
    int32_t d;
    std::memcpy(&d, v.data(), 4);
    return ExportValue::Int(d);
  }
  case ENG_FLD_BOOL:
  case ENG_FLD_INT16: {
    int16_t x;
    std::memcpy(&x, v.data(), 2);
    return ExportValue::Int(x);
  }
  case ENG_FLD_UINT16: {
    uint16_t x;
    std::memcpy(&x, v.data(), 2);
    return ExportValue::Int(x);
  }
  case ENG_FLD_INT32: {
    int32_t x;
    std::memcpy(&x, v.data(), 4);
    return ExportValue::Int(x);
  }
  case ENG_FLD_UINT32: {
    uint32_t x;
    std::memcpy(&x, v.data(), 4);
    return ExportValue::Int(x);
  }
  case ENG_FLD_FLOAT: {
    double x;
    std::memcpy(&x, v.data(), 8);
    return ExportValue::Num(x);
  }
  case ENG_FLD_BCD: {
    ENGBCD bcd;
    std::memcpy(&bcd, v.data(), sizeof bcd);
    double x = 0;
    if (EngBcdToDouble(&bcd, &x)) return ExportValue::Failed();
    return ExportValue::Num(x);
  }
  // Times and timestamps become text in the default format, unlike dates, which stay numbers.
  case ENG_FLD_TIME: {
    ENGTIME t;
    std::memcpy(&t, v.data(), 4);
    if (SrvDefaultFormat(SRVFMTKIND_TIME, &fmt) || SrvFormatTime(out, 0, int32_t(t), fmt))
      return ExportValue::Failed();
    return ExportValue::Text(out);
  }
  case ENG_FLD_TIMESTAMP: {
    ENGTIMESTAMP ts;
    std::memcpy(&ts, v.data(), 8);
    if (SrvDefaultFormat(SRVFMTKIND_TIMESTAMP, &fmt) || SrvFormatTimestamp(out, 0, ts, fmt))
      return ExportValue::Failed();
    return ExportValue::Text(out);
  }
  default: return ExportValue::Blank();
  }
}

// Stores an import value in the record buffer, not yet in the table: the caller must still write
// the record. A value the field's type cannot take blanks the field instead of failing, so a
// nonzero result comes from the engine alone.
uint16_t putFieldValue(ENGCUR c, const FLDDESC &f, void *buf, const PutValue &v, ENGLD ld, bool fromAnsi) {
  // A null value pointer is how the engine is told to blank a field.
  auto blankIt = [&] { return EngPutFieldValue(c, f.fieldNum, buf, nullptr); };
  switch (v.kind) {
  case PutValue::Blank: return blankIt();
  case PutValue::Text: {
    if (f.type != ENG_FLD_ZSTRING) return blankIt();
    std::string s = v.text;
    // The text is cut before conversion, which is sound because conversion keeps the byte count. A
    // units1 of 0 means no limit is applied here.
    if (f.units1 && s.size() > f.units1) s.resize(f.units1);
    if (fromAnsi && ld && !s.empty()) {
      std::string n(s.size() + 1, '\0');
      uint16_t lossy = 0;
      if (EngAnsiToNative(ld, n.data(), s.c_str(), uint32_t(s.size()), &lossy) == 0) {
        n.resize(s.size());
        s = n;
      }
    }
    return EngPutFieldValue(c, f.fieldNum, buf, s.c_str());
  }
  case PutValue::Date: {
    if (f.type == ENG_FLD_DATE) {
      ENGDATE d = v.date;
      if (d < 1 || d > SRV_MAXDAY) return blankIt();
      return EngPutFieldValue(c, f.fieldNum, buf, &d);
    }
    if (f.type == ENG_FLD_FLOAT) {
      double x = double(v.date);
      return EngPutFieldValue(c, f.fieldNum, buf, &x);
    }
    return blankIt();
  }
  case PutValue::Integer:
  case PutValue::Double: {
    // Both number kinds go through double, which holds a 32-bit integer exactly, so one set of
    // range checks serves them. NaN and infinity have to go first, since a NaN would pass the
    // comparisons below.
    double x = v.kind == PutValue::Integer ? double(v.integer) : v.number;
    if (!std::isfinite(x)) return blankIt();
    switch (f.type) {
    case ENG_FLD_FLOAT: return EngPutFieldValue(c, f.fieldNum, buf, &x);
    case ENG_FLD_BOOL:
    case ENG_FLD_INT16: {
      // The range is tested before the cast, as converting an out-of-range double to an integer is
      // undefined. The cast drops the fraction: 2.7 is stored as 2, and 0.5 in a logical field
      // becomes false.
      if (x < -32768 || x > 32767) return blankIt();
      int16_t i = int16_t(x);
      if (f.type == ENG_FLD_BOOL) i = i ? 1 : 0;
      return EngPutFieldValue(c, f.fieldNum, buf, &i);
    }
    case ENG_FLD_INT32: {
      if (x < -2147483648.0 || x > 2147483647.0) return blankIt();
      int32_t i = int32_t(x);
      return EngPutFieldValue(c, f.fieldNum, buf, &i);
    }
    case ENG_FLD_DATE: {
      // The upper bound lets a time of day on the last valid day through: SRV_MAXDAY + 0.5 is
      // stored as SRV_MAXDAY. A value of 0.5 is blanked, and 1.75 becomes day 1.
      if (x < 1 || x >= double(SRV_MAXDAY) + 1) return blankIt(); // before it becomes a day number
      ENGDATE d = ENGDATE(x);
      return EngPutFieldValue(c, f.fieldNum, buf, &d);
    }
    // Text fields end here too: a number meant for one must arrive already formatted as
    // PutValue::Text.
    default: return blankIt();
    }
  }
  }
  return blankIt();
}

// Field numbers start at 1 and follow the column order. The import step finds a cell's field by
// its column index, so that order must hold.
std::vector<FLDDESC> columnDescs(const std::vector<ColumnGuess> &cols) {
  std::vector<FLDDESC> d(cols.size());
  for (size_t i = 0; i < cols.size(); ++i) {
    FLDDESC &f = d[i];
    f = FLDDESC{};
    f.fieldNum = uint16_t(i + 1);
    copyText(f.name, sizeof f.name, cols[i].name);
    f.type = cols[i].type;
    f.units1 = cols[i].width;
    f.units2 = cols[i].decimals;
  }
  return d;
}

// Opens the newly built table for filling and leaves a blank record in buf, which fillTable
// inserts once per record. Exclusive access means this cursor must be closed before appendRecords
// opens the same table.
uint16_t ImportTarget::open(const std::string &path, const std::string &driver) {
  if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.h))
    return post2(r, rc, TE_DBOPEN);
  std::string name = toEngine(path);
  if (uint16_t rc =
          EngOpenTable(db.h, name.c_str(), driver.empty() ? nullptr : driver.c_str(), nullptr, nullptr, 0,
                       ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE, ENG_XLT_FIELD, 0, nullptr, &cur.h))
    return post2(r, rc, TE_TABLEOPEN);
  // Without a language driver the import goes on, and putFieldValue then stores text unconverted.
  if (EngCursorLd(cur.h, &ld)) ld = nullptr;
  r->tableLd = ld;
  CURPROPS p{};
  if (uint16_t rc = EngGetCurProps(cur.h, &p)) return post2(r, rc, TE_CURPROPS);
  // One spare descriptor keeps data() valid for a table without fields; it is dropped once the
  // descriptors are read.
  descs.assign(size_t(p.fieldCount) + 1, FLDDESC{});
  if (uint16_t rc = EngGetFieldDescs(cur.h, descs.data())) return post2(r, rc, TE_FIELDDESCS);
  descs.resize(p.fieldCount);
  buf.assign(size_t(p.recordSize) + 16, 0);
  if (uint16_t rc = EngBlankRecord(cur.h, buf.data())) return post2(r, rc, TE_BLANKREC);
  return 0;
}

// The driver is chosen from the final table path, while the table is created under createPath,
// which may be a temporary name.
uint16_t createTableFromDescs(TransferRequest *r, std::vector<FLDDESC> descs, const std::string &tablePath,
                              const std::string &createPath) {
  uint16_t kind = r->tableKind == TTK_DBASE ? TTK_DBASE : TTK_NATIVE;
  DefaultFieldDescs(descs.data(), uint16_t(descs.size()), kind); // its result is not used
  std::string drv = tableDriver(r, tablePath, false);
  Db db;
  if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.h))
    return post2(r, rc, TE_DBOPEN);
  ENGTABLEDESC desc{};
  std::string name = toEngine(createPath);
  // The descriptor starts zeroed, so copying at most size - 1 bytes leaves both names terminated.
  std::strncpy(desc.tableName, name.c_str(), sizeof desc.tableName - 1);
  std::strncpy(desc.driverType, drv.c_str(), sizeof desc.driverType - 1);
  std::vector<uint16_t> ops(descs.size(), 1);
  std::vector<FLDDESC> eng = descs;
  toEngineDescs(eng.data(), uint16_t(eng.size()));
  desc.fieldCount = uint16_t(eng.size());
  // The descriptor just points into ops and eng, so both vectors must live until createImportTable
  // returns.
  desc.fieldOps = ops.data();
  desc.fields = eng.data();
  uint16_t rc = createImportTable(db.h, desc, createPath, drv);
  if (rc == 0) return 0;
  if (r->silent) {
    post(r, rc);
    return rc;
  }
  return post2(r, rc, TE_TABLECREATE);
}

uint16_t writeSheetFile(TransferRequest *r, const std::string &path, const std::vector<uint8_t> &bytes) {
  // Names on disk are UTF-8: the file is written under its native name.
  char native[SRV_MAXPATH * 3];
  if (!SrvPathToNative(path.c_str(), native, sizeof native)) return post(r, TE_FILENAME);
  if (!WriteWholeFile(native, bytes)) return postFileWrite(r);
  return 0;
}

ExportSource::~ExportSource() {
  // The lock is released while the database handle is still open, since members are destroyed
  // after this body. The flag is set after a successful lock, so an open that failed earlier
  // releases nothing.
  if (locked) LockTable(db.h, name, driver, 0);
}

uint16_t ExportSource::open(const std::string &tablePath, size_t maxFields) {
  driver = tableDriver(r, tablePath, true);
  name = toEngine(tablePath);
  if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.h))
    return post2(r, rc, TE_DBOPEN);
  if (uint16_t rc =
          EngOpenTable(db.h, name.c_str(), driver.empty() ? nullptr : driver.c_str(), nullptr, nullptr, 0,
                       ENG_OPEN_READONLY, ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &cur.h))
    return post2(r, rc, TE_TABLEOPEN);
  if (EngCursorLd(cur.h, &ld)) ld = nullptr;
  r->tableLd = ld;
  // The lock comes before the record count, so the count that sizes the sheet is taken under it.
  if (uint16_t rc = LockTable(db.h, name, driver, ENG_WRITELOCK)) return post(r, rc);
  locked = true;
  CURPROPS p{};
  if (uint16_t rc = EngGetCurProps(cur.h, &p)) return post2(r, rc, TE_CURPROPS);
  descs.assign(size_t(p.fieldCount) + 1, FLDDESC{});
  if (uint16_t rc = EngGetFieldDescs(cur.h, descs.data())) return post2(r, rc, TE_FIELDDESCS);
  descs.resize(p.fieldCount);
  // The lock field is looked for in last place only, so this must run before other fields are
  // erased.
  if (!descs.empty() && descs.back().type == ENG_FLD_LOCKINFO) descs.pop_back();
  // A sheet holds no memo or blob: such fields get no column at all (each
  // descriptor keeps its field number, by which its value is read).
  if (!keepBlobs) std::erase_if(descs, [](const FLDDESC &f) { return f.type == ENG_FLD_BLOB; });
  // Checked after the removals, so dropped fields do not count against the limit. If field 3 of 5
  // is a blob, four descriptors remain, numbered 1, 2, 4 and 5; an index into descs is therefore
  // no field number.
  if (descs.size() > maxFields) return post(r, TE_EXPORT256);
  buf.assign(size_t(p.recordSize) + 16, 0);
  if (uint16_t rc = EngBlankRecord(cur.h, buf.data())) return post2(r, rc, TE_BLANKREC);
  if (uint16_t rc = EngRecordCount(cur.h, &records)) return post2(r, rc, TE_RECCOUNT);
  return 0;
}

// The result runs parallel to descs; the export step uses one index for both the values and the
// descriptors.
std::vector<ExportField> ExportSource::fields() const {
  std::vector<ExportField> out;
  for (const FLDDESC &f : descs) out.push_back({f.name, f.type, f.subType});
  return out;
}

// Decides between a new table and an append. A missing table is no error when appending: appendTo
// stays false, and the import creates the table as usual.
uint16_t PrepareImportTarget(TransferRequest *r, const std::string &tablePath, const std::string &driver,
                             bool *appendTo) {
  *appendTo = false;
  if (!r->append) return checkExistingTable(r, tablePath);
  ENGDB db = 0;
  ENGCUR cur = nullptr;
  uint16_t rc = OpenTableChecked(tablePath, driver.empty() ? nullptr : driver.c_str(), &db, &cur);
  if (rc == 0) {
    // The open was just a probe; both handles are closed so that appendRecords can open the table
    // itself later.
    EngCloseCursor(&cur);
    EngCloseDatabase(&db);
    *appendTo = true;
    return 0;
  }
  return rc == ENGERR_NOSUCHTABLE ? 0 : post2(r, rc, TE_DBOPEN);
}

// Texts of cells put into text fields, in the user's default formats.
SheetTextFormats hostTextFormats() {
  // Each formatter looks up the default format at every call and returns an empty text when the
  // lookup or the formatting fails.
  SheetTextFormats f;
  f.date = [](int32_t day) -> std::string {
    uint16_t fmt = 0;
    char out[128] = {0};
    if (SrvDefaultFormat(SRVFMTKIND_DATE, &fmt) || SrvFormatDate(out, 0, day, fmt)) return {};
    return out;
  };
  f.money = [](double d) -> std::string {
    uint16_t fmt = 0;
    char out[128] = {0};
    if (SrvDefaultFormat(SRVFMTKIND_MONEY, &fmt) || SrvFormatNumber(out, 0, d, fmt)) return {};
    return out;
  };
  f.number = [](double d) -> std::string {
    uint16_t fmt = 0;
    char out[128] = {0};
    if (SrvDefaultFormat(SRVFMTKIND_NUMBER, &fmt) || SrvFormatNumber(out, 0, d, fmt)) return {};
    return out;
  };
  return f;
}

// Copies the records of the table built by an import behind those of the
// existing table (fields in order, values converted by the engine).
uint16_t appendRecords(TransferRequest *r, const std::string &from, const std::string &to,
                       const std::string &drv) {
  Db db;
  Cur src, dst;
  const char *d = drv.empty() ? nullptr : drv.c_str();
  if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.h))
    return post2(r, rc, TE_DBOPEN);
  if (uint16_t rc = EngOpenTable(db.h, toEngine(from).c_str(), d, nullptr, nullptr, 0, ENG_OPEN_READONLY,
                                 ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &src.h))
    return post2(r, rc, TE_TABLEOPEN);
  if (uint16_t rc = EngOpenTable(db.h, toEngine(to).c_str(), d, nullptr, nullptr, 0, ENG_OPEN_READWRITE,
                                 ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &dst.h))
    return post2(r, rc, TE_TABLEOPEN);
  // A nonzero failed count still returns 0, so the append counts as done even when some records
  // were left out.
  uint32_t copied = 0, failed = 0;
  if (uint16_t rc = EngCopyRecords(src.h, dst.h, 0, nullptr, nullptr, 0, &copied, &failed, 1))
    return post2(r, rc, TE_INSERT);
  // Records the table could not take are reported; the others are in.
  postSkipped(r, failed);
  return 0;
}

} // namespace tran
