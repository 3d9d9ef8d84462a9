/*
 * propedit.cpp - the in-place editor of a property row (see propedit.h).
 */
#include "propedit.h"

#include <framekit/dialog.h>
#include <framekit/gdi.h>

#include <cstring>

namespace {

// Puts a small child window over a row's value cell, so the value can be typed, picked from a list
// or, for directory rows, taken from a file dialog. SetupWindow builds the parts, layout divides
// the width between them, and WindowProc turns mouse input and combo notifications into calls to
// the row's Store. Edits go to the row as they happen, while commits and moves to a neighbouring
// row travel as posted messages. The row outlives its editor: a move ends in the owner's
// SelectRow, which may delete the object handling it.
constexpr UINT kNetFilterId = 1070, kNetTitleId = 1071;
constexpr int kListHeight = 60;

// The zeroed buffer makes a missing string come back empty; texts over 255 characters are cut.
std::string loadString(UINT id) {
  char buf[256] = {};
  LoadString(GetModuleHandle(nullptr), id, buf, sizeof buf);
  return buf;
}

/* One file-dialog record for all editors. */
TOpenSaveDialog::TData &netDialogData() {
  // The record outlives each editor, so chooseDirectory sets the fields it relies on before every
  // use, clearing the last file name.
  static TOpenSaveDialog::TData data;
  return data;
}

} // namespace

UINT TPropEdit::LeaveMessage() {
  static UINT id = RegisterWindowMessage("Leave");
  return id;
}

UINT TPropEdit::CommitMessage() {
  static UINT id = RegisterWindowMessage("commit");
  return id;
}

TPropEdit::TPropEdit(TProp *row, int x, int y, int width, int height) : TWindow(row->Owner), row_(row) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = width;
  Attr.H = height;
}

TPropEdit::~TPropEdit() {
  // The combo goes first, while its parent window still exists; the handle is saved before Detach
  // so that it can still be destroyed.
  combo_.reset();
  if (HWindow && IsWindow(HWindow)) {
    HWND h = HWindow;
    Detach();
    DestroyWindow(h);
  }
}

