// Modules: LoadLibrary and friends over dlopen, export tables by name and
// ordinal, and the resources each module carries.
//
// A module is one shared object (or the program) with its CV_MODULE record
// and its resource table; both register themselves from static
// constructors with an address inside their object, and the loader matches
// them to the object by its link map (dladdr1). Objects are opened with
// RTLD_NODELETE: FreeLibrary drops the module's handle when its usage count
// reaches 0, but the code stays mapped, so function pointers handed out
// earlier never dangle and loading the module again finds its records.
//
// Module handles are small numbers from kFirstHandle (0x100) up, well clear
// of the LoadLibrary error codes (32 or below), so no caller can take a good
// handle for a failure; a freed module's handle is not reused.
#include <windows.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cvmodule.h"
#include "memory.h"
#include "wm.h"

using namespace cvwin;

namespace {

// Handle of the first module; below it lie the load error codes.
constexpr uintptr_t kFirstHandle = 0x100;

// The link map is worked out once, at registration, and compared by pointer afterwards. It is null
// when the address lay in no known object.
struct InfoReg {
  const CvModuleInfo *info;
  link_map *lm;
};

// One object may register several tables; find_res walks them in registration order.
struct ResReg {
  const CvResourceTable *table;
  link_map *lm;
};

// An entry starts live with a usage of 1 and goes dead when FreeLibrary brings the count to 0.
// Dead entries stay in the list, because erasing one would shift the index, and so the handle, of
// each module after it.
struct Module {
  std::string name; // upper case
  std::string path;
  void *dl = nullptr; // null for the program
  link_map *lm = nullptr;
  int usage = 0;
  bool live = true;
  // Read by freed_lm: an object with this flag stays unknown after its last FreeLibrary, while one
  // that was only found in the process can get a new entry later.
  bool loaded = false; // came from LoadLibrary (not linked in)
};

struct Loader {
  std::vector<InfoReg> infos;
  std::vector<ResReg> res;
  // Held by pointer so that a Module * stays valid when the vector grows.
  std::vector<std::unique_ptr<Module>> modules; // index + kFirstHandle is the handle
  UINT lastError = 0;
  std::string lastErrorText;
  // Only ever appended to, so an HRSRC keeps its meaning for the life of the process.
  std::vector<const CvResource *> rsrc; // HRSRC value - 1
  // The global handle made for a resource and the number of LoadResource calls not yet matched by
  // FreeResource.
  std::unordered_map<const CvResource *, std::pair<HGLOBAL, int>> loaded;
};

// Created on first use because registration runs from static constructors, whose order across
// objects is not fixed. It is never deleted, so code that runs during exit can still reach it.
Loader &loader() {
  static Loader *l = new Loader();
  return *l;
}

// Each loaded object has one link map, so two addresses belong to the same module exactly when
// this gives the same pointer. Null when the address lies in no loaded object.
link_map *lm_of(const void *addr) {
  Dl_info info;
  void *extra = nullptr;
  if (!dladdr1(addr, &info, &extra, RTLD_DL_LINKMAP)) return nullptr;
  return static_cast<link_map *>(extra);
}

// Opening a null name yields the main program; the result is kept, so the lookup happens once.
link_map *program_lm() {
  static link_map *lm = [] {
    void *h = dlopen(nullptr, RTLD_NOW);
    link_map *m = nullptr;
    if (h) dlinfo(h, RTLD_DI_LINKMAP, &m);
    return m;
  }();
  return lm;
}

std::string exe_path() {
  char buf[4096];
  // readlink adds no terminator, so one byte is held back for the NUL written below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  return buf;
}

std::string dir_of(const std::string &p) {
  size_t s = p.find_last_of('/');
  // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
  return s == std::string::npos ? "." : (s == 0 ? "/" : p.substr(0, s));
}

std::string base_of(const std::string &p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// "libkavro01.so" / "KAVRO01.DLL" / "kavro01" -> "KAVRO01"
std::string module_name_of(const std::string &file) {
  std::string b = base_of(file);
  // Looked for before the last dot so that a versioned name is cut at the right place:
  // "libfoo.so.1" becomes "libfoo", not "libfoo.so".
  size_t so = b.find(".so");
  if (so != std::string::npos)
    b = b.substr(0, so);
  else if (size_t dot = b.find_last_of('.'); dot != std::string::npos && dot > 0)
    b = b.substr(0, dot);
  // The prefix is tested before upper-casing, so only a lower-case "lib" is dropped: "LIBX.DLL"
  // stays "LIBX". A file called just "lib" keeps its name.
  if (b.size() > 3 && b.compare(0, 3, "lib") == 0) b = b.substr(3);
  return name_upper(b.c_str());
}

// The file name a module name maps to: "KAVRO01.DLL" -> "libkavro01.so".
std::string so_name_of(const std::string &base) {
  // A name that already contains ".so" is used as given, with its case and any version suffix
  // kept.
  if (base.find(".so") != std::string::npos) return base;
  std::string b = base;
  if (size_t dot = b.find_last_of('.'); dot != std::string::npos && dot > 0) b = b.substr(0, dot);
  std::string lower;
  for (char c : b) lower.push_back(static_cast<char>(lower1252(static_cast<unsigned char>(c))));
  // Avoids a doubled prefix: "LIBX.DLL" maps to "libx.so", not "liblibx.so".
  if (lower.compare(0, 3, "lib") == 0) return lower + ".so";
  return "lib" + lower + ".so";
}

bool file_exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HINSTANCE handle_of(size_t idx) {
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(idx + kFirstHandle));
}

// Turns a handle back into its module, or null for a load error code, a handle out of range or a
// freed module. The lower bound is tested first, since the subtraction would wrap for smaller
// values. With two modules, 0x101 is valid and 0x102 is not.
Module *module_of(HINSTANCE h, size_t *idxOut = nullptr) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  auto &m = loader().modules;
  if (v < kFirstHandle || v - kFirstHandle >= m.size()) return nullptr;
  Module *mod = m[v - kFirstHandle].get();
  if (!mod->live) return nullptr;
  if (idxOut) *idxOut = v - kFirstHandle;
  return mod;
}

