// Message boxes in a cvhost run (questions.cpp): every box is printed on
// stderr, and a question nobody answers keeps the data.
#ifndef CV_HOST_QUESTIONS_H
#define CV_HOST_QUESTIONS_H

#include <windows.h>

#include <string>
#include <vector>

/* Who gave a box its answer. */
enum class CvBoxAnswerBy {
  Script,   /* a line of the answer script */
  Yes,      /* --yes: the default button */
  Default,  /* nobody, and the default button risks nothing */
  Declined, /* nobody: a warning's question declined, or a warning nobody saw */
  Broken,   /* the script named a button the box lacks: declined */
};

/* The answer of a box. scriptAnswer is what the script's driver answered
 * (0: no line for it, CV_DRIVER_SCRIPT_ERROR: a wrong line). A box with a
 * warning or stop icon is a warning: its question (several buttons) whose
 * default goes ahead (OK, Yes, Retry, Ignore) replaces or drops data, and
 * without an answer it gets the declining button; a warning with only OK
 * cannot be declined, but nobody has confirmed it either. Both count as
 * Declined and end the command with exit code 1. */
int cvDecideBox(const CvMessageBoxInfo &info, int scriptAnswer, bool yes, CvBoxAnswerBy *by);

/* The lines printed for a box (UTF-8): "Warnung: TEXT [OK|Abbrechen] -> Abbrechen". */
std::string cvBoxLine(const CvMessageBoxInfo &info, int answer, CvBoxAnswerBy by);

/* Wraps the installed dialog driver's box answers with the rules above and
 * the printing (call after the answer script is installed). */
void cvInstallBoxRules(bool yes);
/* Texts (UTF-8) of the boxes Declined so far in this run. */
const std::vector<std::string> &cvDeclinedBoxes();

#endif /* CV_HOST_QUESTIONS_H */
