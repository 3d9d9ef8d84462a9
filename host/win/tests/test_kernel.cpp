// Global memory blocks and the clipboard.
#include <cvtest/files.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "win/testhooks.h"

namespace {

// Exercises global and local memory blocks, the clipboard built on them, file access by DOS-style
// calls, and stock cursors. Memory is tested first: a handle has to be locked to get an address,
// and each lock needs its own unlock. The clipboard tests then pass such handles on, through
// text_block, and use the fact that a freed handle reports size 0 or refuses a lock to see who
// released it. OwnerProc supplies data on request for the delayed case. The clipboard keeps to a
// strict sequence: open, empty, set, close.
TEST(GlobalMemory, AllocLockSizeFree) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_TRUE(h);
  EXPECT_EQ(GlobalSize(h), 100u);
  auto *p = static_cast<unsigned char *>(GlobalLock(h));
  ASSERT_TRUE(p);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  // The lock count sits in the low bits of the flags, so the mask has to be applied before
  // comparing.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(GlobalLock(h), p); // nested lock, same address
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // FALSE is the normal result of the last unlock, because the return value says whether the block
  // is still locked.
  EXPECT_FALSE(GlobalUnlock(h)); // now unlocked
  // GlobalHandle finds the block from any address inside it.
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalHandle(p + 99), h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A freed handle is refused everywhere.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  // GlobalFree returns null on success and the handle itself on failure, so getting h back means
  // the second free was refused.
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalHandle(p), nullptr);
  EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(0x7FFFFFF0))), nullptr);
  // A new block gets a new handle.
  HGLOBAL h2 = GlobalAlloc(GMEM_FIXED, 8);
  EXPECT_NE(h2, h);
  GlobalFree(h2);
}

TEST(GlobalMemory, ReAllocKeepsContentsAndZeroes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  memcpy(GlobalLock(h), "abcd", 4);
  GlobalUnlock(h);
  // The handle survives the growth but the address may not, so the block is locked again below.
  // GMEM_ZEROINIT clears just the added bytes, 4 to 4095.
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  auto *p = static_cast<unsigned char *>(GlobalLock(h));
  EXPECT_EQ(memcmp(p, "abcd", 4), 0);
  for (int i = 4; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalSize(h), 4096u);
  // A locked block does not move: growing it without GMEM_MOVEABLE fails.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
  EXPECT_EQ(GlobalSize(h), 4096u);
  // This is a second lock on top of the one taken before the loop, which is why two unlocks
  // follow. The same address shows that the refused growth left the block alone.
  EXPECT_EQ(GlobalLock(h), p);
  GlobalUnlock(h);
  GlobalUnlock(h);
  // Shrinking keeps the block in place.
  EXPECT_EQ(GlobalReAlloc(h, 2, 0), h);
  EXPECT_EQ(GlobalSize(h), 2u);
  // With GMEM_MODIFY the call changes attributes, so the size of 0 is not a request to empty the
  // block.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDABLE);
  GlobalFree(h);
}

TEST(GlobalMemory, ZeroBytesAndLocal) {
  HGLOBAL z = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_TRUE(z);
  EXPECT_EQ(GlobalSize(z), 0u);
  GlobalFree(z);
  // LPTR asks for a fixed, zeroed block; reading the last of the 3 bytes checks the clearing up to
  // the end.
  HLOCAL l = LocalAlloc(LPTR, 3);
  ASSERT_TRUE(l);
  EXPECT_EQ(LocalSize(l), 3u);
  EXPECT_EQ(static_cast<char *>(LocalLock(l))[2], 0);
  LocalUnlock(l);
  EXPECT_EQ(LocalFree(l), nullptr);
}

// Makes a movable block holding the string and its terminator, unlocked and ready for
// SetClipboardData. Once that call succeeds the clipboard owns the block, and the caller must not
// free it.
HGLOBAL text_block(const char *s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(strlen(s) + 1));
  strcpy(static_cast<char *>(GlobalLock(h)), s);
  GlobalUnlock(h);
  return h;
}

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override { CvTestResetWindows(); }
  void TearDown() override { CvTestResetWindows(); }
};

