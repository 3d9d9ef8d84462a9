// Test support of the configuration utility: each test runs in its own
// temporary directory, which is the working directory and the Windows
// directory (WIN.INI, KAVRO.CFG), with the engine started and the engine
// calls recorded; errors the store reports are collected.
#pragma once

#include <cfgparams.h>
#include <engbind.h>
#include <kavrocfg/drivers.h>
#include <kavrocfg/engine_calls.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/store.h>

#include <windows.h>

#include <cvtest/files.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cfgtest {

inline std::vector<uint16_t> &reported() {
  static std::vector<uint16_t> v;
  return v;
}
inline void collect(uint16_t e) { reported().push_back(e); }

using engtest::Params;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = std::make_unique<cvtest::WorkDir>("kavrocfg_test");
    dir_ = work_->path();
    ASSERT_EQ(EBinitEngine(0x77, nullptr), 0);
    reported().clear();
    kavrocfg::SetErrorReporter(collect);
    kavrocfg::eng::ClearRecorded();
    kavrocfg::eng::SetRecording(true);
  }
  void TearDown() override {
    kavrocfg::eng::SetRecording(false);
    kavrocfg::FreeConfigStore();
    kavrocfg::CloseActiveConfig();
    kavrocfg::FreeLangDrivers();
    kavrocfg::SetErrorReporter(nullptr);
    EBexitEngine();
    work_.reset();
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  // A configuration file with the engine's defaults, changed by `edit`
  // (called with an open handle).
  template <class F> std::string makeConfig(const std::string &name, F edit) {
    std::string p = path(name);
    EXPECT_EQ(EngSaveActiveConfig(p.c_str()), 0);
    uint32_t h = 0;
    EXPECT_EQ(EngConfigOpen(p.c_str(), 0, &h), 0);
    edit(h);
    EXPECT_EQ(EngConfigClose(&h, 1, 0), 0);
    kavrocfg::eng::ClearRecorded();
    return p;
  }
  std::string makeConfig(const std::string &name) {
    return makeConfig(name, [](uint32_t) {});
  }
  // A small configuration: \SYSTEM\INIT with two parameters and one alias.
  std::string makeSmall(const std::string &name) {
    return makeConfig(name, [](uint32_t h) {
      EngConfigDeleteNode(h, "\\SYSTEM\\FORMATS");
      EngConfigDeleteNode(h, "\\DRIVERS");
      Params init{{"VERSION", "2.0"}, {"LANGDRIVER", "ANSIINTL"}};
      EXPECT_EQ(EngConfigModifyNode(h, "\\SYSTEM\\INIT", 2, init.descs.data(), init.slots.data()), 0);
      Params info{{"TYPE", "STANDARD"}, {"PATH", "/daten"}};
      EXPECT_EQ(EngConfigAddNode(h, "\\DATABASES\\DEMO\\DB INFO", 2, info.descs.data(), info.slots.data()),
                0);
      Params open{{"OPEN MODE", "READ/WRITE"}};
      EXPECT_EQ(EngConfigAddNode(h, "\\DATABASES\\DEMO\\DB OPEN", 1, open.descs.data(), open.slots.data()),
                0);
    });
  }
  std::vector<std::string> calls() const { return kavrocfg::eng::Recorded(); }
  void clearCalls() { kavrocfg::eng::ClearRecorded(); }

  std::unique_ptr<cvtest::WorkDir> work_;
  std::string dir_;
};

// The entries of the store as "node|name=value|state" lines.
inline std::vector<std::string> entries() {
  std::vector<std::string> v;
  kavrocfg::ConfigStore &s = kavrocfg::TheStore();
  for (kavrocfg::ConfigEntry *e = s.head ? s.head->next : nullptr; e; e = e->next)
    v.push_back(std::string(e->node) + "|" + e->name + "=" + e->value + "|" + std::to_string(e->state));
  return v;
}

} // namespace cfgtest
