/*
 * fuzz_answers.cpp - the answer-script reader on any bytes: the input is
 * written as a script and installed as the dialog driver; a refused script
 * installs nothing, an accepted one replaces the last.
 */
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Scratch {
  std::string file;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "cvfuzz_answers_XXXXXX").string();
    int fd = ::mkstemp(t.data());
    if (fd >= 0) ::close(fd);
    file = t;
  }
  ~Scratch() { ::unlink(file.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const Scratch scratch;
  if (FILE *f = std::fopen(scratch.file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CvInstallAnswerFile(scratch.file.c_str());
  return 0;
}
