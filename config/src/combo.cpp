/*
 * combo.cpp - the flat combo box, its field, its popup list and the
 * frame-caption keeping while the list is open (see combo.h).
 *
 * The field and the list are the Windows layer's edit and list-box
 * controls with their window procedures replaced: the replacement handles
 * the keys the combo box reports and passes everything else on.
 */
#include "combo.h"

#include <framekit/gdi.h>

#include <cstring>

namespace {

// Keys typed in the field or list reach editProc and listProc, which find their combo through
// window properties and report to the combo's parent. Opening runs through ShowDropDown, which
// places the hidden THostList popup under the combo, shows it and gives its list the focus; losing
// that focus posts the message that closes it again. Showing and hiding also swaps the frame's
// window procedure, whose saved value is shared by all combos. layout computes the rectangles that
// paint, the mouse handling and ShowDropDown rely on, so it must run first; SetupWindow sees to
// that once the child windows exist.
const char kOwnerProp[] = "NiceCombo";
const char kOldProcProp[] = "NiceComboProc";
// Holds 127 characters and the terminator, matching kComboTextLimit.
constexpr size_t kListText = 128;

TNiceComboBox *comboOf(HWND hwnd) { return reinterpret_cast<TNiceComboBox *>(GetProp(hwnd, kOwnerProp)); }
WNDPROC oldProcOf(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetProp(hwnd, kOldProcProp)); }

// Both properties are set before the procedure is swapped, because the new procedure looks them up
// on its first message and falls back to DefWindowProc without them.
void subclass(HWND hwnd, TNiceComboBox *combo, WNDPROC proc) {
  SetProp(hwnd, kOwnerProp, reinterpret_cast<HANDLE>(combo));
  SetProp(hwnd, kOldProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtr(hwnd, GWL_WNDPROC)));
  SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNiceComboBox *combo = comboOf(hwnd);
  WNDPROC old = oldProcOf(hwnd);
  if (!combo || !old) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
  // The edit control handles the key first, so the parent hears of Up or Down after the caret has
  // settled.
  case WM_KEYDOWN: {
    LRESULT r = CallWindowProc(old, hwnd, msg, wParam, lParam);
    if (wParam == VK_UP) combo->Notify(hwnd, NCB_UP);
    if (wParam == VK_DOWN) combo->Notify(hwnd, NCB_DOWN);
    return r;
  }
  case WM_SYSKEYDOWN:
    if (wParam == VK_DOWN) {
      // Alt+Down is posted rather than called, so the list takes the focus only after this key
      // message is finished. Returning 0 keeps the key from the edit control.
      PostMessage(combo->HWindow, CB_SHOWDROPDOWN, 1, 0);
      return 0;
    }
    break;
  // The old procedure runs first so that a parent reading Text() during the notification sees the
  // new text. Characters other than Enter and Esc report NCB_EDITCHANGE even if the text stayed
  // the same, for instance when the field is full.
  case WM_CHAR: {
    LRESULT r = CallWindowProc(old, hwnd, msg, wParam, lParam);
    combo->Notify(hwnd, wParam == 13 ? NCB_SELENDOK : wParam == 27 ? NCB_SELENDCANCEL : NCB_EDITCHANGE);
    return r;
  }
  case WM_PASTE: {
    LRESULT r = CallWindowProc(old, hwnd, msg, wParam, lParam);
    combo->Notify(hwnd, NCB_EDITCHANGE);
    return r;
  }
  default: break;
  }
  return CallWindowProc(old, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK listProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNiceComboBox *combo = comboOf(hwnd);
  WNDPROC old = oldProcOf(hwnd);
  if (!combo || !old) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_CHAR && (wParam == 13 || wParam == 27)) {
    // Moving the focus makes the list receive WM_KILLFOCUS, which posts the closing message below.
    // The parent's WM_COMMAND is posted after that, so the list is closed before the parent
    // handles the choice. Notify would send it at once, while the list is still open.
    SetFocus(combo->HWindow);
    HWND parent = GetParent(combo->HWindow);
    if (parent)
      PostMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(combo->HWindow)),
                  MAKELPARAM(static_cast<WORD>(reinterpret_cast<uintptr_t>(hwnd)),
                             wParam == 13 ? NCB_SELENDOK : NCB_SELENDCANCEL));
    return 0;
  }
  if (msg == WM_KILLFOCUS) PostMessage(combo->HWindow, CB_SHOWDROPDOWN, 0, 0);
  return CallWindowProc(old, hwnd, msg, wParam, lParam);
}

