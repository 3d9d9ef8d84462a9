// Test support shared by every component's tests: temporary folders that
// go away with the test, a folder that is also the current directory and
// the Windows directory of the run, and whole-file reads and writes.
//
// Folders are made by mkdtemp under the system's temporary directory with
// the given prefix, so a failed run leaves names that say whose they were.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cvtest {

// The bytes of a file ("" when it cannot be read).
inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes data as the whole file.
inline void spit(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
}

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string &prefix = "cvtest") {
    std::string t = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (char *p = mkdtemp(t.data())) path_ = p;
    EXPECT_TRUE(ok()) << "cannot make " << t;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // False when the folder could not be made; path() is then empty.
  bool ok() const { return !path_.empty(); }
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return (std::filesystem::path(path_) / name).string(); }
  // A folder inside it, made (with the folders on the way) when missing.
  std::string folder(const std::string &name) const {
    std::error_code ec;
    std::filesystem::create_directories(file(name), ec);
    return file(name);
  }
  // Number of files and folders in it (temporary files left behind show here).
  size_t entries() const {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(path_); it != std::filesystem::directory_iterator();
         ++it)
      ++n;
    return n;
  }

 private:
  std::string path_;
};

// A temporary folder that is the current directory and the Windows
// directory (CV_WINDIR) while the object lives; the old current directory
// comes back before the folder is removed.
class WorkDir {
 public:
  explicit WorkDir(const std::string &prefix = "cvtest") : dir_(prefix) {
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    setenv("CV_WINDIR", dir_.path().c_str(), 1);
  }
  ~WorkDir() {
    if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "chdir back to " << oldCwd_;
  }
  const std::string &path() const { return dir_.path(); }
  std::string file(const std::string &name) const { return dir_.file(name); }

 private:
  TempDir dir_;
  std::string oldCwd_;
};

} // namespace cvtest
