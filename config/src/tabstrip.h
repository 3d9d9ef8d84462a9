/*
 * tabstrip.h - TTabControl, the owner-drawn strip of tabs under the
 * configuration pages: one tab per page, drawn from a bitmap of tab-edge
 * pieces on a patterned background, the selected tab in front.
 *
 * Layout: the first tab starts at the left margin (5) plus one edge piece
 * (9); each tab is as wide as its caption and 16 pixels high, with one
 * edge piece between tabs; tabs that start at or after W - 5 are not
 * drawn and cannot be clicked.  The edge bitmap (resource 102 for style 1,
 * 2 for style 0) holds seven pieces of 9 x 16 side by side, pure green
 * transparent; the background is the 8 x 8 pattern "BRUSH".  A missing
 * bitmap leaves its part undrawn.
 *
 * A click on a tab selects it and calls TabSelected, also for the tab that
 * was selected already; there is no keyboard handling and no scrolling.
 */
#ifndef KAVROCFG_TABSTRIP_H
#define KAVROCFG_TABSTRIP_H

#include <framekit/gdi.h>
#include <framekit/window.h>

#include <memory>
#include <string>
#include <vector>

struct TTab {
  std::string Caption;
  RECT Rect{}; /* client coordinates, set when the strip is painted */
};

class TTabControl : public TWindow {
 public:
  static constexpr int kPieceWidth = 9;
  static constexpr int kTabHeight = 16;
  static constexpr int kMargin = 5;
  static constexpr COLORREF kTransparent = RGB(0, 255, 0);
  static constexpr COLORREF kDarkGray = RGB(128, 128, 128);

  TTabControl(TWindow *parent, const RECT &rect);
  ~TTabControl() override;
  void SetupWindow() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  /* The index of a tab with exactly this caption, else appends one and
   * answers its index. */
  int AddTab(const char *caption);
  /* Selects a tab and repaints when it changed; the former index. */
  int SetSelected(int index);
  int Selected() const { return selected_; }
  virtual void TabSelected(int index, const std::string &caption) {}

  /* Lays the tabs out and draws the strip (width x height) on dc. */
  void Paint(HDC dc, int width, int height);
  /* The tab at a client point, -1 when none. */
  int TabAt(POINT pt) const;
  const std::vector<TTab> &Tabs() const { return tabs_; }
  int VisibleCount() const { return visible_; }
  /* The edge piece drawn left of tab j (-1 none) and right of it. */
  int LeftPiece(int j) const;
  int RightPiece(int j) const;

 private:
  void drawPiece(HDC dc, HDC pieces, int piece, int x, TBrush &background);
  std::vector<TTab> tabs_;
  int first_ = 0;
  int visible_ = 0;
  int style_ = 1;
  int selected_ = 0;
  int edgeId_ = 0;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TBitmap> edges_, background_;
};

#endif /* KAVROCFG_TABSTRIP_H */
