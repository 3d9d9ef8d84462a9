// Class registry, slot inheritance, instances, events, tree, walks,
// geometry and numbering of the object system.
#include "rs2.h"

#include <srv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stands for the runtime's object in these tests. The head must stay the first field, because the
// same address is used both as a Thing and as an RS2OBJECT when child links are followed.
struct Thing {
  RS2OBJECT head;
  int32_t value;
  uint16_t word;
};

int g_created = 0;
// Slot 0 handler. It stores its first number in value, so a test can see that creation arguments
// arrive, and answers null for 99 to make creation fail. The counter goes up in both cases.
void *thingCreate(void *self, void *, uint16_t a, uint16_t) {
  ++g_created;
  static_cast<Thing *>(self)->value = a;
  return a == 99 ? nullptr : self;
}
int customSlot7(void *) { return 7; }

// Builds an unregistered class record. Its slots stay null, so whatever a test does not set is
// looked up in the parent. The registry hands back the address of the record, so the caller's
// variable must stay in place while the class is in use.
OBJCLASS makeClass(const char *name, uint16_t id, OBJCLASS *parent, bool document = false) {
  OBJCLASS c{};
  c.name = name;
  c.id = id;
  c.parent = parent;
  c.instanceSize = sizeof(Thing);
  c.classSize = document ? RS2_DOCUMENT_CLASS_SIZE : RS2_OBJECT_CLASS_SIZE;
  return c;
}

class Rs2 : public ::testing::Test {
 protected:
  // The registry is emptied first, so ids and names from an earlier test cannot collide. A parent
  // has to be registered before its child, hence base before sub. ThingSub sets no slots and so
  // gets thingCreate through base, while ThingDoc descends from the document class and does not.
  void SetUp() override {
    Rs2ResetRegistry();
    base = makeClass("ThingBase", 30, Rs2ObjectBaseClass());
    base.slots[0] = reinterpret_cast<RS2PROC>(thingCreate);
    base.slots[7] = reinterpret_cast<RS2PROC>(customSlot7);
    sub = makeClass("ThingSub", 31, nullptr);
    doc = makeClass("ThingDoc", 32, Rs2DocumentBaseClass(), true);
    ASSERT_EQ(Rs2RegisterClass(&base, "Basis"), 0);
    sub.parent = &base;
    ASSERT_EQ(Rs2RegisterClass(&sub, "Unter"), 0);
    ASSERT_EQ(Rs2RegisterClass(&doc, "Dok"), 0);
  }
  // Destroying a kept object takes its subtree with it. The count then catches an object that was
  // neither kept, nor placed in a kept tree, nor destroyed by the test itself.
  void TearDown() override {
    for (void *o : made) Rs2DestroyObject(o);
    EXPECT_EQ(Rs2LiveObjectCount(), 0u);
  }
  // The result is not recorded for cleanup: the caller must keep it, insert it under a kept object
  // or destroy it.
  Thing *make(OBJCLASS *c) {
    auto *t = static_cast<Thing *>(Rs2CreateObject(nullptr, c));
    return t;
  }
  // Meant for the roots of trees; children go with their container.
  void *keep(void *o) {
    made.push_back(o);
    return o;
  }
  OBJCLASS base, sub, doc;
  std::vector<void *> made;
};

TEST_F(Rs2, RegistrationRules) {
  // The orphan is refused and so stays unregistered, which lets it serve below as the unknown
  // parent of "Lost".
  OBJCLASS orphan = makeClass("Orphan", 40, nullptr);
  EXPECT_EQ(Rs2RegisterClass(&orphan, "x"), SRVERR_FAILED) << "no parent";
  // Only the id collides here; name and parent are good, so the refusal can come from nothing
  // else. The next record does the same for the name.
  OBJCLASS dupId = makeClass("Other", 30, &base);
  EXPECT_EQ(Rs2RegisterClass(&dupId, "x"), SRVERR_FAILED) << "duplicate id";
  OBJCLASS dupName = makeClass("thingbase", 41, &base);
  EXPECT_EQ(Rs2RegisterClass(&dupName, "x"), SRVERR_FAILED) << "duplicate name, case-blind";
  OBJCLASS unknownParent = makeClass("Lost", 42, &orphan);
  EXPECT_EQ(Rs2RegisterClass(&unknownParent, "x"), SRVERR_FAILED) << "parent not registered";
  // Registering the same record twice succeeds but changes nothing: the display name stays
  // "Basis", not "again".
  EXPECT_EQ(Rs2RegisterClass(&base, "again"), 0) << "same record again";
  EXPECT_STREQ(Rs2ClassDisplayName(&base), "Basis");
  EXPECT_EQ(Rs2ClassById(31), &sub);
  EXPECT_EQ(Rs2ClassByName("THINGSUB"), &sub);
  EXPECT_EQ(Rs2ClassById(77), nullptr);
  EXPECT_EQ(Rs2TextClass(nullptr)->id, RS2_CLASS_TEXT);
  EXPECT_EQ(Rs2ClassById(RS2_CLASS_TEXT), Rs2TextClass(nullptr));
}

