// The file pane: incremental search sequences, navigation keys, the mouse,
// the open and context requests, horizontal keys and scroll-box jumps in a
// list too long for an index array.
#include "viewer_fixture.h"

#include <cstdio>

namespace {

using fvtest::ViewerTest;

// Drives the file pane by sending it mouse and key messages, then reads the outcome from the
// record behind info(), the host frame's message log and the beep count. pane() asks that record
// each time, because a test may close one viewer and open another. Files are touched before open()
// or followed by F5 or a refresh command, so that the list is rebuilt with them. Logs are cleared
// just before the step whose messages are counted.
class FilePane : public ViewerTest {
 protected:
  HWND pane() const { return info()->filePane; }
  void focusPane() {
    // Two pixels from the top is inside the first line, so with a filled list this click also
    // makes the first entry current.
    SendMessage(pane(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 2));
    CvTestPumpUntilIdle(0);
  }
};

TEST_F(FilePane, IncrementalSearchSequences) {
  for (const char *n : {"Kunden.db", "Kurse.fsl", "Lager.db"}) touch(n);
  struct Case {
    const char *typed;
    const char *current;
    const char *text;
    size_t beeps;
  };
  // A letter that matches nothing beeps and is dropped: "kux" stays at KU. Backspace searches
  // again with the shorter text, so "kur\b" goes from Kurse.fsl back to Kunden.db. Escape empties
  // the text but keeps the entry, and tab and return neither extend the text nor beep.
  const Case cases[] = {
      {"k", "Kunden.db", "K", 0},      {"ku", "Kunden.db", "KU", 0},    {"kux", "Kunden.db", "KU", 1},
      {"x", "<none>", "", 1},          {"l", "Lager.db", "L", 0},       {"kur", "Kurse.fsl", "KUR", 0},
      {"kur\b", "Kunden.db", "KU", 0}, {"k\x1b", "Kunden.db", "", 0},   {"l\b", "Kunden.db", "", 0},
      {"\b", "Kunden.db", "", 0},      {"LA\t\r", "Lager.db", "LA", 0},
  };
  for (const Case &c : cases) {
    // Each case gets a new viewer, so no search text or current entry carries over; the
    // WM_MDIDESTROY at the end is needed because a second viewer is not opened beside the first.
    ASSERT_NE(open(), nullptr);
    CvClearUiLog();
    frame_->clearLog();
    type(pane(), c.typed);
    EXPECT_EQ(currentName(), c.current) << c.typed;
    EXPECT_STREQ(info()->searchText, c.text) << c.typed;
    EXPECT_EQ(beeps(), c.beeps) << c.typed;
    if (*c.text) { EXPECT_EQ(frame_->statusText(0), std::string("Suche nach: ") + c.text) << c.typed; }
    SendMessage(frame_->hwnd(), WM_MDIDESTROY, (WPARAM)viewer_, 0);
  }
}

TEST_F(FilePane, SearchTextStopsAt143Characters) {
  // The name is longer than all 150 typed letters, so each of them would match. The stop at 143
  // therefore comes from the length limit alone, and the last seven letters are dropped without a
  // beep.
  std::string longName(200, 'A');
  touch(longName);
  ASSERT_NE(open(), nullptr);
  type(pane(), std::string(150, 'a'));
  EXPECT_EQ(std::string(info()->searchText), std::string(143, 'A'));
  EXPECT_EQ(currentName(), longName);
  EXPECT_EQ(beeps(), 0u);
}

TEST_F(FilePane, NavigationKeysAndCtrlEndInALongList) {
  char name[32];
  // Two padded digits make name order equal number order, so entry t00.db has position 1 and
  // t59.db position 60.
  for (int i = 0; i < 60; ++i) {
    std::snprintf(name, sizeof name, "t%02d.db", i);
    touch(name);
  }
  ASSERT_NE(open(), nullptr);
  focusPane();
  EXPECT_EQ(currentName(), "t00.db");
  type(pane(), "t0");
  key(pane(), VK_DOWN);
  EXPECT_EQ(currentName(), "t01.db");
  EXPECT_STREQ(info()->searchText, "") << "a navigation key clears the search";
  key(pane(), VK_END, true);
  EXPECT_EQ(currentName(), "t59.db");
  EXPECT_EQ(topName(), "t59.db") << "only the last entry shows, in the top line";
  key(pane(), VK_DOWN);
  EXPECT_EQ(currentName(), "t59.db") << "nothing after the last";
  key(pane(), VK_HOME, true);
  EXPECT_EQ(currentName(), "t00.db");
  EXPECT_EQ(topName(), "t00.db");
  key(pane(), VK_UP);
  EXPECT_EQ(currentName(), "t00.db");
  // A page is one line less than fits whole, so one line of the old page remains visible as
  // overlap.
  int page = info()->wholeLines - 1;
  key(pane(), VK_NEXT);
  EXPECT_EQ(info()->current->position, 1 + page);
  for (int i = 0; i < 30; ++i) key(pane(), VK_DOWN);
  RECT rc;
  GetClientRect(pane(), &rc);
  int shownFrom = info()->top->position, at = info()->current->position;
  EXPECT_GE(at, shownFrom);
  // Both positions count from one. With the top at 20 and the current entry at 25, six full line
  // heights must fit; a line cut off at the bottom edge fails.
  EXPECT_LE((at - shownFrom + 1) * info()->lineHeight, rc.bottom) << "the current entry stays in view";
  key(pane(), VK_PRIOR);
  EXPECT_EQ(info()->current->position, at - page);
  // The scroll bar counts from zero and positions from one, hence the difference of one.
  EXPECT_EQ(GetScrollPos(pane(), SB_VERT), info()->top->position - 1);
}

TEST_F(FilePane, RequestsForTheCurrentEntryAndAnEmptyList) {
  ASSERT_NE(open(), nullptr);
  focusPane();
  frame_->clearLog();
  key(pane(), VK_RETURN);
  key(pane(), VK_F6);
  EXPECT_TRUE(received(HM_OPENOBJECT).empty());
  EXPECT_TRUE(received(HM_OBJECTMENU).empty());

  touch("a.db");
  touch("b.fsl");
  key(pane(), VK_F5);
  int lh = info()->lineHeight;
  frame_->clearLog();
  SendMessage(pane(), WM_RBUTTONDOWN, 0, MAKELPARAM(5, lh + 2));
  EXPECT_EQ(currentName(), "b.fsl");
  auto menus = received(HM_OBJECTMENU);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].text, "b.fsl");
  // The flag must be down again after the click, or later help requests would be answered with the
  // view's context.
  EXPECT_EQ(info()->contextRequest, 0);
  frame_->clearLog();
  SendMessage(pane(), WM_RBUTTONDOWN, 0, MAKELPARAM(5, 10 * lh));
  EXPECT_EQ(currentName(), "b.fsl") << "below the last entry the selection stays";
  ASSERT_EQ(received(HM_OBJECTMENU).size(), 1u);
  EXPECT_EQ(received(HM_OBJECTMENU)[0].text, "b.fsl");
  frame_->clearLog();
  // Windows delivers a double click as a press followed by the double-click message; the pair must
  // give one open request, not two.
  SendMessage(pane(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 2));
  SendMessage(pane(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 2));
  ASSERT_EQ(received(HM_OPENOBJECT).size(), 1u);
  EXPECT_EQ(received(HM_OPENOBJECT)[0].text, "a.db");
  // The log is not cleared here, so the menu command's request is the second one.
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_OPENCURRENT, 0);
  EXPECT_EQ(received(HM_OPENOBJECT).size(), 2u);
}

