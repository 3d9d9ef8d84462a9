// fmreport.h - the report design document and its bands: the Band record
// (class id 16) with its kinds, flags, group kinds and property ids, the
// record band's sort list, the report-level services (skeleton, group
// pairs, page breaks, page fitting, restart options), the band layout of
// design mode (label strips, restacking, growth, placement) and the group
// band operations.
//
// A report's top-level children are bands stacked from y 0 downwards:
// report header, page header, group headers (outermost first), the record
// band, group footers (innermost first), page footer, report footer. Every
// band but the record band has a partner (its footer or header); the
// record band is its own partner. All lengths are 32-bit twips.
//
// Stored form of a band (after FormObj's records, then the end tag):
//    6  6 bytes    partner's save index (16, 0 none), band flags (16),
//                  kind (8), group kind (8)
//    7  3 bytes    link number of the group link (8), group field (16)
//   47  2 + 6 n    n (16); per sort entry: link number (8), direction (8),
//                  field number (16), field type (16)
//    8  8 bytes    the band value
// Load checks every index and count against the record and the load's
// object table; a record too short for what it says is refused
// (FMERR_CORRUPT) and nothing of it is kept.
#pragma once

#include "fieldref.h"
#include "fmapi.h"
#include "fmquery.h"
#include "formobj.h"

#include <cstdint>
#include <vector>

// ---- kinds, flags, group kinds --------------------------------------------------------------
enum : uint8_t {
  BAND_KIND_RECORD = 0,
  BAND_KIND_PAGE = 1,
  BAND_KIND_GROUP = 2,
  BAND_KIND_REPORT = 3,
};
enum : uint16_t {
  BNF_HEADER = 0x0001,      // the header of its pair
  BNF_DESCENDING = 0x0002,  // group bands: the group field sorts descending (property 74)
  BNF_FIRSTPAGE = 0x0004,   // property 73; page and report bands carry it from the skeleton
  BNF_RESTARTPAGE = 0x0008, // property 256: restarts the page numbering at output
  BNF_RUNBAND = 0x0010,     // made by the report engine for a run: no label strip
  BNF_PAIRDRAG = 0x0020,    // a group pair is dragged as a whole
};
enum : uint8_t {
  GK_VALUE = 0,   // each value of the group field
  GK_RANGE = 1,   // value ranges of a floating-point field (double)
  GK_DATE = 2,    // date intervals (RM_INTERVAL_*)
  GK_SHORT = 3,   // ranges of a short integer field (16-bit)
  GK_CHARS = 4,   // the first n characters of a text field (16-bit)
  GK_RECORDS = 5, // every n records (32-bit), no group field
  GK_LONG = 6,    // ranges of a long integer field (32-bit)
};
enum : uint16_t {
  RM_INTERVAL_DAY = 0,
  RM_INTERVAL_WEEK = 1,
  RM_INTERVAL_MONTH = 2,
  RM_INTERVAL_QUARTER = 3,
  RM_INTERVAL_YEAR = 4,
};

// The band value by kind: records per section, or a group band's interval.
union BANDVALUE {
  int32_t records; // record band, GK_RECORDS, GK_LONG
  int16_t count;   // GK_DATE, GK_SHORT, GK_CHARS
  double range;    // GK_RANGE
  uint8_t bytes[8];
};

// The Band record: FormObj's fields, then the band's own.
struct FMBAND {
  FORMOBJ obj;
  FMBAND *partner;      // the other band of the pair; the record band itself
  uint16_t bandFlags;   // BNF_*
  uint8_t kind;         // BAND_KIND_*
  uint8_t groupKind;    // GK_*, 0 for bands that are no group bands
  TABLELINK *groupLink; // group band: the link of the group field
  RMSORTLIST *sortList; // record band: the sort list (owned), 0 = none
  uint16_t groupField;  // field number in the group link
  BANDVALUE value;      // by kind
  char *label;          // the label text (owned), 0 = built again when asked
  int16_t reportEntry;  // record band: the sort entry a visit is reporting, -1 none
  // Load state, resolved by the fixup.
  uint16_t partnerIndex; // save index of the partner, 0 none
  uint8_t linkNumber;    // link number of the group link
  uint8_t *sortLinks;    // link numbers of the sort entries (owned until the fixup)
};

