// The class records of the forms engine: the 30 records with their ids,
// parents, instance sizes, stream versions and flags, the class table that
// registration walks, the language event tables and their registry.
//
// Object classes whose own instance record is defined by the code that
// implements them reserve, until then, the bytes their 16-bit record has
// beyond the FormObj head, so an instance always has room for its fields.
#include "fmclasses.h"
#include "formobj.h"

#include <array>
#include <vector>

namespace {

// Builds the engine's static class and event data. Class records come from two constexpr helpers,
// one for objects and one for documents, so they are complete before any run-time initialisation
// starts. Event tables are either edited copies of one generic row list or, for forms, scripts and
// libraries, written out in full; rows then become entries with real handler addresses. The
// finished tables live in one function-local static and FMeventRegistry holds bare pointers into
// them, so they must not change once the registry is filled.
constexpr uint16_t objSize(uint16_t stored) {
  // A Field stored as 230 bytes gets sizeof(FORMOBJ) plus 112. Sizes up to 118 add nothing, and
  // the test keeps the subtraction from going negative.
  return static_cast<uint16_t>(sizeof(FORMOBJ) + (stored > 118 ? stored - 118 : 0));
}

// Leaves parent null. The last three arguments go to curVersion, oldestRead and oldestReader in
// that order, so Field has 13, 3 and 10.
constexpr OBJCLASS objectClass(const char *name, uint16_t id, uint16_t stored, uint16_t flags, uint16_t cur,
                               uint16_t oldRead, uint16_t oldReader) {
  OBJCLASS c{};
  c.name = name;
  c.id = id;
  c.instanceSize = objSize(stored);
  c.classSize = RS2_OBJECT_CLASS_SIZE;
  c.flags = flags;
  c.curVersion = cur;
  c.oldestRead = oldRead;
  c.oldestReader = oldReader;
  return c;
}

// Every document class gets the size of FORMMGR, so the 603 in its class table row plays no part
// here. A parent is set only when the caller passes one.
constexpr OBJCLASS documentClass(const char *name, uint16_t id, uint16_t flags, uint16_t cur,
                                 uint16_t oldRead, uint16_t oldReader, OBJCLASS *parent = nullptr) {
  OBJCLASS c{};
  c.name = name;
  c.id = id;
  c.parent = parent;
  c.instanceSize = sizeof(FORMMGR);
  c.classSize = RS2_DOCUMENT_CLASS_SIZE;
  c.flags = flags;
  c.curVersion = cur;
  c.oldestRead = oldRead;
  c.oldestReader = oldReader;
  return c;
}

} // namespace

OBJCLASS FormObjClass = objectClass("FormObj", CID_FORMOBJ, 118, 0x0401, 3, 1, 1);
OBJCLASS FieldClass = objectClass("Field", CID_FIELD, 230, 0x0801, 13, 3, 10);
OBJCLASS RecordClass = objectClass("Record", CID_RECORD, 150, 0x0801, 6, 1, 5);
OBJCLASS MultirecordClass = objectClass("Multirecord", CID_MULTIRECORD, 164, 0x0801, 1, 1, 1);
OBJCLASS HeaderClass = objectClass("Header", CID_HEADER, 128, 0x1001, 4, 1, 3);
OBJCLASS TableFrameClass = objectClass("TableFrame", CID_TABLEFRAME, 167, 0x0801, 5, 1, 4);
OBJCLASS LineClass = objectClass("Line", CID_LINE, 129, 0x0801, 2, 1, 2);
OBJCLASS EllipseClass = objectClass("Ellipse", CID_ELLIPSE, 134, 0x0801, 1, 1, 1);
OBJCLASS BoxClass = objectClass("Box", CID_BOX, 134, 0x0801, 1, 1, 1);
OBJCLASS ButtonClass = objectClass("Button", CID_BUTTON, 173, 0x0801, 3, 1, 3);
OBJCLASS ListClass = objectClass("List", CID_LIST, 192, 0x0801, 1, 1, 1);
OBJCLASS GroupClass = objectClass("Group", CID_GROUP, 118, 0x0801, 1, 1, 1);
OBJCLASS BitmapClass = objectClass("Bitmap", CID_BITMAP, 153, 0x0801, 7, 1, 7);
OBJCLASS GraphClass = objectClass("Graph", CID_GRAPH, 287, 0x0801, 9, 2, 6);
OBJCLASS PageClass = objectClass("Page", CID_PAGE, 129, 0x0801, 4, 1, 4);
OBJCLASS BandClass = objectClass("Band", CID_BAND, 144, 0x1001, 2, 1, 1);
OBJCLASS PageBreakClass = objectClass("PageBreak", CID_PAGEBREAK, 118, 0x0401, 1, 1, 1);
OBJCLASS CellClass = objectClass("Cell", CID_CELL, 152, 0x1001, 4, 3, 4);
OBJCLASS CrosstabClass = objectClass("Crosstab", CID_CROSSTAB, 164, 0x0801, 6, 2, 6);
OBJCLASS OLEClass = objectClass("OLE", CID_OLE, 157, 0x0801, 5, 1, 4);
OBJCLASS EditRegionClass = objectClass("EditRegion", CID_EDITREGION, 131, 0x1001, 1, 1, 1);
OBJCLASS FastTextClass = objectClass("FastText", CID_FASTTEXT, 188, 0x0401, 1, 1, 1);

