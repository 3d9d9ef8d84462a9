// form_engine.h - what every `cvhost form` command does first: start the
// forms engine as the host does (FMINITINSTANCE once per task, then class
// registration) and tell a document container file from a code file.
#pragma once

#include <cvhost/command.h>

#include <cvwform.h>
#include <formfile.h>
#include <formloadsave.h>

#include <cstdio>
#include <cstring>
#include <string>

// false when the window class or the classes could not be registered.
inline bool cvStartFormEngine(CvHost &host) {
  uintptr_t instance = reinterpret_cast<uintptr_t>(GetModuleHandle("CVWFORM"));
  if (!FMINITINSTANCE(instance, 0, 0, 0) && !FMINITINSTANCE(instance, 0, 0, 1)) return false;
  return REGISTERFORMOBJECTS(reinterpret_cast<uintptr_t>(host.frameWindow())) != 0;
}

// The load kind of a file: a container file (its signature) or a code file
// (anything else); 0 when the file cannot be read.
inline uint16_t cvFormFileKind(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  char sig[sizeof FMFILE_SIGNATURE] = {};
  size_t n = std::fread(sig, 1, sizeof sig, f);
  std::fclose(f);
  return n == sizeof sig && std::memcmp(sig, FMFILE_SIGNATURE, sizeof sig) == 0 ? FMKIND_CONTAINER
                                                                                : FMKIND_CODEFILE;
}
