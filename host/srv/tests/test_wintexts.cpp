// Provider texts come from the string table of the module the provider
// names, loaded through the Windows layer (the default string loader).
#include <srv.h>

#include <cvmodule.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The literal is split after \xF6 because a hex escape takes in every hex digit that follows, and
// the "ff" of "ffnet" would become part of it.
const char kText[] = "Datei konnte nicht ge\xF6"
                     "ffnet werden."; // 1252, as compiled resources are
const CvResource kResources[] = {
    {6 /* RT_STRING */, 0x8F08, kText, sizeof kText - 1},
};
const CvResourceTable kTable = {kResources, 1};

// The constructor of this global object registers the table before main runs, so it is in place
// for the tests.
struct Register {
  Register() { CvRegisterResources(&kTable, &kTable); }
} registerResources;

// Accepts codes whose low byte is 1 to 0x41, yet names the string by the whole code: 0x8F08 passes
// with 8 and asks for string 0x8F08.
uint16_t provider(ErrorTextRequest *r) {
  unsigned low = r->code & 0xFF;
  if (low < 1 || low > 0x41) return SRVERR_FAILED;
  r->reserved = 0;
  r->instance = GetModuleHandle(nullptr);
  r->stringId = r->code;
  r->extra1 = r->extra2 = 0;
  return 0;
}

} // namespace

TEST(SrvWinTexts, ProviderTextIsLoadedFromTheModulesStringTable) {
  char check[128] = {};
  // Loads the string directly first, so a missing table is not mistaken for a fault of the
  // provider.
  ASSERT_GT(LoadString(GetModuleHandle(nullptr), 0x8F08, check, sizeof check), 0)
      << "the program's string table is registered";
  SrvRegisterErrorTexts(nullptr, 0x8F, provider);
  char buf[256];
  SrvErrorText(0x8F08, buf, sizeof buf);
  EXPECT_STREQ(buf, kText);
  SrvErrorText(0x8F09, buf, sizeof buf); // provider answers, the table lacks it
  EXPECT_STREQ(buf, "Unbekannter Fehler.");
  SrvRegisterErrorTexts(nullptr, 0x8F, nullptr);
}

TEST(SrvWinTexts, PostMessageQueuesForTheWindow) {
  HWND w = CreateWindow("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SrvPostMessage(w, WM_COMMAND, 7400, 1), 1);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, unsigned(WM_COMMAND));
  EXPECT_EQ(msg.wParam, 7400u);
  EXPECT_EQ(msg.lParam, 1);
  // The handle is kept past the window's end on purpose, to post to it once more.
  DestroyWindow(w);
  EXPECT_EQ(SrvPostMessage(w, WM_COMMAND, 1, 0), 0) << "a stale window is refused";
}
