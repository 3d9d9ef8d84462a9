/*
 * tabstrip.cpp - the tab strip's layout, painting and clicks (see
 * tabstrip.h).
 */
#include "tabstrip.h"

#include "whelpers.h"

namespace {

// String id of the font face name; resids.h has no name for it, so renumbering that string means
// changing it here too.
constexpr UINT kFontFaceId = 1050;
constexpr int kEdgeStyle0 = 2, kEdgeStyle1 = 102;

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

} // namespace

// Window attributes take a size, not a far corner: a rect of 10, 20, 210, 40 gives W 200 and H 20.
TTabControl::TTabControl(TWindow *parent, const RECT &rect) : TWindow(parent) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.X = rect.left;
  Attr.Y = rect.top;
  Attr.W = rect.right - rect.left;
  Attr.H = rect.bottom - rect.top;
}

TTabControl::~TTabControl() = default;

void TTabControl::SetupWindow() {
  HINSTANCE self = Instance();
  background_ = std::make_unique<TBitmap>(self, "Brush");
  char face[64] = {};
  LoadString(self, kFontFaceId, face, sizeof face);
  font_ = std::make_unique<TFont>(face, 14);
  int id = style_ == 1 ? kEdgeStyle1 : kEdgeStyle0;
  // The edge bitmap is reloaded only when the style calls for another one, and a window already on
  // screen is then repainted with it.
  if (id != edgeId_) {
    edges_ = std::make_unique<TBitmap>(self, id);
    edgeId_ = id;
    if (HWindow) InvalidateRect(HWindow, nullptr, TRUE);
  }
}

// Captions are compared exactly, case included, and a duplicate yields the existing tab's index. A
// new tab has an empty rectangle, so it takes no clicks until Paint has laid it out.
int TTabControl::AddTab(const char *caption) {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].Caption == caption) return static_cast<int>(i);
  tabs_.push_back(TTab{caption, {}});
  return static_cast<int>(tabs_.size() - 1);
}

// Returns the previous selection and, unlike a click, does not call TabSelected.
int TTabControl::SetSelected(int index) {
  int old = selected_;
  selected_ = index;
  if (old != index && HWindow) InvalidateRect(HWindow, nullptr, TRUE);
  return old;
}

// Picks the edge image left of tab j. With three tabs and tab 1 selected, the left pieces are 1,
// 4, 5 and the right pieces 4, 5, 3, so both neighbours of a gap agree on its image.
int TTabControl::LeftPiece(int j) const {
  bool first = j == 0, selected = j == selected_;
  if (selected) return first ? 0 : 4;
  if (first) return 1;
  return j - 1 == selected_ ? 5 : 6;
}

int TTabControl::RightPiece(int j) const {
  bool first = j == 0, last = j == visible_ - 1, selected = j == selected_;
  if (selected) return last ? 2 : 5;
  if (last) return 3;
  if (first) return j + 1 == selected_ ? 4 : 6;
  // Nothing to draw: the next tab's left piece fills this gap.
  return -1;
}

void TTabControl::drawPiece(HDC dc, HDC pieces, int piece, int x, TBrush &background) {
  if (piece < 0 || !pieces) return;
  TDCView to(dc), from(pieces);
  TransparentBlt(to, x, 0, from, kPieceWidth * piece, 0, kPieceWidth, kTabHeight, kTransparent, &background);
}

