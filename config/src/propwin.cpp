/*
 * propwin.cpp - the properties window and its rows: layout, painting with
 * the sunken selection frame and the dotted rules, scrolling by rows and
 * pages of 4 rows, selection by mouse, focus and SelectRow, and the
 * posted "Commit" (see propwin.h).
 *
 * Lines are drawn the Windows way: from A to B covers A and stops one
 * pixel short of B.
 */
#include "propwin.h"

#include "propedit.h"

#include <kavrocfg/store.h>

#include <framekit/gdi.h>

#include <algorithm>
#include <cstring>

namespace {

// Draws a two-column grid of names and values and lets one row at a time be edited in place. The
// window owns its rows: it lays them out from TopRow down, and painting and hit testing start at
// the same row, since rectangles above it are stale. Selecting a row closes the previous editor,
// which commits a pending change, then opens one over the new value cell. After the row list
// changes, UpdateScroller must run to renew the last index, scroll bar and rectangles. The font
// and row metrics are shared by all rows and counted by the number alive.
constexpr UINT kFontFaceId = 1051;

struct Shared {
  int users = 0;
  HFONT font = nullptr;
  int rowHeight = 18;
  COLORREF face = 0, shadow = 0;
};
Shared &shared() {
  static Shared s;
  return s;
}

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void copyBounded(char *dst, const char *src, size_t size) {
  // size must be at least 1: one byte is kept for the terminator, and longer text is cut.
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

} // namespace

/* ---- rows ----------------------------------------------------------------- */

TProp::TProp(PropertiesWindow *owner, const char *name, const char *nodePath, HWND descriptionWindow)
    : Owner(owner), Name(name), DescriptionWindow(descriptionWindow) {
  Shared &s = shared();
  // Only the first living row makes the font and measures it. A text height of 14 gives rows of 18
  // pixels.
  if (s.users++ == 0) {
    char face[64] = {};
    LoadString(GetModuleHandle(nullptr), kFontFaceId, face, sizeof face);
    s.font = CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, s.font);
    TEXTMETRIC tm{};
    GetTextMetrics(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    s.rowHeight = tm.tmHeight + 4;
    s.face = GetSysColor(COLOR_BTNFACE);
    s.shadow = GetSysColor(COLOR_BTNSHADOW);
  }
  kavrocfg::ParamDescription(nodePath, name, Description, sizeof Description);
}

TProp::~TProp() {
  TPropEdit *editor = Editor;
  Editor = nullptr;
  // Stays set for the rest of the row's life, so focus changes caused by deleting the editor
  // cannot open another. Unlike CloseEditor, this path does not commit.
  closing_ = true;
  delete editor;
  Shared &s = shared();
  if (--s.users == 0 && s.font) {
    DeleteObject(s.font);
    s.font = nullptr;
  }
}

int TProp::RowHeight() { return shared().rowHeight; }
HFONT TProp::RowFont() { return shared().font; }

void TProp::LayoutRow(const RECT &r) {
  SetRect(&Row, r.left, r.top, r.right, r.top + RowHeight());
  NameCell = Row;
  // The middle is taken before the left edge moves in by one. For a row from 0 to 200 the name
  // cell is 1 to 100 and the value cell starts at 101, which lines up with the divider drawn by
  // Paint.
  NameCell.right = NameCell.left + (NameCell.right - NameCell.left) / 2;
  NameCell.left += 1;
  ValueCell = Row;
  ValueCell.left = NameCell.right + 1;
  if (Editor && Editor->HWindow)
    MoveWindow(Editor->HWindow, ValueCell.left + 1, ValueCell.top + 1, ValueCell.right - ValueCell.left - 1,
               ValueCell.bottom - ValueCell.top - 1, FALSE);
}

// While editing, black top and white bottom lines make the cells look sunken. Otherwise the same
// lines are drawn in the face colour, which wipes an earlier frame, and a dotted rule goes over
// the bottom one.
void TProp::drawFrame(HDC dc, bool editing) {
  HPEN pen = nullptr;
  HGDIOBJ old =
      SelectObject(dc, editing ? GetStockObject(BLACK_PEN) : (pen = CreatePen(PS_SOLID, 1, shared().face)));
  line(dc, NameCell.left + 1, NameCell.top + 1, NameCell.right - 1, NameCell.top + 1);
  line(dc, ValueCell.left + 2, ValueCell.top + 1, ValueCell.right, ValueCell.top + 1);
  if (editing) SelectObject(dc, GetStockObject(WHITE_PEN));
  line(dc, NameCell.left + 1, NameCell.bottom, NameCell.right - 1, NameCell.bottom);
  line(dc, ValueCell.left + 2, ValueCell.bottom, ValueCell.right, ValueCell.bottom);
  SelectObject(dc, old);
  // Only the face pen is created here; in the editing case pen is null and the stock pens are left
  // alone.
  if (pen) DeleteObject(pen);
  if (!editing) {
    for (int x = 2; x < NameCell.right; x += 2) SetPixel(dc, x, NameCell.bottom, shared().shadow);
    for (int x = ValueCell.left + 1; x < ValueCell.right; x += 2)
      SetPixel(dc, x, NameCell.bottom, shared().shadow);
  }
}

void TProp::PaintRow(HDC dc) {
  HGDIOBJ oldFont = SelectObject(dc, RowFont());
  SetBkMode(dc, TRANSPARENT);
  drawFrame(dc, State == Editing);
  SetTextColor(dc, RGB(0, 0, 0));
  // The clip stops a long name from running into the value cell.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, NameCell.left, NameCell.top, NameCell.right, NameCell.bottom);
  TextOut(dc, NameCell.left + 5, NameCell.top + 3, Name.c_str(), static_cast<int>(Name.size()));
  RestoreDC(dc, saved);
  SetBkColor(dc, RGB(255, 255, 255));
  TextOut(dc, ValueCell.left + 2, ValueCell.top + 3, Value, static_cast<int>(std::strlen(Value)));
  SelectObject(dc, oldFont);
}

void TProp::OpenEditor() {
  // Destroying an editor returns the focus to the window, whose WM_SETFOCUS calls this again for
  // the selected row; the flag ends that loop.
  if (closing_) return;
  if (State == Editing) CloseEditor();
  State = Editing;
  // A new edit starts with no pending change, so an unedited row is not stored on closing.
  Modified = 0;
  if (Owner && Owner->HWindow) {
    // Uses the current ValueCell, so the row must be laid out, and any scrolling done, before this
    // call. Without an owner window the state changes but no editor is made.
    Editor = new TPropEdit(this, ValueCell.left, ValueCell.top + 1, ValueCell.right - ValueCell.left,
                           ValueCell.bottom - ValueCell.top);
    Editor->Create();
    TClientDC dc(Owner->HWindow);
    drawFrame(dc, true);
  }
  if (DescriptionWindow) SetWindowText(DescriptionWindow, Description);
}

void TProp::CloseEditor() {
  State = Idle;
  if (!Editor) return;
  /* Destroying the editor moves the focus, which must not reopen it. */
  TPropEdit *editor = Editor;
  // Cleared before the delete, so calls arriving during destruction find no editor to move or
  // delete twice.
  Editor = nullptr;
  closing_ = true;
  delete editor;
  closing_ = false;
  if (Owner && Owner->HWindow) {
    TClientDC dc(Owner->HWindow);
    drawFrame(dc, false);
  }
  // Runs after the editor is gone. When there was no editor the early return skips it, so closing
  // twice commits once.
  CommitIfModified();
}

void TProp::CommitIfModified() {
  if (!Modified) return;
  // Cleared before Store, so a second commit finds nothing to do. The copy keeps the text passed
  // to Store apart from Value, which Store may rewrite.
  Modified = 0;
  char text[kValueLen];
  copyBounded(text, Value, sizeof text);
  Store(text);
}

/* ---- the window ----------------------------------------------------------- */

UINT PropertiesWindow::CommitMessage() {
  static UINT id = RegisterWindowMessage("Commit");
  return id;
}

PropertiesWindow::PropertiesWindow(TWindow *parent, HWND companion, int x, int y, int width, int height)
    : TWindow(parent), Companion(companion) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_GROUP | WS_TABSTOP;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = width;
  Attr.H = height;
}