// The first record registered for an object wins; null means the object does not describe itself.
const CvModuleInfo *info_of(link_map *lm) {
  for (auto &r : loader().infos)
    if (r.lm == lm) return r.info;
  return nullptr;
}

// Appends without looking for duplicates, so callers first check find_live_by_lm. A name in the
// module's own record replaces the one derived from the file name. The entry takes over dl, which
// FreeLibrary closes later.
size_t add_module(std::string name, std::string path, void *dl, link_map *lm) {
  auto m = std::make_unique<Module>();
  if (const CvModuleInfo *info = info_of(lm); info && info->module_name) name = name_upper(info->module_name);
  m->name = std::move(name);
  m->path = std::move(path);
  m->dl = dl;
  m->lm = lm;
  m->usage = 1;
  loader().modules.push_back(std::move(m));
  return loader().modules.size() - 1;
}

// Sets *idx only on a hit; callers must not read it after a null result.
Module *find_live_by_lm(link_map *lm, size_t *idx) {
  auto &m = loader().modules;
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i]->live && m[i]->lm == lm) {
      *idx = i;
      return m[i].get();
    }
  return nullptr;
}

// The program gets its entry when first asked for, so its handle depends on what was loaded
// before. Its null dl is what makes FreeLibrary leave it alone.
HINSTANCE program_module() {
  link_map *lm = program_lm();
  size_t idx;
  if (find_live_by_lm(lm, &idx)) return handle_of(idx);
  std::string path = exe_path();
  return handle_of(add_module(module_name_of(path), path, nullptr, lm));
}

