// cvhost config ...: the engine's configuration through the configuration
// utility's store, for scripts.
//
//   config show                           every parameter, node by node
//   config get NODE PARAM                 the value of one parameter
//   config set NODE PARAM VALUE           changes a parameter that exists
//   config add NODE NAME=VALUE...         a new node with its parameters
//   config delete NODE                    a node and everything below it
//   config merge SOURCE                   the parameters of SOURCE copied in
//
// Options: --file FILE works on that configuration
// file instead of the engine's active one (WIN.INI [KAVRO] CONFIGFILE01,
// else KAVRO.CFG in the Windows directory; saving it creates the file);
// --trace prints the engine calls on stderr.  NODE is a path such as
// '\DATABASES\DEMO\DB INFO'.  Texts are UTF-8 here and ANSI in the store.
//
//   cvhost config add '\DATABASES\DEMO\DB INFO' TYPE=STANDARD PATH=/daten
//   cvhost table dump :DEMO:KUNDEN
#include <cvhost/command.h>

#include <engbind.h>
#include <kavrocfg/drivers.h>
#include <kavrocfg/engine_calls.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/store.h>

#include <windows.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using namespace kavrocfg;

struct Options {
  std::string file; /* ANSI; empty: the active configuration */
  bool trace = false;
};

Options optionsOf(const CvArgs &args) { return Options{cvToAnsi(args.get("file")), args.has("trace")}; }

const char *storeErrorText(uint16_t n) {
  switch (n) {
  case CFGERR_MEMORY: return "Fehler beim Zuweisen von Arbeitsspeicher";
  case CFGERR_UNREADABLE: return "KAVRO-Konfigurationsdatei kann nicht geöffnet werden.";
  case CFGERR_NOTCONFIG: return "Ungültiges Format der Konfigurationsdatei";
  default: return "KAVRO-Konfigurationsdatei konnte nicht verändert werden.";
  }
}

// The configuration in the store for the run; its engine calls traced.
class Session {
 public:
  Session(CvHost &host, const Options &o) : host_(host) {
    eng::SetRecording(o.trace);
    std::strncpy(file_, o.file.c_str(), sizeof file_ - 1);
  }
  ~Session() {
    FreeConfigStore();
    CloseActiveConfig();
    for (const std::string &line : eng::Recorded()) std::fprintf(stderr, "%s\n", cvToUtf8(line).c_str());
    eng::SetRecording(false);
  }
  int load() {
    if (uint16_t rc = host_.setWindir(host_.windir())) return host_.fail(rc, host_.windir());
    uint16_t r = LoadConfig(file_[0] ? file_ : nullptr);
    if (r == 0) return CV_EXIT_OK;
    // A file that is not there is said to be missing, not of a wrong format.
    const bool missing = r == CFGERR_UNREADABLE && file_[0] && !std::filesystem::exists(cvToUtf8(file_));
    std::fprintf(stderr, "Fehler %u: %s %s%s\n", r, storeErrorText(r), cvToUtf8(file_).c_str(),
                 missing ? " (die Datei gibt es nicht)" : "");
    return CV_EXIT_FAILURE;
  }
  int save() {
    uint16_t r = SaveConfig(file_[0] ? file_ : nullptr, nullptr);
    if (r == 0) return CV_EXIT_OK;
    if (r == 1) {
      std::fprintf(stderr, "Fehler %u: %s %s\n", CFGERR_NOTCHANGED, storeErrorText(CFGERR_NOTCHANGED),
                   cvToUtf8(file_).c_str());
      return CV_EXIT_FAILURE;
    }
    return host_.fail(r, file_[0] ? cvToUtf8(file_) : std::string("Konfiguration"));
  }
  char *file() { return file_; }

 private:
  CvHost &host_;
  char file_[kFileNameLen * 4] = {};
};

bool nodeExists(const std::string &node) { return NthNodeEntry(node.c_str(), 0) != nullptr; }

