// The properties of the Crosstab and the Cell, the Cell's binding
// routine (property 135: a field dropped on a cell), copies, the link an
// inserted Field gives an unbound Crosstab, and the cell's focus test.
#include "cttest.h"

#include "fmclasses.h"
#include "fmevents.h"

using namespace cttest;

namespace {

// Reaches the property routines through the class slots, as a caller holding only an object would.
// The same helpers therefore serve the Crosstab and its cells, and each object answers with its
// own class's routine.
class CrosstabProps : public CrosstabFixture {
 protected:
  // Returns 0 on success. The part argument also carries a property category, which can turn an
  // accepted id into a refused one or send it to another object.
  uint16_t set(void *o, uint16_t id, void *v, uint16_t part = 0) {
    return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, part, v);
  }
  uint16_t get(void *o, uint16_t id, void *v, uint16_t part = 0) {
    return Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)(o, id, part, v);
  }
  uint16_t bind(FORMCELL *c, const FIELDREF &r) {
    // The value of the binding property is a pointer to a pointer, so the address of p is passed
    // and not the address of the binding.
    const FIELDREF *p = &r;
    return set(c, CTP_BINDING, &p);
  }
  // Counts direct children of the Field kind; a header text in the cell is not counted.
  int fields(FORMCELL *c) {
    int n = 0;
    for (RS2OBJECT *o = c->obj.head.firstChild; o; o = o->next) n += FOisKind(o, CID_FIELD);
    return n;
  }
};

TEST_F(CrosstabProps, RefusedIdsAndRunningOnlyIds) {
  uint16_t word = 1;
  // Reading and writing must agree: an id refused for one is refused for the other.
  for (uint16_t id : {55, 97, 127, 139, 141, 144, 162, 181, 187}) {
    EXPECT_EQ(set(ct_, id, &word), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(ct_, id, &word), FMERR_BADPROPERTY) << id;
  }
  for (uint16_t id : {8, 9, 50, 51, 52, 55, 56, 97, 141, 144, 159, 162, 181, 187}) {
    EXPECT_EQ(set(summary(), id, &word), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(summary(), id, &word), FMERR_BADPROPERTY) << id;
  }
  // The same property is accepted for the same cell without a category, so the 9 is what gets it
  // refused.
  EXPECT_EQ(set(summary(), CTP_COLOUR, &word, 9), FMERR_BADPROPERTY) << "category 9 is refused as a whole";
  // The error differs from the one above: these ids are known, but cannot be used while the form
  // is in design.
  EXPECT_EQ(set(ct_, CTP_COLUMN, &word), FMERR_NOACCESS) << "250 in design";
  EXPECT_EQ(set(ct_, CTP_ROW, &word), FMERR_NOACCESS) << "251 in design";
  EXPECT_EQ(get(ct_, CTP_COLUMN, &word), FMERR_NOACCESS);
  // This Cell is created directly for the document and is not one of a Crosstab's three cells, so
  // its properties have no Crosstab to turn to.
  FORMCELL *loose = CTcell(FMCREATEOBJECTOFCLASS(doc_, &CellClass));
  EXPECT_EQ(set(loose, CTP_OPTION57, &word), FMERR_NOACCESS) << "a cell without its Crosstab";
  EXPECT_EQ(get(loose, CTP_TABLE, &word), FMERR_NOACCESS);
  Rs2DestroyObject(loose);
}

TEST_F(CrosstabProps, ValuesReadBackWhatWasSet) {
  // read starts at 9, a value that is never set, so an untouched variable cannot pass for a
  // result. The "x" in name below serves the same purpose.
  uint16_t on = 1, off = 0, read = 9;
  ASSERT_EQ(set(ct_, CTP_OUTOFDATE, &on), 0);
  ASSERT_EQ(get(ct_, CTP_OUTOFDATE, &read), 0);
  EXPECT_EQ(read, 1);
  set(ct_, CTP_OUTOFDATE, &off);
  get(ct_, CTP_OUTOFDATE, &read);
  EXPECT_EQ(read, 0);
  char name[256] = "x";
  ASSERT_EQ(get(ct_, CTP_TABLE, name), 0);
  EXPECT_STREQ(name, "") << "an unbound Crosstab has no table";
  CTGRIDVALUE g{CTG_DOUBLE, 0x00FF0000, 2}, back{};
  ASSERT_EQ(set(ct_, CTP_GRID, &g), 0);
  ASSERT_EQ(get(ct_, CTP_GRID, &back), 0);
  EXPECT_EQ(back.style, CTG_DOUBLE);
  EXPECT_EQ(back.colour, 0x00FF0000u);
  // Style 7 is outside the accepted grid styles, and it is refused with an error about the value,
  // not about the property.
  CTGRIDVALUE bad{7, 0, 0};
  EXPECT_EQ(set(ct_, CTP_GRID, &bad), FMERR_BADVALUE);
  uint32_t colour = 0x00336699, c2 = 0;
  ASSERT_EQ(set(summary(), CTP_COLOUR, &colour), 0);
  ASSERT_EQ(get(summary(), CTP_COLOUR, &c2), 0);
  EXPECT_EQ(c2, colour);
  // The object is the summary cell, but with this category the colour ends up in the Crosstab's
  // own field.
  ASSERT_EQ(set(summary(), CTP_COLOUR, &colour, CT_CATEGORY_LAYOUT), 0) << "routed to the Crosstab";
  EXPECT_EQ(ct_->colour, colour);
}

