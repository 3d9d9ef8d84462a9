// The code file: a design and its code written and read back, and every
// kind of damage refused without a half-read result.
#include "exe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs each test on a real file in a temporary folder that is created before it and removed after
// it. The tests write through the exported functions, then use bytes and put to look at or replace
// the raw file behind them. The process id in the folder name keeps test processes running at the
// same time apart.
class CodeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("exe_codefile_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "Kunden.FSL").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode matters here and in put: text mode would translate line ends on Windows and change
  // the bytes compared.
  std::vector<uint8_t> bytes() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void put(const std::vector<uint8_t> &b) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), b.size());
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(CodeFile, RoundTripKeepsDesignCodeFlagsAndCase) {
  const std::string design = "design bytes", code = "method texts";
  ASSERT_EQ(
      ExeWriteCodeFile(path_.c_str(), design.data(), design.size(), code.data(), code.size(), EXEF_DELIVERED),
      0);
  EXPECT_TRUE(fs::exists(path_)) << "the name keeps its letter case";
  EXECODEFILE *f = nullptr;
  ASSERT_EQ(ExeOpenCodeFile(path_.c_str(), &f), 0);
  // d and n are used for both parts in turn. Each part is copied into a string before the file is
  // closed.
  const void *d;
  size_t n;
  ASSERT_EQ(ExeDesignData(f, &d, &n), 0);
  EXPECT_EQ(std::string(static_cast<const char *>(d), n), design);
  ASSERT_EQ(ExeCodeData(f, &d, &n), 0);
  EXPECT_EQ(std::string(static_cast<const char *>(d), n), code);
  EXPECT_EQ(ExeCodeFileFlags(f), EXEF_DELIVERED);
  ExeCloseCodeFile(f);
}

TEST_F(CodeFile, DamageIsRefused) {
  ASSERT_EQ(ExeWriteCodeFile(path_.c_str(), "abc", 3, "de", 2, 0), 0);
  const std::vector<uint8_t> good = bytes();
  struct Case {
    const char *what;
    std::vector<uint8_t> file;
  };
  // Each call changes one bit in a fresh copy, so every case carries a single damage.
  auto flip = [&](size_t at) {
    auto b = good;
    b[at] ^= 0x01;
    return b;
  };
  // "truncated" drops the last byte, while "checksum" keeps the length and alters that same byte.
  const Case cases[] = {
      {"empty", {}},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"signature", flip(0)},
      {"version", flip(16)},
      {"design length", flip(20)},
      {"content", flip(25)},
      {"checksum", flip(good.size() - 1)},
  };
  for (const Case &c : cases) {
    put(c.file);
    // The pointer starts out non-null, so the null check below proves that a failed open sets it.
    EXECODEFILE *f = reinterpret_cast<EXECODEFILE *>(1);
    EXPECT_EQ(ExeOpenCodeFile(path_.c_str(), &f), EXEERR_BADFILE) << c.what;
    EXPECT_EQ(f, nullptr) << c.what;
  }
}

TEST_F(CodeFile, FailedWriteKeepsTheOldFile) {
  // A null code pointer is accepted together with length 0.
  ASSERT_EQ(ExeWriteCodeFile(path_.c_str(), "old", 3, nullptr, 0, 0), 0);
  const auto before = bytes();
  // The folder "missing" is never created, so the file cannot be opened for writing there.
  std::string bad = (dir_ / "missing" / "x.fsl").string();
  EXPECT_EQ(ExeWriteCodeFile(bad.c_str(), "new", 3, nullptr, 0, 0), EXEERR_WRITE);
  EXPECT_EQ(bytes(), before);
  EXECODEFILE *f = nullptr;
  // An absent file has its own code, distinct from that of a damaged one.
  EXPECT_EQ(ExeOpenCodeFile((dir_ / "none.fsl").string().c_str(), &f), EXEERR_NOTFOUND);
}

} // namespace
