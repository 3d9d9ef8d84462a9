// The registry of cvhost commands and demo steps. Files cmd_*.cpp register
// into it from static initialisers, so the tables are function-local
// statics: they exist before the first registration whatever the order in
// which the program's files are initialised.
#include <cvhost/command.h>

#include "help.h"

#include <algorithm>
#include <sstream>

namespace {

std::vector<CvCommandInfo> &commandTable() {
  static std::vector<CvCommandInfo> table;
  return table;
}

std::vector<CvDemoStepInfo> &demoTable() {
  static std::vector<CvDemoStepInfo> table;
  return table;
}

std::vector<CvStartupFn> &startupTable() {
  static std::vector<CvStartupFn> table;
  return table;
}

std::vector<std::string> words(const std::string &name) {
  std::istringstream in(name);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string normalised(const char *name) {
  std::string out;
  for (const std::string &w : words(name ? name : "")) out += (out.empty() ? "" : " ") + w;
  return out;
}

} // namespace

bool cvRegisterCommand(const char *name, const char *summary, CvCommandFn fn) {
  std::string n = normalised(name);
  if (n.empty() || !fn) return false;
  for (const CvCommandInfo &c : commandTable())
    if (c.name == n) return false; // the first registration of a name wins
  commandTable().push_back({n, summary ? summary : "", fn});
  return true;
}

bool cvRegisterCommandSpec(const char *name, const char *summary, CvCommandArgsFn fn, CvCommandSpec spec) {
  std::string n = normalised(name);
  if (n.empty() || !fn) return false;
  for (const CvCommandInfo &c : commandTable())
    if (c.name == n) return false;
  commandTable().push_back({n, summary ? summary : "", nullptr, fn, std::move(spec)});
  return true;
}

bool cvRegisterStartup(CvStartupFn fn) {
  if (!fn) return false;
  startupTable().push_back(fn);
  return true;
}

void cvRunStartups(CvHost &host) {
  for (CvStartupFn fn : startupTable()) fn(host);
}

bool cvRegisterDemoStep(int order, const char *title, CvDemoFn fn) {
  if (!fn) return false;
  demoTable().push_back({order, title ? title : "", fn});
  return true;
}

std::vector<CvCommandInfo> cvCommands() {
  std::vector<CvCommandInfo> out = commandTable();
  std::sort(out.begin(), out.end(),
            [](const CvCommandInfo &a, const CvCommandInfo &b) { return a.name < b.name; });
  return out;
}

std::vector<CvDemoStepInfo> cvDemoSteps() {
  std::vector<CvDemoStepInfo> out = demoTable();
  std::stable_sort(out.begin(), out.end(), [](const CvDemoStepInfo &a, const CvDemoStepInfo &b) {
    return a.order != b.order ? a.order < b.order : a.title < b.title;
  });
  return out;
}

const CvCommandInfo *cvFindCommand(const std::vector<std::string> &args, size_t *used) {
  const CvCommandInfo *best = nullptr;
  size_t bestWords = 0;
  for (const CvCommandInfo &c : commandTable()) {
    std::vector<std::string> w = words(c.name);
    if (w.size() > args.size() || w.size() <= bestWords) continue;
    if (std::equal(w.begin(), w.end(), args.begin())) {
      best = &c;
      bestWords = w.size();
    }
  }
  if (used) *used = bestWords;
  return best;
}

int cvRunCommand(CvHost &host, const std::vector<std::string> &words) {
  size_t used = 0;
  const CvCommandInfo *cmd = cvFindCommand(words, &used);
  if (!cmd) return host.usage("Unbekannter Befehl: " + (words.empty() ? std::string() : words[0]));
  std::vector<std::string> rest(words.begin() + std::ptrdiff_t(used), words.end());
  if (!cmd->run) return cmd->fn(host, rest);
  CvArgs args;
  std::string error;
  if (!cvParseArgs(cmd->spec.options, rest, false, &args, &error) || !cvCheckArgs(cmd->spec, args, &error))
    return host.usage("cvhost " + cmd->name + ": " + error + "\nAufruf: " + cvUsageLine(*cmd));
  return cmd->run(host, args);
}

int cvRunCommands(CvHost &host, const std::vector<std::vector<std::string>> &steps) {
  for (const std::vector<std::string> &words : steps) {
    std::string line = "  >";
    for (const std::string &w : words) line += " " + w;
    host.out(line);
    if (int rc = cvRunCommand(host, words)) return rc;
  }
  return CV_EXIT_OK;
}
