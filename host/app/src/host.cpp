// The cvhost command line: global options, the run context handed to the
// commands (working and Windows directories, the frame window, output of
// German messages with their codes), --help, and dispatch to the command
// registered under the longest matching name.
#include <cvhost/app.h>
#include <cvhost/command.h>
#include <cvhost/frame.h>
#include <cvhost/progress.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

// Services of the Windows layer that the global options switch on. They are
// referenced weakly, so the host also runs on a layer built without them.
#pragma weak CvInstallAnswerFile
#pragma weak CvSetScreenshotDir
#pragma weak CvSetPrintPdfFile
#pragma weak CvRegisterHostClasses

namespace {

// Parses the global options in one pass, settles the directories, then hands the remaining words
// to the command that cvFindCommand picks. One Host object lives for the whole run: it is the
// context the command receives, and the library's errors reach stderr through the display hook it
// installs. The frame window is built on first use from the directories and the verbose flag, so
// these must be settled before a command asks for it. The exit code is the command's own, except
// that a success turns into a failure when errors are still pending afterwards.
const char kUsage[] = "Aufruf: cvhost [Optionen] BEFEHL [Argumente]\n"
                      "\n"
                      "Optionen:\n"
                      "  --workdir DIR          Arbeitsverzeichnis (Standard: das aktuelle Verzeichnis)\n"
                      "  --answers DATEI        Antworten für Dialoge aus DATEI\n"
                      "  --screenshot-dir DIR   Fenster als PNG in DIR ablegen\n"
                      "  --print-pdf DATEI      Druckausgabe als PDF in DATEI\n"
                      "  --verbose              Statustexte auf stderr ausgeben\n"
                      "  --help                 diese Hilfe\n"
                      "\n"
                      "Umgebung: CV_WINDIR  Verzeichnis von WIN.INI (Standard: ~/.config/cvhost)\n";

// An empty variable counts as unset. With neither CV_WINDIR nor HOME the result is
// "./.config/cvhost", which useWindir then makes absolute against the current directory.
std::string defaultWindir() {
  if (const char *env = std::getenv("CV_WINDIR"); env && *env) return env;
  const char *home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/cvhost";
}

// A directory that already exists is a success. Only a permission error is told apart; any other
// failure, such as a plain file standing at that path, is reported as SRVERR_NOTFOUND.
uint16_t makeDirectory(const std::string &dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec))
    return ec == std::errc::permission_denied ? SRVERR_ACCESS : SRVERR_NOTFOUND;
  return SRV_OK;
}

// Purely textual after the current directory is put in front: "a/../b" becomes "<current>/b", the
// path need not exist and symbolic links are not resolved. If the current directory cannot be
// determined, the text comes back unchanged.
std::string absolute(const std::string &dir) {
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  return ec ? dir : p.lexically_normal().string();
}

class Host final : public CvHost {
 public:
  Host() {
    session_ = SrvDefaultSession();
    // The previous hook is kept so that the destructor can put it back; the hook holds a raw
    // pointer to this object and must not outlive it.
    old_ = SrvSetErrorDisplay(&Host::display, this);
  }
  ~Host() override {
    // The frame goes first, while the session's error display still points to a live Host.
    frame_.reset();
    SrvSetErrorDisplay(old_.display, old_.user);
  }

  // Filled by cvHostMain while it parses. The frame takes its copy of verbose when it is created,
  // so a later change does not reach it.
  CvHostOptions opts;

  const CvHostOptions &options() const override { return opts; }
  const std::string &workdir() const override { return workdir_; }
  const std::string &windir() const override { return windir_; }

