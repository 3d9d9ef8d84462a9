// The cvhost command line: global options (before or after the command's
// name), the run context handed to the commands (working and Windows
// directories, the frame window, output of German messages with their
// codes), --help and --version, and dispatch to the command registered
// under the longest matching name. A command with a spec gets its line
// parsed and checked here (args.cpp); a wrong line never reaches it and
// ends with the usage line and exit code 2.
#include <cvhost/app.h>
#include <cvhost/command.h>
#include <cvhost/frame.h>
#include <cvhost/progress.h>

#include "help.h"
#include "questions.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

void CvHost::outLines(const std::string &text) {
  // A host that takes lines one by one gets them one by one.
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    out(text.substr(from, end - from));
    from = end + 1;
  }
}

namespace {

// The exit code of a run ended by Ctrl-C, as shells report SIGINT.
constexpr int kExitInterrupted = 128 + SIGINT;

std::string defaultWindir() {
  if (const char *env = std::getenv("CV_WINDIR"); env && *env) return env;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
    return std::string(xdg) + "/cvhost";
  const char *home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/cvhost";
}

// The runtime directory of the user's cvhost processes (the shared
// clipboard lives there): $CV_RUNTIME_DIR, else $XDG_RUNTIME_DIR/cvhost,
// else /tmp/cvhost-UID.
std::string runtimeDir() {
  if (const char *env = std::getenv("CV_RUNTIME_DIR"); env && *env) return env;
  if (const char *xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && xdg[0] == '/')
    return std::string(xdg) + "/cvhost";
  return "/tmp/cvhost-" + std::to_string(::getuid());
}

// The directory made (owner only) when missing; false unless it is a
// directory of this user that nobody else may use.
bool privateDirectory(const std::string &dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return ::chmod(dir.c_str(), 0700) == 0;
}

uint16_t makeDirectory(const std::string &dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec))
    return ec == std::errc::permission_denied ? SRVERR_ACCESS : SRVERR_NOTFOUND;
  return SRV_OK;
}

std::string absolute(const std::string &dir) {
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  return ec ? dir : p.lexically_normal().string();
}

class Host final : public CvHost {
 public:
  Host() {
    session_ = SrvDefaultSession();
    old_ = SrvSetErrorDisplay(&Host::display, this);
  }
  ~Host() override {
    frame_.reset();
    SrvSetErrorDisplay(old_.display, old_.user);
  }

  CvHostOptions opts;

  const CvHostOptions &options() const override { return opts; }
  const std::string &workdir() const override { return workdir_; }
  const std::string &windir() const override { return windir_; }

  CvFrame &frame() override {
    if (!frame_) {
      frame_ = std::make_unique<CvFrame>(session_, windir_ + "/CVHOST.INI", workdir_, opts.verbose);
      if (!frame_->create()) note("Das Rahmenfenster konnte nicht angelegt werden.");
    }
    return *frame_;
  }
  HWND frameWindow() override { return frame().hwnd(); }
  SRVSESSION *session() override { return session_; }

