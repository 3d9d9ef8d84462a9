// Class records and their registration: the class table, slot inheritance,
// event tables, design tools, and registration run twice or after a
// failure half-way.
#include "cvwform.h"
#include "fmclasses.h"
#include "fmsheets.h"
#include "fmneighbours.h"

#include <srv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Registers the form classes and compares what arrives in the object system with fixed
// expectations: class records, inherited slots, event tables, tool rows and sheet prototypes. The
// fixture empties the registry before each test, and the test then triggers registration itself,
// mostly through REGISTERFORMOBJECTS. Results are read back from the global class records,
// FMclassTable and the lookup functions. Because those records are shared by the whole program,
// nothing may rely on what an earlier test left in them. Several tests register twice or make
// registration fail, since a repeated call must do less work and a failed one must be repeatable.
class FormClasses : public ::testing::Test {
 protected:
  // Both the object system's registry and the module's own registration state are reset. A
  // repeated REGISTERFORMOBJECTS does less than a first one, so each test has to start as if no
  // call had happened.
  void SetUp() override {
    Rs2ResetRegistry();
    FMresetRegistration();
  }
};

// One expected class. Rows are matched to FMclassTable by index, not by name, so a class added to
// the table needs its row at the same position here. The field bytes is the size of the stored
// record, which is compared separately from the size of the instance in memory.
struct ClassRow {
  const char *name;
  uint16_t id;
  const char *parent;
  uint16_t bytes, props, cur, oldRead, oldReader, flags, events;
  // String id of the display name. Form's 150, for example, is the id that the DisplayNames test
  // probes.
  uint16_t nameId;
};

// The class table in registration order.
const ClassRow kRows[] = {
    {"FormObj", 3, "Rs2Object", 118, 11, 3, 1, 1, 0x0401, 0, 159},
    {"Field", 8, "FormObj", 230, 72, 13, 3, 10, 0x0801, 29, 165},
    {"Record", 11, "FormObj", 150, 25, 6, 1, 5, 0x0801, 26, 176},
    {"Multirecord", 38, "FormObj", 164, 36, 1, 1, 1, 0x0801, 26, 171},
    {"Header", 12, "FormObj", 128, 6, 4, 1, 3, 0x1001, 26, 168},
    {"TableFrame", 9, "FormObj", 167, 41, 5, 1, 4, 0x0801, 26, 178},
    {"Line", 4, "FormObj", 129, 12, 2, 1, 2, 0x0801, 26, 169},
    {"Ellipse", 6, "FormObj", 134, 10, 1, 1, 1, 0x0801, 26, 164},
    {"Box", 5, "FormObj", 134, 12, 1, 1, 1, 0x0801, 26, 161},
    {"Button", 13, "FormObj", 173, 13, 3, 1, 3, 0x0801, 27, 162},
    {"List", 28, "FormObj", 192, 8, 1, 1, 1, 0x0801, 26, 170},
    {"Group", 15, "FormObj", 118, 4, 1, 1, 1, 0x0801, 26, 167},
    {"Bitmap", 27, "FormObj", 153, 10, 7, 1, 7, 0x0801, 26, 160},
    {"Graph", 10, "FormObj", 287, 35, 9, 2, 6, 0x0801, 26, 166},
    {"Page", 14, "FormObj", 129, 5, 4, 1, 4, 0x0801, 26, 173},
    {"Band", 16, "FormObj", 144, 13, 2, 1, 1, 0x1001, 0, 177},
    {"PageBreak", 26, "FormObj", 118, 0, 1, 1, 1, 0x0401, 0, 174},
    {"Cell", 32, "FormObj", 152, 7, 4, 3, 4, 0x1001, 26, 179},
    {"Crosstab", 33, "FormObj", 164, 17, 6, 2, 6, 0x0801, 26, 180},
    {"OLE", 37, "FormObj", 157, 9, 5, 1, 4, 0x0801, 26, 172},
    {"EditRegion", 43, "FormObj", 131, 28, 1, 1, 1, 0x1001, 10, 163},
    {"FastText", 46, "FormObj", 188, 16, 1, 1, 1, 0x0401, 0, 181},
    {"Form", 17, "Rs2Document", 603, 45, 25, 13, 19, 0x0801, 29, 150},
    {"FormData", 18, "Form", 603, 0, 1, 1, 1, 0x0001, 29, 151},
    {"Report", 19, "Form", 603, 0, 1, 1, 1, 0x0801, 0, 152},
    {"ReportData", 20, "Form", 603, 0, 1, 1, 1, 0x0401, 0, 153},
    {"ReportPrint", 21, "Form", 603, 0, 1, 1, 1, 0x0401, 0, 154},
    {"MemoWindow", 39, "Form", 603, 0, 1, 1, 1, 0x0401, 0, 155},
    {"Script", 41, "FormData", 603, 0, 1, 1, 1, 0x0401, 4, 157},
    {"Library", 42, "Form", 603, 0, 1, 1, 1, 0x0401, 4, 158},
};

