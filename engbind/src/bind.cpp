/*
 * bind.cpp - binding the module record to the engine library, resolving
 * slots, unbinding, renaming and the engine's per-client entries.
 *
 * The record is bound by the first call of any slot: the engine library is
 * found already loaded (GetModuleHandle) or loaded by the binding itself
 * (EBloadEngineDll), and the engine's DLLINITFUNCTION is called once with
 * the client record.  Each slot then resolves its own ordinal on its first
 * call.  A failure leaves the slot unbound so the next call tries again.
 */
#include "internal.h"

#include <cctype>
#include <cstring>
#include <string>

using engbind::platform;

extern "C" {

ENGRESULT EBbindModule(ENGBINDING *record) {
  const EBPLATFORM &p = platform();
  EBMODULE module = p.getModuleHandle(record->libraryName);
  uint16_t loadedByUs = 0;
  if (module == 0) {
    module = EBloadEngineDll(record->libraryName);
    if (module <= 32) return ENGERR_NOENGINE;
    loadedByUs = EB_LOADED_BY_US;
  }
  record->module = module;
  record->flags |= loadedByUs;
  EBcallClientInit(module, EB_CLIENT_TOKEN);
  return ENGERR_NONE;
}

void *EBresolveStub(ENGBINDING *record, uint16_t n, ENGRESULT *error) {
  if (error) *error = ENGERR_NONE;
  if (n >= record->stubCount) {
    if (error) *error = ENGERR_NOTSUPPORTED_ORD;
    return nullptr;
  }
  if (record->module == 0) {
    ENGRESULT r = EBbindModule(record);
    if (r != ENGERR_NONE) {
      if (error) *error = r;
      return nullptr;
    }
  }
  void *entry = platform().getProcByOrdinal(record->module, record->slots[n].ordinal);
  if (!entry) {
    if (error) *error = ENGERR_NOTSUPPORTED_ORD;
    return nullptr;
  }
  EBpatchStub(record, n, entry);
  return entry;
}

ENGRESULT EBcallClientInit(EBMODULE module, const char *clientToken) {
  const EBPLATFORM &p = platform();
  if (p.getModuleUsage(module) == 0) return 0;
  auto init = reinterpret_cast<ENGCLIENTINITFN>(p.getProcByName(module, ENG_EXPORT_CLIENTINIT));
  if (!init) return 0;
  ENGCLIENTINFO info = {1, EB_LIBRARY_NAME, clientToken};
  return init(&info);
}

void EBcallClientExit(EBMODULE module) {
  const EBPLATFORM &p = platform();
  if (p.getModuleUsage(module) == 0) return;
  auto exitFn = reinterpret_cast<ENGCLIENTEXITFN>(p.getProcByName(module, ENG_EXPORT_CLIENTEXIT));
  if (exitFn) exitFn();
}

void EBunbindAll(void) {
  ENGBINDING *record = &engbind::binding;
  if (record->module != 0) {
    EBcallClientExit(record->module);
    if (record->flags & EB_LOADED_BY_US) platform().freeLibrary(record->module);
  }
  engbind::resetSlots(record);
  record->module = 0;
  record->flags = 0;
}

void EBunbindModule(EBMODULE module) {
  ENGBINDING *record = &engbind::binding;
  if (module == 0 || record->module != module) return;
  engbind::resetSlots(record);
  record->module = 0;
  record->flags = 0;
}

int EBrenameModule(const char *oldName, const char *newName) {
  if (EBstrEqual(oldName, newName)) return 1;
  ENGBINDING *record = &engbind::binding;
  if (!EBstrEqual(record->libraryName, oldName)) return 0;
  if (record->module != 0) return 0;
  EBcopyBounded(record->libraryName, newName, sizeof record->libraryName);
  return 1;
}

ENGRESULT EBmapLoadError(uintptr_t loadError) {
  switch (loadError) {
  case 0:
  case 8: return ENGERR_NOMEMORY;
  case 2:
  case 3: return ENGERR_NOSUCHFILE;
  default: return ENGERR_LOADFAILED;
  }
}

} // extern "C"
