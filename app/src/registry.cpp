// The registry of cvhost commands and demo steps. Files cmd_*.cpp register
// into it from static initialisers, so the tables are function-local
// statics: they exist before the first registration whatever the order in
// which the program's files are initialised.
#include <cvhost/command.h>

#include "help.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Holds the commands in the order they registered. cvFindCommand returns pointers into this
// vector, so a registration made afterwards can move the entries and leave such a pointer
// dangling.
std::vector<CvCommandInfo> &commandTable() {
  static std::vector<CvCommandInfo> table;
  return table;
}

// Options and help lines other files add to a command registered elsewhere
// (the classes of `form add`); joined into the command on first lookup, as
// static registration runs in no fixed order across files.
struct CommandExtension {
  std::string name;
  std::vector<CvOption> options;
  std::string details;
};

std::vector<CommandExtension> &extensionTable() {
  static std::vector<CommandExtension> table;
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

// Splits at whitespace and joins with single spaces, so "  form   add " and "form add" are the
// same name; null gives the empty name, which the callers refuse.
std::string normalised(const char *name) {
  std::string out;
  for (const std::string &w : words(name ? name : "")) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The words of a choice ("native|dbase").
std::vector<std::string> choiceWords(const std::string &value) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t bar; (bar = value.find('|', start)) != std::string::npos; start = bar + 1)
    out.push_back(value.substr(start, bar - start));
  // What follows the last bar is a word too. An empty value thus gives one empty word, which
  // mergeOption skips.
  out.push_back(value.substr(start));
  return out;
}

// An option declared twice is kept once; the words of two choices of one
// name are joined.
void mergeOption(std::vector<CvOption> &into, const CvOption &option) {
  for (CvOption &have : into) {
    if (have.name != option.name) continue;
    // Only two choices can be joined; for other kinds the declaration already in the list stays
    // and the new one is dropped.
    if (have.kind != CvOptKind::Choice || option.kind != CvOptKind::Choice) return;
    std::vector<std::string> known = choiceWords(have.value);
    for (const std::string &w : choiceWords(option.value))
      if (!w.empty() && std::find(known.begin(), known.end(), w) == known.end()) {
        // With "native|dbase" in place, "dbase|text" adds only "text" and gives
        // "native|dbase|text".
        have.value += (have.value.empty() ? "" : "|") + w;
        known.push_back(w);
      }
    return;
  }
  into.push_back(option);
}

// Joins the pending extensions into the commands they name.
void applyExtensions() {
  std::vector<CommandExtension> &pending = extensionTable();
  for (auto it = pending.begin(); it != pending.end();) {
    auto cmd = std::find_if(commandTable().begin(), commandTable().end(),
                            [&](const CvCommandInfo &c) { return c.name == it->name; });
    // The command may not be registered yet, so its extension stays pending and is tried again at
    // the next lookup.
    if (cmd == commandTable().end()) {
      ++it;
      continue;
    }
    for (const CvOption &o : it->options) mergeOption(cmd->spec.options, o);
    if (!it->details.empty()) cmd->spec.details += it->details;
    // Erasing the entry makes the join happen once; otherwise the next lookup would append the
    // details again.
    it = pending.erase(it);
  }
}

} // namespace

// Only queues the extension: true means that the name was not empty, not that such a command
// exists.
bool cvExtendCommand(const char *name, std::vector<CvOption> options, const char *details) {
  std::string n = normalised(name);
  if (n.empty()) return false;
  extensionTable().push_back({n, std::move(options), details ? details : ""});
  return true;
}

bool cvRegisterCommand(const char *name, const char *summary, CvCommandFn fn) {
  std::string n = normalised(name);
  if (n.empty() || !fn) return false;
  for (const CvCommandInfo &c : commandTable())
    if (c.name == n) return false; // the first registration of a name wins
  // run is left empty, which tells cvRunCommand to call fn with the words unparsed.
  commandTable().push_back({n, summary ? summary : "", fn});
  return true;
}

bool cvRegisterCommandSpec(const char *name, const char *summary, CvCommandArgsFn fn, CvCommandSpec spec) {
  std::string n = normalised(name);
  if (n.empty() || !fn) return false;
  for (const CvCommandInfo &c : commandTable())
    if (c.name == n) return false;
  // The null fn is not reached, because cvRunCommand looks at run first and run was checked above.
  commandTable().push_back({n, summary ? summary : "", nullptr, fn, std::move(spec)});
  return true;
}

bool cvRegisterStartup(CvStartupFn fn) {
  if (!fn) return false;
  startupTable().push_back(fn);
  return true;
}

// Runs them in registration order. A startup must not register another one, since the push could
// reallocate the vector being walked.
void cvRunStartups(CvHost &host) {
  for (CvStartupFn fn : startupTable()) fn(host);
}

bool cvRegisterDemoStep(int order, const char *title, CvDemoFn fn) {
  if (!fn) return false;
  demoTable().push_back({order, title ? title : "", fn});
  return true;
}

std::vector<CvCommandInfo> cvCommands() {
  applyExtensions();
  // A copy is sorted, so pointers that cvFindCommand gave into the table keep naming the same
  // command.
  std::vector<CvCommandInfo> out = commandTable();
  std::sort(out.begin(), out.end(),
            [](const CvCommandInfo &a, const CvCommandInfo &b) { return a.name < b.name; });
  return out;
}

std::vector<CvDemoStepInfo> cvDemoSteps() {
  std::vector<CvDemoStepInfo> out = demoTable();
  // Equal order numbers fall back to the title, so the result does not hang on the order in which
  // files registered their steps.
  std::stable_sort(out.begin(), out.end(), [](const CvDemoStepInfo &a, const CvDemoStepInfo &b) {
    return a.order != b.order ? a.order < b.order : a.title < b.title;
  });
  return out;
}

// Finds the command whose name matches the most leading words. With "form" and "form add"
// registered, {"form", "add", "x"} gives "form add" and *used = 2. Without a match the result is
// null and *used is 0.
const CvCommandInfo *cvFindCommand(const std::vector<std::string> &args, size_t *used) {
  applyExtensions();
  const CvCommandInfo *best = nullptr;
  size_t bestWords = 0;
  for (const CvCommandInfo &c : commandTable()) {
    std::vector<std::string> w = words(c.name);
    // The first test also keeps std::equal from reading past the end of args.
    if (w.size() > args.size() || w.size() <= bestWords) continue;
    if (std::equal(w.begin(), w.end(), args.begin())) {
      best = &c;
      bestWords = w.size();
    }
  }
  if (used) *used = bestWords;
  return best;
}

std::string cvDemoPictureDir(CvHost &host) {
  const char *docs = std::getenv("CV_DOCS_DIR");
  return docs && *docs ? std::string(docs) : host.workdir();
}

int cvRunCommand(CvHost &host, const std::vector<std::string> &words) {
  size_t used = 0;
  const CvCommandInfo *cmd = cvFindCommand(words, &used);
  if (!cmd) return host.usage("Unbekannter Befehl: " + (words.empty() ? std::string() : words[0]));
  std::vector<std::string> rest(words.begin() + std::ptrdiff_t(used), words.end());
  // A command registered without a spec gets the remaining words as they are and checks them
  // itself.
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
    // The first step with a nonzero code ends the run, and that code becomes the result.
    if (int rc = cvRunCommand(host, words)) return rc;
  }
  return CV_EXIT_OK;
}
