// Index file names of dBASE tables: a link names its index file relative
// to the table in a document file (so that a moved directory keeps its
// forms) and as a full path while the table is open.
//
// FMindexPathOfTable makes a relative name full in the table's directory
// (an absolute name stays); FMrelativeIndexName makes a name in the
// table's directory or below relative again (a name elsewhere stays
// full). Both
// write at most TL_INDEXNAMEMAX - 1 bytes and always terminate; a result
// that does not fit leaves the name as it was and answers FMERR_NOTHING.
#include "tablelink.h"

#include "srv.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string slashes(std::string s) {
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

bool absolutePath(const std::string &s) {
  return !s.empty() && (s[0] == '/' || (s.size() > 1 && s[1] == ':'));
}

std::string directoryOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

uint16_t store(char *name, const std::string &value) {
  if (value.size() >= TL_INDEXNAMEMAX) return FMERR_NOTHING;
  std::memcpy(name, value.c_str(), value.size() + 1);
  return 0;
}

} // namespace

extern "C" {

uint16_t FMindexPathOfTable(const char *tableFull, char *indexName) {
  if (!tableFull || !indexName || !indexName[0]) return 0;
  std::string ix = slashes(indexName);
  if (absolutePath(ix)) return 0;
  std::string dir = directoryOf(slashes(tableFull));
  if (dir.empty()) return 0;
  return store(indexName, dir + "/" + ix);
}

uint16_t FMrelativeIndexName(const char *tableFull, char *indexName) {
  if (!tableFull || !indexName || !indexName[0]) return 0;
  std::string ix = slashes(indexName);
  std::string dir = directoryOf(slashes(tableFull));
  if (dir.empty() || ix.size() <= dir.size() + 1 || strncasecmp(ix.c_str(), dir.c_str(), dir.size()) != 0 ||
      ix[dir.size()] != '/')
    return 0;
  return store(indexName, ix.substr(dir.size() + 1));
}

} // extern "C"
