// The table view (cvtableview.h): a grid of a table's records that reads
// the rows it shows from its cursor on every paint, draws plain cells
// itself and memo cells through the forms engine's memo paint, and edits a
// memo in place through the engine's memo editor.
//
// Writing an edited memo: the record is read again with a write lock, the
// memo rewritten (truncated, then the new text) and the record written;
// any error on the way leaves the record unwritten (its lock released) and
// is kept for CvTableViewLastError.
#include "cvtableview.h"

#include "cells.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *kClass = "CvTableView";
enum : int { VK_F2_ = 0x71, VK_ESC_ = 0x1B, PAD = 4 };
const COLORREF kGrid = RGB(192, 192, 192), kHeading = RGB(224, 224, 224);

// left and width are client pixels without the grid line, which takes the one pixel after the
// column.
struct Column {
  FLDDESC field;
  int left, width;
  bool memo;
};

// One per window, reached through GWLP_USERDATA and deleted on WM_DESTROY. The cursor is borrowed:
// the view moves it on painting and editing but does not close it, so it must stay open as long as
// the window.
struct View {
  ENGCUR cur = nullptr;
  CVTVMEMOSERVICES services{};
  uintptr_t host = 0;
  // Filled before the window exists and left unchanged afterwards, because editColumn points into
  // it and drawRow compares element addresses.
  std::vector<Column> columns;
  size_t recordSize = 0;
  int rowHeight = CVTABLEVIEW_ROW;
  uint32_t first = 1;
  void *editor = nullptr; // the open memo editor
  // A 1-based record number, not a row on screen. Together with editColumn it means something only
  // while editor is set.
  uint32_t editRecord = 0;
  const Column *editColumn = nullptr;
  uint16_t lastError = 0;
};

View *viewOf(HWND w) { return reinterpret_cast<View *>(GetWindowLongPtr(w, GWLP_USERDATA)); }

bool isMemo(const FLDDESC &f) {
  return f.type == ENG_FLD_BLOB && (f.subType == ENG_SUB_MEMO || f.subType == ENG_SUB_FMTMEMO);
}

int widthOf(const FLDDESC &f) {
  if (isMemo(f)) return 220;
  // Seven pixels per unit within 60 to 180, plus the padding on both sides: 10 units give 70 + 8 =
  // 78 pixels, 40 units stop at 180 + 8 = 188.
  if (f.type == ENG_FLD_ZSTRING) return std::clamp<int>(f.units1 * 7, 60, 180) + 2 * PAD;
  return 80;
}

// Positions the cursor on the record (1-based) and reads it into buf.
uint16_t readRecord(View *v, uint32_t record, std::vector<char> &buf, uint16_t lock = ENG_NOLOCK) {
  buf.assign(v->recordSize, 0);
  if (uint16_t rc = EngMoveToStart(v->cur)) return rc;
  // Walks from the start, so the cost grows with the record number. Record 0 reads nothing and
  // leaves the cursor before the first record; a number past the end returns the engine's error.
  for (uint32_t i = 0; i < record; ++i)
    if (uint16_t rc = EngNextRecord(v->cur, 0, buf.data(), nullptr)) return rc;
  // The walk takes no lock. Only the record it ends on is read again with the lock asked for.
  return lock ? EngReadRecord(v->cur, lock, buf.data(), nullptr) : 0;
}

// The memo of the record buffer, as a memo buffer (null when it cannot be read).
RS2MEMO *readMemo(View *v, const Column &c, void *buf) {
  uint16_t n = c.field.fieldNum;
  if (EngOpenBlob(v->cur, buf, n, ENG_OPEN_READONLY)) return Rs2NewMemoBuffer(nullptr, 0, c.field.subType);
  uint32_t size = 0, got = 0;
  std::string bytes;
  // A memo over the limit is not read and yields an empty buffer, as does a failed read. The
  // caller owns the result: drawRow frees it, beginEdit hands it to the editor.
  if (!EngBlobSize(v->cur, buf, n, &size) && size <= RS2_MEMO_MAX) {
    bytes.resize(size);
    if (size && EngReadBlob(v->cur, buf, n, 0, size, bytes.data(), &got)) got = 0;
    bytes.resize(got);
  }
  EngCloseBlob(v->cur, buf, n);
  return Rs2NewMemoBuffer(bytes.data(), bytes.size(), c.field.subType);
}

// The rectangle lies inside the grid lines. With rows of 64 pixels, row 2 begins at 22 + 2 * 64 =
// 150, so its cell runs from 151 to 214.
RECT16 cellRect(const View *v, const Column &c, uint32_t row) {
  int top = CVTABLEVIEW_HEADER + int(row) * v->rowHeight;
  return RECT16{int16_t(c.left + 1), int16_t(top + 1), int16_t(c.left + c.width),
                int16_t(top + v->rowHeight)};
}

