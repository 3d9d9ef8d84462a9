// The frame window's answers to the HM_ messages the libraries send.
#include <cvhost/frame.h>
#include <cvtest/files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Plays the part of a library: it sends HM_ messages to a CvFrame and checks the answer, the
// memory the message pointed to and the frame's own accessors. SetUp() writes a small profile and
// builds the frame on it and on a new session, so settings are answered from the file and session
// queries from that session. Zero generally means not found or not answered.
class HostFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir = tmp_.path();
    profile = (dir / "CVHOST.INI").string();
    std::ofstream(profile) << "[Properties]\nScrollBarsInForms=True\n[History]\nItem1=  C:\\DATEN  \n";
    session = SrvSessionNew();
    frame = new CvFrame(session, profile, "/work/dir", false);
    ASSERT_TRUE(frame->create());
  }
  void TearDown() override {
    // The frame was given the session when it was built, so it goes first.
    delete frame;
    SrvSessionFree(session);
  }
  // The pointer travels as an integer, so const does not protect its target: reads and queries
  // write their answer through it.
  LRESULT send(UINT msg, WPARAM w, const void *l) {
    return SendMessage(frame->hwnd(), msg, w, reinterpret_cast<LPARAM>(l));
  }
  cvtest::TempDir tmp_{"hostframe"}; // removed after TearDown
  fs::path dir;
  std::string profile;
  SRVSESSION *session = nullptr;
  CvFrame *frame = nullptr;
};

} // namespace

TEST_F(HostFrame, MissingSettingAnswersZeroAndLeavesTheValueNull) {
  // Counted before the loop, so a block left over by any of the four cases shows in the one
  // comparison at the end. Null names must be answered like unknown ones.
  size_t blocks = SrvAllocatedBlocks();
  struct Case {
    const char *section;
    const char *key;
  } cases[] = {
      {"Properties", "GibtEsNicht"}, {"Fehlt", "ScrollBarsInForms"}, {nullptr, "x"}, {"Properties", nullptr}};
  for (const Case &c : cases) {
    HostSetting s{c.section, c.key, nullptr, 0};
    EXPECT_EQ(send(HM_READSETTING, 0, &s), 0);
    EXPECT_EQ(s.value, nullptr);
  }
  EXPECT_EQ(SrvAllocatedBlocks(), blocks) << "nothing allocated for a missing setting";
}

TEST_F(HostFrame, FoundSettingIsAllocatedWithSrvAlloc) {
  size_t blocks = SrvAllocatedBlocks();
  // Section and key are found whatever their case. The value belongs to the caller, who must give
  // it back with SrvFree(): the count rises by one and then returns to its start.
  HostSetting s{"PROPERTIES", "scrollbarsinforms", nullptr, 0};
  EXPECT_NE(send(HM_READSETTING, 0, &s), 0);
  ASSERT_NE(s.value, nullptr);
  EXPECT_STREQ(s.value, "True");
  EXPECT_EQ(SrvAllocatedBlocks(), blocks + 1);
  SrvFree(s.value);
  EXPECT_EQ(SrvAllocatedBlocks(), blocks);
}

TEST_F(HostFrame, ReadWhenMemoryRunsOutAnswersZero) {
  HostSetting s{"Properties", "ScrollBarsInForms", nullptr, 0};
  SrvTestFailAllocations(1);
  EXPECT_EQ(send(HM_READSETTING, 0, &s), 0);
  // Switched off before the checks, so that the forced failure does not reach later allocations.
  SrvTestFailAllocations(0);
  EXPECT_EQ(s.value, nullptr);
}

TEST_F(HostFrame, WrittenSettingsReadBackAndEmptyValueIsFound) {
  // The value field is not const because a read hands out memory to be freed; for a write it only
  // lends the literal, hence the cast.
  HostSetting w{"ProjectViewer", "OpenOnStartup", const_cast<char *>("True"), 1};
  EXPECT_NE(send(HM_WRITESETTING, 1, &w), 0);
  HostSetting e{"History", "Item2", const_cast<char *>(""), 1};
  EXPECT_NE(send(HM_WRITESETTING, 1, &e), 0);
  HostSetting r{"projectviewer", "openonstartup", nullptr, 1};
  ASSERT_NE(send(HM_READSETTING, 1, &r), 0);
  EXPECT_STREQ(r.value, "True");
  SrvFree(r.value);
  HostSetting r2{"History", "Item2", nullptr, 1};
  // An empty setting gives a non-null pointer to "", which is what tells it from a missing one,
  // and it too must be freed.
  ASSERT_NE(send(HM_READSETTING, 1, &r2), 0) << "an empty value is a value";
  EXPECT_STREQ(r2.value, "");
  SrvFree(r2.value);
  // Removing with a null value.
  HostSetting del{"ProjectViewer", "OpenOnStartup", nullptr, 1};
  send(HM_WRITESETTING, 1, &del);
  HostSetting r3{"ProjectViewer", "OpenOnStartup", nullptr, 1};
  // The answer to the removal is not checked; this read is the proof that the key is gone.
  EXPECT_EQ(send(HM_READSETTING, 1, &r3), 0);
}

