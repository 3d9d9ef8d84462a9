/*
 * dialog.cpp - TDialog over the Windows layer's dialogs, the file dialog
 * and the control wrappers (dialog.h).
 *
 * The dialog object travels in the init parameter of the dialog and is kept
 * in the dialog's DWL_USER slot.  The dialog procedure hands every message
 * to WindowProc; a message it leaves (answer FALSE) gets the dialog
 * manager's own handling.
 */
#include <framekit/dialog.h>

// Runs dialogs, the file-open box and control wrappers as C++ objects. Execute and Create pass the
// object as the init parameter; FkDialogProc stores it at WM_INITDIALOG, so later messages find it
// through FromHandle, while messages before that are answered FALSE. TDialog::WindowProc offers a
// command to EvCommand before it turns to Ok or Cancel. A control can be attached only once its
// dialog window exists, as in SetupWindow; until then its calls do nothing and answer 0 or an
// empty string.
BOOL CALLBACK FkDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TDialog *d = static_cast<TDialog *>(TWindow::FromHandle(hwnd));
  if (msg == WM_INITDIALOG) {
    d = reinterpret_cast<TDialog *>(lParam);
    if (!d) return FALSE;
    d->HWindow = hwnd;
    SetWindowLongPtr(hwnd, DWL_USER, reinterpret_cast<LONG_PTR>(d));
  }
  if (!d) return FALSE;
  d->msg_ = msg;
  d->wParam_ = wParam;
  d->lParam_ = lParam;
  LRESULT r = d->WindowProc(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message of the window; clearing the slot and HWindow lets a later
    // Create or Execute start anew with the same object.
    SetWindowLongPtr(hwnd, DWL_USER, 0);
    d->HWindow = nullptr;
  }
  return static_cast<BOOL>(r);
}

TDialog::TDialog(TWindow *parent, const char *resourceName) : TWindow(parent), resName_(resourceName) {}
TDialog::TDialog(TWindow *parent, int resourceId) : TWindow(parent), resId_(resourceId) {}

// A nonzero id wins; id 0 falls back to the name.
LPCSTR TDialog::resource() const { return resId_ ? MAKEINTRESOURCE(resId_) : resName_.c_str(); }

int TDialog::Execute() {
  // Must be set before DialogBoxParam: that call returns only when the dialog has ended, and
  // CloseWindow reads the flag meanwhile to choose EndDialog.
  modal_ = true;
  HWND parent = Parent ? Parent->HWindow : nullptr;
  int r = DialogBoxParam(Instance(), resource(), parent, FkDialogProc, reinterpret_cast<LPARAM>(this));
  modal_ = false;
  return r;
}

bool TDialog::Create() {
  if (HWindow) return true;
  modal_ = false;
  HWND parent = Parent ? Parent->HWindow : nullptr;
  return CreateDialogParam(Instance(), resource(), parent, FkDialogProc, reinterpret_cast<LPARAM>(this)) !=
         nullptr;
}

LRESULT TDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG: SetupWindow(); return TRUE;
  case WM_COMMAND: {
    UINT id = static_cast<UINT>(wParam);
    // The low word of lParam is the control's handle, the high word its notification code.
    // EvCommand comes first, so a derived dialog can take over IDOK or IDCANCEL by returning true.
    if (EvCommand(id, reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(lParam))), HIWORD(lParam)))
      return TRUE;
    if (id == IDOK) {
      Ok();
      return TRUE;
    }
    if (id == IDCANCEL) {
      Cancel();
      return TRUE;
    }
    return FALSE;
  }
  case WM_SIZE: EvSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return FALSE;
  case WM_CLOSE: Cancel(); return TRUE;
  default: return FALSE;
  }
}

void TDialog::CloseWindow(int result) {
  if (!HWindow) return;
  // A modal dialog must end through EndDialog, which stops the loop inside DialogBoxParam and
  // hands it the result; a modeless one is simply destroyed and the result is dropped.
  if (modal_)
    EndDialog(HWindow, result);
  else
    DestroyWindow(HWindow);
}

/* ---- the file dialog ------------------------------------------------------ */

TFileOpenDialog::TFileOpenDialog(TWindow *parent, TOpenSaveDialog::TData &data, const char *title)
    : parent_(parent), data_(data), title_(title ? title : "") {}

int TFileOpenDialog::Execute() {
  std::string filter = data_.Filter;
  // The file dialog wants strings separated by zero bytes with two at the end: "Text|*.txt"
  // becomes Text, 0, *.txt, 0, and c_str() supplies the second final 0.
  for (char &c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  char file[260] = {};
  lstrcpyn(file, data_.FileName.c_str(), sizeof file);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = parent_ ? parent_->HWindow : nullptr;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = data_.InitialDir.empty() ? nullptr : data_.InitialDir.c_str();
  ofn.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
  ofn.Flags = data_.Flags;
  ofn.lpstrDefExt = data_.DefExt.empty() ? nullptr : data_.DefExt.c_str();
  // Cancelling and failing both give 0 here; data_.FileName then keeps its old value.
  if (!GetOpenFileName(&ofn)) return IDCANCEL;
  data_.FileName = file;
  return IDOK;
}

/* ---- controls ----------------------------------------------------------- */

bool TControl::Attach() {
  hwnd_ = parent_ && parent_->HWindow ? GetDlgItem(parent_->HWindow, id_) : nullptr;
  return hwnd_ != nullptr;
}

void TControl::SetText(const char *text) {
  if (hwnd_) SetWindowText(hwnd_, text);
}

std::string TControl::GetText(size_t max) const {
  if (!hwnd_) return {};
  std::string buf(max + 1, '\0');
  int n = GetWindowText(hwnd_, buf.data(), static_cast<int>(buf.size()));
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buf;
}

LRESULT TControl::Send(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return hwnd_ ? SendMessage(hwnd_, msg, wParam, lParam) : 0;
}

void TControl::SetFont(HFONT font) { Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

int TListBox::AddString(const char *text) {
  return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
void TListBox::ClearList() { Send(LB_RESETCONTENT); }
int TListBox::GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
int TListBox::GetSelIndex() const { return static_cast<int>(Send(LB_GETCURSEL)); }
int TListBox::SetSelIndex(int index) {
  return static_cast<int>(Send(LB_SETCURSEL, static_cast<WPARAM>(index)));
}
std::string TListBox::GetString(int index) const {
  int n = static_cast<int>(Send(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
  // LB_GETTEXTLEN answers LB_ERR, which is -1, for an index out of range.
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

int TComboBox::AddString(const char *text) {
  return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
void TComboBox::ClearList() { Send(CB_RESETCONTENT); }
int TComboBox::GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
int TComboBox::GetSelIndex() const { return static_cast<int>(Send(CB_GETCURSEL)); }
int TComboBox::SetSelIndex(int index) {
  return static_cast<int>(Send(CB_SETCURSEL, static_cast<WPARAM>(index)));
}
int TComboBox::SetSelString(const char *text) {
  // Start index -1 searches the whole list from the top; the first entry that begins with text is
  // selected, without regard to case.
  return static_cast<int>(Send(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
}
