// Shapes of the text files the text driver reads and writes.
//
// A delimited file has one record per line, fields separated by one
// separator character and optionally enclosed in a quote character, a quote
// inside a quoted field written twice. Its driver type names both:
// "ASCIIDRV" '-' quote '-' separator, with the quote left out when there is
// none ("ASCIIDRV--;"). The plain "ASCIIDRV" names a file of fixed columns,
// whose positions come from the field layout the caller sets.
//
// Lines end in CR LF (written) or LF or CR LF (read); the last line may lack
// its end; a DOS end-of-file byte 0x1A at the start of a line ends the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::text {

struct TextOptions {
  bool fixed = false;        // fixed columns, no separator
  std::optional<char> quote; // enclosing character, none when unset
  char separator = ',';      // delimited files only
  bool quote_all = false;    // write every field quoted; read only quoted values
};

// Parses a driver type: "ASCIIDRV" alone (fixed) or with its
// "-quote-separator" suffix. False when the name is not a text-driver type.
bool parse_driver_type(std::string_view type, TextOptions *out);
// The driver type that names the options (inverse of parse_driver_type).
std::string driver_type_name(const TextOptions &o);

// One column of a fixed layout: 0-based first column and width in bytes.
struct TextColumn {
  uint32_t offset = 0;
  uint32_t width = 0;
};

} // namespace kavro::text