void drawHeading(View *v, HDC dc, const RECT &client) {
  RECT head{0, 0, client.right, CVTABLEVIEW_HEADER};
  HBRUSH b = CreateSolidBrush(kHeading);
  FillRect(dc, &head, b);
  DeleteObject(b);
  for (const Column &c : v->columns) {
    RECT r{c.left + PAD, 0, c.left + c.width - PAD, CVTABLEVIEW_HEADER};
    DrawText(dc, c.field.name, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

void drawGrid(View *v, HDC dc, const RECT &client, uint32_t rows) {
  HBRUSH b = CreateSolidBrush(kGrid);
  // One line more than there are rows, so the last row is closed below; with no rows the line
  // under the heading remains.
  for (uint32_t i = 0; i <= rows; ++i) {
    RECT line{0, CVTABLEVIEW_HEADER + int(i) * v->rowHeight, client.right, 0};
    line.bottom = line.top + 1;
    FillRect(dc, &line, b);
  }
  for (const Column &c : v->columns) {
    RECT line{c.left + c.width, 0, c.left + c.width + 1, CVTABLEVIEW_HEADER + int(rows) * v->rowHeight};
    FillRect(dc, &line, b);
  }
  DeleteObject(b);
}

void drawRow(View *v, HWND w, HDC dc, uint32_t row, std::vector<char> &buf) {
  for (const Column &c : v->columns) {
    RECT16 cell = cellRect(v, c, row);
    if (c.memo) {
      if (v->editor && v->editRecord == v->first + row && v->editColumn == &c)
        continue; // the editor is over it
      RS2MEMO *m = readMemo(v, c, buf.data());
      if (m && v->services.paint) v->services.paint(uintptr_t(w), &cell, uintptr_t(dc), m, nullptr, v->host);
      Rs2FreeMemoBuffer(m);
      continue;
    }
    // Only the height of a plain row is used, so in a table with memos the text stands at the top
    // of the tall row.
    RECT r{cell.left + PAD, cell.top, cell.right - PAD, cell.top + CVTABLEVIEW_ROW};
    std::string text = CvViewCellText(v->cur, c.field, buf.data());
    DrawText(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

void paint(HWND w) {
  View *v = viewOf(w);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client;
  GetClientRect(w, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (v) {
    SetBkMode(dc, TRANSPARENT);
    drawHeading(v, dc, client);
    // Whole rows only: 200 pixels below the heading hold three rows of 64, and the remaining 8
    // stay empty.
    uint32_t fit = uint32_t(std::max(0, int(client.bottom) - CVTABLEVIEW_HEADER) / v->rowHeight), rows = 0;
    std::vector<char> buf;
    // Stops one record short, so that the loop's first EngNextRecord reads the first record shown.
    // For first = 5 this walks over records 1 to 4.
    if (!readRecord(v, v->first - 1, buf))
      for (; rows < fit && EngNextRecord(v->cur, 0, buf.data(), nullptr) == 0; ++rows)
        drawRow(v, w, dc, rows, buf);
    drawGrid(v, dc, client, rows);
  }
  EndPaint(w, &ps);
}

// Writes the editor's text into the edited record's memo.
uint16_t writeBack(View *v) {
  size_t n = 0;
  const char *text = v->services.editedText ? v->services.editedText(v->editor, &n) : nullptr;
  std::vector<char> buf;
  // Painting may have moved the cursor since the editor opened, so the record is found again by
  // its number. A failure here returns before the memo is touched.
  if (uint16_t rc = readRecord(v, v->editRecord, buf, ENG_WRITELOCK)) return rc;
  uint16_t f = v->editColumn->field.fieldNum;
  uint16_t rc = EngOpenBlob(v->cur, buf.data(), f, ENG_OPEN_READWRITE);
  // Emptied first, because a shorter text written over a longer one would leave the old tail
  // behind.
  if (!rc) rc = EngTruncateBlob(v->cur, buf.data(), f, 0);
  if (!rc && n) rc = EngWriteBlob(v->cur, buf.data(), f, 0, uint32_t(n), text);
  // The blob is closed after a failed step too, and the first error wins over one from closing.
  uint16_t closed = EngCloseBlob(v->cur, buf.data(), f);
  if (!rc) rc = closed;
  if (!rc) return EngWriteRecord(v->cur, buf.data(), 1);
  EngReadRecord(v->cur, ENG_NOLOCK, buf.data(), nullptr); // lets the lock go
  return rc;
}

void endEdit(HWND w, bool keep) {
  View *v = viewOf(w);
  if (!v || !v->editor) return;
  // Must come before the editor is ended, since writeBack takes the text from it. Closing without
  // keeping clears the error of an earlier write.
  v->lastError = keep ? writeBack(v) : 0;
  void *editor = v->editor;
  // Cleared before the service is called, so a call of endEdit arriving meanwhile finds no editor
  // and returns.
  v->editor = nullptr;
  if (v->services.end) v->services.end(editor);
  InvalidateRect(w, nullptr, TRUE);
}

void beginEdit(HWND w, uint32_t row, const Column &c) {
  View *v = viewOf(w);
  std::vector<char> buf;
  // A click below the last record ends here, because readRecord fails for a number past the end.
  if (!v->services.begin || readRecord(v, v->first + row, buf)) return;
  RS2MEMO *m = readMemo(v, c, buf.data());
  if (!m) return;
  RECT16 cell = cellRect(v, c, row);
  v->editRecord = v->first + row;
  v->editColumn = &c;
  // The editor frees the memo when it cannot open.
  v->editor =
      v->services.begin(uintptr_t(w), &cell, m, 1, RGB(255, 255, 255), "", c.field.subType, nullptr, v->host);
}

void click(HWND w, int x, int y) {
  View *v = viewOf(w);
  // Comes first, so a click on the heading, a plain cell or empty space also writes the open memo
  // back.
  endEdit(w, true);
  // Also keeps a negative y from the unsigned division below.
  if (y < CVTABLEVIEW_HEADER) return;
  uint32_t row = uint32_t(y - CVTABLEVIEW_HEADER) / uint32_t(v->rowHeight);
  for (const Column &c : v->columns)
    if (x >= c.left && x < c.left + c.width && c.memo) return beginEdit(w, row, c);
}

LRESULT CALLBACK viewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
  case WM_PAINT: paint(w); return 0;
  // The halves are taken as signed, since mouse coordinates can be negative.
  case WM_LBUTTONDOWN: click(w, short(LOWORD(lp)), short(HIWORD(lp))); return 0;
  case WM_KEYDOWN:
    if (wp == VK_F2_ || wp == VK_ESC_) endEdit(w, wp == VK_F2_);
    return 0;
  case WM_DESTROY: {
    // Destroying the window drops an unsaved edit. The editor has to end before the View that
    // holds its services is deleted.
    endEdit(w, false);
    delete viewOf(w);
    SetWindowLongPtr(w, GWLP_USERDATA, 0);
    return 0;
  }
  default: return DefWindowProc(w, m, wp, lp);
  }
}

bool registerClass() {
  static bool done = false;
  if (done) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = viewProc;
  wc.lpszClassName = kClass;
  return done = RegisterClass(&wc) != 0;
}

} // namespace

uint16_t CvTableViewOpen(HWND parent, ENGCUR cur, const CVTVMEMOSERVICES *services, uintptr_t host, int x,
                         int y, int w, int h, HWND *out) {
  if (!cur || !out) return CVVIEW_ERR_ARGS;
  *out = nullptr;
  CURPROPS props{};
  // Everything that can fail on the cursor comes before the View is allocated, so these returns
  // have nothing to free.
  if (uint16_t rc = EngGetCurProps(cur, &props)) return rc;
  std::vector<FLDDESC> fields(props.fieldCount);
  if (!fields.empty())
    if (uint16_t rc = EngGetFieldDescs(cur, fields.data())) return rc;
  auto *v = new View;
  v->cur = cur;
  if (services) v->services = *services;
  v->host = host;
  v->recordSize = props.recordSize;
  int left = 0;
  for (const FLDDESC &f : fields) {
    if (v->columns.size() == CVTABLEVIEW_MAX_COLUMNS) break;
    v->columns.push_back({f, left, widthOf(f), isMemo(f)});
    left += widthOf(f) + 1;
    // One memo column makes all rows tall. A memo field past the column limit is not reached and
    // has no such effect.
    if (isMemo(f)) v->rowHeight = CVTABLEVIEW_MEMOROW;
  }
  HWND view = registerClass() ? CreateWindow(kClass, "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr,
                                             nullptr, nullptr)
                              : nullptr;
  if (!view) {
    delete v;
    return CVTABLEVIEW_ERR_OPEN;
  }
  // From here the window owns the View. Messages sent during CreateWindow still find a null
  // pointer, for which paint only fills the background.
  SetWindowLongPtr(view, GWLP_USERDATA, LONG_PTR(v));
  *out = view;
  return 0;
}

void CvTableViewScrollTo(HWND view, uint32_t record) {
  if (View *v = viewOf(view)) {
    // The open memo is written back before the rows move, as the editor stands over a fixed place
    // in the window.
    endEdit(view, true);
    // Record 0 counts as 1. There is no upper bound: past the end the view shows its heading and
    // no rows.
    v->first = std::max<uint32_t>(record, 1);
    InvalidateRect(view, nullptr, TRUE);
  }
}

void *CvTableViewEditor(HWND view) {
  View *v = viewOf(view);
  return v ? v->editor : nullptr;
}

uint16_t CvTableViewLastError(HWND view) {
  View *v = viewOf(view);
  return v ? v->lastError : 0;
}
