// fieldputs.h - counts the field puts of the record layer (FMFIELDPUT) in
// g_puts, for the tests whose program links with -Wl,--wrap=FMFIELDPUT
// (form/CMakeLists.txt); every put still happens. Included by the one
// source of such a program. The count sees the calls from the other
// sources of the library only: a put from within FMFIELDPUT's own source
// is not wrapped by the linker.
#pragma once

#include "tablelink.h"

#include <cstdint>

static int g_puts = 0;
extern "C" uint16_t __real_FMFIELDPUT(TABLELINK *link, uint16_t n, const void *value);
extern "C" uint16_t __wrap_FMFIELDPUT(TABLELINK *link, uint16_t n, const void *value) {
  ++g_puts;
  return __real_FMFIELDPUT(link, n, value);
}
