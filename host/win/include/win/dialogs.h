/*
 * win/dialogs.h - dialogs, standard controls, menus, message boxes, common
 * dialogs, WinHelp and the dialog driver of the Windows layer.
 *
 * Everything here runs on the one message thread. Dialogs are built from the
 * binary templates of win/restempl.h (compiled from a module's resource
 * script); sizes in templates are dialog units, turned into pixels with the
 * base units of the dialog's font (MapDialogRect).
 *
 * Nothing is shown to a person: a modal dialog, a message box, a file or
 * directory dialog and a popup menu ask the installed dialog driver for their
 * input (CvInstallDialogDriver, or CvInstallAnswerFile for a script of
 * answers). Without a driver a modal dialog presses its default push button,
 * a message box answers its default button, a file dialog is cancelled and a
 * popup menu chooses nothing.
 *
 * Win16 message forms are kept: WM_COMMAND carries wParam = id and
 * lParam = MAKELPARAM(hwndCtl, notification); WM_CTLCOLOR carries wParam = hdc,
 * lParam = MAKELPARAM(hwndCtl, CTLCOLOR_*); WM_HSCROLL/WM_VSCROLL carry
 * wParam = code, lParam = MAKELPARAM(pos, hwndCtl). Window handles stay below
 * 0x10000, so a 16-bit half of lParam carries one.
 */
#ifndef CV_WIN_DIALOGS_H
#define CV_WIN_DIALOGS_H

#include "win/types.h"
#include "win/user.h"

#ifdef __cplusplus
#include <functional>
#include <string>
#include <vector>
#endif

/* Window message numbers (WM_INITDIALOG, WM_COMMAND, WM_CTLCOLOR, WM_DRAWITEM,
 * WM_HSCROLL, WM_INITMENUPOPUP, WM_CUT ...) are in win/user.h. */

/* WM_ENTERIDLE wParam */
#define MSGF_DIALOGBOX 0
#define MSGF_MENU      2

/* WM_CTLCOLOR types (high word of lParam) */
#define CTLCOLOR_MSGBOX    0
#define CTLCOLOR_EDIT      1
#define CTLCOLOR_LISTBOX   2
#define CTLCOLOR_BTN       3
#define CTLCOLOR_DLG       4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC    6

/* ---- dialog boxes ----------------------------------------------------- */
#define DM_GETDEFID 0x0400
#define DM_SETDEFID 0x0401
#define DC_HASDEFID 0x534B

#define DS_ABSALIGN   0x01L
#define DS_SYSMODAL   0x02L
#define DS_LOCALEDIT  0x20L
#define DS_SETFONT    0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG  0x100L

/* Dialog window extra bytes: 8-byte slots (a pointer fits every slot).
 * DWL_MSGRESULT is the answer of a message the dialog procedure handled. */
#define DWL_MSGRESULT  0
#define DWL_DLGPROC    8
#define DWL_USER       16
#define DLGWINDOWEXTRA 32

/* The dialog window class ("#32770"). */
#define WC_DIALOG_NAME "#32770"

#define DLGC_WANTARROWS      0x0001
#define DLGC_WANTTAB         0x0002
#define DLGC_WANTALLKEYS     0x0004
#define DLGC_WANTMESSAGE     0x0004
#define DLGC_HASSETSEL       0x0008
#define DLGC_DEFPUSHBUTTON   0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON     0x0040
#define DLGC_WANTCHARS       0x0080
#define DLGC_STATIC          0x0100
#define DLGC_BUTTON          0x2000

#ifndef IDOK
#define IDOK     1
#define IDCANCEL 2
#define IDABORT  3
#define IDRETRY  4
#define IDIGNORE 5
#define IDYES    6
#define IDNO     7
#endif

/* ---- buttons ---------------------------------------------------------- */
#define BS_PUSHBUTTON      0x00L
#define BS_DEFPUSHBUTTON   0x01L
#define BS_CHECKBOX        0x02L
#define BS_AUTOCHECKBOX    0x03L
#define BS_RADIOBUTTON     0x04L
#define BS_3STATE          0x05L
#define BS_AUTO3STATE      0x06L
#define BS_GROUPBOX        0x07L
#define BS_USERBUTTON      0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW       0x0BL
#define BS_LEFTTEXT        0x20L

