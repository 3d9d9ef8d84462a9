// Windows, messages, timers, input state, clipboard and text helpers.
//
// The window manager is headless and single-threaded: one message queue,
// sent messages run at once, posted messages in order, and when the posted
// queue is empty WM_PAINT (windows with a non-empty update region) and then
// WM_TIMER (due timers on the test-driven clock) are produced. Window
// handles are small numbers below 0x10000. Drawing (GDI), dialogs, controls
// and menus are declared in win/gdi.h and win/dialogs.h.
#pragma once

#include <stdarg.h>

#include "win/types.h"

// ---- window messages (16-bit numbers) --------------------------------
#define WM_NULL              0x0000
#define WM_CREATE            0x0001
#define WM_DESTROY           0x0002
#define WM_MOVE              0x0003
#define WM_SIZE              0x0005
#define WM_ACTIVATE          0x0006
#define WM_SETFOCUS          0x0007
#define WM_KILLFOCUS         0x0008
#define WM_ENABLE            0x000A
#define WM_SETREDRAW         0x000B
#define WM_SETTEXT           0x000C
#define WM_GETTEXT           0x000D
#define WM_GETTEXTLENGTH     0x000E
#define WM_PAINT             0x000F
#define WM_CLOSE             0x0010
#define WM_QUERYENDSESSION   0x0011
#define WM_QUIT              0x0012
#define WM_QUERYOPEN         0x0013
#define WM_ERASEBKGND        0x0014
#define WM_SYSCOLORCHANGE    0x0015
#define WM_ENDSESSION        0x0016
#define WM_SHOWWINDOW        0x0018
#define WM_CTLCOLOR          0x0019
#define WM_WININICHANGE      0x001A
#define WM_DEVMODECHANGE     0x001B
#define WM_ACTIVATEAPP       0x001C
#define WM_FONTCHANGE        0x001D
#define WM_TIMECHANGE        0x001E
#define WM_CANCELMODE        0x001F
#define WM_SETCURSOR         0x0020
#define WM_MOUSEACTIVATE     0x0021
#define WM_CHILDACTIVATE     0x0022
#define WM_QUEUESYNC         0x0023
#define WM_GETMINMAXINFO     0x0024
#define WM_PAINTICON         0x0026
#define WM_ICONERASEBKGND    0x0027
#define WM_NEXTDLGCTL        0x0028
#define WM_SPOOLERSTATUS     0x002A
#define WM_DRAWITEM          0x002B
#define WM_MEASUREITEM       0x002C
#define WM_DELETEITEM        0x002D
#define WM_VKEYTOITEM        0x002E
#define WM_CHARTOITEM        0x002F
#define WM_SETFONT           0x0030
#define WM_GETFONT           0x0031
#define WM_QUERYDRAGICON     0x0037
#define WM_COMPAREITEM       0x0039
#define WM_COMPACTING        0x0041
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED  0x0047
#define WM_POWER             0x0048
#define WM_NCCREATE          0x0081
#define WM_NCDESTROY         0x0082
#define WM_NCCALCSIZE        0x0083
#define WM_NCHITTEST         0x0084
#define WM_NCPAINT           0x0085
#define WM_NCACTIVATE        0x0086
#define WM_GETDLGCODE        0x0087
#define WM_NCMOUSEMOVE       0x00A0
#define WM_NCLBUTTONDOWN     0x00A1
#define WM_NCLBUTTONUP       0x00A2
#define WM_NCLBUTTONDBLCLK   0x00A3
#define WM_NCRBUTTONDOWN     0x00A4
#define WM_NCRBUTTONUP       0x00A5
#define WM_NCRBUTTONDBLCLK   0x00A6
#define WM_NCMBUTTONDOWN     0x00A7
#define WM_NCMBUTTONUP       0x00A8
#define WM_NCMBUTTONDBLCLK   0x00A9
#define WM_KEYFIRST          0x0100
#define WM_KEYDOWN           0x0100
#define WM_KEYUP             0x0101
#define WM_CHAR              0x0102
#define WM_DEADCHAR          0x0103
#define WM_SYSKEYDOWN        0x0104
#define WM_SYSKEYUP          0x0105
#define WM_SYSCHAR           0x0106
#define WM_SYSDEADCHAR       0x0107
#define WM_KEYLAST           0x0108
#define WM_INITDIALOG        0x0110
#define WM_COMMAND           0x0111
#define WM_SYSCOMMAND        0x0112
#define WM_TIMER             0x0113
#define WM_HSCROLL           0x0114
#define WM_VSCROLL           0x0115
#define WM_INITMENU          0x0116
#define WM_INITMENUPOPUP     0x0117
#define WM_MENUSELECT        0x011F
#define WM_MENUCHAR          0x0120
#define WM_ENTERIDLE         0x0121
#define WM_MOUSEFIRST        0x0200
#define WM_MOUSEMOVE         0x0200
#define WM_LBUTTONDOWN       0x0201
#define WM_LBUTTONUP         0x0202
#define WM_LBUTTONDBLCLK     0x0203
#define WM_RBUTTONDOWN       0x0204
#define WM_RBUTTONUP         0x0205
#define WM_RBUTTONDBLCLK     0x0206
#define WM_MBUTTONDOWN       0x0207
#define WM_MBUTTONUP         0x0208
#define WM_MBUTTONDBLCLK     0x0209
#define WM_MOUSELAST         0x0209
#define WM_PARENTNOTIFY      0x0210
#define WM_ENTERMENULOOP     0x0211
#define WM_EXITMENULOOP      0x0212
#define WM_MDICREATE         0x0220
#define WM_MDIDESTROY        0x0221
#define WM_MDIACTIVATE       0x0222
#define WM_MDIRESTORE        0x0223
#define WM_MDINEXT           0x0224
#define WM_MDIMAXIMIZE       0x0225
#define WM_MDITILE           0x0226
#define WM_MDICASCADE        0x0227
#define WM_MDIICONARRANGE    0x0228
#define WM_MDIGETACTIVE      0x0229
#define WM_MDISETMENU        0x0230
#define WM_DROPFILES         0x0233
#define WM_CUT               0x0300
#define WM_COPY              0x0301
#define WM_PASTE             0x0302
#define WM_CLEAR             0x0303
#define WM_UNDO              0x0304
#define WM_RENDERFORMAT      0x0305
#define WM_RENDERALLFORMATS  0x0306
#define WM_DESTROYCLIPBOARD  0x0307
#define WM_DRAWCLIPBOARD     0x0308
#define WM_PAINTCLIPBOARD    0x0309
#define WM_VSCROLLCLIPBOARD  0x030A
#define WM_SIZECLIPBOARD     0x030B
#define WM_ASKCBFORMATNAME   0x030C
#define WM_CHANGECBCHAIN     0x030D
#define WM_HSCROLLCLIPBOARD  0x030E
#define WM_QUERYNEWPALETTE   0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED    0x0311
#define WM_USER              0x0400