PropertiesWindow::~PropertiesWindow() { ClearRows(); }

void PropertiesWindow::ClearRows() {
  // The window owns its rows, so pointers to them are invalid after this.
  for (auto it = Rows.rbegin(); it != Rows.rend(); ++it) delete *it;
  Rows.clear();
  Selected = nullptr;
  SelectedIndex = -1;
  if (HWindow) InvalidateRect(HWindow, nullptr, TRUE);
}

// Also drops the selection, whereas the row's own CloseEditor leaves Selected pointing at it.
void PropertiesWindow::CloseEdit() {
  if (!Selected) return;
  Selected->CloseEditor();
  Selected = nullptr;
  SelectedIndex = -1;
}

void PropertiesWindow::ReloadSelected() {
  if (Selected) Selected->Load(Selected->Name.c_str());
}

void PropertiesWindow::layoutRows() {
  RECT r{};
  if (HWindow) GetClientRect(HWindow, &r);
  // Starts one pixel above the client area, so the point (0, 0) lies inside the top row;
  // WM_SETFOCUS relies on this.
  r.top -= 1;
  for (size_t i = std::max<int>(TopRow, 0); i < Rows.size(); ++i) {
    Rows[i]->LayoutRow(r);
    r.top += TProp::RowHeight();
  }
}

