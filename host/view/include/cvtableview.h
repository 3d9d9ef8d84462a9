// cvtableview.h - the table view: a grid window of a table's records, one
// column per field and one row per record, whose memo cells (plain and
// formatted) the forms engine paints and edits through its memo services.
//
// CvTableViewOpen makes the window ("CvTableView", a child of the parent)
// over an engine cursor; the view reads the records it shows from the
// cursor each time it paints and never holds the table in memory. It
// shows the records from a first record on (CvTableViewScrollTo), as many
// as fit. Cells of other fields show their value as text; a memo cell is
// painted by the memo services' paint.
//
// Editing: a left click on a memo cell opens the memo editor over the cell
// (the memo read from the record, editable); F2 (which the editor hands
// to the view) writes the edited text back into the record's memo and
// closes the editor; Esc closes it and keeps the record as it was; a click
// on another cell does as F2 and then what it would do. A failed write is
// reported by CvTableViewLastError and leaves the record as it was.
//
// Bounds: at most CVTABLEVIEW_MAX_COLUMNS fields are shown; a cell's text
// is cut at CVVIEW_CELL_MAX bytes; a memo of more than RS2_MEMO_MAX bytes
// shows empty.
#pragma once

#include "cvview.h"

#include <rs2memo.h>

#include <stdint.h>

enum : uint16_t {
  CVTABLEVIEW_MAX_COLUMNS = 32,
  CVTABLEVIEW_HEADER = 22,       // pixels of the heading row
  CVTABLEVIEW_ROW = 20,          // pixels of a row without memos
  CVTABLEVIEW_MEMOROW = 64,      // pixels of a row of a table with memos
  CVTABLEVIEW_ERR_OPEN = 0x8A03, // the window could not be made
};

// The forms engine's memo services, as the view calls them.
struct CVTVMEMOSERVICES {
  uint16_t (*paint)(uintptr_t window, const void *cell, uintptr_t dc, const RS2MEMO *memo, const void *font,
                    uintptr_t host);
  void *(*begin)(uintptr_t parent, const void *cell, RS2MEMO *memo, uint16_t editable, uint32_t colour,
                 const char *text, uint16_t subtype, const void *font, uintptr_t host);
  uint16_t (*end)(void *editor);
  // The text in the editor (the view writes it back), and its length.
  const char *(*editedText)(void *editor, size_t *length);
};

// Opens the view at x, y (w x h pixels) in parent. 0, CVVIEW_ERR_ARGS or CVTABLEVIEW_ERR_OPEN.
CVVIEWAPI uint16_t CvTableViewOpen(HWND parent, ENGCUR cur, const CVTVMEMOSERVICES *services, uintptr_t host,
                                   int x, int y, int w, int h, HWND *view);
// Shows the records from record (1-based) on.
CVVIEWAPI void CvTableViewScrollTo(HWND view, uint32_t record);
// The open memo editor (the engine's editor document), null when none.
CVVIEWAPI void *CvTableViewEditor(HWND view);
// The error of the last write of an edited memo, 0 when it succeeded.
CVVIEWAPI uint16_t CvTableViewLastError(HWND view);
