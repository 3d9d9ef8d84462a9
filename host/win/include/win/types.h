// Basic types, handles and records of the Windows layer.
//
// Every module of the system includes this through <windows.h>. The types
// keep the names the 16-bit API used, with these fixed widths:
//   BYTE 8 bit, WORD 16 bit, DWORD 32 bit unsigned, LONG 32 bit signed,
//   BOOL int, UINT unsigned, WPARAM/LPARAM/LRESULT native pointer width.
// Record fields that were 16 bit on the original platform (RECT, POINT,
// MSG...) are native int here, so code may store pointers and large values
// in them; stored files never copy these records.
//
// Handles are distinct pointer types whose values are small numbers handed
// out by the layer that owns them (window table, GDI table, module list,
// global memory table). They are never dereferenced; an unknown or stale
// handle is refused by every call. Window handles stay below 0x10000 so a
// 16-bit word can carry one. HANDLE, HGLOBAL, HLOCAL and HGDIOBJ are void*
// so that any specific handle converts to them as the strict API allowed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define CDECL
#define EXPORT
#define _far
#define _near
#define _pascal

#ifndef CONST
#define CONST const
#endif
#ifndef VOID
#define VOID void
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef NULL
#define NULL 0
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef unsigned UINT;
typedef int INT;
typedef char CHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint32_t ULONG;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t DWORD_PTR;
typedef WORD ATOM;
typedef DWORD COLORREF;

typedef BYTE *PBYTE;
typedef BYTE *LPBYTE;
typedef WORD *LPWORD;
typedef DWORD *LPDWORD;
typedef LONG *LPLONG;
typedef int *LPINT;
typedef UINT *LPUINT;
typedef BOOL *LPBOOL;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef char *LPSTR;
typedef char *PSTR;
typedef char *NPSTR;
typedef const char *LPCSTR;
typedef const char *PCSTR;
typedef COLORREF *LPCOLORREF;

typedef void *HANDLE;
typedef HANDLE *LPHANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef void *HGDIOBJ;

#define CV_DECLARE_HANDLE(name)                                                                              \
  struct name##__;                                                                                           \
  typedef struct name##__ *name

CV_DECLARE_HANDLE(HWND);
CV_DECLARE_HANDLE(HINSTANCE);
CV_DECLARE_HANDLE(HDC);
CV_DECLARE_HANDLE(HPEN);
CV_DECLARE_HANDLE(HBRUSH);
CV_DECLARE_HANDLE(HFONT);
CV_DECLARE_HANDLE(HBITMAP);
CV_DECLARE_HANDLE(HRGN);
CV_DECLARE_HANDLE(HPALETTE);
CV_DECLARE_HANDLE(HMENU);
CV_DECLARE_HANDLE(HRSRC);
CV_DECLARE_HANDLE(HICON);
CV_DECLARE_HANDLE(HACCEL);
CV_DECLARE_HANDLE(HTASK);
CV_DECLARE_HANDLE(HMETAFILE);
CV_DECLARE_HANDLE(HDWP);
CV_DECLARE_HANDLE(HHOOK);
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;

typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)

// Word and long packing.
#define MAKEWORD(lo, hi)    ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
#define MAKELONG(lo, hi)    ((LONG)(((WORD)(lo)) | ((DWORD)((WORD)(hi))) << 16))
#define LOWORD(l)           ((WORD)((DWORD_PTR)(l)&0xFFFF))
#define HIWORD(l)           ((WORD)(((DWORD_PTR)(l) >> 16) & 0xFFFF))
#define LOBYTE(w)           ((BYTE)((DWORD_PTR)(w)&0xFF))
#define HIBYTE(w)           ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xFF))
#define MAKELPARAM(lo, hi)  ((LPARAM)MAKELONG(lo, hi))
#define MAKEWPARAM(lo, hi)  ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)MAKELONG(lo, hi))
#define MAKEPOINT(l)        (*((POINT *)&(l)))

// A resource or atom name given as a small number instead of a string.
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTATOM(i)     ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(p)  ((((ULONG_PTR)(p)) >> 16) == 0)

#define RGB(r, g, b)   ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// No min/max macros: they would break std::min/std::max in C++ code.

typedef struct tagRECT {
  int left;
  int top;
  int right;
  int bottom;
} RECT, *PRECT, *LPRECT, *NPRECT;
typedef const RECT *LPCRECT;

typedef struct tagPOINT {
  int x;
  int y;
} POINT, *PPOINT, *LPPOINT, *NPPOINT;

typedef struct tagSIZE {
  int cx;
  int cy;
} SIZE, *PSIZE, *LPSIZE;

#ifdef __cplusplus
#define CV_EXTERN_C extern "C"
#define CV_BEGIN_C  extern "C" {
#define CV_END_C    }
#else
#define CV_EXTERN_C
#define CV_BEGIN_C
#define CV_END_C
#endif

CV_BEGIN_C
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
typedef int (*PROPENUMPROC)(HWND, LPCSTR, HANDLE);
typedef INT_PTR (*FARPROC)();
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
CV_END_C

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG, *NPMSG;

typedef struct tagWNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASS, *PWNDCLASS, *LPWNDCLASS;

typedef struct tagCREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS *lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *LPWINDOWPLACEMENT;

// MDI records.
typedef struct tagCLIENTCREATESTRUCT {
  HMENU hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

typedef struct tagMDICREATESTRUCT {
  LPCSTR szClass;
  LPCSTR szTitle;
  HINSTANCE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  LONG style;
  LPARAM lParam;
} MDICREATESTRUCT, *LPMDICREATESTRUCT;

// Shared with dialogs and controls.
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagDELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
} DELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

typedef struct tagCOMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
} COMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;
