// Links and the objects that show them: the container-chain tests through
// the record copies of a repeating region (as a table of cases), the
// identifier a link cloned for an object carries, and cloning a link into
// the document's model for a record copy (where the clone hangs, its
// numbers, its details, the owner words, the notice to the document, the
// shared links dropped again before the tables close).
#include "formtest.h"
#include "tablelink.h"

#include "fmclasses.h"

#include <string>
#include <vector>

using namespace formtest;

namespace {

std::vector<NOTIFYPACKET> g_notices;
uint32_t recordNotice(void *self, NOTIFYPACKET *p) {
  if (p->type == NP_LINKADDED) g_notices.push_back(*p);
  return Rs2Slot<FO_NOTIFY>(&FormObjClass, FO_notify)(self, p);
}

// A document with a repeating region: the region holds its master Record
// and three record copies working for it; a field lies in the second copy,
// bound to the master Record; a Box beside the region holds a field bound
// to the master too.
class LinkObjects : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    saved_ = MultirecordClass.slots[FO_notify];
    MultirecordClass.slots[FO_notify] = slotOf(recordNotice);
    g_notices.clear();
    doc_ = makeDoc();
    region_ = add(doc_, &MultirecordClass, 0, 0, 6000, 3000);
    master_ = add(region_, &RecordClass, 0, 0, 6000, 1000);
    for (int i = 0; i < 3; ++i) {
      copies_[i] = add(region_, &RecordClass, 0, 1000 * i, 6000, 1000);
      copies_[i]->head.stateFlags |= SF_RECORDCOPY;
      copies_[i]->ownerObj = master_;
    }
    field_ = add(copies_[1], &FieldClass, 10, 10, 500, 200);
    field_->recordObj = master_;
    box_ = add(doc_, &BoxClass, 7000, 0, 1000, 1000);
    outside_ = add(box_, &FieldClass, 10, 10, 500, 200);
    outside_->recordObj = master_;
  }
  void TearDown() override {
    if (doc_) FMfreeDataModel(doc_);
    FormFixture::TearDown();
    MultirecordClass.slots[FO_notify] = saved_;
  }
  RS2PROC saved_ = nullptr;
  FORMMGR *doc_ = nullptr;
  FORMOBJ *region_ = nullptr, *master_ = nullptr, *copies_[3] = {}, *field_ = nullptr, *box_ = nullptr,
          *outside_ = nullptr;
};

TEST_F(LinkObjects, ObjectInsideThroughRecordCopies) {
  struct Case {
    const char *what;
    void *object, *container;
    int inside;
    uint16_t via;
  } cases[] = {
      {"its own copy", field_, copies_[1], 1, 0},
      {"the copy's master Record", field_, master_, 1, 1},
      {"the region, past the master", field_, region_, 1, 1},
      {"the document", field_, doc_, 1, 1},
      {"another copy", field_, copies_[0], 0, 1},
      {"the Box beside", field_, box_, 0, 1},
      {"a copy is inside its master", copies_[2], master_, 0, 0},
      {"the master in the region", master_, region_, 1, 0},
      {"an object is not inside itself", master_, master_, 0, 0},
      {"in the Box", outside_, box_, 1, 0},
      {"not in the region", outside_, region_, 0, 0},
      {"null object", nullptr, region_, 0, 0},
      {"null container", field_, nullptr, 0, 0},
  };
  for (const Case &c : cases) {
    uint16_t via = 7;
    EXPECT_EQ(FMisObjectInside(c.object, c.container, &via), c.inside) << c.what;
    EXPECT_EQ(via, c.object && c.container ? c.via : 0) << c.what;
  }
  EXPECT_EQ(FMisObjectInside(field_, master_, nullptr), 1) << "no flag asked for";
}

TEST_F(LinkObjects, WithinTheBoundRecord) {
  EXPECT_EQ(FMisWithinBoundRecord(field_), 1) << "a field of a copy lies in the master it is bound to";
  EXPECT_EQ(FMisWithinBoundRecord(outside_), 0) << "bound to a Record it does not lie in";
  FORMOBJ *loose = add(copies_[0], &FieldClass, 0, 0, 100, 100);
  EXPECT_EQ(FMisWithinBoundRecord(loose), 0) << "bound to no Record";
  loose->recordObj = copies_[0];
  EXPECT_EQ(FMisWithinBoundRecord(loose), 1) << "bound to its own copy";
  EXPECT_EQ(FMisWithinBoundRecord(doc_), 0);
  EXPECT_EQ(FMisWithinBoundRecord(nullptr), 0);
}

TEST_F(LinkObjects, IdentifiersAreTheRowsOfRecordCopies) {
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(FMobjectIdentifier(copies_[i]), i);
  EXPECT_EQ(FMobjectIdentifier(master_), TL_ANYOWNER) << "the master Record is no copy";
  EXPECT_EQ(FMobjectIdentifier(doc_), TL_ANYOWNER);
  EXPECT_EQ(FMobjectIdentifier(field_), TL_ANYOWNER);
}