TEST_F(Clipboard, SetGetEnumerate) {
  UINT fmt = RegisterClipboardFormat("CvTestObjects");
  // Registered formats get numbers from 0xC000 up, clear of the predefined ones such as CF_TEXT.
  // Names compare without regard to case.
  EXPECT_GE(fmt, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("CVTESTOBJECTS"), fmt);
  char name[64];
  // The result is the length without the terminator, 13 for "CvTestObjects". A predefined format
  // has no registered name and gives 0.
  EXPECT_EQ(GetClipboardFormatName(fmt, name, sizeof name), 13);
  EXPECT_STREQ(name, "CvTestObjects");
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);

  // Closed: nothing can be set or read.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr)); // already open
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL t = text_block("Hallo");
  EXPECT_EQ(SetClipboardData(CF_TEXT, t), t);
  HGLOBAL o = text_block("objects");
  SetClipboardData(fmt, o);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(CountClipboardFormats(), 2);
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::vector<UINT> seen;
  // Passing 0 starts the walk, each returned format asks for its successor, and 0 ends it. Formats
  // come in the order in which they were set.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) seen.push_back(f);
  EXPECT_EQ(seen, (std::vector<UINT>{CF_TEXT, fmt}));
  HGLOBAL got = GetClipboardData(CF_TEXT);
  EXPECT_EQ(got, t);
  EXPECT_STREQ(static_cast<char *>(GlobalLock(got)), "Hallo");
  GlobalUnlock(got);
  // Setting a format again replaces (and frees) the old block.
  HGLOBAL t2 = text_block("Neu");
  SetClipboardData(CF_TEXT, t2);
  // Size 0 is how a freed handle answers, so this shows that the replaced block was released.
  EXPECT_EQ(GlobalSize(t), 0u);
  EXPECT_EQ(CountClipboardFormats(), 2);
  // Emptying frees what the clipboard owns.
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_EQ(GlobalLock(t2), nullptr);
  EXPECT_EQ(GlobalLock(o), nullptr);
  EXPECT_EQ(EnumClipboardFormats(0), 0u);
  CloseClipboard();
}

// Last clipboard message OwnerProc saw: the format it was asked to render, or 0xFFFF once the
// clipboard was emptied.
UINT g_rendered;
LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_RENDERFORMAT) {
    g_rendered = static_cast<UINT>(w);
    // The window asking for the data already has the clipboard open, so the owner sets the format
    // without opening it.
    SetClipboardData(static_cast<UINT>(w), text_block("spaet"));
    return 0;
  }
  if (m == WM_DESTROYCLIPBOARD) {
    g_rendered = 0xFFFF;
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(Clipboard, DelayedRenderingAndOwner) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "CvClipOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindow("CvClipOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_EQ(GetOpenClipboardWindow(), owner);
  // Emptying makes the window that opened the clipboard its owner; without this step no one would
  // be asked to render.
  EmptyClipboard();
  EXPECT_EQ(GetClipboardOwner(), owner);
  // A null handle promises the format without data. It counts as available at once, and
  // WM_RENDERFORMAT arrives when someone reads it.
  SetClipboardData(CF_TEXT, nullptr);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  g_rendered = 0;
  // Opened with no window, so the reader is not the owner and the data has to come through
  // OwnerProc.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL h = GetClipboardData(CF_TEXT);
  EXPECT_EQ(g_rendered, static_cast<UINT>(CF_TEXT));
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<char *>(GlobalLock(h)), "spaet");
  GlobalUnlock(h);
  EmptyClipboard(); // the old owner hears about it
  EXPECT_EQ(g_rendered, 0xFFFFu);
  CloseClipboard();
  EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0xFFF3))); // not a window
}

TEST(Files, OpenFileExistCreateReadWriteDelete) {
  cvtest::TempDir tmp("cvfiles");
  const std::string &dir = tmp.path();
  OFSTRUCT of;
  std::string lower = dir + "/data.txt";
  std::string dos = dir + "\\DATA.TXT"; // DOS separator, other case
  EXPECT_EQ(OpenFile(lower.c_str(), &of, OF_EXIST), HFILE_ERROR);
  // 2 is the DOS error code for a file that was not found.
  EXPECT_EQ(of.nErrCode, 2);
  HFILE f = OpenFile(lower.c_str(), &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "abcdef", 6), 6u);
  // Origin 0 counts from the start. The empty write at offset 3 then cuts "abcdef" to "abc", which
  // is why the read below gets 3 of the 8 bytes it asks for.
  EXPECT_EQ(_llseek(f, 3, 0), 3);
  EXPECT_EQ(_lwrite(f, "", 0), 0u); // cuts the file here
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_NE(OpenFile(dos.c_str(), &of, OF_EXIST), HFILE_ERROR);
  // The name returned is the one on disk, not the backslash and capitals that were passed in.
  EXPECT_EQ(std::string(of.szPathName), lower);
  HFILE r = _lopen(dos.c_str(), OF_READ);
  ASSERT_NE(r, HFILE_ERROR);
  char buf[8] = {};
  EXPECT_EQ(_lread(r, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "abc");
  // Origin 2 counts from the end, so an offset of 0 returns the file size.
  EXPECT_EQ(_llseek(r, 0, 2), 3);
  _lclose(r);
  EXPECT_EQ(OpenFile(dir.c_str(), &of, OF_READ), HFILE_ERROR); // a directory
  EXPECT_NE(OpenFile(dos.c_str(), &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(OpenFile(lower.c_str(), &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(_lopen((dir + "/nope").c_str(), OF_READ), HFILE_ERROR);
}

TEST(Cursor, StockCursors) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_TRUE(wait);
  ASSERT_TRUE(arrow);
  EXPECT_NE(wait, arrow);
  // Loading a stock cursor again gives the same handle, so handles can be compared to tell cursors
  // apart.
  EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), wait);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
  HCURSOR before = SetCursor(wait);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(before), wait);
  EXPECT_EQ(GetCursor(), before);
}

} // namespace
