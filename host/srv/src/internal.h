// Private state of the host runtime shared between its source files.
#pragma once

#include <srv.h>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace srv {

#ifdef CVSRV_WITH_WIN
// The brush of a fill's pattern code (SRVPAT_*) in its colour; null for
// no pattern. The caller deletes it.
HBRUSH patternBrush(SRVFILL fill);
#endif

// One posted error of a context.
struct PendingError {
  uint16_t code;     // the posted code (never 0)
  uint16_t severity; // 1 shown; 0 kept but never shown
  bool hasText;      // text was given with SrvErrorPostText
  std::string text;  // 1252
};

struct ListedWindow {
  HWND window;
  uint16_t kind;
};

// What a session keeps behind SRVSESSION::internal.
struct SessionState {
  int errorDepth = 0;                         // open error frames, never below 0
  std::vector<PendingError> pending;          // in posting order
  std::string workdir;                        // empty: the process's current directory
  std::map<std::string, std::string> aliases; // upper-case name -> directory
  std::vector<ListedWindow> windows;
};

SessionState &state(SRVSESSION *session);

// Code page 1252 <-> UTF-8 at the edges (terminal, file names).
std::string ansiToUtf8(const std::string &text);
std::string utf8ToAnsi(const std::string &text);
// Any single-byte code page <-> UTF-8, and bytes of one page to another in
// place (false when a character had no counterpart and became '?').
std::string codePageToUtf8(uint16_t cp, const std::string &text);
std::string utf8ToCodePage(uint16_t cp, const std::string &text, bool *lossy);
bool recodeBytes(uint16_t from, uint16_t to, char *text, size_t length);

// 1252 case folding (upper case) of one byte and of a text.
unsigned char ansiUpper(unsigned char c);
std::string ansiUpperText(const std::string &text);
bool ansiEqualNoCase(const std::string &a, const std::string &b);

// Allocation through the failing hook (for containers of the runtime that
// want to honour SrvTestFailAllocations).
bool allocationShouldFail();

// Whether name (a file name without folder) is the temporary file of a
// save, TARGET.cvtmpPID[.XXXXXX]: such files are never a document of their
// own. With pid, the saving process's id is given back.
bool isSaveTemporaryName(const char *name, long *pid = nullptr);

// The database engine as every client reaches it: the module "KAVRO01"
// (found loaded, else loaded by its name) and an entry by ordinal; null
// without the engine (or without the Windows layer). ENGINE_ENTRY(name)
// gives the entry as its function type (eng.h).
HINSTANCE engineModule();
void *engineEntry(uint16_t ordinal);
#define ENGINE_ENTRY(name) reinterpret_cast<ENGFN_##name *>(srv::engineEntry(ENGORD_##name))

} // namespace srv
