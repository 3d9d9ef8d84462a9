// Notification routing and the binding checks over a small fake of the
// table-link tree: requests 3, 5 and 13, the sibling comparison of
// FOfindBindingRecord as a table over link trees, FOBLINKCHANGE's context,
// and the containment answers that depend on binding.
#include "formtest.h"
#include "tablelink.h"

using namespace formtest;

// ---- the link tree: R -1:1- O1, R -1:n- D1 -1:n- D2 ----------------------------------
namespace {

// A bound object: FormObj's head, its link and its kind word.
struct BOUND {
  // FormObj's part must come first, because the same pointer is used as BOUND, as FORMOBJ and as a
  // plain object.
  FORMOBJ fo;
  TABLELINK *link;
  uint32_t kind;
};
// The fixture's add allocates the memory by class and bound() then writes link and kind behind the
// common part, so these must fit in what a Field or Record has there.
static_assert(sizeof(BOUND) <= sizeof(FORMOBJ) + 32, "fits the Field and Record records");

uint32_t boundNotify(void *self, NOTIFYPACKET *p) {
  auto *b = static_cast<BOUND *>(self);
  if (p->type == NP_NEXTBOUND) {
    // p->object works as a cursor. Null means that the next bound object answers and enters
    // itself; an object that finds itself there clears it, so that the one after it answers.
    if (!p->object) {
      p->answer = b->link;
      p->object = self;
      return b->kind;
    }
    if (p->object == self) p->object = nullptr;
    return 0;
  }
  if (p->type == NP_CONTEXT && (b->kind & BK_RECORDLEVEL)) {
    // A record region gives the binding of what lies in it.
    p->answer = b->link;
    p->object = self;
    return 0;
  }
  // Requests the fake does not handle go to FormObj's real handler, so the tests still run the
  // routing under test.
  return Rs2Slot<FO_NOTIFY>(&FormObjClass, FO_notify)(self, p);
}

struct CanBindCall {
  void *object, *contextObject;
  TABLELINK *link, *contextLink;
  uint16_t kind, contextWord, flags;
};
std::vector<CanBindCall> g_canBind;
uint16_t g_canBindAnswer = 1;
// Stands in for the binding check: it records its arguments in order and gives whatever answer the
// test has set, so a test can look at the question and choose the outcome.
uint16_t recordCanBind(void *self, void *ctxObj, TABLELINK *link, TABLELINK *ctxLink, uint16_t kind,
                       uint16_t w, uint16_t flags) {
  g_canBind.push_back({self, ctxObj, link, ctxLink, kind, w, flags});
  return g_canBindAnswer;
}

class Binding : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // The class tables are shared by all tests in the program, so the original slots are kept and
    // put back in TearDown.
    saved_[0] = FieldClass.slots[FO_notify], saved_[1] = RecordClass.slots[FO_notify];
    saved_[2] = FieldClass.slots[FO_canBind];
    FieldClass.slots[FO_notify] = RecordClass.slots[FO_notify] = slotOf(boundNotify);
    FieldClass.slots[FO_canBind] = slotOf(recordCanBind);
    g_canBind.clear();
    g_canBindAnswer = 1;
    // R -1:1- O1, R -1:n- D1 -1:n- D2
    root_ = {}, o1_ = {}, d1_ = {}, d2_ = {};
    // The links are members of the fixture and are joined again for each test, after being emptied
    // above so that no pointers from an earlier tree remain.
    FMADDTABLELINK(&o1_, &root_, TL_ONETOONE);
    FMADDTABLELINK(&d1_, &root_, TL_ONETOMANY);
    FMADDTABLELINK(&d2_, &d1_, TL_ONETOMANY);
    doc_ = makeDoc();
    doc_->dataModel = &root_;
  }
  void TearDown() override {
    // The data model is a member of the fixture, so the document lets go of it before the base
    // class tears the document down. The slots are restored after that.
    doc_->dataModel = nullptr;
    FormFixture::TearDown();
    FieldClass.slots[FO_notify] = saved_[0], RecordClass.slots[FO_notify] = saved_[1];
    FieldClass.slots[FO_canBind] = saved_[2];
  }
  BOUND *bound(void *container, OBJCLASS *cls, TABLELINK *link, uint32_t kind) {
    auto *b = reinterpret_cast<BOUND *>(add(container, cls, 0, 0, 100, 100));
    b->link = link;
    b->kind = kind;
    return b;
  }
  RS2PROC saved_[3];
  TABLELINK root_, o1_, d1_, d2_;
  FORMMGR *doc_ = nullptr;
};