  CvFrame &frame() override {
    if (!frame_) {
      frame_ = std::make_unique<CvFrame>(session_, windir_ + "/CVHOST.INI", workdir_, opts.verbose);
      // A failed creation is only noted under --verbose and the frame object is still returned, so
      // callers get a reference in either case.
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
  void outAnsi(const char *text) override { out(cvToUtf8(text ? text : "")); }
  void note(const std::string &text) override {
    if (opts.verbose) std::fprintf(stderr, "%s\n", text.c_str());
  }
  // Prints the code's text directly, without queueing an error, so the count behind
  // showPendingErrors is not affected.
  int fail(uint16_t code, const std::string &detail) override {
    char text[512];
    SrvErrorText(code, text, sizeof text);
    printError(code, text, detail);
    return CV_EXIT_FAILURE;
  }
  int showPendingErrors() override {
    // The count restarts here and display() raises it for each error shown, so the result speaks
    // of this call alone and not of errors printed earlier.
    shown_ = 0;
    SrvErrorShow(session_, 0);
    return shown_ ? CV_EXIT_FAILURE : CV_EXIT_OK;
  }
  int usage(const std::string &text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return CV_EXIT_USAGE;
  }
  uint16_t setWorkdir(const std::string &dir) override {
    std::string abs = absolute(dir);
    if (uint16_t rc = makeDirectory(abs)) return rc;
    // The members, the session and an existing frame are updated only after the process has
    // changed directory; on an early return they all keep the old one.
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
  // The Windows directory is made only when something is written to it.
  void useWindir(const std::string &dir) { windir_ = absolute(dir); }
  // Neither creates the directory nor changes into it, which suits the case where it is already
  // the current one.
  void useWorkdir(const std::string &dir) {
    workdir_ = absolute(dir);
    SrvSetWorkingDirectory(session_, cvToAnsi(workdir_).c_str());
  }

 private:
  static uint16_t display(void *user, SRVERRCTX *, uint16_t code, uint16_t, const char *text, uint16_t) {
    auto *self = static_cast<Host *>(user);
    ++self->shown_;
    self->printError(code, text, {});
    return 1;
  }
  void printError(uint16_t code, const char *ansiText, const std::string &detail) {
    std::string line = "Fehler 0x";
    char hex[8];
    // At least four digits, so code 0x2A prints as "Fehler 0x002A: ...". A uint16_t never needs
    // more than four, which fits the buffer.
    std::snprintf(hex, sizeof hex, "%04X", code);
    line += hex;
    line += ": " + cvToUtf8(ansiText ? ansiText : "");
    if (!detail.empty()) line += " (" + detail + ")";
    CvProgressEnd();
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  SRVSESSION *session_;
  SRVERRDISPLAYHOOK old_{};
  std::unique_ptr<CvFrame> frame_;
  std::string workdir_;
  std::string windir_;
  int shown_ = 0;
};

void printHelp() {
  std::fputs(kUsage, stdout);
  std::fputs("\nBefehle:\n", stdout);
  size_t width = 0;
  for (const CvCommandInfo &c : cvCommands()) width = std::max(width, c.name.size());
  for (const CvCommandInfo &c : cvCommands())
    std::printf("  %-*s  %s\n", int(width), c.name.c_str(), c.summary.c_str());
}

} // namespace

int cvHostMain(int argc, char **argv) {
  Host host;
  std::vector<std::string> rest;
  bool help = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (optionsEnded) {
      rest.push_back(a);
      continue;
    }
    // Accepts "--name value" and "--name=value". Returns 1 when the option was taken, 0 when the
    // argument is something else and -1 when the value is missing. The separate form advances i,
    // so the outer loop does not see the value again.
    auto value = [&](const char *name, std::string &into) -> int {
      std::string n = name;
      if (a == n) {
        if (i + 1 >= argc) return -1;
        into = argv[++i];
        return 1;
      }
      if (a.rfind(n + "=", 0) == 0) {
        into = a.substr(n.size() + 1);
        return 1;
      }
      return 0;
    };
    int got = 0;
    for (auto [name, field] : {std::pair<const char *, std::string *>{"--workdir", &host.opts.workdir},
                               {"--answers", &host.opts.answers},
                               {"--screenshot-dir", &host.opts.screenshotDir},
                               {"--print-pdf", &host.opts.printPdf}}) {
      got = value(name, *field);
      if (got < 0) return host.usage(std::string("Option ") + name + " braucht einen Wert.");
      if (got) break;
    }
    if (got) continue;
    // Global options are also taken after the command word, but --help counts only before it;
    // later it is passed on to the command. Anything after "--" goes through untouched.
    if (a == "--verbose" || a == "-v")
      host.opts.verbose = true;
    else if ((a == "--help" || a == "-h") && rest.empty())
      help = true;
    else if (a == "--")
      optionsEnded = true;
    else
      rest.push_back(a);
  }

  // Files named by options are taken from where the user typed them,
  // before the run moves into its working directory.
  for (std::string *path : {&host.opts.answers, &host.opts.screenshotDir, &host.opts.printPdf})
    if (!path->empty()) *path = absolute(*path);
  if (!host.opts.answers.empty()) {
    // A weak function that was not linked has a null address, hence the test before the call.
    // Missing answer support ends the run, whereas the screenshot and PDF options are skipped
    // silently.
    if (!&CvInstallAnswerFile || !CvInstallAnswerFile(host.opts.answers.c_str()))
      return host.usage("Die Antwortdatei kann nicht verwendet werden: " + host.opts.answers);
  }
  if (!host.opts.screenshotDir.empty() && &CvSetScreenshotDir)
    CvSetScreenshotDir(host.opts.screenshotDir.c_str());
  if (!host.opts.printPdf.empty() && &CvSetPrintPdfFile) CvSetPrintPdfFile(host.opts.printPdf.c_str());

  // The host's own dialog classes (push button, thermometer) that the
  // libraries' dialog templates name.
  if (&CvRegisterHostClasses) CvRegisterHostClasses(GetModuleHandle(nullptr));

  host.opts.windir = defaultWindir();
  host.useWindir(host.opts.windir);
  if (!host.opts.workdir.empty()) {
    std::error_code ec;
    // Only the demo command may name a directory that does not exist yet; it is then left for
    // later, and no working directory is set here.
    if (!fs::is_directory(host.opts.workdir, ec) && !(rest.size() && rest[0] == "demo"))
      return host.fail(SRVERR_NOTFOUND, host.opts.workdir);
    if (fs::is_directory(host.opts.workdir, ec)) {
      if (uint16_t rc = host.setWorkdir(host.opts.workdir)) return host.fail(rc, host.opts.workdir);
    }
  } else {
    std::error_code ec;
    host.useWorkdir(fs::current_path(ec).string());
  }

  if (help || rest.empty() || rest[0] == "help") {
    printHelp();
    // Help that was asked for is a success; an empty command line prints the same text but returns
    // the usage code.
    return help || !rest.empty() ? CV_EXIT_OK : CV_EXIT_USAGE;
  }
  size_t used = 0;
  const CvCommandInfo *cmd = cvFindCommand(rest, &used);
  if (!cmd) {
    // A family name alone ("table") lists the commands of the family.
    std::string family;
    // The added space keeps the match to whole words: "form" finds "form x" but not "format x".
    for (const CvCommandInfo &c : cvCommands())
      if (c.name.rfind(rest[0] + " ", 0) == 0) family += "\n  " + c.name + "  " + c.summary;
    if (!family.empty()) return host.usage("Befehle zu " + rest[0] + ":" + family);
    return host.usage("Unbekannter Befehl: " + rest[0] + " (cvhost --help zeigt die Befehle)");
  }
  // used is the number of words in the command's name; with a two-word name, three words typed
  // leave one argument.
  std::vector<std::string> args(rest.begin() + std::ptrdiff_t(used), rest.end());
  int rc = cmd->fn(host, args);
  CvProgressEnd();
  // Errors still pending after the command reach the user now.
  if (host.showPendingErrors() != CV_EXIT_OK && rc == CV_EXIT_OK) rc = CV_EXIT_FAILURE;
  std::fflush(stdout);
  return rc;
}
