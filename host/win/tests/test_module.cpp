// Module loader: loading the test module by name and path, exports by name
// and ordinal, usage counts, failures with their 16-bit codes, and
// resources of a module and of the program by number and by name.
#include <cvtest/files.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../src/internal.h"
#include "win/restempl.h"

namespace {

std::string lib_dir() {
  const char *b = getenv("CV_BUILD_DIR");
  return std::string(b ? b : ".") + "/lib";
}

using AddFn = int (*)(int, int);

template <typename T> T fn(FARPROC p) { return reinterpret_cast<T>(reinterpret_cast<void *>(p)); }

TEST(Module, LoadByNameAndCallByNameAndOrdinal) {
  HINSTANCE h = LoadLibrary("CVTESTMOD.DLL");
  ASSERT_GE(reinterpret_cast<uintptr_t>(h), 32u) << CvLoadLibraryErrorText();
  EXPECT_EQ(CvLoadLibraryError(), 0u);
  auto add = fn<AddFn>(GetProcAddress(h, "TESTADD"));
  ASSERT_TRUE(add);
  EXPECT_EQ(add(2, 3), 5);
  // Names compare case-blind; ordinals by MAKEINTRESOURCE or "#n".
  EXPECT_EQ(fn<AddFn>(GetProcAddress(h, "testadd")), add);
  EXPECT_EQ(fn<AddFn>(GetProcAddress(h, MAKEINTRESOURCE(1))), add);
  auto mul = fn<AddFn>(GetProcAddress(h, MAKEINTRESOURCE(7)));
  ASSERT_TRUE(mul);
  EXPECT_EQ(mul(4, 5), 20);
  EXPECT_EQ(fn<AddFn>(GetProcAddress(h, "#7")), mul);
  // Ordinal 9 has no name; TESTNAME has no ordinal.
  auto self = fn<HINSTANCE (*)()>(GetProcAddress(h, MAKEINTRESOURCE(9)));
  ASSERT_TRUE(self);
  EXPECT_EQ(self(), h);
  EXPECT_TRUE(GetProcAddress(h, "TESTNAME"));
  // Missing entries.
  EXPECT_EQ(GetProcAddress(h, "NOSUCHENTRY"), nullptr);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(2)), nullptr);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(0)), nullptr);
  // A symbol of cvwin (a dependency) is not an entry of this module.
  EXPECT_EQ(GetProcAddress(h, "LoadLibrary"), nullptr);
  FreeLibrary(h);
}

TEST(Module, UsageCountsAndNames) {
  HINSTANCE a = LoadLibrary("cvtestmod");
  ASSERT_GE(reinterpret_cast<uintptr_t>(a), 32u) << CvLoadLibraryErrorText();
  HINSTANCE b = LoadLibrary("CvTestMod.dll");
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetModuleUsage(a), 2);
  EXPECT_EQ(GetModuleHandle("CVTESTMOD"), a);
  EXPECT_EQ(GetModuleHandle("cvtestmod.dll"), a);
  char path[512];
  int n = GetModuleFileName(a, path, sizeof path);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(path).find("libcvtestmod.so"), std::string::npos);
  FreeLibrary(b);
  EXPECT_EQ(GetModuleUsage(a), 1);
  auto add = fn<AddFn>(GetProcAddress(a, "TESTADD"));
  FreeLibrary(a);
  // The handle is gone; code handed out earlier stays callable.
  EXPECT_EQ(GetModuleUsage(a), 0);
  EXPECT_EQ(GetModuleHandle("CVTESTMOD"), nullptr);
  EXPECT_EQ(GetProcAddress(a, "TESTADD"), nullptr);
  EXPECT_EQ(add(1, 1), 2);
  // Loading again works and finds the records again.
  HINSTANCE c = LoadLibrary("CVTESTMOD");
  ASSERT_GE(reinterpret_cast<uintptr_t>(c), 32u);
  EXPECT_TRUE(GetProcAddress(c, MAKEINTRESOURCE(7)));
  char buf[32];
  EXPECT_EQ(LoadString(c, 1, buf, sizeof buf), 5);
  FreeLibrary(c);
}