/* The frame whose caption stays active while the list is open. */
WNDPROC savedFrameProc = nullptr;
// There is one slot for the whole program, so only one frame can be held at a time.
HWND savedFrame = nullptr;

// Activating the popup would make Windows repaint the frame's caption as inactive; answering
// WM_NCACTIVATE with 1 and not passing it on leaves the caption as it is. When the whole
// application loses activation, the old procedure is called directly to draw the inactive caption
// after all.
LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCACTIVATE) return 1;
  if (msg == WM_ACTIVATEAPP && wParam == 0) CallWindowProc(savedFrameProc, hwnd, WM_NCACTIVATE, 0, 0);
  return CallWindowProc(savedFrameProc, hwnd, msg, wParam, lParam);
}

} // namespace

/* The popup that holds the list. */
class THostList : public TWindow {
 public:
  explicit THostList(TNiceComboBox *combo) : TWindow(nullptr), combo_(combo) {
    Attr.Style = WS_POPUP;
    Attr.W = 10;
    Attr.H = 10;
  }
  void SetupWindow() override {
    list = CreateWindow("ListBox", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL,
                        0, 0, Attr.W, Attr.H, HWindow,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(kComboPartId)), Instance(), nullptr);
    if (list) subclass(list, combo_, listProc);
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
    case WM_SIZE:
      // A list box without LBS_NOINTEGRALHEIGHT rounds its height down to whole items, so the
      // popup is shrunk to the size the list really took. With 16-pixel items, a popup 100 high
      // gets a list of 98 (6 items and 2 border lines) and becomes 98 itself. resizing_ stops the
      // WM_SIZE caused by that SetWindowPos from starting over.
      if (!resizing_ && list) {
        MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
        resizing_ = true;
        RECT r{};
        GetWindowRect(list, &r);
        SetWindowPos(HWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        resizing_ = false;
      }
      return 0;
    case WM_SHOWWINDOW: showFrame(wParam != 0); break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kComboPartId && HIWORD(lParam) == LBN_SELCHANGE) {
        char text[kListText] = {};
        int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
        // An entry of 128 characters or more does not fit with its terminator; text then stays
        // empty and the field is cleared instead of showing part of a value.
        if (sel >= 0 && SendMessage(list, LB_GETTEXTLEN, sel, 0) < static_cast<LRESULT>(sizeof text))
          SendMessage(list, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(text));
        // The field is filled before the notification, so the parent already finds the new choice
        // in Text().
        combo_->SetText(text);
        combo_->Notify(list, NCB_SELENDOK);
        return 0;
      }
      if (LOWORD(wParam) == kComboPartId && HIWORD(lParam) == LBN_DBLCLK) {
        combo_->Notify(list, NCB_DBLCLK);
        return 0;
      }
      break;
    default: break;
    }
    return TWindow::WindowProc(msg, wParam, lParam);
  }
  HWND list = nullptr;

 private:
  // Climbs from the combo to the nearest window with a border or dialog frame style, which a
  // captioned window has. The comparison with frameProc keeps a repeated show from saving
  // frameProc as its own predecessor, which would recurse without end. On hiding, the old
  // procedure goes back only if this frame is the saved one and frameProc is still its current
  // procedure.
  void showFrame(bool shown) {
    HWND frame = combo_->HWindow;
    while (frame && !(GetWindowLong(frame, GWL_STYLE) & (WS_BORDER | WS_DLGFRAME))) frame = GetParent(frame);
    if (!frame) return;
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtr(frame, GWL_WNDPROC));
    if (shown && current != frameProc) {
      savedFrameProc = current;
      savedFrame = frame;
      SetWindowLongPtr(frame, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(frameProc));
    } else if (!shown && current == frameProc && frame == savedFrame) {
      SetWindowLongPtr(frame, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(savedFrameProc));
      savedFrame = nullptr;
    }
  }
  TNiceComboBox *combo_;
  bool resizing_ = false;
};