// Walks kRows and FMclassTable side by side and also looks each class up by id and by name, so
// that a record filled in but never entered in the registry is noticed.
TEST_F(FormClasses, ClassTable) {
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const ClassRow &r = kRows[i];
    SCOPED_TRACE(r.name);
    const FMCLASSINFO &info = FMclassTable[i];
    OBJCLASS *cls = info.cls;
    EXPECT_STREQ(cls->name, r.name);
    EXPECT_EQ(cls->id, r.id);
    EXPECT_EQ(Rs2ClassById(r.id), cls);
    EXPECT_EQ(Rs2ClassByName(r.name), cls);
    // Asserted rather than expected, because the next check reads the parent's name through this
    // pointer.
    ASSERT_NE(cls->parent, nullptr);
    EXPECT_STREQ(cls->parent->name, r.parent);
    EXPECT_EQ(info.storedBytes, r.bytes);
    EXPECT_EQ(info.propEntries, r.props);
    EXPECT_EQ(info.nameId, r.nameId);
    // Ids 3 and 17, FormObj and Form, allow 29 here; the other rows allow 49.
    EXPECT_EQ(info.nameMax, (r.id == 3 || r.id == 17) ? 29 : 49);
    EXPECT_EQ(cls->curVersion, r.cur);
    EXPECT_EQ(cls->oldestRead, r.oldRead);
    EXPECT_EQ(cls->oldestReader, r.oldReader);
    EXPECT_EQ(cls->flags, r.flags);
    // Depends on the row order: rows 0 to 21 are FormObj and the object classes, and row 22 is
    // Form, followed by the classes derived from it. Inserting an object class moves this
    // boundary.
    bool document = i >= 22;
    EXPECT_EQ(cls->classSize, document ? 212 : 236);
    EXPECT_GE(cls->instanceSize, document ? sizeof(FORMMGR) : sizeof(FORMOBJ));
    EXPECT_EQ(cls->reserved0, 0u);
    EXPECT_EQ(cls->reserved1, 0);
    EXPECT_EQ(cls->reserved2, 0);
    EXPECT_EQ(info.eventEntries, r.events);
    // A class without events must have a null eventReg, not a registration with count 0. Where
    // there is one, it has to name its own class: FormData uses Form's table, yet its registration
    // must point to FormData.
    if (r.events) {
      ASSERT_NE(cls->eventReg, nullptr);
      EXPECT_EQ(cls->eventReg->cls, cls);
      EXPECT_EQ(cls->eventReg->count, r.events);
    } else {
      EXPECT_EQ(cls->eventReg, nullptr);
    }
    // An instance holds at least the bytes of its stored record beyond the head.
    if (!document) { EXPECT_GE(cls->instanceSize, sizeof(FORMOBJ) + (r.bytes - 118)); }
  }
}

