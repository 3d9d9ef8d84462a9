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
  // Field names leave the table's character set for ANSI.
  std::vector<ExportField> fields = src.fields();
  for (size_t i = 0; i < fields.size(); ++i) fields[i].name = nameToAnsi(src.descs[i].name, src.ld);
  XlsTableWriter w;
  if (uint16_t rc = w.Begin(fields, src.records, r->fieldNamesRow != 0, factor)) return post(r, rc);
  if (w.cut() && !r->silent) {
    std::string text = loadString(IDS_TOOMANYROWS), caption = loadString(IDS_WARNING);
    MessageBox(ownerWindow(r), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }
  if (uint16_t rc = EngMoveToStart(src.cur.h)) return post2(r, rc, TE_TOSTART);
  std::vector<ExportValue> values(w.fields());
  for (uint32_t k = 0; k < w.records(); ++k) {
    uint16_t rc = EngNextRecord(src.cur.h, ENG_NOLOCK, src.buf.data(), nullptr);
    if (rc == ENGERR_EOF) break; /* fewer records than counted: the rest of the rows stay empty */
    for (size_t i = 0; i < values.size(); ++i) {
      LackingChar lacking;
      values[i] = rc ? ExportValue::Blank() /* a record that cannot be read gets an empty row */
                     : readFieldValue(src.cur.h, src.descs[i], src.buf.data(), src.ld, true, &lacking);
      // A text ANSI cannot hold refuses the export (nothing is written).
      if (lacking.found)
        return postLackingChar(r, k + 1, src.descs[i].name, lacking.byte, tableCodePage(src.ld),
                               kAnsiCodePage);
    }
    w.Record(values);
  }
  std::vector<uint8_t> bytes;
  if (w.Finish(bytes)) return post(r, TE_RECORDSIZE); // the file would lose its way to the next row
  return writeSheetFile(r, filePath, bytes);
}

} // namespace tran
