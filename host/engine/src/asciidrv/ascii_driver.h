// The text driver "ASCIIDRV": delimited and fixed-column text files seen
// as tables through the engine's driver interface.
//
// The driver type carries the file's shape (text_format.h): with a quote
// and separator suffix the file is delimited, the plain name gives fixed
// columns. A text file has no stored structure: its fields are the layout
// the caller sets (EngSetFieldLayout); until then a delimited file offers
// as many text fields (FELD001, ...) as its first record has values, of
// width 255, and a fixed file none. Reading by record number goes through
// an index of record starts, made as far as the reads reach; a walk of the
// whole file (a record copy) streams it, parsing each record once and
// keeping no index, so it holds one record whatever the file's size. Writing only
// appends, into a temporary file that replaces the text file when it is
// flushed or closed. Properties: 0x03050000 quotes every field on write.
#pragma once

#include <memory>
#include <string>

#include "../driver.h"
#include "text_format.h"

namespace kavro::text {

// Quote-every-field property of a text cursor.
inline constexpr uint32_t kPropQuoteAll = 0x03050000u;

class AsciiDriver : public TableDriver {
 public:
  const char *name() const override { return ENG_DRV_ASCII; }
  const char *extension() const override { return "TXT"; }
  bool accepts(const std::string &driverType) const override;
  ENGRESULT create(const TableSpec &spec, bool overwrite) override;
  ENGRESULT open(const std::string &path, const OpenOptions &options,
                 std::unique_ptr<TableFile> &out) override;
  ENGRESULT remove(const std::string &path) override;
  bool fieldNameOk(const std::string &name) const override {
    return !name.empty() && name.size() < ENG_NAMELEN;
  }
  ENGRESULT toPhysical(const FLDDESC &logical, FLDDESC &physical) const override;
  ENGRESULT toLogical(const FLDDESC &physical, FLDDESC &logical) const override;
};

// Sets a property of an open text table (kPropQuoteAll: value 0 or 1);
// ENGERR_NOTSUPPORTED for other tables and properties.
ENGRESULT set_text_property(TableFile *table, uint32_t prop, uint32_t value);

// The number of characters a value of this field takes in a fixed layout
// when the layout gives no width.
uint16_t default_text_width(uint16_t type, uint16_t sub_type, uint16_t size);

} // namespace kavro::text
