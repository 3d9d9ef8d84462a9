// cvview.h - the table browser of lookups: a modal dialog over an engine
// cursor that lists the table's records and hands the chosen record's
// number back.
//
// CvViewLoad reads the listing (field names and one line per record, in the
// cursor's order) into a CVVIEWLIST; CvViewBrowse shows it in the dialog
// CVVIEW_DIALOG with the starting record selected. The list box
// CVVIEW_IDC_LIST takes the keys and clicks of a list box (arrows, Page
// keys, Home/End, a click selects, a double click chooses); OK chooses the
// selected record, Abbruch (or Esc) cancels. Record numbers are 1-based
// positions in the cursor's order.
//
// On the command line the dialog driver answers the dialog like any other:
//   dialog 1300 | select 101 #4 | press OK     (chooses record 5)
//   dialog 1300 | press CANCEL
// and the driver may save the window with CvSaveWindowPng.
//
// Bounds: names from the table and the fields are copied into buffers of
// CVVIEW_NAME_MAX bytes (longer ones are cut, never overrun); each shown
// value at most CVVIEW_CELL_MAX bytes; at most CVVIEW_MAX_ROWS records are
// listed (a list box holds no more), CVVIEW_MAX_FIELDS fields shown.
#pragma once

#include <engbind.h>
#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#ifndef CVVIEWAPI
#define CVVIEWAPI __attribute__((visibility("default")))
#endif

enum : uint16_t {
  CVVIEW_DIALOG = 1300,       // dialog template id
  CVVIEW_IDC_HEADER = 100,    // the field names
  CVVIEW_IDC_LIST = 101,      // the records
  CVVIEW_CANCELLED = 1,       // CvViewBrowse: closed without a choice
  CVVIEW_ERR_ARGS = 0x8A01,   // a null cursor or out pointer
  CVVIEW_ERR_DIALOG = 0x8A02, // the dialog could not be made
};

enum : uint32_t {
  CVVIEW_NAME_MAX = 32,    // bytes of a table or field name, with the zero
  CVVIEW_CELL_MAX = 40,    // bytes of one shown value
  CVVIEW_MAX_FIELDS = 16,  // fields shown per line
  CVVIEW_MAX_ROWS = 32000, // records listed
};

struct CVVIEWNAME {
  char text[CVVIEW_NAME_MAX];
};

struct CVVIEWLIST {
  CVVIEWNAME table;               // the caption
  std::vector<CVVIEWNAME> fields; // the shown fields' names
  std::vector<std::string> lines; // one per record, values joined by " | " (1252)
  bool truncated = false;         // the table had more than CVVIEW_MAX_ROWS records
};

// Copies at most size - 1 bytes of text (which need not end in a zero
// within limit bytes) into out, always zero-terminated.
CVVIEWAPI void CvViewCopyName(char *out, size_t size, const char *text, size_t limit);

// Reads the cursor's field names and records (from its start; the cursor
// is left at its start) into list. title names the table (may be null:
// the cursor's table name). 0, CVVIEW_ERR_ARGS or the engine's error.
CVVIEWAPI uint16_t CvViewLoad(ENGCUR cur, const char *title, CVVIEWLIST *list);

// Shows the browser over the cursor, owned by owner, with record start
// (1-based; 0 or past the end: the first) selected. 0 and *chosen the
// chosen record's number, CVVIEW_CANCELLED (*chosen untouched), or an error.
CVVIEWAPI uint16_t CvViewBrowse(HWND owner, ENGCUR cur, const char *title, uint32_t start, uint32_t *chosen);
