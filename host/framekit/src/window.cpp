/*
 * window.cpp - TWindow, TFrameWindow and the window procedure that ties a
 * window of the Windows layer to its Framekit object (window.h).
 *
 * The object pointer travels in CreateWindow's parameter and is kept in
 * the window's first 8 extra bytes; messages that arrive before it is set
 * (none in practice) and after the object detached go to DefWindowProc.
 * A handler may delete its own object; the procedure then touches nothing
 * of it afterwards.
 */
#include <framekit/window.h>

namespace {

// Connects windows to TWindow objects and runs a frame around its client. Create passes the object
// to CreateWindow; FkWindowProc attaches it on the first creation message, then records each
// message in msg_, wParam_ and lParam_ before calling WindowProc, so that DefaultProcessing can
// answer it without arguments. Attach sets HWindow and the window's slot together. A frame creates
// its client only after its own window exists, then passes size and focus on to it.
constexpr int kObjectSlot = 0;

bool registerClass() {
  // The static initializer registers the class once per run; later calls return that first result.
  static bool done = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = FkWindowProc;
    wc.cbWndExtra = 8;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = TWindow::ClassName();
    return RegisterClass(&wc) != 0;
  }();
  return done;
}

} // namespace

LRESULT CALLBACK FkWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWindow *w = TWindow::FromHandle(hwnd);
  if (!w && (msg == WM_NCCREATE || msg == WM_CREATE)) {
    auto *cs = reinterpret_cast<CREATESTRUCT *>(lParam);
    w = cs ? static_cast<TWindow *>(cs->lpCreateParams) : nullptr;
    if (w) w->Attach(hwnd);
  }
  if (!w) return DefWindowProc(hwnd, msg, wParam, lParam);
  // A handler can cause a nested message to the same object, for instance a WM_SIZE by moving the
  // window. The outer values are put back afterwards so that a later DefaultProcessing still
  // answers the outer message.
  UINT oldMsg = w->msg_;
  WPARAM oldW = w->wParam_;
  LPARAM oldL = w->lParam_;
  w->msg_ = msg;
  w->wParam_ = wParam;
  w->lParam_ = lParam;
  LRESULT r = w->WindowProc(msg, wParam, lParam);
  /* A handler may delete its own object (an editor that moves the
   * selection away from itself): then nothing of it is touched again. */
  if (TWindow::FromHandle(hwnd) != w) return r;
  if (msg == WM_NCDESTROY) {
    w->Detach();
    return r;
  }
  w->msg_ = oldMsg;
  w->wParam_ = oldW;
  w->lParam_ = oldL;
  return r;
}

TWindow::TWindow(TWindow *parent, const char *title) : Parent(parent), Title(title ? title : "") {}

TWindow::~TWindow() {
  if (HWindow && IsWindow(HWindow)) {
    HWND h = HWindow;
    // Detach comes first so that the messages DestroyWindow sends go to DefWindowProc and not to
    // an object whose derived part is already gone.
    Detach();
    DestroyWindow(h);
  }
}

void TWindow::Attach(HWND hwnd) {
  HWindow = hwnd;
  SetWindowLongPtr(hwnd, kObjectSlot, reinterpret_cast<LONG_PTR>(this));
}

void TWindow::Detach() {
  if (HWindow && IsWindow(HWindow) && FromHandle(HWindow) == this) SetWindowLongPtr(HWindow, kObjectSlot, 0);
  HWindow = nullptr;
}

TWindow *TWindow::FromHandle(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  char cls[32] = {};
  GetClassName(hwnd, cls, sizeof cls);
  // An object pointer is looked for in these two classes only; the extra bytes of another class
  // would hold unrelated data.
  if (lstrcmpi(cls, ClassName()) != 0 && lstrcmpi(cls, WC_DIALOG_NAME) != 0) return nullptr;
  if (lstrcmpi(cls, WC_DIALOG_NAME) == 0)
    return reinterpret_cast<TWindow *>(GetWindowLongPtr(hwnd, DWL_USER));
  return reinterpret_cast<TWindow *>(GetWindowLongPtr(hwnd, kObjectSlot));
}

HINSTANCE TWindow::Instance() const { return GetModuleHandle(nullptr); }