#define BM_GETCHECK 0x0400
#define BM_SETCHECK 0x0401
#define BM_GETSTATE 0x0402
#define BM_SETSTATE 0x0403
#define BM_SETSTYLE 0x0404

#define BN_CLICKED       0
#define BN_PAINT         1
#define BN_HILITE        2
#define BN_UNHILITE      3
#define BN_DISABLE       4
#define BN_DOUBLECLICKED 5

#define BST_UNCHECKED     0x0000
#define BST_CHECKED       0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED        0x0004
#define BST_FOCUS         0x0008

/* ---- edit controls ---------------------------------------------------- */
#define ES_LEFT        0x0000L
#define ES_CENTER      0x0001L
#define ES_RIGHT       0x0002L
#define ES_MULTILINE   0x0004L
#define ES_UPPERCASE   0x0008L
#define ES_LOWERCASE   0x0010L
#define ES_PASSWORD    0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL   0x0100L
#define ES_OEMCONVERT  0x0400L
#define ES_READONLY    0x0800L
#define ES_WANTRETURN  0x1000L

/* EM_SETSEL: lParam = MAKELPARAM(start, end); end -1 = to the end, start -1
 * = remove the selection. EM_GETSEL answers MAKELONG(start, end). */
#define EM_GETSEL              0x0400
#define EM_SETSEL              0x0401
#define EM_GETRECT             0x0402
#define EM_SETRECT             0x0403
#define EM_SETRECTNP           0x0404
#define EM_LINESCROLL          0x0406
#define EM_GETMODIFY           0x0408
#define EM_SETMODIFY           0x0409
#define EM_GETLINECOUNT        0x040A
#define EM_LINEINDEX           0x040B
#define EM_LINELENGTH          0x0411
#define EM_REPLACESEL          0x0412
#define EM_GETLINE             0x0414
#define EM_LIMITTEXT           0x0415
#define EM_CANUNDO             0x0416
#define EM_UNDO                0x0417
#define EM_LINEFROMCHAR        0x0419
#define EM_SETTABSTOPS         0x041B
#define EM_SETPASSWORDCHAR     0x041C
#define EM_EMPTYUNDOBUFFER     0x041D
#define EM_GETFIRSTVISIBLELINE 0x041E
#define EM_SETREADONLY         0x041F
#define EM_GETPASSWORDCHAR     0x0422

#define EN_SETFOCUS  0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE    0x0300
#define EN_UPDATE    0x0400
#define EN_ERRSPACE  0x0500
#define EN_MAXTEXT   0x0501
#define EN_HSCROLL   0x0601
#define EN_VSCROLL   0x0602

/* ---- static controls -------------------------------------------------- */
#define SS_LEFT           0x00L
#define SS_CENTER         0x01L
#define SS_RIGHT          0x02L
#define SS_ICON           0x03L
#define SS_BLACKRECT      0x04L
#define SS_GRAYRECT       0x05L
#define SS_WHITERECT      0x06L
#define SS_BLACKFRAME     0x07L
#define SS_GRAYFRAME      0x08L
#define SS_WHITEFRAME     0x09L
#define SS_SIMPLE         0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX       0x80L

#define STM_SETICON 0x0400
#define STM_GETICON 0x0401

/* ---- list boxes ------------------------------------------------------- */
#define LBS_NOTIFY            0x0001L
#define LBS_SORT              0x0002L
#define LBS_NOREDRAW          0x0004L
#define LBS_MULTIPLESEL       0x0008L
#define LBS_OWNERDRAWFIXED    0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS        0x0040L
#define LBS_USETABSTOPS       0x0080L
#define LBS_NOINTEGRALHEIGHT  0x0100L
#define LBS_MULTICOLUMN       0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL       0x0800L
#define LBS_DISABLENOSCROLL   0x1000L
#define LBS_STANDARD          0x00A00003L /* LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER */

