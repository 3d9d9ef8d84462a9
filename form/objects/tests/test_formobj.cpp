// FormObj: defaults, its file records through save, load and fix-up, the
// property refusals, the insertion point, hit zones and cursors, and the
// destroy rules (a refused focus move keeps everything; a deferred
// deletion is announced once).
#include "fmhooks.h"
#include "formfile.h"
#include "formtest.h"

#include <cstring>

using namespace formtest;

// The focus layer, as a test drives it: the answer of a focus move (it
// stands in for JOVMOVETO in every test of the program).
static uint16_t g_focusAnswer = 0;
static int g_focusMoves = 0;
// Ignores its arguments and gives the prepared answer. An answer of 0 lets the focus move, and any
// other value stands for a refusal.
static uint16_t answerFocusMove(FORMMGR *, void *, uint16_t) {
  ++g_focusMoves;
  return g_focusAnswer;
}

// Set once for the program.
[[maybe_unused]] static const bool g_hooksSet = [] {
  // Runs during static initialisation, before any test starts. The variable exists only to trigger
  // this. Since the hook serves the whole program, a test that prepares a refusal must set the
  // answer back to 0.
  FMsetHook_JOVMOVETO(answerFocusMove);
  return true;
}();

namespace {

class FormObjTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    g_focusAnswer = 0;
    g_focusMoves = 0;
  }
  FORMMGR *doc_ = nullptr;
};

// Describes a file in which only FormObj occurs, stored with the given version. The oldest
// readable and the current version come from the class itself, so they follow it when it changes.
FMLOADVERSIONS formObjVersions(uint16_t stored) {
  FMLOADVERSIONS t{};
  t.met[CID_FORMOBJ] = true;
  t.stored[CID_FORMOBJ] = stored;
  t.storedReader[CID_FORMOBJ] = 1;
  t.oldestRead[CID_FORMOBJ] = FormObjClass.oldestRead;
  t.current[CID_FORMOBJ] = FormObjClass.curVersion;
  return t;
}

uint16_t load(void *o, const Bytes &file, uint16_t version) {
  FMLOADVERSIONS t = formObjVersions(version);
  // Makes the version table available to the load slot for as long as the scope lives. The table
  // is declared first and therefore outlives the scope.
  FmLoadVersionScope scope(&t);
  SRVSTREAM *in = nullptr;
  SrvStreamOpenMemory(&in, file.data(), file.size(), SRVSTREAM_READ);
  // Takes the slot from the object's own class. The last argument is the pass, and 1 is the pass
  // in which FormObj's records are read and written.
  uint16_t r = Rs2Slot<RS2_LOAD>(Rs2Head(o)->cls, FO_load)(o, in, 1);
  SrvStreamClose(in);
  return r;
}

TEST_F(FormObjTest, NewObjectHasTheDefaultFlagsAndNothingElse) {
  FORMOBJ *o = add(nullptr, plainClass(), 0, 0, 10, 10);
  EXPECT_EQ(o->foFlags, FOF_CREATED);
  FORMOBJ zero{};
  EXPECT_EQ(o->selFlags, 0);
  // Compares all bytes from recordObj to the end of the structure with a zeroed object, so a new
  // member after recordObj is covered too.
  EXPECT_EQ(std::memcmp(&o->recordObj, &zero.recordObj, sizeof(FORMOBJ) - offsetof(FORMOBJ, recordObj)), 0);
  Rs2DestroyObject(o);
}

