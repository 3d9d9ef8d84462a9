/*
 * exports.cpp - the module record of the library: its name and the export
 * table (ordinal, name, entry) of every LD function, from exports.inc.
 * Hosts find the entries through GetProcAddress or dlsym.
 */
#include "ldinternal.h"

#include <cvmodule.h>

namespace {

const CvExport kExports[] = {
#define LD_EXPORT(ord, name) {ord, #name, reinterpret_cast<void *>(&name)},
#include "exports.inc"
#undef LD_EXPORT
};
static_assert(sizeof kExports / sizeof kExports[0] == 77, "the library has 77 exports");

} // namespace

CV_MODULE("KLD01", kExports)
