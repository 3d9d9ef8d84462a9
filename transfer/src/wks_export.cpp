// The DOS worksheet export (WKS, WK1, WKT, WT1): the header of the file
// type, an optional row of field names, one sheet row per record with one
// cell per field, and the end record. The records are written in a
// cancellable job whose step routine is SOULOFTHEEXPORT. The sheet is
// built in memory and written over the target only when the job ran to
// its end: a cancel or a failure leaves an existing file as it was.
#include "wks_shared.h"

#include <memory>

using namespace tran;
using namespace cvsheets;

namespace {

struct SheetExportJob {
  TransferRequest *r = nullptr;
  ExportSource *src = nullptr;
  SheetTableWriter writer;
  std::vector<ExportValue> values; // one record's, one per field
  uint32_t current = 0;            // records written
  uint32_t records = 0;            // records that fit the sheet
  uint16_t failure = 0;
};

} // namespace

extern "C" int16_t SOULOFTHEEXPORT(TransferJob *job) {
  auto *j = static_cast<SheetExportJob *>(job->context);
  if (!j) return 100;
  ExportSource &s = *j->src;
  unsigned done = 0;
  while (j->current < j->records) {
    EngBlankRecord(s.cur.h, s.buf.data());
    uint16_t rc = EngNextRecord(s.cur.h, ENG_NOLOCK, s.buf.data(), nullptr);
    if (rc) {
      // Fewer records than counted end the sheet there; any other read
      // failure ends the export with an error.
      if (rc != ENGERR_EOF) j->failure = post2(j->r, rc, TE_NEXTRECORD);
      j->records = j->current;
      return 100;
    }
    for (size_t i = 0; i < j->values.size(); ++i)
      j->values[i] = readFieldValue(s.cur.h, s.descs[i], s.buf.data(), s.ld, false);
    j->writer.Record(j->values);
    ++j->current;
    if (++done >= 11) break;
  }
  if (j->current >= j->records || j->records == 0) return 100;
  return int16_t(uint32_t(j->current * 100u) / j->records);
}

namespace tran {

uint16_t ExportWorksheet(TransferRequest *r) {
  std::string filePath, tablePath;
  if (uint16_t rc = exportPaths(r, &filePath, &tablePath)) return rc;
  auto j = std::make_unique<SheetExportJob>();
  j->r = r;
  SheetType type = sheetTypeOf(r->fileType);
  if (type == SheetType::XLS) return post(r, TE_BADINPUT);
  ExportSource src{r};
  if (uint16_t rc = src.open(tablePath, kWksMaxFields)) return rc;
  j->src = &src;
  if (uint16_t rc = j->writer.Begin(type, src.fields(), src.records, r->fieldNamesRow != 0))
    return post(r, rc);
  if (j->writer.cut() && !r->silent) {
    std::string text = loadString(IDS_TOOMANYROWS), caption = loadString(IDS_WARNING);
    MessageBox(ownerWindow(r), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }
  j->values.assign(src.fields().size(), ExportValue::Blank());
  j->records = j->writer.records();
  EngMoveToStart(src.cur.h);
  TransferJob job{};
  job.request = r;
  job.context = j.get();
  job.isImport = 0;
  job.step = SOULOFTHEEXPORT;
  if (!RunTransferJob(&job)) {
    SrvErrorPost(errorContext(r), TE_CANCELLED, 0);
    return TE_CANCELLED;
  }
  if (j->failure) return j->failure;
  return writeSheetFile(r, filePath, j->writer.Finish());
}

} // namespace tran