// The link map a module handle stands for (NULL: the program).
// A module that LoadLibrary loaded and FreeLibrary freed: its code is still
// mapped, but it is not a module any more.
bool freed_lm(link_map *lm) {
  for (auto &m : loader().modules)
    if (!m->live && m->loaded && m->lm == lm) {
      // Loading a freed module again adds a second entry with the same link map while the dead one
      // remains, so a dead entry counts only if no live one shares its map.
      bool again = false;
      for (auto &n : loader().modules)
        if (n->live && n->lm == lm) again = true;
      if (!again) return true;
    }
  return false;
}

// A freed or unknown handle gives null rather than falling back to the program.
link_map *lm_of_instance(HINSTANCE h) {
  if (!h) return program_lm();
  Module *m = module_of(h);
  return m ? m->lm : nullptr;
}

// An identifier is either a number below 0x10000 or a pointer to a name. The wanted one may also
// be text such as "#12", which matches the number 12.
bool res_id_match(uintptr_t have, LPCSTR want) {
  if (IS_INTRESOURCE(want)) return have == reinterpret_cast<uintptr_t>(want);
  if (want[0] == '#') {
    char *end = nullptr;
    unsigned long n = strtoul(want + 1, &end, 10);
    return end && !*end && have == n;
  }
  // A number must not be followed as a string pointer.
  if (have < 0x10000) return false;
  return name_equal(reinterpret_cast<const char *>(have), want);
}

// Returns the first entry that matches both type and name. The pointer leads into the registered
// table itself, which lets FindResource and LoadResource use it as the identity of the resource.
const CvResource *find_res(HINSTANCE h, LPCSTR name, LPCSTR type) {
  if (!name || !type) return nullptr;
  link_map *lm = lm_of_instance(h);
  if (!lm) return nullptr;
  for (auto &r : loader().res) {
    if (r.lm != lm) continue;
    for (size_t i = 0; i < r.table->resource_count; ++i) {
      const CvResource &e = r.table->resources[i];
      if (res_id_match(e.type, type) && res_id_match(e.name, name)) return &e;
    }
  }
  return nullptr;
}

// Undoes the numbering of FindResource: value 1 is the first list entry, and 0 stays free to mean
// "not found".
const CvResource *rsrc_of(HRSRC h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  auto &r = loader().rsrc;
  if (v == 0 || v > r.size()) return nullptr;
  return r[v - 1];
}

} // namespace

namespace cvwin {
// Either output may be null, and both are left untouched on failure. The data pointer is the one
// in the module's table, not a copy, so the caller must not free it.
bool resource_bytes(HINSTANCE hInstance, LPCSTR name, LPCSTR type, const void **data, size_t *size) {
  const CvResource *r = find_res(hInstance, name, type);
  if (!r) return false;
  if (data) *data = r->data;
  if (size) *size = r->size;
  return true;
}
} // namespace cvwin

