/*
 * fuzz_dbf.cpp - the dBASE driver on any bytes: the input's first two
 * bytes (little-endian) give the length of the table part, the rest is its
 * memo file. The pair is written to a scratch folder and opened through
 * the engine's "DBASE" driver, every record and memo is read, and one
 * record is appended and rewritten in a batch that is then dropped.
 */
#include "driver.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kavro;
  if (size < 2) return 0;
  size_t split = size_t(data[0] | (data[1] << 8));
  if (split > size - 2) split = size - 2;
  static const fuzz::ScratchDir dir;
  const std::string path = dir.file("T.DBF");
  fuzz::writeFile(path, data + 2, split);
  fuzz::writeFile(dir.file("T.DBT"), data + 2 + split, size - 2 - split);
  TableDriver *driver = findDriverByName(ENG_DRV_DBASE);
  std::unique_ptr<TableFile> t;
  if (driver->open(path, OpenOptions{}, t) != ENGERR_NONE) return 0;
  fuzz::readEverything(*t);
  fuzz::appendAndDrop(*t);
  return 0;
}