// An empty slot takes its routine from the nearest ancestor that fills it. The expected pointers
// are read from that ancestor's record, so the cases name the class that should supply each
// routine; Script's destroy, for example, comes from Form by way of FormData.
TEST_F(FormClasses, EmptySlotResolvesToParent) {
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  RS2PROC formExtent = FormClass.slots[SLOT_Form_setExtent];
  ASSERT_NE(formExtent, nullptr);
  // The last case asks for slot 43. Documents have 43 slots, numbered 0 to 42, so this is the
  // first index past the end and must give null.
  struct Case {
    OBJCLASS *cls;
    int slot;
    RS2PROC expect;
  };
  const Case cases[] = {
      {&LibraryClass, SLOT_Form_setExtent, formExtent},        // set explicitly
      {&LibraryClass, FO_load, FormClass.slots[FO_load]},      // inherited
      {&ScriptClass, FO_destroy, FormClass.slots[FO_destroy]}, // through FormData
      {&ReportClass, FO_setProperty, FormClass.slots[FO_setProperty]},
      {&FormClass, FO_fixup, Rs2DocumentBaseClass()->slots[FO_fixup]},              // Form leaves 3 empty
      {&FieldClass, FO_insertChild, FormObjClass.slots[FO_insertChild]},            // FormObj's default
      {&PageBreakClass, FO_invalidate, Rs2ObjectBaseClass()->slots[FO_invalidate]}, // FormObj leaves 16 empty
      {&FormClass, 43, nullptr},                                                    // documents have 43 slots
  };
  for (const Case &c : cases)
    EXPECT_EQ(Rs2ResolveSlot(c.cls, c.slot), c.expect) << c.cls->name << " " << c.slot;
  // Reads the slot directly. Rs2ResolveSlot would return the same pointer if Library's slot were
  // empty and Form's were used, so only this check shows that Library holds the routine itself.
  EXPECT_EQ(LibraryClass.slots[SLOT_Form_setExtent], formExtent);
}

// Gives a null table together with count 0 for a class without events, so callers can loop over
// the result without a test of their own.
const EVENTDESC *entries(OBJCLASS *cls, uint16_t *count) {
  *count = cls->eventReg ? cls->eventReg->count : 0;
  return cls->eventReg ? cls->eventReg->table : nullptr;
}

// Joins the event ids in table order, such as "25,28,27,29" for Script, so one string comparison
// covers both content and sequence. A class without a table gives an empty string.
std::string order(OBJCLASS *cls) {
  uint16_t n;
  const EVENTDESC *t = entries(cls, &n);
  std::string s;
  for (uint16_t i = 0; i < n; ++i) s += std::to_string(t[i].id) + (i + 1 < n ? "," : "");
  return s;
}

// 'P' pass up, 'N' no default, 'B' broadcast, 'O' the class's own routine.
char handlerKind(const EVENTDESC &e) {
  // Handlers are told apart by address. 'O' is the remainder, so it also covers a routine borrowed
  // from another class, such as Form's handler in Library's table; the end of EventTables
  // therefore compares those two addresses directly.
  if (e.handler == Rs2PassEventUp) return 'P';
  if (e.handler == Rs2EventNoDefault) return 'N';
  if (e.handler == FObroadcastEvent0 || e.handler == FObroadcastEvent1) return 'B';
  return 'O';
}

const EVENTDESC *find(OBJCLASS *cls, uint16_t id) { return Rs2FindEventEntry(cls, id); }