int show(CvHost &host) {
  std::string current;
  for (ConfigEntry *e = TheStore().head ? TheStore().head->next : nullptr; e; e = e->next) {
    if (current != e->node) {
      current = e->node;
      host.outAnsi(e->node);
    }
    host.outAnsi(("  " + std::string(e->name) + " = " + e->value).c_str());
  }
  return CV_EXIT_OK;
}

int get(CvHost &host, const std::string &node, const std::string &param) {
  char value[kValueLen] = {};
  if (GetParamValue(node.c_str(), param.c_str(), value) != 0) {
    std::fprintf(stderr, "%s hat keinen Parameter %s.\n", cvToUtf8(node).c_str(), cvToUtf8(param).c_str());
    return CV_EXIT_FAILURE;
  }
  host.outAnsi(value);
  return CV_EXIT_OK;
}

// A language driver as the user names it: one of the engine's drivers by
// its description (or its name); the name it is stored by, or "" when none
// matches.
std::string langDriverName(const std::string &value) {
  LangDriverList &l = TheLangDrivers();
  if (!l.entries && !LoadLangDrivers()) return {};
  for (uint16_t i = 0; i < l.count; ++i)
    if (SameText(l.entries[i].description, value.c_str()) || SameText(l.entries[i].name, value.c_str()))
      return l.entries[i].name;
  return {};
}

int set(Session &s, const std::string &node, const std::string &param, const std::string &given) {
  std::string value = given;
  if (SameText(param.c_str(), "LANGDRIVER")) {
    value = langDriverName(given);
    if (value.empty()) {
      std::fprintf(stderr, "Einen Sprachtreiber \"%s\" gibt es nicht (cvhost ld list nennt sie).\n",
                   cvToUtf8(given).c_str());
      return CV_EXIT_FAILURE;
    }
  }
  char old[kValueLen] = {};
  if (GetParamValue(node.c_str(), param.c_str(), old) != 0) {
    std::fprintf(stderr, "%s hat keinen Parameter %s.\n", cvToUtf8(node).c_str(), cvToUtf8(param).c_str());
    return CV_EXIT_FAILURE;
  }
  if (value.size() >= kValueSlot) {
    std::fprintf(stderr, "Der Wert ist länger als %zu Zeichen.\n", kValueSlot - 1);
    return CV_EXIT_USAGE;
  }
  if (SetParamValue(node.c_str(), param.c_str(), value.c_str()) != 0) return CV_EXIT_OK; /* unchanged */
  return s.save();
}

int add(Session &s, const std::string &node, const std::vector<std::string> &pairs) {
  if (node.empty() || node[0] != '\\' || node.size() >= kNodeLen || pairs.empty()) {
    std::fprintf(stderr, "Ein Knoten beginnt mit \\ und hat höchstens %zu Zeichen.\n", kNodeLen - 1);
    return CV_EXIT_USAGE;
  }
  if (nodeExists(node)) {
    std::fprintf(stderr, "Den Knoten %s gibt es schon.\n", cvToUtf8(node).c_str());
    return CV_EXIT_FAILURE;
  }
  std::vector<FLDDESC> descs(pairs.size());
  std::vector<char> values(pairs.size() * kValueSlot, 0);
  for (size_t i = 0; i < pairs.size(); ++i) {
    std::string p = cvToAnsi(pairs[i]);
    size_t eq = p.find('=');
    if (eq == 0 || eq == std::string::npos || eq >= kParamLen || p.size() - eq - 1 >= kValueSlot) {
      std::fprintf(stderr, "NAME=WERT erwartet: %s\n", pairs[i].c_str());
      return CV_EXIT_USAGE;
    }
    std::memcpy(descs[i].name, p.data(), eq);
    std::memcpy(values.data() + i * kValueSlot, p.data() + eq + 1, p.size() - eq - 1);
  }
  /* Driver nodes stand before the aliases, everything else at the end. */
  if (StartsWithText(node.c_str(), "\\DRIVERS\\"))
    SeekBeforeAliases();
  else
    SeekLastEntry();
  auto add = StartsWithText(node.c_str(), "\\DRIVERS\\") ? InsertNodeParams : AppendNodeParams;
  add(node.c_str(), static_cast<unsigned>(pairs.size()), descs.data(), values.data(), CES_ADDED);
  return s.save();
}

