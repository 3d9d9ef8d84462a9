// The registry of cvhost commands and demo steps. Files cmd_*.cpp register
// into it from static initialisers, so the tables are function-local
// statics: they exist before the first registration whatever the order in
// which the program's files are initialised.
#include <cvhost/command.h>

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