TEST_F(CrosstabProps, DroppingFieldsOnCellsMakesOrRebindsTheirFields) {
  // The default Fields are unbound: a binding goes into the first unbound one.
  ASSERT_EQ(bind(category(), ref(kArtikel)), 0);
  EXPECT_EQ(fields(category()), 1) << "the rebound Field stays in its cell";
  EXPECT_EQ(FFfield(CTfirstField(category(), true))->binding.field, kArtikel);
  EXPECT_EQ(ct_->link, link_) << "the Crosstab takes the link of its first bound Field";
  // A second summary goes below the first and the cell grows to hold it.
  ASSERT_EQ(bind(summary(), ref(kMenge, SUMOP_SUM)), 0);
  // The call before used up the cell's unbound default Field, so this one finds none left and has
  // to make a new Field.
  ASSERT_EQ(bind(summary(), ref(kPreis, SUMOP_SUM)), 0);
  ASSERT_EQ(fields(summary()), 2);
  RS2OBJECT *first = summary()->obj.head.firstChild, *second = first->next;
  // The gap is 75. With a first Field at 75 that is 240 high, the second would start at 75 + 240 +
  // 75 = 390, and if equally high it would need a cell of at least 390 + 240 + 75 = 705.
  EXPECT_EQ(second->top, first->top + first->height + 75);
  EXPECT_GE(summary()->obj.head.height, second->top + second->height + 75);
  // Only the summary cell received a Field, yet its neighbour has to grow with it.
  EXPECT_EQ(category()->obj.head.height, summary()->obj.head.height) << "the row stays one row";
  EXPECT_EQ(column()->obj.head.left + column()->obj.head.width,
            summary()->obj.head.left + summary()->obj.head.width)
      << "the column stays as wide as its summaries";
  // Category cells ignore anything but table fields.
  FIELDREF none{};
  // The call reports success although nothing is bound, so 0 from a category cell does not prove a
  // change. The count shows that no Field was added or removed.
  EXPECT_EQ(bind(category(), none), 0);
  EXPECT_EQ(fields(category()), 1);
  // The column cell: a table field rebinds its Field, anything else but none is refused,
  // none deletes the Field.
  ASSERT_EQ(bind(column(), ref(kKundennr)), 0);
  EXPECT_EQ(fields(column()), 1);
  // Reading works like writing: the routine fills in a pointer to a binding, it does not copy one
  // into the caller's memory.
  const FIELDREF *got = nullptr;
  ASSERT_EQ(get(column(), CTP_BINDING, &got), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->field, kKundennr);
  FIELDREF formula{};
  formula.kind = FR_FORMULA;
  EXPECT_EQ(bind(column(), formula), SRVERR_FAILED);
  EXPECT_EQ(bind(column(), none), 0);
  EXPECT_EQ(fields(column()), 0);
  // Preset to a non-null value that is not followed, so that the null checked below must come from
  // the routine.
  got = reinterpret_cast<const FIELDREF *>(1);
  ASSERT_EQ(get(summary(), CTP_BINDING, &got), 0);
  EXPECT_EQ(got, nullptr) << "a summary cell answers no binding";
}

