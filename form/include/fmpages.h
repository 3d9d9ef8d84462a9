// fmpages.h - the pages of a form: the Page record (class id 14), its
// stream record, and page management (numbering, the current page, adding
// a page, going to a page, moving a page among the others, the three page
// arrangements and re-stacking after a size change).
//
// A form's top-level objects are its pages. Page numbers are 1-based and
// count the top-level Page objects in list order. The arrangement is the
// view-flag bits VF_PAGESFREE (single-page view: every page at the
// document's origin, only the current one shown) and VF_PAGESACROSS
// (stacked across); neither means stacked down. Reports have no pages.
//
// Stream record of a page (inside its object record, after FormObj's):
//   22  11 bytes  colour (32), fill (5 bytes), page word (16); then the end
//                 tag. Version 1-2 files have no fill, 1-3 no page word.
//
// Errors: FMERR_BADPAGE (go to a page that does not exist while language
// events run), FMERR_NOTREPORT (a report in design mode, or without a view,
// asked to go to a page), FMERR_BADVALUE (page position out of range),
// FMERR_BADPROPERTY / FMERR_NOTSETTABLE / FMERR_NOACCESS (properties).
#pragma once

#include "fmerrors.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstdint>

// The Page record: FormObj's fields, then the page's own.
struct FMPAGE {
  FORMOBJ obj;
  uint32_t colour; // background colour, 0xFFFFFFFF = none (the default)
  uint8_t fill[5]; // the runtime's fill record; fill[4] nonzero = filled
  uint16_t word;   // PGW_*
};

enum : uint16_t {
  PGW_CURRENT = 0x0001,         // the current page
  PGREC_PAGE = 22,              // the page's stream record
  PGREC_PAGE_SIZE = 11,         // colour, fill, page word
  PG_VERSION_FILL = 3,          // stored versions below it have no fill
  PG_VERSION_WORD = 4,          // ... below it no page word
  PG_VERSION_ORIGIN = 2,        // ... below it a page at (0, 0) is the current one
  PGSF_SHOWN = 0x1000,          // the object system's shown state
  FOF_MULTIPAGE = 0x1000,       // FormObj flag: the page is one of several
  PGCL_LAYOUT = 0x0200,         // class layout flag every page carries
  PGOF_NOPAGEHIT = 0x2000,      // object flag a page of an old file may carry
  PGDOF_WRAPPED = 0x0100,       // document object flag: the page wraps a single object
  PGDOF_EMBEDPAGES = 0x0010,    // document object flag: a hidden page still takes objects
  PGDOF_RESTACKING = 0x0020,    // document object flag set while pages are re-stacked
  PGDF2_RESTACKING = 0x0004,    // second document flag set while pages are re-stacked
  PGDOF_NOSESSIONNOTE = 0x0800, // document object flag: no session notice of a new page
};
enum : uint16_t {
  PGP_POSITION = 234,     // property: the page's position among the pages
  PG_STRING_TOOBIG = 255, // "%s paßt nicht auf die Seite. Löschen..."
  PG_GOTO_MODE = 2,       // the focus-move mode of FORMPAGEGOTO
  PG_SCROLL_TO = 0xC00B,  // document slot 32: scroll to a point
  PG_NOTICE_NEWPAGE = 7,  // session notice of a new page
};

extern "C" {
// A new page after the last one (placed by the arrangement), or 0 when no
// page can be made. The form's page count grows and the new page becomes
// current when it is not the first.
FMAPI void *FORMPAGEADD(FORMMGR *document);
FMAPI uint16_t FORMPAGEGOTO(FORMMGR *document, uint16_t page);
// The page's number, 0 when the object is not a top-level page.
FMAPI uint16_t FORMPAGEBYOBJECT(FORMMGR *document, void *page);
}

bool FMisPage(const void *object);
// The n-th page, the last one when there are fewer, null when none.
FMPAGE *FMpageByIndex(FORMMGR *document, int32_t n);
// The number of the current page, 0 when none.
uint16_t FMcurrentPageIndex(FORMMGR *document);
uint16_t FMgoToPage(FORMMGR *document, int32_t n, uint16_t mode);
// Page n (the last when n is too large) becomes current and is shown.
void FMshowPage(FORMMGR *document, int32_t n);
// Sets the arrangement bits (VF_PAGESFREE, VF_PAGESACROSS) and lays the
// pages out again; nothing when they are already so.
void FMsetPageArrangement(FORMMGR *document, uint16_t bits);
// Every page after the given one takes its size and lies one step after
// the previous (in single-page view: at the given page's rectangle).
void FMrestackFromPage(FORMMGR *document, FMPAGE *page);
// Moves a page to position n among the pages (FMERR_BADVALUE outside
// 1..count; nothing is changed then, and a failed insert puts the page back).
uint16_t FMmovePageTo(FORMMGR *document, FMPAGE *page, int32_t n);