TEST_F(FormObjTest, LoadAndFixupOfTheRecords) {
  const uint16_t flags = FOF_CREATED | FOF_TABTARGET | FOF_FOCUSOBJECT;
  const Bytes end = record(0, {});
  struct Case {
    const char *what;
    Bytes file;
    uint16_t version;
    uint16_t result;
    uint16_t flags;
    int owner, record, next, prev; // table positions 1-3, 0 = null
  };
  // Record 21 holds the flags, the owner and the record object, 48 the next tab object and 50 the
  // previous one. Links are positions counted from 1, with 0 for null. In the second row the file
  // holds 50 = 2, 48 = 1 and 21 = (flags, 0, 3), which gives no owner, record object 3, next 1 and
  // previous 2. A refused file must leave the flags as they were when the object was created.
  const Case cases[] = {
      {"in order",
       cat({record(21, words({flags, 1, 2})), record(48, words({3})), record(50, words({0})), end}), 3, 0,
       flags, 1, 2, 3, 0},
      {"any order",
       cat({record(50, words({2})), record(48, words({1})), record(21, words({flags, 0, 3})), end}), 3, 0,
       flags, 0, 3, 1, 2},
      {"version below 3 loses the tab-target flag", cat({record(21, words({flags, 0, 0})), end}), 2, 0,
       uint16_t(flags & ~FOF_TABTARGET), 0, 0, 0, 0},
      {"unknown tags are passed over",
       cat({record(77, words({9, 9})), record(21, words({flags, 2, 0})), end}), 3, 0, flags, 2, 0, 0, 0},
      {"indexes outside the table become null", cat({record(21, words({flags, 4, 0xFFFF})), end}), 3, 0,
       flags, 0, 0, 0, 0},
      {"a short record is refused", cat({record(21, words({flags})), end}), 3, FMERR_READ, FOF_CREATED, 0, 0,
       0, 0},
      {"an unusable stored version reads nothing", cat({record(21, words({0, 1, 1})), end}), 0,
       SRVERR_OLDVERSION, FOF_CREATED, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    FORMOBJ *table[3] = {add(nullptr, plainClass(), 0, 0, 1, 1), add(nullptr, plainClass(), 0, 0, 1, 1),
                         add(nullptr, plainClass(), 0, 0, 1, 1)};
    FORMOBJ *o = add(nullptr, plainClass(), 0, 0, 1, 1);
    EXPECT_EQ(load(o, c.file, c.version), c.result) << c.what;
    // Loading sees only numbers, and pointers come from this table during the fix-up. It also runs
    // after a refused load, where all links have to end up null.
    FOFIXUPTABLE t{reinterpret_cast<void **>(table), 3};
    Rs2Slot<RS2_FIXUP>(o->head.cls, FO_fixup)(o, &t);
    // Turns a position counted from 1 into the expected object, with 0 as null.
    auto at = [&](int i) { return i ? table[i - 1] : nullptr; };
    EXPECT_EQ(o->foFlags, c.flags) << c.what;
    EXPECT_EQ(o->ownerObj, at(c.owner)) << c.what;
    EXPECT_EQ(o->recordObj, at(c.record)) << c.what;
    EXPECT_EQ(o->tabNext, at(c.next)) << c.what;
    EXPECT_EQ(o->tabPrev, at(c.prev)) << c.what;
    for (FORMOBJ *x : table) Rs2DestroyObject(x);
    Rs2DestroyObject(o);
  }
}

TEST_F(FormObjTest, LayoutRecordIsCheckedAgainstItsLength) {
  const Bytes end = record(0, {});
  struct Case {
    const char *what;
    Bytes data;
    uint16_t result;
    uint16_t entries;
  };
  // One entry: the count 1, then x and y as 32-bit values with the low word first (100, 0 is 100),
  // then the order 7 and the object's index 2. That makes 12 bytes per entry, so a count of 3
  // needs 36 bytes and is refused when only 12 follow.
  Bytes one = cat({words({1}), words({100, 0, 200, 0}), words({7, 2})});
  const Case cases[] = {
      {"one entry", one, 0, 1},
      {"no entries make no list", words({0}), 0, 0},
      {"n larger than the record", cat({words({3}), words({100, 0, 200, 0}), words({7, 2})}), FMERR_READ, 0},
      {"no count", {}, FMERR_READ, 0},
  };
  for (const Case &c : cases) {
    FORMOBJ *o = add(nullptr, plainClass(), 0, 0, 1, 1);
    EXPECT_EQ(load(o, cat({record(49, c.data), end}), 3), c.result) << c.what;
    // A refused record leaves no partial list behind, so the count is 0 and not the number read
    // from the file.
    EXPECT_EQ(FOlayoutEntryCount(o), c.entries) << c.what;
    if (c.entries) {
      auto *e = static_cast<FOLAYOUTENTRY *>(o->orderList);
      EXPECT_EQ(e[0].x, 100);
      EXPECT_EQ(e[0].y, 200);
      EXPECT_EQ(e[0].order, 7);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(e[0].object), 2u) << "an index until the fix-up";
      // The list has one more element than its count: a closing entry marked LE_END. Code that
      // allocates or copies a list has to allow for it.
      EXPECT_TRUE(e[1].flags & LE_END);
    }
    Rs2DestroyObject(o);
  }
}