OBJCLASS FormClass = documentClass("Form", CID_FORM, 0x0801, 25, 13, 19);
OBJCLASS FormDataClass = documentClass("FormData", CID_FORMDATA, 0x0001, 1, 1, 1);
OBJCLASS ReportClass = documentClass("Report", CID_REPORT, 0x0801, 1, 1, 1);
OBJCLASS ReportDataClass = documentClass("ReportData", CID_REPORTDATA, 0x0401, 1, 1, 1);
OBJCLASS ReportPrintClass = documentClass("ReportPrint", CID_REPORTPRINT, 0x0401, 1, 1, 1);
OBJCLASS MemoWindowClass = documentClass("MemoWindow", CID_MEMOWINDOW, 0x0401, 1, 1, 1);
// Script derives from FormData and Library from Form: their parents are preset.
OBJCLASS ScriptClass = documentClass("Script", CID_SCRIPT, 0x0401, 1, 1, 1, &FormDataClass);
OBJCLASS LibraryClass = documentClass("Library", CID_LIBRARY, 0x0401, 1, 1, 1, &FormClass);

// For object classes the fourth column repeats the stored size passed to objectClass above, so a
// change to one needs the same change in the other. There are 22 object rows and 8 document rows.
const FMCLASSINFO FMclassTable[30] = {
    {&FormObjClass, 159, 29, 118, 11, 0},     {&FieldClass, 165, 49, 230, 72, 29},
    {&RecordClass, 176, 49, 150, 25, 26},     {&MultirecordClass, 171, 49, 164, 36, 26},
    {&HeaderClass, 168, 49, 128, 6, 26},      {&TableFrameClass, 178, 49, 167, 41, 26},
    {&LineClass, 169, 49, 129, 12, 26},       {&EllipseClass, 164, 49, 134, 10, 26},
    {&BoxClass, 161, 49, 134, 12, 26},        {&ButtonClass, 162, 49, 173, 13, 27},
    {&ListClass, 170, 49, 192, 8, 26},        {&GroupClass, 167, 49, 118, 4, 26},
    {&BitmapClass, 160, 49, 153, 10, 26},     {&GraphClass, 166, 49, 287, 35, 26},
    {&PageClass, 173, 49, 129, 5, 26},        {&BandClass, 177, 49, 144, 13, 0},
    {&PageBreakClass, 174, 49, 118, 0, 0},    {&CellClass, 179, 49, 152, 7, 26},
    {&CrosstabClass, 180, 49, 164, 17, 26},   {&OLEClass, 172, 49, 157, 9, 26},
    {&EditRegionClass, 163, 49, 131, 28, 10}, {&FastTextClass, 181, 49, 188, 16, 0},
    {&FormClass, 150, 29, 603, 45, 29},       {&FormDataClass, 151, 49, 603, 0, 29},
    {&ReportClass, 152, 49, 603, 0, 0},       {&ReportDataClass, 153, 49, 603, 0, 0},
    {&ReportPrintClass, 154, 49, 603, 0, 0},  {&MemoWindowClass, 155, 49, 603, 0, 0},
    {&ScriptClass, 157, 49, 603, 0, 4},       {&LibraryClass, 158, 49, 603, 0, 4},
};

// Compares addresses, not ids or names, so a copy of a record is not found. The answer points into
// the static table and needs no freeing; a class without a row gives null, which callers must
// expect.
const FMCLASSINFO *FMclassInfo(const OBJCLASS *cls) {
  for (const auto &row : FMclassTable)
    if (row.cls == cls) return &row;
  return nullptr;
}