TEST_F(Rs2, NullSlotFallsThroughToParent) {
  EXPECT_EQ(Rs2ResolveSlot(&sub, 7), reinterpret_cast<RS2PROC>(customSlot7));
  // Neither sub nor base fills slot 1, so the search goes two levels up to the object base class.
  EXPECT_EQ(Rs2ResolveSlot(&sub, 1), Rs2ResolveSlot(Rs2ObjectBaseClass(), 1));
  EXPECT_EQ(Rs2ResolveSlot(&sub, 49), nullptr);
  // With 43 slots the highest index is 42, so 43 is the first one past the end.
  EXPECT_EQ(Rs2ResolveSlot(&doc, 43), nullptr) << "document classes have 43 slots";
  EXPECT_NE(Rs2ResolveSlot(&doc, 39), nullptr);
  EXPECT_TRUE(Rs2IsKindOf(&sub, Rs2ObjectBaseClass()));
  EXPECT_FALSE(Rs2IsKindOf(&base, &sub));
}

TEST_F(Rs2, CreateIsZeroFilledAndRunsSlot0) {
  // The counter is shared by all tests in the process and must start from zero here.
  g_created = 0;
  auto *t = static_cast<Thing *>(keep(Rs2CreateObjectEx(&sub, nullptr, 5, 0)));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(g_created, 1);
  EXPECT_EQ(t->head.cls, &sub);
  EXPECT_EQ(t->value, 5);
  EXPECT_EQ(t->word, 0);
  EXPECT_EQ(t->head.container, nullptr);
  // The null answer of slot 0 becomes the result of the creation. Nothing is kept, so the live
  // count in TearDown also shows that the refused instance did not stay behind.
  EXPECT_EQ(Rs2CreateObjectEx(&sub, nullptr, 99, 0), nullptr) << "slot 0 refused";
  EXPECT_NE(keep(Rs2CreateObjectByName(nullptr, "ThingBase")), nullptr);
  EXPECT_EQ(Rs2CreateObjectByName(nullptr, "Nothing"), nullptr);
  auto *byId = static_cast<Thing *>(keep(Rs2CreateObjectById(nullptr, 31)));
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(byId->head.cls, &sub);
  EXPECT_EQ(Rs2CreateObjectById(nullptr, 99), nullptr);
  // The parent is registered but this record is not, and that alone makes creation fail.
  OBJCLASS unregistered = makeClass("Unreg", 45, &base);
  EXPECT_EQ(Rs2CreateObject(nullptr, &unregistered), nullptr);
  auto *d = static_cast<Thing *>(keep(Rs2CreateObject(nullptr, &doc)));
  EXPECT_TRUE(d->head.objFlags & RS2OF_DOCUMENT);
}