// WM_ACTIVATE states (wParam), WM_SIZE kinds (wParam).
#define WA_INACTIVE    0
#define WA_ACTIVE      1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED  0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW   3
#define SIZE_MAXHIDE   4
#define SIZENORMAL     SIZE_RESTORED
#define SIZEICONIC     SIZE_MINIMIZED
#define SIZEFULLSCREEN SIZE_MAXIMIZED

// WM_SHOWWINDOW lParam statuses.
#define SW_PARENTCLOSING 1
#define SW_OTHERZOOM     2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM   4

// WM_SYSCOMMAND codes.
#define SC_SIZE       0xF000
#define SC_MOVE       0xF010
#define SC_MINIMIZE   0xF020
#define SC_MAXIMIZE   0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE      0xF060
#define SC_VSCROLL    0xF070
#define SC_HSCROLL    0xF080
#define SC_MOUSEMENU  0xF090
#define SC_KEYMENU    0xF100
#define SC_ARRANGE    0xF110
#define SC_RESTORE    0xF120
#define SC_TASKLIST   0xF130
#define SC_ICON       SC_MINIMIZE
#define SC_ZOOM       SC_MAXIMIZE

// WM_NCHITTEST results.
#define HTERROR       (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE     0
#define HTCLIENT      1
#define HTCAPTION     2
#define HTSYSMENU     3
#define HTSIZE        4
#define HTMENU        5
#define HTHSCROLL     6
#define HTVSCROLL     7
#define HTMINBUTTON   8
#define HTMAXBUTTON   9
#define HTLEFT        10
#define HTRIGHT       11
#define HTTOP         12
#define HTTOPLEFT     13
#define HTTOPRIGHT    14
#define HTBOTTOM      15
#define HTBOTTOMLEFT  16
#define HTBOTTOMRIGHT 17
#define HTBORDER      18

