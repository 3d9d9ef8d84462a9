/*
 * cvhost/command.h - how a subsystem adds commands and demo steps to the
 * cvhost program.
 *
 * A command lives in a file app/cmd_<name>.cpp, compiled straight into
 * the cvhost program (not into a library, so nothing is dropped by the
 * linker), and registers itself at start-up with the options and operands
 * it takes (cvhost/args.h):
 *
 *   static int runGet(CvHost &host, const CvArgs &args);
 *   CV_HOST_COMMAND_SPEC("ini get", "einen Eintrag aus WIN.INI lesen", runGet,
 *                        {.operands = "ABSCHNITT SCHLÜSSEL", .min = 2, .max = 2});
 *
 * The host parses the command line against that statement before the
 * command runs, answers --help for it, and refuses a wrong line with the
 * usage line and exit code 2. The older form, whose function takes the
 * words as they stand and checks them itself, still works:
 *
 *   static int runIni(CvHost& host, const std::vector<std::string>& args);
 *   CV_HOST_COMMAND("ini", "WIN.INI lesen und schreiben: ini get|set ...", runIni);
 *
 * The name may have several words ("table edit"): the command line picks
 * the registered name with the most words that match its first arguments,
 * so "table edit" and "table" can be registered by different files; the
 * first word of a multi-word name is its family (`cvhost table --help`
 * lists it). args holds the arguments after the name's words; global
 * options (--workdir and the others) are already taken out.
 *
 * A demo step runs as part of `cvhost demo`, in ascending order (equal
 * orders run in the order of their titles):
 *
 *   static int demoIni(CvHost& host);   // 0 on success
 *   CV_DEMO_STEP(100, "WIN.INI schreiben und lesen", demoIni);
 *
 * Exit codes: CV_EXIT_OK, CV_EXIT_FAILURE (the operation failed; its
 * German message with the code has been printed), CV_EXIT_USAGE (wrong
 * arguments).
 */
#ifndef CV_HOST_COMMAND_H
#define CV_HOST_COMMAND_H

#include <cvhost/args.h>
#include <srv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#define CV_EXIT_OK      0
#define CV_EXIT_FAILURE 1
#define CV_EXIT_USAGE   2

/* Global options of the command line, parsed before the command runs and
 * kept for the layers that use them. */
struct CvHostOptions {
  std::string workdir;       /* --workdir DIR; empty: the current directory */
  std::string windir;        /* $CV_WINDIR, else ~/.config/cvhost */
  std::string answers;       /* --answers FILE: dialog driver answers */
  std::string screenshotDir; /* --screenshot-dir DIR */
  std::string printPdf;      /* --print-pdf FILE */
  bool verbose = false;      /* --verbose: status texts on stderr */
  bool yes = false;          /* --yes: questions take their default button */
};

/* Questions of the system's message boxes from now on take their default
 * button, as with --yes (the demo, which replaces its own sample files). */
void cvConfirmQuestions(bool yes);

/* A command's own answer script (cvhost form design --script): installed
 * as --answers is, its boxes printed and decided by the same rules. False
 * (the reason printed) when the script cannot be read. */
bool cvUseAnswerScript(const std::string &path);

/* A line of a script that cannot be carried out: prints
 * "answers: SCRIPT:LINE: WHAT" on stderr and answers CV_EXIT_USAGE. */
int cvScriptError(const std::string &script, int line, const std::string &what);

/* The options every command takes (before or after its name). */
const std::vector<CvOption> &cvGlobalOptions();

class CvFrame;

/* The context a command runs in. */
class CvHost {
 public:
  virtual ~CvHost() = default;

  virtual const CvHostOptions &options() const = 0;
  /* Working directory (absolute) and Windows directory of this run. */
  virtual const std::string &workdir() const = 0;
  virtual const std::string &windir() const = 0;
  /* The host frame window (created on first use) and its session. */
  virtual CvFrame &frame() = 0;
  virtual HWND frameWindow() = 0;
  virtual SRVSESSION *session() = 0;