#define LB_ADDSTRING           0x0401
#define LB_INSERTSTRING        0x0402
#define LB_DELETESTRING        0x0403
#define LB_RESETCONTENT        0x0405
#define LB_SETSEL              0x0406
#define LB_SETCURSEL           0x0407
#define LB_GETSEL              0x0408
#define LB_GETCURSEL           0x0409
#define LB_GETTEXT             0x040A
#define LB_GETTEXTLEN          0x040B
#define LB_GETCOUNT            0x040C
#define LB_SELECTSTRING        0x040D
#define LB_DIR                 0x040E
#define LB_GETTOPINDEX         0x040F
#define LB_FINDSTRING          0x0410
#define LB_GETSELCOUNT         0x0411
#define LB_GETSELITEMS         0x0412
#define LB_SETTABSTOPS         0x0413
#define LB_GETHORIZONTALEXTENT 0x0414
#define LB_SETHORIZONTALEXTENT 0x0415
#define LB_SETCOLUMNWIDTH      0x0416
#define LB_SETTOPINDEX         0x0418
#define LB_GETITEMRECT         0x0419
#define LB_GETITEMDATA         0x041A
#define LB_SETITEMDATA         0x041B
#define LB_SELITEMRANGE        0x041C
#define LB_SETCARETINDEX       0x041F
#define LB_GETCARETINDEX       0x0420
#define LB_SETITEMHEIGHT       0x0421
#define LB_GETITEMHEIGHT       0x0422
#define LB_FINDSTRINGEXACT     0x0423

#define LB_OKAY     0
#define LB_ERR      (-1)
#define LB_ERRSPACE (-2)

#define LBN_ERRSPACE  (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK    2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS  4
#define LBN_KILLFOCUS 5

/* LB_DIR / CB_DIR attributes */
#define DDL_READWRITE 0x0000
#define DDL_READONLY  0x0001
#define DDL_HIDDEN    0x0002
#define DDL_SYSTEM    0x0004
#define DDL_DIRECTORY 0x0010
#define DDL_ARCHIVE   0x0020
#define DDL_POSTMSGS  0x2000
#define DDL_DRIVES    0x4000
#define DDL_EXCLUSIVE 0x8000

/* ---- combo boxes ------------------------------------------------------ */
#define CBS_SIMPLE            0x0001L
#define CBS_DROPDOWN          0x0002L
#define CBS_DROPDOWNLIST      0x0003L
#define CBS_OWNERDRAWFIXED    0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL       0x0040L
#define CBS_OEMCONVERT        0x0080L
#define CBS_SORT              0x0100L
#define CBS_HASSTRINGS        0x0200L
#define CBS_NOINTEGRALHEIGHT  0x0400L
#define CBS_DISABLENOSCROLL   0x0800L

#define CB_GETEDITSEL            0x0400
#define CB_LIMITTEXT             0x0401
#define CB_SETEDITSEL            0x0402
#define CB_ADDSTRING             0x0403
#define CB_DELETESTRING          0x0404
#define CB_DIR                   0x0405
#define CB_GETCOUNT              0x0406
#define CB_GETCURSEL             0x0407
#define CB_GETLBTEXT             0x0408
#define CB_GETLBTEXTLEN          0x0409
#define CB_INSERTSTRING          0x040A
#define CB_RESETCONTENT          0x040B
#define CB_FINDSTRING            0x040C
#define CB_SELECTSTRING          0x040D
#define CB_SETCURSEL             0x040E
#define CB_SHOWDROPDOWN          0x040F
#define CB_GETITEMDATA           0x0410
#define CB_SETITEMDATA           0x0411
#define CB_GETDROPPEDCONTROLRECT 0x0412
#define CB_SETITEMHEIGHT         0x0413
#define CB_GETITEMHEIGHT         0x0414
#define CB_SETEXTENDEDUI         0x0415
#define CB_GETEXTENDEDUI         0x0416
#define CB_GETDROPPEDSTATE       0x0417
#define CB_FINDSTRINGEXACT       0x0418

#define CB_OKAY     0
#define CB_ERR      (-1)
#define CB_ERRSPACE (-2)

