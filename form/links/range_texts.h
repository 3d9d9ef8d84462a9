// range_texts.h - the zero-separated texts of a link's index range: the
// exact values of the leading key fields, then the low and the high bound
// of the next one (either may be empty). A text without its closing zero
// at the end of the block is not a text and ends the list.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string> FMsplitRangeTexts(const char *texts, size_t length) {
  std::vector<std::string> v;
  const char *p = texts, *end = texts ? texts + length : texts;
  while (p && p < end) {
    const char *z = static_cast<const char *>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!z) break;
    v.emplace_back(p, z);
    p = z + 1;
  }
  return v;
}