// Checks the sequence of ids for whole tables first, then handler and kind for selected entries.
TEST_F(FormClasses, EventTables) {
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  // The 26 ids shared by most object classes. They are not sorted, and the sequence is part of the
  // expectation: TableFrame has the same 26 ids but 7 before 5, so it needs its own string.
  const std::string generic = "19,20,2,3,5,7,30,28,0,1,4,6,8,9,10,11,12,13,14,15,16,17,18,21,27,29";
  for (OBJCLASS *c : {&HeaderClass, &BoxClass, &LineClass, &EllipseClass, &BitmapClass, &GroupClass,
                      &OLEClass, Rs2TextClass(nullptr)})
    EXPECT_EQ(order(c), generic) << c->name;
  EXPECT_EQ(order(&TableFrameClass), "19,20,2,3,7,5,30,28,0,1,4,6,8,9,10,11,12,13,14,15,16,17,18,21,27,29");
  EXPECT_EQ(order(&FieldClass),
            "23,19,20,2,3,5,7,30,28,0,1,4,6,8,9,10,11,12,13,14,15,16,17,18,21,24,26,27,29");
  // Button has 27 entries: the 26 generic ids and 22 in front. Its id 30 also sits after 12
  // instead of before 28.
  EXPECT_EQ(order(&ButtonClass), "22,19,20,2,3,5,7,28,0,1,4,6,8,9,10,11,12,30,13,14,15,16,17,18,21,27,29");
  EXPECT_EQ(order(&EditRegionClass), "8,9,10,11,12,30,13,14,15,16");
  EXPECT_EQ(order(&FormClass),
            "19,20,2,3,5,7,28,0,1,4,6,8,9,10,11,12,30,13,14,15,16,17,18,21,27,29,26,22,23");
  EXPECT_EQ(order(&ScriptClass), "25,28,27,29");
  EXPECT_EQ(order(&LibraryClass), "0,1,28,27");
  EXPECT_EQ(FormDataClass.eventReg->table, FormClass.eventReg->table) << "FormData shares Form's table";
  for (OBJCLASS *c : {&BandClass, &PageBreakClass, &FastTextClass, &ReportClass, &ReportDataClass,
                      &ReportPrintClass, &MemoWindowClass, &FormObjClass})
    EXPECT_EQ(c->eventReg, nullptr) << c->name;

  // The same id can be treated differently by each class. Id 30 is passed up by Record with kind
  // 3, handled by Multirecord itself with kind 3, and handled by Button itself with kind 1.
  struct Case {
    OBJCLASS *cls;
    uint16_t id;
    char handler;
    uint8_t kind;
  };
  const Case cases[] = {
      {&BoxClass, 19, 'P', 3},     {&BoxClass, 2, 'N', 1},      {&BoxClass, 7, 'N', 2},
      {&BoxClass, 0, 'B', 2},      {&BoxClass, 1, 'B', 2},      {&BoxClass, 29, 'P', 1},
      {&RecordClass, 5, 'O', 3},   {&RecordClass, 30, 'P', 3},  {&MultirecordClass, 30, 'O', 3},
      {&CellClass, 2, 'O', 1},     {&CellClass, 19, 'P', 3},    {&CrosstabClass, 19, 'O', 3},
      {&PageClass, 3, 'O', 3},     {&PageClass, 2, 'N', 1},     {&GraphClass, 4, 'O', 1},
      {&GraphClass, 10, 'N', 1},   {&ListClass, 0, 'O', 2},     {&ListClass, 1, 'B', 2},
      {&FieldClass, 23, 'O', 3},   {&FieldClass, 14, 'N', 1},   {&FieldClass, 16, 'P', 1},
      {&FieldClass, 24, 'N', 1},   {&FieldClass, 26, 'N', 1},   {&ButtonClass, 22, 'O', 3},
      {&ButtonClass, 30, 'O', 1},  {&ButtonClass, 20, 'P', 3},  {&EditRegionClass, 30, 'P', 3},
      {&FormClass, 27, 'N', 1},    {&FormClass, 18, 'O', 2},    {&FormClass, 28, 'O', 3},
      {&FormClass, 26, 'O', 1},    {&ScriptClass, 25, 'N', 3},  {&ScriptClass, 29, 'O', 1},
      {&LibraryClass, 28, 'O', 3}, {&LibraryClass, 27, 'N', 1},
  };
  for (const Case &c : cases) {
    const EVENTDESC *e = find(c.cls, c.id);
    ASSERT_NE(e, nullptr) << c.cls->name << " " << c.id;
    EXPECT_EQ(handlerKind(*e), c.handler) << c.cls->name << " " << c.id;
    EXPECT_EQ(e->kind, c.kind) << c.cls->name << " " << c.id;
    EXPECT_EQ(e->two, 2);
  }
  EXPECT_EQ(find(&LibraryClass, 0)->handler, FMevent_Form) << "Library opens with Form's handler";
  EXPECT_EQ(find(&LibraryClass, 28)->handler, FMevent_Library);
}