void PropertiesWindow::updateScrollArrows() {
  if (!HWindow) return;
  // ESB_ENABLE_BOTH is zero, so the disable bits can be added to it. With 14 rows and 10 visible,
  // top row 4 gives 4 + 10 - 1 = 13, the last index, and the down arrow is disabled.
  UINT arrows = ESB_ENABLE_BOTH;
  if (TopRow == 0) arrows |= ESB_DISABLE_LTUP;
  if (TopRow + kVisibleRows - 1 == LastIndex) arrows |= ESB_DISABLE_RTDN;
  EnableScrollBar(HWindow, SB_VERT, arrows);
}

void PropertiesWindow::UpdateScroller() {
  // An empty list gives -1, which makes SelectRow refuse every index.
  LastIndex = static_cast<int16_t>(Rows.size()) - 1;
  TopRow = 0;
  if (HWindow) {
    if (LastIndex > kVisibleRows - 1) {
      // The range is that of the top row, not of the rows: 14 rows with 10 visible give 0 to 4.
      SetScrollRange(HWindow, SB_VERT, 0, LastIndex - (kVisibleRows - 1), FALSE);
      SetScrollPos(HWindow, SB_VERT, TopRow, TRUE);
      updateScrollArrows();
      ShowScrollBar(HWindow, SB_VERT, TRUE);
    } else {
      SetScrollPos(HWindow, SB_VERT, 0, FALSE);
      ShowScrollBar(HWindow, SB_VERT, FALSE);
    }
  }
  // Comes last because showing or hiding the bar changes the client width that the cells are cut
  // from.
  layoutRows();
}

void PropertiesWindow::SetTopRow(int n, bool repaint) {
  n = std::max(n, 0);
  // With 6 rows this gives 5 - 9 = -4, which the next line brings back to 0.
  n = std::min(n, static_cast<int>(LastIndex) - (kVisibleRows - 1));
  n = std::max(n, 0); /* ten rows or fewer: the top stays 0 */
  TopRow = static_cast<int16_t>(n);
  if (HWindow) SetScrollPos(HWindow, SB_VERT, TopRow, TRUE);
  layoutRows();
  if (repaint && HWindow) InvalidateRect(HWindow, nullptr, TRUE);
}

void PropertiesWindow::scrollLines(int rows) {
  if (HWindow) {
    RECT area{};
    GetClientRect(HWindow, &area);
    // Leaves the two-pixel border out of the scrolled area, so it is not dragged along with the
    // rows.
    area.top += 2;
    area.bottom -= 2;
    // With a scroll rectangle given, child windows are not moved, so callers close the editor
    // first. The uncovered strip is invalidated by the call itself, hence no full repaint below.
    ScrollWindow(HWindow, 0, -rows * TProp::RowHeight(), &area, &area);
  }
  SetTopRow(TopRow + rows, false);
}

void PropertiesWindow::SelectRow(int i) {
  // Up on row 0 asks for -1, becomes 0 and matches the selection, so the editor stays open. Down
  // on the last row is refused by the next test.
  if (i < 0) i = 0;
  if (i > LastIndex || i == SelectedIndex) return;
  if (Selected) Selected->CloseEditor();
  // Scrolls by a single row, which suffices for the one-row steps of the editor's Up and Down
  // keys.
  if (i > SelectedIndex && i > TopRow + kVisibleRows - 1) {
    if (TopRow < LastIndex - (kVisibleRows - 1)) scrollLines(1);
    updateScrollArrows();
  } else if (i < SelectedIndex && i < TopRow) {
    if (TopRow > 0) scrollLines(-1);
    updateScrollArrows();
  }
  CloseEdit();
  Selected = Rows[i];
  SelectedIndex = static_cast<int16_t>(i);
  Selected->OpenEditor();
}

