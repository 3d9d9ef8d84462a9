// The viewer's entry and its window in the host frame: message 0 and its
// session fields, opening with message 10, the views of a request, the
// object list by view and in references-only mode, the tool callback, the
// menu switched into the host frame, help and the settings dialog.
#include "viewer_fixture.h"

#include <win/dialogs.h>

namespace {

using fvtest::ViewerTest;
namespace fs = std::filesystem;

LRESULT CALLBACK otherProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST_F(ViewerTest, MessageZeroSentTwiceRegistersOnceButSetsTheSessionBothTimes) {
  SRVSESSION *session = SrvDefaultSession();
  ASSERT_EQ(VOLTANEENTRY(frameHandle(), VOLTANE_MSG_INIT, 0, nullptr), VOLTANE_HANDSHAKE);
  ASSERT_NE(SrvClassName(FV_CLASS_FRAME), nullptr);
  EXPECT_NE(SrvClassName(FV_CLASS_LIST), nullptr);
  EXPECT_NE(SrvClassName(FV_CLASS_FILES), nullptr);
  // A class registered anew by someone else stays as it is after the
  // second message 0: the viewer registers only once in its life.
  HINSTANCE inst = GetModuleHandle(nullptr);
  ASSERT_EQ(SrvRegisterClass(FV_CLASS_FILES, otherProc, 4, inst, 0, IDC_ARROW, 1), SRV_OK);
  session->viewerAvailable = 0;
  session->showViewer = nullptr;
  EXPECT_EQ(VOLTANEENTRY(frameHandle(), VOLTANE_MSG_INIT, 0, nullptr), VOLTANE_HANDSHAKE);
  EXPECT_EQ(session->viewerAvailable, 1);
  EXPECT_NE(session->showViewer, nullptr);
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(inst, SrvClassName(FV_CLASS_FILES), &wc));
  EXPECT_EQ(wc.lpfnWndProc, otherProc);
  VOLTANEENTRY(frameHandle(), VOLTANE_MSG_INIT, 0, nullptr);
  EXPECT_EQ(VOLTANEENTRY(0, VOLTANE_MSG_MEMORY, 0, nullptr) & 0xFFFF, VOLTANE_MEMMARKER);
  EXPECT_EQ(VOLTANEENTRY(0, 3, 0, nullptr), 0u);
}

TEST_F(ViewerTest, OpensOnlyForTheExactToolNameAndOnlyOnce) {
  EXPECT_EQ(open(0, 0, "projectviewer"), nullptr);
  EXPECT_EQ(GetWindow(frame_->mdiClient(), GW_CHILD), nullptr);
  HWND viewer = open();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(GetParent(viewer), frame_->mdiClient());
  HOSTTOOLREQUEST again{FV_TOOLNAME, 0, 0, 300, 300, 2, 0};
  EXPECT_EQ(VOLTANEENTRY(frameHandle(), VOLTANE_MSG_OPENTOOL, 0, &again), 0u);
  int children = 0;
  for (HWND c = GetWindow(frame_->mdiClient(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++children;
  EXPECT_EQ(children, 1);
  EXPECT_EQ(info()->currentView, 0) << "the open viewer keeps its view";
  // The host's callback brings the open viewer forward too.
  SrvDefaultSession()->showViewer(frame_->hwnd());
  EXPECT_EQ(SrvDefaultSession()->viewerWindow, viewer);
  // Closing clears the session's viewer; the next request makes a new one.
  SendMessage(frame_->hwnd(), WM_MDIDESTROY, (WPARAM)viewer, 0);
  EXPECT_EQ(SrvDefaultSession()->viewerWindow, nullptr);
  SrvDefaultSession()->showViewer(frame_->hwnd());
  viewer_ = SrvDefaultSession()->viewerWindow;
  EXPECT_NE(viewer_, nullptr);
}

TEST_F(ViewerTest, RequestedViewAndPlacement) {
  struct Case {
    uint16_t view;
    uint16_t expected;
  };
  for (Case c : {Case{3, 2}, Case{0, 0}, Case{9, 0}, Case{4, 3}, Case{1, 0}}) {
    ASSERT_NE(open(c.view), nullptr);
    EXPECT_EQ(info()->currentView, c.expected) << "view " << c.view;
    RECT r;
    GetWindowRect(viewer_, &r);
    MapWindowPoints(nullptr, frame_->mdiClient(), reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, info()->minWidth) << "asked for 500, placed at its minimum";
    EXPECT_EQ(r.bottom - r.top, info()->minHeight);
    SendMessage(frame_->hwnd(), WM_MDIDESTROY, (WPARAM)viewer_, 0);
  }
}

TEST_F(ViewerTest, FontsFollowTheScreenResolution) {
  ASSERT_NE(open(), nullptr);
  HDC dc = GetDC(viewer_);
  int expected = GetDeviceCaps(dc, LOGPIXELSY) * 8 / 72; // 96 dpi: 10 (10.67 truncated)
  ReleaseDC(viewer_, dc);
  LOGFONT lf{};
  ASSERT_TRUE(GetObject(info()->normalFont, sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, expected);
  ASSERT_TRUE(GetObject(info()->boldFont, sizeof lf, &lf));
  EXPECT_EQ(lf.lfWeight, 700);
}

TEST_F(ViewerTest, ViewsListTheirKindsAndReferencesOnlyTheCatalog) {
  // Save temporaries (of a save under way or of one killed) are no documents.
  for (const char *n : {"b.fsl", "A.DB", "c.xls", "r.rsl", "s.ssl", "f2.fdl", "KUNDEN.DB.LCK", ".hidden",
                        "b.fsl.cvtmp4242.Ab12Cd", "r.rsl.cvtmp1"})
    touch(n);
  fs::create_directories(work_ + "/sub.db");
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(names(), (std::vector<std::string>{"A.DB", "b.fsl", "c.xls", "f2.fdl", "r.rsl", "s.ssl"}));
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_VIEWFORMS, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"b.fsl", "f2.fdl"}));
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_VIEWPROGRAMS, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"s.ssl"}));

  frame_->addReference("KUNDEN.RSL", SRVKIND_REPORT);
  frame_->addReference("KUNDEN.FSL", SRVKIND_FORM);
  frame_->addReference(":WORK:ZAHLEN.RSL", SRVKIND_REPORT);
  HOSTCATALOGENTRY temp{};
  std::snprintf(temp.name, sizeof temp.name, "TEMP.RSL");
  temp.words[1] = 1;
  temp.docType = SRVKIND_REPORT; // a temporary document, no reference
  SendMessage(frame_->hwnd(), HM_ADDCATALOGENTRY, 1, (LPARAM)&temp);
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_VIEWREPORTS, 0);
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_REFERENCES, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"KUNDEN.RSL", ":WORK:ZAHLEN.RSL"}));
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_VIEWALL, 0);
  EXPECT_EQ(names().size(), 3u);
  SendMessage(viewer_, HM_CHILDCOMMAND, FVCMD_REFERENCES, 0);
  EXPECT_EQ(names().size(), 6u);
}