TEST_F(Binding, ContextAtTheTopAndWithoutContainer) {
  FORMOBJ *top = add(doc_, &BoxClass, 0, 0, 10, 10);
  doc_->dataModel = nullptr;
  NOTIFYPACKET p{};
  p.type = NP_CONTEXT;
  // Without a data model the answer has 0x0800 as well as 0x0400. Once the model supplies a link,
  // further down, 0x0400 is left.
  EXPECT_EQ(FOnotify(top, &p), 0x0C00u);
  EXPECT_EQ(p.object, doc_);
  EXPECT_EQ(p.answer, nullptr);
  FORMOBJ *alone = add(nullptr, &BoxClass, 0, 0, 10, 10);
  NOTIFYPACKET q{};
  q.type = NP_CONTEXT;
  EXPECT_EQ(FOnotify(alone, &q), 0x0C00u);
  // An object without a container has nobody to pass the request to and names itself as the
  // context.
  EXPECT_EQ(q.object, alone);
  doc_->dataModel = &root_;
  NOTIFYPACKET r{};
  r.type = NP_CONTEXT;
  EXPECT_EQ(FOnotify(top, &r), 0x0400u) << "a data model gives the link";
  EXPECT_EQ(r.answer, &root_);
  // This object was never put into the document, so the test destroys it itself.
  Rs2DestroyObject(alone);
}

TEST_F(Binding, NextBoundWalksTheFieldsInTreeOrder) {
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 1000, 1000);
  BOUND *f1 = bound(box, &FieldClass, &root_, BK_FIELDLEVEL);
  add(box, &BoxClass, 0, 0, 10, 10);
  BOUND *f2 = bound(box, &FieldClass, &d1_, BK_FIELDLEVEL);
  NOTIFYPACKET p{};
  p.type = NP_NEXTBOUND;
  std::vector<void *> seen;
  for (int send = 0; send < 3; ++send) {
    // The packet is kept between sends because p.object carries the position, but the answer is
    // cleared. A link left from the send before would look like another find.
    p.answer = nullptr;
    FOnotify(box, &p);
    seen.push_back(p.answer ? p.object : nullptr);
  }
  // First send: f1 answers. Second: f1 clears the cursor and f2 answers. Third: f2 clears it and
  // nobody follows, so the answer stays null. The unbound box between them is passed over.
  EXPECT_EQ(seen, (std::vector<void *>{f1, f2, nullptr}));
}

TEST_F(Binding, DeadObjectsAnswerNothing) {
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 10, 10);
  box->head.objFlags |= OF_DEAD;
  NOTIFYPACKET p{};
  p.type = NP_DATAMODEL;
  // The packet is filled beforehand, so that a dead object that wrote to it would be noticed.
  p.answer = &root_;
  p.valueWord = 7;
  EXPECT_EQ(FOnotify(box, &p), 0u);
  EXPECT_EQ(p.answer, &root_) << "the packet stays as it was";
  EXPECT_EQ(p.valueWord, 7);
}

TEST_F(Binding, SiblingComparisonOverLinkTrees) {
  struct Case {
    const char *what;
    OBJCLASS *siblingClass;
    TABLELINK *siblingLink;
    uint32_t siblingKind;
    OBJCLASS *objectClass;
    TABLELINK *link;
    uint16_t wanted, strict;
    uint16_t answer;
    // Whether the object's recordObj must point at the sibling afterwards. In the table this goes
    // with a record on the same level and a comparison that is not strict.
    bool recordAssigned;
  };
  const Case cases[] = {
      {"nothing bound beside it", nullptr, nullptr, 0, &FieldClass, &root_, 1, 0, 0, false},
      {"a record at the wanted level", &RecordClass, &root_, BK_RECORDLEVEL, &FieldClass, &root_, 1, 0, 1,
       true},
      {"the same record, strict", &RecordClass, &root_, BK_RECORDLEVEL, &FieldClass, &root_, 1, 1, 2, false},
      {"a field two one-to-many steps below", &FieldClass, &d2_, BK_FIELDLEVEL, &FieldClass, &root_, 1, 0, 3,
       false},
      {"a detail record one step below", &RecordClass, &d1_, BK_RECORDLEVEL, &FieldClass, &root_, 1, 0, 0,
       false},
      {"kinds left out of the comparison", &FieldClass, &d2_, 0x0008, &FieldClass, &root_, 1, 0, 0, false},
      {"a master field above a detail, level 0 wanted", &FieldClass, &root_, BK_FIELDLEVEL, &FieldClass, &d1_,
       0, 0, 1, false},
      {"a one-to-one link counts as the same level", &RecordClass, &root_, BK_RECORDLEVEL, &FieldClass, &o1_,
       1, 0, 1, true},
  };
  // Each case gets a box of its own, destroyed at the end, so that one case's objects do not count
  // as siblings in the next.
  for (const Case &c : cases) {
    FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 5000, 5000);
    BOUND *sibling = c.siblingClass ? bound(box, c.siblingClass, c.siblingLink, c.siblingKind) : nullptr;
    BOUND *o = bound(box, c.objectClass, c.link, BK_FIELDLEVEL);
    EXPECT_EQ(FOfindBindingRecord(o, box, c.link, 0, c.wanted, c.strict, 1), c.answer) << c.what;
    EXPECT_EQ(sibling && o->fo.recordObj == &sibling->fo, c.recordAssigned) << c.what;
    Rs2DestroyObject(box);
  }
  // The object itself is never its own sibling.
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 5000, 5000);
  BOUND *self = bound(box, &RecordClass, &root_, BK_RECORDLEVEL);
  // Strict comparison with a record on the same link answers 2 for a real sibling in the table
  // above; here the object is alone and must get 0.
  EXPECT_EQ(FOfindBindingRecord(self, box, &root_, 0, 1, 1, 0), 0);
}

