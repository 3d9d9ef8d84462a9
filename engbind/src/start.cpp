/*
 * start.cpp - starting and stopping the engine for a client that owns its
 * life (the configuration utility).  The start state is the module the
 * wrappers started and the number of starts not yet stopped; the library is
 * freed and every slot unbound by the stop that brings the count to 0.
 */
#include "internal.h"

namespace {
EBMODULE startedModule = 0; /* engine module the wrappers started, 0 = none */
uint16_t startCount = 0;    /* starts not yet stopped */
} // namespace

using engbind::platform;

extern "C" {

EBMODULE EBstartedModule(void) { return startedModule; }
uint16_t EBstartCount(void) { return startCount; }

ENGRESULT EBinitEngine(uint16_t version, const void *startup) {
  const EBPLATFORM &p = platform();
  EBMODULE module = startedModule;
  bool loadedHere = false;
  if (module == 0) {
    module = EBloadEngineDll(EB_LIBRARY_NAME);
    if (module <= 32) return EBmapLoadError(module);
    loadedHere = true;
    EBlockStubSegment();
  }
  auto fail = [&](ENGRESULT code) {
    if (loadedHere) {
      p.freeLibrary(module);
      EBunbindAll();
    }
    return code;
  };
  auto start = reinterpret_cast<ENGSTARTFN>(p.getProcByName(module, ENG_EXPORT_START));
  if (!start) return fail(ENGERR_NOTINUSE);
  ENGRESULT r = start(version, startup);
  if (r != ENGERR_NONE) return fail(r);
  if (startCount == 0) startedModule = module;
  ++startCount;
  return ENGERR_NONE;
}

ENGRESULT EBexitEngine(void) {
  const EBPLATFORM &p = platform();
  /* Only a client that started the engine may stop it. */
  if (startCount == 0 || startedModule == 0 || p.getModuleUsage(startedModule) == 0) return ENGERR_NOTINUSE;
  auto stop = reinterpret_cast<ENGSTOPFN>(p.getProcByName(startedModule, ENG_EXPORT_STOP));
  if (!stop) return ENGERR_NOTSUPPORTED_ORD;
  ENGRESULT r = stop();
  if (r != ENGERR_NONE) return r;
  if (--startCount == 0) {
    EBunbindAll();
    p.freeLibrary(startedModule);
    startedModule = 0;
  }
  return ENGERR_NONE;
}

} // extern "C"
