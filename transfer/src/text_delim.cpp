// Delimited text import and export. The import scans the file for the
// field count and types (text_scan.cpp), creates the table and lets the
// engine copy the file into it through its text driver in one call; the
// export lets the engine copy the table's exportable fields into a new
// text file. No record is moved by this library's own code.
//
// Neither direction harms what exists when it fails: a new table is built
// under a temporary name beside the target and takes the target's name
// only once every record is in; an export writes a temporary file beside
// the target and renames it over the target when complete. The file's
// text (ANSI or OEM as the request says) is converted to and from the
// table's code page on the way; the engine's text driver copies bytes.
#include "internal.h"
#include "textfiles.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace tran {

std::string TextDriverName(const TransferRequest *r) {
  std::string s = ENG_DRV_ASCII;
  s += '-';
  if (r->quote) s += r->quote;
  s += '-';
  s += r->separator;
  return s;
}

uint16_t SelectExportFields(uint16_t kind, uint16_t count, const FLDDESC *source, FLDDESC *out,
                            uint16_t *outCount, uint16_t *fieldMap) {
  static const uint16_t kNative[] = {1,      2,      4,      5,      6,      7,      8,
                                     10,     11,     0x0101, 0x0102, 0x0103, 0x0104, 0x0105,
                                     0x010B, 0x010C, 0x010D, 0x010E, 0x010F, 0x0111};
  static const uint16_t kDbase[] = {1, 2, 4, 7, 8, 0x0201, 0x0202, 0x0204, 0x0205, 0x0206};
  if (kind != TTK_NATIVE && kind != TTK_DBASE) return SRVERR_FAILED;
  uint16_t n = 0;
  for (uint16_t i = 0; i < count; ++i) {
    bool ok = false;
    if (kind == TTK_NATIVE) {
      for (uint16_t t : kNative) ok = ok || source[i].type == t;
    } else {
      for (uint16_t t : kDbase) ok = ok || source[i].type == t;
    }
    if (!ok) continue;
    out[n] = source[i];
    fieldMap[n] = uint16_t(i + 1);
    ++n;
  }
  *outCount = n;
  return 0;
}

namespace {

// Opens the text file and the table on one database and gives the text
// cursor the layout of the table's fields (converted to the text driver).
struct TextCopy {
  TransferRequest *r;
  Db db;
  Cur text, table;
  std::string tableName, tableDrv;
  bool locked = false;
  std::vector<FLDDESC> tableDescs;
  CURPROPS tableProps{}, textProps{};
  uint16_t textCp = kAnsiCodePage, tableCp = kAnsiCodePage; // of the file and of the table

  // The members close the cursors, then the database.
  ~TextCopy() {
    if (locked) LockTable(db.h, tableName, tableDrv, 0);
  }