// WM_MOUSEACTIVATE results.
#define MA_ACTIVATE       1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE     3

// ---- window styles ---------------------------------------------------
#define WS_OVERLAPPED   0x00000000L
#define WS_POPUP        0x80000000L
#define WS_CHILD        0x40000000L
#define WS_MINIMIZE     0x20000000L
#define WS_VISIBLE      0x10000000L
#define WS_DISABLED     0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE     0x01000000L
#define WS_CAPTION      0x00C00000L
#define WS_BORDER       0x00800000L
#define WS_DLGFRAME     0x00400000L
#define WS_VSCROLL      0x00200000L
#define WS_HSCROLL      0x00100000L
#define WS_SYSMENU      0x00080000L
#define WS_THICKFRAME   0x00040000L
#define WS_GROUP        0x00020000L
#define WS_TABSTOP      0x00010000L
#define WS_MINIMIZEBOX  0x00020000L
#define WS_MAXIMIZEBOX  0x00010000L
#define WS_TILED        WS_OVERLAPPED
#define WS_ICONIC       WS_MINIMIZE
#define WS_SIZEBOX      WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW                                                                                  \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW

#define WS_EX_DLGMODALFRAME  0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST        0x00000008L
#define WS_EX_ACCEPTFILES    0x00000010L
#define WS_EX_TRANSPARENT    0x00000020L

// Class styles.
#define CS_VREDRAW         0x0001
#define CS_HREDRAW         0x0002
#define CS_KEYCVTWINDOW    0x0004
#define CS_DBLCLKS         0x0008
#define CS_OWNDC           0x0020
#define CS_CLASSDC         0x0040
#define CS_PARENTDC        0x0080
#define CS_NOKEYCVT        0x0100
#define CS_NOCLOSE         0x0200
#define CS_SAVEBITS        0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS     0x4000

// MDI child creation style and tiling flags.
#define MDIS_ALLCHILDSTYLES  0x0001
#define MDITILE_VERTICAL     0x0000
#define MDITILE_HORIZONTAL   0x0001
#define MDITILE_SKIPDISABLED 0x0002

#define CW_USEDEFAULT ((int)0x80000000)

// ShowWindow commands.
#define SW_HIDE            0
#define SW_SHOWNORMAL      1
#define SW_NORMAL          1
#define SW_SHOWMINIMIZED   2
#define SW_SHOWMAXIMIZED   3
#define SW_MAXIMIZE        3
#define SW_SHOWNOACTIVATE  4
#define SW_SHOW            5
#define SW_MINIMIZE        6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA          8
#define SW_RESTORE         9

// Window words and longs (negative offsets), class words and longs.
#define GWL_WNDPROC     (-4)
#define GWW_HINSTANCE   (-6)
#define GWW_HWNDPARENT  (-8)
#define GWW_ID          (-12)
#define GWL_STYLE       (-16)
#define GWL_EXSTYLE     (-20)
#define GWL_USERDATA    (-21)
#define GWL_HINSTANCE   GWW_HINSTANCE
#define GWL_HWNDPARENT  GWW_HWNDPARENT
#define GWL_ID          GWW_ID
#define GWLP_WNDPROC    GWL_WNDPROC
#define GWLP_HINSTANCE  GWW_HINSTANCE
#define GWLP_HWNDPARENT GWW_HWNDPARENT
#define GWLP_ID         GWW_ID
#define GWLP_USERDATA   GWL_USERDATA

#define GCW_HBRBACKGROUND  (-10)
#define GCW_HCURSOR        (-12)
#define GCW_HICON          (-14)
#define GCW_HMODULE        (-16)
#define GCW_CBWNDEXTRA     (-18)
#define GCW_CBCLSEXTRA     (-20)
#define GCL_WNDPROC        (-24)
#define GCW_STYLE          (-26)
#define GCLP_WNDPROC       GCL_WNDPROC
#define GCLP_HBRBACKGROUND GCW_HBRBACKGROUND

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST  1
#define GW_HWNDNEXT  2
#define GW_HWNDPREV  3
#define GW_OWNER     4
#define GW_CHILD     5

