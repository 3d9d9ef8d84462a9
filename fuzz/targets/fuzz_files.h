/*
 * fuzz_files.h - what the engine's fuzz targets share: a scratch folder
 * removed at exit, writing the input to a file, and reading a table whole.
 */
#pragma once

#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    std::string t = (std::filesystem::temp_directory_path() / "cvfuzz_XXXXXX").string();
    if (::mkdtemp(t.data())) path_ = t;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeFile(const std::string &path, const uint8_t *data, size_t size) {
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// Reads every record (refused ones too) and every blob of the table.
inline void readEverything(kavro::TableFile &t) {
  size_t n = 0;
  t.scanEntries([&](uint32_t recNo, const kavro::Row &, bool, ENGRESULT) {
    for (size_t i = 0; i < t.fields().size(); ++i) {
      std::string blob;
      if (t.fields()[i].type == ENG_FLD_BLOB) t.readBlob(recNo, uint16_t(i + 1), blob);
    }
    return ++n < 100000 ? ENGRESULT(ENGERR_NONE) : ENGRESULT(ENGERR_EOF);
  });
}

// Appends a blank record and rewrites it inside a batch that is dropped.
inline void appendAndDrop(kavro::TableFile &t) {
  if (t.beginBatch() != ENGERR_NONE) return;
  kavro::Row row(t.fields().size());
  uint32_t recNo = 0;
  if (t.append(row, recNo) == ENGERR_NONE) t.write(recNo, row);
  t.endBatch(false);
}

} // namespace fuzz
