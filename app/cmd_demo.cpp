// cvhost demo: prepares a sample working directory (./cvdemo, or the one
// --workdir names) with its own Windows directory inside it unless
// CV_WINDIR is set, then runs every registered demo step in order and
// prints a title and a result per step. The exit code is 0 only when every
// step succeeded.
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include <cstdlib>
#include <string>

namespace {

int runDemo(CvHost &host, const CvArgs &) {
  // The demo replaces its own sample files when it runs again.
  cvConfirmQuestions(true);
  std::string dir = host.options().workdir.empty() ? std::string("cvdemo") : host.options().workdir;
  if (uint16_t rc = host.setWorkdir(dir)) return host.fail(rc, dir);
  const char *env = std::getenv("CV_WINDIR");
  if (!env || !*env) {
    if (uint16_t rc = host.setWindir(host.workdir() + "/windows")) return host.fail(rc, host.workdir());
  } else if (uint16_t rc = host.setWindir(env)) {
    return host.fail(rc, env);
  }
  host.out("Demo im Arbeitsverzeichnis " + host.workdir() + " (WIN.INI in " + host.windir() + ")");

  std::vector<CvDemoStepInfo> steps = cvDemoSteps();
  int failed = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    host.out("[" + std::to_string(i + 1) + "/" + std::to_string(steps.size()) + "] " + steps[i].title);
    int rc = steps[i].fn(host);
    if (host.showPendingErrors() != CV_EXIT_OK && rc == CV_EXIT_OK) rc = CV_EXIT_FAILURE;
    host.out(rc == CV_EXIT_OK ? "  ok" : "  FEHLER (Ergebnis " + std::to_string(rc) + ")");
    if (rc != CV_EXIT_OK) ++failed;
  }
  host.out(failed ? std::to_string(failed) + " von " + std::to_string(steps.size()) +
                        " Schritten fehlgeschlagen."
                  : "Alle " + std::to_string(steps.size()) + " Schritte erfolgreich.");
  return failed ? CV_EXIT_FAILURE : CV_EXIT_OK;
}

// Demo: the frame window answers a library's setting requests from the host
// profile, as the forms engine asks for "ScrollBarsInForms".
int demoFrame(CvHost &host) {
  CvFrame &frame = host.frame();
  if (!frame.hwnd()) return host.fail(SRVERR_FAILED, "Rahmenfenster");
  HostSetting write{"Properties", "ScrollBarsInForms", const_cast<char *>("True"), 0};
  if (!SendMessage(frame.hwnd(), HM_WRITESETTING, 0, reinterpret_cast<LPARAM>(&write)))
    return host.fail(SRVERR_WRITE, frame.profile());
  HostSetting read{"properties", "scrollbarsinforms", nullptr, 0};
  LRESULT found = SendMessage(frame.hwnd(), HM_READSETTING, 0, reinterpret_cast<LPARAM>(&read));
  std::string value = read.value ? read.value : "";
  SrvFree(read.value);
  host.out("  HM_READSETTING [Properties] ScrollBarsInForms = " + value);
  HostSetting missing{"Properties", "GibtEsNicht", nullptr, 0};
  LRESULT none = SendMessage(frame.hwnd(), HM_READSETTING, 0, reinterpret_cast<LPARAM>(&missing));
  host.out(std::string("  fehlender Eintrag: ") +
           (none == 0 && !missing.value ? "nicht gefunden" : "FALSCH"));
  return found && value == "True" && none == 0 ? CV_EXIT_OK : host.fail(SRVERR_FAILED, "HM_READSETTING");
}

// Demo: German display formats of the host runtime.
int demoFormats(CvHost &host) {
  char date[64], number[64], money[64], stamp[64];
  int32_t day = SrvDayFromDate(2000, 2, 29);
  SrvFormatDate(date, 0, day, SRVFMT_DEFAULT);
  SrvFormatNumber(number, 0, 1234567.89, SRVFMT_NUMBER);
  SrvFormatNumber(money, 0, 1234.5, SRVFMT_MONEY);
  SrvFormatTimestamp(stamp, 0, day * SRV_MS_PER_DAY + 13.5 * 3600000, SRVFMT_TIMESTAMP);
  host.out("  Datum " + cvToUtf8(date) + " (Tag " + std::to_string(day) + "), Zahl " + cvToUtf8(number) +
           ", Betrag " + cvToUtf8(money) + ", Zeitstempel " + cvToUtf8(stamp));
  int32_t back = 0;
  return SrvParseDate(date, SRVFMT_DEFAULT, &back) == SRV_OK && back == day ? CV_EXIT_OK
                                                                            : host.fail(SRVERR_BADDATE, date);
}

} // namespace

CV_HOST_COMMAND_SPEC("demo",
                     "die Hauptaufgabe an einem Beispiel-Arbeitsverzeichnis vorführen (Standard ./cvdemo)",
                     runDemo,
                     {.details = "Mit --workdir DIR läuft die Vorführung in DIR (wird angelegt).\n"});
CV_DEMO_STEP(11, "Rahmenfenster: Einstellungen über HM_WRITESETTING und HM_READSETTING", demoFrame);
CV_DEMO_STEP(12, "Anzeigeformate: Datum, Zahl, Betrag, Zeitstempel", demoFormats);