#define CBN_ERRSPACE     (-1)
#define CBN_SELCHANGE    1
#define CBN_DBLCLK       2
#define CBN_SETFOCUS     3
#define CBN_KILLFOCUS    4
#define CBN_EDITCHANGE   5
#define CBN_EDITUPDATE   6
#define CBN_DROPDOWN     7
#define CBN_CLOSEUP      8
#define CBN_SELENDOK     9
#define CBN_SELENDCANCEL 10

/* Child ids inside a combo box: its list and its edit field. */
#define CV_COMBO_LIST_ID 1000
#define CV_COMBO_EDIT_ID 1001

/* ---- scroll bars ------------------------------------------------------ */
#define SBS_HORZ        0x0000L
#define SBS_VERT        0x0001L
#define SBS_TOPALIGN    0x0002L
#define SBS_LEFTALIGN   0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN  0x0004L
#define SBS_SIZEBOX     0x0008L

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL  2
#define SB_BOTH 3

#define SB_LINEUP        0
#define SB_LINELEFT      0
#define SB_LINEDOWN      1
#define SB_LINERIGHT     1
#define SB_PAGEUP        2
#define SB_PAGELEFT      2
#define SB_PAGEDOWN      3
#define SB_PAGERIGHT     3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK    5
#define SB_TOP           6
#define SB_LEFT          6
#define SB_BOTTOM        7
#define SB_RIGHT         7
#define SB_ENDSCROLL     8

#define ESB_ENABLE_BOTH  0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002

/* ---- owner draw ------------------------------------------------------- */
#define ODT_MENU     1
#define ODT_LISTBOX  2
#define ODT_COMBOBOX 3
#define ODT_BUTTON   4

#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT     0x0002
#define ODA_FOCUS      0x0004

#define ODS_SELECTED 0x0001
#define ODS_GRAYED   0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED  0x0008
#define ODS_FOCUS    0x0010

/* ---- menus ------------------------------------------------------------ */
#define MF_INSERT          0x0000
#define MF_CHANGE          0x0080
#define MF_APPEND          0x0100
#define MF_DELETE          0x0200
#define MF_REMOVE          0x1000
#define MF_BYCOMMAND       0x0000
#define MF_BYPOSITION      0x0400
#define MF_SEPARATOR       0x0800
#define MF_ENABLED         0x0000
#define MF_GRAYED          0x0001
#define MF_DISABLED        0x0002
#define MF_UNCHECKED       0x0000
#define MF_CHECKED         0x0008
#define MF_USECHECKBITMAPS 0x0200
#define MF_STRING          0x0000
#define MF_BITMAP          0x0004
#define MF_OWNERDRAW       0x0100
#define MF_POPUP           0x0010
#define MF_MENUBARBREAK    0x0020
#define MF_MENUBREAK       0x0040
#define MF_UNHILITE        0x0000
#define MF_HILITE          0x0080
#define MF_SYSMENU         0x2000
#define MF_HELP            0x4000
#define MF_MOUSESELECT     0x8000
#define MF_END             0x0080

#define TPM_LEFTBUTTON  0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN   0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN  0x0008

/* SC_* system command codes are in win/user.h. */

/* ---- message boxes ---------------------------------------------------- */
#define MB_OK               0x0000
#define MB_OKCANCEL         0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL      0x0003
#define MB_YESNO            0x0004
#define MB_RETRYCANCEL      0x0005
#define MB_TYPEMASK         0x000F
#define MB_ICONHAND         0x0010
#define MB_ICONSTOP         0x0010
#define MB_ICONQUESTION     0x0020
#define MB_ICONEXCLAMATION  0x0030
#define MB_ICONASTERISK     0x0040
#define MB_ICONINFORMATION  0x0040
#define MB_ICONMASK         0x00F0
#define MB_DEFBUTTON1       0x0000
#define MB_DEFBUTTON2       0x0100
#define MB_DEFBUTTON3       0x0200
#define MB_DEFMASK          0x0F00
#define MB_APPLMODAL        0x0000
#define MB_SYSTEMMODAL      0x1000
#define MB_TASKMODAL        0x2000
#define MB_NOFOCUS          0x8000

