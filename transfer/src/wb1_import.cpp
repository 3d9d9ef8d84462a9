// The notebook import (WB1) and its scan.
//
// ScanNotebook lists a notebook's pages and named blocks and keeps its page
// names and styles in the request. ImportNotebook imports a block that may
// span several pages into one new table: one field per column, typed by a
// scan over the block's cells (the worksheet import's rules, dates and
// currency by the cell's style), and the rows of the block's pages stacked
// page after page into consecutive records. The records are filled cell by
// cell in a cancellable job whose step routine is SOULOFTHEBOOKIM. As with
// the worksheets the table is built under a temporary name and takes the
// target's name only when the job ran to its end without a failure.
//
// Errors: those of the worksheet import, and TE_PASSWORD for a password-
// protected notebook, TE_TOOLITTLEDATA for a cell farther from the current
// record than the engine moves in one step (the import then fails), and
// TE_BADINPUT for a notebook whose objects cannot be read.
#include "wb1_shared.h"
#include "textfiles.h"

#include <cstring>
#include <memory>

using namespace tran;
using namespace cvnotebook;
using cvsheets::TableKind;

namespace {

// Furthest the cursor moves between two cells.
constexpr int64_t kMaxMoveBack = -65536, kMaxMoveForward = 65535;

void copyText(char *dst, size_t size, const std::string &s) {
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

// The state of one import job.
struct NotebookImportJob {
  TransferRequest *r = nullptr;
  std::vector<uint8_t> bytes;
  NbBlock block;        // the data rows of every page (names row left out)
  uint32_t current = 0; // record index of the cursor's record
  uint32_t records = 0; // records made: up to the last one a cell fills
  uint32_t cellsDone = 0;
  uint32_t cellTotal = 0;
  ImportTarget *target = nullptr;
  std::unique_ptr<NbCellStream> cells;
  StyleTable styles;
  bool haveStyles = false;
  cvsheets::SheetTextFormats formats;
  uint16_t failure = 0; // first failure, posted
  bool finished = false;
};

int16_t finish(NotebookImportJob *j) {
  if (!j->finished) {
    j->finished = true;
    if (!j->failure) {
      if (uint16_t rc = EngWriteRecord(j->target->cur.h, j->target->buf.data(), 1))
        j->failure = post2(j->r, rc, TE_FIELDPUT);
    }
  }
  return 100;
}

// Moves the cursor to the record of a cell, writing the record it leaves.
uint16_t moveTo(NotebookImportJob *j, uint32_t index) {
  ImportTarget &t = *j->target;
  const int64_t by = int64_t(index) - int64_t(j->current);
  if (by == 0) return 0;
  if (by < kMaxMoveBack || by > kMaxMoveForward) return post(j->r, TE_TOOLITTLEDATA);
  if (uint16_t rc = EngWriteRecord(t.cur.h, t.buf.data(), 1)) return post2(j->r, rc, TE_FIELDPUT);
  int32_t moved = 0;
  if (uint16_t rc = EngMoveBy(t.cur.h, int32_t(by), ENG_NOLOCK, t.buf.data(), nullptr, &moved))
    return post2(j->r, rc, TE_NEXTRECORD);
  j->current = index;
  return 0;
}

// Names of the columns in the table's character set, then made unique.
void convertNames(std::vector<ColumnGuess> &cols, ENGLD ld, TableKind kind) {
  for (ColumnGuess &c : cols) {
    if (!ld || c.name.empty()) continue;
    std::string n(c.name.size() + 1, '\0');
    uint16_t lossy = 0;
    if (EngAnsiToNative(ld, n.data(), c.name.c_str(), uint32_t(c.name.size()), &lossy) == 0) {
      n.resize(c.name.size());
      c.name = n.substr(0, 31);
    }
  }
  cvsheets::ResolveDuplicateNames(cols, kind);
}

} // namespace

namespace tran {

StyleTable requestStyles(const TransferRequest *r) {
  StyleTable s;
  if (!r->styleTable) return s;
  const auto *p = static_cast<const uint8_t *>(r->styleTable);
  s.resize(kNbMaxStyles);
  for (unsigned i = 0; i < kNbMaxStyles; ++i) s[i] = p[2 * i]; // the low byte of each entry
  return s;
}

std::string ResolvePageLetters(const TransferRequest *r, const std::string &text) {
  if (text.find(':') == std::string::npos || FindPageIndex(r, text.c_str()) >= 0) return text;
  const int page = LettersToNumber(PagePart(text));
  if (page < 0 || page >= int(TRANSFER_PAGES) || !r->pageNames[page][0]) return text;
  std::string name(r->pageNames[page], strnlen(r->pageNames[page], TRANSFER_PAGENAMELEN));
  return name + ":" + CellPart(text);
}

uint16_t ParseNotebookRange(const TransferRequest *r, NbBlock *block) {
  auto pageOf = [r](const std::string &t) { return FindPageIndex(r, t.c_str()); };
  return cvnotebook::ParseNotebookRange(r->firstCell, r->lastCell, pageOf, *block);
}

} // namespace tran

extern "C" uint16_t ScanNotebook(TransferRequest *r) {
  if (!r) return SRVERR_FAILED;
  if (!r->styleTable) r->styleTable = SrvAlloc(kNbStyleTableSize);
  if (!r->styleTable) return post(r, SRVERR_NOMEM);
  std::memset(r->styleTable, 0, kNbStyleTableSize);
  std::string path;
  std::vector<uint8_t> bytes;
  if (uint16_t rc = readSheetFile(r, &path, &bytes)) return rc;
  NbScan scan;
  if (uint16_t rc = ScanNotebookBytes(bytes, loadString(IDS_PAGEPREFIX), scan)) return post(r, rc);

  auto *styles = static_cast<uint8_t *>(r->styleTable);
  for (size_t i = 0; i < scan.styles.size(); ++i) styles[2 * i] = scan.styles[i];
  std::memset(r->pageNames, 0, sizeof r->pageNames);
  for (unsigned p = 0; p < kNbMaxPages; ++p)
    copyText(r->pageNames[p], TRANSFER_PAGENAMELEN, scan.pageNames[p]);

  cvsheets::RangeScan list;
  list.first = scan.first;
  list.last = scan.last;
  list.listed = true;
  list.ranges = scan.ranges;
  if (uint16_t rc = applyRangeScan(r, list)) return rc;
  copyText(r->firstCell, sizeof r->firstCell, ResolvePageLetters(r, r->firstCell));
  copyText(r->lastCell, sizeof r->lastCell, ResolvePageLetters(r, r->lastCell));
  for (RangeNode *n = r->ranges; n; n = n->next) {
    copyText(n->firstCell, sizeof n->firstCell, ResolvePageLetters(r, n->firstCell));
    copyText(n->lastCell, sizeof n->lastCell, ResolvePageLetters(r, n->lastCell));
  }
  return 0;
}

extern "C" int16_t SOULOFTHEBOOKIM(TransferJob *job) {
  auto *j = static_cast<NotebookImportJob *>(job->context);
  if (!j || j->finished) return 100;
  ImportTarget &t = *j->target;
  unsigned done = 0;
  while (done < 101) {
    uint32_t index = 0;
    unsigned col = 0;
    NbCell cell;
    int n = j->cells->Next(index, col, cell);
    if (n == 0) return finish(j);
    if (n != 1) {
      j->failure = post(j->r, uint16_t(n));
      return finish(j);
    }
    if (index >= j->records) { // a blank cell below the last record
      ++j->cellsDone;
      continue;
    }
    if (uint16_t rc = moveTo(j, index)) {
      j->failure = rc;
      return finish(j);
    }
    if (col < t.descs.size()) {
      const FLDDESC &f = t.descs[col];
      PutValue v = PutNotebookValue(f.type, cell, j->haveStyles ? &j->styles : nullptr, j->formats);
      if (uint16_t rc = putFieldValue(t.cur.h, f, t.buf.data(), v, t.ld, true)) {
        j->failure = post2(j->r, rc, TE_FIELDPUT);
        return finish(j);
      }
    }
    ++j->cellsDone;
    ++done;
    if (j->cellsDone >= j->cellTotal) return finish(j);
  }
  if (!j->cellTotal) return finish(j);
  return int16_t(uint64_t(j->cellsDone) * 100u / j->cellTotal);
}

namespace {

// The records a block gives: up to the last that a cell with a value
// fills (rows of the last page below it are no records; an export's pages
// of 8192 rows read back as the records written). 0 or kErrBadInput.
uint16_t filledRecords(const NotebookImportJob *j, uint32_t *records) {
  *records = 0;
  NbCellStream s(j->bytes, j->block);
  if (uint16_t rc = s.Start()) return rc;
  uint32_t index = 0;
  unsigned col = 0;
  NbCell cell;
  for (int n; (n = s.Next(index, col, cell)) != 0;) {
    if (n != 1) return uint16_t(n);
    if (cell.type != kNbBlank && index + 1 > *records) *records = index + 1;
  }
  return 0;
}

// Appends the blank records and runs the job over the cells (true when
// every cell is in).
uint16_t fillTable(NotebookImportJob *j, ImportTarget &t) {
  TransferRequest *r = j->r;
  uint32_t records = 0;
  if (uint16_t e = filledRecords(j, &records)) return post(r, e);
  j->records = records;
  statusText(r, loadString(IDS_BUILDINGTABLE).c_str());
  for (uint32_t i = 0; i < records; ++i) {
    if (uint16_t e = EngInsertRecord(t.cur.h, ENG_NOLOCK, t.buf.data())) {
      statusText(r, "");
      return post2(r, e, TE_INSERT);
    }
  }
  statusText(r, "");
  if (uint16_t e = EngMoveToStart(t.cur.h)) return post2(r, e, TE_TOSTART);
  if (uint16_t e = EngNextRecord(t.cur.h, ENG_NOLOCK, t.buf.data(), nullptr))
    return post2(r, e, TE_NEXTRECORD);
  j->current = 0;
  j->cellsDone = 0;
  j->cellTotal = records * j->block.columns();
  j->target = &t;
  j->formats = hostTextFormats();
  j->cells = std::make_unique<NbCellStream>(j->bytes, j->block);
  if (uint16_t e = j->cells->Start()) return post(r, e);
  TransferJob job{};
  job.request = r;
  job.context = j;
  job.isImport = 1;
  job.step = SOULOFTHEBOOKIM;
  if (!RunTransferJob(&job)) {
    SrvErrorPost(errorContext(r), TE_CANCELLED, 0); // the table is not kept
    return TE_CANCELLED;
  }
  return j->failure;
}

} // namespace

namespace tran {

uint16_t ImportNotebook(TransferRequest *r) {
  if (r->silent) {
    if (uint16_t rc = ScanNotebook(r)) return rc;
  }
  NbBlock block;
  if (uint16_t rc = ParseNotebookRange(r, &block)) return post(r, rc);

  auto j = std::make_unique<NotebookImportJob>();
  j->r = r;
  j->haveStyles = r->styleTable != nullptr;
  j->styles = requestStyles(r);
  std::string filePath;
  if (uint16_t rc = readSheetFile(r, &filePath, &j->bytes)) return rc;

  // Typing scan; the names are converted into the table's character set
  // once, with the engine's default driver until the table has its own.
  const TableKind kind = r->tableKind == TTK_DBASE ? TableKind::DBase : TableKind::Native;
  ENGLD defaultLd = nullptr;
  if (EngDefaultLd(&defaultLd)) defaultLd = nullptr;
  r->tableLd = defaultLd;
  if (!r->silent) statusText(r, loadString(IDS_SCANNING).c_str());
  std::vector<ColumnGuess> cols;
  uint16_t rc = InferNotebookColumns(j->bytes, block, r->fieldNamesRow != 0, kind,
                                     j->haveStyles ? &j->styles : nullptr, cols);
  if (!r->silent) statusText(r, "");
  if (rc) return post(r, rc);
  convertNames(cols, defaultLd, kind);

  std::string tablePath;
  if (uint16_t e = importTablePath(r, &tablePath)) return e;
  std::string drv = tableDriver(r, tablePath, false);
  bool appendTo = false;
  if (uint16_t e = PrepareImportTarget(r, tablePath, drv, &appendTo)) return e;
  NewTable target(tablePath, drv);
  if (!target.prepare()) return post(r, TE_TABLECREATE);
  if (uint16_t e = createTableFromDescs(r, columnDescs(cols), tablePath, target.buildPath())) {
    if (r->silent) post(r, TE_TABLECREATE); // a failed creation is reported also when silent
    return e;
  }
  {
    ImportTarget t{r};
    if (uint16_t e = t.open(target.buildPath(), drv)) return e;
    // The names row of every page is not imported; a block of that row
    // alone has no data rows (and no records).
    j->block = block;
    const bool noRows = r->fieldNamesRow && block.rows() == 1;
    if (r->fieldNamesRow && !noRows) ++j->block.firstRow;
    if (!noRows) {
      if (uint16_t e = fillTable(j.get(), t)) return e;
    }
  }
  if (appendTo) return appendRecords(r, target.buildPath(), tablePath, drv);
  if (uint16_t rc = target.commit()) return post(r, rc);
  return 0;
}

} // namespace tran