TEST_F(Binding, LinkChangeAtTheTopChecksAgainstTheDataModel) {
  BOUND *f = bound(doc_, &FieldClass, &d1_, BK_FIELDLEVEL);
  // The last argument 1 asks for a check without applying the change, which shows as BF_CHECKONLY
  // in the recorded flags.
  EXPECT_EQ(FOBLINKCHANGE(f, &d1_, BK_FIELDLEVEL, 1), 0);
  ASSERT_EQ(g_canBind.size(), 1u);
  EXPECT_EQ(g_canBind[0].contextWord, BC_TOPLEVEL);
  EXPECT_EQ(g_canBind[0].contextObject, doc_);
  // At the top there is no bound region around the field, so the document stands as context and
  // its data model's root as the context link.
  EXPECT_EQ(g_canBind[0].contextLink, &root_);
  EXPECT_EQ(g_canBind[0].flags, BF_CHECKONLY | BF_LINKCHANGE);
  g_canBindAnswer = 0;
  EXPECT_EQ(FOBLINKCHANGE(f, &d1_, BK_FIELDLEVEL, 1), FOBLC_REFUSED) << "a check that refuses";
  // With 0 as the last argument the change is carried out, and the same refusal is no error: the
  // call answers 0 and the field loses its binding.
  EXPECT_EQ(FOBLINKCHANGE(f, &d1_, BK_FIELDLEVEL, 0), 0) << "an applied refusal gives the binding up";
}

TEST_F(Binding, ForgettingABoundRegionWalksTheWholeTree) {
  FORMOBJ *region = add(doc_, &BoxClass, 0, 0, 10, 10);
  // The region is entered at two depths, two steps below the root and one step below it on another
  // branch, so a search that stops at the first hit or the first level fails.
  d2_.boundRegion = region;
  o1_.boundRegion = region;
  root_.boundRegion = doc_;
  Rs2DestroyObject(region);
  EXPECT_EQ(d2_.boundRegion, nullptr);
  EXPECT_EQ(o1_.boundRegion, nullptr);
  EXPECT_EQ(root_.boundRegion, doc_) << "other regions stay";
}

TEST_F(Binding, EmbeddingRefusedByTheBindingRules) {
  doc_->docFlags |= DF_DESIGNMODE;
  BOUND *region = bound(doc_, &RecordClass, &d1_, BK_RECORDLEVEL);
  FORMOBJ *container = &region->fo;
  FORMOBJ *outside = add(doc_, &BoxClass, 6000, 0, 1000, 1000);
  // The bound field lies inside the box being embedded, and the box itself has no link. The check
  // must therefore look into the object's contents.
  bound(outside, &FieldClass, &d2_, BK_FIELDLEVEL);
  auto canEmbed = Rs2Slot<FO_CANEMBED>(container->head.cls, FO_canEmbed);
  g_canBindAnswer = 0;
  EXPECT_EQ(canEmbed(container, outside, 1), FMERR_EMBEDDATA);
  g_canBindAnswer = 1;
  EXPECT_EQ(canEmbed(container, outside, 1), 0);
  ASSERT_FALSE(g_canBind.empty());
  // The last recorded call comes from the accepted embedding. It asks about the inner field's link
  // against the region and the region's link.
  EXPECT_EQ(g_canBind.back().link, &d2_);
  EXPECT_EQ(g_canBind.back().contextObject, container);
  EXPECT_EQ(g_canBind.back().contextLink, &d1_);
  EXPECT_EQ(g_canBind.back().flags, 0) << "the region's link belongs to the data model";
}

} // namespace
