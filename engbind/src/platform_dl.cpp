/*
 * platform_dl.cpp - the platform services of the binding.
 *
 * By default the binding uses the Windows layer's module loader and
 * WIN.INI (LoadLibrary, GetModuleHandle, GetModuleUsage, GetProcAddress,
 * FreeLibrary, GetProfileString), found in the running program when it was
 * linked with the Windows layer.  A program without it gets plain dlopen
 * loading, no WIN.INI, and ordinals from the engine's own export table
 * (KavroModuleInfo).  Tests install their own services with EBsetPlatform.
 */
#include "internal.h"

#include <cvmodule.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

/* The Windows layer's module handle, declared as its header declares it
 * (the binding links no Windows layer): its entries are called through
 * pointers of their own types, so that a check of the callee's type (as
 * clang's -fsanitize=function makes) finds them right. */
struct HINSTANCE__;

namespace {

using WinModule = HINSTANCE__ *;
using WinProc = intptr_t (*)();

/* The Windows layer's entries, when the program carries them. */
struct WinApi {
  WinModule (*loadLibrary)(const char *) = nullptr;
  void (*freeLibrary)(WinModule) = nullptr;
  WinModule (*getModuleHandle)(const char *) = nullptr;
  int (*getModuleUsage)(WinModule) = nullptr;
  WinProc (*getProcAddress)(WinModule, const char *) = nullptr;
  int (*getProfileString)(const char *, const char *, const char *, char *, int) = nullptr;
  bool complete = false;
};

/* An entry of the running program by name, as a pointer of type T. */
template <class T> void lookUp(T *out, const char *name) {
  *out = reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
}

WinApi lookUpWinApi() {
  return [] {
    WinApi a;
    lookUp(&a.loadLibrary, "LoadLibrary");
    lookUp(&a.freeLibrary, "FreeLibrary");
    lookUp(&a.getModuleHandle, "GetModuleHandle");
    lookUp(&a.getModuleUsage, "GetModuleUsage");
    lookUp(&a.getProcAddress, "GetProcAddress");
    lookUp(&a.getProfileString, "GetProfileString");
    a.complete = a.loadLibrary && a.freeLibrary && a.getModuleHandle && a.getModuleUsage &&
                 a.getProcAddress && a.getProfileString;
    return a;
  }();
}

/* Looked up again until found: the Windows layer may arrive with a module. */
const WinApi &winApi() {
  static WinApi api = lookUpWinApi();
  if (!api.complete) api = lookUpWinApi();
  return api;
}

/* Module handles of the Windows layer lie above the load error codes (32
 * or below), so the binding takes them as they are. */
EBMODULE toBinding(WinModule h) { return reinterpret_cast<uintptr_t>(h); }
WinModule toWindows(EBMODULE m) { return reinterpret_cast<WinModule>(m); }

EBMODULE loadLibrary(const char *path) {
  const WinApi &w = winApi();
  if (w.complete) return toBinding(w.loadLibrary(path));
  std::string p = path;
  size_t slash = p.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  std::string file = dir + engbind::moduleFileName(path);
  void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  return h ? reinterpret_cast<EBMODULE>(h) : 2;
}
void freeLibrary(EBMODULE module) {
  const WinApi &w = winApi();
  if (w.complete)
    w.freeLibrary(toWindows(module));
  else
    dlclose(reinterpret_cast<void *>(module));
}
EBMODULE getModuleHandle(const char *name) {
  const WinApi &w = winApi();
  if (w.complete) {
    WinModule h = w.getModuleHandle(name);
    return h ? toBinding(h) : 0;
  }
  void *h = dlopen(engbind::moduleFileName(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return 0;
  dlclose(h);
  return reinterpret_cast<EBMODULE>(h);
}
int getModuleUsage(EBMODULE module) {
  const WinApi &w = winApi();
  if (w.complete) return w.getModuleUsage(toWindows(module));
  return module ? 1 : 0;
}

void *getProcByOrdinal(EBMODULE module, uint16_t ordinal) {
  const WinApi &w = winApi();
  if (!w.complete) {
    /* The export table of a module loaded without the Windows layer, by
     * the module record's own type. */
    auto info = reinterpret_cast<const CvModuleInfo *(*)()>(
        dlsym(reinterpret_cast<void *>(module), "KavroModuleInfo"));
    const CvModuleInfo *table = info ? info() : nullptr;
    for (size_t i = 0; table && i < table->export_count; ++i)
      if (table->exports[i].ordinal == ordinal) return table->exports[i].fn;
    return nullptr;
  }
  return reinterpret_cast<void *>(
      w.getProcAddress(toWindows(module), reinterpret_cast<const char *>(static_cast<uintptr_t>(ordinal))));
}
void *getProcByName(EBMODULE module, const char *name) {
  const WinApi &w = winApi();
  if (w.complete) return reinterpret_cast<void *>(w.getProcAddress(toWindows(module), name));
  return dlsym(reinterpret_cast<void *>(module), name);
}
size_t getProfileString(const char *section, const char *key, const char *def, char *out, size_t size) {
  const WinApi &w = winApi();
  if (w.complete)
    return static_cast<size_t>(w.getProfileString(section, key, def, out, static_cast<int>(size)));
  EBcopyBounded(out, def, size);
  return std::strlen(out);
}
int fileExists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
void fatal(const char *text) {
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

const EBPLATFORM defaultPlatform = {loadLibrary,      freeLibrary,      getModuleHandle,
                                    getModuleUsage,   getProcByOrdinal, getProcByName,
                                    getProfileString, fileExists,       fatal};
const EBPLATFORM *current = &defaultPlatform;

} // namespace

namespace engbind {
const EBPLATFORM &platform() { return *current; }
} // namespace engbind

extern "C" {
void EBsetPlatform(const EBPLATFORM *p) { current = p ? p : &defaultPlatform; }
const EBPLATFORM *EBdefaultPlatform(void) { return &defaultPlatform; }
}
