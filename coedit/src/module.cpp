/*
 * module.cpp - CVCOEDIT as a loadable module: its export table by ordinal,
 * and its own engine binding, whose slot table is locked when the library
 * is loaded and unbound (client exit, stubs back to unbound, the engine
 * freed only if this binding loaded it) when it is unloaded.
 */
#include "cvcoedit.h"

#include <cvmodule.h>
#include <engbind.h>

namespace {

const CvExport kExports[] = {
    {2, "KVIBEGINREFRESH", reinterpret_cast<void *>(&KVIBEGINREFRESH)},
    {3, "KVIENDREFRESH", reinterpret_cast<void *>(&KVIENDREFRESH)},
    {4, "KVIBEGINCOED", reinterpret_cast<void *>(&KVIBEGINCOED)},
    {5, "KVIENDCOED", reinterpret_cast<void *>(&KVIENDCOED)},
    {6, "KVIEDITCOEDRECORD", reinterpret_cast<void *>(&KVIEDITCOEDRECORD)},
    {7, "KVICOMMITCOEDRECORD", reinterpret_cast<void *>(&KVICOMMITCOEDRECORD)},
    {8, "KVIUNDOCOED", reinterpret_cast<void *>(&KVIUNDOCOED)},
    {9, "KVIGETCOEDMODE", reinterpret_cast<void *>(&KVIGETCOEDMODE)},
};

__attribute__((constructor)) void coeditLoaded() { EBlockStubSegment(); }
__attribute__((destructor)) void coeditUnloaded() { EBunbindAll(); }

} // namespace

CV_MODULE("CVCOEDIT", kExports);