  /* Output. Texts given as std::string are UTF-8; "Ansi" texts are 1252
     * bytes of the system (converted to UTF-8 here). */
  virtual void out(const std::string &text) = 0; /* stdout, a line */
  /* stdout, text of whole lines (each with its '\n') as it is: bulk output
   * (a table dump) in large pieces. */
  virtual void outLines(const std::string &text);
  virtual void outAnsi(const char *text) = 0;     /* stdout, a line */
  virtual void note(const std::string &text) = 0; /* stderr when --verbose */
  /* Prints "Fehler 0xCODE: <German text>" (and the detail, if any) on
     * stderr; returns CV_EXIT_FAILURE. */
  virtual int fail(uint16_t code, const std::string &detail = std::string()) = 0;
  /* Shows the errors pending in the session (through the display that
     * prints them like fail) and answers CV_EXIT_FAILURE when any was
     * shown, else CV_EXIT_OK. */
  virtual int showPendingErrors() = 0;
  /* The number of error lines printed so far in this run (fail and the
     * error display together): a command can tell whether a failure it
     * met has been reported already. */
  virtual int errorsPrinted() const { return 0; }
  /* Errors printed from now on without a detail of their own name this
     * subject (a file being read or written); empty: none. */
  virtual void setErrorSubject(const std::string &subject) { (void)subject; }
  /* Prints a usage message on stderr; returns CV_EXIT_USAGE. */
  virtual int usage(const std::string &text) = 0;
  /* A wrong command line found by the command itself (a value the parser
     * cannot judge): prints the error, the command's usage line and the hint
     * to --help on stderr, as the parser does; returns CV_EXIT_USAGE. (A
     * host of a test may leave it to usage.) */
  virtual int wrongArgs(const std::string &error) { return usage(error); }

  /* Moves the run to another working directory (created when missing,
     * made current, set in the session) or Windows directory (created when
     * missing, exported as CV_WINDIR for the profile functions). Answer 0
     * or the runtime's error code. */
  virtual uint16_t setWorkdir(const std::string &dir) = 0;
  virtual uint16_t setWindir(const std::string &dir) = 0;
};

/* While it lives, errors printed without a detail of their own name the
 * subject (the file being read or written). */
class CvErrorSubject {
 public:
  CvErrorSubject(CvHost &host, const std::string &subject) : host_(host) { host_.setErrorSubject(subject); }
  ~CvErrorSubject() { host_.setErrorSubject({}); }
  CvErrorSubject(const CvErrorSubject &) = delete;
  CvErrorSubject &operator=(const CvErrorSubject &) = delete;

 private:
  CvHost &host_;
};

/* Conversions at the edge: UTF-8 of the terminal <-> a code page of the
 * system (1252 for its own texts, a table's language-driver page for the
 * table's text). Every byte converts, none is skipped; a character the page
 * lacks becomes '?' and sets *lossy. */
inline std::string cvFromCodePage(uint16_t codePage, const std::string &bytes) {
  std::string out(SrvCodePageToUtf8(codePage, bytes.data(), bytes.size(), nullptr, 0), '\0');
  SrvCodePageToUtf8(codePage, bytes.data(), bytes.size(), out.data(), out.size());
  return out;
}
inline std::string cvToCodePage(uint16_t codePage, const std::string &utf8, bool *lossy = nullptr) {
  int lost = 0;
  std::string out(SrvUtf8ToCodePage(codePage, utf8.data(), utf8.size(), nullptr, 0, nullptr), '\0');
  SrvUtf8ToCodePage(codePage, utf8.data(), utf8.size(), out.data(), out.size(), &lost);
  if (lossy && lost) *lossy = true;
  return out;
}
inline std::string cvToAnsi(const std::string &utf8) { return cvToCodePage(1252, utf8); }
inline std::string cvToUtf8(const std::string &ansi) { return cvFromCodePage(1252, ansi); }

/* One code page's text to and from UTF-8 through tables made once from the
 * conversions above: the same results, for text converted value by value
 * (a table's dump and load). */
class CvPageText {
 public:
  explicit CvPageText(uint16_t codePage);
  uint16_t codePage() const { return codePage_; }
  /* Appends the UTF-8 text of the page's bytes to *out. */
  void appendUtf8(const char *bytes, size_t length, std::string *out) const;
  /* The UTF-8 text of one byte. */
  std::string_view utf8Of(unsigned char b) const { return std::string_view(utf8_[b], utf8Length_[b]); }
  /* The page's bytes of UTF-8 text into *out; false with the message of
   * cvCheckText when the page lacks a character or the text is no UTF-8. */
  bool toPage(const std::string &utf8, std::string *out, std::string *problem) const;

 private:
  uint16_t codePage_;
  char utf8_[256][4]; /* each byte's character */
  uint8_t utf8Length_[256];
  std::vector<int16_t> byteOf_; /* code point (BMP) -> byte, -1 where the page has none */
};

/* The converter of a code page, made at its first use and kept. */
const CvPageText &cvPageText(uint16_t codePage);

/* Checks that UTF-8 text can be held in a code page: false, with the fault
 * in *problem (German, naming the character and its code point, or the
 * byte that is no UTF-8), when it cannot. Text that passes converts with
 * cvToCodePage without loss. */
