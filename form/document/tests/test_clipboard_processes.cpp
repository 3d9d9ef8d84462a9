// The clipboard between two processes: one copies design objects, the
// other, started afterwards, pastes them into its own document; both share
// the clipboard through the store in a runtime directory. A store that
// another process damaged is ignored.
#include "formtest.h"

#include "fmclipboard.h"
#include "fmdesignops.h"
#include "fmpages.h"

#include <windows.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

using namespace formtest;

namespace {

struct Processes : FormFixture {
  // Runs fn in a process of its own; its exit code (0 when fn answered true).
  template <class F> int inProcess(F &&fn) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }
  FORMMGR *form() {
    FORMMGR *d = makeDoc();
    FORMPAGEADD(d);
    FOBSELECTALL(d, 0, 0);
    return d;
  }
  TempDir runtime;
};

TEST_F(Processes, ObjectsCopiedInOneProcessArePastedInAnother) {
  std::string dir = runtime.file("");
  int copied = inProcess([&] {
    if (!CvShareClipboard(dir.c_str())) return false;
    FORMMGR *d = form();
    FMPAGE *page = FMpageByIndex(d, 1);
    FORMOBJ *a = add(page, &BoxClass, 300, 400, 1000, 500);
    FORMOBJ *b = add(page, &EllipseClass, 2000, 100, 300, 300);
    setName(a, "Rahmen");
    Rs2Slot<FO_SELECT>(&BoxClass, FO_select)(a, 1);
    Rs2Slot<FO_SELECT>(&EllipseClass, FO_select)(b, 1);
    return FMcopyToClipboard(d, nullptr) == 0;
  });
  ASSERT_EQ(copied, 0);
  int pasted = inProcess([&] {
    if (!CvShareClipboard(dir.c_str())) return false;
    FORMMGR *d = form();
    FMPAGE *page = FMpageByIndex(d, 1);
    d->activeObject = page;
    if (FMCUTCOPYPASTE(d, CLIPOP_PASTE) != 0 || FMpasteFromClipboard(d, nullptr) != 0) return false;
    RS2OBJECT *first = page->obj.head.firstChild;
    return first && first->next && std::string(Rs2GetObjectName(first)) == "Rahmen" && first->left == 300 &&
           first->next->cls == &EllipseClass && first->next->left == 2000;
  });
  EXPECT_EQ(pasted, 0) << "the second process pastes what the first copied";
}

TEST_F(Processes, ADamagedStoreIsIgnored) {
  std::string dir = runtime.file("");
  ASSERT_TRUE(CvShareClipboard(dir.c_str()));
  OpenClipboard(nullptr);
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(h), "Hallo", 6);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  std::ifstream in(runtime.file("clipboard"), std::ios::binary);
  std::string store((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(store.size(), 12u) << "the store was written";
  // Another process leaves a store whose length field lies.
  std::string bad = store;
  bad[bad.size() - 7] = char(0x7F);
  std::ofstream(runtime.file("clipboard"), std::ios::binary | std::ios::trunc) << bad;
  OpenClipboard(nullptr);
  HANDLE got = GetClipboardData(CF_TEXT);
  ASSERT_NE(got, nullptr) << "the damaged store is not taken";
  EXPECT_STREQ(static_cast<const char *>(GlobalLock(got)), "Hallo");
  GlobalUnlock(got);
  CloseClipboard();
  CvShareClipboard(nullptr);
}

} // namespace
