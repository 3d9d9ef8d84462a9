// A List filled from a table column (property 205): the named field or the
// first, the table's link or a temporary one, and the refusals that leave
// the items as they were (an unknown column, a summary, more than 2500
// records); and the Field's text selecting its row.
#include "datatest.h"
#include "ffvalue.h"
#include "formlist.h"

#include <string>

namespace {

class ListFill : public datatest::DataFixture {
 protected:
  FORMLIST *listField() {
    auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 2880, 1440));
    EXPECT_EQ(FFsetDisplayType(&f->obj, FDT_LIST, 0), 0);
    return f->child ? LSlist(f->child) : nullptr;
  }
  // Calls the List's property slot directly, so the result is the List's own answer. The slot
  // takes a plain void pointer, hence the const_cast.
  static uint16_t fill(FORMLIST *l, const char *text) {
    return Rs2Slot<RS2_SETPROP>(&ListClass, FO_setProperty)(l, LSP_FILLFROMTABLE, 0,
                                                            const_cast<char *>(text));
  }
  // Joins the items' texts with commas, so one comparison checks count, order and contents; an
  // empty list gives "". It reads data.text directly and therefore needs text items.
  static std::string items(FORMLIST *l) {
    std::string out;
    for (uint16_t i = 0; i < l->items.count; ++i)
      out += std::string(i ? "," : "") + l->items.values[i].data.text;
    return out;
  }
};

TEST_F(ListFill, AColumnFillsTheItemsAndRefusalsKeepThem) {
  // The rows are added out of order, so the expected lists cannot simply be the order of
  // insertion.
  addCustomers({{3, "Claus"}, {1, "Albers"}, {2, "Berg"}});
  open();
  FORMLIST *l = listField();
  ASSERT_NE(l, nullptr);
  struct Case {
    const char *text;
    uint16_t result;
    const char *items;
  } cases[] = {
      {"KUNDEN.Name", 0, "Albers,Berg,Claus"},
      {"KUNDEN", 0, "1,2,3"},
      {"KUNDEN.Fehlt", FMERR_BADFIELD, "1,2,3"},
      {"Summe(KUNDEN.Kundennr)", FMERR_BADVALUE, "1,2,3"},
      {"", 0, ""},
  };
  // The cases share one List and build on each other: both refusals expect the "1,2,3" that the
  // second case left, and the empty text then clears it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fill(l, c.text), c.result);
    EXPECT_EQ(items(l), c.items);
  }
}

TEST_F(ListFill, ATableOfMoreThan2500RecordsIsRefused) {
  datatest::Rows many;
  // 2501 records are one more than the limit allows.
  for (int i = 1; i <= 2501; ++i) many.push_back({i, "K" + std::to_string(i)});
  addCustomers(many);
  open();
  FORMLIST *l = listField();
  Rs2SetTextValue(&l->storedText, "bleibt");
  VALUELIST one;
  Rs2InitValueList(&one);
  one.values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC)));
  Rs2InitValue(&one.values[0]);
  Rs2SetTextValue(&one.values[0], "vorher");
  one.count = 1;
  ASSERT_EQ(Rs2Slot<RS2_SETPROP>(&ListClass, FO_setProperty)(l, LSP_ITEMS, 0, &one), 0);
  // The List holds its own copy, so the local one is freed before the refused fill.
  Rs2FreeValueList(&one);
  EXPECT_EQ(fill(l, "KUNDEN.Name"), FMERR_LISTTOOLONG);
  EXPECT_EQ(items(l), "vorher") << "the items stay as they were";
}

TEST_F(ListFill, TheFieldsTextSelectsTheRowItBegins) {
  addCustomers({{1, "Albers"}, {2, "Berg"}});
  open();
  auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 2880, 1440));
  f->binding.kind = FR_UNBOUND;
  ASSERT_EQ(FFsetDisplayType(&f->obj, FDT_DROPDOWN, 0), 0);
  FORMLIST *l = LSlist(f->child);
  ASSERT_EQ(fill(l, "KUNDEN.Name"), 0);
  struct Case {
    const char *value;
    uint16_t row;
  } cases[] = {{"be", 2}, {"ALB", 1}, {"Zorn", 1}, {"", 1}};
  // The order matters, since a case without a match expects the row of the one before: "ALB"
  // selects row 1, and "Zorn" and the empty text leave it there.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    Rs2SetTextValue(&f->value, c.value);
    EXPECT_EQ(LSselectFieldText(&l->obj), 0);
    EXPECT_EQ(l->selected, c.row) << "no match and an empty text keep the row";
  }
}

} // namespace