bool cvCheckText(uint16_t codePage, const std::string &utf8, std::string *problem);
/* A name (file, table, directory) typed by the user, in 1252 for the
 * system; false with the message "Name „X“: ..." when 1252 cannot hold it. */
bool cvAnsiName(const std::string &utf8, std::string *ansi, std::string *error);

/* The whole of a regular file into *bytes (src/files.cpp); false when it is
 * missing, no regular file (a directory) or cannot be read to its end. */
bool cvReadWholeFile(const std::string &path, std::string *bytes);

typedef int (*CvCommandFn)(CvHost &host, const std::vector<std::string> &args);
typedef int (*CvCommandArgsFn)(CvHost &host, const CvArgs &args);
typedef int (*CvDemoFn)(CvHost &host);

struct CvCommandInfo {
  std::string name;              /* one or more words, separated by single spaces */
  std::string summary;           /* one line for --help (UTF-8) */
  CvCommandFn fn;                /* the older form: the words as they stand; or null */
  CvCommandArgsFn run = nullptr; /* with a spec: the parsed line */
  CvCommandSpec spec;            /* what run takes */
};

struct CvDemoStepInfo {
  int order;
  std::string title; /* UTF-8 */
  CvDemoFn fn;
};

/* Registry (in cvhostapp). Registration happens before main runs. */
bool cvRegisterCommand(const char *name, const char *summary, CvCommandFn fn);
bool cvRegisterCommandSpec(const char *name, const char *summary, CvCommandArgsFn fn, CvCommandSpec spec);
bool cvRegisterDemoStep(int order, const char *title, CvDemoFn fn);
/* Adds options (and further --help lines) to the command registered under
 * name, from another file: the options join the command's own on its first
 * lookup; an option it has already is kept once, the words of two choices
 * of one name are joined. (The classes of `form add`, cvhost/formadd.h.) */
bool cvExtendCommand(const char *name, std::vector<CvOption> options, const char *details = nullptr);
/* Commands sorted by name; demo steps in running order. */
std::vector<CvCommandInfo> cvCommands();
std::vector<CvDemoStepInfo> cvDemoSteps();
/* The command whose name matches the most leading words of args; *used
 * receives the number of words taken. Null when none matches. */
const CvCommandInfo *cvFindCommand(const std::vector<std::string> &args, size_t *used);

/* Runs the command named by the leading words with the rest as its
 * arguments, as the command line would (parsed against its spec; a wrong
 * line prints the usage and answers CV_EXIT_USAGE). Global options are not
 * taken here. For demo steps that run commands one after another. */
int cvRunCommand(CvHost &host, const std::vector<std::string> &words);
/* Runs commands one after another, each printed first as "  > words" the
 * way a user would type it; stops at the first that does not answer
 * CV_EXIT_OK and answers its code. */
int cvRunCommands(CvHost &host, const std::vector<std::vector<std::string>> &steps);

/* Work that every command needs done before it runs, registered by the
 * program's own files (the aliases of the engine's configuration handed to
 * the host runtime, so that all libraries resolve ":ALIAS:" alike): the
 * command line runs each after its set-up, in registration order. */
typedef void (*CvStartupFn)(CvHost &host);
bool cvRegisterStartup(CvStartupFn fn);
void cvRunStartups(CvHost &host);
/* Whether a name ":ALIAS:..." uses an alias of the configuration that has
 * no directory (an ODBC alias): such aliases are configuration only here. */
bool cvOdbcAlias(const std::string &name);

/* The folder a demo step writes its pictures to: the one CV_DOCS_DIR
 * names, else the working directory. */
std::string cvDemoPictureDir(CvHost &host);

#define CV_HOST_CONCAT2(a, b) a##b
#define CV_HOST_CONCAT(a, b)  CV_HOST_CONCAT2(a, b)

#define CV_HOST_COMMAND(name, summary, function)                                                             \
  static const bool CV_HOST_CONCAT(cvHostCommandRegistered_, __LINE__) __attribute__((used)) =               \
      cvRegisterCommand((name), (summary), (function))

/* The statement of options and operands is the last argument, a braced
 * CvCommandSpec initialiser. */
#define CV_HOST_COMMAND_SPEC(name, summary, function, ...)                                                   \
  static const bool CV_HOST_CONCAT(cvHostCommandRegistered_, __LINE__) __attribute__((used)) =               \
      cvRegisterCommandSpec((name), (summary), (function), CvCommandSpec __VA_ARGS__)

#define CV_DEMO_STEP(order, title, function)                                                                 \
  static const bool CV_HOST_CONCAT(cvHostDemoRegistered_, __LINE__) __attribute__((used)) =                  \
      cvRegisterDemoStep((order), (title), (function))

#endif /* CV_HOST_COMMAND_H */
