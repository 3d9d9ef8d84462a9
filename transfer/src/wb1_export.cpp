// The notebook export (WB1): the fixed header with twelve styles, then the
// records as rows of consecutive pages of 8192 rows (each page opened by a
// page-begin record and, when field names are asked for, starting with a
// row of names), then the end record. The records are written in a
// cancellable job whose step routine is SOULOFTHEBOOKEX. The notebook is
// built in memory and written over the target only when the job ran to its
// end: a cancel or a failure leaves an existing file as it was.
//
// Errors: those of the worksheet export; a record that cannot be read ends
// the export with the engine's code and TE_NEXTRECORD (fewer records than
// counted end the notebook there).
#include "wb1_shared.h"

#include <memory>

using namespace tran;
using namespace cvnotebook;

namespace {

struct NotebookExportJob {
  TransferRequest *r = nullptr;
  ExportSource *src = nullptr;
  std::vector<ExportField> fields;
  std::vector<std::string> names; // field names in ANSI, converted once
  bool namesRow = false;
  NotebookWriter writer;
  uint32_t position = 0; // across pages: page = position / 8192, row = position % 8192
  uint32_t total = 0;
  bool pageOpen = false;
  uint16_t failure = 0;
};

std::vector<std::string> ansiNames(const ExportSource &s) {
  std::vector<std::string> out;
  for (const FLDDESC &f : s.descs) {
    std::string n = f.name;
    if (s.ld && !n.empty()) {
      std::string a(n.size() + 1, '\0');
      uint16_t lossy = 0;
      if (EngNativeToAnsi(s.ld, a.data(), n.c_str(), uint32_t(n.size()), &lossy) == 0) {
        a.resize(n.size());
        n = a;
      }
    }
    out.push_back(n);
  }
  return out;
}

void closePage(NotebookExportJob *j, unsigned page) {
  if (!j->pageOpen) return;
  j->writer.PageEnd(page);
  j->pageOpen = false;
}

} // namespace

extern "C" int16_t SOULOFTHEBOOKEX(TransferJob *job) {
  auto *j = static_cast<NotebookExportJob *>(job->context);
  if (!j) return 100;
  ExportSource &s = *j->src;
  unsigned done = 0;
  while (j->position < j->total) {
    EngBlankRecord(s.cur.h, s.buf.data());
    uint16_t rc = EngNextRecord(s.cur.h, ENG_NOLOCK, s.buf.data(), nullptr);
    if (rc) {
      if (rc != ENGERR_EOF) j->failure = post2(j->r, rc, TE_NEXTRECORD);
      closePage(j, j->position / kNbRowsPerPage);
      j->total = j->position;
      return 100;
    }
    unsigned page = j->position / kNbRowsPerPage, row = j->position % kNbRowsPerPage;
    if (row == 0) {
      j->writer.PageBegin(page);
      j->pageOpen = true;
      if (j->namesRow) {
        for (size_t i = 0; i < j->names.size(); ++i) j->writer.Label(unsigned(i), page, 0, j->names[i]);
        ++j->position;
        ++row;
      }
    }
    for (size_t i = 0; i < j->fields.size(); ++i) {
      cvsheets::ExportValue v = readFieldValue(s.cur.h, s.descs[i], s.buf.data(), s.ld, true);
      j->writer.Cell(j->fields[i], v, unsigned(i), page, row);
    }
    if (row == kNbRowsPerPage - 1 || j->position + 1 == j->total) closePage(j, page);
    ++j->position;
    if (++done >= 11) break;
  }
  if (j->position >= j->total || j->total == 0) return 100;
  return int16_t(uint64_t(j->position) * 100u / j->total);
}

namespace tran {

uint16_t ExportNotebook(TransferRequest *r) {
  std::string filePath, tablePath;
  if (uint16_t rc = exportPaths(r, &filePath, &tablePath)) return rc;
  auto j = std::make_unique<NotebookExportJob>();
  j->r = r;
  ExportSource src{r};
  if (uint16_t rc = src.open(tablePath, kNbMaxFields)) return rc;
  j->src = &src;
  j->fields = src.fields();
  j->namesRow = r->fieldNamesRow != 0;
  j->names = ansiNames(src);

  uint32_t records = src.records;
  const uint32_t limit = NotebookRecordLimit(j->namesRow);
  if (records > limit) {
    records = limit;
    if (!r->silent) {
      std::string text = loadString(IDS_TOOMANYRECORDS), caption = loadString(IDS_WARNING);
      MessageBox(ownerWindow(r), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
    }
  }
  const NbExtent extent = NotebookExtent(records, j->namesRow);
  j->writer.Begin(unsigned(j->fields.size() - 1), extent.lastPage, extent.lastRow);
  if (uint16_t rc = EngMoveToStart(src.cur.h)) return post2(r, rc, TE_TOSTART);
  j->total = records + (j->namesRow ? extent.lastPage + 1 : 0);
  if (records == 0) j->total = 0; // an empty table writes no page
  TransferJob job{};
  job.request = r;
  job.context = j.get();
  job.isImport = 0;
  job.step = SOULOFTHEBOOKEX;
  if (!RunTransferJob(&job)) {
    SrvErrorPost(errorContext(r), TE_CANCELLED, 0);
    return TE_CANCELLED;
  }
  if (j->failure) return j->failure;
  j->writer.End();
  return writeSheetFile(r, filePath, j->writer.bytes());
}

} // namespace tran