TEST(Module, LoadWithDirectoryAndFromTheModulePath) {
  std::string p = lib_dir() + "/CVTESTMOD.DLL";
  HINSTANCE h = LoadLibrary(p.c_str());
  ASSERT_GE(reinterpret_cast<uintptr_t>(h), 32u) << CvLoadLibraryErrorText();
  FreeLibrary(h);
  std::string dos = lib_dir() + "\\cvtestmod.dll";
  h = LoadLibrary(dos.c_str());
  ASSERT_GE(reinterpret_cast<uintptr_t>(h), 32u) << CvLoadLibraryErrorText();
  FreeLibrary(h);
}

TEST(Module, FailuresReturnSmallCodes) {
  struct Case {
    const char *name;
    UINT code;
  } cases[] = {
      {"NOSUCHMOD.DLL", CV_LOADLIB_FILE_NOT_FOUND},
      {"/no/such/dir/X.DLL", CV_LOADLIB_PATH_NOT_FOUND},
      {"", CV_LOADLIB_FILE_NOT_FOUND},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    HINSTANCE h = LoadLibrary(c.name);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), c.code);
    EXPECT_EQ(CvLoadLibraryError(), c.code);
  }
  // A file that is not a shared object.
  cvtest::TempDir tmp("cvmodtest");
  const std::string &dir = tmp.path();
  std::string cmd = "echo junk > '" + dir + "/libjunk.so'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  HINSTANCE h = LoadLibrary((dir + "/JUNK.DLL").c_str());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h), static_cast<uintptr_t>(CV_LOADLIB_BAD_FORMAT));
  EXPECT_STRNE(CvLoadLibraryErrorText(), "");
  // Stale and unknown module handles are refused.
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HINSTANCE>(5000), "X"), nullptr);
  EXPECT_EQ(GetModuleUsage(reinterpret_cast<HINSTANCE>(2)), 0);
}

