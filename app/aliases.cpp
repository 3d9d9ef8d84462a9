// The aliases of the engine's configuration for every command: an alias
// the host runtime's session does not know is looked up, when a name first
// uses it, as "\DATABASES\NAME\DB INFO" of the active configuration, so
// that the libraries that resolve names through the runtime (the transfer,
// the forms engine, queries) find ":NAME:TABLE" as the engine's own table
// entries do. The look-up happens only then: a command that names no alias
// reads no configuration. An alias of another type (ODBC) has no
// directory: a name that uses it is said to be configuration only.
#include <cvhost/command.h>

#include <kavrocfg/store.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

using namespace kavrocfg;

std::string node(const std::string &alias) { return "\\DATABASES\\" + alias + "\\DB INFO"; }

// A parameter of the alias's node in the active configuration ("" when
// there is none); the configuration is read for the question and let go.
std::string aliasParam(const std::string &alias, const char *param) {
  std::string out;
  if (alias.empty() || alias.size() >= kNodeLen - 32) return out;
  if (LoadConfig(nullptr) == 0) {
    char value[kValueLen] = {};
    if (GetParamValue(node(alias).c_str(), param, value) == 0) out = value;
  }
  FreeConfigStore();
  CloseActiveConfig();
  return out;
}

int resolve(const char *alias, char *dir, size_t size) {
  std::string path = aliasParam(alias, "PATH");
  if (path.empty() || path.size() >= size) return 0;
  std::memcpy(dir, path.c_str(), path.size() + 1);
  return 1;
}

void installResolver(CvHost &) { SrvSetAliasResolver(resolve); }

const bool registered = cvRegisterStartup(installResolver);

} // namespace

bool cvOdbcAlias(const std::string &name) {
  if (name.size() < 2 || name[0] != ':') return false;
  const size_t end = name.find(':', 1);
  if (end == std::string::npos) return false;
  const std::string type = aliasParam(cvToAnsi(name.substr(1, end - 1)), "TYPE");
  return !type.empty() && !SameText(type.c_str(), "STANDARD");
}