// National letters sort next to their base letter, as the system compares
// names (file names on disk are UTF-8, the list holds 1252).
TEST_F(ViewerTest, NamesSortByTheSystemsCollation) {
  for (const char *n : {"Zeta.fsl", "\xC3\x84pfel.fsl", "apfel.fsl", "\xC3\x96l.fsl", "Ober.fsl"}) touch(n);
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(names(),
            (std::vector<std::string>{"apfel.fsl", "\xC4pfel.fsl", "Ober.fsl", "\xD6l.fsl", "Zeta.fsl"}));
}

TEST_F(ViewerTest, ReferencesOnlyFromTheProfileWhenOpenedWithoutARequest) {
  profile("ProjectViewer", "ReferencesOnly", "true");
  frame_->addReference("KUNDEN.FSL", SRVKIND_FORM);
  touch("a.db");
  VOLTANEENTRY(frameHandle(), VOLTANE_MSG_INIT, 0, nullptr);
  SrvDefaultSession()->showViewer(frame_->hwnd());
  CvTestPumpUntilIdle(0);
  viewer_ = SrvDefaultSession()->viewerWindow;
  ASSERT_NE(viewer_, nullptr);
  EXPECT_EQ(info()->referencesOnly, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"KUNDEN.FSL"}));
}

TEST_F(ViewerTest, ToolCallbackRebuildsAndKeepsTheCurrentEntryByName) {
  touch("b.db");
  touch("c.db");
  ASSERT_NE(open(), nullptr);
  info()->current = info()->first->next; // c.db
  touch("a.db");
  SrvNotifyFilesChanged(frame_->hwnd(), 0, 0, nullptr);
  EXPECT_EQ(names(), (std::vector<std::string>{"a.db", "b.db", "c.db"}));
  EXPECT_EQ(currentName(), "c.db");
  EXPECT_EQ(info()->current->position, 3);
  fs::remove(work_ + "/c.db");
  SrvNotifyFilesChanged(frame_->hwnd(), 0, 0, nullptr);
  EXPECT_EQ(currentName(), "<none>") << "a name no longer listed leaves no current entry";
  // After the viewer is gone the callback is no longer called.
  SendMessage(frame_->hwnd(), WM_MDIDESTROY, (WPARAM)viewer_, 0);
  SrvNotifyFilesChanged(frame_->hwnd(), 0, 0, nullptr);
}

