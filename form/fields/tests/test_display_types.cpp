// Display types of Fields: the names of the types, the change to and from
// the labeled form (edit region and label made, destroyed, the scroll-bar
// bits given back), and the fall-back to the unlabeled form when the
// labeled one cannot be completed, at each failing allocation in turn,
// leaving nothing half made behind.
#include "fieldtest.h"

#include "ffvalue.h"
#include "fflabel.h"

#include <string>

namespace {

class DisplayTypes : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    doc_ = docWithModel("KUNDEN");
    doc_->docFlags |= DF_DESIGNMODE;
  }
  size_t children(FORMFIELD *f) {
    size_t n = 0;
    for (RS2OBJECT *c = f->obj.head.firstChild; c; c = c->next) ++n;
    return n;
  }
  FORMMGR *doc_ = nullptr;
};

TEST(DisplayTypeNames, AreTheStringResources) {
  const char *names[] = {"Unbeschriftet",   "Dropdown Editierfeld...", "Liste...",
                         "Schaltfelder...", "Auswahlfeld...",          "Beschriftet"};
  for (uint16_t t = FDT_PLAIN; t <= FDT_LABELED; ++t) {
    char text[64] = {0};
    FMloadString(FF_STR_DT_PLAIN + t, text, sizeof text - 1);
    EXPECT_STREQ(text, names[t]) << t;
  }
}

TEST_F(DisplayTypes, LabeledFormIsMadeAndTakenAway) {
  FORMFIELD *f = boundField(doc_, FR_UNBOUND);
  ASSERT_EQ(FFsetDisplayType(&f->obj, FDT_LABELED, 0), 0);
  EXPECT_EQ(f->displayType, FDT_LABELED);
  FORMOBJ *region = FFfindEditRegion(&f->obj);
  ASSERT_TRUE(region);
  ASSERT_TRUE(f->child);
  EXPECT_TRUE(f->fieldFlags & FFF_TEXTLABEL);
  EXPECT_EQ(Rs2Head(f->child)->owner, &f->obj);
  // Labeled again: nothing changes.
  ASSERT_EQ(FFsetDisplayType(&f->obj, FDT_LABELED, 0), 0);
  EXPECT_EQ(FFfindEditRegion(&f->obj), region);
  // Away from labeled: both children go, the region's scroll bars come back.
  region->head.classLayoutFlags |= 0x0008;
  f->obj.head.classLayoutFlags &= static_cast<uint16_t>(~LAY_VSCROLL);
  ASSERT_EQ(FFsetDisplayType(&f->obj, FDT_PLAIN, 0), 0);
  EXPECT_EQ(f->displayType, FDT_PLAIN);
  EXPECT_EQ(FFfindEditRegion(&f->obj), nullptr);
  EXPECT_EQ(f->child, nullptr);
  EXPECT_FALSE(f->fieldFlags & FFF_TEXTLABEL);
  EXPECT_EQ(f->obj.head.classLayoutFlags & LAY_VSCROLL, LAY_VSCROLL);
  EXPECT_EQ(children(f), 0u);
  // List and button types keep no children here; their lists are consumed.
  for (uint16_t t : {FDT_DROPDOWN, FDT_LIST, FDT_RADIO, FDT_CHECKBOX, FDT_PLAIN}) {
    EXPECT_EQ(FFsetDisplayType(&f->obj, t, 0), 0);
    EXPECT_EQ(f->displayType, t);
  }
  EXPECT_EQ(FFsetDisplayType(&f->obj, 9, 0), FMERR_NOTHING);
}

TEST_F(DisplayTypes, FailedLabeledFormFallsBackToUnlabeled) {
  for (unsigned step = 0;; ++step) {
    SCOPED_TRACE(step);
    FORMFIELD *f = boundField(doc_, FR_UNBOUND);
    SrvTestFailAllocationAfter(step);
    uint16_t e = FFsetDisplayType(&f->obj, FDT_LABELED, 0);
    bool ranThrough = SrvTestAllocationFailPending();
    SrvTestFailAllocations(0);
    if (e) {
      EXPECT_EQ(e, SRVERR_NOMEM);
      EXPECT_EQ(f->displayType, FDT_PLAIN);
      EXPECT_EQ(FFfindEditRegion(&f->obj), nullptr);
      EXPECT_EQ(f->child, nullptr);
      EXPECT_EQ(children(f), 0u);
    } else if (f->displayType == FDT_LABELED) {
      EXPECT_TRUE(FFfindEditRegion(&f->obj));
    }
    Rs2DestroyObject(f);
    if (ranThrough) break;
    ASSERT_LT(step, 300u);
  }
}

} // namespace