bool TWindow::Create() {
  if (HWindow) return true;
  registerClass();
  HWND parent = Parent ? Parent->HWindow : nullptr;
  // Attach and SetupWindow run inside this call, so HWindow is already set when it returns.
  HWND h = CreateWindow(ClassName(), Title.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H, parent,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(Attr.Id)), Instance(), this);
  return h != nullptr;
}

LRESULT TWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_CREATE: SetupWindow(); return 0;
  case WM_COMMAND:
    if (EvCommand(static_cast<UINT>(wParam), reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(lParam))),
                  HIWORD(lParam)))
      return 0;
    break;
  case WM_SIZE: EvSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
  case WM_SETFOCUS: EvSetFocus(reinterpret_cast<HWND>(wParam)); return 0;
  // Default processing is skipped because DefWindowProc destroys the window on WM_CLOSE, which
  // would bypass CanClose.
  case WM_CLOSE: EvClose(); return 0;
  default: break;
  }
  return DefaultProcessing();
}

LRESULT TWindow::DefaultProcessing() {
  if (defaultProc_) return CallWindowProc(defaultProc_, HWindow, msg_, wParam_, lParam_);
  return DefWindowProc(HWindow, msg_, wParam_, lParam_);
}

void TWindow::EvClose() {
  if (CanClose()) Destroy();
}

void TWindow::SetCaption(const char *text) {
  Title = text ? text : "";
  if (HWindow) SetWindowText(HWindow, Title.c_str());
}

std::string TWindow::GetCaption() const {
  if (!HWindow) return Title;
  char buf[512] = {};
  GetWindowText(HWindow, buf, sizeof buf);
  return buf;
}

void TWindow::Show(int cmd) {
  if (HWindow) ShowWindow(HWindow, cmd);
}

void TWindow::Destroy() {
  if (HWindow && IsWindow(HWindow)) DestroyWindow(HWindow);
}

/* ---- frames ----------------------------------------------------------- */

TFrameWindow::TFrameWindow(TWindow *parent, const char *title, TWindow *client)
    : TWindow(parent, title), client_(client) {
  Attr.Style = WS_OVERLAPPEDWINDOW;
  Attr.X = Attr.Y = CW_USEDEFAULT;
  Attr.W = Attr.H = CW_USEDEFAULT;
  // The client's Create takes its parent window from Parent. The frame does not own the client
  // object: its destructor leaves it to the caller.
  if (client_) client_->Parent = this;
}

TFrameWindow::~TFrameWindow() {
  // This runs before the base destructor, while HWindow is still set. The menu is taken off the
  // window before it is destroyed, otherwise DestroyWindow would destroy it a second time.
  HMENU menu = HWindow ? GetMenu(HWindow) : nullptr;
  if (menu) {
    SetMenu(HWindow, nullptr);
    DestroyMenu(menu);
  }
}

bool TFrameWindow::Create() {
  if (!TWindow::Create()) return false;
  if (client_ && !client_->HWindow) {
    RECT rc{};
    GetClientRect(HWindow, &rc);
    client_->Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    client_->Attr.X = 0;
    client_->Attr.Y = 0;
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    client_->Attr.W = rc.right;
    client_->Attr.H = rc.bottom;
    if (!client_->Create()) return false;
  }
  return true;
}

void TFrameWindow::EvSize(UINT, int width, int height) {
  // WM_SIZE can arrive while the frame is still being created, before the client has a window.
  if (client_ && client_->HWindow) MoveWindow(client_->HWindow, 0, 0, width, height, TRUE);
}

void TFrameWindow::EvSetFocus(HWND) {
  if (client_ && client_->HWindow) SetFocus(client_->HWindow);
}

bool TFrameWindow::AssignMenu(int id) {
  HMENU menu = LoadMenu(Instance(), MAKEINTRESOURCE(id));
  if (!menu || !HWindow) return false;
  // SetMenu does not free the menu it replaces, so the old one is fetched first and destroyed
  // after the swap.
  HMENU old = GetMenu(HWindow);
  SetMenu(HWindow, menu);
  if (old) DestroyMenu(old);
  return true;
}

void TFrameWindow::SetIcon(HINSTANCE instance, int iconId) {
  iconId_ = iconId;
  icon_ = LoadIcon(instance, MAKEINTRESOURCE(iconId));
}