// The tree against a plain model: a vector of children per container.
TEST_F(Rs2, TreeMatchesModel) {
  Thing *root = static_cast<Thing *>(keep(make(&doc)));
  std::vector<Thing *> kids;
  std::vector<Thing *> model;
  for (int i = 0; i < 6; ++i) kids.push_back(make(&base));
  // Compares the links with the model after each step. The forward links are checked first, as the
  // ring test relies on a first child. A failed ASSERT leaves only this lambda, so the remaining
  // steps still run.
  auto check = [&] {
    std::vector<Thing *> fwd;
    for (RS2OBJECT *c = root->head.firstChild; c; c = c->next) fwd.push_back(reinterpret_cast<Thing *>(c));
    ASSERT_EQ(fwd, model);
    if (model.empty()) return;
    // previous-sibling ring, front to back
    std::vector<Thing *> back;
    // Starts at the last child, which is the first child's previous sibling. After as many steps
    // as there are children, c must be back at that last child.
    RS2OBJECT *c = root->head.firstChild->prev;
    for (size_t n = 0; n < model.size(); ++n, c = c->prev) back.push_back(reinterpret_cast<Thing *>(c));
    EXPECT_EQ(c, root->head.firstChild->prev) << "ring closes";
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, model);
    for (Thing *k : model) {
      EXPECT_EQ(k->head.container, &root->head);
      EXPECT_EQ(k->head.document, &root->head);
    }
  };
  struct Op {
    int insert;
    int child;
    int before;
  }; // before -1 = end
  // The steps cover inserting at the end, at the front and in the middle, removing the first and
  // the last child, and a move. Children 0, 1, 2 and 3 give the order 2 0 3 1 after four steps;
  // the final move of 1 before 0 leaves 1 0 5 3.
  const Op ops[] = {{1, 0, -1}, {1, 1, -1}, {1, 2, 0}, {1, 3, 1}, {0, 2, 0}, {1, 4, -1},
                    {0, 4, 0},  {1, 5, 3},  {0, 0, 0}, {1, 0, 5}, {1, 1, 0} /* move */};
  for (const Op &op : ops) {
    Thing *k = kids[op.child];
    if (op.insert) {
      Thing *s = op.before < 0 ? nullptr : kids[op.before];
      ASSERT_EQ(Rs2InsertChild(root, k, s), 0);
      // The child leaves the model before the sibling is looked up. This makes a move work like an
      // insertion, and an iterator found earlier would be invalid after the erase.
      model.erase(std::remove(model.begin(), model.end(), k), model.end());
      auto at = s ? std::find(model.begin(), model.end(), s) : model.end();
      model.insert(at, k);
    } else {
      ASSERT_EQ(Rs2RemoveChild(root, k), 0);
      model.erase(std::remove(model.begin(), model.end(), k), model.end());
      EXPECT_EQ(k->head.container, nullptr);
      EXPECT_EQ(k->head.document, nullptr);
    }
    check();
  }
  // Children still in the tree go with root in TearDown; those left outside, here 2 and 4, must be
  // destroyed by hand.
  for (Thing *k : kids)
    if (!k->head.container) Rs2DestroyObject(k);
}

TEST_F(Rs2, TreeRefusals) {
  Thing *a = static_cast<Thing *>(keep(make(&base)));
  // Not kept, because it becomes a child of a and is destroyed with it.
  Thing *b = make(&base);
  Thing *c = static_cast<Thing *>(keep(make(&base)));
  ASSERT_EQ(Rs2InsertChild(a, b, nullptr), 0);
  // b already lies within a, so a under b would close the container chain into a loop, and walks
  // up that chain would not end.
  EXPECT_EQ(Rs2InsertChild(b, a, nullptr), SRVERR_FAILED) << "cycle";
  EXPECT_EQ(Rs2InsertChild(a, a, nullptr), SRVERR_FAILED) << "self";
  EXPECT_EQ(Rs2InsertChild(c, b, b), SRVERR_FAILED) << "sibling of another container";
  EXPECT_EQ(Rs2RemoveChild(c, b), SRVERR_FAILED) << "not its child";
  EXPECT_TRUE(Rs2IsObjectWithin(a, b, 0));
  // The search up the container chain begins at the object itself, so an object counts as within
  // itself.
  EXPECT_TRUE(Rs2IsObjectWithin(a, a, 0));
  EXPECT_FALSE(Rs2IsObjectWithin(b, a, 0));
  EXPECT_EQ(Rs2LastChild(a), b);
}

TEST_F(Rs2, DestroyFreesSubtree) {
  Thing *root = make(&doc);
  Thing *mid = make(&base);
  Rs2InsertChild(root, mid, nullptr);
  Rs2InsertChild(mid, make(&base), nullptr);
  Rs2InsertChild(mid, make(&base), nullptr);
  // The four are root, mid and the two unnamed children. Destroying mid removes three and also
  // clears root's link to it.
  EXPECT_EQ(Rs2LiveObjectCount(), 4u);
  Rs2DestroyObject(mid);
  EXPECT_EQ(root->head.firstChild, nullptr);
  EXPECT_EQ(Rs2LiveObjectCount(), 1u);
  Rs2DestroyObject(root);
  Rs2DestroyObject(root); // a stale pointer is refused, not freed twice
}