// Lays out the tabs as well as drawing them: visible_ and the rectangles set here are what the
// piece choice and TabAt work from. The font is selected first because the text extents depend on
// it.
void TTabControl::Paint(HDC dc, int width, int height) {
  COLORREF face = GetSysColor(COLOR_BTNFACE), white = RGB(255, 255, 255);
  TBrush selectedBrush(style_ == 1 ? face : white), otherBrush(style_ == 1 ? white : face);
  HGDIOBJ oldFont = font_ ? SelectObject(dc, font_->Handle()) : nullptr;
  int x = kMargin + kPieceWidth;
  visible_ = 0;
  for (size_t i = first_; i < tabs_.size() && x < width - kMargin; ++i) {
    SIZE extent{};
    GetTextExtentPoint(dc, tabs_[i].Caption.c_str(), static_cast<int>(tabs_[i].Caption.size()), &extent);
    SetRect(&tabs_[i].Rect, x, 0, x + extent.cx, kTabHeight);
    // One piece width separates two captions, so a tab's right edge and its neighbour's left edge
    // share the same gap.
    x += extent.cx + kPieceWidth;
    ++visible_;
  }
  // Tabs that did not fit lose their old rectangles, or TabAt could still hit them there.
  for (size_t i = first_ + visible_; i < tabs_.size(); ++i) SetRectEmpty(&tabs_[i].Rect);
  std::unique_ptr<TBrush> pattern = background_ && background_->IsValid()
                                        ? std::make_unique<TBrush>(*background_)
                                        : std::make_unique<TBrush>(face);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, *pattern);
  TPen dark(kDarkGray);
  HGDIOBJ oldPen = SelectObject(dc, dark.Handle());
  line(dc, 0, 0, width, 0);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  line(dc, 0, 1, width, 1);
  HDC pieces = nullptr;
  HGDIOBJ oldEdges = nullptr;
  if (edges_ && edges_->IsValid()) {
    pieces = CreateCompatibleDC(dc);
    oldEdges = SelectObject(pieces, edges_->Handle());
  }
  for (int j = 0; j < visible_; ++j) {
    const TTab &t = tabs_[first_ + j];
    int L = t.Rect.left, R = t.Rect.right;
    bool selected = j == selected_;
    drawPiece(dc, pieces, LeftPiece(j), L - kPieceWidth, *pattern);
    HGDIOBJ oldBrush = SelectObject(dc, (selected ? selectedBrush : otherBrush).Handle());
    PatBlt(dc, L, 0, R - L, kTabHeight, PATCOPY);
    SelectObject(dc, oldBrush);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOut(dc, L, 0, t.Caption.c_str(), static_cast<int>(t.Caption.size()));
    SetBkMode(dc, oldMode);
    drawPiece(dc, pieces, RightPiece(j), R, *pattern);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    line(dc, L, 15, R, 15);
    // The fill has covered the strip's two top lines. Unselected tabs get them back, while the
    // selected one stays open at the top.
    if (selected) {
      SelectObject(dc, dark.Handle());
      line(dc, L, 14, R, 14);
    } else {
      SelectObject(dc, GetStockObject(BLACK_PEN));
      line(dc, L, 1, R, 1);
      SelectObject(dc, dark.Handle());
      line(dc, L, 0, R, 0);
    }
  }
  if (pieces) {
    // The bitmap belongs to edges_ and outlives this DC, so it is deselected before the DC goes.
    SelectObject(pieces, oldEdges);
    DeleteDC(pieces);
  }
  // The local pen is destroyed on return and must not be selected then.
  SelectObject(dc, oldPen);
  if (oldFont) SelectObject(dc, oldFont);
}

// Only caption rectangles count; a point on an edge piece between tabs gives -1.
int TTabControl::TabAt(POINT pt) const {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (PtInRect(&tabs_[i].Rect, pt)) return static_cast<int>(i);
  return -1;
}

LRESULT TTabControl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_PAINT: {
    TPaintDC dc(HWindow);
    RECT rc{};
    GetClientRect(HWindow, &rc);
    Paint(dc, rc.right, rc.bottom);
    return 0;
  }
  case WM_LBUTTONDOWN: {
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    int hit = TabAt(pt);
    if (hit >= 0) {
      // The selection is stored before TabSelected runs, so the handler already sees the new tab.
      // Clicking the selected tab again notifies too.
      selected_ = hit;
      InvalidateRect(HWindow, nullptr, TRUE);
      TabSelected(hit, tabs_[hit].Caption);
    }
    return 0;
  }
  default: return TWindow::WindowProc(msg, wParam, lParam);
  }
}