TEST_F(FormObjTest, SaveWritesTheGroupAndNullLinksAsZero) {
  FORMOBJ *a = add(doc_, &BoxClass, 0, 0, 100, 100);
  FORMOBJ *b = add(doc_, &BoxClass, 0, 0, 100, 100);
  a->foFlags |= FOF_FOCUSOBJECT, b->foFlags |= FOF_FOCUSOBJECT;
  // A saved class (the Box); FormObj's own slot writes its part.
  FMSAVEPLAN plan;
  // The plan numbers the objects, here 1 for the document, 2 for a and 3 for b. Links are saved as
  // these numbers, so the plan has to exist before the save slot runs.
  ASSERT_TRUE(FMplanSave(doc_, &plan));
  Bytes plain = written([&](SRVSTREAM *st) { Rs2Slot<RS2_SAVE>(&FormObjClass, FO_save)(a, st, 1); });
  EXPECT_EQ(plain, cat({record(21, words({a->foFlags, 0, 0})), record(48, words({0})), record(50, words({0})),
                        record(0, {})}));
  uint16_t tab = b->head.saveIndex;
  // Making b the successor of a also sets b's predecessor. That is why b's record 50 below holds
  // a's number, although only a was changed.
  ASSERT_EQ(Rs2Slot<RS2_SETPROP>(a->head.cls, FO_setProperty)(a, FOP_TABNEXT, 0, &b), 0);
  Bytes linked = written([&](SRVSTREAM *st) { Rs2Slot<RS2_SAVE>(&FormObjClass, FO_save)(b, st, 1); });
  EXPECT_EQ(linked, cat({record(21, words({b->foFlags, 0, 0})), record(48, words({0})),
                         record(50, words({a->head.saveIndex})), record(0, {})}));
  EXPECT_EQ(tab, 3) << "the document is 1";
  EXPECT_EQ(written([&](SRVSTREAM *st) { Rs2Slot<RS2_SAVE>(&FormObjClass, FO_save)(a, st, 2); }), Bytes{})
      << "other passes write nothing";
}

// Calls the slot of the object's own class. The slot takes the flags before the value, the reverse
// of this helper. For FOP_TABNEXT the value is the address of a pointer to the object.
uint16_t setProp(void *o, uint16_t prop, void *value, uint16_t flags = 0) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, prop, flags, value);
}

