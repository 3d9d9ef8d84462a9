// Start-up of the library: the document window class, the clipboard formats
// and the error-text provider.
#include "cvwform.h"

#include <srv.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(FormStartup, RegistersClassFormatsAndTexts) {
    // The class must not be registered yet: one left by an earlier test in the same process would
    // make this call return 0, as the next test shows.
    ASSERT_EQ(FMINITINSTANCE(0, 1, 2, 0), 1);
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(nullptr, "RT-FormMgr", &wc));
    EXPECT_EQ(wc.style, 0x400Bu);
    EXPECT_EQ(wc.cbWndExtra, 12);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.lpfnWndProc, &FORMWNDPROC);
    // The order matches the slots of FMclipFormats, since the loop uses one index for both.
    const char* names[5] = {"Vostrel Rich Text", "Vostrel Form Object", "Rich Text Format", "Link Source",
                            "Embed Source"};
    for (int i = 0; i < 5; ++i) {
        // Zero means registration failed; without this check, two failures would compare equal
        // below.
        EXPECT_NE(FMclipFormats[i], 0) << names[i];
        // Registering a known name again returns its existing number, so equality proves the slot
        // holds this very format.
        EXPECT_EQ(FMclipFormats[i], RegisterClipboardFormat(names[i])) << names[i];
    }
    EXPECT_EQ(FMHNF(), FMclipFormats[FMCF_FORMOBJECT]);
}

TEST(FormStartup, SecondInstanceNeedsTheSkipFlag) {
    ASSERT_EQ(FMINITINSTANCE(0, 0, 0, 0), 1);
    EXPECT_EQ(FMINITINSTANCE(0, 0, 0, 0), 0) << "the class exists already";
    // With the last argument 1 the existing class no longer matters, so the call succeeds.
    EXPECT_EQ(FMINITINSTANCE(0, 0, 0, 1), 1);
}

TEST(FormStartup, SkipFlagRegistersOnlyTheTexts) {
    ASSERT_EQ(FMINITINSTANCE(0, 0, 0, 1), 1);
    WNDCLASS wc{};
    EXPECT_FALSE(GetClassInfo(nullptr, "RT-FormMgr", &wc)) << "no window class";
    EXPECT_EQ(FMclipFormats[FMCF_FORMOBJECT], 0) << "no formats";
}

TEST(FormStartup, EraseBackgroundIsAnswered) {
    ASSERT_EQ(FMINITINSTANCE(0, 0, 0, 0), 1);
    HWND w = CreateWindow("RT-FormMgr", "", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // A nonzero answer tells Windows the background needs no further erasing.
    EXPECT_EQ(SendMessage(w, WM_ERASEBKGND, 0, 0), 1);
    // The title travels as WM_SETTEXT and WM_GETTEXT, so it comes back only if the window
    // procedure passes both on.
    SetWindowText(w, "Titel");
    char buf[16];
    GetWindowText(w, buf, sizeof buf);
    EXPECT_STREQ(buf, "Titel") << "other messages go to the default procedure";
    DestroyWindow(w);
}

} // namespace
