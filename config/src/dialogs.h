/*
 * dialogs.h - the utility's small modal dialogs: the questions before
 * closing, merging, overwriting, updating WIN.INI and deleting, the error
 * box that shows error n as string 1000 + n, and the about box.
 *
 * Each dialog is made from the named dialog resource of the program, run
 * modally by its caller and deleted; the help button 380 opens a fixed topic
 * of "kavrocfg.HLP" (the driver-delete question: the index of
 * "kvapter.HLP").  The Yes of the closing and merge questions saves the
 * configuration to its file first; when that save fails the error box says
 * so (error 4) and the question answers 2, so the caller keeps the edits
 * instead of going on as after a save.  The Yes of the WIN.INI question
 * enters the configuration file as WIN.INI [KAVRO] CONFIGFILE01.
 */
#ifndef KAVROCFG_DIALOGS_H
#define KAVROCFG_DIALOGS_H

#include <framekit/dialog.h>

#include <cstdint>

#define KAVROCFG_HELPFILE "kavrocfg.HLP"
#define KAVROCFG_ODBCHELP "kvapter.HLP"

/* Help contexts of the dialogs. */
enum : unsigned {
  HELP_WARNING = 17,
  HELP_INIWARN = 21,
  HELP_OVERWRITE = 26,
  HELP_DELALIAS = 19,
  HELP_ERROR = 17
};

/* Results the questions answer. */
enum : int { ANSWER_YES = 1, ANSWER_CANCEL = 2, ANSWER_NO = 7 };

/* A question with Yes, No and Cancel (1, 7, 2) or Yes and No (1, 2). */
class TQuestionDlg : public TDialog {
 public:
  TQuestionDlg(TWindow *parent, const char *resource, unsigned helpContext,
               const char *helpFile = KAVROCFG_HELPFILE, unsigned helpCommand = HELP_CONTEXT)
      : TDialog(parent, resource), helpContext_(helpContext), helpFile_(helpFile), helpCommand_(helpCommand) {
  }
  bool EvCommand(UINT id, HWND control, UINT notify) override;
  /* Yes: the question's own work, then 1 (or 2 when that failed). */
  virtual void Yes() { CloseWindow(ANSWER_YES); }

 private:
  unsigned helpContext_;
  const char *helpFile_;
  unsigned helpCommand_;
};

/* EXITWARN_DLG and MERGEWARN_DLG: Yes saves the configuration first. */
class TWarningDlg : public TQuestionDlg {
 public:
  TWarningDlg(TWindow *parent, const char *resource) : TQuestionDlg(parent, resource, HELP_WARNING) {}
  void Yes() override;
};

class TWinIniDlg : public TQuestionDlg {
 public:
  explicit TWinIniDlg(TWindow *parent) : TQuestionDlg(parent, "INIWARN_DLG", HELP_INIWARN) {}
  void Yes() override;
};

class TOverwriteWarningDlg : public TQuestionDlg {
 public:
  explicit TOverwriteWarningDlg(TWindow *parent)
      : TQuestionDlg(parent, "OVERWRITEWARN_DLG", HELP_OVERWRITE) {}
};

class TDeleteAliasWarningDlg : public TQuestionDlg {
 public:
  explicit TDeleteAliasWarningDlg(TWindow *parent)
      : TQuestionDlg(parent, "DELALIASWARN_DLG", HELP_DELALIAS) {}
};

class TDeleteDriverWarningDlg : public TQuestionDlg {
 public:
  explicit TDeleteDriverWarningDlg(TWindow *parent)
      : TQuestionDlg(parent, "DELDRIVERWARN_DLG", 0, KAVROCFG_ODBCHELP, HELP_INDEX) {}
};

class ReportErrorDlg : public TDialog {
 public:
  ReportErrorDlg(TWindow *parent, uint16_t error) : TDialog(parent, "ERROR_DLG"), error_(error) {}
  void SetupWindow() override;
  bool EvCommand(UINT id, HWND control, UINT notify) override;
  uint16_t Error() const { return error_; }

 private:
  uint16_t error_;
};

class TAboutDialog : public TDialog {
 public:
  explicit TAboutDialog(TWindow *parent) : TDialog(parent, "ABOUTBOX_DLG") {}
  void SetupWindow() override;
};

/* The error box over the main window (none before it exists) or a window. */
void ShowError(uint16_t error);
void ShowErrorFor(uint16_t error, TWindow *parent);
/* After a save: offers to enter the application's configuration file into
 * WIN.INI when it is not the default configuration and not registered. */
void CheckWinIniEntry(TWindow *frame);

#endif /* KAVROCFG_DIALOGS_H */