TEST_F(FilePane, HorizontalKeysOnlyWhenALineIsWiderThanThePane) {
  touch("a.db");
  ASSERT_NE(open(), nullptr);
  focusPane();
  key(pane(), VK_RIGHT);
  EXPECT_EQ(info()->hScrolling, 0);
  EXPECT_EQ(info()->hScrollPos, 0);
  touch(std::string(120, 'W') + ".db");
  key(pane(), VK_F5);
  ASSERT_EQ(info()->hScrolling, 1);
  key(pane(), VK_RIGHT);
  EXPECT_EQ(info()->hScrollPos, 10);
  key(pane(), VK_END);
  RECT rc;
  GetClientRect(pane(), &rc);
  // End lines up the longest line's end with the pane's right edge: 1500 pixels in a pane of 480
  // would give 1020.
  EXPECT_EQ(info()->hScrollPos, info()->longestLine - rc.right);
  key(pane(), VK_HOME);
  EXPECT_EQ(info()->hScrollPos, 0);
  key(pane(), VK_LEFT);
  EXPECT_EQ(info()->hScrollPos, 0);
}

TEST_F(FilePane, TwentyThousandEntriesHaveNoIndexAndTheScrollBoxWalksTheRing) {
  char name[32];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(name, sizeof name, "R%05d.RSL", i);
    frame_->addReference(name, SRVKIND_REPORT);
  }
  ASSERT_NE(open(0, 1), nullptr);
  ASSERT_EQ(info()->count, 20000);
  // Without the index array an entry can be reached by position only along the links, which the
  // jump to 12345 exercises.
  EXPECT_EQ(info()->index, nullptr);
  EXPECT_EQ(info()->scrollScale, 1);
  SendMessage(pane(), WM_VSCROLL, SB_THUMBTRACK, MAKELPARAM(12345, 0));
  EXPECT_EQ(topName(), "R12345.RSL");
  SendMessage(pane(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(currentName(), "R19999.RSL");
  SendMessage(pane(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(topName(), "R00000.RSL");
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_REFERENCES, 0); // a short list has its index again
  touch("a.db");
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_REFRESH, 0);
  ASSERT_NE(info()->index, nullptr);
  SendMessage(pane(), WM_VSCROLL, SB_THUMBTRACK, MAKELPARAM(0, 0));
  EXPECT_EQ(topName(), "a.db");
}

} // namespace
