// The table view's memo services: a memo painted into a cell of the
// caller's window (its context never released, nothing left alive), an
// editor opened over a cell that takes typed text in edit mode and tells
// the table view of the keys and commands that are its own, the memo
// replaced and the editor closed once, and an editor that cannot be opened
// freeing its memo and leaving nothing behind.
#include "fmmemo.h"
#include "formtest.h"

#include <rs2edit.h>
#include <srv.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Runs the memo services against a parent window whose procedure logs the key and command messages
// it receives, so a test can count exactly what an editor passes on. The fixture creates that
// window for each test, empties the log and fixes the screen resolution; its helpers make a memo,
// open an editor over a fixed cell and read the text back. Tests that open an editor close it
// themselves, before TearDown destroys its parent window.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

// Logs three message kinds and still hands them to DefWindowProc, so logging does not change how
// the parent behaves.
LRESULT CALLBACK tableViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN || m == WM_COMMAND || m == WM_SYSKEYDOWN) g_seen.push_back({m, wp, lp});
  return DefWindowProc(w, m, wp, lp);
}

class MemoServices : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    FMregisterWindowClass(0);
    WNDCLASS wc{};
    wc.lpfnWndProc = tableViewProc;
    wc.lpszClassName = "MemoTestView";
    // The result is not checked: the class is not unregistered in TearDown, so a later test in the
    // same process finds it already there. The check on view_ below covers both cases.
    RegisterClass(&wc);
    view_ = CreateWindow("MemoTestView", "", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view_, nullptr);
    // Cleared after the window exists, so nothing logged by an earlier test or during creation is
    // counted.
    g_seen.clear();
    SrvSetScreenPixelsPerInch(96);
  }
  void TearDown() override {
    DestroyWindow(view_);
    FormFixture::TearDown();
  }
  // The buffer belongs to the caller. TVBEGINEDITMEMO takes it over and frees it whether it
  // succeeds or fails; TVPAINTMEMO and TVSETMEMO only read it, so tests using those free it
  // themselves.
  static RS2MEMO *memo(const std::string &text, uint16_t subtype = 0) {
    return Rs2NewMemoBuffer(text.data(), text.size(), subtype);
  }
  static std::string textOf(FORMMGR *editor) {
    size_t n = 0;
    const char *t = Rs2GetObjectText(MWtextOf(editor), &n);
    return t ? std::string(t, n) : std::string();
  }
  // The cell gives a child window at 10,20 that is 200 pixels wide and 100 high.
  FORMMGR *open(const std::string &text, uint16_t editable = 1) {
    RECT16 cell{10, 20, 210, 120};
    return TVBEGINEDITMEMO(uintptr_t(view_), &cell, memo(text), editable, 0x00FFFFFF, "", 0, nullptr, 0);
  }
  static HWND windowOf(FORMMGR *d) { return reinterpret_cast<HWND>(d->window); }
  // All three values must match, so a message forwarded with different key data is not counted.
  size_t seen(UINT message, WPARAM wp, LPARAM lp) const {
    size_t n = 0;
    for (const Seen &s : g_seen) n += s.message == message && s.wParam == wp && s.lParam == lp;
    return n;
  }
  HWND view_ = nullptr;
};

