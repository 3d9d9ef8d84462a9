// Global memory, modules, resources, profile files and string helpers.
//
// Global memory blocks are entries of one table; an HGLOBAL is the entry's
// number (never a pointer), so a freed or unknown handle is refused.
// Modules are shared objects loaded with dlopen and described by their
// CV_MODULE record (cvmodule.h). Profile files are INI files; WIN.INI lives
// in $CV_WINDIR (default ~/.config/cvhost).
#pragma once

#include "win/types.h"

// GlobalAlloc flags and GlobalFlags results.
#define GMEM_FIXED       0x0000
#define GMEM_MOVEABLE    0x0002
#define GMEM_NOCOMPACT   0x0010
#define GMEM_NODISCARD   0x0020
#define GMEM_ZEROINIT    0x0040
#define GMEM_MODIFY      0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED  0x1000
#define GMEM_SHARE       0x2000
#define GMEM_DDESHARE    0x2000
#define GMEM_NOTIFY      0x4000
#define GMEM_LOWER       GMEM_NOT_BANKED
#define GHND             (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR             (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_DISCARDED   0x4000
#define GMEM_LOCKCOUNT   0x00FF

#define LMEM_FIXED    0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND          (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR          (LMEM_FIXED | LMEM_ZEROINIT)

// Predefined resource types.
#define RT_CURSOR       MAKEINTRESOURCE(1)
#define RT_BITMAP       MAKEINTRESOURCE(2)
#define RT_ICON         MAKEINTRESOURCE(3)
#define RT_MENU         MAKEINTRESOURCE(4)
#define RT_DIALOG       MAKEINTRESOURCE(5)
#define RT_STRING       MAKEINTRESOURCE(6)
#define RT_FONTDIR      MAKEINTRESOURCE(7)
#define RT_FONT         MAKEINTRESOURCE(8)
#define RT_ACCELERATOR  MAKEINTRESOURCE(9)
#define RT_RCDATA       MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON   MAKEINTRESOURCE(14)

// LoadLibrary failure values (HINSTANCE values below 32).
#define CV_LOADLIB_OUT_OF_MEMORY  0
#define CV_LOADLIB_FILE_NOT_FOUND 2
#define CV_LOADLIB_PATH_NOT_FOUND 3
#define CV_LOADLIB_BAD_FORMAT     11
#define CV_LOADLIB_NOT_A_MODULE   20

// OpenFile modes.
#define OF_READ             0x0000
#define OF_WRITE            0x0001
#define OF_READWRITE        0x0002
#define OF_SHARE_COMPAT     0x0000
#define OF_SHARE_EXCLUSIVE  0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ  0x0030
#define OF_SHARE_DENY_NONE  0x0040
#define OF_PARSE            0x0100
#define OF_DELETE           0x0200
#define OF_VERIFY           0x0400
#define OF_CANCEL           0x0800
#define OF_CREATE           0x1000
#define OF_PROMPT           0x2000
#define OF_EXIST            0x4000
#define OF_REOPEN           0x8000

#define OFS_MAXPATHNAME 128

// The record OpenFile fills. szPathName is the native path it opened (or
// would open), cut to fit.
typedef struct tagOFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode; // DOS error code on failure (2 file not found, 3 path not found, 5 access denied)
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

CV_BEGIN_C

// ---- global and local memory -------------------------------------------
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL mem); // NULL on success, mem on failure
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem); // TRUE while still locked
DWORD GlobalSize(HGLOBAL mem);
UINT GlobalFlags(HGLOBAL mem);
// The handle of a block from a pointer into it (as GlobalLock returned).
// The 16-bit form returned selector and handle in one DWORD; this returns
// the handle.
HGLOBAL GlobalHandle(LPCVOID ptr);
DWORD GlobalCompact(DWORD minFree);
DWORD GetFreeSpace(UINT flags);
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalReAlloc(HLOCAL mem, UINT bytes, UINT flags);
HLOCAL LocalFree(HLOCAL mem);
LPVOID LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
UINT LocalSize(HLOCAL mem);
UINT LocalCompact(UINT minFree); // the largest free block: always plenty

// ---- modules ------------------------------------------------------------
// "KAVRO01.DLL" or "kavro01" loads libkavro01.so. A name with a directory
// loads from that directory; a bare name is searched in $CV_MODULE_PATH
// (colon list), the program's ../lib, the program's directory, then the
// system's library path. The module name is the upper-case base name
// without "lib" and extension. On failure the result is a value below 32
// (CV_LOADLIB_*), also kept for CvLoadLibraryError().
HINSTANCE LoadLibrary(LPCSTR fileName);
void FreeLibrary(HINSTANCE hModule);
HMODULE GetModuleHandle(LPCSTR moduleName); // NULL: the program itself
int GetModuleUsage(HINSTANCE hModule);
int GetModuleFileName(HINSTANCE hModule, LPSTR buf, int cchMax);
// By name or by ordinal (MAKEINTRESOURCE(ordinal)).
FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR procName);
UINT CvLoadLibraryError(void);            // code of the last LoadLibrary failure
const char *CvLoadLibraryErrorText(void); // loader text of that failure, "" if none

// ---- resources ----------------------------------------------------------------
// Type and name are numbers (MAKEINTRESOURCE) or strings (case-blind; "#123"
// means number 123).
HRSRC FindResource(HINSTANCE hInstance, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC res);
LPVOID LockResource(HGLOBAL res);
BOOL UnlockResource(HGLOBAL res);
DWORD SizeofResource(HINSTANCE hInstance, HRSRC res);
BOOL FreeResource(HGLOBAL res);

// ---- profile files ----------------------------------------------------------------
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int def);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size, LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The directory holding WIN.INI: $CV_WINDIR, or ~/.config/cvhost.
UINT GetWindowsDirectory(LPSTR buf, UINT size);
UINT GetSystemDirectory(LPSTR buf, UINT size);

// ---- files ----------------------------------------------------------------------
// Native paths; backslashes are taken as slashes, and a last component that
// differs only in letter case from an existing file finds that file.
// HFILE is a file descriptor; HFILE_ERROR on failure.
HFILE OpenFile(LPCSTR fileName, OFSTRUCT *of, UINT style);
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attribute);
HFILE _lclose(HFILE file);
UINT _lread(HFILE file, LPVOID buf, UINT bytes);   // (UINT)HFILE_ERROR on failure
UINT _lwrite(HFILE file, LPCVOID buf, UINT bytes); // (UINT)HFILE_ERROR on failure
LONG _llseek(HFILE file, LONG offset, int origin); // -1 on failure

// ---- strings and numbers ------------------------------------------------------------
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int cchMax);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrlen(LPCSTR str);
// a*b/c on 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

// ---- code pages -----------------------------------------------------------------
// The ANSI code page is 1252. The OEM code page (AnsiToOem/OemToAnsi) is
// 437 unless set to 850.
UINT GetACP(void);
UINT GetOEMCP(void);
UINT CvSetOemCodePage(UINT codePage); // returns the previous one; 0 if refused

// ---- system -------------------------------------------------------------------------
DWORD GetVersion(void); // 3.10 on DOS 5.0
void OutputDebugString(LPCSTR text);
void Yield(void);
HTASK GetCurrentTask(void);

CV_END_C