/* ---- WinHelp ---------------------------------------------------------- */
#define HELP_CONTEXT      0x0001
#define HELP_QUIT         0x0002
#define HELP_INDEX        0x0003
#define HELP_CONTENTS     0x0003
#define HELP_HELPONHELP   0x0004
#define HELP_SETINDEX     0x0005
#define HELP_SETCONTENTS  0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE    0x0009
#define HELP_KEY          0x0101
#define HELP_COMMAND      0x0102
#define HELP_PARTIALKEY   0x0105
#define HELP_MULTIKEY     0x0201
#define HELP_SETWINPOS    0x0203

/* ---- common file dialogs --------------------------------------------- */
#define OFN_READONLY             0x00000001
#define OFN_OVERWRITEPROMPT      0x00000002
#define OFN_HIDEREADONLY         0x00000004
#define OFN_NOCHANGEDIR          0x00000008
#define OFN_SHOWHELP             0x00000010
#define OFN_ENABLEHOOK           0x00000020
#define OFN_ENABLETEMPLATE       0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE           0x00000100
#define OFN_ALLOWMULTISELECT     0x00000200
#define OFN_EXTENSIONDIFFERENT   0x00000400
#define OFN_PATHMUSTEXIST        0x00000800
#define OFN_FILEMUSTEXIST        0x00001000
#define OFN_CREATEPROMPT         0x00002000
#define OFN_SHAREAWARE           0x00004000
#define OFN_NOREADONLYRETURN     0x00008000
#define OFN_NOTESTFILECREATE     0x00010000

/* CommDlgExtendedError codes */
#define CDERR_DIALOGFAILURE   0xFFFF
#define CDERR_STRUCTSIZE      0x0001
#define CDERR_INITIALIZATION  0x0002
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL  0x3003

/* ---- records ---------------------------------------------------------- */
#ifdef __cplusplus
extern "C" {
#endif

/* DLGPROC and the owner-draw records (DRAWITEMSTRUCT, MEASUREITEMSTRUCT,
 * DELETEITEMSTRUCT, COMPAREITEMSTRUCT) are in win/types.h. */
typedef UINT(CALLBACK *LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

/* GetOpenFileName / GetSaveFileName. lpstrFilter: pairs of NUL-terminated
 * "description\0pattern\0" ending in an empty string; nFilterIndex counts from
 * 1. lpstrFile receives the full path; nFileOffset/nFileExtension index into
 * it. */
typedef struct tagOFN {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  UINT nFileOffset;
  UINT nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} OPENFILENAME, *LPOPENFILENAME;

/* ---- dialog boxes ---------------------------------------------------- */
/* Templates are looked up as RT_DIALOG resources of hInstance by id
 * (MAKEINTRESOURCE) or by name; an Indirect form takes the template bytes. */
int WINAPI DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc);
int WINAPI DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                          LPARAM dwInitParam);
int WINAPI DialogBoxIndirectParam(HINSTANCE hInstance, const void *lpTemplate, HWND hWndParent,
                                  DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND WINAPI CreateDialog(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc);
HWND WINAPI CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                              LPARAM dwInitParam);
HWND WINAPI CreateDialogIndirectParam(HINSTANCE hInstance, const void *lpTemplate, HWND hWndParent,
                                      DLGPROC lpDialogFunc, LPARAM dwInitParam);
BOOL WINAPI EndDialog(HWND hDlg, int nResult);
LRESULT WINAPI DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI IsDialogMessage(HWND hDlg, MSG *lpMsg);
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hwnd);
void WINAPI SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
int WINAPI GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int nMaxCount);
void WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned);
void WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
void WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
LRESULT WINAPI SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam);
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
void WINAPI MapDialogRect(HWND hDlg, RECT *lpRect);
DWORD WINAPI GetDialogBaseUnits(void);
int WINAPI DlgDirList(HWND hDlg, LPSTR lpPathSpec, int nIDListBox, int nIDStaticPath, UINT uFileType);
BOOL WINAPI DlgDirSelect(HWND hDlg, LPSTR lpString, int nIDListBox);