TEST_F(MemoServices, APaintDrawsIntoTheCellAndKeepsTheCallersContext) {
  for (uint16_t subtype : {uint16_t{0}, uint16_t{RS2_MEMO_FORMATTED}}) {
    SCOPED_TRACE(subtype);
    HDC dc = GetDC(view_);
    RECT all;
    GetClientRect(view_, &all);
    // White paper makes every pixel of another colour count as ink; the paint's own background is
    // white too, so only the text shows up.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RS2MEMO *m = memo(subtype ? "{\\rtf1\\ansi {\\b Fett} und mager}" : "Stammkunde seit 1990", subtype);
    RECT16 cell{20, 40, 220, 100};
    size_t live = Rs2LiveObjectCount();
    EXPECT_EQ(TVPAINTMEMO(uintptr_t(view_), &cell, uintptr_t(dc), m, nullptr, 0), 0);
    EXPECT_EQ(Rs2LiveObjectCount(), live) << "the paint document lives for the call only";
    int dark = 0, outside = 0;
    for (int y = 0; y < all.bottom; ++y)
      for (int x = 0; x < all.right; ++x) {
        bool ink = GetPixel(dc, x, y) != RGB(255, 255, 255);
        // Right and bottom are exclusive, as in the clip rectangle the paint sets: with this cell
        // x runs from 20 to 219 and y from 40 to 99.
        bool inCell = x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom;
        (inCell ? dark : outside) += ink;
      }
    EXPECT_GT(dark, 20) << "the memo's text is drawn in the cell";
    EXPECT_EQ(outside, 0);
    EXPECT_NE(GetPixel(dc, 0, 0), CLR_INVALID) << "the caller's context is still its own";
    ReleaseDC(view_, dc);
    Rs2FreeMemoBuffer(m);
  }
  HDC dc = GetDC(view_);
  RECT16 cell{0, 0, 10, 10};
  // A null memo is refused only after the document has been built, so this call also takes the
  // path that destroys it without drawing.
  EXPECT_NE(TVPAINTMEMO(uintptr_t(view_), &cell, uintptr_t(dc), nullptr, nullptr, 0), 0) << "no memo";
  ReleaseDC(view_, dc);
}