  // The table first: its language driver decides the code page the text
  // must be in before the engine reads it.
  uint16_t openTable(const std::string &tablePath, const std::string &tableDriver) {
    tableName = toEngine(tablePath);
    tableDrv = tableDriver;
    if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.h))
      return post2(r, rc, TE_DBOPEN);
    // The table is opened shared and then locked for the copy: the lock
    // keeps other writers out while allowing our own cursor to write.
    if (uint16_t rc = EngOpenTable(db.h, tableName.c_str(), tableDrv.empty() ? nullptr : tableDrv.c_str(),
                                   nullptr, nullptr, 0, ENG_OPEN_READWRITE, ENG_SHARE_SHARED, ENG_XLT_FIELD,
                                   0, nullptr, &table.h))
      return post2(r, rc, TE_TABLEOPEN);
    ENGLD ld = nullptr;
    if (EngCursorLd(table.h, &ld)) ld = nullptr;
    textCp = textCodePage(r, ld);
    tableCp = tableCodePage(ld);
    if (uint16_t rc = LockTable(db.h, tableName, tableDrv, ENG_WRITELOCK)) return post(r, rc);
    locked = true;
    if (uint16_t rc = EngGetCurProps(table.h, &tableProps)) return post2(r, rc, TE_CURPROPS);
    tableDescs.assign(size_t(tableProps.fieldCount) + 1, FLDDESC{});
    if (uint16_t rc = EngGetFieldDescs(table.h, tableDescs.data())) return post2(r, rc, TE_FIELDDESCS);
    tableDescs.resize(tableProps.fieldCount);
    return 0;
  }

  // The text file, in the table's code page by then.
  uint16_t openText(const std::string &textPath, const std::string &textDrv) {
    std::string textName = toEngine(textPath);
    if (uint16_t rc =
            EngOpenTable(db.h, textName.c_str(), textDrv.c_str(), nullptr, nullptr, 0, ENG_OPEN_READWRITE,
                         ENG_SHARE_EXCLUSIVE, ENG_XLT_FIELD, 0, nullptr, &text.h))
      return post2(r, rc, TE_TABLEOPEN);
    if (uint16_t rc = EngGetCurProps(text.h, &textProps)) return post2(r, rc, TE_CURPROPS);
    return 0;
  }

  // Text layout from descriptors of the table (logical types).
  uint16_t layout(const std::string &textDrv, const FLDDESC *descs, uint16_t count) {
    std::vector<FLDDESC> conv(count ? count : 1);
    if (uint16_t rc = EngConvertFieldDescs("", textDrv.c_str(), count, descs, conv.data()))
      return post2(r, rc, TE_FIELDDESCS);
    if (uint16_t rc = EngSetFieldLayout(text.h, count, conv.data())) return post2(r, rc, TE_FIELDDESCS);
    return 0;
  }

  uint16_t toStart() {
    if (uint16_t rc = EngMoveToStart(text.h)) return post2(r, rc, TE_TOSTART);
    if (uint16_t rc = EngMoveToStart(table.h)) return post2(r, rc, TE_TOSTART);
    return 0;
  }

  // Closes both cursors (the text driver writes its file at the close).
  uint16_t close() {
    if (locked) LockTable(db.h, tableName, tableDrv, 0);
    locked = false;
    uint16_t rc = 0;
    if (text.h && (rc = EngCloseCursor(&text.h)) != 0) post(r, rc);
    text.h = nullptr;
    if (table.h) EngCloseCursor(&table.h);
    table.h = nullptr;
    return rc;
  }
};

} // namespace

uint16_t MoveTextIntoTable(TransferRequest *r, const std::string &tablePath, const std::string &tableDriver) {
  std::string filePath;
  if (uint16_t rc = fullPath(r, r->fileName, &filePath)) return rc;
  if (!pathValid(filePath)) return post(r, TE_FILENAME);
  std::string textDrv = TextDriverName(r);
  TextCopy copy{r};
  if (uint16_t rc = copy.openTable(tablePath, tableDriver)) return rc;
  // The engine copies text as it is: a file in another code page than the
  // table's goes through a converted copy.
  TempFile converted;
  std::string source = filePath;
  if (copy.textCp != copy.tableCp) {
    RecodeLoss loss;
    if (!converted.makeBeside(tablePath, "txt") ||
        !recodeFile(filePath, converted.path(), copy.textCp, copy.tableCp, &loss))
      return loss.line ? postLackingChar(r, loss.line, "", loss.byte, copy.textCp, copy.tableCp)
                       : post(r, TE_FILEREAD);
    source = converted.path();
  }
  if (uint16_t rc = copy.openText(source, textDrv)) return rc;
  if (uint16_t rc = copy.layout(textDrv, copy.tableDescs.data(), uint16_t(copy.tableDescs.size()))) return rc;
  if (uint16_t rc = copy.toStart()) return rc;
  uint32_t copied = 0, failed = 0;
  if (uint16_t rc = EngCopyRecords(copy.text.h, copy.table.h, 0, nullptr, nullptr, 0, &copied, &failed, 1))
    return post(r, rc);
  copy.close();
  // Lines the engine could not take are reported; the others are in.
  postSkipped(r, failed);
  return 0;
}

uint16_t CreateImportTable(TransferRequest *r, FLDDESC *descs, uint16_t count, const std::string &tablePath,
                           const std::string &createPath) {
  std::string drv = tableDriver(r, tablePath, false);
  Db db;
  if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.h))
    return post2(r, rc, TE_DBOPEN);
  ENGTABLEDESC desc{};
  std::string name = toEngine(createPath);
  std::strncpy(desc.tableName, name.c_str(), sizeof desc.tableName - 1);
  std::strncpy(desc.driverType, drv.c_str(), sizeof desc.driverType - 1);
  std::vector<uint16_t> ops(count, 1);
  std::vector<FLDDESC> eng(descs, descs + count);
  toEngineDescs(eng.data(), count);
  desc.fieldCount = count;
  desc.fieldOps = ops.data();
  desc.fields = eng.data();
  if (uint16_t rc = createImportTable(db.h, desc, createPath, drv)) return post2(r, rc, TE_TABLECREATE);
  return 0;
}