/* ---- scroll bars (controls and WS_HSCROLL/WS_VSCROLL bars) ----------- */
/* A window's own bars are drawn in its non-client area and take the mouse
 * through WM_NCLBUTTONDOWN (HTVSCROLL/HTHSCROLL): arrows and the shaft send
 * their SB_ code at once and again after 400 ms and every 100 ms while the
 * left button is held (on the layer's clock), the thumb sends SB_THUMBTRACK
 * while dragged and SB_THUMBPOSITION at the release; every action ends with
 * SB_ENDSCROLL. A window's bars send WM_HSCROLL/WM_VSCROLL to the window
 * itself, a SCROLLBAR control to its parent. */
int WINAPI SetScrollPos(HWND hwnd, int nBar, int nPos, BOOL bRedraw);
int WINAPI GetScrollPos(HWND hwnd, int nBar);
void WINAPI SetScrollRange(HWND hwnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
void WINAPI GetScrollRange(HWND hwnd, int nBar, int *lpMinPos, int *lpMaxPos);
void WINAPI ShowScrollBar(HWND hwnd, int wBar, BOOL bShow);
BOOL WINAPI EnableScrollBar(HWND hwnd, int wSBflags, UINT wArrows);

/* ---- menus ------------------------------------------------------------ */
HMENU WINAPI CreateMenu(void);
HMENU WINAPI CreatePopupMenu(void);
HMENU WINAPI LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName);
HMENU WINAPI LoadMenuIndirect(const void *lpMenuTemplate);
BOOL WINAPI DestroyMenu(HMENU hMenu);
BOOL WINAPI IsMenu(HMENU hMenu);
BOOL WINAPI AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL WINAPI InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL WINAPI ModifyMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
BOOL WINAPI ChangeMenu(HMENU hMenu, UINT cmd, LPCSTR lpszNewItem, UINT cmdInsert, UINT flags);
UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite);
UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
int WINAPI GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int nMaxCount, UINT uFlag);
int WINAPI GetMenuItemCount(HMENU hMenu);
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
BOOL WINAPI SetMenu(HWND hwnd, HMENU hMenu);
HMENU WINAPI GetMenu(HWND hwnd);
/* The menu bar is drawn below the caption (DrawMenuBar repaints it after
 * items changed). A click on a bar item (WM_NCLBUTTONDOWN with HTMENU),
 * Alt+its mnemonic (WM_SYSCHAR) or F10 (the first item) opens it as the
 * menu loop does: WM_INITMENU, WM_INITMENUPOPUP, the popup's choice from
 * the dialog driver (as for TrackPopupMenu), WM_MENUSELECT and a posted
 * WM_COMMAND; a command item on the bar itself is chosen at once. */
void WINAPI DrawMenuBar(HWND hwnd);
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hwnd,
                           const RECT *prcRect);
HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL bRevert);
DWORD WINAPI GetMenuCheckMarkDimensions(void);

/* ---- message boxes, beeps, help -------------------------------------- */
int WINAPI MessageBox(HWND hWndOwner, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
void WINAPI MessageBeep(UINT uType);
BOOL WINAPI WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD dwData);

/* ---- common dialogs --------------------------------------------------- */
BOOL WINAPI GetOpenFileName(OPENFILENAME *lpofn);
BOOL WINAPI GetSaveFileName(OPENFILENAME *lpofn);
short WINAPI GetFileTitle(LPCSTR lpszFile, LPSTR lpszTitle, WORD cbBuf);
DWORD WINAPI CommDlgExtendedError(void);

/* Directory chooser: asks the driver for a directory; on entry lpszDir holds
 * the initial directory, on success the chosen one (at most cchDir - 1
 * bytes). Answers TRUE when a directory was chosen, FALSE when cancelled. */
BOOL WINAPI CvChooseDirectory(HWND hwndOwner, LPCSTR lpszTitle, LPSTR lpszDir, int cchDir);

/* ---- host classes ----------------------------------------------------- */
/* Registers the standard control classes (once per process; also done on
 * first use of a dialog) and the host's dialog classes "RunBtnII" (a push
 * button) and "CRSRVThermoClass" (a thermometer bar: its window text, e.g.
 * from SetDlgItemInt, is the percentage shown, clamped to 0..100). */
