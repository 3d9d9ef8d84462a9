// Form-manager services: the notification walk, nested DCs, unique names
// of output copies, mapping tables, the undo list and layout marks.
#include "formtest.h"

#include <windows.h>

using namespace formtest;

namespace {

// Each test puts a document into a small prepared state, often by writing its fields directly,
// calls one service and checks what the service leaves behind. The tests share only the fixture's
// fresh document, so none depends on another having run.
class Services : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
  }
  FORMMGR *doc_ = nullptr;
};

TEST_F(Services, NestedDCsReleaseOnlyAtTheLast) {
  HWND w = CreateWindow("STATIC", "", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  doc_->window = reinterpret_cast<uintptr_t>(w);
  // Two calls hand out one DC and count to 2. The first release answers 0 and keeps the DC, the
  // second answers 1 and gives it up; a further release must not take the count below 0.
  uintptr_t a = FMGETDC(doc_), b = FMGETDC(doc_);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(FMRELEASEDC(doc_), 0) << "still nested";
  EXPECT_EQ(doc_->dc, a);
  EXPECT_EQ(FMRELEASEDC(doc_), 1);
  EXPECT_EQ(doc_->dc, 0u);
  EXPECT_EQ(FMRELEASEDC(doc_), 1) << "without a DC the count goes to 0";
  EXPECT_EQ(doc_->dcNesting, 0);
  DestroyWindow(w);
}

TEST_F(Services, NotificationWalkDestroysObjectsMarkedDead) {
  FORMOBJ *a = add(doc_, &BoxClass, 0, 0, 10, 10);
  FORMOBJ *b = add(doc_, &BoxClass, 0, 0, 10, 10);
  // The mark alone leaves b in the document; it is the notification walk that destroys it, so the
  // walk has to cope with objects vanishing under it.
  b->head.objFlags |= OF_DEAD;
  NOTIFYPACKET p{};
  p.type = NP_DATAMODEL;
  EXPECT_EQ(FMNOTIFY(doc_, &p), 0u);
  EXPECT_TRUE(Rs2IsLiveObject(a));
  EXPECT_FALSE(Rs2IsLiveObject(b));
  EXPECT_FALSE(doc_->windowState & WSF_NOTIFYING) << "the walk mark is taken back";
}

TEST_F(Services, OutputCopiesAreNamedAfterTheirSource) {
  FORMOBJ *src = add(doc_, &BoxClass, 0, 0, 10, 10);
  setName(src, "Summe");
  FORMOBJ *copy = add(doc_, &BoxClass, 0, 0, 10, 10);
  copy->head.rs2Word = 3; // the instance number
  FMuniqueObjectName(copy, src, 1);
  EXPECT_STREQ(Rs2GetObjectName(copy), "Summe$$3");
  FORMOBJ *unnamed = add(doc_, &BoxClass, 0, 0, 10, 10), *other = add(doc_, &BoxClass, 0, 0, 10, 10);
  FMuniqueObjectName(other, unnamed, 1);
  EXPECT_STREQ(Rs2GetObjectName(other), "") << "an unnamed source with the flag names nothing";
}

TEST_F(Services, MappingTables) {
  struct Case {
    uint16_t type, fileKind, toolbar2, toolbar1, container;
  };
  // Type 9 stands for an unknown design type: it gets no file kind and no toolbars, but falls back
  // to container 27, the one for forms.
  const Case cases[] = {
      {DT_FORM, 3, 100, 101, 27}, {DT_REPORT, 4, 200, 202, 28},
      {DT_SCRIPT, 6, 0, 0, 29},   {DT_LIBRARY, 22, 400, 0, 30},
      {9, 0, 0, 0, 27},
  };
  for (const Case &c : cases) {
    doc_->designType = c.type;
    EXPECT_EQ(FMDESIGNTOFILETYPE(c.type), c.fileKind) << c.type;
    EXPECT_EQ(FMTOOLBARRESID(doc_, 2), c.toolbar2) << c.type;
    EXPECT_EQ(FMTOOLBARRESID(doc_, 1), c.toolbar1) << c.type;
    EXPECT_EQ(FMCTNCLASS(doc_), c.container) << c.type;
  }
}

TEST_F(Services, UndoListClearsCopiedFromLinks) {
  FORMOBJ *kept = add(doc_, &BoxClass, 0, 0, 10, 10);
  FORMOBJ *gone = add(nullptr, &BoxClass, 0, 0, 10, 10);
  // The link points into the undo list. It must be cleared when the list is destroyed, or kept
  // would hold a pointer to a dead object.
  kept->cloneLink = gone;
  doc_->undoList = gone;
  FMCLEARUNDOSTACK(doc_);
  EXPECT_EQ(doc_->undoList, nullptr);
  EXPECT_FALSE(Rs2IsLiveObject(gone));
  EXPECT_EQ(kept->cloneLink, nullptr);
}

TEST_F(Services, LayoutMarkDropsFocusCaches) {
  FORMOBJ *a = add(doc_, &FieldClass, 0, 0, 10, 10), *b = add(doc_, &FieldClass, 0, 0, 10, 10);
  // Both directions of the link are set, because both ends have to be dropped together with the
  // cached order list.
  a->tabNext = b; // an automatic link (no explicit-successor flag)
  b->tabPrev = a;
  a->orderList = SrvAlloc(36);
  FMmarkLayoutDirty(doc_, nullptr);
  EXPECT_EQ(a->tabNext, nullptr);
  EXPECT_EQ(b->tabPrev, nullptr);
  EXPECT_EQ(a->orderList, nullptr);
  EXPECT_TRUE(doc_->docFlags2 & DF2_FOCUSSTALE);
}

} // namespace