// ---- event tables ------------------------------------------------------------------
namespace {

// A symbolic handler, kept in the rows so that tables can be edited before handlerOf turns it into
// a function address.
enum H : char { PASS = 'P', NODEF = 'N', BCAST = 'B', OWN = 'O' };
struct Row {
  uint16_t id;
  H h;
  uint8_t kind;
};

// Each id occurs once, which lets the helpers below stop at or change a single match. The order
// matters, since it carries over into the finished tables. This list must stay above
// FMeventRegistry: both are initialised at run time in the order they are defined, and filling the
// registry reads it.
const std::vector<Row> kGeneric = {
    {19, PASS, 3}, {20, PASS, 3}, {2, NODEF, 1},  {3, NODEF, 3},  {5, NODEF, 3}, {7, NODEF, 2}, {30, PASS, 3},
    {28, PASS, 3}, {0, BCAST, 2}, {1, BCAST, 2},  {4, NODEF, 1},  {6, NODEF, 1}, {8, NODEF, 1}, {9, NODEF, 1},
    {10, PASS, 1}, {11, PASS, 1}, {12, PASS, 1},  {13, PASS, 1},  {14, PASS, 1}, {15, PASS, 1}, {16, PASS, 1},
    {17, PASS, 1}, {18, PASS, 1}, {21, NODEF, 1}, {27, NODEF, 1}, {29, PASS, 1},
};

// Works on a copy, so kGeneric stays as it is. Only the handler changes, not place or kind, and an
// id that has no row is ignored silently.
std::vector<Row> withOwn(std::vector<Row> rows, std::initializer_list<uint16_t> own) {
  for (auto &r : rows)
    for (uint16_t id : own)
      if (r.id == id) r.h = OWN;
  return rows;
}

void setHandler(std::vector<Row> &rows, uint16_t id, H h) {
  for (auto &r : rows)
    if (r.id == id) r.h = h;
}

// A missing id gives rows.size(). That is a valid place to insert but not to read or erase, so
// callers that index with the result must ask for an id they know is there.
size_t indexOf(const std::vector<Row> &rows, uint16_t id) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == id) return i;
  return rows.size();
}

RS2EVENTPROC handlerOf(H h, RS2EVENTPROC own, uint16_t id) {
  switch (h) {
  case PASS: return Rs2PassEventUp;
  case NODEF: return Rs2EventNoDefault;
  // The two broadcast handlers differ by event, which is why the id is passed in; any id but 0
  // gets the second one.
  case BCAST: return id == 0 ? FObroadcastEvent0 : FObroadcastEvent1;
  // Tables built with a null own handler must not contain OWN rows, or their entries would have no
  // function. The generic and EditRegion tables keep to this.
  case OWN: return own;
  }
  return Rs2EventNoDefault;
}

struct Table {
  std::vector<EVENTDESC> entries;
};

// Keeps the order of the rows, one entry for each; the second field is 2 throughout.
Table build(const std::vector<Row> &rows, RS2EVENTPROC own) {
  Table t;
  for (const Row &r : rows) t.entries.push_back({r.id, 2, handlerOf(r.h, own, r.id), r.kind});
  return t;
}

Table fieldTable() {
  auto rows = withOwn(kGeneric, {19, 20, 2, 3, 5, 7, 30, 4, 6, 8, 9, 10, 11, 12, 13, 15, 17, 18});
  setHandler(rows, 14, NODEF);
  rows.insert(rows.begin(), Row{23, OWN, 3});
  // Looked up after row 23 went in at the front, which moved everything down by one: 27 is now at
  // index 25, so 24 and 26 land at 25 and 26, directly before it.
  size_t at = indexOf(rows, 27);
  rows.insert(rows.begin() + at, {{24, NODEF, 1}, {26, NODEF, 1}});
  return build(rows, FMevent_Field);
}

Table buttonTable() {
  auto rows = withOwn(kGeneric, {19, 4, 6, 8, 9, 11, 12, 30, 18});
  // Copied before the erase, with its OWN handler already set; only the kind changes, from 3 to 1.
  Row click = rows[indexOf(rows, 30)];
  click.kind = 1;
  rows.erase(rows.begin() + indexOf(rows, 30));
  // The position of 12 is searched again because the erase moved the later rows up. It is now 15,
  // so the row goes in at 16, between 12 and 13.
  rows.insert(rows.begin() + indexOf(rows, 12) + 1, click);
  rows.insert(rows.begin(), Row{22, OWN, 3});
  return build(rows, FMevent_Button);
}

Table tableFrameTable() {
  auto rows = withOwn(kGeneric, {19, 2, 3, 30});
  // Puts 7 ahead of 5, where the generic list has 5 first; the handlers and kinds travel with
  // their rows.
  std::swap(rows[indexOf(rows, 7)], rows[indexOf(rows, 5)]);
  return build(rows, FMevent_TableFrame);
}

Table graphTable() {
  auto rows = withOwn(kGeneric, {19, 2, 3, 7, 30, 4});
  setHandler(rows, 10, NODEF);
  return build(rows, FMevent_Graph);
}

