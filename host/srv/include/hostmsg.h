/*
 * hostmsg.h - the private messages between the host application's frame
 * window and the libraries it loads (HM_ names, WM_USER + n), and the
 * HostSetting record of profile reads and writes.
 *
 * Messages sent to the host frame (the window SrvDesktopWindowOf gives):
 *   HM_SETSTATUSTEXT   wParam reason * 256 + 1, lParam text (1252)
 *   HM_SETMDIMENU      wParam the frame window, lParam 0x00010000
 *   HM_QUERYHOSTVALUE  wParam HOSTVALUE_*, lParam where the answer goes
 *   HM_SHOWHELP        wParam 0, lParam help context number
 *   HM_ADDCATALOGENTRY wParam 1, lParam HOSTCATALOGENTRY*
 *   HM_FRAMECOMMAND    wParam command id, lParam its lParam; answers
 *                      HM_NOTHANDLED (-2) when the host does not handle it
 *   HM_READSETTING     wParam 0 or 1, lParam HostSetting*; nonzero when found
 *   HM_WRITESETTING    wParam 0 or 1, lParam HostSetting*; nonzero when written
 *   HM_SETSTATUSPANES  wParam pane count, lParam uint16_t widths in characters
 * Messages answered by document windows are listed below with their numbers.
 */
#ifndef CV_HOSTMSG_H
#define CV_HOSTMSG_H

#include <stdint.h>

#define HM_BASE 0x0400 /* WM_USER */

/* Sent to the host frame. */
#define HM_SETSTATUSTEXT    0x0437
#define HM_SETMDIMENU       0x043D
#define HM_MENUCHANGED      0x0440 /* wParam 0, lParam 0: a tool changed its menu */
#define HM_MAPMENUID        0x0441 /* wParam a tool's menu id: answers the frame's item id */
#define HM_QUERYHOSTVALUE   0x0442
#define HM_OPENOBJECT       0x0443 /* lParam the object name (1252): open it */
#define HM_OBJECTMENU       0x0444 /* lParam the object name: show its context menu */
#define HM_KINDCLICK        0x0445 /* wParam host kind code, lParam click flags */
#define HM_GETPATHSETTING   0x0446 /* wParam HOSTPATH_*, lParam buffer of HOSTPATH_SIZE bytes */
#define HM_SETPATHSETTING   0x0447 /* wParam HOSTPATH_*, lParam the new path; nonzero when taken */
#define HM_SHOWHELP         0x044D
#define HM_ADDCATALOGENTRY  0x044F
#define HM_NEXTCATALOGENTRY 0x0450 /* lParam previous entry or 0: answers the next entry or 0 */
#define HM_FRAMECOMMAND     0x0452
#define HM_READSETTING      0x0457
#define HM_WRITESETTING     0x0458
#define HM_SETSTATUSPANES   0x0459

/* Answered by document windows. */
#define HM_CHILDCOMMAND     0x043E
#define HM_HELPREQUEST      0x0448
#define HM_HOSTKEY          0x044E
#define HM_SHOWCOMPILEERROR 0x0451
#define HM_QUERYDOCUMENT    0x0453
#define HM_STATUSTEXT       0x045A
#define HM_STATUSTEXTFIXED  0x045D
#define HM_WORKDIRCHANGED   0x0468
#define HM_REFRESHNOTIFY    0x0473

/* Answer of HM_FRAMECOMMAND when the host does not handle the command. */
#define HM_NOTHANDLED (-2)

/* wParam of HM_QUERYHOSTVALUE and what lParam points to. */
#define HOSTVALUE_MDICLIENT 1 /* uint16_t: the MDI client window's handle value */
#define HOSTVALUE_SESSION   2 /* uint32_t: the session handle (a SRVSESSION* fits: see below) */
#define HOSTVALUE_WORKDIR   6 /* char[HOSTPATH_SIZE]: the working directory */

/* wParam of HM_GETPATHSETTING / HM_SETPATHSETTING. */
#define HOSTPATH_WORKDIR 14
#define HOSTPATH_SIZE    146

/* HM_QUERYHOSTVALUE with HOSTVALUE_SESSION: lParam points to a uintptr_t
 * that receives the SRVSESSION* of the frame's desktop. */
typedef uintptr_t HOSTSESSIONHANDLE;

/* A profile setting of HM_READSETTING and HM_WRITESETTING.
 * Read: value is null on entry; when the host finds the setting it stores
 * a copy allocated with SrvAlloc, which the caller frees with SrvFree, and
 * answers nonzero. A setting not found answers 0 and leaves value null.
 * Write: value is the text to store (null removes the key). */
typedef struct HostSetting {
  const char *section; /* section name (1252) */
  const char *key;     /* key name (1252) */
  char *value;         /* read: out, host-allocated; write: in */
  uint16_t flags;      /* HOSTSETTING_* */
} HostSetting;

/* Flag word of HostSetting: handed to the host with the request. The host
 * reads and writes its own profile (CVHOST.INI in the Windows directory)
 * whatever the flag; callers pass 0, or 1 for the settings of a tool
 * window (the project viewer), and the host logs the word. */
#define HOSTSETTING_PROFILE 0x0000
#define HOSTSETTING_TOOL    0x0001

/* The catalog entry of HM_ADDCATALOGENTRY and HM_NEXTCATALOGENTRY.
 * words[HOSTCATALOG_REFERENCE] is nonzero for an object the project
 * references (the project viewer lists those in its references-only mode);
 * temporary documents of the forms engine carry 0 there. */
#define HOSTCATALOG_REFERENCE 3
typedef struct HOSTCATALOGENTRY {
  char name[288];    /* zero-terminated file name */
  uint16_t words[4]; /* 0, 1, 0, 0 as the forms engine sends them */
  uint16_t docType;  /* document type of the extension plus 3: the host kind code */
  int16_t spare1;    /* -1 */
  int16_t spare2;    /* -1 */
} HOSTCATALOGENTRY;

/* The entry protocol of an extension library (VOLTANEENTRY (handle, message,
 * spare, pointer)): message 0 initialises and answers VOLTANE_HANDSHAKE;
 * message 8 answers VOLTANE_MEMMARKER in the low word and the free local
 * memory in the high word; a tool library opens its tool with message 10
 * and the HOSTTOOLREQUEST the host builds. */
#define VOLTANE_MSG_INIT     0
#define VOLTANE_MSG_MEMORY   8
#define VOLTANE_MSG_OPENTOOL 10
#ifndef VOLTANE_HANDSHAKE
#define VOLTANE_HANDSHAKE 0x564F4C54u /* answer of message 0 */
#define VOLTANE_MEMMARKER 0x4D45u     /* low word of the answer of message 8 */
#endif

typedef struct HOSTTOOLREQUEST {
  const char *toolName;    /* the tool asked for, e.g. "ProjectViewer" (1252) */
  int16_t x, y, cx, cy;    /* position and size of the new window */
  uint16_t view;           /* 1-based view to show; 0 or out of range: the first */
  uint16_t referencesOnly; /* 1: list the project's references only */
} HOSTTOOLREQUEST;

#endif /* CV_HOSTMSG_H */
