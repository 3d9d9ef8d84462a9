// The List's stored form and ownership: items of any type come back as
// text (blank items blank), records that lie about their contents are
// refused without reading past them or keeping a selection outside the
// items, an allocation failure keeps no half-read item, and clones share
// or own their values as their mode says (a re-linked clone belongs to the
// copy of its Field).
#include "fmclipboard.h"
#include "listtest.h"

#include <srv.h>

namespace {

using formtest::Bytes;
using formtest::cat;
using formtest::record;
using formtest::words;

class ListStored : public listtest::ListFixture {
 protected:
  Bytes save(FORMLIST *l) {
    return formtest::written(
        [&](SRVSTREAM *st) { EXPECT_EQ(Rs2Slot<RS2_SAVE>(&ListClass, FO_save)(l, st, 1), 0); });
  }
  // The List's own records alone (after FormObj's end record), read into a fresh List.
  uint16_t loadOwn(FORMLIST *into, const Bytes &own) {
    Bytes formObj = formtest::written([&](SRVSTREAM *st) { FOBTAGENDOFRECORD(st); });
    // The List's load reads its parent class's records first, up to their end record, and then its
    // own up to the record with tag 0. Both ends must be there for the List's records to be
    // reached.
    Bytes all = cat({formObj, own, record(0, {})});
    SRVSTREAM *st = nullptr;
    SrvStreamOpenMemory(&st, all.data(), all.size(), SRVSTREAM_READ);
    uint16_t e = Rs2Slot<RS2_LOAD>(&ListClass, FO_load)(into, st, 1);
    SrvStreamClose(st);
    return e;
  }
  uint16_t load(FORMLIST *into, const Bytes &file) {
    SRVSTREAM *st = nullptr;
    SrvStreamOpenMemory(&st, file.data(), file.size(), SRVSTREAM_READ);
    uint16_t e = Rs2Slot<RS2_LOAD>(&ListClass, FO_load)(into, st, 1);
    SrvStreamClose(st);
    return e;
  }
  // A List made this way has no owner Field, so the test that asks for it must destroy it.
  FORMLIST *fresh() { return LSlist(add(nullptr, &ListClass, 0, 0, 100, 100)); }
};

TEST_F(ListStored, ItemsOfAnyTypeComeBackAsTextAndBlankItemsBlank) {
  FORMLIST *l = listOf(listField(FDT_LIST));
  VALUELIST items = listtest::texts({"Anna", "", "Claus"});
  // The text is freed before the value becomes a number. Once type and data are overwritten,
  // nothing would point to it any more and it could not be released.
  Rs2FreeValue(&items.values[2]);
  items.values[2].type = RS2VT_LONG;
  items.values[2].flags = 0;
  items.values[2].data.i32 = 42;
  give(l, items);
  uint16_t row = 3;
  ASSERT_EQ(set(l, LSP_PART_SELECTED, LSP_ITEMS, &row), 0);
  Rs2SetTextValue(&l->storedText, "gemerkt");
  // Form and state are set directly, to values a new List would not have, so the check after
  // loading tells which of them is stored.
  l->form = LSF_DROPDOWNFORM;
  l->state = LSS_OPEN;
  FORMLIST *back = fresh();
  ASSERT_EQ(load(back, save(l)), 0);
  ASSERT_EQ(back->items.count, 3);
  EXPECT_EQ(item(back, 1), "Anna");
  EXPECT_TRUE(back->items.values[1].flags & RS2VF_BLANK);
  EXPECT_EQ(back->items.values[2].type, RS2VT_TEXT);
  EXPECT_EQ(item(back, 3), "42");
  EXPECT_EQ(back->selected, 3);
  EXPECT_STREQ(LScurrent(back).data.text, "42");
  EXPECT_STREQ(back->storedText.data.text, "gemerkt");
  EXPECT_EQ(back->form, LSF_DROPDOWNFORM);
  EXPECT_EQ(back->state, 0) << "state flags are run-time only";
  Rs2DestroyObject(back);
}

TEST_F(ListStored, RecordsThatLieAreRefusedAndKeepNoSelectionOutsideTheItems) {
  // The record starts with two words, the count and the selected row. Each item follows as a
  // length that includes the closing zero, then its bytes: "Abc" has length 4. The second case
  // skips the first four bytes, which are those two words, and puts its own in their place.
  Bytes two = cat({words({2, 2}), words({4}), {'A', 'b', 'c', 0}, words({3}), {'D', 'e', 0}});
  struct Case {
    const char *what;
    Bytes items;
    uint16_t result, count, selected;
  } cases[] = {
      {"a sound record", two, 0, 2, 2},
      {"a selected row beyond the count is cleared", cat({words({2, 7}), Bytes(two.begin() + 4, two.end())}),
       0, 2, 0},
      {"a count the record cannot hold", cat({words({60000, 1}), words({2}), {'X', 0}}), FMERR_READ, 0, 0},
      {"an item length past the record's end", cat({words({2, 1}), words({2}), {'X', 0}, words({40}), {'Y'}}),
       FMERR_READ, 1, 0},
      {"a record too short for its count", words({1}), FMERR_READ, 0, 0},
  };
  // A refused record keeps the items read before the fault: the one with a length of 40 and a
  // single byte left still has its first item, so its count is 1. The selection is cleared in each
  // refused case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMLIST *l = fresh();
    EXPECT_EQ(loadOwn(l, cat({record(LS_TAG_FORM, {0, 0, 0, 0}), record(LS_TAG_ITEMS, c.items)})), c.result);
    EXPECT_EQ(l->items.count, c.count);
    EXPECT_EQ(l->selected, c.selected);
    EXPECT_LE(l->selected, l->items.count);
    if (!c.selected) { EXPECT_TRUE(LScurrent(l).flags & RS2VF_BLANK); }
    Rs2DestroyObject(l);
  }
}

