// valuetest.h - a document in data mode on a table WERTE with one field of
// each kind the native driver keeps (text, date, logical, short, long,
// number, money, BCD, time, timestamp, bytes, memo, graphic), for the tests
// of typed values, and helpers that make text values in a field's formats.
#pragma once

#include "datatest.h"
#include "fmdatamode.h"
#include "ffvalue.h"

#include <string>

namespace valuetest {

// Field numbers of WERTE.
enum : uint16_t {
  W_TEXT = 1,
  W_DATE,
  W_LOGICAL,
  W_SHORT,
  W_LONG,
  W_NUMBER,
  W_MONEY,
  W_BCD,
  W_TIME,
  W_STAMP,
  W_BYTES,
  W_MEMO,
  W_GRAPHIC,
};

class ValueFixture : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    engtest::TableDef werte{"WERTE",
                            ENG_DRV_NATIVE,
                            {{"Text", ENG_FLD_ZSTRING, 20},
                             {"Datum", ENG_FLD_DATE},
                             {"Logisch", ENG_FLD_BOOL},
                             {"Kurz", ENG_FLD_INT16},
                             {"Lang", ENG_FLD_INT32},
                             {"Zahl", ENG_FLD_FLOAT},
                             {"Geld", ENG_FLD_FLOAT, 0, ENG_SUB_MONEY},
                             {"Bcd", ENG_FLD_BCD, 32, 0, 2},
                             {"Zeit", ENG_FLD_TIME},
                             {"Stempel", ENG_FLD_TIMESTAMP},
                             {"Bytes", ENG_FLD_BYTES, 4},
                             {"Memo", ENG_FLD_BLOB, 10, ENG_SUB_MEMO},
                             {"Bild", ENG_FLD_BLOB, 10, ENG_SUB_GRAPHIC}},
                            {}};
    ASSERT_EQ(engtest::createTable(db_, werte), 0);
  }
  // The data model on WERTE, open; the link stands after the last record
  // (the table is empty), so the first put begins a new record.
  TABLELINK *openWerte() {
    TABLELINK *l = model(false, "WERTE");
    doc_->runFlags |= RF_CODEATTACHED; // running: its actions reach it as events
    EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
    return l;
  }
};

// A text value (owned) with the formats given for every family.
inline VALUEREC textValue(const char *t, uint16_t format = 0) {
  VALUEREC v;
  Rs2InitValue(&v);
  Rs2SetTextValue(&v, t);
  for (uint16_t &f : v.formats) f = format;
  return v;
}
// The value as text in the format ("" when blank); the value is freed.
inline std::string shown(VALUEREC &v, uint16_t format = 0) {
  char out[RS2_VALUE_TEXTMAX];
  EXPECT_EQ(Rs2ValueToText(&v, format, out, sizeof out), 0);
  Rs2FreeValue(&v);
  return out;
}

} // namespace valuetest