TNiceComboBox::TNiceComboBox(TWindow *parent, int id, const RECT &rect, int listHeight, HINSTANCE instance,
                             const char *arrowBitmap)
    : TWindow(parent), listHeight_(listHeight) {
  if (instance && arrowBitmap) {
    arrow_ = std::make_unique<TButtonBitmap>(instance, arrowBitmap);
    if (!arrow_->IsValid()) arrow_.reset();
  }
  // The bitmap holds two frames side by side: 32 pixels wide gives an arrow of 16. Its height also
  // sets the height of the combo, plus 2 for the edges, so the height of rect counts only when
  // there is no usable bitmap.
  ArrowWidth = arrow_ ? arrow_->Bitmap()->Width() / 2 : 0;
  ArrowHeight = arrow_ ? arrow_->Bitmap()->Height() : rect.bottom - rect.top;
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.X = rect.left;
  Attr.Y = rect.top;
  Attr.W = rect.right - rect.left;
  Attr.H = ArrowHeight + 2;
  Attr.Id = id;
}

// Hiding comes first so that the popup's WM_SHOWWINDOW can give the frame its own procedure back
// while the combo and the popup still exist.
TNiceComboBox::~TNiceComboBox() {
  if (popup_ && popup_->HWindow) ShowWindow(popup_->HWindow, SW_HIDE);
  popup_.reset();
}

void TNiceComboBox::SetupWindow() {
  // The constructor does not set kComboEditable; whoever wants a field must add it to Attr.Style
  // before the window is created.
  if (Attr.Style & kComboEditable) {
    Edit = CreateWindow("Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, HWindow,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(kComboPartId)), Instance(), nullptr);
    if (Edit) {
      SendMessage(Edit, EM_LIMITTEXT, kComboTextLimit, 0);
      subclass(Edit, this, editProc);
    }
  }
  popup_ = std::make_unique<THostList>(this);
  popup_->Parent = this; /* a popup's parent is its owner */
  popup_->Create();
  RECT rc{};
  GetClientRect(HWindow, &rc);
  // Runs layout now that Edit exists. The size passed along is not used, since layout asks for the
  // client rectangle itself.
  SendMessage(HWindow, WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
}

// Null until SetupWindow has built the popup, so the string methods below need a created combo.
HWND TNiceComboBox::List() const { return popup_ ? popup_->list : nullptr; }
bool TNiceComboBox::ListShown() const {
  return popup_ && popup_->HWindow && IsWindowVisible(popup_->HWindow);
}

// Sent, not posted: the parent has finished its handling when this returns. Only the low 16 bits
// of the part's window handle fit into lParam.
void TNiceComboBox::Notify(HWND part, UINT code) {
  HWND parent = HWindow ? GetParent(HWindow) : nullptr;
  if (parent)
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(Attr.Id),
                MAKELPARAM(static_cast<WORD>(reinterpret_cast<uintptr_t>(part)), code));
}

std::string TNiceComboBox::Text() const {
  if (!Edit) return {};
  // EM_LIMITTEXT limits what a user types, not what SetText stores, so GetWindowText is bounded by
  // the buffer as well.
  char buf[kComboTextLimit + 2] = {};
  GetWindowText(Edit, buf, sizeof buf);
  return buf;
}

// Sends no NCB_EDITCHANGE, because editProc reports typing and pasting but not WM_SETTEXT.
void TNiceComboBox::SetText(const char *text) {
  if (Edit)
    SetWindowText(Edit, text);
  else if (HWindow)
    SetWindowText(HWindow, text);
}

int TNiceComboBox::AddString(const char *t) {
  return static_cast<int>(SendMessage(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t)));
}
// LB_INSERTSTRING does not sort, so the entry lands at index i even though the list has LBS_SORT;
// AddString puts it in sorted place.
int TNiceComboBox::InsertString(const char *t, int i) {
  return static_cast<int>(SendMessage(List(), LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(t)));
}
int TNiceComboBox::DeleteString(int i) {
  return static_cast<int>(SendMessage(List(), LB_DELETESTRING, i, 0));
}
void TNiceComboBox::ResetContent() {
  SetText("");
  SendMessage(List(), LB_RESETCONTENT, 0, 0);
}
int TNiceComboBox::GetCount() const { return static_cast<int>(SendMessage(List(), LB_GETCOUNT, 0, 0)); }
// Matches the beginning of an entry without regard to case, searching from the one after start and
// wrapping around; a start of -1 searches from the top.
int TNiceComboBox::FindString(const char *t, int start) const {
  return static_cast<int>(SendMessage(List(), LB_FINDSTRING, start, reinterpret_cast<LPARAM>(t)));
}
int TNiceComboBox::GetLBTextLen(int i) const {
  return static_cast<int>(SendMessage(List(), LB_GETTEXTLEN, i, 0));
}
int TNiceComboBox::GetLBText(char *b, int i) const {
  return static_cast<int>(SendMessage(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(b)));
}
int TNiceComboBox::GetCurSel() const { return static_cast<int>(SendMessage(List(), LB_GETCURSEL, 0, 0)); }
int TNiceComboBox::SetCurSel(int i) {
  int r = static_cast<int>(SendMessage(List(), LB_SETCURSEL, i, 0));
  // LB_SETCURSEL also answers -1 when i is -1, which clears the selection; the field then keeps
  // its text.
  if (r != -1) {
    std::string text(static_cast<size_t>(GetLBTextLen(i)) + 1, '\0');
    GetLBText(text.data(), i);
    SetText(text.c_str());
  }
  return r;
}
int TNiceComboBox::SelectString(const char *t, int start) {
  int r = static_cast<int>(SendMessage(List(), LB_SELECTSTRING, start, reinterpret_cast<LPARAM>(t)));
  // The field gets the search text itself, not the entry found: "Ab" may select "Abc" while the
  // field shows "Ab".
  if (r != -1) SetText(t);
  return r;
}