TEST_F(FormClasses, SecondCallOnlyBindsPrototypes) {
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  // Kept to show that registering another table for Field reuses the registration record: the
  // pointer must be unchanged at the end although the table behind it was exchanged.
  EVENTTABLEREG *reg = FieldClass.eventReg;
  // A foreign table for Field stays in place: the second call registers
  // no event table again.
  static const EVENTDESC foreign[] = {{3, 2, Rs2EventNoDefault, 1}};
  Rs2RegisterEventTable(&FieldClass, foreign, 1);
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  // Id 19 is in Field's own table but not in the foreign one, which holds only id 3. Finding
  // nothing proves that the second call did not put Field's table back.
  EXPECT_EQ(Rs2FindEventEntry(&FieldClass, 19), nullptr);
  EXPECT_EQ(FieldClass.eventReg, reg);
  EXPECT_EQ(ScriptClass.parent, &FormDataClass) << "preset parents are kept";
  EXPECT_EQ(LibraryClass.parent, &FormClass);
}

// Cursors are present in the rows from the start, while the class pointers are filled in by
// registration. Row 5 is therefore read before and after the call.
TEST_F(FormClasses, ToolTable) {
  TOOLDESC *t0 = FMFORMTOOL(0);
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(t0->cls, nullptr);
  EXPECT_EQ(t0->cursor, FM_IDC_ARROW);
  EXPECT_EQ(t0->instance, 0u);
  EXPECT_EQ(FMFORMTOOL(5)->cls, nullptr) << "unfilled before registration";
  EXPECT_EQ(FMFORMTOOL(5)->cursor, FM_IDC_CROSS);
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  struct Case {
    uint16_t row;
    OBJCLASS *cls;
    uint16_t cursor;
  };
  const Case cases[] = {{1, &BoxClass, 204},        {2, &LineClass, 206},
                        {3, &EllipseClass, 205},    {4, Rs2TextClass(nullptr), 203},
                        {5, &BitmapClass, 212},     {6, &OLEClass, 216},
                        {7, &ButtonClass, 211},     {8, &FieldClass, 207},
                        {9, &TableFrameClass, 208}, {10, &MultirecordClass, 210},
                        {11, &GraphClass, 209},     {12, &CrosstabClass, 215}};
  for (const Case &c : cases) {
    EXPECT_EQ(FMFORMTOOL(c.row)->cls, c.cls) << c.row;
    EXPECT_EQ(FMFORMTOOL(c.row)->cursor, c.cursor) << c.row;
  }
  EXPECT_EQ(FMFORMTOOL(0)->cls, nullptr);
  // Valid rows are 0 to 12, so 13 is the first index outside; 0xFFFF makes sure that a very large
  // index is refused too.
  EXPECT_EQ(FMFORMTOOL(13), nullptr) << "no row past the table";
  EXPECT_EQ(FMFORMTOOL(0xFFFF), nullptr);
}