extern "C" {

// The anchor only serves to find the owning object; without one, the address of the record itself
// is used. For a library this happens inside dlopen, before LoadLibrary calls add_module, so the
// record is there when the name is chosen.
void CvRegisterModuleInfo(const CvModuleInfo *info, const void *anchor) {
  if (!info) return;
  loader().infos.push_back(InfoReg{info, lm_of(anchor ? anchor : info)});
}

void CvRegisterResources(const CvResourceTable *table, const void *anchor) {
  if (!table) return;
  loader().res.push_back(ResReg{table, lm_of(anchor ? anchor : table)});
}

HINSTANCE CvModuleHandleFromAddress(const void *addr) {
  link_map *lm = lm_of(addr);
  if (!lm) return nullptr;
  // The program is handled apart because its path comes from exe_path and it must be stored
  // without a dl handle.
  if (lm == program_lm()) return program_module();
  size_t idx;
  if (find_live_by_lm(lm, &idx)) return handle_of(idx);
  // A module the caller has freed must not come back through an address in its still mapped code;
  // only LoadLibrary revives it.
  if (freed_lm(lm)) return nullptr;
  std::string path = lm->l_name ? lm->l_name : "";
  // RTLD_NOLOAD takes a handle on the object already in memory and never loads a new one.
  void *dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return handle_of(add_module(module_name_of(path), path, dl, lm));
}

// Returns a module handle, or the error code itself cast to a handle; the code and its text also
// stay readable through CvLoadLibraryError and CvLoadLibraryErrorText until the next call clears
// them.
HINSTANCE LoadLibrary(LPCSTR fileName) {
  Loader &L = loader();
  L.lastError = 0;
  L.lastErrorText.clear();
  if (!fileName || !*fileName) {
    L.lastError = CV_LOADLIB_FILE_NOT_FOUND;
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(L.lastError));
  }
  std::string n = fileName;
  for (char &c : n)
    if (c == '\\') c = '/';
  bool hasDir = n.find('/') != std::string::npos;
  std::string so = so_name_of(base_of(n));

  // Already loaded under that module name: one more user.
  if (!hasDir) {
    std::string want = module_name_of(n);
    // The dl test skips the program, which cannot be loaded as a library under its own name here.
    for (size_t i = 0; i < L.modules.size(); ++i)
      if (L.modules[i]->live && L.modules[i]->dl && L.modules[i]->name == want) {
        ++L.modules[i]->usage;
        return handle_of(i);
      }
  }

  std::vector<std::string> candidates;
  if (hasDir) {
    std::string dir = dir_of(n);
    // "sub\KAVRO01.DLL" tries "sub/libkavro01.so" first and then "sub/KAVRO01.DLL" as written.
    candidates.push_back(dir + "/" + so);
    candidates.push_back(n);
  } else {
    // A colon-separated list, searched before the directories near the program; empty parts are
    // skipped.
    if (const char *mp = getenv("CV_MODULE_PATH")) {
      std::string list = mp;
      size_t pos = 0;
      while (pos <= list.size()) {
        size_t e = list.find(':', pos);
        std::string d = list.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        if (!d.empty()) candidates.push_back(d + "/" + so);
        if (e == std::string::npos) break;
        pos = e + 1;
      }
    }
    std::string exeDir = dir_of(exe_path());
    candidates.push_back(exeDir + "/../lib/" + so);
    candidates.push_back(exeDir + "/" + so);
  }
  std::string path;
  for (const auto &c : candidates)
    if (file_exists(c)) {
      path = c;
      break;
    }
  void *dl = nullptr;
  if (!path.empty()) {
    dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // The first existing file decides: if it cannot be opened, later candidates are not tried.
    if (!dl) {
      const char *e = dlerror();
      L.lastErrorText = e ? e : "";
      L.lastError = CV_LOADLIB_BAD_FORMAT;
      return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(L.lastError));
    }
  } else if (!hasDir) {
    // The system's library path.
    dl = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!dl) {
      const char *e = dlerror();
      L.lastErrorText = e ? e : "";
      L.lastError = CV_LOADLIB_FILE_NOT_FOUND;
      return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(L.lastError));
    }
    path = so;
  } else {
    L.lastError = file_exists(dir_of(n)) || access(dir_of(n).c_str(), F_OK) == 0 ? CV_LOADLIB_FILE_NOT_FOUND
                                                                                 : CV_LOADLIB_PATH_NOT_FOUND;
    L.lastErrorText = "no such module: " + n;
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(L.lastError));
  }
  link_map *lm = nullptr;
  // The link map, not the path, tells whether the object is already known, since one object can be
  // reached by several names.
  dlinfo(dl, RTLD_DI_LINKMAP, &lm);
  if (lm && lm->l_name && *lm->l_name) path = lm->l_name;
  size_t idx;
  if (Module *m = find_live_by_lm(lm, &idx)) {
    ++m->usage;
    // A module keeps a single dlopen reference however many users it has; usage counts the users,
    // so the extra reference is closed at once.
    if (!m->dl)
      m->dl = dl;
    else
      dlclose(dl);
    return handle_of(idx);
  }
  size_t made = add_module(module_name_of(path), path, dl, lm);
  loader().modules[made]->loaded = true;
  return handle_of(made);
}