// Carries the walk's record and one planned destruction: when destroyAt is visited, victim is
// destroyed. With destroyAt null this never happens, since no visited object is null.
struct WalkCtx {
  std::vector<void *> seen;
  void *destroyAt;
  void *victim;
};

TEST_F(Rs2, WalkSurvivesChanges) {
  Thing *root = static_cast<Thing *>(keep(make(&doc)));
  Thing *a = make(&base);
  Thing *a1 = make(&base);
  Thing *b = make(&base);
  Thing *b1 = make(&base);
  Rs2InsertChild(root, a, nullptr);
  Rs2InsertChild(a, a1, nullptr);
  Rs2InsertChild(root, b, nullptr);
  Rs2InsertChild(b, b1, nullptr);
  WalkCtx all{{}, nullptr, nullptr};
  auto fn = [](void *o, void *c) -> int {
    auto *w = static_cast<WalkCtx *>(c);
    w->seen.push_back(o);
    if (o == w->destroyAt) Rs2DestroyObject(w->victim);
    return 0;
  };
  Rs2WalkTree(root, 1, fn, &all);
  // A container comes before its children, and a whole subtree before the next sibling.
  EXPECT_EQ(all.seen, (std::vector<void *>{root, a, a1, b, b1}));
  // b and b1 are already in the snapshot when the visit to a1 destroys b. Both then fail the live
  // test, so the walk passes over them without touching freed memory.
  WalkCtx del{{}, a1, b};
  Rs2WalkTree(root, 0, fn, &del);
  EXPECT_EQ(del.seen, (std::vector<void *>{a, a1})) << "destroyed subtree is skipped";
  // A nonzero answer stops the walk.
  int n = 0;
  // The first call counts to 1 and answers 0; the second counts to 2 and answers 5, which ends the
  // walk and becomes its result.
  EXPECT_EQ(Rs2WalkTree(
                root, 1, [](void *, void *c) -> int { return ++*static_cast<int *>(c) == 2 ? 5 : 0; }, &n),
            5);
}

TEST_F(Rs2, NumberingRoundTrip) {
  Thing *root = static_cast<Thing *>(keep(make(&doc)));
  Thing *a = make(&base);
  Thing *a1 = make(&base);
  Thing *b = make(&base);
  Rs2InsertChild(root, a, nullptr);
  Rs2InsertChild(a, a1, nullptr);
  Rs2InsertChild(root, b, nullptr);
  // Numbers start at 1 in walk order and leave out the root, so 0 is free to mean no object in
  // both directions.
  EXPECT_EQ(Rs2NumberObjects(root), 3);
  EXPECT_EQ(Rs2ObjectToIndex(a, 0), 1);
  EXPECT_EQ(Rs2ObjectToIndex(a1, 0), 2);
  EXPECT_EQ(Rs2ObjectToIndex(b, 0), 3);
  EXPECT_EQ(Rs2ObjectToIndex(nullptr, 0), 0);
  for (Thing *t : {a, a1, b}) EXPECT_EQ(Rs2IndexToObject(root, Rs2ObjectToIndex(t, 0)), t);
  EXPECT_EQ(Rs2IndexToObject(root, 0), nullptr);
  EXPECT_EQ(Rs2IndexToObject(root, 4), nullptr);
  // An object taken out of the tree (with its subtree) has no number any more.
  Rs2RemoveChild(root, a);
  EXPECT_EQ(Rs2ObjectToIndex(a, 0), 0);
  EXPECT_EQ(Rs2ObjectToIndex(a1, 0), 0);
  EXPECT_EQ(Rs2ObjectToIndex(b, 0), 3) << "until the tree is numbered again";
  // Putting a back in its old place does not bring its number back; only numbering the tree again
  // does.
  Rs2InsertChild(root, a, b);
  EXPECT_EQ(Rs2ObjectToIndex(a, 0), 0);
  EXPECT_EQ(Rs2NumberObjects(root), 3);
  EXPECT_EQ(Rs2ObjectToIndex(a, 0), 1);
  EXPECT_EQ(Rs2ObjectToIndex(b, 0), 3);
}