int PropertiesWindow::rowAtPoint(POINT pt) const {
  for (size_t i = std::max<int>(TopRow, 0); i < Rows.size(); ++i)
    if (PtInRect(&Rows[i]->Row, pt)) return static_cast<int>(i);
  return -1;
}

void PropertiesWindow::onClick(POINT pt) {
  // Takes the highlight off the companion list box; setting the selection by message sends it no
  // change notification.
  if (Companion) SendMessage(Companion, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  int hit = rowAtPoint(pt);
  // A click on the row being edited must not close and reopen its editor.
  if (hit >= 0 && Rows[hit] == Selected) return;
  if (Selected) Selected->CloseEditor();
  if (hit >= 0) Rows[hit]->OpenEditor();
  Selected = hit >= 0 ? Rows[hit] : nullptr;
  // A click below the last row gives -1, which together with the null Selected means no selection.
  SelectedIndex = static_cast<int16_t>(hit);
}

void PropertiesWindow::Paint(HDC dc, int W, int B) {
  int saved = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, W, B);
  for (size_t i = std::max<int>(TopRow, 0); i < Rows.size(); ++i) Rows[i]->PaintRow(dc);
  // The borders are drawn after the rows, covering the ends of their lines.
  RestoreDC(dc, saved);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, shadow);
  line(dc, W / 2, 0, W / 2, B);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  line(dc, W / 2 + 1, 0, W / 2 + 1, B);
  line(dc, W - 1, 1, W - 1, B + 3);
  line(dc, W, B - 1, 0, B - 1);
  SelectObject(dc, face);
  line(dc, W - 2, -1, W - 2, B - 2);
  line(dc, W - 1, B - 2, 1, B - 2);
  SelectObject(dc, shadow);
  line(dc, 0, 0, W - 1, 0);
  line(dc, 0, 0, 0, B - 2);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  line(dc, 1, 1, W, 1);
  line(dc, 1, 1, 1, B - 1);
  // The old pen goes back first, because a pen must not be deleted while selected into a device
  // context.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(face);
}

LRESULT PropertiesWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CommitMessage()) {
    // The row comes as a pointer in lParam; null is ignored, and a row without a pending change
    // stores nothing.
    if (auto *row = reinterpret_cast<TProp *>(lParam)) row->CommitIfModified();
    return 1;
  }
  switch (msg) {
  case WM_PAINT: {
    TPaintDC dc(HWindow);
    RECT rc{};
    GetClientRect(HWindow, &rc);
    Paint(dc, rc.right, rc.bottom);
    return 0;
  }
  case WM_ERASEBKGND: {
    RECT rc{};
    GetClientRect(HWindow, &rc);
    FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  case WM_LBUTTONDOWN:
    DefaultProcessing();
    // The casts to short keep negative coordinates negative.
    onClick(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    return 0;
  case WM_LBUTTONDBLCLK:
    rowAtPoint(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    return 0;
  case WM_VSCROLL: {
    // Any scroll action ends the edit and the selection first, since the editor would not move
    // with the rows.
    CloseEdit();
    int last = LastIndex - (kVisibleRows - 1);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
      if (TopRow > 0) scrollLines(-1);
      break;
    case SB_LINEDOWN:
      if (TopRow < last) scrollLines(1);
      break;
    case SB_PAGEUP:
      if (TopRow > 0) SetTopRow(TopRow - kPageRows, true);
      break;
    case SB_PAGEDOWN:
      // SetTopRow limits the jump: with 14 rows, 10 visible and a page of 4, top row 3 goes to 7
      // and is held at 4.
      if (TopRow < last) SetTopRow(TopRow + kPageRows, true);
      break;
    case SB_THUMBPOSITION: SetTopRow(static_cast<short>(LOWORD(lParam)), true); break;
    case SB_ENDSCROLL: updateScrollArrows(); break;
    default: break;
    }
    return 0;
  }
  case WM_SIZE:
    DefaultProcessing();
    // Puts the top row back to 0, so a resize also scrolls to the start.
    UpdateScroller();
    InvalidateRect(HWindow, nullptr, TRUE);
    return 0;
  case WM_SETFOCUS:
    if (Companion) SendMessage(Companion, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (Selected)
      Selected->OpenEditor();
    else
      SendMessage(HWindow, WM_LBUTTONDOWN, 0, 0);
    return 0;
  default: return TWindow::WindowProc(msg, wParam, lParam);
  }
}