TEST_F(MemoServices, AnEditorTakesTypedTextAndTellsTheTableViewOfItsKeys) {
  FORMMGR *d = open("Notiz");
  ASSERT_NE(d, nullptr);
  HWND w = windowOf(d);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(GetParent(w), view_);
  EXPECT_EQ(GetFocus(), w);
  EXPECT_EQ(textOf(d), "Notiz");
  SendMessage(w, WM_CHAR, '!', 0);
  EXPECT_EQ(textOf(d), "Notiz!");
  // Keys of the table view reach it with key data 0 and never the text.
  SendMessage(w, WM_KEYDOWN, VK_F2, 0x003C0001);
  SendMessage(w, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  // The keys were sent with non-zero key data but are looked up with 0, so this fails if the
  // editor forwards the original value.
  EXPECT_EQ(seen(WM_KEYDOWN, VK_F2, 0), 1u);
  EXPECT_EQ(seen(WM_KEYDOWN, VK_ESCAPE, 0), 1u);
  EXPECT_EQ(textOf(d), "Notiz!");
  // Alt+Left goes to the table view as a system key.
  SendMessage(w, WM_SYSKEYDOWN, VK_LEFT, 1L << 29);
  // Unlike the plain keys above, the system key keeps its data: bit 29 says that Alt is down.
  EXPECT_EQ(seen(WM_SYSKEYDOWN, VK_LEFT, 1L << 29), 1u);
  // Outside edit mode a typed letter tells the parent (command 0) and does not reach the text.
  TVALLOWEDITMEMO(d, 0);
  SendMessage(w, WM_CHAR, 'x', 0);
  EXPECT_EQ(textOf(d), "Notiz!");
  EXPECT_EQ(seen(WM_COMMAND, 0, LPARAM(w)), 1u);
  TVALLOWEDITMEMO(d, 1);
  // Counted while the editor is open, so closing it must bring the number down.
  size_t live = Rs2LiveObjectCount();
  EXPECT_NE(TVENDEDITMEMO(d), 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_LT(Rs2LiveObjectCount(), live) << "the document is gone, once";
}

TEST_F(MemoServices, AResizeKeepsPageAndTextOneTwipInside) {
  FORMMGR *d = open("Notiz");
  ASSERT_NE(d, nullptr);
  SetWindowPos(windowOf(d), nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
  SendMessage(windowOf(d), WM_SIZE, 0, MAKELPARAM(300, 150));
  void *page = d->head.firstChild;
  void *text = MWtextOf(d);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Rs2Head(page)->width, d->head.width - 1);
  EXPECT_EQ(Rs2Head(page)->height, d->head.height - 1);
  RS2RECT inner;
  Rs2GetObjectRect(page, &inner);
  // The slot works on the rectangle it is given, so it is filled with the page's full rectangle
  // first, as TVBEGINEDITMEMO does when it places the text.
  Rs2Slot<FO_GETINNERRECT>(Rs2Head(page)->cls, FO_getInnerRect)(page, &inner);
  // The text is measured against the page's inner rectangle, not the document: an inner width of
  // 1000 gives a text width of 999.
  EXPECT_EQ(Rs2Head(text)->width, inner.right - inner.left - 1);
  EXPECT_EQ(Rs2Head(text)->height, inner.bottom - inner.top - 1);
  TVENDEDITMEMO(d);
}

TEST_F(MemoServices, CommandsOfTheTableViewAreSwallowedAsTheirListSays) {
  FORMMGR *d = open("Notiz");
  ASSERT_NE(d, nullptr);
  struct Case {
    uint16_t id;
    int inEdit, outsideEdit; // 1 swallowed
  } cases[] = {{7400, 1, 1},  {158, 1, 1},  {7205, 1, 1}, {7455, 1, 1}, {2000, 0, 1},
               {10300, 0, 1}, {7212, 0, 1}, {7211, 0, 0}, {100, 0, 0}};
  // One editor serves all cases, switched into and out of edit mode for each id. Command 2000, for
  // example, must pass while editing and be swallowed outside it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    TVALLOWEDITMEMO(d, 1);
    EXPECT_EQ(MWfilterCommand(d, c.id, 0), c.inEdit);
    TVALLOWEDITMEMO(d, 0);
    EXPECT_EQ(MWfilterCommand(d, c.id, 0), c.outsideEdit);
  }
  TVENDEDITMEMO(d);
}

TEST_F(MemoServices, TheMemoIsReplacedKeepingTheSelectionWhenAsked) {
  FORMMGR *d = open("alt");
  ASSERT_NE(d, nullptr);
  int32_t start = 1;
  // The pointer is used again after TVSETMEMO, which puts new text into the same object instead of
  // creating another.
  void *t = MWtextOf(d);
  Rs2EditSetProperty(t, RS2EP_SELSTART, &start);
  RS2MEMO *m = memo("ganz neu");
  EXPECT_EQ(TVSETMEMO(d, m, 1), 0);
  EXPECT_EQ(textOf(d), "ganz neu");
  int32_t now = -1;
  Rs2EditGetProperty(t, RS2EP_SELSTART, &now);
  EXPECT_EQ(now, 1);
  Rs2FreeMemoBuffer(m);
  FORMMGR *empty = makeDoc(&MemoWindowClass);
  EXPECT_EQ(TVACTIONMEMO(empty, 2048), RS2ERR_NOEDITOR) << "no page, no editor";
  // With no text object the call returns 0 before it looks at the memo, so null is accepted here.
  EXPECT_EQ(TVSETMEMO(empty, nullptr, 0), 0);
  TVENDEDITMEMO(d);
}

TEST_F(MemoServices, AnEditorThatCannotOpenFreesItsMemoAndLeavesNothing) {
  size_t live = Rs2LiveObjectCount();
  // Both counts are taken before the memo is made, so a failed opening must also have freed the
  // memo to get back to them.
  size_t blocks = SrvAllocatedBlocks();
  for (unsigned step = 0;; ++step) {
    SCOPED_TRACE(step);
    RS2MEMO *m = memo("Notiz");
    RECT16 cell{0, 0, 100, 50};
    // Armed after the memo exists, so the steps count only allocations made by the opening itself.
    SrvTestFailAllocationAfter(step);
    FORMMGR *d = TVBEGINEDITMEMO(uintptr_t(view_), &cell, m, 1, 0, "", 0, nullptr, 0);
    // Read before the failure is switched off: still pending means the opening needed no more than
    // step allocations and none of them failed.
    bool ranThrough = SrvTestAllocationFailPending();
    SrvTestFailAllocations(0);
    if (d) {
      TVENDEDITMEMO(d);
      // An editor may open although an allocation failed on the way; the loop then goes on and
      // ends only after an opening that met no failure.
      if (ranThrough) break;
    } else {
      EXPECT_EQ(Rs2LiveObjectCount(), live);
      EXPECT_EQ(SrvAllocatedBlocks(), blocks) << "the memo is freed, nothing kept";
    }
    ASSERT_LT(step, 400u);
  }
  EXPECT_EQ(Rs2LiveObjectCount(), live);
}

} // namespace