enum : uint16_t {
  BANDREC_BAND = 6,
  BANDREC_GROUP = 7,
  BANDREC_VALUE = 8,
  BANDREC_SORT = 47,
  BAND_LABEL_STRIP = 210, // twips of one label strip
  BAND_LABEL_MAX = 80,    // label buffer with the zero
  BAND_SORT_MAX = 255,    // sort entries a band keeps
};

// Document flags the report logic uses (docFlags is the mode word).
enum : uint16_t {
  DF_BANDLABELS = 0x8000, // band label strips are shown
  RM_RESTART_ALL = 0x01F0,
  RM_RESTART_BASIC = 0x0020,
};

// ---- property ids of a band -------------------------------------------------------------------
enum : uint16_t {
  BP_REPORTHEADER = 69,
  BP_PAGEBAND = 72,
  BP_FIRSTPAGE = 73,
  BP_DESCENDING = 74,
  BP_GROUPREF = 137,    // {TABLELINK *, uint16_t field}
  BP_GROUPFIELD = 184,  // the group field's name (text)
  BP_POSITION = 234,    // 1-based position among the top-level objects (16-bit)
  BP_INTERVAL = 235,    // group interval (32-bit; GK_RANGE: double)
  BP_RECORDSPER = 236,  // records per group (32-bit)
  BP_RESTARTPAGE = 256, // flag 0x08
  BP_PARTNERNAME = 257, // the partner's name (read only, text)
};
struct BANDGROUPREF {
  TABLELINK *link;
  uint16_t field;
};

// ---- report strings ---------------------------------------------------------------------------
enum : uint16_t {
  RMS_RECORD_ALL = 222,     // " Alle Datensätze "
  RMS_RECORD_ONE = 218,     // " Datensatz "
  RMS_RECORD_N = 286,       // " %d Datensätze "
  RMS_PAGE = 219,           // " Seite "
  RMS_REPORT = 221,         // " Report "
  RMS_GROUP = 220,          // " Gruppe "
  RMS_GROUP_VALUE = 288,    // " Gruppieren nach %s:%s "
  RMS_GROUP_RANGE = 290,    // " Gruppieren nach %s (%s:%s) "
  RMS_GROUP_DATE = 292,     // " Gruppieren nach %s (%s:%s) "
  RMS_GROUP_SHORT = 291,    // " Gruppierung nach %d (%s:%s) "
  RMS_GROUP_CHARS = 289,    // " Gruppieren nach %d Zeichen von %s:%s "
  RMS_GROUP_COUNT = 287,    // " Gruppieren nach %d Datensätzen"
  RMS_GROUP_LONG = 422,     // " Gruppiert nach %ld (%s:%s) "
  RMS_INTERVAL_FIRST = 223, // "Tag" .. 227 "Jahr"
  RMS_SUFFIX_HEADER = 442,  // "Kopfbereich"
  RMS_SUFFIX_FOOTER = 443,  // "Fußbereich"
  RMS_SUFFIX_RECORD = 448,  // "Abschnitt"
  RMS_NOFIT = 255,          // "%s paßt nicht auf die Seite. Löschen?"
  RMS_SORT_DIALOG = 210,    // dialog "Datensatzabschnitt sortieren"
};

enum : uint16_t { RM_CMD_ADDGROUP = 7406, RM_CMD_SORT = 7407 };

