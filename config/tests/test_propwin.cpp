// The properties window: the scrolling states of 30 rows, the scroll bar
// for 10 and 11 rows, selection by click, SelectRow and focus with the
// commits they cause, the posted "Commit", and the pixels of the row
// frames.
#include "propwin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<std::string> stored;

class Row : public TProp {
 public:
  Row(PropertiesWindow *w, int i) : TProp(w, ("P" + std::to_string(i)).c_str(), "\\SYSTEM\\INIT", nullptr) {
    std::snprintf(Value, sizeof Value, "Wert %d", i);
  }
  void Load(const char *) override {}
  void Store(const char *text) override { stored.push_back(Name + "=" + text); }
};

class Host : public TWindow {
 public:
  Host() : TWindow(nullptr) {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.W = 400;
    Attr.H = 300;
    EXPECT_TRUE(Create());
  }
};

struct Fixture : ::testing::Test {
  Host host;
  PropertiesWindow *win = nullptr;
  void make(int rows) {
    delete win;
    win = new PropertiesWindow(&host, nullptr, 0, 0, 300, 10 * TPropHeight() + 4);
    ASSERT_TRUE(win->Create());
    for (int i = 0; i < rows; ++i) win->Rows.push_back(new Row(win, i));
    win->UpdateScroller();
    stored.clear();
  }
  static int TPropHeight() {
    Row probe(nullptr, 0); // the shared font exists while a row does
    return TProp::RowHeight();
  }
  void scroll(WORD code, int pos = 0) { SendMessage(win->HWindow, WM_VSCROLL, code, MAKELPARAM(pos, 0)); }
  void click(int x, int y) { SendMessage(win->HWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y)); }
  ~Fixture() override { delete win; }
};

using PropWin = Fixture;

TEST_F(PropWin, ThirtyRowsScrollBetweenZeroAndTwenty) {
  make(30);
  int lo = -1, hi = -1;
  GetScrollRange(win->HWindow, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 20);
  struct Step {
    WORD code;
    int pos;
    int top;
  } steps[] = {
      {SB_PAGEDOWN, 0, 4},        {SB_PAGEDOWN, 0, 8},      {SB_LINEDOWN, 0, 9},  {SB_THUMBPOSITION, 18, 18},
      {SB_PAGEDOWN, 0, 20},       {SB_PAGEDOWN, 0, 20},     {SB_LINEDOWN, 0, 20}, {SB_LINEUP, 0, 19},
      {SB_PAGEUP, 0, 15},         {SB_THUMBPOSITION, 2, 2}, {SB_PAGEUP, 0, 0},    {SB_LINEUP, 0, 0},
      {SB_THUMBPOSITION, 99, 20},
  };
  for (const Step &s : steps) {
    scroll(s.code, s.pos);
    EXPECT_EQ(win->TopRow, s.top) << "code " << s.code << " pos " << s.pos;
    EXPECT_EQ(GetScrollPos(win->HWindow, SB_VERT), s.top);
    // The top visible row lies at the top of the window.
    EXPECT_EQ(win->Rows[win->TopRow]->Row.top, -1);
  }
}

TEST_F(PropWin, ScrollBarOnlyForMoreThanTenRows) {
  make(10);
  EXPECT_EQ(win->LastIndex, 9);
  scroll(SB_PAGEDOWN);
  EXPECT_EQ(win->TopRow, 0);
  make(11);
  int lo = -1, hi = -1;
  GetScrollRange(win->HWindow, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 1);
  scroll(SB_PAGEDOWN);
  EXPECT_EQ(win->TopRow, 1);
  // Resizing returns to the first row.
  MoveWindow(win->HWindow, 0, 0, 320, 200, TRUE);
  EXPECT_EQ(win->TopRow, 0);
}

TEST_F(PropWin, ClicksSelectAndScrollingClosesTheEditorWithACommit) {
  make(30);
  int h = TProp::RowHeight();
  click(10, 2 * h + 3);
  ASSERT_EQ(win->SelectedIndex, 2);
  EXPECT_EQ(win->Rows[2]->State, TProp::Editing);
  std::strcpy(win->Rows[2]->Value, "neu");
  win->Rows[2]->Modified = 1;
  click(10, 2 * h + 5); // the selected row again
  EXPECT_EQ(win->SelectedIndex, 2);
  EXPECT_TRUE(stored.empty());
  scroll(SB_LINEDOWN);
  EXPECT_EQ(win->SelectedIndex, -1);
  EXPECT_EQ(win->Selected, nullptr);
  EXPECT_EQ(win->Rows[2]->State, TProp::Idle);
  EXPECT_EQ(stored, (std::vector<std::string>{"P2=neu"}));
  // Below the last row of a short list: the editor closes, nothing is selected.
  make(3);
  click(10, 3);
  ASSERT_EQ(win->SelectedIndex, 0);
  win->Rows[0]->Modified = 1;
  click(10, 8 * h);
  EXPECT_EQ(win->SelectedIndex, -1);
  EXPECT_EQ(stored, (std::vector<std::string>{"P0=Wert 0"}));
}

TEST_F(PropWin, SelectRowStepsOneRowAndStopsAtTheEnds) {
  make(12);
  win->SelectRow(0);
  win->SelectRow(-1); // up from the first row
  EXPECT_EQ(win->SelectedIndex, 0);
  for (int i = 1; i <= 11; ++i) win->SelectRow(i);
  EXPECT_EQ(win->SelectedIndex, 11);
  EXPECT_EQ(win->TopRow, 2); // scrolled one row at each step past the window
  win->SelectRow(12);        // down from the last row
  EXPECT_EQ(win->SelectedIndex, 11);
  win->Rows[11]->Modified = 1;
  SendMessage(win->HWindow, PropertiesWindow::CommitMessage(), 0, reinterpret_cast<LPARAM>(win->Rows[11]));
  EXPECT_EQ(stored, (std::vector<std::string>{"P11=Wert 11"}));
  EXPECT_EQ(win->Rows[11]->Modified, 0);
}

TEST_F(PropWin, RowFramesAndRulesArePainted) {
  make(3);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 300, 100);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 300, 100};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  win->Rows[1]->State = TProp::Editing;
  win->Paint(dc, 300, 100);
  const TProp &idle = *win->Rows[0], &edit = *win->Rows[1];
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
  auto px = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
  EXPECT_EQ(px(edit.NameCell.left + 3, edit.NameCell.top + 1), RGB(0, 0, 0));
  EXPECT_EQ(px(edit.NameCell.left + 3, edit.NameCell.bottom), RGB(255, 255, 255));
  EXPECT_EQ(px(edit.ValueCell.left + 2, edit.ValueCell.top + 1), RGB(0, 0, 0));
  EXPECT_EQ(px(4, idle.NameCell.bottom), shadow); // dotted rule
  EXPECT_NE(px(5, idle.NameCell.bottom), shadow);
  EXPECT_EQ(px(150, 50), shadow); // the column divider at W/2
  EXPECT_EQ(px(151, 50), RGB(255, 255, 255));
  EXPECT_EQ(px(1, 50), RGB(0, 0, 0)); // sunken border
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

} // namespace
