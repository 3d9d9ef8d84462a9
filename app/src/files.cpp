// Files a command reads whole (a method text, a query file): only a
// regular file that can be read to its end counts, so a directory or a
// file that fails half way is never taken for an empty text.
#include <cvhost/command.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

bool cvReadWholeFile(const std::string &path, std::string *bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