TEST_F(HostFrame, StatusTextsByReason) {
  // The high byte of wParam picks the text's slot: 0x0201 goes to 2 and 0x0001 to 0. The trailing
  // blank must survive.
  send(HM_SETSTATUSTEXT, 0x0201, "Gesperrt ");
  send(HM_SETSTATUSTEXT, 0x0001, "Datensatz 3 von 10");
  EXPECT_EQ(frame->statusText(2), "Gesperrt ");
  EXPECT_EQ(frame->statusText(0), "Datensatz 3 von 10");
  // A slot that was never set reads as empty.
  EXPECT_EQ(frame->statusText(3), "");
  ASSERT_EQ(frame->log().size(), 2u);
  EXPECT_EQ(frame->log()[0].message, unsigned(HM_SETSTATUSTEXT));
  EXPECT_EQ(frame->log()[0].wParam, 0x0201u);
  EXPECT_EQ(frame->log()[0].text, "Gesperrt ");
  uint16_t widths[3] = {10, 9, 1};
  // Here wParam is the number of widths in the array.
  send(HM_SETSTATUSPANES, 3, widths);
  EXPECT_EQ(frame->statusPanes(), (std::vector<uint16_t>{10, 9, 1}));
}

TEST_F(HostFrame, VerboseFramePrintsStatusTexts) {
  // A second frame on the same session, with the last argument true. send() would reach the
  // fixture's frame, so the message goes out directly; its 1252 byte 0xFC must be printed as the
  // UTF-8 pair C3 BC.
  CvFrame loud(session, profile, "/w", true);
  ASSERT_TRUE(loud.create());
  testing::internal::CaptureStderr();
  SendMessage(loud.hwnd(), HM_SETSTATUSTEXT, 0x0001, reinterpret_cast<LPARAM>("F\xFCr alle"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Status 0: F\xC3\xBCr alle\n");
}

TEST_F(HostFrame, QueriesAnswerFromTheSessionAndTheWorkingDirectory) {
  uint16_t client = 0;
  EXPECT_EQ(send(HM_QUERYHOSTVALUE, HOSTVALUE_MDICLIENT, &client), 1);
  // The handle is answered in 16 bits, so only its low half is compared, and that half must not be
  // zero.
  EXPECT_EQ(client, uint16_t(reinterpret_cast<uintptr_t>(frame->mdiClient())));
  EXPECT_NE(client, 0);
  // Each query writes its own type through the pointer, so the variable must match the value asked
  // for: 16 bits, a session handle or a path buffer of HOSTPATH_SIZE.
  HOSTSESSIONHANDLE h = 0;
  EXPECT_EQ(send(HM_QUERYHOSTVALUE, HOSTVALUE_SESSION, &h), 1);
  EXPECT_EQ(reinterpret_cast<SRVSESSION *>(h), session);
  char dirbuf[HOSTPATH_SIZE];
  EXPECT_EQ(send(HM_QUERYHOSTVALUE, HOSTVALUE_WORKDIR, dirbuf), 1);
  EXPECT_STREQ(dirbuf, "/work/dir");
  EXPECT_EQ(send(HM_QUERYHOSTVALUE, 99, dirbuf), 0);
  EXPECT_EQ(send(HM_SETPATHSETTING, HOSTPATH_WORKDIR, "/other"), 1);
  EXPECT_EQ(send(HM_GETPATHSETTING, HOSTPATH_WORKDIR, dirbuf), 1);
  EXPECT_STREQ(dirbuf, "/other");
  // The new directory must have reached the session too, not just the frame's answer.
  EXPECT_STREQ(SrvWorkingDirectory(session), "/other");
}

TEST_F(HostFrame, UnknownFrameCommandsAreLeftToTheDocument) {
  // HM_NOTHANDLED, rather than zero, tells the sender that the frame did not take the command. The
  // help request is answered with zero but still logged.
  EXPECT_EQ(SendMessage(frame->hwnd(), HM_FRAMECOMMAND, 7400, 1), HM_NOTHANDLED);
  EXPECT_EQ(SendMessage(frame->hwnd(), HM_SHOWHELP, 0, 531), 0);
  EXPECT_EQ(frame->log().back().lParam, 531);
}

TEST_F(HostFrame, CatalogEntriesAreListedInOrder) {
  HOSTCATALOGENTRY a{}, b{};
  std::strcpy(a.name, "__A0001.DB");
  std::strcpy(b.name, "__Q0002.DB");
  EXPECT_EQ(send(HM_ADDCATALOGENTRY, 1, &a), 1);
  EXPECT_EQ(send(HM_ADDCATALOGENTRY, 1, &b), 1);
  // A null entry starts the walk; after that each answer is passed back to get the next one, until
  // zero marks the end.
  auto *first =
      reinterpret_cast<const HOSTCATALOGENTRY *>(SendMessage(frame->hwnd(), HM_NEXTCATALOGENTRY, 0, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "__A0001.DB");
  auto *second = reinterpret_cast<const HOSTCATALOGENTRY *>(send(HM_NEXTCATALOGENTRY, 0, first));
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->name, "__Q0002.DB");
  EXPECT_EQ(send(HM_NEXTCATALOGENTRY, 0, second), 0);
}

TEST_F(HostFrame, FrameIsTheDesktopOfItsChildren) {
  // The parent is the MDI client, not the frame, so the desktop has to be found further up the
  // chain of parents.
  HWND child =
      CreateWindow("STATIC", "", WS_CHILD, 0, 0, 10, 10, frame->mdiClient(), nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(SrvDesktopWindowOf(child), frame->hwnd());
  EXPECT_EQ(SrvErrorContextOf(child), session);
  EXPECT_EQ(SrvSessionOfWindow(frame->hwnd()), session);
  DestroyWindow(child);
  // A window outside any desktop belongs to the default session.
  HWND loose = CreateWindow("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SrvErrorContextOf(loose), SrvDefaultSession());
  DestroyWindow(loose);
}