void FreeLibrary(HINSTANCE hModule) {
  Module *m = module_of(hModule);
  if (!m || !m->dl) return; // the program is never freed
  // Two loads need two frees: the first takes usage from 2 to 1 and returns here, the second
  // closes the one reference kept. From then on module_of rejects the handle.
  if (--m->usage > 0) return;
  m->live = false;
  dlclose(m->dl); // RTLD_NODELETE keeps the code mapped
  m->dl = nullptr;
}

// Finds a module without adding a user to one already listed. It tries live modules, then
// registered records, then the program's file name, and last the objects the dynamic linker knows.
HMODULE GetModuleHandle(LPCSTR moduleName) {
  if (!moduleName) return program_module();
  std::string want = module_name_of(moduleName);
  auto &mods = loader().modules;
  for (size_t i = 0; i < mods.size(); ++i)
    if (mods[i]->live && mods[i]->name == want) return handle_of(i);
  // A module linked in directly that describes itself.
  for (auto &r : loader().infos)
    if (r.info->module_name && name_upper(r.info->module_name) == want)
      return CvModuleHandleFromAddress(r.info);
  if (module_name_of(exe_path()) == want) return program_module();
  // Any other shared object already in the process under that name.
  struct Search {
    const std::string *want;
    std::string path;
  } search{&want, ""};
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *data) -> int {
        auto *s = static_cast<Search *>(data);
        // The main program is reported with an empty name; returning 0 goes on to the next object,
        // 1 ends the walk.
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        if (module_name_of(info->dlpi_name) != *s->want) return 0;
        s->path = info->dlpi_name;
        return 1;
      },
      &search);
  if (search.path.empty()) return nullptr;
  void *dl = dlopen(search.path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (!dl) return nullptr;
  link_map *lm = nullptr;
  dlinfo(dl, RTLD_DI_LINKMAP, &lm);
  size_t idx;
  // On this path and the next, the reference just taken is given back; only a new entry keeps it.
  if (!lm || freed_lm(lm)) {
    dlclose(dl);
    return nullptr;
  }
  // The object may already be listed under another name, taken from its record rather than its
  // file.
  if (find_live_by_lm(lm, &idx)) {
    dlclose(dl);
    return handle_of(idx);
  }
  return handle_of(add_module(want, search.path, dl, lm));
}

int GetModuleUsage(HINSTANCE hModule) {
  Module *m = module_of(hModule);
  return m ? m->usage : 0;
}

int GetModuleFileName(HINSTANCE hModule, LPSTR buf, int cchMax) {
  if (!buf || cchMax <= 0) return 0;
  Module *m = hModule ? module_of(hModule) : module_of(program_module());
  if (!m) {
    buf[0] = 0;
    return 0;
  }
  int n = static_cast<int>(m->path.size());
  // Cuts the path to leave room for the NUL: 10 characters with cchMax 5 copy 4 and return 4.
  if (n > cchMax - 1) n = cchMax - 1;
  memcpy(buf, m->path.data(), static_cast<size_t>(n));
  buf[n] = 0;
  return n;
}

// Ordinals are looked up only in the module's record. Names are tried there first and then among
// the object's dynamic symbols, where the spelling must be exact.
FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR procName) {
  if (!procName) return nullptr;
  Module *m = hModule ? module_of(hModule) : module_of(program_module());
  if (!m) return nullptr;
  const CvModuleInfo *info = info_of(m->lm);
  uintptr_t ordinal = 0;
  if (IS_INTRESOURCE(procName))
    ordinal = reinterpret_cast<uintptr_t>(procName);
  else if (procName[0] == '#')
    ordinal = strtoul(procName + 1, nullptr, 10);
  if (ordinal) {
    if (!info) return nullptr;
    for (size_t i = 0; i < info->export_count; ++i)
      if (info->exports[i].ordinal == ordinal) return reinterpret_cast<FARPROC>(info->exports[i].fn);
    return nullptr;
  }
  if (info)
    for (size_t i = 0; i < info->export_count; ++i)
      if (info->exports[i].name && name_equal(info->exports[i].name, procName))
        return reinterpret_cast<FARPROC>(info->exports[i].fn);
  void *h = m->dl ? m->dl : dlopen(nullptr, RTLD_NOW);
  void *sym = h ? dlsym(h, procName) : nullptr;
  // Only a symbol of this very object counts, not one of its dependencies.
  if (sym && lm_of(sym) != m->lm) sym = nullptr;
  return reinterpret_cast<FARPROC>(sym);
}