// SetWindowPos flags and z-order anchors.
#define SWP_NOSIZE        0x0001
#define SWP_NOMOVE        0x0002
#define SWP_NOZORDER      0x0004
#define SWP_NOREDRAW      0x0008
#define SWP_NOACTIVATE    0x0010
#define SWP_FRAMECHANGED  0x0020
#define SWP_DRAWFRAME     SWP_FRAMECHANGED
#define SWP_SHOWWINDOW    0x0040
#define SWP_HIDEWINDOW    0x0080
#define SWP_NOCOPYBITS    0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION  SWP_NOOWNERZORDER

#define HWND_DESKTOP   ((HWND)0)
#define HWND_TOP       ((HWND)0)
#define HWND_BOTTOM    ((HWND)1)
#define HWND_TOPMOST   ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
#define HWND_BROADCAST ((HWND)0xFFFF)

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE   0x0001
#define PM_NOYIELD  0x0002

// Mouse key states (wParam of mouse messages).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT   0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Virtual keys.
#define VK_LBUTTON   0x01
#define VK_RBUTTON   0x02
#define VK_CANCEL    0x03
#define VK_MBUTTON   0x04
#define VK_BACK      0x08
#define VK_TAB       0x09
#define VK_CLEAR     0x0C
#define VK_RETURN    0x0D
#define VK_SHIFT     0x10
#define VK_CONTROL   0x11
#define VK_MENU      0x12
#define VK_PAUSE     0x13
#define VK_CAPITAL   0x14
#define VK_ESCAPE    0x1B
#define VK_SPACE     0x20
#define VK_PRIOR     0x21
#define VK_NEXT      0x22
#define VK_END       0x23
#define VK_HOME      0x24
#define VK_LEFT      0x25
#define VK_UP        0x26
#define VK_RIGHT     0x27
#define VK_DOWN      0x28
#define VK_SELECT    0x29
#define VK_PRINT     0x2A
#define VK_EXECUTE   0x2B
#define VK_SNAPSHOT  0x2C
#define VK_INSERT    0x2D
#define VK_DELETE    0x2E
#define VK_HELP      0x2F
#define VK_NUMPAD0   0x60
#define VK_NUMPAD1   0x61
#define VK_NUMPAD2   0x62
#define VK_NUMPAD3   0x63
#define VK_NUMPAD4   0x64
#define VK_NUMPAD5   0x65
#define VK_NUMPAD6   0x66
#define VK_NUMPAD7   0x67
#define VK_NUMPAD8   0x68
#define VK_NUMPAD9   0x69
#define VK_MULTIPLY  0x6A
#define VK_ADD       0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT  0x6D
#define VK_DECIMAL   0x6E
#define VK_DIVIDE    0x6F
#define VK_F1        0x70
#define VK_F2        0x71
#define VK_F3        0x72
#define VK_F4        0x73
#define VK_F5        0x74
#define VK_F6        0x75
#define VK_F7        0x76
#define VK_F8        0x77
#define VK_F9        0x78
#define VK_F10       0x79
#define VK_F11       0x7A
#define VK_F12       0x7B
#define VK_F13       0x7C
#define VK_F14       0x7D
#define VK_F15       0x7E
#define VK_F16       0x7F
#define VK_NUMLOCK   0x90
#define VK_SCROLL    0x91

// Clipboard formats.
#define CF_TEXT            1
#define CF_BITMAP          2
#define CF_METAFILEPICT    3
#define CF_SYLK            4
#define CF_DIF             5
#define CF_TIFF            6
#define CF_OEMTEXT         7
#define CF_DIB             8
#define CF_PALETTE         9
#define CF_PENDATA         10
#define CF_RIFF            11
#define CF_WAVE            12
#define CF_OWNERDISPLAY    0x0080
#define CF_DSPTEXT         0x0081
#define CF_DSPBITMAP       0x0082
#define CF_DSPMETAFILEPICT 0x0083
#define CF_PRIVATEFIRST    0x0200
#define CF_PRIVATELAST     0x02FF
#define CF_GDIOBJFIRST     0x0300
#define CF_GDIOBJLAST      0x03FF