void TPropEdit::SetupWindow() {
  // Loaded before layout runs, which reserves room for the button only when the bitmap exists. An
  // invalid bitmap is dropped, leaving a plain editor.
  if (row_->IsDirectory) {
    dotsBitmap_ = std::make_unique<TButtonBitmap>(Instance(), "DOTS_BUTTON");
    if (!dotsBitmap_->IsValid()) dotsBitmap_.reset();
  }
  combo_ = std::make_unique<TNiceComboBox>(this, kComboPartId, RECT{0, 0, Attr.W, Attr.H}, kListHeight,
                                           row_->HasList ? Instance() : nullptr,
                                           row_->HasList ? "COMBO_ARROW" : nullptr);
  combo_->Attr.Style |= kComboEditable;
  combo_->Flags = NCB_TOPLINE;
  combo_->Create();
  combo_->SetText(row_->Value);
  if (row_->HasList)
    for (const std::string &c : row_->Choices) combo_->AddString(c.c_str());
  SetFocus(combo_->HWindow);
  if (TProp::RowFont())
    SendMessage(combo_->HWindow, WM_SETFONT, reinterpret_cast<WPARAM>(TProp::RowFont()), FALSE);
  // Selects the whole value, so the first key typed replaces it.
  SendMessage(combo_->HWindow, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  layout(Attr.W, Attr.H);
}

void TPropEdit::layout(int cx, int cy) {
  int width = cx;
  if (dotsBitmap_) {
    // The bitmap holds two pictures side by side, raised and pressed, so the button is half its
    // width. With cx 98 and a 32-pixel bitmap the button spans 82 to 98; the combo gets 82 pixels,
    // or 83 with a list, overlapping by one.
    int fw = dotsBitmap_->Bitmap()->Width() / 2, fh = dotsBitmap_->Bitmap()->Height();
    SetRect(&dots_, cx - fw, 0, cx, fh);
    width = row_->HasList ? cx - fw + 1 : cx - fw;
  }
  SetRect(&comboRect_, 0, 0, width, cy);
  if (combo_ && combo_->HWindow) MoveWindow(combo_->HWindow, 0, 0, width, cy, FALSE);
}

void TPropEdit::storeText() {
  if (!combo_) return;
  std::string text = combo_->Text();
  if (text == row_->Value) return;
  /* Stored at once, so the commit that follows has nothing left to store. */
  row_->Store(text.c_str());
}

void TPropEdit::chooseDirectory() {
  TOpenSaveDialog::TData &data = netDialogData();
  data.Filter = loadString(kNetFilterId);
  data.Flags = OFN_HIDEREADONLY;
  data.DefExt = "NET";
  data.InitialDir = row_->Value;
  data.FileName.clear();
  TFileOpenDialog dlg(this, data, loadString(kNetTitleId).c_str());
  if (dlg.Execute() != IDOK) return;
  std::string path = data.FileName;
  size_t cut = path.find_last_of("\\/");
  // Keeps the trailing separator: "C:\NET\A.NET" gives "C:\NET\". A name without a separator gives
  // an empty directory.
  std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  row_->Store(dir.c_str());
  combo_->SetText(dir.c_str());
  PostMessage(row_->Owner->HWindow, CommitMessage(), 0, reinterpret_cast<LPARAM>(row_));
}

LRESULT TPropEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Registered numbers are known only at run time, so this cannot be a case label. The text is
  // stored before the move, and nothing after SelectRow may touch a member.
  if (msg == LeaveMessage()) {
    if (combo_) storeText();
    PropertiesWindow *owner = row_->Owner;
    int target = owner->SelectedIndex + (wParam ? -1 : 1);
    owner->SelectRow(target); /* deletes this editor unless the selection stays */
    return 1;
  }
  switch (msg) {
  case WM_SIZE: layout(LOWORD(lParam), HIWORD(lParam)); return 0;
  case WM_PAINT: {
    TPaintDC dc(HWindow);
    RECT rc{};
    GetClientRect(HWindow, &rc);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 0, rc.bottom);
    SelectObject(dc, old);
    if (dotsBitmap_) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ oldBmp = SelectObject(mem, dotsBitmap_->Bitmap()->Handle());
      int fw = dots_.right - dots_.left;
      // The pressed picture starts one button width into the bitmap.
      BitBlt(dc, dots_.left, dots_.top, fw, dots_.bottom - dots_.top, mem, pressed_ ? fw : 0, 0, SRCCOPY);
      SelectObject(mem, oldBmp);
      DeleteDC(mem);
    }
    return 0;
  }
  case WM_LBUTTONDOWN: {
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (dotsBitmap_ && PtInRect(&dots_, pt)) {
      // Capture keeps moves and the release coming here when the pointer leaves the button.
      // tracking_ lasts until the release, while pressed_ follows whether the pointer is over the
      // button.
      SetCapture(HWindow);
      pressed_ = tracking_ = true;
      InvalidateRect(HWindow, &dots_, FALSE);
    }
    return 0;
  }
  case WM_MOUSEMOVE:
    if (dotsBitmap_ && tracking_) {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      bool inside = PtInRect(&dots_, pt) != 0;
      if (inside != pressed_) {
        pressed_ = inside;
        InvalidateRect(HWindow, &dots_, FALSE);
      }
    }
    return 0;
  case WM_LBUTTONUP:
    if (dotsBitmap_ && tracking_) {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      bool inside = PtInRect(&dots_, pt) != 0;
      if (pressed_) {
        pressed_ = false;
        InvalidateRect(HWindow, &dots_, FALSE);
        // Paints the raised button now, before the modal dialog can hold up the repaint.
        UpdateWindow(HWindow);
      }
      ReleaseCapture();
      tracking_ = false;
      if (inside) chooseDirectory();
    }
    return 0;
  case WM_COMMAND:
    if (LOWORD(wParam) == kComboPartId) {
      switch (HIWORD(lParam)) {
      case NCB_EDITCHANGE: storeText(); return 0;
      case NCB_SELENDOK:
        if (combo_) {
          storeText();
          PostMessage(row_->Owner->HWindow, CommitMessage(), 0, reinterpret_cast<LPARAM>(row_));
        }
        return 0;
      case NCB_SELENDCANCEL:
        SendMessage(combo_->HWindow, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        PostMessage(row_->Owner->HWindow, CommitMessage(), 0, reinterpret_cast<LPARAM>(row_));
        return 0;
      // Posted, not sent: the move deletes this editor and its combo, which must first return from
      // this notification.
      case NCB_UP: PostMessage(HWindow, LeaveMessage(), 1, 0); return 0;
      case NCB_DOWN: PostMessage(HWindow, LeaveMessage(), 0, 0); return 0;
      default: return 0;
      }
    }
    break;
  default: break;
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}