namespace {

uint16_t importDelimited(TransferRequest *r) {
  std::string tablePath;
  if (!r->append) {
    FLDDESC *descs = nullptr;
    uint16_t count = 0;
    if (uint16_t rc = ScanDelimitedText(r, &descs, &count)) return post(r, rc);
    uint16_t rc = importTablePath(r, &tablePath);
    if (!rc) rc = checkExistingTable(r, tablePath);
    if (rc) {
      SrvFree(descs);
      return rc;
    }
    NewTable target(tablePath, tableDriver(r, tablePath, false));
    rc = target.prepare() ? CreateImportTable(r, descs, count, tablePath, target.buildPath())
                          : post(r, TE_TABLECREATE);
    SrvFree(descs);
    if (rc) return rc;
    if ((rc = MoveTextIntoTable(r, target.buildPath(), target.driver())) != 0) return rc;
    if (uint16_t rc = target.commit()) return post(r, rc);
    return 0;
  }
  uint16_t rc = importTablePath(r, &tablePath);
  if (!rc) rc = checkExistingTable(r, tablePath);
  if (rc == 1) return 1; // declined: nothing to show
  if (rc) return post(r, rc);
  return MoveTextIntoTable(r, tablePath, tableDriver(r, tablePath, false));
}

} // namespace

uint16_t ImportDelimitedText(TransferRequest *r) {
  if (!r->quote) r->quoteAll = 0;
  // A file in UTF-16 or UTF-8, or with lone CRs, is read from its rewritten
  // copy: the request of the import then names that copy.
  std::string filePath, tablePath;
  if (uint16_t rc = fullPath(r, r->fileName, &filePath)) return rc;
  if (uint16_t rc = importTablePath(r, &tablePath)) return rc;
  TempFile scratch;
  bool rewritten = false;
  TransferRequest copy = *r;
  if (uint16_t rc = PrepareTextInput(&copy, filePath, tablePath, &scratch, &rewritten)) return rc;
  if (!rewritten) return importDelimited(r);
  std::snprintf(copy.fileName, sizeof copy.fileName, "%s", scratch.path().c_str());
  return importDelimited(&copy);
}

uint16_t ExportDelimitedText(TransferRequest *r) {
  std::string filePath, tablePath;
  if (uint16_t rc = exportPaths(r, &filePath, &tablePath)) return rc;
  NewFile out(filePath);
  if (!out.create()) return post(r, TE_TABLECREATE);
  std::string drv = tableDriver(r, tablePath, true);
  std::string textDrv = TextDriverName(r);
  uint16_t textCp = kAnsiCodePage, tableCp = kAnsiCodePage;
  {
    TextCopy copy{r};
    if (uint16_t rc = copy.openTable(tablePath, drv)) return rc;
    if (uint16_t rc = copy.openText(out.buildPath(), textDrv)) return rc;
    textCp = copy.textCp;
    tableCp = copy.tableCp;
    if (r->quoteAll) EngSetProperty(copy.text.h, ENG_PROP_QUOTEALL, 1);
    uint16_t kind = r->tableKind ? r->tableKind : TTK_NATIVE;
    uint16_t n = uint16_t(copy.tableDescs.size());
    std::vector<FLDDESC> sel(n ? n : 1);
    std::vector<uint16_t> map(n ? n : 1), target(n ? n : 1);
    uint16_t selected = 0;
    if (uint16_t rc = SelectExportFields(kind, n, copy.tableDescs.data(), sel.data(), &selected, map.data()))
      return post(r, rc);
    for (uint16_t i = 0; i < selected; ++i) target[i] = uint16_t(i + 1);
    if (uint16_t rc = copy.layout(textDrv, sel.data(), selected)) return rc;
    if (uint16_t rc = copy.toStart()) return rc;
    uint32_t copied = 0, failed = 0;
    if (uint16_t rc = EngCopyRecords(copy.table.h, copy.text.h, selected, map.data(), target.data(), 0,
                                     &copied, &failed, 1))
      return post(r, rc);
    if (uint16_t rc = copy.close()) return rc;
    postSkipped(r, failed);
  }
  // The engine wrote the table's bytes: the file gets its own code page,
  // and a character that page lacks refuses the export.
  RecodeLoss loss;
  if (!out.recode(tableCp, textCp, &loss))
    return loss.line ? postLackingChar(r, loss.line, "", loss.byte, tableCp, textCp) : postFileWrite(r);
  if (!out.commit()) return postFileWrite(r);
  return 0;
}

} // namespace tran
