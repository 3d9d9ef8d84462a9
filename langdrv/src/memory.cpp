/*
 * memory.cpp - the library's memory routines.  Blocks are zero-filled and
 * bounded like the 16-bit global blocks they stand for: count x size must
 * stay below 65536, and a product that would overflow is refused.
 */
#include "ldinternal.h"

#include <cstdlib>

extern "C" {

KLD01_API void *LDCALLOC(uint16_t count, uint16_t size) {
    uint32_t bytes = (uint32_t)count * (uint32_t)size;
    if (bytes == 0 || bytes > 0xFFFFu) return nullptr;
    return std::calloc(1, bytes);
}

KLD01_API uint16_t LDFREE(void *block) {
    if (!block) return 1;
    std::free(block);
    return 0;
}

KLD01_API uint16_t LDGETAPIVERSION(void) { return 0x0101; }
KLD01_API uint16_t LDGETAPIREVISION(void) { return 12; }
KLD01_API const char *LDGETAPIDATE(void) { return "Jul 19 1994"; }

} // extern "C"