// For a client area of 100 by 20 and an arrow 16 wide, the flat form gives a Field from 1,1 to
// 82,20 and an Arrow from 84 to 100. The sunken form gives a Field from 1,1 to 83,19 with the
// Arrow right beside it, from 83 to 99. Flags must therefore be set before this runs. The Edit
// sits one pixel inside Field, leaving room for the frame paint draws.
void TNiceComboBox::layout() {
  GetClientRect(HWindow, &Client);
  Field = Client;
  InflateRect(&Field, -1, -1);
  Arrow = Client;
  if (!(Flags & NCB_SUNKEN)) {
    Field.right -= 1;
    Field.bottom += 1;
  } else {
    InflateRect(&Arrow, -1, -1);
  }
  Field.right -= ArrowWidth;
  Arrow.left = Arrow.right - ArrowWidth;
  ListRect = Client;
  OffsetRect(&ListRect, 0, Client.bottom - Client.top);
  ListRect.bottom = ListRect.top + listHeight_;
  if (Edit)
    SetWindowPos(Edit, nullptr, Field.left + 1, Field.top + 1, Field.right - Field.left - 2,
                 Field.bottom - Field.top - 2, SWP_NOZORDER | SWP_NOREDRAW);
}

void TNiceComboBox::paint(HDC dc) {
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  if (Flags & NCB_SUNKEN) {
    TPen shadow(GetSysColor(COLOR_BTNSHADOW)), window(GetSysColor(COLOR_WINDOW));
    SelectObject(dc, shadow.Handle());
    // LineTo leaves out its end point and continues from the last position. The bottom left and
    // top right corners, where the two colours meet, are thus drawn by neither pair of lines.
    line(dc, Client.left, Client.bottom - 2, Client.left, Client.top);
    LineTo(dc, Client.right - 1, Client.top);
    SelectObject(dc, window.Handle());
    line(dc, Client.right - 1, Client.top + 1, Client.right - 1, Client.bottom - 1);
    LineTo(dc, Client.left, Client.bottom - 1);
    // Takes the local pens out of dc before their block ends, as GDI does not delete a selected
    // pen, and gives the top line below its black.
    SelectObject(dc, GetStockObject(BLACK_PEN));
  }
  if (Flags & NCB_TOPLINE) line(dc, Client.left, Client.top, Client.right, Client.top);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  Rectangle(dc, Field.left, Field.top, Field.right, Field.bottom);
  if (Flags & NCB_FIELDFRAME) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    line(dc, Field.left, Field.bottom - 1, Field.left, Field.top);
    LineTo(dc, Field.right, Field.top);
    TPen face(GetSysColor(COLOR_BTNFACE));
    SelectObject(dc, face.Handle());
    line(dc, Field.left + 1, Field.bottom - 1, Field.right, Field.bottom - 1);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (arrow_) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, arrow_->Bitmap()->Handle());
    // The pressed frame starts at ArrowWidth in the bitmap, the normal one at 0.
    BitBlt(dc, Arrow.left, Arrow.top, ArrowWidth, ArrowHeight, mem, Pressed() ? ArrowWidth : 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
}

