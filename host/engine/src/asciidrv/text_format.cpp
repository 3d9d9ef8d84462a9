// Driver type names of the text driver; see text_format.h.
#include "text_format.h"

namespace kavro::text {

namespace {
constexpr std::string_view kPrefix = "ASCIIDRV";

bool prefix_ok(std::string_view t) {
  if (t.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    char c = t[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}
} // namespace

bool parse_driver_type(std::string_view type, TextOptions *out) {
  if (!prefix_ok(type)) return false;
  TextOptions o;
  std::string_view rest = type.substr(kPrefix.size());
  if (rest.empty()) {
    o.fixed = true;
  } else if (rest.size() == 3 && rest[0] == '-' && rest[1] == '-') {
    o.separator = rest[2]; // no quote: "--" then the separator
  } else if (rest.size() == 4 && rest[0] == '-' && rest[2] == '-') {
    o.quote = rest[1];
    o.separator = rest[3];
  } else if (rest.size() == 3 && rest[0] == '-' && rest[2] == '-') {
    o.quote = rest[1]; // quote but no separator: the comma
  } else if (rest.size() == 2 && rest[0] == '-' && rest[1] == '-') {
    // neither: comma separated, unquoted
  } else {
    return false;
  }
  if (o.quote && *o.quote == o.separator && !o.fixed) return false;
  if (out) *out = o;
  return true;
}

std::string driver_type_name(const TextOptions &o) {
  std::string s(kPrefix);
  if (o.fixed) return s;
  s += '-';
  if (o.quote) s += *o.quote;
  s += '-';
  s += o.separator;
  return s;
}

} // namespace kavro::text