TEST_F(ViewerTest, ViewListClicksAndKeys) {
  touch("a.fsl");
  ASSERT_NE(open(), nullptr);
  HWND list = info()->viewList;
  int row = info()->rowHeight;
  // Clicking the current view again rebuilds the list.
  touch("b.rsl");
  SendMessage(list, WM_LBUTTONDOWN, 0, MAKELPARAM(5, row / 2));
  EXPECT_EQ(names(), (std::vector<std::string>{"a.fsl", "b.rsl"}));
  EXPECT_EQ(info()->helpContext, 375u);
  frame_->clearLog();
  SendMessage(list, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 2 * row + 2));
  EXPECT_EQ(info()->currentView, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"b.rsl"}));
  auto clicks = received(HM_KINDCLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].wParam, 4u);
  EXPECT_EQ(clicks[0].lParam, 4);
  EXPECT_EQ(info()->helpContext, 377u);
  // The arrow keys change the view but keep the help context.
  key(list, VK_UP);
  EXPECT_EQ(info()->currentView, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"a.fsl"}));
  EXPECT_EQ(info()->helpContext, 377u);
  key(list, VK_UP);
  key(list, VK_UP);
  EXPECT_EQ(info()->currentView, 0) << "nothing above the first view";
  frame_->clearLog();
  SendMessage(list, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 2));
  EXPECT_TRUE(received(HM_KINDCLICK).empty()) << "nothing is sent for the first view";
}

TEST_F(ViewerTest, MenuIsSwitchedIntoTheHostFrame) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(info()->viewerActive, 1);
  EXPECT_NE(GetMenu(frame_->hwnd()), nullptr) << "menu 3101 in the host frame";
  frame_->clearLog();
  SendMessage(viewer_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  auto menus = received(HM_SETMDIMENU);
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(LOWORD(menus.back().lParam), 1) << "the host's own menu back";
  EXPECT_EQ(info()->viewerActive, 0);
  EXPECT_FALSE(received(HM_MENUCHANGED).empty());
  frame_->clearLog();
  SendMessage(viewer_, WM_SYSCOMMAND, SC_RESTORE, 0);
  menus = received(HM_SETMDIMENU);
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(LOWORD(menus.front().lParam), 3);
  EXPECT_EQ(info()->viewerActive, 1);
  // A command chosen in the frame's menu reaches the viewer.
  touch("a.fsl");
  ASSERT_TRUE(CvDriverChooseMenu(frame_->hwnd(), "Ansicht|Aktualisieren"));
  CvTestPumpUntilIdle(0);
  EXPECT_EQ(names(), (std::vector<std::string>{"a.fsl"}));
  // Without a current entry the two object commands are grayed.
  info()->current = nullptr;
  EXPECT_FALSE(CvDriverChooseMenu(frame_->hwnd(), "Projekt|Aktuelles Objekt öffnen"));
}

TEST_F(ViewerTest, HelpTopicsOfCommandsAndContextRequests) {
  ASSERT_NE(open(), nullptr);
  struct Case {
    WPARAM kind;
    unsigned command;
    LPARAM topic; // 0: no help shown
  };
  for (Case c : {Case{2, FVCMD_VIEWREPORTS, 312}, Case{0, 0, 112}, Case{2, 3116, 161}, Case{2, 9999, 0},
                 Case{1, 0, 0}}) {
    frame_->clearLog();
    SendMessage(viewer_, HM_HELPREQUEST, c.kind, c.command);
    auto help = received(HM_SHOWHELP);
    if (!c.topic) {
      EXPECT_TRUE(help.empty()) << c.command;
    } else {
      ASSERT_EQ(help.size(), 1u) << c.command;
      EXPECT_EQ(help[0].lParam, c.topic);
    }
  }
  // During a context request an unknown command gets the view's context.
  info()->helpContext = 377;
  info()->contextRequest = 1;
  frame_->clearLog();
  SendMessage(viewer_, HM_HELPREQUEST, 1, 0);
  ASSERT_EQ(received(HM_SHOWHELP).size(), 1u);
  EXPECT_EQ(received(HM_SHOWHELP)[0].lParam, 377);
  info()->contextRequest = 0;
}

TEST_F(ViewerTest, SettingsDialogKeepsOpenOnStartup) {
  ASSERT_NE(open(), nullptr);
  for (UINT state : {1u, 0u}) {
    CvDialogDriver driver;
    driver.dialog = [state](const CvDialogInfo &d) {
      CvDriverCheck(d.hwnd, FVID_OPENONSTARTUP, state);
      CvDriverPress(d.hwnd, IDOK);
      return false;
    };
    CvInstallDialogDriver(driver);
    DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(FV_DLG_SETTINGS), viewer_, PROJPROPDLGPROC,
                   reinterpret_cast<LPARAM>(info()));
    CvRemoveDialogDriver();
    EXPECT_EQ(profileValue("ProjectViewer", "OpenOnStartup"), state ? "True" : "<none>");
  }
}

} // namespace