BOOL WINAPI CvRegisterHostClasses(HINSTANCE hInstance);
BOOL WINAPI CvRegisterControlClasses(void);

/* Reads the answer script of `path` (format in docs/answers.md) and installs
 * a driver that answers from it. Returns FALSE (and installs nothing) when
 * the file cannot be read or a line is malformed; the reason is written to
 * stderr with the line number. */
BOOL WINAPI CvInstallAnswerFile(LPCSTR path);

#ifdef __cplusplus
} /* extern "C" */

/* ---- the dialog driver (C++) ------------------------------------------ */

/* A modal dialog waiting for input. */
struct CvDialogInfo {
  HWND hwnd;                /* the dialog window */
  unsigned templateId;      /* numeric template id, 0 when named or indirect */
  std::string templateName; /* template name when named by a string */
  std::string caption;      /* the caption at the moment the driver is asked */
  int round;                /* 0 at the first idle moment, then 1, 2, ... */
};

struct CvMessageBoxInfo {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;    /* MB_* */
  int defaultId; /* the id the box answers without a driver */
};

struct CvFileDialogInfo {
  bool save; /* GetSaveFileName */
  HWND owner;
  std::string title; /* lpstrTitle or "Öffnen"/"Speichern unter" in 1252 */
  std::string initialDir;
  std::string initialFile; /* lpstrFile on entry */
  std::string defExt;
  std::vector<std::pair<std::string, std::string>> filters; /* description, pattern */
  DWORD filterIndex;                                        /* 1-based */
  DWORD flags;                                              /* OFN_* */
};

struct CvMenuInfo {
  HMENU menu; /* the popup menu */
  HWND owner; /* receives WM_COMMAND */
  int x, y;   /* screen position asked for */
};

/* A driver: each member may be empty (then the default answer applies).
 *  dialog:     called when a modal dialog's loop first has nothing to do
 *              (its queue is empty). Act through the normal API (set texts,
 *              check buttons, CvDriverPress, CvDriverSelect ...). Answer true
 *              to be asked again at the next idle moment while the dialog
 *              stays open. When it answers false and the dialog is still
 *              open at the next idle moment, the default push button is
 *              pressed; if that does not end it either, the dialog ends with
 *              IDCANCEL.
 *  messageBox: answer an id (IDOK..IDNO); 0 or an id the box does not show
 *              takes the default button, CV_DRIVER_SCRIPT_ERROR the
 *              declining one.
 *  fileDialog: answer true with a path to choose it, false to cancel.
 *  directory:  the same for the directory chooser.
 *  popupMenu:  answer a command id of the menu (0 for no choice). */
struct CvDialogDriver {
  std::function<bool(const CvDialogInfo &)> dialog;
  std::function<int(const CvMessageBoxInfo &)> messageBox;
  std::function<bool(const CvFileDialogInfo &, std::string &path)> fileDialog;
  std::function<bool(const std::string &initialDir, std::string &path)> directory;
  std::function<UINT(const CvMenuInfo &)> popupMenu;
};

void CvInstallDialogDriver(const CvDialogDriver &driver);
void CvRemoveDialogDriver();
/* The installed driver (a copy), e.g. to wrap one of its members. */
CvDialogDriver CvCurrentDialogDriver();

/* A driver's messageBox answers this when its script is wrong for the box
 * (a line naming a button the box does not have): the box then answers its
 * declining button (CvMessageBoxDeclineId), never the default one. */
#define CV_DRIVER_SCRIPT_ERROR (-1)
/* The buttons of a message box of this style, left to right. */
std::vector<int> CvMessageBoxButtons(UINT style);
/* The button that declines: Cancel, else No, else Abort; the only button
 * of a box that has one. */
int CvMessageBoxDeclineId(UINT style);
/* Errors of the answer script found while answering (each printed on
 * stderr with its file and line when found): box lines naming a button
 * the box does not have. 0 without a script. */
int CvAnswerScriptErrors();

