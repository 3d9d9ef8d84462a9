// Global memory entries for resources: LoadResource hands out a handle of
// the global memory table that points at a module's read-only data.
#pragma once

#include <cstddef>

#include "win/types.h"

namespace cvwin {
HGLOBAL resource_handle(const void *data, size_t size);
bool is_resource_handle(HGLOBAL h);
} // namespace cvwin