int remove(Session &s, const std::string &node) {
  bool found = false;
  for (ConfigEntry *e = TheStore().head ? TheStore().head->next : nullptr; e && !found; e = e->next)
    found = StartsWithText(e->node, (node + "\\").c_str()) || SameText(e->node, node.c_str());
  if (!found) {
    std::fprintf(stderr, "Den Knoten %s gibt es nicht.\n", cvToUtf8(node).c_str());
    return CV_EXIT_FAILURE;
  }
  DeleteNodeEntries(node.c_str());
  return s.save();
}

int merge(Session &s, const std::string &source) {
  char src[kFileNameLen * 4] = {};
  std::strncpy(src, source.c_str(), sizeof src - 1);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(cvToUtf8(source), ec)) {
    std::fprintf(stderr, "Die Datei %s gibt es nicht.\n", cvToUtf8(source).c_str());
    return CV_EXIT_FAILURE;
  }
  if (IsConfigFile(src) != 0) {
    std::fprintf(stderr, "Fehler %u: %s %s\n", CFGERR_NOTCONFIG, storeErrorText(CFGERR_NOTCONFIG),
                 cvToUtf8(src).c_str());
    return CV_EXIT_FAILURE;
  }
  char target[kFileNameLen * 4] = {};
  if (s.file()[0]) {
    std::memcpy(target, s.file(), strnlen(s.file(), sizeof target - 1));
  } else {
    ENGSYSINFO info{};
    eng::SystemInfo(&info);
    std::strncpy(target, info.configFile, sizeof target - 1);
  }
  CloseActiveConfig();
  MergeConfig(target, src);
  return CV_EXIT_OK;
}

/* Every subcommand: the store loaded, the work done, the store freed. */
template <class F> int withStore(CvHost &host, const CvArgs &args, F work) {
  Options o = optionsOf(args);
  Session s(host, o);
  if (int rc = s.load()) return rc;
  return work(s);
}

int runShow(CvHost &host, const CvArgs &args) {
  return withStore(host, args, [&](Session &) { return show(host); });
}
int runGet(CvHost &host, const CvArgs &args) {
  return withStore(
      host, args, [&](Session &) { return get(host, cvToAnsi(args.operand(0)), cvToAnsi(args.operand(1))); });
}
int runSet(CvHost &host, const CvArgs &args) {
  return withStore(host, args, [&](Session &s) {
    return set(s, cvToAnsi(args.operand(0)), cvToAnsi(args.operand(1)), cvToAnsi(args.operand(2)));
  });
}
int runAdd(CvHost &host, const CvArgs &args) {
  std::vector<std::string> pairs(args.operands().begin() + 1, args.operands().end());
  return withStore(host, args, [&](Session &s) { return add(s, cvToAnsi(args.operand(0)), pairs); });
}
int runDelete(CvHost &host, const CvArgs &args) {
  return withStore(host, args, [&](Session &s) { return remove(s, cvToAnsi(args.operand(0))); });
}
int runMerge(CvHost &host, const CvArgs &args) {
  return withStore(host, args, [&](Session &s) { return merge(s, cvToAnsi(args.operand(0))); });
}

