// Messages between a document and the host frame: settings, host values,
// frame commands and the host messages a document window answers.
#include "cvwform.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the forms engine's side of the host protocol against a fake host window. hostProc stores
// the requests it receives in g_seen, in order of arrival, and answers settings from g_setting.
// The fixture clears both globals, then creates the host window and a zeroed document that uses it
// as host and as its own window. The tests call the FM functions and compare their results with
// the recorded messages. The key test adds a separate document window, whose key presses docProc
// collects in g_keys.
struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen> g_seen;
const char *g_setting = nullptr; // value the host has for any key, null = none

LRESULT CALLBACK hostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case HM_READSETTING: {
    g_seen.push_back({msg, wp, lp});
    auto *s = reinterpret_cast<HostSetting *>(lp);
    if (!g_setting) return 0;
    // The value goes back as a Srv block that the reader must free; the tests compare
    // SrvAllocatedBlocks before and after to prove it.
    s->value = SrvStrDup(g_setting);
    return 1;
  }
  case HM_QUERYHOSTVALUE:
    g_seen.push_back({msg, wp, lp});
    // The handle travels through lp as 16 bits while the message result stays 0, so
    // FMqueryMDIClient must read the written value.
    if (wp == HOSTVALUE_MDICLIENT) *reinterpret_cast<uint16_t *>(lp) = 0x0042;
    return 0;
  // Two different answers show that FMframeCommand hands the host's result through: command 100
  // gives 0, command 101 gives HM_NOTHANDLED.
  case HM_FRAMECOMMAND: g_seen.push_back({msg, wp, lp}); return wp == 100 ? 0 : HM_NOTHANDLED;
  case HM_SHOWHELP:
  case HM_SETSTATUSTEXT:
  case HM_ADDCATALOGENTRY:
    g_seen.push_back({msg, wp, lp});
    // The entry is checked while the message is being handled, because g_seen keeps just the
    // pointer and not what it points to.
    if (msg == HM_ADDCATALOGENTRY) {
      auto *e = reinterpret_cast<HOSTCATALOGENTRY *>(lp);
      EXPECT_STREQ(e->name, "__tmp.fsl");
      EXPECT_EQ(e->docType, 4);
      EXPECT_EQ(e->words[1], 1);
      EXPECT_EQ(e->spare1, -1);
    }
    return 0;
  }
  // Messages not listed above, such as those from creating the window, stay out of g_seen;
  // otherwise the counts in the tests would not hold.
  return DefWindowProc(w, msg, wp, lp);
}

class FormHostMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_setting = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "FormMsgHost";
    // The result is ignored because an earlier test in the same process may have registered the
    // class; the check on the window below is what counts.
    RegisterClass(&wc);
    host_ = CreateWindow("FormMsgHost", "host", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    // All zero also means docFlags 0, which is data mode, so tests set DF_DESIGNMODE where they
    // need it.
    std::memset(&doc_, 0, sizeof doc_);
    doc_.hostWindow = reinterpret_cast<uintptr_t>(host_);
    doc_.window = doc_.hostWindow;
  }
  void TearDown() override { DestroyWindow(host_); }
  HWND host_ = nullptr;
  FORMMGR doc_;
};

TEST_F(FormHostMessages, MissingSettingAnswersNothing) {
  size_t blocks = SrvAllocatedBlocks();
  std::string value = "unchanged";
  EXPECT_FALSE(FMreadHostSetting(host_, "Properties", "ScrollBarsInForms", &value));
  EXPECT_EQ(value, "unchanged");
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].wp, 0u);
  EXPECT_EQ(SrvAllocatedBlocks(), blocks) << "nothing allocated, nothing freed";
  EXPECT_FALSE(FMreadHostSetting(nullptr, "a", "b", &value));
}

TEST_F(FormHostMessages, FoundSettingIsFreedByTheCaller) {
  g_setting = "True";
  size_t blocks = SrvAllocatedBlocks();
  std::string value;
  EXPECT_TRUE(FMreadHostSetting(host_, "Properties", "ScrollBarsInForms", &value));
  EXPECT_EQ(value, "True");
  EXPECT_EQ(SrvAllocatedBlocks(), blocks) << "the host's copy is freed";
}

TEST_F(FormHostMessages, ScrollBarsSetting) {
  struct Case {
    const char *setting;
    uint16_t before, after;
  };
  // The setting governs the bits 0x003C and leaves the others: 0x0043 | 0x003C = 0x007F for "True"
  // in either case. A missing value or other text, even "1", clears them: 0x007F becomes 0x0043.
  const Case cases[] = {{"True", 0x0043, 0x007F},
                        {"true", 0x0000, 0x003C},
                        {"False", 0x007F, 0x0043},
                        {nullptr, 0x007F, 0x0043},
                        {"1", 0x003C, 0x0000}};
  for (const Case &c : cases) {
    g_setting = c.setting;
    EXPECT_EQ(FMscrollBarsFromHost(host_, c.before), c.after) << (c.setting ? c.setting : "(none)");
  }
}