// Stock cursors for LoadCursor(NULL, ...).
#define IDC_ARROW    MAKEINTRESOURCE(32512)
#define IDC_IBEAM    MAKEINTRESOURCE(32513)
#define IDC_WAIT     MAKEINTRESOURCE(32514)
#define IDC_CROSS    MAKEINTRESOURCE(32515)
#define IDC_UPARROW  MAKEINTRESOURCE(32516)
#define IDC_SIZE     MAKEINTRESOURCE(32640)
#define IDC_ICON     MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE   MAKEINTRESOURCE(32644)
#define IDC_SIZENS   MAKEINTRESOURCE(32645)

CV_BEGIN_C

// ---- classes ---------------------------------------------------------
// Class names compare case-blind. A class of a module is found first, then
// a CS_GLOBALCLASS class, then the built-in classes ("MDICLIENT" and the
// control classes of the dialogs layer).
ATOM RegisterClass(const WNDCLASS *wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS *wc);
int GetClassName(HWND hwnd, LPSTR buf, int cchMax);
WORD GetClassWord(HWND hwnd, int offset);
WORD SetClassWord(HWND hwnd, int offset, WORD value);
LONG GetClassLong(HWND hwnd, int offset);
LONG SetClassLong(HWND hwnd, int offset, LONG value);
LONG_PTR GetClassLongPtr(HWND hwnd, int offset);
LONG_PTR SetClassLongPtr(HWND hwnd, int offset, LONG_PTR value);

// ---- creating and destroying windows ---------------------------------
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menuOrId, HINSTANCE hInstance, LPVOID param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menuOrId, HINSTANCE hInstance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetWindow(HWND hwnd, UINT rel);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow(void);
HWND GetLastActivePopup(HWND hwnd);
BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR windowName);

// ---- state ------------------------------------------------------------
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
void CloseWindow(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
BOOL FlashWindow(HWND hwnd, BOOL invert);

// ---- position ---------------------------------------------------------
// Rectangles of child windows are in their parent's client coordinates;
// windows have no non-client area except what WM_NCCALCSIZE takes off
// (DefWindowProc takes nothing), so window and client size agree.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, LPRECT rc);
BOOL GetClientRect(HWND hwnd, LPRECT rc);
BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT *wp);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT *wp);

// ---- text, words, longs, properties ------------------------------------
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buf, int cchMax);
int GetWindowTextLength(HWND hwnd);
WORD GetWindowWord(HWND hwnd, int offset);
WORD SetWindowWord(HWND hwnd, int offset, WORD value);
LONG GetWindowLong(HWND hwnd, int offset);
LONG SetWindowLong(HWND hwnd, int offset, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int offset);
LONG_PTR SetWindowLongPtr(HWND hwnd, int offset, LONG_PTR value);
// Property names compare case-blind; a name may be an atom (MAKEINTATOM).
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);
int EnumProps(HWND hwnd, PROPENUMPROC fn);

// ---- window procedures --------------------------------------------------
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefFrameProc(HWND hwnd, HWND hwndMDIClient, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TranslateMDISysAccel(HWND hwndClient, LPMSG msg);

// ---- focus, activation, capture -------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow(void);
HWND SetCapture(HWND hwnd);
HWND GetCapture(void);
void ReleaseCapture(void);

// ---- messages ---------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns FALSE for WM_QUIT, TRUE for any other message; -1 when hwnd is
// not a window. When nothing is pending, GetMessage returns WM_QUIT with
// exit code 0 only if the queue can never fill again (no windows, no
// timers); otherwise it advances the test clock to the next due timer.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessage(const MSG *msg);
// The name of a window message ("WM_PAINT"), or null for one without a
// name here (WM_USER and above, unknown numbers); for traces.
const char *CvMessageName(UINT message);
BOOL TranslateMessage(const MSG *msg);
void PostQuitMessage(int exitCode);
void WaitMessage(void);
BOOL InSendMessage(void);
void ReplyMessage(LRESULT result);
DWORD GetMessagePos(void);
LONG GetMessageTime(void);
BOOL GetInputState(void);
// Names compare case-blind; ids count up from 0xC000.
UINT RegisterWindowMessage(LPCSTR name);

// ---- timers, clock and input state ---------------------------------------------
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC fn);
BOOL KillTimer(HWND hwnd, UINT id);
DWORD GetTickCount(void);
DWORD GetCurrentTime(void);
// High bit set: key down; low bit: toggled (caps lock style).
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE *state);
BOOL SetKeyboardState(BYTE *state);
// Cursors: the stock shapes only (nothing is drawn). SetCursor returns the
// previous cursor; GetCursor the current one, for tests.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor(void);
BOOL DestroyCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
BOOL GetCursorPos(LPPOINT pt);
BOOL SetCursorPos(int x, int y);