// Demo: the alias DEMO names the working directory; the next open of
// :DEMO:KUNDEN goes through it. With CV_DOCS_DIR (make demo) the
// configuration program shows each of its pages and keeps a picture of it.
int demoConfig(CvHost &host) {
  if (uint16_t rc = host.setWindir(host.windir())) return host.fail(rc, host.windir());
  bool earlier = LoadConfig(nullptr) == 0 && NthNodeEntry("\\DATABASES\\DEMO\\DB INFO", 0);
  FreeConfigStore();
  CloseActiveConfig();
  if (earlier) cvRunCommand(host, {"config", "delete", "\\DATABASES\\DEMO"}); /* from an earlier run */
  if (int rc = cvRunCommand(
          host, {"config", "add", "\\DATABASES\\DEMO\\DB INFO", "TYPE=STANDARD", "PATH=" + host.workdir()}))
    return rc;
  ENGDB db = 0;
  ENGCUR cur = nullptr;
  uint32_t records = 0;
  uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db);
  if (!rc)
    rc = EngOpenTable(db, ":DEMO:KUNDEN", nullptr, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                      ENG_XLT_FIELD, 0, nullptr, &cur);
  if (!rc) rc = EngRecordCount(cur, &records);
  if (cur) EngCloseCursor(&cur);
  if (db) EngCloseDatabase(&db);
  if (rc) return host.fail(rc, ":DEMO:KUNDEN");
  host.out("  :DEMO:KUNDEN über den Alias DEMO: " + std::to_string(records) + " Datensätze");
  const char *docs = std::getenv("CV_DOCS_DIR");
  std::error_code ec;
  if (!docs || !*docs || !std::filesystem::is_directory(docs, ec)) return CV_EXIT_OK;
  std::string program =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string() + "/kavrocfg";
  if (!std::filesystem::exists(program, ec)) return CV_EXIT_OK;
  std::string answers = host.workdir() + "/kavrocfg_seiten.txt";
  std::string shots = host.workdir() + "/kavrocfg_bilder";
  std::filesystem::create_directories(shots, ec);
  if (FILE *f = std::fopen(answers.c_str(), "w")) {
    for (const char *page : {"Treiber", "Aliase", "System", "Datum", "Uhrzeit", "Numerisch"})
      std::fprintf(f, "menu \"Seiten|%s\"\n", page);
    std::fprintf(f, "menu none\n");
    std::fclose(f);
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    execl(program.c_str(), program.c_str(), "--answers", answers.c_str(), "--screenshot-dir", shots.c_str(),
          (char *)nullptr);
    _exit(127);
  }
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return host.fail(SRVERR_FAILED, program);
  /* The pictures of the pages go to docs/, the program's window pictures stay behind. */
  for (const auto &e : std::filesystem::directory_iterator(shots, ec))
    if (e.path().filename().string().rfind("kavrocfg_", 0) == 0)
      std::filesystem::copy_file(e.path(), std::filesystem::path(docs) / e.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
  host.out(std::string("  Bilder der Seiten: ") + docs + "/kavrocfg_*.png");
  return CV_EXIT_OK;
}

std::vector<CvOption> configOptions() {
  return {cvText("file", "DATEI", "diese Konfigurationsdatei statt der aktiven der Datenbankbibliothek"),
          cvFlag("trace", "die Aufrufe der Datenbankbibliothek auf stderr zeigen")};
}

} // namespace

CV_HOST_COMMAND_SPEC("config show", "alle Parameter der Konfiguration zeigen", runShow,
                     {.operands = "", .min = 0, .max = 0, .options = configOptions()});
CV_HOST_COMMAND_SPEC("config get", "den Wert eines Parameters zeigen", runGet,
                     {.operands = "KNOTEN PARAMETER", .min = 2, .max = 2, .options = configOptions()});
CV_HOST_COMMAND_SPEC("config set", "einen vorhandenen Parameter ändern", runSet,
                     {.operands = "KNOTEN PARAMETER WERT", .min = 3, .max = 3, .options = configOptions()});
CV_HOST_COMMAND_SPEC(
    "config add", "einen neuen Knoten mit seinen Parametern anlegen", runAdd,
    {.operands = "KNOTEN NAME=WERT...", .min = 2, .max = CV_ANY, .options = configOptions()});
CV_HOST_COMMAND_SPEC("config delete", "einen Knoten mit allem darunter löschen", runDelete,
                     {.operands = "KNOTEN", .min = 1, .max = 1, .options = configOptions()});
CV_DEMO_STEP(
    150, "Konfiguration: der Alias DEMO für das Arbeitsverzeichnis, die Seiten des Konfigurationsprogramms",
    demoConfig);
CV_HOST_COMMAND_SPEC("config merge", "die Parameter einer anderen Konfigurationsdatei übernehmen", runMerge,
                     {.operands = "QUELLE", .min = 1, .max = 1, .options = configOptions()});
