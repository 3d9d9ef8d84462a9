// The data context of an object (FMobjectDataContext) over a small link
// tree R -1:n- D1 and a stranger S outside it, as a table of placements:
// at the document's top level (with and without a root), without a
// container, inside a Record bound to a link of the tree, to the stranger,
// or to none; the object's own answer and the object that gave it; and the
// bound record a Field's binding check sets from the context.
#include "fieldservices.h"
#include "ffvalue.h"
#include "fmrefresh.h"
#include "fmregion.h"
#include "formfield.h"
#include "formtest.h"
#include "tablelink.h"

using namespace formtest;

namespace {

class ObjectContext : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    root_ = {}, d1_ = {}, stranger_ = {};
    FMADDTABLELINK(&d1_, &root_, TL_ONETOMANY);
    doc_ = makeDoc();
    doc_->dataModel = &root_;
  }
  void TearDown() override {
    doc_->dataModel = nullptr;
    FormFixture::TearDown();
  }
  FORMOBJ *record(void *container, TABLELINK *link) {
    FORMOBJ *r = add(container, &RecordClass, 0, 0, 2000, 1000);
    FRrecord(r)->link = link;
    return r;
  }
  FORMOBJ *field(void *container, TABLELINK *link) {
    FORMOBJ *f = add(container, &FieldClass, 10, 10, 500, 200);
    FFfield(f)->binding.kind = FR_FIELD;
    FFfield(f)->binding.link = link;
    FFfield(f)->binding.field = 1;
    return f;
  }
  TABLELINK root_{}, d1_{}, stranger_{};
  FORMMGR *doc_ = nullptr;
};

TEST_F(ObjectContext, WhereABindingBelongsAsATable) {
  enum Place { TopLevel, TopLevelNoRoot, Loose, InRecordD1, InRecordStranger, InUnboundRecord };
  struct Case {
    const char *what;
    Place place;
    bool containerIsRecord; // else the document (null for a loose object)
    TABLELINK *link;
    uint16_t kind;
    uint16_t flags;
  } cases[] = {
      {"at the top level", TopLevel, false, &root_, BC_TOPLEVEL, 0},
      {"at the top level without a data model", TopLevelNoRoot, false, nullptr, BC_TOPLEVEL | BC_NOLINK, 0},
      {"without a container", Loose, false, &root_, BC_TOPLEVEL, 0},
      {"in a Record of a detail", InRecordD1, true, &d1_, BK_RECORDLEVEL, 0},
      {"in a Record of a link outside the model", InRecordStranger, true, nullptr, BK_RECORDLEVEL,
       FMDC_FOREIGN},
      {"in a Record without a link", InUnboundRecord, true, nullptr, BK_RECORDLEVEL | BK_NOLINK,
       FMDC_FOREIGN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    doc_->dataModel = c.place == TopLevelNoRoot ? nullptr : &root_;
    FORMOBJ *rec = nullptr;
    void *container = doc_;
    if (c.place == Loose) container = nullptr;
    if (c.place >= InRecordD1) {
      TABLELINK *l = c.place == InRecordD1 ? &d1_ : c.place == InRecordStranger ? &stranger_ : nullptr;
      rec = record(doc_, l);
      container = rec;
    }
    FORMOBJ *o = add(container, &BoxClass, 10, 10, 100, 100);
    FMDATACONTEXT ctx{};
    void *answered = FMobjectDataContext(doc_->dataModel, o, &ctx);
    EXPECT_EQ(answered, o) << "a Box names no other object";
    EXPECT_EQ(ctx.container, c.containerIsRecord ? static_cast<void *>(rec)
                             : c.place == Loose  ? nullptr
                                                 : static_cast<void *>(doc_));
    EXPECT_EQ(ctx.link, c.link);
    EXPECT_EQ(ctx.kind, c.kind);
    EXPECT_EQ(ctx.flags, c.flags);
    EXPECT_EQ(ctx.answer, 0);
    if (c.place == Loose) Rs2DestroyObject(o);
    if (rec)
      Rs2DestroyObject(rec);
    else if (c.place != Loose)
      Rs2DestroyObject(o);
  }
}

TEST_F(ObjectContext, ABoundObjectInsideAnswersForItsContainer) {
  FORMOBJ *rec = record(doc_, &d1_);
  FORMOBJ *box = add(rec, &BoxClass, 0, 0, 1000, 500);
  FORMOBJ *f = field(box, &d1_);
  FMDATACONTEXT ctx{};
  EXPECT_EQ(FMobjectDataContext(&root_, box, &ctx), f) << "the Field inside takes the binding request";
  EXPECT_NE(ctx.answer, 0);
  EXPECT_EQ(ctx.container, rec);
  EXPECT_EQ(FMobjectDataContext(&root_, nullptr, &ctx), nullptr);
}

TEST_F(ObjectContext, AFieldsBindingCheckSetsItsBoundRecordFromTheContext) {
  FORMOBJ *rec = record(doc_, &d1_);
  FORMOBJ *inRecord = field(rec, &d1_);
  FORMOBJ *top = field(doc_, &root_);
  inRecord->recordObj = top->recordObj = rec; // wrong for the second
  FFcheckBindingContext(inRecord);
  FFcheckBindingContext(top);
  EXPECT_EQ(inRecord->recordObj, rec);
  EXPECT_EQ(top->recordObj, nullptr) << "at the top level no Record holds it";
  FFfield(inRecord)->binding.kind = FR_UNBOUND;
  FFcheckBindingContext(inRecord);
  EXPECT_EQ(inRecord->recordObj, nullptr) << "an unbound field needs no record";
}

} // namespace