UINT CvLoadLibraryError(void) { return loader().lastError; }
const char *CvLoadLibraryErrorText(void) { return loader().lastErrorText.c_str(); }

// ---- resources -----------------------------------------------------------------

HRSRC FindResource(HINSTANCE hInstance, LPCSTR name, LPCSTR type) {
  const CvResource *r = find_res(hInstance, name, type);
  if (!r) return nullptr;
  auto &list = loader().rsrc;
  // The same resource gets the same HRSRC each time, so repeated lookups do not lengthen the list.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == r) return reinterpret_cast<HRSRC>(static_cast<uintptr_t>(i + 1));
  list.push_back(r);
  return reinterpret_cast<HRSRC>(static_cast<uintptr_t>(list.size()));
}

// A second load of a resource returns the same handle and raises its count, so each call needs its
// own FreeResource.
HGLOBAL LoadResource(HINSTANCE, HRSRC res) {
  const CvResource *r = rsrc_of(res);
  if (!r) return nullptr;
  auto &loaded = loader().loaded;
  auto it = loaded.find(r);
  if (it != loaded.end()) {
    ++it->second.second;
    return it->second.first;
  }
  HGLOBAL h = resource_handle(r->data, r->size);
  loaded[r] = {h, 1};
  return h;
}

// Ordinary global memory handles are refused; only those made for resources are locked.
LPVOID LockResource(HGLOBAL res) {
  if (!is_resource_handle(res)) return nullptr;
  return GlobalLock(res);
}

BOOL UnlockResource(HGLOBAL res) { return is_resource_handle(res) ? GlobalUnlock(res) : FALSE; }

DWORD SizeofResource(HINSTANCE, HRSRC res) {
  const CvResource *r = rsrc_of(res);
  return r ? r->size : 0;
}

BOOL FreeResource(HGLOBAL res) {
  auto &loaded = loader().loaded;
  // The map is keyed by resource, so the handle has to be searched for. Erasing is fine here
  // because the loop is left right after.
  for (auto it = loaded.begin(); it != loaded.end(); ++it) {
    if (it->second.first != res) continue;
    if (--it->second.second == 0) {
      GlobalFree(res);
      loaded.erase(it);
    }
    return FALSE; // success
  }
  // Reached for a handle that is not loaded, including one already freed for the last time.
  return TRUE;
}

// Each string is a resource of its own, with its id as the name and its size as the length. The
// buffer is emptied first, so a missing string reads as "" with a result of 0. Longer text is cut:
// 5 bytes with cchMax 4 copy 3.
int LoadString(HINSTANCE hInstance, UINT id, LPSTR buf, int cchMax) {
  if (!buf || cchMax <= 0) return 0;
  buf[0] = 0;
  const CvResource *r = find_res(hInstance, MAKEINTRESOURCE(id), RT_STRING);
  if (!r) return 0;
  int n = static_cast<int>(r->size);
  if (n > cchMax - 1) n = cchMax - 1;
  memcpy(buf, r->data, static_cast<size_t>(n));
  buf[n] = 0;
  return n;
}

// ---- system ------------------------------------------------------------------------

DWORD GetVersion(void) { return 0x05000A03; }

void OutputDebugString(LPCSTR text) {
  // The variable only has to exist; even an empty value turns the output on.
  if (text && getenv("CV_DEBUG_OUTPUT")) fputs(text, stderr);
}

void Yield(void) {}

// Every caller gets the same non-null value.
HTASK GetCurrentTask(void) { return reinterpret_cast<HTASK>(static_cast<uintptr_t>(1)); }

} // extern "C"
