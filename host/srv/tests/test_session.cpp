// Sessions and desktops: the desktop frame of a session, window lists,
// notices, tool callbacks on file changes, recorded database releases and
// the trace output that prints only when tracing is on.
#include <srv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These handles are plain numbers cast to HWND with no window behind them, so the tests rely on
// the handle's value alone. Two places that mean the same window must use the same number.
HWND fakeWindow(uintptr_t v) { return reinterpret_cast<HWND>(v); }

struct Call {
  void *record;
  uint16_t flag, kind;
  std::string name;
};
// Both callbacks append here and the vector outlives a test, so a test that counts calls has to
// clear it first.
std::vector<Call> g_calls;

void toolCallback(void *record, uint16_t flag, uint16_t kind, const char *name) {
  // A null name is a valid argument, but building a std::string from a null pointer is undefined,
  // so it is stored as "(null)", which the test later looks for.
  g_calls.push_back({record, flag, kind, name ? name : "(null)"});
}

// Takes itself off the list while the runtime is still calling callbacks. The removal matches only
// with the window, function and record used at registration, so 0x501 must stay equal to the frame
// of the file-change test.
void removingCallback(void *record, uint16_t, uint16_t, const char *) {
  g_calls.push_back({record, 0, 0, "removing"});
  SrvRemoveToolCallback(fakeWindow(0x501), removingCallback, record);
}

} // namespace

TEST(SrvSession, DesktopWindowOfTheFrameAndTheDefaultSession) {
  SRVSESSION *s = SrvSessionNew();
  HWND frame = fakeWindow(0x401);
  SrvSetDesktopWindow(s, frame);
  EXPECT_EQ(SrvSessionOfWindow(frame), s);
  EXPECT_EQ(SrvDesktopWindowOf(frame), frame);
  EXPECT_EQ(SrvErrorContextOf(frame), s);
  EXPECT_EQ(SrvSessionRecord(frame), s);
  // A window of no desktop, and null, fall to the default session.
  EXPECT_EQ(SrvErrorContextOf(nullptr), SrvDefaultSession());
  // A frame belongs to one session at a time.
  SRVSESSION *t = SrvSessionNew();
  // Giving the frame to t takes it away from s, which is why s->desktopWindow is null afterwards.
  SrvSetDesktopWindow(t, frame);
  EXPECT_EQ(SrvSessionOfWindow(frame), t);
  EXPECT_EQ(s->desktopWindow, nullptr);
  SrvSessionFree(t);
  SrvSessionFree(s);
  SrvSessionFree(SrvDefaultSession()); // refused: the default session stays
  EXPECT_NE(SrvDefaultSession(), nullptr);
}

TEST(SrvSession, WindowList) {
  SRVSESSION *s = SrvSessionNew();
  EXPECT_EQ(SrvAddWindow(s, fakeWindow(0x10), 3), SRV_OK);
  EXPECT_EQ(SrvAddWindow(s, fakeWindow(0x11), 4), SRV_OK);
  // The second add of 0x10 keeps its place and adds no entry: the count stays 2 and index 0 now
  // reports kind 6 instead of 3.
  EXPECT_EQ(SrvAddWindow(s, fakeWindow(0x10), 6), SRV_OK); // re-added: kind updated
  EXPECT_EQ(SrvAddWindow(s, nullptr, 1), SRVERR_FAILED);
  ASSERT_EQ(SrvWindowCount(s), 2);
  uint16_t kind = 0;
  EXPECT_EQ(SrvWindowAt(s, 0, &kind), fakeWindow(0x10));
  EXPECT_EQ(kind, 6);
  // With two windows the valid indexes are 0 and 1, so 2 is the first one past the end and gives
  // null.
  EXPECT_EQ(SrvWindowAt(s, 2, &kind), nullptr);
  EXPECT_EQ(SrvRemoveWindow(s, fakeWindow(0x10)), SRV_OK);
  EXPECT_EQ(SrvRemoveWindow(s, fakeWindow(0x10)), SRVERR_FAILED);
  EXPECT_EQ(SrvWindowCount(s), 1);
  SrvSessionFree(s);
}

TEST(SrvSession, NoticesReachTheHook) {
  struct Seen {
    uint16_t code = 0;
    SRVNOTIFYPACKET packet{};
    int count = 0;
  } seen;
  // The lambda captures nothing so that it can convert to a plain function pointer; its state
  // travels through the user pointer, here &seen.
  SrvSetNotifyHook(
      [](void *user, SRVSESSION *, uint16_t code, const SRVNOTIFYPACKET *p) {
        auto *s = static_cast<Seen *>(user);
        s->code = code;
        // The packet is copied because the checks run after the call has returned; a null packet
        // leaves the previous copy in place.
        if (p) s->packet = *p;
        ++s->count;
      },
      &seen);
  int doc = 0;
  SRVNOTIFYPACKET p{17, 2, &doc};
  EXPECT_EQ(SrvNotify(nullptr, 1, &p), SRV_OK);
  // The hook holds the address of the local seen, so it must be taken out before this test
  // returns, or a later notice would write to a dead object.
  SrvSetNotifyHook(nullptr, nullptr);
  EXPECT_EQ(SrvNotify(nullptr, 1, &p), SRV_OK); // no hook: fine
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.code, 1);
  EXPECT_EQ(seen.packet.classId, 17);
  EXPECT_EQ(seen.packet.document, &doc);
}