// Model: K -1:n- A -1:n- P, K -1:1- Z; cloning A for the third copy.
TEST_F(LinkObjects, CloneIntoModelForARecordCopy) {
  TABLELINK *k = FMNEWTABLELINK("KUNDEN.DB"), *a = FMNEWTABLELINK("AUFTRAG.DB"),
            *p = FMNEWTABLELINK("POSTEN.DB"), *z = FMNEWTABLELINK("ZUSATZ.DB");
  FMADDTABLELINK(a, k, TL_ONETOMANY);
  FMADDTABLELINK(p, a, TL_ONETOMANY);
  FMADDTABLELINK(z, k, TL_ONETOONE);
  doc_->dataModel = k;
  ASSERT_EQ(FMNUMBERTABLELINKS(k, doc_, 0), 4);
  a->owner = 5;
  ASSERT_EQ(FMcloneLinkIntoModel(copies_[2], a), 0);
  TABLELINK *clone = a->next;
  ASSERT_NE(clone, nullptr) << "hung after the source in the master's one-to-many list";
  EXPECT_EQ(clone->master, k);
  EXPECT_EQ(clone->cloneSource, a);
  EXPECT_TRUE(clone->linkFlags & TL_ONETOMANY);
  EXPECT_TRUE(clone->mode & LM_SHARED) << "a shallow clone";
  EXPECT_EQ(clone->tableName, a->tableName) << "sharing the source's buffers";
  EXPECT_EQ(clone->owner, 2) << "the copy's row";
  EXPECT_EQ(a->owner, 0) << "the source's owner word cleared";
  ASSERT_NE(clone->oneToMany, nullptr) << "with its details";
  EXPECT_EQ(clone->oneToMany->cloneSource, p);
  EXPECT_EQ(clone->oneToMany->master, clone);
  // Numbered after the links there were; the earlier numbers stay.
  EXPECT_EQ(doc_->linkCount, 6);
  EXPECT_EQ(clone->number, 5);
  EXPECT_EQ(clone->oneToMany->number, 6);
  EXPECT_EQ(FMTABLEFROMID(doc_, 3), a);
  EXPECT_EQ(doc_->links[4], clone);
  ASSERT_EQ(g_notices.size(), 1u) << "the document told once";
  EXPECT_EQ(g_notices[0].object, copies_[2]);
  EXPECT_EQ(g_notices[0].answer, clone);

  // Before the tables close the shared links go, and the objects are told.
  g_notices.clear();
  FMdropSharedLinks(doc_);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(p->next, nullptr);
  EXPECT_EQ(doc_->linkCount, 4) << "the link array without the clones";
  EXPECT_EQ(FMTABLEFROMID(doc_, 4), p);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].answer, k);
  g_notices.clear();
  FMdropSharedLinks(doc_);
  EXPECT_TRUE(g_notices.empty()) << "no shared link, no notice";
}

TEST_F(LinkObjects, CloneOfARootLinkForTheDocument) {
  TABLELINK *k = FMNEWTABLELINK("KUNDEN.DB"), *l = FMNEWTABLELINK("LIEFER.DB");
  FMADDTABLELINK(l, k, 0);
  doc_->dataModel = k;
  FMNUMBERTABLELINKS(k, doc_, 0);
  ASSERT_EQ(FMcloneLinkIntoModel(doc_, k), 0);
  ASSERT_NE(l->next, nullptr) << "after the model's last root link";
  EXPECT_EQ(l->next->cloneSource, k);
  EXPECT_EQ(l->next->master, nullptr);
  EXPECT_EQ(l->next->owner, TL_ANYOWNER);
  EXPECT_EQ(l->next->number, 3);
  EXPECT_EQ(l->next->next, nullptr) << "the source's siblings are not cloned";
}

TEST_F(LinkObjects, CloneIntoAnEmptyModelAndRefusals) {
  TABLELINK *k = FMNEWTABLELINK("KUNDEN.DB");
  ASSERT_EQ(FMcloneLinkIntoModel(copies_[0], k), 0);
  ASSERT_NE(doc_->dataModel, nullptr) << "the clone is the model";
  EXPECT_EQ(doc_->dataModel->cloneSource, k);
  EXPECT_EQ(doc_->dataModel->number, 1);
  FMdropSharedLinks(doc_);
  EXPECT_EQ(doc_->dataModel, nullptr);
  EXPECT_EQ(doc_->linkCount, 0);
  EXPECT_EQ(FMcloneLinkIntoModel(nullptr, k), FMERR_NOTHING);
  EXPECT_EQ(FMcloneLinkIntoModel(copies_[0], nullptr), FMERR_NOTHING);
  FORMOBJ *free = add(nullptr, &RecordClass, 0, 0, 10, 10);
  EXPECT_EQ(FMcloneLinkIntoModel(free, k), FMERR_NOTHING) << "an object of no document";
  Rs2DestroyObject(free);
  FMFREETABLELINK(k);
}

} // namespace