// ---- rectangles ----------------------------------------------------------------
BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rc);
BOOL CopyRect(LPRECT dst, const RECT *src);
BOOL InflateRect(LPRECT rc, int dx, int dy);
BOOL OffsetRect(LPRECT rc, int dx, int dy);
BOOL IntersectRect(LPRECT dst, const RECT *a, const RECT *b);
BOOL UnionRect(LPRECT dst, const RECT *a, const RECT *b);
BOOL SubtractRect(LPRECT dst, const RECT *a, const RECT *b);
BOOL IsRectEmpty(const RECT *rc);
BOOL PtInRect(const RECT *rc, POINT pt);
BOOL EqualRect(const RECT *a, const RECT *b);

// ---- clipboard --------------------------------------------------------------
// Data handed to SetClipboardData is a global memory block (GlobalAlloc)
// that the clipboard then owns; EmptyClipboard frees it.
BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard(void);
BOOL EmptyClipboard(void);
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats(void);
UINT EnumClipboardFormats(UINT format);
// Names compare case-blind; ids count up from 0xC000.
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR buf, int cchMax);
HWND GetClipboardOwner(void);
HWND GetOpenClipboardWindow(void);
// Shares the clipboard with the other processes that share it in the same
// directory (the host's runtime directory): the formats held in global
// memory are kept in DIR/clipboard as well, written when a change is
// closed (CloseClipboard) and read when another process changed them.
// Registered formats travel by name; GDI handles (CF_BITMAP, CF_PALETTE)
// and formats rendered on demand stay with the process that set them.
// FALSE when the directory cannot be used (the clipboard stays private).
BOOL CvShareClipboard(LPCSTR directory);

// ---- strings of code page 1252 -----------------------------------------------
// A pointer argument whose value is below 0x10000 is one character in its
// low byte (AnsiUpper/AnsiLower return the converted character the same way).
LPSTR AnsiUpper(LPSTR str);
LPSTR AnsiLower(LPSTR str);
UINT AnsiUpperBuff(LPSTR str, UINT len);
UINT AnsiLowerBuff(LPSTR str, UINT len);
LPSTR AnsiNext(LPCSTR str);
LPSTR AnsiPrev(LPCSTR start, LPCSTR str);
void AnsiToOem(LPCSTR src, LPSTR dst);
void OemToAnsi(LPCSTR src, LPSTR dst);
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT len);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT len);
BOOL IsCharAlpha(char ch);
BOOL IsCharAlphaNumeric(char ch);
BOOL IsCharUpper(char ch);
BOOL IsCharLower(char ch);
// lstrcmp and lstrcmpi compare 1252 texts by the system's collation:
// letters by base letter, then accent, then case (lower first; lstrcmpi
// ignores case); equal only when the bytes (case-folded) are equal.
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
// The 16-bit format subset: %d %i %u %x %X %c %s with flags '-', '0', '#',
// width and precision, and the 'l' size prefix. Output stops at 1024 bytes.
int wsprintf(LPSTR buf, LPCSTR fmt, ...);
int wvsprintf(LPSTR buf, LPCSTR fmt, va_list args);

// ---- string resources --------------------------------------------------------
int LoadString(HINSTANCE hInstance, UINT id, LPSTR buf, int cchMax);

CV_END_C

#define GetNextWindow(hwnd, rel) GetWindow((hwnd), (rel))