/* ---- window input of an answer script -------------------------------- */
/* Besides answers, a script holds window input (docs/answers.md): clicks
 * and drags on named objects or at points, keys, typed text and menu
 * commands. The Windows layer only reads these lines; the program that
 * runs the script (cvhost form design) carries them out in file order,
 * while the answer lines answer the dialogs met on the way. */
struct CvInputTarget {
  std::string object;    /* a named object, or empty for a point */
  unsigned zone = 1;     /* where on the object: 1 the middle, 2-9 a handle clockwise from the top-left */
  bool point = false;    /* x, y are a point (twips in the document) */
  bool relative = false; /* x, y are an offset from where the drag started */
  int x = 0, y = 0;
};
struct CvInputStep {
  enum Kind { Click, DoubleClick, Drag, Key, Text, Command, Action, Wait, Drop } kind = Click;
  int line = 0;
  CvInputTarget from, to; /* Click, DoubleClick, Drop: from; Drag: from and to */
  bool right = false;     /* the right button */
  bool shift = false, ctrl = false, alt = false;
  unsigned vk = 0; /* Key */
  std::string
      text; /* Text (1252), Command by a menu path, Action by name or number, Wait's and Drop's file */
  unsigned command = 0; /* Command by id */
};
/* The window input of the installed answer script, in file order (empty
 * without a script). */
const std::vector<CvInputStep> &CvAnswerScriptInput();

/* What a person would do, for drivers and tests. Each returns false when the
 * control is missing, disabled or of the wrong kind. */
/* Clicks a button: toggles an auto button, sends BN_CLICKED to its parent
 * (for a dialog's OK/Cancel that is the usual way to end it). An id without a
 * control still sends WM_COMMAND(id) for IDOK/IDCANCEL, as Enter/Esc do. */
bool CvDriverPress(HWND dlg, int id);
/* Clicks the visible button among root's descendants whose text, without
 * '&' prefixes, equals `text` (case-blind), as CvDriverPress does. False
 * when there is none or it is disabled. */
bool CvDriverPressText(HWND root, const char *text);
/* Types a text into an edit field or combo box: sets it and notifies
 * EN_UPDATE/EN_CHANGE (CBN_EDITUPDATE/CBN_EDITCHANGE) as typing would. */
bool CvDriverType(HWND dlg, int id, const char *text);
/* Sets a check box or radio button (0, 1, 2) and notifies BN_CLICKED. */
bool CvDriverCheck(HWND dlg, int id, UINT state);
/* Chooses the list or combo item whose text equals `text` (case-blind; a
 * prefix when no item is equal) and notifies LBN_SELCHANGE / CBN_SELCHANGE
 * (+ CBN_SELENDOK). With doubleClick also LBN_DBLCLK / CBN_DBLCLK. */
bool CvDriverSelect(HWND dlg, int id, const char *text, bool doubleClick = false);
bool CvDriverSelectIndex(HWND dlg, int id, int index, bool doubleClick = false);
/* Chooses a command of the window's menu bar by the texts of its items
 * ("Datei|Speichern unter", compared case-blind without '&' and without the
 * part after a tab; one text alone is searched in every popup; "#n" is the
 * id n) and delivers WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT and a
 * posted WM_COMMAND as the menu loop does. False for a grayed, disabled or
 * missing item. */
bool CvDriverChooseMenu(HWND hwnd, const char *path);

/* ---- recorded calls --------------------------------------------------- */
/* Lines, oldest first, one per call:
 *   MessageBeep <type>
 *   MessageBox "<caption>" "<text>" <style hex 0x....> -> <id>
 *   WinHelp "<file>" <command> <data>
 *   FileDialog open|save "<title>" -> "<path>" | cancel
 *   Directory "<initial>" -> "<path>" | cancel
 *   PopupMenu -> <id>
 * Texts are the 1252 bytes as given. */
const std::vector<std::string> &CvUiLog();
void CvClearUiLog();

/* WinHelp answers TRUE unless the help file was marked unavailable here
 * (compared case-blind on the whole name); used to test fall-backs. */
void CvSetWinHelpUnavailable(const char *file, bool unavailable);

#endif /* __cplusplus */

#endif /* CV_WIN_DIALOGS_H */