// Registration stops at the first class that fails and keeps those already entered. Button follows
// Box in the table, so Box stays registered, while Button and the later Form do not.
TEST_F(FormClasses, FailedRegistrationCanRunAgain) {
  // A foreign class holding Button's id makes the registration stop there.
  OBJCLASS squatter{};
  squatter.name = "Squatter";
  squatter.id = CID_BUTTON;
  squatter.parent = Rs2ObjectBaseClass();
  squatter.instanceSize = sizeof(RS2OBJECT);
  squatter.classSize = RS2_OBJECT_CLASS_SIZE;
  // Mind the two conventions: Rs2RegisterClass and Rs2UnregisterClass answer 0 for success,
  // REGISTERFORMOBJECTS answers 1.
  ASSERT_EQ(Rs2RegisterClass(&squatter, "x"), 0);
  EXPECT_EQ(REGISTERFORMOBJECTS(0), 0);
  EXPECT_TRUE(Rs2IsClassRegistered(&BoxClass)) << "classes before the failure stay registered";
  EXPECT_FALSE(Rs2IsClassRegistered(&ButtonClass));
  EXPECT_FALSE(Rs2IsClassRegistered(&FormClass));
  EXPECT_EQ(FMFORMTOOL(1)->cls, nullptr) << "no tools from a failed call";
  // The squatter has to leave before the retry, because it holds Button's id, and before the
  // function returns, because the record lives on the stack. The retry then has to accept the
  // classes that are already registered.
  ASSERT_EQ(Rs2UnregisterClass(&squatter), 0);
  EXPECT_EQ(REGISTERFORMOBJECTS(0), 1);
  for (const FMCLASSINFO &row : FMclassTable) EXPECT_TRUE(Rs2IsClassRegistered(row.cls)) << row.cls->name;
  EXPECT_EQ(FMFORMTOOL(1)->cls, &BoxClass);
}

TEST_F(FormClasses, DisplayNames) {
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  char probe[8];
  // FMloadString passes max + 1 to LoadString as the buffer size, so 7 is the largest value that
  // fits probe[8]: seven characters and the terminating zero. A longer text is cut, which is
  // enough to see whether the string exists.
  if (FMloadString(150, probe, 7) <= 0) GTEST_SKIP() << "string table not compiled into this build";
  struct Case {
    OBJCLASS *cls;
    const char *name;
  };
  const Case cases[] = {{&FormObjClass, "Formularobjekt"},
                        {&TableFrameClass, "Tabellenger\xFC"
                                           "st"},
                        {&FormClass, "Formular"},
                        {&MemoWindowClass, "MemoFenster"},
                        {&LibraryClass, "Bibliothek"},
                        {&ScriptClass, "Programm"}};
  for (const Case &c : cases) EXPECT_STREQ(Rs2ClassDisplayName(c.cls), c.name);
}

// The first call binds the twelve tool classes in row order and then
// Record, Page, EditRegion, Header and List; later calls bind the sixteen
// classes the sheet may lack, List not among them.
TEST_F(FormClasses, PrototypesBoundPerCall) {
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  int16_t index = -1;
  // Answers 0 for success and sets index, which then leads to the session's copy of the default
  // sheet.
  ASSERT_EQ(FMregisterSheetNameOf(0, FM_DEFAULT_SHEET, &index), 0);
  STYLESHEET *sheet = FMsessionSheet(0, index);
  ASSERT_NE(sheet, nullptr) << "a missing CVTOOLS.FT is an empty sheet";
  // Class ids in binding order: the first twelve follow tool rows 1 to 12, from Box (5) to
  // Crosstab (33), then come Record, Page, EditRegion, Header and List.
  const uint16_t bound[] = {5, 4, 6, 7, 27, 37, 13, 8, 9, 38, 10, 33, 11, 14, 43, 12, 28};
  for (uint16_t id : bound) EXPECT_NE(FMprotoOfClass(sheet, id), nullptr) << id;
  EXPECT_EQ(FMprotoOfClass(sheet, CID_GROUP), nullptr) << "Group has no prototype slot";
  // A later call binds the missing prototypes again, but not List's.
  for (uint16_t id : {uint16_t(CID_BOX), uint16_t(CID_LIST)}) {
    // A reference into the sheet, so that setting it to null clears the sheet's own entry. Without
    // that the destroyed prototype would still look bound, and the next call would have nothing to
    // replace.
    void *&slot = sheet->protos[FMsheetSlotOfClass(id)];
    Rs2DestroyObject(slot);
    slot = nullptr;
  }
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  EXPECT_NE(FMprotoOfClass(sheet, CID_BOX), nullptr);
  EXPECT_EQ(FMprotoOfClass(sheet, CID_LIST), nullptr);
  // The sheets belong to the session and not to the fixture, so the test releases them and the
  // prototypes they hold.
  FMfreeSheetRegistry(SrvDefaultSession());
}

