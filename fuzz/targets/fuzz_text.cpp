/*
 * fuzz_text.cpp - the text driver on any bytes: the first byte picks the
 * shape (bit 0: fixed columns, else delimited; bits 1-2: separator , ; tab
 * |; bit 3: no quote), the rest is the file. A layout of one field of each
 * type the driver reads is set, and every record is read.
 */
#include "driver.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>

namespace {

kavro::FieldSpec field(const char *name, uint16_t type, uint16_t size, uint16_t width, uint16_t sub = 0,
                       uint16_t decimals = 0) {
  kavro::FieldSpec f;
  f.name = name;
  f.type = type;
  f.subType = sub;
  f.size = size;
  f.physSize = width;
  f.decimals = decimals;
  return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kavro;
  if (size < 1) return 0;
  static const fuzz::ScratchDir dir;
  const std::string path = dir.file("T.TXT");
  fuzz::writeFile(path, data + 1, size - 1);
  const uint8_t shape = data[0];
  static const char kSeparators[] = {',', ';', '\t', '|'};
  std::string type = ENG_DRV_ASCII;
  if (!(shape & 1)) {
    type += '-';
    if (!(shape & 8)) type += '"';
    type += '-';
    type += kSeparators[(shape >> 1) & 3];
  }
  TableDriver *driver = findDriverByName(type);
  std::unique_ptr<TableFile> t;
  OpenOptions opt;
  opt.readOnly = true;
  opt.driverType = type;
  if (driver->open(path, opt, t) != ENGERR_NONE) return 0;
  std::vector<FieldSpec> layout = {field("A", ENG_FLD_ZSTRING, 20, 20),
                                   field("S", ENG_FLD_INT16, 0, 6),
                                   field("L", ENG_FLD_INT32, 0, 11),
                                   field("N", ENG_FLD_FLOAT, 0, 20, 0, 2),
                                   field("M", ENG_FLD_FLOAT, 0, 12, ENG_SUB_MONEY, 2),
                                   field("D", ENG_FLD_DATE, 0, 10),
                                   field("B", ENG_FLD_BOOL, 0, 5),
                                   field("T", ENG_FLD_TIME, 0, 8),
                                   field("X", ENG_FLD_TIMESTAMP, 0, 19),
                                   field("C", ENG_FLD_BCD, 10, 12, 0, 2)};
  if (t->setLayout(layout) != ENGERR_NONE) return 0;
  fuzz::readEverything(*t);
  return 0;
}