// Leaves two traces: subKind names the receiver through its word, and the result names the event.
// Event 19 gives 0x1013 and event 30 gives 0x101E.
uint32_t ownHandler(void *o, EVENTPACKET *p) {
  p->subKind = static_cast<Thing *>(o)->word;
  return 0x1000u + p->eventId;
}

TEST_F(Rs2, EventDispatchAndPassUp) {
  static const EVENTDESC objTable[] = {
      {19, 2, Rs2PassEventUp, 3},
      {3, 2, Rs2EventNoDefault, 3},
      {30, 2, ownHandler, 3},
  };
  static const EVENTDESC docTable[] = {{19, 2, ownHandler, 3}};
  Rs2RegisterEventTable(&base, objTable, 3);
  Rs2RegisterEventTable(&doc, docTable, 1);
  Thing *root = static_cast<Thing *>(keep(make(&doc)));
  // inner has the same class as leaf, so event 19 is passed up from leaf to inner, and from there
  // to root, whose table handles it.
  Thing *inner = make(&base);
  Thing *leaf = make(&base);
  Rs2InsertChild(root, inner, nullptr);
  Rs2InsertChild(inner, leaf, nullptr);
  root->word = 111;
  leaf->word = 222;
  struct Case {
    uint16_t ev;
    uint32_t result;
    uint16_t who;
  };
  const Case cases[] = {
      {19, 0x1013, 111}, // passed up twice to the document
      {3, 0, 0},         // no default
      {30, 0x101E, 222}, // own handler
      {25, 0, 0},        // not in the table
  };
  for (const Case &c : cases) {
    // A fresh packet for each case keeps a receiver noted by the previous case from showing up in
    // subKind.
    EVENTPACKET p;
    Rs2InitEventPacket(&p);
    EXPECT_EQ(Rs2DispatchEvent(leaf, c.ev, &p), c.result) << c.ev;
    EXPECT_EQ(p.subKind, c.who) << c.ev;
    EXPECT_EQ(p.target, leaf) << "the target stays the first receiver";
  }
  EXPECT_EQ(Rs2FindEventEntry(&sub, 19), nullptr) << "tables are per class";
  // The method hook runs first and can take the event.
  Rs2SetMethodHook([](void *, uint16_t ev, EVENTPACKET *, uint32_t *r) -> int {
    if (ev != 30) return 0;
    *r = 77;
    return 1;
  });
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  EXPECT_EQ(Rs2DispatchEvent(leaf, 30, &p), 77u);
  // The hook is not tied to an object or class of this test, so it is removed before other tests
  // dispatch events.
  Rs2SetMethodHook(nullptr);
}

TEST(Rs2Geometry, RectHelpers) {
  RS2RECT a{0, 0, 100, 50}, b{50, 25, 200, 80}, out;
  // The overlap runs from the larger left and top to the smaller right and bottom: 50, 25, 100,
  // 50.
  EXPECT_TRUE(Rs2IntersectRect(&out, &a, &b));
  EXPECT_EQ(out.left, 50);
  EXPECT_EQ(out.bottom, 50);
  RS2RECT far{500, 500, 600, 600};
  EXPECT_FALSE(Rs2IntersectRect(&out, &a, &far));
  EXPECT_TRUE(Rs2IsRectEmpty(&out));
  Rs2UnionRect(&out, &a, &b);
  EXPECT_EQ(out.right, 200);
  EXPECT_EQ(out.bottom, 80);
  RS2RECT empty{5, 5, 5, 5};
  Rs2UnionRect(&out, &empty, &b);
  // Taking the empty rectangle's corner into account would give 5 instead.
  EXPECT_EQ(out.left, 50) << "an empty rectangle adds nothing";
  RS2POINT in{0, 0}, edge{100, 10};
  EXPECT_TRUE(Rs2PointInRect(&a, &in));
  EXPECT_FALSE(Rs2PointInRect(&a, &edge)) << "right edge exclusive";
  Rs2InflateRect(&a, 10, 5);
  EXPECT_EQ(a.left, -10);
  EXPECT_EQ(a.bottom, 55);
  // After the inflation the right edge is 110, so adding INT32_MAX would overflow; the edge stops
  // at the largest value instead.
  Rs2OffsetRect(&a, INT32_MAX, 0);
  EXPECT_EQ(a.right, INT32_MAX) << "no signed overflow";
}

