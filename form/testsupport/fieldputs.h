// fieldputs.h - counts the field puts of the record layer (FMFIELDPUT) in
// g_puts: the program's one source that includes it sets countFieldPut as
// the watcher of every put (FMsetHook_FMFIELDPUT); each put still happens.
#pragma once

#include "fmhooks.h"
#include "tablelink.h"

#include <cstdint>

static int g_puts = 0;
static void countFieldPut(TABLELINK *, uint16_t, const void *) { ++g_puts; }
