// The Excel worksheet export: a table becomes a complete BIFF3 sheet in
// one call, without progress dialog. Each field value becomes a LABEL or a
// NUMBER cell (cvsheets' writer lays out the file); column widths follow
// the widest value, scaled by a character factor of the owner window's
// font. The sheet is built in memory and written over the target only when
// complete, so a failed export leaves an existing file as it was.
#include "wks_shared.h"

using namespace tran;
using namespace cvsheets;

namespace {

unsigned charFactor(const TransferRequest *r) {
  HWND owner = ownerWindow(r);
  HDC dc = GetDC(owner);
  if (!dc) return 256;
  TEXTMETRIC tm{};
  unsigned f = 256;
  if (GetTextMetrics(dc, &tm)) f = XlsCharFactor(tm.tmAveCharWidth, tm.tmMaxCharWidth);
  ReleaseDC(owner, dc);
  return f;
}

// Field names leave the table's character set for ANSI.
std::string nameToAnsi(const char *name, ENGLD ld) {
  std::string s = name;
  if (!ld || s.empty()) return s;
  std::string a(s.size() + 1, '\0');
  uint16_t lossy = 0;
  if (EngNativeToAnsi(ld, a.data(), s.c_str(), uint32_t(s.size()), &lossy) == 0) {
    a.resize(s.size());
    return a;
  }
  return s;
}

} // namespace

namespace tran {

uint16_t ExportExcelSheet(TransferRequest *r) {
  unsigned factor = charFactor(r);
  std::string filePath, tablePath;
  if (uint16_t rc = exportPaths(r, &filePath, &tablePath)) return rc;
  ExportSource src{r};
  if (uint16_t rc = src.open(tablePath, kXlsMaxFields)) return rc;
  const bool names = r->fieldNamesRow != 0;
  uint32_t limit = names ? kXlsMaxRows - 1 : kXlsMaxRows;
  uint32_t records = src.records;
  if (records > limit) {
    records = limit;
    if (!r->silent) {
      std::string text = loadString(IDS_TOOMANYROWS), caption = loadString(IDS_WARNING);
      MessageBox(ownerWindow(r), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
    }
  }
  const std::vector<ExportField> fields = src.fields();
  const size_t n = fields.size();
  Biff3Writer w;
  if (uint16_t rc = w.Begin(unsigned(n), records + (names ? 1 : 0), factor)) return post(r, rc);
  std::vector<XlsCell> cells(n);
  unsigned row = 0;
  if (names) {
    for (size_t i = 0; i < n; ++i) {
      cells[i] = XlsCell{};
      cells[i].kind = XlsCell::Label;
      cells[i].text = nameToAnsi(src.descs[i].name, src.ld);
      cells[i].xf = 15;
      cells[i].width = uint16_t(cells[i].text.size());
    }
    w.WriteRow(row++, cells);
  }
  if (uint16_t rc = EngMoveToStart(src.cur.h)) return post2(r, rc, TE_TOSTART);
  for (uint32_t k = 0; k < records; ++k, ++row) {
    uint16_t rc = EngNextRecord(src.cur.h, ENG_NOLOCK, src.buf.data(), nullptr);
    if (rc == ENGERR_EOF) break; /* fewer records than counted: the rest of the rows stay empty */
    if (rc) continue;            /* a record that cannot be read gets an empty row */
    for (size_t i = 0; i < n; ++i) {
      ExportValue v = readFieldValue(src.cur.h, src.descs[i], src.buf.data(), src.ld, true);
      cells[i] = XlsCellFor(fields[i], v);
    }
    w.WriteRow(row, cells);
  }
  const std::vector<uint8_t> &bytes = w.Finish();
  if (w.rowTooLong()) return post(r, TE_RECORDSIZE); // the file would lose its way to the next row
  return writeSheetFile(r, filePath, bytes);
}

} // namespace tran
