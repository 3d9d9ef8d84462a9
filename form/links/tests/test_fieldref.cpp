// Field references: display texts of every kind under the display flags,
// and the parser of summarised references, each as a table of cases over
// a link with loaded field descriptors.
#include "fieldref.h"
#include "srv.h"
#include "tablelink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A link ORDERS.DB with the fields ID (long), AMOUNT (money), NOTE (memo).
struct OrdersLink {
  // Made without a session or a table file; the constructor below supplies the field descriptors
  // that an open would have loaded.
  TABLELINK *link = FMNEWTABLELINK("ORDERS.DB");
  OrdersLink() {
    link->props.fieldCount = 3;
    // The array is handed to the link, so the destructor frees the link alone.
    link->fields = static_cast<FLDDESC *>(SrvAlloc(3 * sizeof(FLDDESC)));
    set(0, "ID", ENG_FLD_INT32, 0, 4);
    set(1, "AMOUNT", ENG_FLD_FLOAT, ENG_SUB_MONEY, 8);
    set(2, "NOTE", ENG_FLD_BLOB, ENG_SUB_MEMO, 10);
  }
  ~OrdersLink() { FMFREETABLELINK(link); }
  // The index counts from 0 and the field number from 1, so set(0, ...) describes field 1. Tests
  // call it again to replace a field; the name is copied unchecked and must fit the descriptor
  // together with its zero.
  void set(int i, const char *name, uint16_t type, uint16_t sub, uint16_t len) {
    FLDDESC &d = link->fields[i];
    d.fieldNum = static_cast<uint16_t>(i + 1);
    std::strcpy(d.name, name);
    d.type = type;
    d.subType = sub;
    d.length = len;
  }
};

// Also checks for each text that the returned length is that of the string written.
std::string shown(const FIELDREF &r, uint16_t flags) {
  char out[256];
  int n = FMfieldRefDisplayName(&r, out, sizeof out, flags);
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  return out;
}

} // namespace