// FOBREGISTER starts the object system's session once per session record:
// only when a host window is given and the record lacks bit 1.
TEST_F(FormClasses, SessionStartedOnce) {
  SRVSESSION *session = SrvSessionRecord(reinterpret_cast<HWND>(uintptr_t(0x4321)));
  ASSERT_NE(session, nullptr);
  struct Case {
    uintptr_t host;
    bool flagBefore;
    bool started;
  };
  // A host of 0 starts nothing. Host 0x4321 with the bit clear starts the session and sets the
  // bit. The same host with the bit already set starts nothing and keeps the bit.
  const Case cases[] = {{0, false, false}, {0x4321, false, true}, {0x4321, true, false}};
  for (const Case &c : cases) {
    // Needed for each case: the second one starts the session, and the third expects to find it
    // not started.
    Rs2ResetRegistry();
    session->flags = c.flagBefore ? 0x0002 : 0;
    ASSERT_EQ(FOBREGISTER(c.host), &FormObjClass);
    EXPECT_EQ(Rs2SessionStarted() != 0, c.started) << c.host << " " << c.flagBefore;
    EXPECT_EQ((session->flags & 0x0002) != 0, c.flagBefore || c.started);
  }
  // The record was obtained from the session service and outlives this test, so the bit is not
  // left behind.
  session->flags = 0;
}

// Form's property table: the plain entries carry their field's offset in
// the document record, every other entry is computed (offset 0); ids are
// unique and every access byte has bit 0.
TEST_F(FormClasses, FormPropertyTable) {
  ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
  ASSERT_NE(FormClass.props, nullptr);
  // The number of entries in the property table itself. It is a different figure from the 45 in
  // Form's row of kRows, which is compared with propEntries.
  ASSERT_EQ(FormClass.propCount, 49);
  struct Plain {
    uint16_t id;
    size_t offset;
  };
  // Ids 57 and 58 deliberately share one field, so offsets may repeat although ids may not.
  const Plain plain[] = {{57, offsetof(FORMMGR, viewOptions)},
                         {58, offsetof(FORMMGR, viewOptions)},
                         {75, offsetof(FORMMGR, docFlags)},
                         {258, offsetof(FORMMGR, options)}};
  std::vector<uint16_t> seen;
  for (uint16_t i = 0; i < FormClass.propCount; ++i) {
    const PROPDESC &p = FormClass.props[i];
    SCOPED_TRACE(p.id);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), p.id), 0) << "duplicate id";
    seen.push_back(p.id);
    EXPECT_TRUE(p.access & 1);
    // Stays 0 unless the id is one of the four plain ones, so a computed property that gains an
    // offset by mistake fails here.
    size_t expect = 0;
    for (const Plain &q : plain)
      if (q.id == p.id) expect = q.offset;
    EXPECT_EQ(p.offset, expect);
    if (p.id == 189) {
      // Stops the test before the descriptor is read as a sequence of 16-bit words.
      ASSERT_NE(p.desc, nullptr);
      const uint16_t *w = static_cast<const uint16_t *>(p.desc);
      EXPECT_EQ(w[0], 700) << "dialog-window descriptor begins with word 700";
    }
  }
}

} // namespace