TEST_F(FormObjTest, SizeAndTabSuccessorRefusals) {
  FORMOBJ *o = add(doc_, plainClass(), 100, 100, 500, 400);
  int32_t zero[2] = {0, 0}, negative[2] = {-1, 10};
  EXPECT_EQ(setProp(o, FOP_SIZE, zero), 0);
  EXPECT_EQ(o->head.width, 0);
  // One bad part refuses the whole size: the height of 10 is valid, yet it is not applied.
  EXPECT_EQ(setProp(o, FOP_SIZE, negative), FMERR_BADVALUE);
  EXPECT_EQ(o->head.width, 0);
  EXPECT_EQ(o->head.height, 0);

  FORMOBJ *a = add(doc_, &FieldClass, 0, 0, 10, 10), *b = add(doc_, &FieldClass, 0, 0, 10, 10);
  FORMOBJ *c = add(doc_, &FieldClass, 0, 0, 10, 10), *box = add(doc_, plainClass(), 0, 0, 10, 10);
  // Both ends of a tab link must be focus objects. The box is left without the flag and serves as
  // the refused partner in both directions.
  for (FORMOBJ *f : {a, b, c}) f->foFlags |= FOF_FOCUSOBJECT;
  setName(c, "Ort");
  setName(box, "Rahmen");
  EXPECT_EQ(setProp(box, FOP_TABNEXT, &a), FMERR_NOACCESS) << "only focus objects have successors";
  EXPECT_EQ(setProp(a, FOP_TABNEXT, &box), FMERR_BADVALUE);
  ASSERT_EQ(setProp(a, FOP_TABNEXT, &b), 0);
  EXPECT_EQ(b->tabPrev, a);
  EXPECT_TRUE(b->foFlags & FOF_TABTARGET);
  // Changing the successor from b to c has to update three objects: a points to c, and b loses
  // both its predecessor and its tab-target flag.
  ASSERT_EQ(setProp(a, FOP_TABNEXTNAME, const_cast<char *>("ort")), 0) << "names compare case-blind";
  EXPECT_EQ(a->tabNext, c);
  EXPECT_EQ(b->tabPrev, nullptr) << "the old successor loses its predecessor";
  EXPECT_FALSE(b->foFlags & FOF_TABTARGET);
  // An object with this name exists but is no focus object, so the refusal concerns its kind and
  // not the search.
  EXPECT_EQ(setProp(a, FOP_TABNEXTNAME, const_cast<char *>("Rahmen")), FMERR_BADVALUE);
  EXPECT_EQ(a->tabNext, c) << "a refused name keeps the successor";
  EXPECT_EQ(setProp(a, FOP_TABNEXTNAME, const_cast<char *>("")), 0);
  EXPECT_EQ(a->tabNext, nullptr);
  EXPECT_FALSE(a->foFlags & FOF_HASTABNEXT);
  // Dropping the successor has to undo the other side as well, or c would keep a predecessor that
  // no longer leads to it.
  EXPECT_EQ(c->tabPrev, nullptr);
}

TEST_F(FormObjTest, InsetsReadZeroWithoutInnerRectangle) {
  FORMOBJ *o = add(doc_, plainClass(), 0, 0, 10, 10);
  for (uint16_t p : {FOP_INSETTOP, FOP_INSETLEFT, FOP_INSETRIGHT, FOP_INSETBOTTOM}) {
    // Starts at 99, so a slot that reports success without writing the value fails.
    int32_t v = 99;
    EXPECT_EQ(Rs2Slot<RS2_GETPROP>(o->head.cls, FO_getProperty)(o, p, 0, &v), 0);
    EXPECT_EQ(v, 0) << p;
  }
}

TEST_F(FormObjTest, InsertionPointIsAQuarterInAtMostAnInch) {
  RS2RECT page{0, 0, 20000, 20000};
  Rs2SetObjectRect(doc_, &page);
  FORMOBJ *o = add(doc_, plainClass(), 1000, 2000, 8000, 400);
  // The last click lies outside the object and must not affect the point.
  doc_->lastClick = {50, 50};
  RS2POINT p{};
  EXPECT_EQ(Rs2Slot<FO_COMMAND>(o->head.cls, FO_command)(o, FOCMD_INSERTPOINT, &p), 1u);
  // A quarter of the width would be 8000 / 4 = 2000, so the limit of 1440 twips, one inch,
  // applies. A quarter of the height is 400 / 4 = 100 and stays below it.
  EXPECT_EQ(p.x, 1000 + 1440);
  EXPECT_EQ(p.y, 2000 + 100);
}