Table editRegionTable() {
  std::vector<Row> rows;
  // Takes ten generic rows in a new order, with 30 between 12 and 13. Handlers and kinds stay
  // generic, so no own handler is needed.
  for (uint16_t id : {8, 9, 10, 11, 12, 30, 13, 14, 15, 16}) rows.push_back(kGeneric[indexOf(kGeneric, id)]);
  return build(rows, nullptr);
}

Table formTable() {
  std::vector<Row> rows;
  for (uint16_t id : {19, 20, 2,  3,  5,  7,  28, 0,  1,  4,  6,  8,  9,  10, 11,
                      12, 30, 13, 14, 15, 16, 17, 18, 21, 27, 29, 26, 22, 23}) {
    // Kinds are worked out here and not taken from kGeneric, and some differ: 30 is 1 here and 3
    // there, 18 is 2 here and 1 there. The two tests share no id, so their order does not matter.
    uint8_t kind = 1;
    if (id == 19 || id == 20 || id == 3 || id == 5 || id == 28) kind = 3;
    if (id == 0 || id == 1 || id == 18) kind = 2;
    // Events 0 and 1 also go to the form's own handler, not to the broadcast functions of the
    // generic list.
    rows.push_back({id, id == 27 ? NODEF : OWN, kind});
  }
  return build(rows, FMevent_Form);
}

Table scriptTable() {
  Table t;
  // Scripts borrow the form's handler for 28 and 29; 25 and 27 have no default action.
  t.entries = {{25, 2, Rs2EventNoDefault, 3},
               {28, 2, FMevent_Form, 3},
               {27, 2, Rs2EventNoDefault, 1},
               {29, 2, FMevent_Form, 1}};
  return t;
}

Table libraryTable() {
  Table t;
  // Only 28 has a handler of the library's own. Events 0 and 1 use the form's handler but with
  // kind 3, where the form table has 2.
  t.entries = {{0, 2, FMevent_Form, 3},
               {1, 2, FMevent_Form, 3},
               {28, 2, FMevent_Library, 3},
               {27, 2, Rs2EventNoDefault, 1}};
  return t;
}

struct Tables {
  // Shared by every class in the registry that has no handler of its own, including the row whose
  // class is still null.
  Table generic = build(kGeneric, nullptr);
  Table field = fieldTable();
  Table editRegion = editRegionTable();
  Table record = build(withOwn(kGeneric, {19, 2, 3, 5, 7}), FMevent_Record);
  Table multirecord = build(withOwn(kGeneric, {19, 2, 3, 30}), FMevent_Multirecord);
  Table tableFrame = tableFrameTable();
  Table page = build(withOwn(kGeneric, {3, 30}), FMevent_Page);
  Table button = buttonTable();
  Table list = build(withOwn(kGeneric, {19, 3, 7, 0, 4, 6, 8, 9, 10, 11, 12, 17, 18}), FMevent_List);
  Table cell = build(withOwn(kGeneric, {2, 3}), FMevent_Cell);
  Table crosstab = build(withOwn(kGeneric, {19}), FMevent_Crosstab);
  Table form = formTable();
  Table script = scriptTable();
  Table library = libraryTable();
  Table graph = graphTable();
};

// Built once, on the first call, which comes while FMeventRegistry is being initialised. The
// object then stays in place until the program exits, so addresses taken from it remain valid.
Tables &tables() {
  static Tables t;
  return t;
}

// Stores the address and count of the entries, not a copy. The table must therefore outlive the
// registry row; passing a temporary would leave a dangling pointer.
EVENTTABLEREG row(OBJCLASS *cls, const Table &t) {
  return {cls, t.entries.data(), static_cast<uint16_t>(t.entries.size())};
}

} // namespace

// Not const, because the class of the last row is written later. Form and FormData point at the
// same table, so a change to formTable affects both.
EVENTTABLEREG FMeventRegistry[FM_EVENTREG_ROWS] = {
    row(&FieldClass, tables().field),    row(&EditRegionClass, tables().editRegion),
    row(&RecordClass, tables().record),  row(&MultirecordClass, tables().multirecord),
    row(&HeaderClass, tables().generic), row(&TableFrameClass, tables().tableFrame),
    row(&PageClass, tables().page),      row(&BoxClass, tables().generic),
    row(&LineClass, tables().generic),   row(&EllipseClass, tables().generic),
    row(&BitmapClass, tables().generic), row(&GroupClass, tables().generic),
    row(&ButtonClass, tables().button),  row(&ListClass, tables().list),
    row(&CellClass, tables().cell),      row(&CrosstabClass, tables().crosstab),
    row(&FormClass, tables().form),      row(&FormDataClass, tables().form),
    row(&ScriptClass, tables().script),  row(&LibraryClass, tables().library),
    row(&GraphClass, tables().graph),    row(&OLEClass, tables().generic),
    row(nullptr, tables().generic), // the object system's text class, filled at registration
};