extern "C" {
// ---- the report -------------------------------------------------------------------------------
// Turns the document into a report design; builds the five-band skeleton
// only when it has no bands yet. 0, or SRVERR_NOMEM (nothing left behind).
FMAPI uint16_t RMDESIGNMODE(FORMMGR *report);
// A new group pair next to the record band; the header, or 0.
FMAPI FMBAND *RMCREATEBAND(FORMMGR *report, uint16_t word);
// A page break at document y; the new PageBreak, or 0 (the error posted).
FMAPI void *RMADDPAGEBREAK(FORMMGR *report, int32_t y);
// Shows or hides all label strips.
FMAPI uint32_t TOGGLEBANDLABLES(FORMMGR *report);
// The band contents after a change of page width or margins, shifted by dx.
FMAPI void RMcheckObjectsFitPage(FORMMGR *report, int32_t dx);
FMAPI uint16_t RMtreeOpenModes(TABLELINK *root);
int RMtreeHasXBase(TABLELINK *link);
int RMlookupTreeHasXBase(TABLELINK *link);
FMBAND *RMbandAtY(FORMMGR *report, int32_t y);
void RMsnapLeft24(void *object, int32_t x);

// ---- bands ------------------------------------------------------------------------------------
FMAPI uint8_t FMbandKind(const void *band);
// The report's first top-level band of kind 0, or 0.
FMAPI void *FMrecordBand(FORMMGR *report);
FMAPI bool RMisBand(const void *object);
// The label text into out (BAND_LABEL_MAX bytes at least, always ended).
void RMbandLabelText(char *out, size_t size, TABLELINK *link, uint16_t field, uint8_t kind, uint8_t groupKind,
                     BANDVALUE value);
// The band's label (built when it has none); never null.
FMAPI const char *RMbandLabel(FMBAND *band);
void RMdropLabel(FMBAND *band);
int32_t RMrecordsPerSection(FMBAND *recordBand, void *skip);
// The heights of a band's strips at its top and bottom in the report's label state.
int32_t RMtopStrip(const FMBAND *band);
int32_t RMbottomStrip(const FMBAND *band);

// ---- band layout ------------------------------------------------------------------------------
void RMshiftBandChildren(FMBAND *band, uint16_t hide);
void RMstackBands(FORMMGR *report);
void RMgrowBandToChild(FMBAND *band, void *child);
uint16_t RMkeepClearOfPageBreaks(FMBAND *band, void *child, RS2POINT *delta, RS2RECT *rect);
uint16_t RMplaceInPrintableWidth(FORMMGR *report, RS2POINT *delta, RS2RECT *rect, bool keepsSize,
                                 int32_t offsetX);
uint16_t RMreportPlaceChild(FORMMGR *report, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t mode);

// ---- group bands ------------------------------------------------------------------------------
uint16_t RMgroupOptions(FMBAND *band);
uint16_t RMsetGroupField(FMBAND *band, TABLELINK *link, uint16_t field);
FMAPI uint16_t RMsetGroupFieldByName(FMBAND *band, const char *text);
uint16_t RMsetGroupInterval(FMBAND *band, const void *value);
uint16_t RMsetRecordsPerGroup(FMBAND *band, int32_t n);
uint16_t RMmoveGroupBand(FMBAND *band, uint16_t position);
void RMdefaultGroupKind(FMBAND *band);
FMBAND *RMunbindGroupRegions(FMBAND *band);
void RMunbindFirstCountGroup(FORMMGR *report);

// ---- the record band's sort list ----------------------------------------------------------------
FMAPI void *RMrecordBandSortList(FORMOBJ *report);
uint16_t RMsortListRemoveField(FORMMGR *report, TABLELINK *link, uint16_t field);
uint16_t RMcountSortFields(TABLELINK *link, FORMMGR *report, uint16_t *candidates);
void RMfillSortFields(TABLELINK *link, FORMMGR *report, FIELDREF **out, const RMSORTLIST *leaveOut);
int RMcanSort(FORMMGR *report);
uint16_t RMsortDialog(FMBAND *recordBand);
void RMfreeSortList(RMSORTLIST *list);
RMSORTLIST *RMcopySortList(const RMSORTLIST *list);
}
// Every sortable field of the master and its one-to-one details not in leaveOut, in walk order.
std::vector<FIELDREF> RMsortableFields(TABLELINK *link, FORMMGR *report, const RMSORTLIST *leaveOut);
