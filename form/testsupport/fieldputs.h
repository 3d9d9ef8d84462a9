// fieldputs.h - counts the field puts of the record layer (FMFIELDPUT) in
// g_puts: a hook watches every put, which still happens. Included by the
// one source of such a program.
#pragma once

#include "fmhooks.h"
#include "tablelink.h"

#include <cstdint>

static int g_puts = 0;
static void countFieldPut(TABLELINK *, uint16_t, const void *) { ++g_puts; }
[[maybe_unused]] static const bool g_fieldPutsWatched = [] {
  FMsetHook_FMFIELDPUT(countFieldPut);
  return true;
}();