// A test class whose slot 32 answers a handle zone near the bottom-right
// corner of its form rectangle.
uint16_t handleAtCorner(void *self, uint16_t code, int32_t x, int32_t y, uint16_t) {
  // Slot 32 serves several request codes, and 0 leaves the others unanswered.
  if (code != FO_SCROLL_HITZONE) return 0;
  RS2RECT r;
  Rs2GetObjectFormRect(self, &r);
  // There is no upper bound, so points beyond the corner count as the handle too.
  return (x >= r.right - 50 && y >= r.bottom - 50) ? ZONE_BOTTOMRIGHT : 0;
}

TEST_F(FormObjTest, HitZonesPreferAHandleBehindToABodyInFront) {
  // The class lives on this function's stack but gets registered, so it must be unregistered
  // before the test returns.
  OBJCLASS handles = *plainClass();
  handles.name = "Handles";
  handles.id = 48;
  handles.parent = &FormObjClass;
  handles.slots[FO_scroll] = slotOf(handleAtCorner);
  ASSERT_EQ(Rs2RegisterClass(&handles, "Handles"), 0);
  doc_->docFlags |= DF_DESIGNMODE;
  FORMOBJ *container = add(doc_, plainClass(), 0, 0, 5000, 5000);
  FORMOBJ *back = add(container, &handles, 100, 100, 1000, 1000);
  FORMOBJ *front = add(container, plainClass(), 500, 500, 1000, 1000);
  auto zone = [&](int32_t x, int32_t y, uint16_t *z) {
    RS2POINT p{x, y};
    return Rs2Slot<FO_HITZONE>(container->head.cls, FO_hitTestZone)(container, &p, z);
  };
  uint16_t z = 0;
  // The object behind covers 100 to 1100 and the one in front 500 to 1500, so (1080, 1080) lies in
  // both. The handle of the one behind starts at 1100 - 50 = 1050 and wins over the body in front.
  // At (700, 700) there is no handle, so the frontmost body is taken.
  EXPECT_EQ(zone(1080, 1080, &z), back) << "the handle of the object behind";
  EXPECT_EQ(z, ZONE_BOTTOMRIGHT);
  EXPECT_EQ(zone(700, 700, &z), front) << "the body of the frontmost object";
  EXPECT_EQ(z, ZONE_BODY);
  EXPECT_EQ(Rs2Slot<FO_ZONECURSOR>(front->head.cls, FO_setZoneCursor)(front, ZONE_NONE), 0);
  EXPECT_EQ(Rs2Slot<FO_ZONECURSOR>(front->head.cls, FO_setZoneCursor)(front, ZONE_LEFT), 1);
  // The objects go before the class, because the one behind still uses its slots.
  Rs2DestroyObject(container);
  Rs2UnregisterClass(&handles);
}

struct Notice {
  uint16_t code;
  void *object;
};
std::vector<Notice> g_notices;
// The packet may be null, in which case the notice is kept without an object.
void recordNotice(void *, SRVSESSION *, uint16_t code, const SRVNOTIFYPACKET *p) {
  g_notices.push_back({code, p ? p->document : nullptr});
}

// Destroying the object that has the focus first asks whether the focus may move. A refusal has to
// come before any other step, so that the selection, the flags and the notices are untouched and
// the deletion can simply be tried again.
TEST_F(FormObjTest, RefusedFocusMoveKeepsTheObjectWhole) {
  SrvSetNotifyHook(recordNotice, nullptr);
  g_notices.clear();
  doc_->runFlags |= RF_LANGEVENTS;
  doc_->docFlags |= DF_DESIGNMODE;
  FORMOBJ *o = add(doc_, &FieldClass, 0, 0, 10, 10);
  Rs2Slot<FO_SELECT>(o->head.cls, FO_select)(o, 1);
  g_notices.clear(); // the selection's own notice
  o->head.stateFlags |= SF_HASFOCUS;
  g_focusAnswer = FMERR_FOCUSREFUSED;
  Rs2DestroyObject(o);
  // Has to be an ASSERT: the lines below read the object and would touch freed memory if it were
  // gone.
  ASSERT_TRUE(Rs2IsLiveObject(o));
  EXPECT_EQ(g_focusMoves, 1);
  EXPECT_TRUE(g_notices.empty()) << "no deletion notice before the move agreed";
  EXPECT_TRUE(o->selFlags & SEL_SELECTED);
  EXPECT_FALSE(o->head.objFlags & OF_DESTROYING);
  g_focusAnswer = 0;
  Rs2DestroyObject(o);
  EXPECT_FALSE(Rs2IsLiveObject(o));
  // The successful deletion also deselects the object, which sends code 5. With those removed,
  // exactly one deletion notice, code 4, must remain.
  std::erase_if(g_notices, [](const Notice &n) { return n.code == 5; }); // deselected on the way
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].code, 4);
  SrvSetNotifyHook(nullptr, nullptr);
}

