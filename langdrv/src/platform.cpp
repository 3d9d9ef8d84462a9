/*
 * platform.cpp - the platform services of the loader, through the Windows
 * layer: libraries and their resources (LoadLibrary, FindResource,
 * LoadResource, LockResource, SizeofResource, LoadString), WIN.INI's driver
 * directory (GetProfileString) and the task identity.
 *
 * The library is its own default resource library ("KLD01.DLL"); its
 * drivers, the "LDID" map and the driver-name strings are compiled into it
 * from the generated resource script.  When the default library cannot be
 * loaded by name (a client that keeps it outside the module path), the
 * library answers with its own module.
 *
 * The task of a file-phase enumeration and of a hold on an object is the
 * calling thread, so that clients on different threads are told apart.
 */
#include "ldinternal.h"

#include <cvmodule.h>
#include <windows.h>

#include <cstring>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kld {

const char kDefaultLibrary[] = "KLD01.DLL";

namespace {

struct Library {
  HINSTANCE h;
  bool counted; /* LoadLibrary gave it: FreeLibrary on close */
};

bool isSelf(const char *name) {
  std::string n(name);
  size_t cut = n.find_last_of("/\\");
  if (cut != std::string::npos) n = n.substr(cut + 1);
  return strcasecmp(n.c_str(), "KLD01.DLL") == 0 || strcasecmp(n.c_str(), "KLD01") == 0;
}

HINSTANCE handleOf(void *module) { return module ? static_cast<Library *>(module)->h : nullptr; }

} // namespace

std::recursive_mutex &libraryLock() {
  static std::recursive_mutex m;
  return m;
}

void *libOpen(const char *name) {
  if (!name || !*name) name = kDefaultLibrary;
  HINSTANCE h = LoadLibrary(name);
  if ((uintptr_t)h >= 32) return new Library{h, true};
  if (isSelf(name)) {
    HINSTANCE self = CvModuleHandleFromAddress((const void *)&LDINIT);
    if (self) return new Library{self, false};
  }
  return nullptr;
}

void libClose(void *module) {
  if (!module) return;
  Library *l = static_cast<Library *>(module);
  if (l->counted) FreeLibrary(l->h);
  delete l;
}

bool libFindResource(void *module, uint16_t type, const char *name, Resource *out) {
  HINSTANCE h = handleOf(module);
  if (!h || !name) return false;
  HRSRC r = FindResource(h, name, MAKEINTRESOURCE(type));
  if (!r) return false;
  HGLOBAL g = LoadResource(h, r);
  if (!g) return false;
  const void *p = LockResource(g);
  DWORD size = SizeofResource(h, r);
  if (!p) {
    FreeResource(g);
    return false;
  }
  out->data = static_cast<const uint8_t *>(p);
  out->size = size;
  out->handle = (uintptr_t)g;
  return true;
}

void libReleaseResource(const Resource &r) {
  if (!r.handle) return;
  HGLOBAL g = (HGLOBAL)r.handle;
  UnlockResource(g);
  FreeResource(g);
}

bool libLoadString(void *module, uint16_t id, char *buf, size_t cap) {
  HINSTANCE h = handleOf(module);
  if (!h || cap == 0) return false;
  buf[0] = 0;
  return LoadString(h, id, buf, (int)cap) > 0;
}

std::string profileLdPath() {
  char buf[81] = {};
  GetProfileString("Vostrel Language Drivers", "LDPATH", "", buf, sizeof buf);
  return std::string(buf);
}

uintptr_t currentTask() { return (uintptr_t)syscall(SYS_gettid); }

} // namespace kld