// The popup overlaps the combo's bottom row by one pixel. A combo at 100,200 of 120 by 20 with a
// list height of 80 puts it at 101,219 with 118 by 80 when sunken, otherwise at 100,219 with 120
// by 78. The list needs the focus, since losing it is what closes the popup.
void TNiceComboBox::ShowDropDown(bool show) {
  if (!popup_ || !popup_->HWindow) return;
  if (show) {
    RECT w{};
    GetWindowRect(HWindow, &w);
    int h = Client.bottom - Client.top;
    if (Flags & NCB_SUNKEN)
      MoveWindow(popup_->HWindow, w.left + 1, w.top + h - 1, w.right - w.left - 2, listHeight_, FALSE);
    else
      MoveWindow(popup_->HWindow, w.left, w.top + h - 1, w.right - w.left, listHeight_ - 2, FALSE);
  }
  ShowWindow(popup_->HWindow, show ? SW_SHOW : SW_HIDE);
  if (show && List()) SetFocus(List());
}

LRESULT TNiceComboBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_SETTEXT:
    if (Edit) return SendMessage(Edit, WM_SETTEXT, wParam, lParam);
    break;
  case WM_GETTEXT:
    if (Edit) return SendMessage(Edit, WM_GETTEXT, wParam, lParam);
    // Without a field the answer is an empty string, even after SetText has stored a window text.
    if (wParam > 0 && lParam) reinterpret_cast<char *>(lParam)[0] = 0;
    return 0;
  case WM_SETFONT:
    DefaultProcessing();
    if (Edit) SendMessage(Edit, WM_SETFONT, wParam, lParam);
    if (List()) SendMessage(List(), WM_SETFONT, wParam, lParam);
    return 0;
  case WM_SETFOCUS:
    if (Edit) {
      SetFocus(Edit);
      return 0;
    }
    break;
  case EM_SETSEL: return Edit ? SendMessage(Edit, EM_SETSEL, wParam, lParam) : 0;
  case CB_SHOWDROPDOWN: ShowDropDown(wParam != 0); return 1;
  case WM_SIZE: layout(); return 0;
  case WM_PAINT: {
    TPaintDC dc(HWindow);
    paint(dc);
    return 0;
  }
  case WM_LBUTTONDOWN: {
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (!PtInRect(&Arrow, pt)) return 0;
    // Pressed and tracking together. The capture keeps mouse messages coming when the pointer
    // leaves the combo, so the release is noticed anywhere.
    state_ = 1 | 4;
    SetCapture(HWindow);
    InvalidateRect(HWindow, &Arrow, FALSE);
    // A click while the list is open does not show it again; closing is left to the message
    // listProc posts on losing the focus.
    if (!ListShown()) ShowDropDown(true);
    return 0;
  }
  case WM_MOUSEMOVE:
    if (state_ & 4) {
      // The casts keep the sign: under capture, a pointer 10 pixels left of the combo arrives as
      // 65526 and must become -10.
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      bool inside = PtInRect(&Arrow, pt) != 0;
      // Repaints only when the pointer crosses the arrow's edge. Bit 4 stays set, so coming back
      // presses the arrow again.
      if (inside != Pressed()) {
        state_ = static_cast<uint8_t>(inside ? state_ | 1 : state_ & ~1);
        InvalidateRect(HWindow, &Arrow, FALSE);
      }
    }
    return 0;
  case WM_LBUTTONUP:
    if (state_ & 4) {
      ReleaseCapture();
      InvalidateRect(HWindow, &Arrow, FALSE);
      state_ = 0;
    }
    return 0;
  case WM_CHAR:
    if (wParam == 40) ShowDropDown(true);
    return 0;
  default: break;
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}
