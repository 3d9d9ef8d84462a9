// fmquery.h - query generation over a document's data model and the summary
// answers of graphs and crosstabs.
//
// A QUERYDESC names the tables (TABLELINKs, the first the top table) and,
// per table, the field entries (QUERYFIELD) of one query; FLvtupleSpec and
// FLtreeSpec fill it from a virtual tuple or a link tree, FLgenerateQuery
// writes one query-by-example line per entry through the engine's query
// entries (eng.h) and prepares the query.  Answer fields appear in a fixed
// order (checked entries first, then one field per summary bit), which
// FLanswerFieldOf, FLMAPFIELDTOQUERYFIELD and FLMAPQUERYFIELDTOSOURCE use.
//
// Summary answers (FLmakeSummaryAnswer) run such a query into a private
// answer table and pivot it into a second private table ("__X", the
// description's answer link) whose records are the row values and whose
// columns are the row fields followed by one column per (column value,
// value field); FLsaveCrosstabTable writes that table to a named table.
//
// Every literal the generator writes into a line is quoted so that a value
// cannot change the query: a double quote, the value with a backslash before
// every backslash and double quote, a double quote.  An expression that
// would be longer than QD_MAXEXPR fails with ENGERR_QRYEXPRLONG instead of
// being cut.  Answer names run "A" .. "Z", then "AA" .. "AZ", "BA" ...
// (FLanswerName), so more than 26 answer fields stay distinct names.
#pragma once

#include "fmapi.h"
#include "fmerrors.h"

#include <eng.h>

#include <cstdint>

struct TABLELINK;
struct FIELDREF;
struct FORMOBJ;

// ---- limits -------------------------------------------------------------------------------------------------
enum : uint16_t {
  QD_MAXTABLES = 16,   // tables of one description
  QD_MAXFIELDS = 256,  // field entries of one description
  QD_MAXEXPR = 255,    // bytes of one line's expression (ENG_QUERY_MAXEXPR)
  QD_MAXUSERS = 32,    // graph or crosstab objects registered per link
  QD_NOTABLE = 0xFF,   // FLtableIndexOf: the link is not among the tables
  QD_ANSWERNAMEMAX = 8 // bytes of an answer name with its zero ("A" .. "ZZZ")
};

// QUERYFIELD flags.
enum : uint8_t {
  QF_KEEPDUPS = 0x02,   // keep duplicates (check kind 2)
  QF_RANGE = 0x04,      // restricted by the link's range
  QF_JOINSET = 0x08,    // the join example is assigned (join holds its number)
  QF_DESCENDING = 0x10, // sort descending (check kind 3)
  QF_NOCHECK = 0x20,    // not in the answer
  QF_DETAILLINK = 0x40, // link field of a detail (joined to its master)
  QF_MASTERSIDE = 0x80  // master side of a one-to-one or one-to-many link
};

// Summary-mask bits (bit n-1 for summary operator n, the SUMOP_ numbers of fieldref.h).
enum : uint8_t {
  QS_SUM = 0x01,
  QS_COUNT = 0x02,
  QS_MIN = 0x04,
  QS_MAX = 0x08,
  QS_AVERAGE = 0x10,
  QS_STD = 0x20,
  QS_VAR = 0x40,
  QS_OPERATORS = 7 // operators 1..7
};

// Mode flags of FLgenerateQuery.
enum : uint16_t {
  QG_ANSWERNAMES = 0x0001, // name the answer fields " as A", " as B" ...
  QG_FULLNAMES = 0x0002    // write full table names
};

// Result codes of query generation and summary answers (texts: string 1000 + low byte).  Also:
// FMERR_NOMEM (0x8101) out of memory; FMERR_NOTHING (0x8102) an inconsistent description (a
// missing master entry, a field outside the range's keys or the top link's tree); FMERR_BADTABLE
// no data model.
enum : uint16_t {
  FMERR_QDNODATABASE = 0x9201 // the link has no database handle
};

