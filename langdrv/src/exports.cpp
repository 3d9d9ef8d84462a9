/*
 * exports.cpp - the export table of the library: ordinal, name and entry of
 * every LD function, from exports.inc.  Hosts may also dlsym the names.
 */
#include "ldinternal.h"

namespace kld {

struct ExportEntry {
    uint16_t ordinal;
    const char *name;
    void (*entry)();
};

extern const ExportEntry kExports[] = {
#define LD_EXPORT(ord, name) {ord, #name, reinterpret_cast<void (*)()>(&name)},
#include "exports.inc"
#undef LD_EXPORT
};
extern const size_t kExportCount = sizeof kExports / sizeof kExports[0];
static_assert(sizeof kExports / sizeof kExports[0] == 77, "the library has 77 exports");

} // namespace kld