TEST(FieldRefTexts, ByKindAndFlags) {
  OrdersLink o;
  struct Case {
    const char *what;
    // The members left out at the end of an initialiser are zero, so a case without a last value
    // has no summary modifier.
    FIELDREF ref;
    // As the cases show, the bits add parts to the text: 0x0020 the table, 0x0001 its extension,
    // 0x0004 the summary word, 0x0010 the modifier word, 0x0002 brackets, 0x0100 the type. 0x0034
    // is table, summary and modifier, hence eindeutigAnzahl(ORDERS.ID). Special fields stay empty
    // without 0x0008, and 0x0200 puts the table name in angles.
    uint16_t flags;
    const char *text;
  } cases[] = {
      {"unique count with modifier",
       {FR_FIELD, 0, SUMOP_COUNT, o.link, 1, 0, nullptr, SUMOP_UNIQUE},
       0x0034,
       "eindeutigAnzahl(ORDERS.ID)"},
      {"... keeping the extension",
       {FR_FIELD, 0, SUMOP_COUNT, o.link, 1, 0, nullptr, SUMOP_UNIQUE},
       0x0035,
       "eindeutigAnzahl(ORDERS.DB.ID)"},
      {"sum without modifier word",
       {FR_FIELD, 0, SUMOP_SUM, o.link, 2, 0, nullptr, SUMOP_CUMULATIVE},
       0x0024,
       "Summe(ORDERS.AMOUNT)"},
      {"cumulative word",
       {FR_FIELD, 0, SUMOP_SUM, o.link, 2, 0, nullptr, SUMOP_CUMULATIVE},
       0x0034,
       "KumSumme(ORDERS.AMOUNT)"},
      {"field with extension", {FR_FIELD, 0, 0, o.link, 1, 0, nullptr}, 0x0021, "ORDERS.DB.ID"},
      {"bracketed", {FR_FIELD, 0, 0, o.link, 1, 0, nullptr}, 0x0022, "[ORDERS.ID]"},
      {"bare bracketed", {FR_FIELD, 0, 0, o.link, 1, 0, nullptr}, 0x0002, "[ID]"},
      {"with type text", {FR_FIELD, 0, 0, o.link, 3, 0, nullptr}, 0x0100, "NOTE [M]"},
      {"field number out of range is unbound", {FR_FIELD, 0, 0, o.link, 9, 0, nullptr}, 0x0000, "(Keine)"},
      {"unbound, undefined text", {FR_UNBOUND, 0, 0, nullptr, 0, 0, nullptr}, 0x0060, "Undefiniertes Feld"},
      {"unbound with table", {FR_UNBOUND, 0, 0, o.link, 0, 0, nullptr}, 0x0020, "ORDERS.(Keine)"},
      {"formula", {FR_FORMULA, 0, 0, o.link, 0, 0, "[A]+1"}, 0x0020, "ORDERS.[Formel]"},
      {"special field without flag", {FR_SPECIAL, 0, 0, nullptr, 0, 0, nullptr}, 0x0000, ""},
      {"today", {FR_SPECIAL, 0, 0, nullptr, 0, 0, nullptr}, 0x0008, "Heutiges Datum"},
      {"record number with table", {FR_SPECIAL, 0, 0, o.link, 0, 3, nullptr}, 0x0028, "ORDERS.Datensatz-Nr."},
      {"table name in angles", {FR_SPECIAL, 0, 0, o.link, 0, 2, nullptr}, 0x0228, "<ORDERS>"},
      {"table name without link", {FR_SPECIAL, 0, 0, nullptr, 0, 2, nullptr}, 0x0208, "<Tabellenname>"},
      {"special id 9 has no text", {FR_SPECIAL, 0, 0, nullptr, 0, 9, nullptr}, 0x0008, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(shown(c.ref, c.flags), c.text) << c.what;
  char out[8];
  FIELDREF longer{FR_FIELD, 0, 0, o.link, 2, 0, nullptr};
  // The full text ORDERS.AMOUNT has 13 characters; a buffer of 8 takes 7 of them and the zero, and
  // the result is the length written, not the length needed.
  EXPECT_EQ(FMfieldRefDisplayName(&longer, out, sizeof out, 0x0020), 7) << "cut to the maximum";
  EXPECT_EQ(FMfieldRefDisplayName(nullptr, out, sizeof out, 0x0020), 0);
}

// Having a moniker does not change the display by itself: bit 0x0800 has to ask for it, and
// without the bit the table name is shown as before.
TEST(FieldRefTexts, MonikerAsTablePart) {
  OrdersLink o;
  FMPUTTABLEMONICKER(o.link, o.link, "best");
  FIELDREF r{FR_FIELD, 0, 0, o.link, 1, 0, nullptr};
  EXPECT_EQ(shown(r, 0x0820), "best.ID");
  EXPECT_EQ(shown(r, 0x0020), "ORDERS.ID");
}

// The last dot separates table and field, so dir.sub.t.f gives dir.sub.t and f, while quotes
// protect the dot in "a.b". An arrow works like a dot, brackets and outer spaces are dropped, and
// operator words match in either case. A word counts as an operator only with parentheses: in
// "Summe orders.amount" it stays part of the table name.
TEST(FieldRefParser, SummaryAndReferenceForms) {
  struct Case {
    const char *text;
    uint16_t op;
    const char *table, *field;
  } cases[] = {
      {"Summe(orders.amount)", 1, "orders", "amount"},
      {"  anzahl (ORDERS.ID)  ", 2, "ORDERS", "ID"},
      {"Vorheriger([orders.id])", 10, "orders", "id"},
      {"\"a.b\".c", 0, "a.b", "c"},
      {"x->y", 0, "x", "y"},
      {"[kunden.name]", 0, "kunden", "name"},
      {"plain", 0, "plain", ""},
      {"Summe orders.amount", 0, "Summe orders", "amount"},
      {"Min(dir.sub.t.f)", 3, "dir.sub.t", "f"},
  };
  for (const Case &c : cases) {
    char table[256], field[256];
    // A value no case expects, so a parser that left the operator unset for a plain reference
    // would be noticed.
    uint16_t op = 99;
    const char *end = FMparseSummaryOp(c.text, table, field, &op);
    EXPECT_EQ(op, c.op) << c.text;
    EXPECT_STREQ(table, c.table) << c.text;
    EXPECT_STREQ(field, c.field) << c.text;
    // The returned position may be the closing zero but never lies behind it.
    EXPECT_LE(end, c.text + std::strlen(c.text)) << c.text;
  }
}

TEST(FieldRefTexts, NewReferenceTakesTheFieldType) {
  OrdersLink o;
  FIELDREF *r = FMnewFieldRef(o.link, 2, SUMOP_SUM);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, FR_FIELD);
  // Field 2 is AMOUNT, a float with the money subtype; the reference takes the main type only.
  EXPECT_EQ(r->valueType, ENG_FLD_FLOAT);
  EXPECT_EQ(r->summaryOp, SUMOP_SUM);
  EXPECT_EQ(r->summaryMods, 0);
  SrvFree(r);
}

TEST(FieldInfo, TypesRightsAndNames) {
  OrdersLink o;
  // The length 11 of a text field includes its zero, so the type text below is A10.
  o.set(0, "Name", ENG_FLD_ZSTRING, 0, 11);
  o.set(1, "COUNTER", ENG_FLD_INT32, ENG_SUB_AUTOINC, 4);
  o.set(2, "PIC", ENG_FLD_BLOB, ENG_SUB_BINARY, 10);
  struct Case {
    uint16_t n;
    const char *typeText;
    uint16_t rights;
  } cases[] = {{1, "A10", 0}, {2, "+", 1}, {3, "B", 2}, {0, "", 3}, {4, "", 3}};
  // Fields 0 and 4 lie outside the three fields: they give an empty type text and the rights value
  // 3 instead of an error.
  for (const Case &c : cases) {
    char t[16];
    FMFIELDTYPESTRING(o.link, c.n, t);
    EXPECT_STREQ(t, c.typeText) << c.n;
    EXPECT_EQ(FMFIELDRIGHTS(o.link, c.n), c.rights) << c.n;
  }
  EXPECT_EQ(FMFIELDTYPE(o.link, 4), 0) << "past the field count";
  // Filled beforehand, to show that a refused field number also empties the caller's buffer.
  char name[32] = "x";
  EXPECT_EQ(FMFIELDNAME(o.link, 0, name), FMERR_BADFIELD);
  EXPECT_STREQ(name, "");
  for (const char *n : {"NAME", "name", "Name"}) EXPECT_EQ(FMFIELDNUMBER(o.link, n, 0), 1) << n;
  // A beginning of a name is no match; the whole name has to agree, apart from case.
  EXPECT_EQ(FMFIELDNUMBER(o.link, "Nam", 0), 0);
  std::string longName(40, 'L');
  o.set(2, std::string(31, 'L').c_str(), ENG_FLD_INT16, 0, 2);
  // Field 3 has just been renamed behind the link's back, so the name list kept on the link is
  // dropped before the next lookup.
  SrvFree(o.link->nameList);
  o.link->nameList = nullptr;
  EXPECT_EQ(FMFIELDNUMBER(o.link, longName.c_str(), 0), 3) << "compared by the first 31 characters";
  EXPECT_STREQ(GETFLDRIGHTSSTRING(1), "NurLesen");
  EXPECT_STREQ(GETLKUPTYPESTRING(4), "HilfeUndAlleEntsprechenden");
}

// The catalog hook and the menu appenders answer 0 and leave the data
// model as it was, with or without one.
TEST(FieldInfo, HooksAnswerZeroAndChangeNothing) {
  OrdersLink o;
  // Compares the link's own bytes, pointers included; the buffers behind those pointers are not
  // covered.
  unsigned char before[sizeof(TABLELINK)];
  std::memcpy(before, o.link, sizeof before);
  EXPECT_EQ(FMCATALOGVTREE(o.link, 1), 0);
  EXPECT_EQ(FMCATALOGVTREE(nullptr, 0), 0);
  EXPECT_EQ(std::memcmp(before, o.link, sizeof before), 0);
  EXPECT_STREQ(FMNAMEOFFIELD(o.link, 2), "AMOUNT");
  for (uint16_t w : {0, 1, 0xFFFF}) {
    EXPECT_EQ(FBAPPENDFIELDMENU(w, w, w, w, w, w, w), 0) << w;
    EXPECT_EQ(FBAPPENDTABLEMENU(w, w, w, w, w, w, w), 0) << w;
  }
}
