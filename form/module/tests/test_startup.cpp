// Start-up of the library: the document window class, the clipboard formats
// and the error-text provider.
#include "cvwform.h"
#include "fmwindow.h"

#include <srv.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Calls FMINITINSTANCE with different arguments and looks at what it leaves behind: window class,
// clipboard format ids, instance handle and error texts. A last test creates a window of the class
// and sends it messages. The tests expect to begin with the class unregistered, and the skip-flag
// test also expects empty format ids, so what one leaves behind would disturb another in the same
// process.
TEST(FormStartup, RegistersClassFormatsAndTexts) {
  ASSERT_EQ(FMINITINSTANCE(0, 1, 2, 0), 1);
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(nullptr, "RT-FormMgr", &wc));
  EXPECT_EQ(wc.style, 0x400Bu);
  EXPECT_EQ(wc.cbWndExtra, FMWND_EXTRA) << "the document and the modal link, 8 bytes each from byte 4";
  EXPECT_EQ(wc.cbClsExtra, 0);
  EXPECT_EQ(wc.lpfnWndProc, &FORMWNDPROC);
  const char *names[5] = {"Vostrel Rich Text", "Vostrel Form Object", "Rich Text Format", "Link Source",
                          "Embed Source"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(FMclipFormats[i], 0) << names[i];
    // Registering a known format name again returns its existing id, which makes this a lookup.
    EXPECT_EQ(FMclipFormats[i], RegisterClipboardFormat(names[i])) << names[i];
  }
  EXPECT_EQ(FMHNF(), FMclipFormats[FMCF_FORMOBJECT]);
}

TEST(FormStartup, SecondInstanceNeedsTheSkipFlag) {
  ASSERT_EQ(FMINITINSTANCE(0, 0, 0, 0), 1);
  EXPECT_EQ(FMINITINSTANCE(0, 0, 0, 0), 0) << "the class exists already";
  // The fourth argument skips class registration, so the existing class no longer causes failure.
  EXPECT_EQ(FMINITINSTANCE(0, 0, 0, 1), 1);
}

TEST(FormStartup, SkipFlagRegistersOnlyTheTexts) {
  uintptr_t self = reinterpret_cast<uintptr_t>(GetModuleHandle(nullptr));
  ASSERT_EQ(FMINITINSTANCE(self, 0, 0, 1), 1);
  WNDCLASS wc{};
  EXPECT_FALSE(GetClassInfo(nullptr, "RT-FormMgr", &wc)) << "no window class";
  EXPECT_EQ(FMclipFormats[FMCF_FORMOBJECT], 0) << "no formats";
  EXPECT_EQ(FMinstance, self);
  char probe[8];
  // Skips just the text checks below; the checks above have already run.
  if (FMloadString(1000, probe, 7) <= 0) GTEST_SKIP() << "string table not compiled into this build";
  // The provider answers for both owner bytes of the library.
  struct Case {
    uint16_t code;
    const char *text;
  };
  // The high bytes 0x84 and 0x85 are the two owners. The expected texts use a one-byte encoding,
  // with \xFC for ü.
  const Case cases[] = {{0x8441, "Ung\xFCltige Eigenschaft f\xFCr das gew\xE4hlte Objekt."},
                        {0x8507, "Diese Datei ist kein Report."}};
  for (const Case &c : cases) {
    char buf[256];
    SrvErrorText(c.code, buf, sizeof buf);
    EXPECT_STREQ(buf, c.text) << std::hex << c.code;
  }
}

TEST(FormStartup, EraseBackgroundIsAnswered) {
  ASSERT_EQ(FMINITINSTANCE(0, 0, 0, 0), 1);
  // This test attaches no document, so the window procedure must cope without one.
  HWND w = CreateWindow("RT-FormMgr", "", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessage(w, WM_ERASEBKGND, 0, 0), 1);
  SetWindowText(w, "Titel");
  char buf[16];
  GetWindowText(w, buf, sizeof buf);
  EXPECT_STREQ(buf, "Titel") << "other messages go to the default procedure";
  DestroyWindow(w);
}

} // namespace