TEST_F(Rs2, FormRectAndDeviceMapping) {
  Thing *root = static_cast<Thing *>(keep(make(&doc)));
  Thing *box = make(&base);
  Thing *inner = make(&base);
  Rs2InsertChild(root, box, nullptr);
  Rs2InsertChild(box, inner, nullptr);
  // An object's rectangle is relative to its container, so the form position adds the offsets on
  // the way up: 1440 + 100 = 1540 and 720 + 200 = 920.
  box->head.left = 1440;
  box->head.top = 720;
  RS2RECT r{100, 200, 300, 400};
  Rs2SetObjectRect(inner, &r);
  RS2RECT fr;
  Rs2GetObjectFormRect(inner, &fr);
  EXPECT_EQ(fr.left, 1540);
  EXPECT_EQ(fr.top, 920);
  EXPECT_EQ(fr.right, 1740);
  RS2DOCREC *rec = Rs2NewDocumentRecord(root);
  ASSERT_NE(rec, nullptr);
  struct Case {
    uint16_t zoom;
    int32_t twips;
    int32_t pixels;
  };
  // A zoom of 1024 is full size: 1440 twips are 96 pixels, or 15 twips to a pixel. 7 twips are
  // less than half a pixel and give 0.
  const Case cases[] = {{1024, 1440, 96}, {512, 1440, 48}, {2048, 1440, 192},
                        {1024, 15, 1},    {1024, -15, -1}, {1024, 7, 0}};
  for (const Case &c : cases) {
    Rs2SetDeviceMapping(root, 0, c.zoom);
    // The last argument of the mapping calls counts points, not numbers. The negated coordinate
    // checks that values round the same way on both sides of zero.
    int32_t in[4] = {c.twips, c.twips, 0, -c.twips}, out[4];
    Rs2FormToDevice(root, out, in, 2);
    EXPECT_EQ(out[0], c.pixels) << c.zoom << " " << c.twips;
    EXPECT_EQ(out[3], -c.pixels);
    int32_t back[2];
    Rs2DeviceToForm(root, back, out, 1);
    // The way back can be off by up to a pixel, whose size in twips depends on the zoom: 15 at
    // 1024, 30 at 512.
    EXPECT_NEAR(back[0], c.twips, 15 * 1024 / c.zoom);
  }
  // Two different resolutions show that each axis uses its own: one inch, 1440 twips, gives 300
  // across and 600 down.
  Rs2SetDpiResolver([](uintptr_t, int *x, int *y) {
    *x = 300;
    *y = 600;
  });
  Rs2SetDeviceMapping(root, 1, 1024);
  int32_t in[2] = {1440, 1440}, out[2];
  Rs2FormToDevice(root, out, in, 1);
  EXPECT_EQ(out[0], 300);
  EXPECT_EQ(out[1], 600);
  Rs2SetDpiResolver(nullptr);
  Rs2FreeDocumentRecord(rec);
}

TEST_F(Rs2, DocumentRecords) {
  Thing *d1 = static_cast<Thing *>(keep(make(&doc)));
  Thing *d2 = static_cast<Thing *>(keep(make(&doc)));
  RS2DOCREC *r1 = Rs2NewDocumentRecord(d1);
  Rs2SetDocumentWord(d1, 0xBEEF);
  Rs2SetDocumentTitle(d1, std::string(300, 'x').c_str());
  // Long titles are cut to 127 characters, not refused.
  EXPECT_EQ(std::strlen(Rs2GetDocumentTitle(d1)), 127u);
  RS2DOCREC *r2 = Rs2CopyDocumentRecord(d2, r1);
  EXPECT_NE(r1, r2);
  EXPECT_EQ(Rs2GetDocumentWord(d2), 0xBEEF);
  // Frees the source after the copy was made: d1 now reads as 0, while d2 must keep its word.
  Rs2FreeDocumentRecord(r1);
  EXPECT_EQ(Rs2GetDocumentWord(d1), 0) << "record gone";
  EXPECT_EQ(Rs2GetDocumentWord(d2), 0xBEEF) << "the copy is independent";
  Rs2FreeDocumentRecord(r2);
  EXPECT_STREQ(Rs2GetDocumentTitle(d2), "");
}

