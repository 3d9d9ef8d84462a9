/*
 * framekit/dialog.h - dialogs, the file dialog and the control classes of
 * Framekit.
 *
 * A TDialog is made from a dialog resource of the program (by name or id),
 * run modally with Execute (its result is the value CloseWindow was given)
 * or made modeless with Create.  SetupWindow runs when the dialog is
 * initialised; commands go to EvCommand, and IDOK and IDCANCEL that
 * EvCommand leaves end a modal dialog with Ok and Cancel.
 *
 * TOpenSaveDialog::TData is the data of the Windows file dialogs: flags,
 * a filter of "description|pattern|" pairs, the default extension, the
 * initial directory and the chosen file name.
 *
 * The controls wrap a dialog's child window by its id (Attach after the
 * dialog exists).  Texts are 1252 bytes.
 */
#ifndef FRAMEKIT_DIALOG_H
#define FRAMEKIT_DIALOG_H

#include <framekit/window.h>

#include <string>

class TDialog : public TWindow {
 public:
  TDialog(TWindow *parent, const char *resourceName);
  TDialog(TWindow *parent, int resourceId);
  /* Runs the dialog modally: the value it was closed with, -1 on failure. */
  virtual int Execute();
  /* Makes the dialog as a modeless child or popup of the parent. */
  bool Create() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void Ok() { CloseWindow(IDOK); }
  virtual void Cancel() { CloseWindow(IDCANCEL); }
  virtual void CloseWindow(int result);
  bool IsModal() const { return modal_; }
  const std::string &ResourceName() const { return resName_; }
  int ResourceId() const { return resId_; }

 protected:
  LPCSTR resource() const;
  std::string resName_;
  int resId_ = 0;
  bool modal_ = false;
};

class TOpenSaveDialog {
 public:
  struct TData {
    DWORD Flags = 0;
    std::string Filter; /* "Description|*.ext|...|" */
    std::string DefExt;
    std::string InitialDir;
    std::string FileName; /* the chosen path */
  };
};

class TFileOpenDialog {
 public:
  TFileOpenDialog(TWindow *parent, TOpenSaveDialog::TData &data, const char *title);
  /* IDOK with the chosen name in the data, IDCANCEL when cancelled. */
  int Execute();

 private:
  TWindow *parent_;
  TOpenSaveDialog::TData &data_;
  std::string title_;
};

class TControl {
 public:
  TControl(TWindow *parent, int id) : parent_(parent), id_(id) {}
  virtual ~TControl() = default;
  /* Finds the control in the parent's window; false when it has none. */
  bool Attach();
  HWND Handle() const { return hwnd_; }
  int Id() const { return id_; }
  void SetText(const char *text);
  std::string GetText(size_t max = 255) const;
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SetFont(HFONT font);

 protected:
  TWindow *parent_;
  int id_;
  HWND hwnd_ = nullptr;
};

class TStatic : public TControl {
 public:
  using TControl::TControl;
};

class TEdit : public TControl {
 public:
  using TControl::TControl;
  void LimitText(int n) { Send(EM_LIMITTEXT, static_cast<WPARAM>(n)); }
};

class TListBox : public TControl {
 public:
  using TControl::TControl;
  int AddString(const char *text);
  void ClearList();
  int GetCount() const;
  int GetSelIndex() const;
  int SetSelIndex(int index);
  std::string GetString(int index) const;
};

class TComboBox : public TControl {
 public:
  using TControl::TControl;
  int AddString(const char *text);
  void ClearList();
  int GetCount() const;
  int GetSelIndex() const;
  int SetSelIndex(int index);
  int SetSelString(const char *text);
};

#endif /* FRAMEKIT_DIALOG_H */
