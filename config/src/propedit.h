/*
 * propedit.h - TPropEdit, the in-place editor over the value cell of the
 * selected row of a properties window: a flat combo box (child 100) with
 * the row's value and choice list (and its arrow when the row has one),
 * and a "..." button at its right end for a directory row, which opens a
 * file dialog and takes the directory of the chosen file.
 *
 * Every change the user makes is stored through the row's Store, but only
 * when the text differs from the row's value; Enter and Esc post "commit"
 * to the properties window; Up and Down post "Leave" to the editor itself,
 * which moves the selection one row (SelectRow deletes this editor).
 * Values travel whole (up to the field's 127 characters).
 */
#ifndef KAVROCFG_PROPEDIT_H
#define KAVROCFG_PROPEDIT_H

#include "combo.h"
#include "propwin.h"

#include <memory>

class TPropEdit : public TWindow {
 public:
  TPropEdit(TProp *row, int x, int y, int width, int height);
  ~TPropEdit() override;
  void SetupWindow() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  TNiceComboBox *Combo() const { return combo_.get(); }
  const RECT &DotsRect() const { return dots_; }
  bool HasDots() const { return dotsBitmap_ != nullptr; }

  static UINT LeaveMessage();
  static UINT CommitMessage(); /* "commit": the number of "Commit" */

 private:
  void layout(int cx, int cy);
  /* Stores the combo text when it differs from the row's value. */
  void storeText();
  void chooseDirectory();
  std::unique_ptr<TNiceComboBox> combo_;
  TProp *row_;
  std::unique_ptr<TButtonBitmap> dotsBitmap_;
  RECT dots_{}, comboRect_{};
  bool tracking_ = false, pressed_ = false;
};

#endif /* KAVROCFG_PROPEDIT_H */
