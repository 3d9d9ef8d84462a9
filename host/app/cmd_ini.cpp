// cvhost ini get|set SECTION KEY [VALUE]: reads and writes WIN.INI in the
// Windows directory ($CV_WINDIR) through the profile functions, with
// Windows' rules (case-blind sections and keys, first match wins). "set"
// without a value removes the key.
#include <cvhost/command.h>

#include <windows.h>

#include <cstring>

namespace {

const char kUsage[] =
    "Aufruf: cvhost ini get ABSCHNITT SCHLÜSSEL | cvhost ini set ABSCHNITT SCHLÜSSEL [WERT]";
const char kMissing[] = "\x01<missing>\x01";

int runIni(CvHost &host, const std::vector<std::string> &args) {
  if (args.size() < 3) return host.usage(kUsage);
  std::string section = cvToAnsi(args[1]);
  std::string key = cvToAnsi(args[2]);
  if (args[0] == "get" && args.size() == 3) {
    char buf[4096];
    GetProfileString(section.c_str(), key.c_str(), kMissing, buf, sizeof buf);
    if (std::strcmp(buf, kMissing) == 0) {
      std::fprintf(stderr, "[%s] %s ist in WIN.INI nicht eingetragen.\n", args[1].c_str(), args[2].c_str());
      return CV_EXIT_FAILURE;
    }
    host.outAnsi(buf);
    return CV_EXIT_OK;
  }
  if (args[0] == "set" && args.size() <= 4) {
    // Make sure the Windows directory exists before the first write.
    if (uint16_t rc = host.setWindir(host.windir())) return host.fail(rc, host.windir());
    std::string value = args.size() == 4 ? cvToAnsi(args[3]) : std::string();
    if (!WriteProfileString(section.c_str(), key.c_str(), args.size() == 4 ? value.c_str() : nullptr))
      return host.fail(SRVERR_WRITE, host.windir() + "/WIN.INI");
    return CV_EXIT_OK;
  }
  return host.usage(kUsage);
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

CV_HOST_COMMAND(
    "ini", "WIN.INI lesen und schreiben: ini get ABSCHNITT SCHLÜSSEL | ini set ABSCHNITT SCHLÜSSEL [WERT]",
    runIni);
CV_DEMO_STEP(10, "WIN.INI schreiben und wieder lesen", demoIni);
