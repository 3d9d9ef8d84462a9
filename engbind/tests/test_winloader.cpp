// The binding with the Windows layer's module loader and WIN.INI, against
// the stand-in engine module kvfake (libkvfake.so): binding on first use,
// the client initialisation, a missing ordinal, the DLLPATH search and the
// plain-name load, unbinding, and starts and stops.
#include "engbind.h"
#include <cvtest/files.h>

#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct Counters {
  int clientInits, clientExits, starts, stops;
  char token[4];
};

std::string libDir() {
  return std::string(std::getenv("CV_BUILD_DIR") ? std::getenv("CV_BUILD_DIR") : ".") + "/lib";
}

class WinLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    setenv("CV_WINDIR", dir_.c_str(), 1);
    writeIni("");
    EBsetPlatform(nullptr);
    EBunbindAll();
    ASSERT_EQ(EBrenameModule(EBgetBinding()->libraryName, "KVFAKE.DLL"), 1);
  }
  void TearDown() override {
    EBunbindAll();
    EBrenameModule("KVFAKE.DLL", EB_LIBRARY_NAME);
    unsetenv("CV_MODULE_PATH");
  }
  void writeIni(const std::string &dllPath) {
    std::ofstream ini(dir_ + "/WIN.INI");
    ini << "[KAVRO]\r\nDLLPATH=" << dllPath << "\r\n";
  }
  // Counters of the module currently bound.
  const Counters *counters() {
    // Through void *: a FARPROC is no function of this type.
    auto fn = reinterpret_cast<const Counters *(*)()>(reinterpret_cast<void *>(
        GetProcAddress(reinterpret_cast<HINSTANCE>(GetModuleHandle("KVFAKE")), "KvFakeCounters")));
    return fn ? fn() : nullptr;
  }
  cvtest::TempDir tmp_{"kvbind"}; // removed after TearDown
  std::string dir_;
};

TEST_F(WinLoader, BindsOnFirstCallThroughDllPath) {
  // The module lies only in a DLLPATH directory (given with a trailing
  // backslash) and on the module path of this build tree.
  fs::copy_file(libDir() + "/libkvfake.so", dir_ + "/libkvfake.so");
  writeIni("/nonexistent;" + dir_ + "\\");
  EXPECT_EQ(EngCheckState(), 0x1234);
  ASSERT_NE(counters(), nullptr);
  int inits = counters()->clientInits;
  EXPECT_GE(inits, 1);
  EXPECT_EQ(std::string(counters()->token), EB_CLIENT_TOKEN);
  char file[512] = {0};
  GetModuleFileName(reinterpret_cast<HINSTANCE>(GetModuleHandle("KVFAKE")), file, sizeof file);
  EXPECT_EQ(fs::path(file).parent_path(), fs::path(dir_)) << file;
  // Another entry only resolves its ordinal.
  uint32_t n = 0;
  EXPECT_EQ(EngRecordCount(nullptr, &n), 0);
  EXPECT_EQ(n, 42u);
  EXPECT_EQ(counters()->clientInits, inits);
  // The missing ordinal answers 0x274F and stays unbound; the rest works.
  EXPECT_EQ(EngMoveToStart(nullptr), ENGERR_NOTSUPPORTED_ORD);
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngMoveToStart));
  EXPECT_EQ(EngCheckState(), 0x1234);
}

TEST_F(WinLoader, PlainNameWhenDllPathHasNone) {
  writeIni("");
  setenv("CV_MODULE_PATH", libDir().c_str(), 1);
  EXPECT_EQ(EngCheckState(), 0x1234);
  char file[512] = {0};
  GetModuleFileName(reinterpret_cast<HINSTANCE>(GetModuleHandle("KVFAKE")), file, sizeof file);
  EXPECT_EQ(fs::canonical(fs::path(file).parent_path()), fs::canonical(libDir())) << file;
  // The binding holds the Windows layer's own handle, well above the load
  // error codes.
  uintptr_t handle = reinterpret_cast<uintptr_t>(GetModuleHandle("KVFAKE"));
  EXPECT_GT(handle, 32u);
  EXPECT_EQ(EBgetBinding()->module, handle);
}

TEST_F(WinLoader, UnbindAllThenBindAgain) {
  setenv("CV_MODULE_PATH", libDir().c_str(), 1);
  EXPECT_EQ(EngCheckState(), 0x1234);
  int inits = counters()->clientInits, exits = counters()->clientExits;
  EBunbindAll();
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngCheckState));
  EXPECT_EQ(EBgetBinding()->module, 0u);
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_EQ(counters()->clientExits, exits + 1);
  EXPECT_EQ(counters()->clientInits, inits + 1);
}

TEST_F(WinLoader, TwoStartsAndTwoStops) {
  setenv("CV_MODULE_PATH", libDir().c_str(), 1);
  ASSERT_EQ(EBrenameModule("KVFAKE.DLL", EB_LIBRARY_NAME), 1);
  // Starting loads by the engine's own name; here the stand-in answers for
  // it under a copied file name.
  fs::copy_file(libDir() + "/libkvfake.so", dir_ + "/libkavro01.so");
  writeIni(dir_);
  ASSERT_EQ(EBinitEngine(0x77, nullptr), 0);
  ASSERT_EQ(EBinitEngine(0x77, nullptr), 0);
  EXPECT_EQ(EBstartCount(), 2);
  HINSTANCE h = reinterpret_cast<HINSTANCE>(GetModuleHandle("KAVRO01"));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(EngCheckState(), 0x1234);
  ASSERT_EQ(EBexitEngine(), 0);
  EXPECT_NE(GetModuleHandle("KAVRO01"), nullptr);
  EXPECT_TRUE(EBisSlotBound(ENGORD_EngCheckState));
  ASSERT_EQ(EBexitEngine(), 0);
  EXPECT_EQ(EBstartCount(), 0);
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngCheckState));
  EXPECT_EQ(GetModuleHandle("KAVRO01"), nullptr);
  EXPECT_EQ(EBexitEngine(), ENGERR_NOTINUSE);
  EBrenameModule(EB_LIBRARY_NAME, "KVFAKE.DLL");
}

} // namespace
