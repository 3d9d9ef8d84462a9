// File categories of designs and their extensions: per design type the
// design kept with its code, the delivered design and the plain container.
#include "internal.h"

#include <cstring>
#include <strings.h>

namespace {
struct Category {
  uint16_t type;
  const char *list;
};
constexpr Category kCategories[] = {
    {1, "fsl; fdl; fsv"},
    {2, "rsl; rdl; rsv"},
    {4, "ssl; sdl; ssv"},
    {5, "lsl; ldl; lsv"},
};
} // namespace

extern "C" {

const char *Rs2FileCategoryExtensions(uint16_t category) {
  for (const Category &c : kCategories)
    if (c.type == category) return c.list;
  return "";
}

uint16_t Rs2DocTypeFromExtension(const char *ext) {
  if (!ext || !*ext) return 0;
  size_t n = std::strlen(ext);
  for (const Category &c : kCategories)
    for (const char *p = c.list; *p;) {
      const char *end = std::strchr(p, ';');
      size_t len = end ? size_t(end - p) : std::strlen(p);
      if (len == n && strncasecmp(p, ext, n) == 0) return c.type;
      if (!end) break;
      p = end + 1;
      while (*p == ' ') ++p;
    }
  return 0;
}

} // extern "C"
