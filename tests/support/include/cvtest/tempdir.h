// A temporary folder for one test: made (mkdtemp) under the system's
// temporary directory with a prefix naming the test program, and removed
// with everything in it when the object goes. ok() is false when it could
// not be made; path() is then empty.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace cvtest {

class TempDir {
 public:
  explicit TempDir(const std::string &prefix = "cvtest") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (char *p = mkdtemp(tmpl.data())) path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string &path() const { return path_; }
  // A name inside the folder; folders on the way are made when asked.
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  std::string folder(const std::string &name) const {
    std::error_code ec;
    std::filesystem::create_directories(file(name), ec);
    return file(name);
  }

 private:
  std::string path_;
};

} // namespace cvtest