TEST_F(CrosstabProps, CopiesFindTheirOwnCells) {
  ct_->link = link_;
  auto clone = Rs2Slot<RS2_CLONE>(&CrosstabClass, FO_clone);
  auto *copy = CTcrosstab(clone(ct_, 0x0020, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->link, nullptr) << "flag 0x0020 leaves the link out";
  ASSERT_NE(copy->columnCell, nullptr);
  // The copy must point to cells of its own. Sharing the original's would leave it with dangling
  // pointers once the original is destroyed.
  EXPECT_NE(copy->columnCell, column());
  EXPECT_EQ(Rs2Head(copy->columnCell)->container, &copy->obj.head);
  EXPECT_EQ(copy->categoryCell->kind, CELL_CATEGORY);
  EXPECT_EQ(copy->summaryCell->kind, CELL_SUMMARY);
  EXPECT_EQ(copy->gridStyle, ct_->gridStyle);
  Rs2DestroyObject(copy);
  auto *linked = CTcrosstab(clone(ct_, 0, nullptr));
  EXPECT_EQ(linked->link, link_);
  Rs2DestroyObject(linked);
  // A grid column cell with a header text: flag 1 copies it without one.
  void *headerText = Rs2CreateObject(nullptr, Rs2ClassById(CID_TEXT));
  // A header text is held twice, as a child of the cell and through headerText. A copy must
  // therefore redirect the pointer to its own child, which the container check at the end
  // confirms.
  Rs2InsertChild(column(), headerText, nullptr);
  column()->headerText = FMobj(headerText);
  auto cellClone = Rs2Slot<RS2_CLONE>(&CellClass, FO_clone);
  auto *bare = CTcell(cellClone(column(), 1, nullptr));
  EXPECT_EQ(bare->headerText, nullptr);
  Rs2DestroyObject(bare);
  auto *full = CTcell(cellClone(column(), 0, nullptr));
  ASSERT_NE(full->headerText, nullptr);
  EXPECT_NE(full->headerText, column()->headerText) << "the copy's own text object";
  EXPECT_EQ(Rs2Head(full->headerText)->container, &full->obj.head);
  Rs2DestroyObject(full);
}

TEST_F(CrosstabProps, OnlyASummaryCellTakesTheFocus) {
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  p.eventId = JOVEV_CANARRIVE;
  for (FORMCELL *c : {column(), category()}) {
    // The packet is used again for each cell and an earlier result would be kept, so it is cleared
    // before every call.
    p.result = 0;
    EXPECT_EQ(FMevent_Cell(c, &p), FMERR_NOTHANDLED);
  }
  p.result = 0;
  EXPECT_EQ(FMevent_Cell(summary(), &p), FMERR_NOTHANDLED) << "without a link neither";
  p.result = 0x8001;
  EXPECT_EQ(FMevent_Cell(column(), &p), 0x8001u) << "a result already given stands";
}

TEST_F(CrosstabProps, NotificationsAboutTheLink) {
  // Gives back the packet along with the return value, because some answers come in its object and
  // answer members.
  auto notify = [&](uint8_t type, void *answer = nullptr, void *object = nullptr) {
    NOTIFYPACKET p{};
    p.type = type;
    p.answer = answer;
    p.object = object;
    uint32_t r = FOnotify(ct_, &p);
    return std::make_pair(r, p);
  };
  auto [r13, p13] = notify(NP_CONTEXT);
  EXPECT_EQ(r13, uint32_t(BC_FIELDSONLY | BC_NOLINK)) << "unbound: only Fields and Cells, no link";
  EXPECT_EQ(p13.object, ct_);
  // Giving up a link returns 0 while there is none. The same call at the end, with a link bound,
  // returns 1 and clears it.
  EXPECT_EQ(notify(NP_GIVEUP, nullptr, ct_).first, 0u) << "nothing to give up";
  EXPECT_EQ(notify(NP_BIND, link_, ct_).first, 1u);
  EXPECT_EQ(ct_->link, link_);
  auto [r3, p3] = notify(NP_DATAMODEL);
  EXPECT_EQ(r3, 0u);
  // The packet went in with a null answer, so the link was filled in by the Crosstab.
  EXPECT_EQ(p3.answer, link_) << "which link: the Crosstab's";
  // BC_NOLINK was part of this answer before the binding and is gone now.
  EXPECT_EQ(notify(NP_CONTEXT).first, uint32_t(BC_FIELDSONLY));
  // Just this one bit is checked; the answer may carry others.
  EXPECT_EQ(notify(1, link_).first & 0x0002, 0x0002u) << "a change of its own link concerns it";
  notify(31, link_);
  EXPECT_TRUE(ct_->ctFlags & CTF_OUTOFDATE) << "its data changed";
  // This link is made for the test and not added to the form's data model, which is what the
  // recheck has to notice.
  TABLELINK *other = fakeLink("KUNDEN");
  ct_->link = other;
  EXPECT_EQ(notify(NP_RECHECK).first, 32u) << "a link the data model does not hold: the binding goes";
  // The order matters: the Crosstab must point to its former link again before the other one is
  // freed.
  ct_->link = link_;
  FMFREETABLELINK(other);
  EXPECT_EQ(notify(NP_GIVEUP, nullptr, ct_).first, 1u);
  EXPECT_EQ(ct_->link, nullptr);
}

} // namespace