// Texts the generator writes.
#define QD_QUERYNAME      "temp.qbe"
#define QD_EXAMPLEFMT     "_Verbindung%d" // string 241
#define QD_INCLUDEMARK    "!"
#define QD_BLANK          "BLANK"
#define QD_NOVALUEHEADING "Value"        // headings without a column field
#define QD_BLANKHEADING   "(Leer)"       // string 243
#define QD_CATEGORYFMT    "Kategorie %d" // string 244
#define QD_VALUECOLFMT    "Val%d(%d)"
// Query options every generated query gets (ENG_QUERYOPT_NUMFMT, ENG_QUERYOPT_DATEFMT).
inline constexpr uint8_t kQdNumberFormat[ENG_QUERY_NUMFMT_SIZE] = {'.', ',', 2, 1};
inline constexpr uint8_t kQdDateFormat[ENG_QUERY_DATEFMT_SIZE] = {'/', 0, 0, 0, 0, 0, 1, 1, 1};

// One field entry of a description.
struct QUERYFIELD {
  uint16_t field;  // field of the entry's table (1-based); 0 ends a generation with FMERR_QDINCOMPLETE
  uint8_t table;   // index of the table in the description
  uint8_t summary; // QS_ bits, one per summary operator
  uint8_t join;    // 1 + index of the entry this one joins (0 none); with QF_JOINSET the example number
  uint8_t flags;   // QF_
};

// The description of one query.
struct QUERYDESC {
  void *owner;           // graph or crosstab object (summary answers), else null
  TABLELINK *answerLink; // summary answers: the pivoted "__X" table (TL_INTERNAL), else null
  uint16_t tableCount;   // 0 .. QD_MAXTABLES
  TABLELINK *tables[QD_MAXTABLES];
  uint16_t tableFields[QD_MAXTABLES]; // entries per table; table k's follow those of 0 .. k-1
  uint16_t rowCount;                  // summary answers: row fields
  uint16_t columnFlag;                // summary answers: 1 with a column field
  uint16_t valueCount;                // summary answers: value fields
  uint16_t columnCount;               // summary answers: columns of the pivoted table
  uint16_t columnValues;        // summary answers: column values after the build (1 without a column field)
  uint16_t orderCount;          // entries of order
  uint16_t order[QD_MAXFIELDS]; // answer-field numbers (1-based)
  QUERYFIELD fields[QD_MAXFIELDS];
  uint16_t columnMap[QD_MAXFIELDS]; // summary answers: crosstab column of each displayed column (1-based)
};

// A summary request's display formats by value type (format ids of the graph or crosstab).
struct QDFORMATS {
  uint16_t id[5]; // [0] type 6, [1] types 2-5, [2] type 7, [3] type 15, [4] type 1
};

// The sort list of a report section's record band, as the report layer's
// RMrecordBandSortList (fmneighbours.h) answers it: count FIELDREF entries
// in sort order, a descending one with sortDescending set.
struct RMSORTLIST {
  uint16_t count;
  FIELDREF *entries;
};
// A group band of a report section that groups by a field, and whether it
// sorts that field descending.
struct FLGROUPSORT {
  TABLELINK *link;
  uint16_t field;
  uint16_t descending;
};

