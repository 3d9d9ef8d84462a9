/*
 * cvhost/args.h - the one argument parser of the cvhost program.
 *
 * A command states its options and operands once, declaratively; the
 * parser (getopt_long underneath) takes every option as "--opt=value" or
 * "--opt value" (and "-x value" where a letter is given), anywhere on the
 * line up to "--", checks the values and the number of operands, and
 * writes the usage line and --help text from the same statement:
 *
 *   CV_HOST_COMMAND_SPEC("table create", "Tabelle anlegen", cmdCreate,
 *                        {.operands = "TABELLE NAME:TYP...", .min = 2, .max = CV_ANY,
 *                         .options = {cvInteger("key", "N", 0, 16, "die ersten N Felder als Schlüssel"),
 *                                     cvChoice("kind", "native|dbase", "Art der Tabelle")}});
 *
 *   int cmdCreate(CvHost &host, const CvArgs &args);
 *   args.operand(0), args.has("kind"), args.get("kind", "native"), args.integer("key", 0)
 *
 * Errors of the command line (an unknown option, a missing or wrong value,
 * too few or too many operands) never reach the command: the host prints
 * the error, the usage line and a hint to --help on stderr and ends with
 * exit code 2.
 */
#ifndef CV_HOST_ARGS_H
#define CV_HOST_ARGS_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

/* Any number of operands (CvCommandSpec::max). */
#define CV_ANY (static_cast<size_t>(-1))

enum class CvOptKind {
  Flag,    /* no value */
  Text,    /* any value */
  Integer, /* a decimal integer in [lo, hi] */
  Choice,  /* one of the words of value ("native|dbase") */
};

struct CvOption {
  std::string name; /* long name without "--" */
  CvOptKind kind = CvOptKind::Flag;
  std::string value; /* the value's placeholder in help ("N", "DATEI"); Choice: the words, '|'-separated */
  std::string help;  /* one line for --help (UTF-8) */
  long long lo = 0;  /* Integer: range */
  long long hi = 0;
  char letter = 0;     /* short form (-v), 0 for none */
  bool repeat = false; /* may be given several times; every value is kept */
  bool required = false;
};

inline CvOption cvFlag(std::string name, std::string help) {
  return {std::move(name), CvOptKind::Flag, {}, std::move(help)};
}
inline CvOption cvText(std::string name, std::string placeholder, std::string help) {
  return {std::move(name), CvOptKind::Text, std::move(placeholder), std::move(help)};
}
inline CvOption cvInteger(std::string name, std::string placeholder, long long lo, long long hi,
                          std::string help) {
  return {std::move(name), CvOptKind::Integer, std::move(placeholder), std::move(help), lo, hi};
}
inline CvOption cvChoice(std::string name, std::string words, std::string help) {
  return {std::move(name), CvOptKind::Choice, std::move(words), std::move(help)};
}
/* Modifiers: cvRepeat(cvText(...)), cvRequired(...), cvLetter(..., 'v'). */
inline CvOption cvRepeat(CvOption o) {
  o.repeat = true;
  return o;
}
inline CvOption cvRequired(CvOption o) {
  o.required = true;
  return o;
}
inline CvOption cvLetter(CvOption o, char letter) {
  o.letter = letter;
  return o;
}

/* What a command takes. */
struct CvCommandSpec {
  std::string operands; /* the operands as the usage line shows them: "TABELLE DATEI" */
  size_t min = 0;       /* number of operands */
  size_t max = 0;       /* CV_ANY: no limit */
  std::vector<CvOption> options;
  std::string details; /* further lines for --help (UTF-8), may be empty */
};

/* A parsed command line. Values are the UTF-8 text the user typed. */
class CvArgs {
 public:
  const std::vector<std::string> &operands() const { return operands_; }
  const std::string &operand(size_t i) const;
  size_t count() const { return operands_.size(); }

  bool has(const std::string &name) const { return values_.count(name) != 0; }
  /* The value given last, or fallback when the option is not given. */
  std::string get(const std::string &name, const std::string &fallback = std::string()) const;
  /* Every value in the order given (repeatable options). */
  std::vector<std::string> all(const std::string &name) const;
  /* An Integer option's value (checked by the parser), or fallback. */
  long long integer(const std::string &name, long long fallback = 0) const;

  /* Filled by the parser. */
  void addOperand(std::string s) { operands_.push_back(std::move(s)); }
  void addValue(const std::string &name, std::string value) { values_[name].push_back(std::move(value)); }

 private:
  std::vector<std::string> operands_;
  std::map<std::string, std::vector<std::string>> values_;
};

/* Parses words (the arguments after the command's name) against options.
 * stopAtOperand: the first operand and everything after it are operands
 * (for the options before a command's name). Answers false with a
 * German message (without the usage line) on a wrong command line. The
 * operand count is not checked here (cvCheckOperands). */
bool cvParseArgs(const std::vector<CvOption> &options, const std::vector<std::string> &words,
                 bool stopAtOperand, CvArgs *out, std::string *error);
/* Checks the number of operands and the required options of a spec. */
bool cvCheckArgs(const CvCommandSpec &spec, const CvArgs &args, std::string *error);

/* "[--key N] [--kind native|dbase] TABELLE NAME:TYP..." */
std::string cvSynopsis(const CvCommandSpec &spec);
/* The option lines of --help, one per option, aligned. */
std::string cvOptionHelp(const std::vector<CvOption> &options);

#endif /* CV_HOST_ARGS_H */
