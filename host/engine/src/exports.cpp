/*
 * exports.cpp - the export table of the engine module "KAVRO01": one entry
 * per ordinal of the engine's ordinal table (engords.h), named entries with
 * their names, and the per-client and start entries by name.  An ordinal
 * without an entry built behind it answers "operation not offered".
 */
#include "engine.h"

#include <cvmodule.h>
#include <engords.h>

namespace kavro {
void *entryOf(uint16_t ordinal);
ENGRESULT engClientInit(const ENGCLIENTINFO *info);
ENGRESULT engClientExit();
ENGRESULT engStart(uint16_t version, const void *startup);
ENGRESULT engStop();
} // namespace kavro

namespace {

ENGRESULT notOffered() { return ENGERR_NOTSUPPORTED; }

const char *nameOf(uint16_t ordinal) {
  switch (ordinal) {
#define CASE_NAME(ord, name, params, args)                                                                   \
  case ord: return #name;
    ENG_ENTRIES(CASE_NAME)
#undef CASE_NAME
  default: return nullptr;
  }
}

constexpr size_t kByName = 4;
constexpr size_t kExportCount = ENG_ORDINAL_COUNT + kByName;

/* Filled before the module registers itself (below). */
CvExport exportTable[kExportCount];

void fillExports() {
  for (size_t i = 0; i < ENG_ORDINAL_COUNT; ++i) {
    uint16_t ord = engOrdinals[i];
    void *fn = kavro::entryOf(ord);
    exportTable[i] = CvExport{ord, nameOf(ord), fn ? fn : reinterpret_cast<void *>(&notOffered)};
  }
  size_t k = ENG_ORDINAL_COUNT;
  exportTable[k++] = CvExport{0, ENG_EXPORT_CLIENTINIT, reinterpret_cast<void *>(&kavro::engClientInit)};
  exportTable[k++] = CvExport{0, ENG_EXPORT_CLIENTEXIT, reinterpret_cast<void *>(&kavro::engClientExit)};
  exportTable[k++] = CvExport{0, ENG_EXPORT_START, reinterpret_cast<void *>(&kavro::engStart)};
  exportTable[k++] = CvExport{0, ENG_EXPORT_STOP, reinterpret_cast<void *>(&kavro::engStop)};
}

} // namespace

extern "C" __attribute__((visibility("hidden")))
const CvModuleInfo cv_module_info = {"KAVRO01", exportTable, kExportCount};

namespace {
/* Registers with the Windows layer's module loader (the module links the
 * Windows layer, so its loader knows the export table however the module
 * came to be loaded). */
struct Registrar {
  Registrar() {
    fillExports();
    CvRegisterModuleInfo(&cv_module_info, &cv_module_info);
  }
} registrar;
} // namespace

/* The export table, for programs that load the module without the Windows
 * layer (the engine's own tests). */
extern "C" __attribute__((visibility("default"))) const CvModuleInfo *KavroModuleInfo(void) {
  return &cv_module_info;
}