TEST_F(FormHostMessages, RequestsToTheFrame) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(FMqueryMDIClient(&doc_)), 0x42u);
  EXPECT_EQ(FMframeCommand(&doc_, 100, 5), 0);
  EXPECT_EQ(FMframeCommand(&doc_, 101, 5), HM_NOTHANDLED);
  FMshowHelp(&doc_, 4711);
  FMaddCatalogEntry(&doc_, "__tmp.fsl", 1);
  // One message per call, in call order: host value, two frame commands, help, catalogue entry.
  // The indices 3 and 4 below rely on this.
  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(HM_QUERYHOSTVALUE));
  EXPECT_EQ(g_seen[0].wp, 1u);
  EXPECT_EQ(g_seen[3].msg, static_cast<UINT>(HM_SHOWHELP));
  EXPECT_EQ(g_seen[3].lp, 4711);
  EXPECT_EQ(g_seen[4].wp, 1u);
}

TEST_F(FormHostMessages, DocumentWindowAnswers) {
  LRESULT r = -1;
  EXPECT_TRUE(FMhandleHostMessage(&doc_, HM_QUERYDOCUMENT, 0, 0, &r));
  EXPECT_EQ(r, 1);
  // False means that the message was not recognised, which is separate from the answer in r.
  EXPECT_FALSE(FMhandleHostMessage(&doc_, WM_USER + 0x7F, 0, 0, &r));

  // Design mode only remembers a foreign status text.
  doc_.docFlags = DF_DESIGNMODE;
  EXPECT_TRUE(FMhandleHostMessage(&doc_, HM_STATUSTEXT, 0, reinterpret_cast<LPARAM>("fremd"), &r));
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(doc_.foreignStatus & FST_FOREIGN);
  EXPECT_TRUE(g_seen.empty());
  // Data mode shows it, unless a fixed foreign text stands.
  doc_.docFlags = 0;
  // Drops the flag left by the design-mode step, so that no earlier foreign text influences the
  // next call.
  doc_.foreignStatus = 0;
  FMhandleHostMessage(&doc_, HM_STATUSTEXT, 0, reinterpret_cast<LPARAM>("eins"), &r);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(HM_SETSTATUSTEXT));
  FMhandleHostMessage(&doc_, HM_STATUSTEXTFIXED, 0, reinterpret_cast<LPARAM>("fest"), &r);
  EXPECT_EQ(doc_.foreignStatus, FST_FOREIGN | FST_FIXED);
  FMhandleHostMessage(&doc_, HM_STATUSTEXT, 0, reinterpret_cast<LPARAM>("zwei"), &r);
  // "eins" and "fest" reached the host, "zwei" did not, so the count stays at 2.
  EXPECT_EQ(g_seen.size(), 2u) << "the fixed text stays";
}

std::vector<WPARAM> g_keys;
LRESULT CALLBACK docProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN) g_keys.push_back(wp);
  return DefWindowProc(w, msg, wp, lp);
}

// A key the host forwards: in data mode F1 becomes a key press of the
// document window and is answered 1; other keys and design mode answer 0.
TEST_F(FormHostMessages, HostKey) {
  WNDCLASS wc{};
  wc.lpfnWndProc = docProc;
  wc.lpszClassName = "FormMsgDoc";
  RegisterClass(&wc);
  HWND docWindow = CreateWindow("FormMsgDoc", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(docWindow, nullptr);
  // Now different from hostWindow, so a key press sent to the host by mistake would not appear in
  // g_keys.
  doc_.window = reinterpret_cast<uintptr_t>(docWindow);
  struct Case {
    uint16_t docFlags;
    WPARAM key;
    LRESULT answer;
    size_t keys;
  };
  const Case cases[] = {
      {0, VK_F1, 1, 1},
      {0, VK_F2, 0, 0},
      {0, 'A', 0, 0},
      {DF_DESIGNMODE, VK_F1, 0, 0},
  };
  for (const Case &c : cases) {
    g_keys.clear();
    doc_.docFlags = c.docFlags;
    LRESULT r = -1;
    // The message counts as handled in every row, even where its answer in r is 0.
    EXPECT_TRUE(FMhandleHostMessage(&doc_, HM_HOSTKEY, c.key, 0, &r));
    EXPECT_EQ(r, c.answer) << c.key << " " << c.docFlags;
    // No message loop runs here, so the key press must be delivered before the call returns.
    // ASSERT protects the read of g_keys[0] below.
    ASSERT_EQ(g_keys.size(), c.keys) << c.key << " " << c.docFlags;
    if (c.keys) { EXPECT_EQ(g_keys[0], static_cast<WPARAM>(VK_F1)); }
  }
  DestroyWindow(docWindow);
}

} // namespace
