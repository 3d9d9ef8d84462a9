// How a loadable library or a program describes itself to the module loader.
//
// Every module carries one CV_MODULE record: its module name and its export
// table (ordinal, name, function). LoadLibrary dlopen()s the file and finds
// the record the object registered; GetProcAddress answers names and ordinals from the table,
// falling back to dlsym for names the table lacks.
//
//   static const CvExport kExports[] = {
//     {1, "FMINITINSTANCE", (void*)&FMINITINSTANCE},
//     {2, "LOADFORM", (void*)&LOADFORM},
//   };
//   CV_MODULE("CVWFORM", kExports);
//
// Resources (string tables, dialog and menu templates, bitmaps, custom
// types) are written in a UTF-8 resource script beside the code and compiled
// into the module by CMake:
//
//   include(${CMAKE_SOURCE_DIR}/host/win/cmake/resources.cmake)
//   cv_add_resources(cvwform src/cvwform.rc)
//
// The compiler (host/win/tools/cvrc.py) generates a .cpp holding the table
// and adds it to the target; the target must link cvwin. The record layouts
// of compiled dialogs and menus are in win/restempl.h.
//
// Put CV_MODULE and cv_add_resources on the shared library or program
// itself, not on a static library linked into it: the linker drops object
// files of a static library that nothing references, registrations and all.
//
// Both records register themselves from a static constructor when the
// object is loaded; the loader tells them apart by the shared object (or
// program) that holds them, so any number of libraries, each with its own
// resources, and the main program can carry them at once. A program without
// CV_MODULE is still a module: GetModuleHandle(NULL) names it, its name is
// the upper-case base name of the executable, and its resources are found.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One exported entry. ordinal 0 means "by name only"; name NULL means "by
// ordinal only".
struct CvExport {
  uint16_t ordinal;
  const char *name;
  void *fn;
};

// One resource. type and name are either a number below 0x10000 or a
// pointer to a NUL-terminated upper-case name. data is size bytes:
//   RT_STRING (6): name is the string id, data the 1252 text (size bytes,
//                  followed by a NUL that size does not count);
//   RT_BITMAP (2): a DIB as in a .bmp file without its 14-byte file header;
//   RT_DIALOG (5), RT_MENU (4): templates as laid out in win/restempl.h;
//   any other type: the bytes as written in the script.
struct CvResource {
  uintptr_t type;
  uintptr_t name;
  const void *data;
  uint32_t size;
};

struct CvModuleInfo {
  const char *module_name; // upper case, e.g. "KAVRO01"
  const struct CvExport *exports;
  size_t export_count;
};

struct CvResourceTable {
  const struct CvResource *resources;
  size_t resource_count;
};

// Called by the static constructors that CV_MODULE and the generated
// resource file emit. `anchor` is an address inside the registering object.
void CvRegisterModuleInfo(const struct CvModuleInfo *info, const void *anchor);
void CvRegisterResources(const struct CvResourceTable *table, const void *anchor);

// The module handle (HINSTANCE) of the library or program holding addr,
// e.g. CvModuleHandleFromAddress((const void*)&MyExport) inside a library.
// The module counts as loaded once (GetModuleUsage 1) if nobody loaded it
// with LoadLibrary. NULL when addr is in no loaded object.
struct HINSTANCE__ *CvModuleHandleFromAddress(const void *addr);

#ifdef __cplusplus
}
#endif

// Inside a module with CV_MODULE (any of its files): its own module handle.
#ifdef __cplusplus
extern "C" __attribute__((visibility("hidden"))) const struct CvModuleInfo cv_module_info;
#endif
#define CV_THIS_MODULE() CvModuleHandleFromAddress(&cv_module_info)

#define CV_MODULE_CAT2(a, b) a##b
#define CV_MODULE_CAT(a, b)  CV_MODULE_CAT2(a, b)

// Defines the module record "cv_module_info" and registers it when the
// object is loaded. Use once per module (library or program). The record
// has hidden visibility, so every shared object keeps its own even when
// several are linked together.
#define CV_MODULE(name, exports_array)                                                                       \
  extern "C" __attribute__((visibility("hidden"))) const CvModuleInfo cv_module_info = {                     \
      name, exports_array, sizeof(exports_array) / sizeof((exports_array)[0])};                              \
  namespace {                                                                                                \
  struct CvModuleRegistrar {                                                                                 \
    CvModuleRegistrar() { CvRegisterModuleInfo(&cv_module_info, &cv_module_info); }                          \
  } CV_MODULE_CAT(cv_module_registrar_, __LINE__);                                                           \
  }
