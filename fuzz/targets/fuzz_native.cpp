/*
 * fuzz_native.cpp - the native table driver on any bytes: the input is
 * written as a .DB file and opened through the engine's "CORVANE" driver;
 * every record and blob is read, and one record is appended in a batch
 * that is then dropped.
 */
#include "driver.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kavro;
  static const fuzz::ScratchDir dir;
  const std::string path = dir.file("T.DB");
  fuzz::writeFile(path, data, size);
  TableDriver *driver = findDriverByName(ENG_DRV_NATIVE);
  std::unique_ptr<TableFile> t;
  if (driver->open(path, OpenOptions{}, t) != ENGERR_NONE) return 0;
  fuzz::readEverything(*t);
  fuzz::appendAndDrop(*t);
  return 0;
}