TEST(Module, ResourcesOfALoadedModule) {
  HINSTANCE h = LoadLibrary("CVTESTMOD");
  ASSERT_GE(reinterpret_cast<uintptr_t>(h), 32u);
  char buf[64];
  EXPECT_EQ(LoadString(h, 2, buf, sizeof buf), 14);
  EXPECT_STREQ(buf, "Tabelle \xF6"
                    "ffnen");             // UTF-8 in the script, 1252 here
  EXPECT_EQ(LoadString(h, 2, buf, 8), 7); // truncated
  EXPECT_STREQ(buf, "Tabelle");
  EXPECT_EQ(LoadString(h, 3, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // Custom types by number and by name, names by number and by name.
  struct Case {
    LPCSTR name, type;
    const char *bytes;
    DWORD size;
  } cases[] = {
      {"LDID", MAKEINTRESOURCE(1001), "LD\x01\x02", 4},
      {"ldid", "#1001", "LD\x01\x02", 4},
      {MAKEINTRESOURCE(42), MAKEINTRESOURCE(1002), "zweiundvierzig", 14},
      {"#42", MAKEINTRESOURCE(1002), "zweiundvierzig", 14},
  };
  for (auto &c : cases) {
    HRSRC r = FindResource(h, c.name, c.type);
    ASSERT_TRUE(r);
    EXPECT_EQ(SizeofResource(h, r), c.size);
    HGLOBAL g = LoadResource(h, r);
    ASSERT_TRUE(g);
    const void *p = LockResource(g);
    ASSERT_TRUE(p);
    EXPECT_EQ(memcmp(p, c.bytes, c.size), 0);
    EXPECT_FALSE(FreeResource(g));
  }
  EXPECT_EQ(FindResource(h, "LDID", MAKEINTRESOURCE(1002)), nullptr);
  EXPECT_EQ(FindResource(h, MAKEINTRESOURCE(43), MAKEINTRESOURCE(1002)), nullptr);
  // The program's own resources are not the module's.
  EXPECT_EQ(LoadString(h, 10, buf, sizeof buf), 0);
  FreeLibrary(h);
}

TEST(Module, ResourcesOfTheProgram) {
  HINSTANCE self = GetModuleHandle(nullptr);
  ASSERT_TRUE(self);
  char buf[64];
  for (HINSTANCE h : {self, static_cast<HINSTANCE>(nullptr)}) {
    EXPECT_EQ(LoadString(h, 10, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "Programm");
  }
  EXPECT_EQ(LoadString(self, 11, buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "Gr\xF6\xDF"
                    "e \xE4ndern");
  EXPECT_EQ(LoadString(self, 12, buf, sizeof buf), 17);
  EXPECT_STREQ(buf, "tab\there \"quoted\"");
  // Resources by number type, and a file's bytes under a name.
  const void *data;
  size_t size;
  ASSERT_TRUE(cvwin::resource_bytes(self, "LDID", MAKEINTRESOURCE(1001), &data, &size));
  EXPECT_EQ(size, 3u);
  HRSRC r = FindResource(nullptr, "CONFIG", RT_RCDATA);
  ASSERT_TRUE(r);
  EXPECT_GT(SizeofResource(nullptr, r), 10u);
  HGLOBAL g = LoadResource(nullptr, r);
  EXPECT_EQ(memcmp(LockResource(g), "// Resources", 12), 0);
  // LockResource refuses plain memory handles and stale ones.
  HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_EQ(LockResource(plain), nullptr);
  GlobalFree(plain);
  EXPECT_FALSE(FreeResource(g));
  EXPECT_EQ(LockResource(g), nullptr);
  EXPECT_TRUE(FreeResource(g));
  // A bitmap is the DIB without the file header: BITMAPINFOHEADER first.
  ASSERT_TRUE(cvwin::resource_bytes(self, "pic", RT_BITMAP, &data, &size));
  ASSERT_EQ(size, 56u);
  const auto *dib = static_cast<const unsigned char *>(data);
  EXPECT_EQ(dib[0], 40);  // biSize
  EXPECT_EQ(dib[4], 2);   // biWidth
  EXPECT_EQ(dib[14], 24); // biBitCount
  // The program module's name comes from the executable.
  EXPECT_EQ(GetModuleHandle("WIN_MODULE"), self);
  EXPECT_EQ(GetModuleUsage(self), 1);
}

TEST(Module, LinkedLibrariesAreModulesToo) {
  HMODULE h = GetModuleHandle("CVWIN");
  ASSERT_TRUE(h);
  EXPECT_EQ(GetModuleHandle("cvwin.dll"), h);
  char path[512];
  ASSERT_GT(GetModuleFileName(h, path, sizeof path), 0);
  EXPECT_NE(std::string(path).find("libcvwin.so"), std::string::npos);
  EXPECT_EQ(fn<HINSTANCE (*)(LPCSTR)>(GetProcAddress(h, "LoadLibrary")), &LoadLibrary);
  EXPECT_EQ(GetModuleUsage(h), 1);
  EXPECT_EQ(GetModuleHandle("NOSUCHTHING"), nullptr);
}

TEST(Module, MenuTemplateReaderRefusesTruncatedData) {
  // Layout readers refuse truncated data instead of reading past it.
  const unsigned char menu[] = {0, 0, 0, 0, 0x90, 0, 'F', 0, 0x80, 0, 1, 0, 'X', 0};
  std::vector<cvres::MenuItem> items;
  ASSERT_TRUE(cvres::ParseMenuTemplate(menu, sizeof menu, items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "F");
  ASSERT_EQ(items[0].children.size(), 1u);
  EXPECT_EQ(items[0].children[0].id, 1);
  for (size_t n = 0; n < sizeof menu; ++n) EXPECT_FALSE(cvres::ParseMenuTemplate(menu, n, items));
}

} // namespace
