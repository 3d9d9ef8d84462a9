// Message boxes in a cvhost run. Nobody may be there to answer, so every
// box is printed on stderr with its title, text, buttons and answer (also
// when the answer script answers it), and a question is answered by the
// script, by --yes (the default button), or else so that no data is lost:
// a warning's question gets its declining button and the command ends
// with exit code 1, naming the question. A wrong script line (a button the
// box does not have) declines too; the host then ends with exit code 2.
#include "questions.h"

#include <cvhost/command.h>
#include <cvhost/progress.h>

#include <algorithm>
#include <cstdio>

namespace {

bool warning(UINT style) {
  UINT icon = style & MB_ICONMASK;
  return icon == MB_ICONEXCLAMATION || icon == MB_ICONHAND;
}

bool goesAhead(int id) { return id == IDOK || id == IDYES || id == IDRETRY || id == IDIGNORE; }

std::string buttonName(int id) {
  switch (id) {
  case IDOK: return "OK";
  case IDCANCEL: return "Abbrechen";
  case IDABORT: return "Abbruch";
  case IDRETRY: return "Wiederholen";
  case IDIGNORE: return "Ignorieren";
  case IDYES: return "Ja";
  case IDNO: return "Nein";
  default: return std::to_string(id);
  }
}

std::vector<std::string> &declined() {
  static std::vector<std::string> v;
  return v;
}

bool g_yes = false;
std::function<int(const CvMessageBoxInfo &)> g_script;

int answerBox(const CvMessageBoxInfo &info) {
  int scripted = g_script ? g_script(info) : 0;
  CvBoxAnswerBy by;
  int answer = cvDecideBox(info, scripted, g_yes, &by);
  CvProgressEnd();
  std::fprintf(stderr, "%s\n", cvBoxLine(info, answer, by).c_str());
  if (by == CvBoxAnswerBy::Declined) declined().push_back(cvToUtf8(info.text));
  return answer;
}

} // namespace

int cvDecideBox(const CvMessageBoxInfo &info, int scriptAnswer, bool yes, CvBoxAnswerBy *by) {
  std::vector<int> buttons = CvMessageBoxButtons(info.style);
  if (scriptAnswer == CV_DRIVER_SCRIPT_ERROR) {
    *by = CvBoxAnswerBy::Broken;
    return CvMessageBoxDeclineId(info.style);
  }
  if (std::find(buttons.begin(), buttons.end(), scriptAnswer) != buttons.end()) {
    *by = CvBoxAnswerBy::Script;
    return scriptAnswer;
  }
  if (yes) {
    *by = CvBoxAnswerBy::Yes;
    return info.defaultId;
  }
  bool risky = warning(info.style) && (buttons.size() == 1 || goesAhead(info.defaultId));
  *by = risky ? CvBoxAnswerBy::Declined : CvBoxAnswerBy::Default;
  return risky ? CvMessageBoxDeclineId(info.style) : info.defaultId;
}

std::string cvBoxLine(const CvMessageBoxInfo &info, int answer, CvBoxAnswerBy by) {
  std::string buttons;
  for (int id : CvMessageBoxButtons(info.style)) buttons += (buttons.empty() ? "" : "|") + buttonName(id);
  std::string text = cvToUtf8(info.text);
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 3) text.replace(at, 1, "\n  ");
  std::string line = cvToUtf8(info.caption) + ": " + text + " [" + buttons + "] -> " + buttonName(answer);
  switch (by) {
  case CvBoxAnswerBy::Script: line += " (Antwortdatei)"; break;
  case CvBoxAnswerBy::Yes: line += " (--yes)"; break;
  case CvBoxAnswerBy::Default: break;
  case CvBoxAnswerBy::Declined: line += " (ohne Antwort: nicht bestätigt)"; break;
  case CvBoxAnswerBy::Broken: line += " (Fehler in der Antwortdatei)"; break;
  }
  return line;
}

void cvInstallBoxRules(bool yes) {
  g_yes = yes;
  CvDialogDriver d = CvCurrentDialogDriver();
  g_script = d.messageBox;
  d.messageBox = answerBox;
  CvInstallDialogDriver(d);
}

const std::vector<std::string> &cvDeclinedBoxes() { return declined(); }

void cvConfirmQuestions(bool yes) { g_yes = yes; }

bool cvUseAnswerScript(const std::string &path) {
  if (!CvInstallAnswerFile(path.c_str())) return false;
  cvInstallBoxRules(g_yes);
  return true;
}

int cvScriptError(const std::string &script, int line, const std::string &what) {
  std::fprintf(stderr, "answers: %s:%d: %s\n", script.c_str(), line, what.c_str());
  return CV_EXIT_USAGE;
}
