// cvhost ini get SECTION KEY, ini set SECTION KEY [VALUE]: reads and writes WIN.INI in the
// Windows directory ($CV_WINDIR) through the profile functions, with
// Windows' rules (case-blind sections and keys, first match wins). "set"
// without a value removes the key.
#include <cvhost/command.h>

#include <windows.h>

#include <cstring>

namespace {

const char kMissing[] = "\x01<missing>\x01";

// The operands in 1252, the text of WIN.INI; false (after the usage
// message) when one holds a character 1252 lacks, which would be stored
// as '?'.
bool ansiOperands(CvHost &host, const CvArgs &args, std::vector<std::string> *out, int *rc) {
  static const char *what[] = {"ABSCHNITT", "SCHLÜSSEL", "WERT"};
  for (size_t i = 0; i < args.count(); ++i) {
    std::string problem;
    if (!cvCheckText(1252, args.operand(i), &problem)) {
      *rc = host.wrongArgs(std::string(what[i < 3 ? i : 2]) + ": " + problem);
      return false;
    }
    out->push_back(cvToAnsi(args.operand(i)));
  }
  return true;
}

int runGet(CvHost &host, const CvArgs &args) {
  std::vector<std::string> ansi;
  if (int rc = 0; !ansiOperands(host, args, &ansi, &rc)) return rc;
  const std::string &section = ansi[0], &key = ansi[1];
  char buf[4096];
  GetProfileString(section.c_str(), key.c_str(), kMissing, buf, sizeof buf);
  if (std::strcmp(buf, kMissing) == 0) {
    std::fprintf(stderr, "[%s] %s ist in WIN.INI nicht eingetragen.\n", args.operand(0).c_str(),
                 args.operand(1).c_str());
    return CV_EXIT_FAILURE;
  }
  host.outAnsi(buf);
  return CV_EXIT_OK;
}

int runSet(CvHost &host, const CvArgs &args) {
  std::vector<std::string> ansi;
  if (int rc = 0; !ansiOperands(host, args, &ansi, &rc)) return rc;
  const std::string &section = ansi[0], &key = ansi[1];
  // Make sure the Windows directory exists before the first write.
  if (uint16_t rc = host.setWindir(host.windir())) return host.fail(rc, host.windir());
  bool remove = args.count() < 3;
  std::string value = remove ? std::string() : ansi[2];
  if (!WriteProfileString(section.c_str(), key.c_str(), remove ? nullptr : value.c_str()))
    return host.fail(SRVERR_WRITE, host.windir() + "/WIN.INI");
  return CV_EXIT_OK;
}

// Demo: a value written to WIN.INI reads back, also under other letter case.
int demoIni(CvHost &host) {
  if (uint16_t rc = host.setWindir(host.windir())) return host.fail(rc, host.windir());
  std::string key = cvToAnsi("Begrüßung"), otherCase = cvToAnsi("BEGRÜßUNG");
  if (!WriteProfileString("Demo", key.c_str(), "Guten Tag")) return host.fail(SRVERR_WRITE, "WIN.INI");
  char buf[256];
  GetProfileString("DEMO", otherCase.c_str(), "", buf, sizeof buf);
  host.out("  [Demo] Begrüßung = " + cvToUtf8(buf));
  return std::strcmp(buf, "Guten Tag") == 0 ? CV_EXIT_OK : host.fail(SRVERR_FAILED, "WIN.INI");
}

} // namespace

CV_HOST_COMMAND_SPEC("ini get", "einen Eintrag aus WIN.INI lesen", runGet,
                     {.operands = "ABSCHNITT SCHLÜSSEL", .min = 2, .max = 2});
CV_HOST_COMMAND_SPEC("ini set", "einen Eintrag in WIN.INI schreiben, ohne WERT entfernen", runSet,
                     {.operands = "ABSCHNITT SCHLÜSSEL [WERT]", .min = 2, .max = 3});
CV_DEMO_STEP(10, "WIN.INI schreiben und wieder lesen", demoIni);