#pragma GCC visibility push(default)
extern "C" {
// ---- descriptions -------------------------------------------------------------------------------------------
// A zeroed description, or null without memory; FLfreeQueryDesc frees it.
QUERYDESC *FLnewQueryDesc(void);
void FLfreeQueryDesc(QUERYDESC *desc);
FMAPI TABLELINK *FLTOPOFVTUPLE(TABLELINK *link);
int FLaddQueryField(uint16_t field, uint16_t op, uint16_t add, uint8_t flags, QUERYDESC *desc,
                    uint16_t table);
uint16_t FLfindQueryField(TABLELINK *link, uint16_t field, const QUERYDESC *desc);
uint16_t FLtableIndexOf(const QUERYDESC *desc, const TABLELINK *link);
uint16_t FLqueryFieldCount(const QUERYDESC *desc);
// Appends a link as the next table (FMERR_QDTOOMANYTABLES beyond QD_MAXTABLES).
uint16_t FLaddQueryTable(QUERYDESC *desc, TABLELINK *link);
uint16_t FLvtupleSpec(QUERYDESC *desc, TABLELINK *link);
uint16_t FLtreeSpec(QUERYDESC *desc, TABLELINK *link, uint16_t usedFields, uint16_t withDetails);

// ---- lines --------------------------------------------------------------------------------------------------
uint16_t FLgenerateQuery(QUERYDESC *desc, uint16_t kind, ENGQUERY *query, ENGDB db, uint16_t mode,
                         const char *copyName);
// Writes value as a quoted literal of the line language into out (size bytes):
// answers the length, or -1 when it does not fit.
int FLquoteLiteral(const char *value, char *out, int size);
// The answer name of answer field n (1-based): "A" .. "Z", "AA" .. "AZ", "BA" ...; out holds QD_ANSWERNAMEMAX.
void FLanswerName(uint16_t n, char *out);
// The answer field number a name gives (the inverse of FLanswerName), 0 for no answer name.
uint16_t FLanswerNumber(const char *name);
// The query's text (form 80) in a new block of the caller (SrvFree): 1, or 0 on failure.
uint16_t FLqueryText(ENGQUERY query, char **text);
// The query over a document's (FORMMGR) whole link tree, details included.
FMAPI uint16_t FLMAKETREEQUERY(void *object, ENGQUERY *query, char **text, uint16_t linkFieldsOnly);

// ---- sorted virtual tuples (query_vtuple.cpp) ------------------------------------------------------------------
// The query of a link's virtual tuple ordered by a record band's sort list
// (and descending group fields): the description (handed out when desc is
// given, else freed) and the prepared query's text (SrvFree; when text is
// given). kind is the engine's query kind. 0, FMERR_QDDBASEMASTER, 0x8101,
// FMERR_QDNODATABASE or a generation code.
uint16_t FLmakeVtupleQuery(TABLELINK *link, uint16_t kind, const RMSORTLIST *sort, const FLGROUPSORT *groups,
                           uint16_t groupCount, QUERYDESC **desc, char **text);
// The number of sort fields of a record section's record band; fields (or
// null) gets each sort entry's field number.
FMAPI uint16_t FLGETRECORDSORT(FORMOBJ *section, uint16_t *fields);
// 0; *flag is 1 when the section's record band has a sort list with an entry.
FMAPI uint16_t FLISSORTED(FORMOBJ *section, uint16_t *flag);

// ---- answer fields ------------------------------------------------------------------------------------------
FMAPI uint16_t FLMAPQUERYFIELDTOSOURCE(const QUERYDESC *desc, uint16_t answerField, TABLELINK **link,
                                       uint16_t *field, uint16_t *op);
FMAPI uint16_t FLMAPFIELDTOQUERYFIELD(const QUERYDESC *desc, TABLELINK *link, uint16_t field, uint16_t op);
uint16_t FLanswerFieldOf(const QUERYDESC *desc, TABLELINK *link, uint16_t field, uint16_t op);
// Translates desc->order (answer positions) into the answer's field numbers by their answer names.
uint16_t FLmapAnswerNames(QUERYDESC *desc, ENGQUERY query);

// ---- query links --------------------------------------------------------------------------------------------
uint16_t FLopenQueryAnswer(TABLELINK *link);

// ---- summary answers ----------------------------------------------------------------------------------------
uint16_t FLmakeSummaryAnswer(void *owner, FIELDREF **request, uint16_t rows, uint16_t columnFlag,
                             uint16_t values, QUERYDESC **desc, char **headings, const QDFORMATS *formats);
TABLELINK *FLcloseTempLink(TABLELINK *answer, QUERYDESC **desc);
uint16_t FLsaveCrosstabTable(const char *name, QUERYDESC *desc);
uint16_t FLregisterLinkUser(void *object, TABLELINK *link);
void FLunregisterLinkUser(TABLELINK *link);
void FLnotifyLinkUsers(TABLELINK *link);
void FLsortCategories(ENGLD ld, const void *values, const uint8_t *blanks, uint16_t width, uint16_t count,
                      uint16_t type, uint16_t *order);
int FLcompareCategory(ENGLD ld, const void *a, uint16_t blankA, const void *b, uint16_t blankB,
                      uint16_t type);
}
#pragma GCC visibility pop