  void out(const std::string &text) override {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  void outLines(const std::string &text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void outAnsi(const char *text) override { out(cvToUtf8(text ? text : "")); }
  void note(const std::string &text) override {
    if (opts.verbose && !text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
  }
  int fail(uint16_t code, const std::string &detail) override {
    char text[512];
    SrvErrorText(code, text, sizeof text);
    printError(code, text, detail);
    return CV_EXIT_FAILURE;
  }
  int showPendingErrors() override {
    shown_ = 0;
    showing_ = true;
    SrvErrorShow(session_, 0);
    showing_ = false;
    lastShown_.clear();
    return shown_ ? CV_EXIT_FAILURE : CV_EXIT_OK;
  }
  int errorsPrinted() const override { return printed_; }
  void setErrorSubject(const std::string &subject) override { subject_ = subject; }
  int usage(const std::string &text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return CV_EXIT_USAGE;
  }
  uint16_t setWorkdir(const std::string &dir) override {
    std::string abs = absolute(dir), problem;
    // Every name in the system is 1252 text, the working directory's too.
    if (!cvCheckText(1252, abs, &problem)) return SRVERR_BADNAME;
    if (uint16_t rc = makeDirectory(abs)) return rc;
    if (::chdir(abs.c_str()) != 0) return SRVERR_ACCESS;
    workdir_ = abs;
    SrvSetWorkingDirectory(session_, cvToAnsi(abs).c_str());
    if (frame_) frame_->setWorkdir(cvToAnsi(abs));
    return SRV_OK;
  }
  uint16_t setWindir(const std::string &dir) override {
    std::string abs = absolute(dir);
    if (uint16_t rc = makeDirectory(abs)) return rc;
    windir_ = abs;
    ::setenv("CV_WINDIR", abs.c_str(), 1);
    return SRV_OK;
  }
  int wrongArgs(const std::string &error) override {
    std::string name = current ? current->name : std::string("?");
    std::string use = current ? cvUsageLine(*current) : std::string(kCvProgramUsage);
    std::fprintf(stderr, "cvhost %s: %s\nAufruf: %s\n\"cvhost %s --help\" zeigt alle Optionen.\n",
                 name.c_str(), error.c_str(), use.c_str(), name.c_str());
    return CV_EXIT_USAGE;
  }
  // Sets up the Windows and the working directory of the run (the demo
  // makes its directory itself); an exit code on error, else -1.
  int enterDirectories(bool demo) {
    opts.windir = defaultWindir();
    useWindir(opts.windir);
    std::error_code ec;
    std::string dir = opts.workdir.empty() ? fs::current_path(ec).string() : opts.workdir, ansi, error;
    if (!cvAnsiName(dir, &ansi, &error)) {
      std::fprintf(stderr, "Arbeitsverzeichnis nicht verwendbar: %s\n", error.c_str());
      return opts.workdir.empty() ? CV_EXIT_FAILURE : CV_EXIT_USAGE;
    }
    if (opts.workdir.empty()) {
      useWorkdir(dir);
      return -1;
    }
    if (!fs::is_directory(opts.workdir, ec)) return demo ? -1 : fail(SRVERR_NOTFOUND, opts.workdir);
    if (uint16_t rc = setWorkdir(opts.workdir)) return fail(rc, opts.workdir);
    return -1;
  }

  const CvCommandInfo *current = nullptr;

  // The Windows directory is made only when something is written to it.
  void useWindir(const std::string &dir) { windir_ = absolute(dir); }
  void useWorkdir(const std::string &dir) {
    workdir_ = absolute(dir);
    SrvSetWorkingDirectory(session_, cvToAnsi(workdir_).c_str());
  }

 private:
  // The error display. Among the errors pending for one showPendingErrors,
  // one posted twice in a row (a library posts a code at two levels of one
  // job) is printed once.
  static uint16_t display(void *user, SRVERRCTX *, uint16_t code, uint16_t, const char *text, uint16_t) {
    auto *self = static_cast<Host *>(user);
    ++self->shown_;
    std::string key = std::to_string(code) + ":" + (text ? text : "");
    if (!self->showing_ || key != self->lastShown_) self->printError(code, text, {});
    if (self->showing_) self->lastShown_ = key;
    return 1;
  }
  void printError(uint16_t code, const char *ansiText, const std::string &detail) {
    std::string line = "Fehler 0x";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", code);
    line += hex;
    line += ": " + cvToUtf8(ansiText ? ansiText : "");
    // The subject only where the text does not name it already.
    const std::string &about = detail.empty() && line.find(subject_) == std::string::npos ? subject_ : detail;
    if (!about.empty()) line += " (" + about + ")";
    CvProgressEnd();
    ++printed_;
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  SRVSESSION *session_;
  SRVERRDISPLAYHOOK old_{};
  std::unique_ptr<CvFrame> frame_;
  std::string workdir_;
  std::string windir_;
  int shown_ = 0;
  int printed_ = 0;
  std::string subject_;   // named by errors without a detail of their own
  bool showing_ = false;  // within showPendingErrors
  std::string lastShown_; // the error it printed last
};

// The words of an older-form command with the global options taken out
// (wherever they stand, up to "--"); false with the message on an error.
bool takeGlobalOptions(const std::vector<std::string> &in, std::vector<std::string> *words, CvArgs *global,
                       std::string *error) {
  bool ended = false;
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string &a = in[i];
    const CvOption *match = nullptr;
    std::string value;
    if (!ended && a.rfind("--", 0) == 0 && a.size() > 2) {
      std::string name = a.substr(2, a.find('=') - 2);
      for (const CvOption &o : cvGlobalOptions())
        if (o.name == name) match = &o;
    }
    if (!ended && a == "--") ended = true;
    if (!match) {
      words->push_back(a);
      continue;
    }
    std::vector<std::string> one = {a};
    if (match->kind != CvOptKind::Flag && a.find('=') == std::string::npos && i + 1 < in.size())
      one.push_back(in[++i]);
    if (!cvParseArgs(cvGlobalOptions(), one, false, global, error)) return false;
  }
  return true;
}

class CommandLine {
 public:
  explicit CommandLine(Host &host) : host_(host) {}
  int run(int argc, char **argv);

 private:
  int programError(const std::string &error);
  int commandError(const CvCommandInfo &cmd, const std::string &error);
  int help(const std::vector<std::string> &words);
  int unknownCommand(const std::vector<std::string> &words);
  void takeGlobals(const CvArgs &args);
  int prepare();
  int finish(int rc);

  Host &host_;
  bool help_ = false;
  bool version_ = false;
};

int CommandLine::programError(const std::string &error) {
  std::fprintf(stderr, "cvhost: %s\n%s\n\"cvhost --help\" zeigt Optionen und Befehle.\n", error.c_str(),
               kCvProgramUsage);
  return CV_EXIT_USAGE;
}

int CommandLine::commandError(const CvCommandInfo &cmd, const std::string &error) {
  std::fprintf(stderr, "cvhost %s: %s\nAufruf: %s\n\"cvhost %s --help\" zeigt alle Optionen.\n",
               cmd.name.c_str(), error.c_str(), cvUsageLine(cmd).c_str(), cmd.name.c_str());
  return CV_EXIT_USAGE;
}

// --help, alone or with the words of a command or family.
int CommandLine::help(const std::vector<std::string> &words) {
  if (words.empty()) {
    std::fputs(cvProgramHelp().c_str(), stdout);
    return CV_EXIT_OK;
  }
  size_t used = 0;
  const CvCommandInfo *cmd = cvFindCommand(words, &used);
  std::string family = cvFamilyHelp(words[0]);
  if (cmd && (used == words.size() || family.empty())) {
    std::fputs(cvCommandHelp(*cmd).c_str(), stdout);
    return CV_EXIT_OK;
  }
  if (!family.empty() && words.size() == 1) {
    std::fputs(family.c_str(), stdout);
    return CV_EXIT_OK;
  }
  return unknownCommand(words);
}

int CommandLine::unknownCommand(const std::vector<std::string> &words) {
  // A family name alone ("table") lists the commands of the family.
  std::string family = cvFamilyHelp(words[0]);
  if (!family.empty() && words.size() == 1) return host_.usage(family.substr(0, family.size() - 1));
  if (!family.empty()) {
    std::string usage = cvFamilyUsage(words[0]);
    return host_.usage("Unbekannter Befehl: " + words[0] + " " + words[1] + "\n" +
                       usage.substr(0, usage.size() - 1));
  }
  return host_.usage("Unbekannter Befehl: " + words[0] + " (cvhost --help zeigt die Befehle)");
}

// The global options found in a parse, into the run's options.
void CommandLine::takeGlobals(const CvArgs &a) {
  CvHostOptions &o = host_.opts;
  o.workdir = a.get("workdir", o.workdir);
  o.answers = a.get("answers", o.answers);
  o.screenshotDir = a.get("screenshot-dir", o.screenshotDir);
  o.printPdf = a.get("print-pdf", o.printPdf);
  o.verbose = o.verbose || a.has("verbose");
  o.yes = o.yes || a.has("yes");
  help_ = help_ || a.has("help");
  version_ = version_ || a.has("version");
}

// The run's surroundings from the global options; an exit code on error,
// else -1.
int CommandLine::prepare() {
  // Files named by options are taken from where the user typed them,
  // before the run moves into its working directory.
  CvHostOptions &o = host_.opts;
  for (std::string *path : {&o.workdir, &o.answers, &o.screenshotDir, &o.printPdf})
    if (!path->empty()) *path = absolute(*path);
  if (!o.answers.empty()) {
    if (!CvInstallAnswerFile(o.answers.c_str()))
      return host_.usage("Die Antwortdatei kann nicht verwendet werden: " + o.answers);
  }
  cvInstallBoxRules(o.yes);
  if (!o.screenshotDir.empty()) CvSetScreenshotDir(o.screenshotDir.c_str());
  if (!o.printPdf.empty()) CvSetPrintPdfFile(o.printPdf.c_str());

  // The host's own dialog classes (push button, thermometer) that the
  // libraries' dialog templates name.
  CvRegisterHostClasses(GetModuleHandle(nullptr));
  // The clipboard is shared with the user's other cvhost processes; a
  // runtime directory that is not the user's own keeps it private.
  if (std::string rt = runtimeDir(); privateDirectory(rt)) CvShareClipboard(rt.c_str());
  cvRunStartups(host_);
  return -1;
}

// The exit code after the command: a question nobody confirmed makes a
// success a failure, a wrong answer script a usage error.
int CommandLine::finish(int rc) {
  std::fflush(stdout);
  if (SrvInterruptRequested()) {
    std::fprintf(stderr, "cvhost: abgebrochen (Strg+C); nichts wurde halb geschrieben\n");
    return kExitInterrupted;
  }
  for (const std::string &text : cvDeclinedBoxes())
    std::fprintf(stderr, "cvhost: nicht bestätigt: %s (--yes oder eine Antwortdatei bestätigt)\n",
                 text.c_str());
  if (!cvDeclinedBoxes().empty() && rc == CV_EXIT_OK) rc = CV_EXIT_FAILURE;
  if (CvAnswerScriptErrors() > 0) {
    std::fprintf(stderr, "cvhost: die Antwortdatei %s passt nicht (Zeilen oben)\n",
                 host_.opts.answers.c_str());
    rc = CV_EXIT_USAGE;
  }
  return rc;
}

int CommandLine::run(int argc, char **argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string error;
  CvArgs global;
  if (!cvParseArgs(cvGlobalOptions(), words, true, &global, &error)) return programError(error);
  takeGlobals(global);
  std::vector<std::string> rest = global.operands();
  if (!rest.empty() && rest[0] == "help") {
    rest.erase(rest.begin());
    help_ = true;
  }
  if (version_) {
    std::printf("cvhost %s\n", CV_VERSION);
    return CV_EXIT_OK;
  }
  if (rest.empty()) {
    if (help_) return help(rest);
    std::fprintf(stderr, "%s", cvProgramHelp().c_str());
    return CV_EXIT_USAGE;
  }

  size_t used = 0;
  const CvCommandInfo *cmd = cvFindCommand(rest, &used);
  if (help_ || !cmd) {
    // "cvhost table --help": the words before --help name what to explain.
    std::vector<std::string> named;
    for (const std::string &w : rest)
      if (w != "--help" && w != "-h") named.push_back(w);
    bool asked = help_ || named.size() < rest.size();
    if (asked) return help(named);
    return unknownCommand(rest);
  }
  std::vector<std::string> after(rest.begin() + std::ptrdiff_t(used), rest.end());
  CvArgs args;
  std::vector<std::string> oldWords;
  if (cmd->run) {
    std::vector<CvOption> options = cmd->spec.options;
    options.insert(options.end(), cvGlobalOptions().begin(), cvGlobalOptions().end());
    if (!cvParseArgs(options, after, false, &args, &error)) return commandError(*cmd, error);
    takeGlobals(args);
    if (help_) return help(std::vector<std::string>(rest.begin(), rest.begin() + std::ptrdiff_t(used)));
    if (!cvCheckArgs(cmd->spec, args, &error)) return commandError(*cmd, error);
  } else {
    if (!takeGlobalOptions(after, &oldWords, &args, &error)) return commandError(*cmd, error);
    takeGlobals(args);
    if (help_ || (!oldWords.empty() && (oldWords[0] == "--help" || oldWords[0] == "-h"))) {
      std::fputs(cvCommandHelp(*cmd).c_str(), stdout);
      return CV_EXIT_OK;
    }
  }
  if (int rc = prepare(); rc >= 0) return rc;
  if (int rc = host_.enterDirectories(cmd->name == "demo"); rc >= 0) return rc;

  host_.current = cmd;
  int rc = cmd->run ? cmd->run(host_, args) : cmd->fn(host_, oldWords);
  CvProgressEnd();
  // Errors still pending after the command reach the user now.
  if (host_.showPendingErrors() != CV_EXIT_OK && rc == CV_EXIT_OK) rc = CV_EXIT_FAILURE;
  return finish(rc);
}

} // namespace

const std::vector<CvOption> &cvGlobalOptions() {
  static const std::vector<CvOption> options = {
      cvText("workdir", "DIR", "Arbeitsverzeichnis (Standard: das aktuelle Verzeichnis)"),
      cvText("answers", "DATEI", "Antworten für Dialoge und Meldungen aus DATEI (docs/answers.md)"),
      cvText("screenshot-dir", "DIR", "Fenster als PNG in DIR ablegen"),
      cvText("print-pdf", "DATEI", "Druckausgabe als PDF in DATEI"),
      cvLetter(cvFlag("yes", "Fragen mit ihrer Vorgabe beantworten (auch Überschreiben)"), 'y'),
      cvLetter(cvFlag("verbose", "Statustexte auf stderr ausgeben"), 'v'),
      cvLetter(cvFlag("help", "Hilfe zum Programm, zu einer Befehlsfamilie oder einem Befehl"), 'h'),
      cvFlag("version", "Version des Programms"),
  };
  return options;
}

// Ctrl-C asks the running work to stop (the engine's record work fails,
// and the command's failure path removes what it made); a second Ctrl-C
// ends the program at once.
static void onInterrupt(int signal) {
  SrvRequestInterrupt();
  std::signal(signal, SIG_DFL);
}

int cvHostMain(int argc, char **argv) {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  Host host;
  CommandLine line(host);
  return line.run(argc, argv);
}