TEST_F(Rs2, OffsetProperties) {
  static const PROPDESC props[] = {
      {57, static_cast<uint16_t>(offsetof(Thing, word)), nullptr, RS2PT_WORD, 1},
      {58, static_cast<uint16_t>(offsetof(Thing, value)), nullptr, RS2PT_LONG, 1},
      {59, 0, nullptr, RS2PT_WORD, 1},
  };
  // Set after base was registered, so the registry must read the record itself and not an earlier
  // copy. The object is a ThingSub, which has no properties of its own and finds these through its
  // parent.
  base.props = props;
  base.propCount = 3;
  Thing *t = static_cast<Thing *>(keep(make(&sub)));
  auto set = Rs2Slot<RS2_SETPROP>(&sub, 14);
  auto get = Rs2Slot<RS2_GETPROP>(&sub, 15);
  uint16_t w = 0x1234;
  int32_t l = -5;
  // The buffer must have the property's own width: 16 bits for RS2PT_WORD, 32 for RS2PT_LONG.
  EXPECT_EQ(set(t, 57, 0, &w), 0);
  EXPECT_EQ(set(t, 58, 0, &l), 0);
  EXPECT_EQ(t->word, 0x1234);
  EXPECT_EQ(t->value, -5);
  int32_t got = 0;
  EXPECT_EQ(get(t, 58, 0, &got), 0);
  EXPECT_EQ(got, -5);
  EXPECT_EQ(get(t, 59, 0, &got), 0x8440) << "computed property without slot";
  EXPECT_EQ(get(t, 60, 0, &got), 0x8441) << "unknown property";
}

// The hooks are plain function pointers, so their lambdas cannot capture locals; calls and screen
// sizes pass through these globals.
std::vector<std::string> g_hostCalls;
int32_t g_screenW = 0, g_screenH = 0;

// The frame services reach the host's routines when installed and do
// nothing without them; screen dimensions count only when the host knows
// them.
TEST(Rs2HostFrame, CallsReachTheHost) {
  int docA = 0;
  Rs2SetHostHooks(nullptr);
  Rs2FrameSyncDocument(&docA);
  Rs2FrameRelayout(&docA);
  Rs2NotifyHostFlag(5, 1);
  int32_t w = -1, h = -1;
  // Without a host the answer is 0 and the outputs keep what the caller put there.
  EXPECT_EQ(Rs2GetScreenDimensions(&w, &h), 0);
  EXPECT_EQ(w, -1);

  RS2HOSTHOOKS hooks{};
  hooks.syncDocument = [](void *) { g_hostCalls.push_back("sync"); };
  hooks.relayout = [](void *) { g_hostCalls.push_back("relayout"); };
  hooks.notifyFlag = [](uintptr_t host, uint16_t on) {
    g_hostCalls.push_back("flag " + std::to_string(host) + " " + std::to_string(on));
  };
  hooks.screenDimensions = [](int32_t *x, int32_t *y) -> int {
    *x = g_screenW, *y = g_screenH;
    return 1;
  };
  Rs2SetHostHooks(&hooks);
  Rs2FrameSyncDocument(&docA);
  // A null document is not passed on, so the list below holds a single "sync". Calls made before
  // the hooks were installed are absent too.
  Rs2FrameSyncDocument(nullptr);
  Rs2FrameRelayout(&docA);
  Rs2NotifyHostFlag(5, 0);
  EXPECT_EQ(g_hostCalls, (std::vector<std::string>{"sync", "relayout", "flag 5 0"}));
  struct Case {
    int32_t w, h;
    int known;
  };
  // The hook answers 1 each time, yet a size counts as known only when both dimensions are
  // positive.
  for (Case c : {Case{1024, 768, 1}, Case{0, 768, 0}, Case{1024, -1, 0}}) {
    g_screenW = c.w, g_screenH = c.h;
    w = h = -1;
    EXPECT_EQ(Rs2GetScreenDimensions(&w, &h), c.known) << c.w << "x" << c.h;
    if (c.known) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
  }
  EXPECT_EQ(Rs2GetScreenDimensions(nullptr, &h), 0);
  // The hooks outlive this test, so they are taken out again.
  Rs2SetHostHooks(nullptr);
}

} // namespace
