// Field values of the text driver: engine values to the texts written into
// a text file and back.
//
//   text, memo     as they are (text cut to the field's width)
//   integers       decimal digits with an optional sign
//   numbers        '.' as decimal mark, the field's places when it has any;
//                  read also with ',' as the mark, with a thousands mark
//                  before it, and with a currency sign
//   BCD            like numbers, with the field's precision and places
//   dates          DD.MM.YYYY; read also D.M.YY, M/D/YYYY, YYYY-MM-DD and
//                  YYYYMMDD
//   times          HH:MM:SS (and .mmm when there are milliseconds)
//   timestamps     date, a space, time
//   logicals       "Wahr" / "Falsch"; read also T/F, J/N, Y/N, W, 1/0,
//                  true/false, ja/nein, yes/no in any case
// An empty text is a blank value.
#pragma once

#include <string>
#include <string_view>

#include "../driver.h"

namespace kavro::text {

// The text of a value; *quote says whether the field is text-like (quoted
// in delimited files), *right_align whether it is a number.
std::string format_value(const FieldSpec &f, const Value &v, bool *quote, bool *right_align);
// The same into *out, whose storage is reused from record to record.
void format_value(const FieldSpec &f, const Value &v, std::string *out, bool *quote, bool *right_align);

// Parses text into a value of the field's type; false when the text is no
// value of that type.
bool parse_value(const FieldSpec &f, std::string_view text, Value *out);

// Whether the text driver can carry a field of this logical type.
bool type_supported(uint16_t type, uint16_t sub_type);

} // namespace kavro::text