TEST(SrvSession, FilesChangedCallsTheToolCallbacksOfTheDesktop) {
  g_calls.clear();
  SRVSESSION *s = SrvSessionNew();
  HWND frame = fakeWindow(0x501);
  SrvSetDesktopWindow(s, frame);
  int viewer = 0, other = 0;
  ASSERT_EQ(SrvAddToolCallback(frame, toolCallback, 0, &viewer), SRV_OK);
  ASSERT_EQ(SrvAddToolCallback(frame, toolCallback, 0, &viewer), SRV_OK); // once only
  // Same function, different window: notices for the frame must not reach this entry. If they did,
  // or if the repeated registration counted twice, two notices would record four calls instead of
  // two.
  ASSERT_EQ(SrvAddToolCallback(fakeWindow(0x777), toolCallback, 0, &other), SRV_OK);
  SrvNotifyFilesChanged(frame, 1, 3, "KUNDEN.FSL");
  SrvNotifyFilesChanged(frame, 0, 0, nullptr);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].record, &viewer);
  EXPECT_EQ(g_calls[0].kind, 3);
  EXPECT_EQ(g_calls[0].name, "KUNDEN.FSL");
  EXPECT_EQ(g_calls[1].name, "(null)");
  EXPECT_EQ(SrvRemoveToolCallback(frame, toolCallback, &viewer), SRV_OK);
  EXPECT_EQ(SrvRemoveToolCallback(frame, toolCallback, &viewer), SRVERR_FAILED);
  SrvNotifyFilesChanged(frame, 0, 0, nullptr);
  EXPECT_EQ(g_calls.size(), 2u);
  // A callback that removes itself while called.
  ASSERT_EQ(SrvAddToolCallback(frame, removingCallback, 0, &viewer), SRV_OK);
  SrvNotifyFilesChanged(frame, 0, 0, nullptr);
  SrvNotifyFilesChanged(frame, 0, 0, nullptr);
  // Two calls were recorded before. The first notice adds "removing" and drops the callback, the
  // second finds nobody, which makes three.
  EXPECT_EQ(g_calls.size(), 3u);
  // The registration holds the address of the local other, so it is withdrawn before that variable
  // goes away.
  SrvRemoveToolCallback(fakeWindow(0x777), toolCallback, &other);
  SrvSessionFree(s);
}

TEST(SrvSession, CloseDatabaseIsRecorded) {
  uint32_t last = 0;
  // The count runs on across releases, so the test compares with the value read beforehand and not
  // with a fixed number.
  unsigned before = SrvClosedDatabaseCount(&last);
  SrvCloseDatabase(nullptr, 0xABCD1234);
  EXPECT_EQ(SrvClosedDatabaseCount(&last), before + 1);
  EXPECT_EQ(last, 0xABCD1234u);
}

TEST(SrvSession, TracePrintsOnlyWhenEnabled) {
  SrvSetTracing(0);
  testing::internal::CaptureStderr();
  SrvDebugPrint("Walking, converted from type %u to type %u\n\r", 2u, 3u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SrvSetTracing(1);
  // GetCapturedStderr ends a capture, so the second print needs a new one, started before the
  // call.
  testing::internal::CaptureStderr();
  SrvDebugPrint("Walking, converted from type %u to type %u\n\r", 2u, 3u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Walking, converted from type 2 to type 3\n\r");
  // Tracing is not tied to a session, so it is switched off again for the tests that follow.
  SrvSetTracing(0);
}

TEST(SrvSession, WorkingDirectoryAndAliasesPerSession) {
  SRVSESSION *a = SrvSessionNew();
  SRVSESSION *b = SrvSessionNew();
  SrvSetWorkingDirectory(a, "C:\\DATEN\\");
  // The stored directory has its backslashes turned into slashes and the trailing one dropped.
  EXPECT_STREQ(SrvWorkingDirectory(a), "C:/DATEN");
  EXPECT_STREQ(SrvWorkingDirectory(b), "");
  SrvSetAlias(a, "Work", "/tmp");
  // Alias names are matched without regard to case: "Work" is found as "WORK". Session b was given
  // no alias and gets null, not an empty string.
  EXPECT_STREQ(SrvAliasDirectory(a, "WORK"), "/tmp");
  EXPECT_EQ(SrvAliasDirectory(b, "WORK"), nullptr);
  SrvSessionFree(a);
  SrvSessionFree(b);
}

TEST(SrvSession, DocumentWindowsLeaveTheListOfTheirDesktop) {
  SRVSESSION *s = SrvSessionNew();
  HWND frame = fakeWindow(0x601), doc = fakeWindow(0x602);
  SrvSetDesktopWindow(s, frame);
  SrvAddWindow(s, doc, 3);
  EXPECT_EQ(SrvRemoveDocumentWindow(frame, doc), SRV_OK);
  EXPECT_EQ(SrvWindowCount(s), 0);
  EXPECT_EQ(SrvRemoveDocumentWindow(frame, nullptr), SRV_OK);
  EXPECT_EQ(SrvStatusText(s, 0, "Bereit"), 0) << "the runtime leaves status texts to the caller";
  SrvSessionFree(s);
}

TEST(SrvSession, MeasureDevice) {
  EXPECT_EQ(SrvMeasureDevice(), 1);
  SrvSetMeasureDevice(0, 2);
  EXPECT_EQ(SrvMeasureDevice(), 2);
  // Puts back the value that the first check of this test expects, so the test can run again in
  // the same process.
  SrvSetMeasureDevice(0, 1);
}