TEST_F(FormObjTest, DeferredDeletionIsAnnouncedOnce) {
  SrvSetNotifyHook(recordNotice, nullptr);
  g_notices.clear();
  doc_->runFlags |= RF_LANGEVENTS;
  FORMOBJ *o = add(doc_, plainClass(), 0, 0, 10, 10);
  // A busy object may not be freed. Destroying it marks it dead and flags the document, and the
  // memory goes only when the purge runs after the busy state has ended.
  Rs2SetObjectBusy(o, 1);
  Rs2DestroyObject(o);
  ASSERT_TRUE(Rs2IsLiveObject(o)) << "language code still runs on it";
  EXPECT_EQ(o->head.objFlags & (OF_DEAD | OF_DESTROYING), OF_DEAD | OF_DESTROYING);
  EXPECT_TRUE(doc_->windowState & WSF_DEFERREDDELETE);
  Rs2SetObjectBusy(o, 0);
  FMpurgeDeletedObjects(doc_);
  EXPECT_FALSE(Rs2IsLiveObject(o));
  // Both the destroy call and the purge pass through the deletion, yet the notice must be sent
  // only once.
  EXPECT_EQ(g_notices.size(), 1u);
  SrvSetNotifyHook(nullptr, nullptr);
}

TEST_F(FormObjTest, DetachingTheLastSelectedKeepsTheOthersCounted) {
  doc_->docFlags |= DF_DESIGNMODE;
  FORMOBJ *a = add(doc_, plainClass(), 0, 0, 10, 10), *b = add(doc_, plainClass(), 20, 0, 10, 10);
  // The select slot is taken from the parent of the Box class and is used directly for both
  // objects.
  auto select = Rs2Slot<FO_SELECT>(BoxClass.parent, FO_select);
  select(a, 1);
  select(b, 1);
  ASSERT_EQ(doc_->selectedCount, 2);
  ASSERT_EQ(doc_->lastSelected, b);
  // Destroying b lowers the count from 2 to 1 and has to find a as the new last selected object,
  // or lastSelected would point to freed memory.
  Rs2DestroyObject(b);
  EXPECT_EQ(doc_->lastSelected, a) << "destroying deselects first, which finds the other one";
  EXPECT_EQ(doc_->selectedCount, 1) << "a stays selected";
}

TEST_F(FormObjTest, CloneLinksSourceAndCopy) {
  FORMOBJ *o = add(doc_, plainClass(), 0, 0, 10, 10);
  o->foFlags |= FOF_FOCUSOBJECT;
  // Gives the source a block of its own, so a clone that merely copied the bytes would carry the
  // pointer over and fail the check below.
  o->orderList = SrvAlloc(2 * sizeof(FOLAYOUTENTRY));
  auto *c = FMobj(Rs2Slot<RS2_CLONE>(o->head.cls, FO_clone)(o, 0, nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->orderList, nullptr) << "the copy owns no block of the source";
  EXPECT_EQ(c->foFlags, o->foFlags);
  // The links run both ways, so destroying either object has to clear the link in the other, as
  // the last check shows for the copy.
  EXPECT_EQ(c->cloneLink, o);
  EXPECT_EQ(o->cloneLink, c);
  Rs2DestroyObject(c);
  EXPECT_EQ(o->cloneLink, nullptr) << "a destroyed copy leaves no link behind";
}

} // namespace
