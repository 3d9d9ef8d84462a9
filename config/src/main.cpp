// kavrocfg - the engine configuration utility.
//
//   kavrocfg [--answers FILE] [--screenshot-dir DIR] [CONFIGFILE]
//
// Runs headless on the Windows layer: dialogs, message boxes and file
// dialogs are answered by the answer script (docs/answers.md) or take their
// defaults; --screenshot-dir keeps a PNG of each window when it is shown and
// when it closes, and each page a menu command of the script shows as
// kavrocfg_<tab>.png.  Menu commands come from the script's menu lines
// ("menu \"Seiten|Aliase\""), one at each idle moment.  With CONFIGFILE the utility opens that file after the
// engine's active configuration, as its Open command does.  Every message
// box and error box shown is printed on stderr.  Exit code 0 after a normal
// end, 2 for wrong arguments, else the status of the last run.
#include "app.h"
#include "whelpers.h"

#include <cvmodule.h>
#include <windows.h>
#include <win/cp1252.h>

#include <cstdio>
#include <cstring>
#include <string>

/* The bitmap helpers, exported by name for the owner-drawn controls. */
static const CvExport kExports[] = {
    {0, "ColorChange", reinterpret_cast<void *>(&ColorChange)},
    {0, "TransparentBlt", reinterpret_cast<void *>(&TransparentBlt)},
};
CV_MODULE("KAVROCFG", kExports);

namespace {

int usage() {
  std::fprintf(stderr,
               "Aufruf: kavrocfg [--answers DATEI] [--screenshot-dir VERZEICHNIS] [KONFIGURATIONSDATEI]\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  std::string answers, shots, file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--answers" || a == "--screenshot-dir") && i + 1 < argc) {
      (a == "--answers" ? answers : shots) = argv[++i];
    } else if (a.rfind("--", 0) == 0 || !file.empty()) {
      return usage();
    } else {
      file = a;
    }
  }
  if (!answers.empty() && !CvInstallAnswerFile(answers.c_str())) return 2;
  if (!shots.empty()) CvSetScreenshotDir(shots.c_str());
  int status = RunConfigApp(file, !answers.empty(), shots);
  // The log's texts are 1252; the terminal reads UTF-8.
  for (const std::string &line : CvUiLog()) std::fprintf(stderr, "%s\n", cvcp::Cp1252ToUtf8(line).c_str());
  return status;
}