TEST_F(ListStored, AnAllocationFailureKeepsNoHalfReadItem) {
  FORMLIST *source = listOf(listField(FDT_LIST));
  give(source, listtest::texts({"Anna", "Bernd", "Claus"}));
  Bytes file = save(source);
  size_t before = SrvAllocatedBlocks();
  // Lets the load fail at its first allocation, then at its second, and so on, until a run needs
  // fewer allocations than step allows and succeeds.
  for (unsigned step = 0;; ++step) {
    SCOPED_TRACE(step);
    size_t base = SrvAllocatedBlocks();
    // Created before the failure is armed, so that only allocations made by the load can fail, but
    // after base is taken, so that destroying it must lead back to base.
    FORMLIST *l = fresh();
    SrvTestFailAllocationAfter(step);
    uint16_t e = load(l, file);
    // Still pending means the load finished without reaching the failing allocation. It has to be
    // read before the next line disarms it.
    bool ranThrough = SrvTestAllocationFailPending();
    SrvTestFailAllocations(0);
    if (ranThrough) {
      EXPECT_EQ(e, 0);
      EXPECT_EQ(l->items.count, 3);
      Rs2DestroyObject(l);
      break;
    }
    EXPECT_NE(e, 0);
    EXPECT_EQ(l->selected, 0);
    for (uint16_t i = 0; i < l->items.count; ++i) EXPECT_NE(l->items.values[i].data.text, nullptr);
    Rs2DestroyObject(l);
    EXPECT_EQ(SrvAllocatedBlocks(), base) << "everything read is freed with the List";
    // Ends the loop if the load never runs through.
    ASSERT_LT(step, 50u);
  }
  EXPECT_EQ(SrvAllocatedBlocks(), before);
}

TEST_F(ListStored, ClonesShareOrOwnTheirValuesAsTheirModeSays) {
  FORMLIST *l = listOf(listField(FDT_LIST));
  give(l, listtest::texts({"Anna", "Bernd"}));
  auto clone = Rs2Slot<RS2_CLONE>(&ListClass, FO_clone);
  struct Case {
    // Mode 0 shares the source's values, so the two pointers are equal; a deep clone has equal
    // items at another address; the third mode leaves the copy empty.
    uint16_t mode;
    bool shared, hasItems;
  } cases[] = {{0, true, true}, {LS_CLONE_DEEP, false, true}, {LS_CLONE_NOVALUES, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    FORMLIST *copy = LSlist(clone(l, c.mode, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(bool(copy->obj.head.objFlags & LSO_SHARED), c.shared);
    EXPECT_EQ(copy->items.count, c.hasItems ? 2 : 0);
    if (c.hasItems) { EXPECT_EQ(copy->items.values == l->items.values, c.shared); }
    Rs2DestroyObject(copy); // frees only what the copy owns
    // Read after the copy is gone: had a sharing copy freed the values, the source's item would be
    // lost.
    EXPECT_EQ(item(l, 2), "Bernd");
  }
}

TEST_F(ListStored, AClonedFieldsListBelongsToTheCopyAfterTheRelinking) {
  FORMFIELD *f = listField(FDT_DROPDOWN);
  give(listOf(f), listtest::texts({"Anna"}));
  auto clone = Rs2Slot<RS2_CLONE>(&FieldClass, FO_clone);
  auto *copy = FFfield(clone(f, 0, nullptr));
  ASSERT_NE(copy, nullptr);
  // AFTERCLONE does the re-linking; the owner checks below hold only once it has run.
  ASSERT_EQ(AFTERCLONE(copy, 1), 0);
  ASSERT_NE(copy->child, nullptr);
  EXPECT_NE(copy->child, f->child);
  FORMLIST *copied = LSlist(copy->child);
  // The owner is recorded in two places, ownerObj and the object head, and both must name the
  // copy.
  EXPECT_EQ(copied->obj.ownerObj, &copy->obj);
  EXPECT_EQ(copied->obj.head.owner, &copy->obj);
  EXPECT_EQ(LSlist(f->child)->obj.ownerObj, &f->obj) << "the source keeps its own";
  Rs2DestroyObject(copy);
  // Destroying the copied Field must leave the source's List with its item.
  EXPECT_EQ(listOf(f)->items.count, 1);
}

} // namespace
