// Table names at the engine's file-system boundary: the engine's callers
// name tables and database directories in code page 1252, the file system
// takes UTF-8. The conversion is the host runtime's (one converter for the
// whole system); characters 1252 lacks never reach here from cvhost, which
// refuses such names first.
#include "engine.h"

#include <srv.h>

namespace kavro {

std::string nativeName(const std::string &ansi) {
  std::string out(SrvAnsiToUtf8(ansi.c_str(), nullptr, 0) + 1, '\0');
  out.resize(SrvAnsiToUtf8(ansi.c_str(), out.data(), out.size()));
  return out;
}

std::string ansiName(const std::string &native) {
  std::string out(SrvUtf8ToAnsi(native.c_str(), nullptr, 0) + 1, '\0');
  out.resize(SrvUtf8ToAnsi(native.c_str(), out.data(), out.size()));
  return out;
}

} // namespace kavro
