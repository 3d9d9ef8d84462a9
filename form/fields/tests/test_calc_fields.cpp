// Calculated fields on a running document over KUNDEN with AUFTRAG as its
// detail: expressions as a table (operands of every kind: fields of either
// link, qualified names, summaries of a field and of an expression, other
// objects, special values; compile errors with their line and column, run
// errors such as a division by zero), the rejected expression that keeps
// what the field had, a calculation that depends on itself, and a total
// over AUFTRAG that follows puts, posts, inserts and deletes through the
// record layer.
#include "datatest.h"
#include "ffcalc.h"
#include "ffvalue.h"
#include "fmsummary.h"

#include <cstdio>
#include <string>

using datatest::DataFixture;

namespace {

class CalcFields : public DataFixture {
 protected:
  TABLELINK *kunden_ = nullptr, *auftrag_ = nullptr;

  void SetUp() override {
    DataFixture::SetUp();
    addCustomers({{1, "Meyer"}, {2, "Schulz"}});
    addOrders({{1, 10}, {1, 11}, {2, 20}, {2, 21}, {2, 22}});
  }
  void TearDown() override {
    if (doc_ && doc_->dataModel) FMsumFreeTree(doc_->dataModel);
    DataFixture::TearDown();
  }
  // The model KUNDEN -> AUFTRAG (or AUFTRAG alone), open and running.
  void run(bool withDetail) {
    TABLELINK *m = withDetail ? model(true) : model(false, "AUFTRAG");
    FMNUMBERTABLELINKS(m, doc_, 0);
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    kunden_ = withDetail ? m : nullptr;
    auftrag_ = withDetail ? m->oneToMany : m;
    ASSERT_EQ(FMFIRSTRECORD(m), 0);
    if (withDetail) { ASSERT_EQ(FMFIRSTRECORD(auftrag_), 0); }
    doc_->runFlags |= RF_LANGEVENTS; // the document runs: fields evaluate
  }
  FORMOBJ *field(const char *name = nullptr) {
    FORMOBJ *o = add(doc_, &FieldClass, 0, 0, 1440, 360);
    if (name) setName(o, name);
    return o;
  }
  FORMOBJ *calc(const char *text, const char *name = nullptr) {
    FORMOBJ *o = field(name);
    FFfield(o)->binding.kind = FR_FORMULA;
    EXPECT_EQ(SETUPCALCEDITFIELD(o, text), 1) << text;
    FFcalcSetupSummaries(o);
    return o;
  }
  static std::string shown(FORMOBJ *o) {
    char text[FF_VALUETEXT_MAX] = {0};
    FFgetValueText(o, text, sizeof text);
    return text;
  }
  // "text" of the evaluated value, or "E:code@line:column".
  static std::string evaluated(FORMOBJ *o) {
    o->head.objFlags |= OF_CALCSTALE;
    uint16_t e = CALLFFCALCEVAL(o, 0);
    if (!e) return shown(o);
    char b[64];
    const EXEERROR *err = FFcalcLastError();
    std::snprintf(b, sizeof b, "E:%04X@%u:%u", e, err->line, err->column);
    return b;
  }
  static std::string compileError(FORMOBJ *o, const char *text) {
    if (SETUPCALCEDITFIELD(o, text)) return "accepted";
    char b[64];
    const EXEERROR *err = FFcalcLastError();
    std::snprintf(b, sizeof b, "C:%04X@%u:%u", err->code, err->line, err->column);
    return b;
  }
};

TEST_F(CalcFields, ExpressionsOverOperandsOfEveryKind) {
  run(true);
  FORMOBJ *other = field("Rabatt");
  FIELDVALUE v;
  Rs2InitValue(&v);
  v.type = RS2VT_NUMBER;
  v.flags = 0;
  v.data.number = 2.5;
  Rs2CopyValue(&FFfield(other)->value, &v); // an unbound field's own value
  doc_->printValues[0] = 3;
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"Kundennr * 100 + Auftragsnr", "110"},                   // fields of the master and of the detail
      {"KUNDEN.Name & \", \" & AUFTRAG.Artikel", "Meyer, A10"}, // qualified by table
      {"Upper([Name])", "MEYER"},
      {"Summe(Auftragsnr)", "21"}, // the detail records of customer 1
      {"Anzahl(Artikel)", "2"},
      {"Max(Auftragsnr * 2) - Min(Auftragsnr)", "12"}, // a summary group over an expression
      {"Mittel(Auftragsnr)", "10,5"},
      {"Rabatt * 4", "10"}, // another object's value
      {"@Seite + 1", "4"},
      {"@Tabelle", "KUNDEN"},
      {"Kundennr = 1 and not (Auftragsnr > 10)", "Wahr"},
      {"#24.12.2026# + Kundennr", "25.12.2026"},
      {"Iif(Auftragsnr > 10, \"gross\", \"klein\")", "klein"},
  };
  for (const Case &c : cases) {
    FORMOBJ *o = calc(c.text);
    EXPECT_EQ(evaluated(o), c.want) << c.text;
  }
  Rs2FreeValue(&FFfield(other)->value);
}

TEST_F(CalcFields, ErrorsCarryTheirPosition) {
  run(true);
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"Kundennr +", "C:8874@1:11"},               // the expression ends too early
      {"Kundennr + Rabat", "C:8875@1:12"},         // no field or object of that name
      {"KUNDEN.Rabatt", "C:8875@1:1"},             // no such field in the table
      {"Gibtsnicht.Name", "C:8875@1:1"},           // no such table
      {"Summe(Name) + Quatsch(1)", "C:8875@1:15"}, // an unknown function is no summary
      {"@Morgen", "C:8875@1:1"},
      {"(1 + 2", "C:8874@1:7"},
  };
  doc_->runFlags &= static_cast<uint16_t>(~RF_LANGEVENTS); // errors reach the display, not an event
  for (const Case &c : cases) {
    FORMOBJ *o = field();
    FFfield(o)->binding.kind = FR_FORMULA;
    EXPECT_EQ(compileError(o, c.text), c.want) << c.text;
    EXPECT_EQ(Rs2GetMethodText(o, CALC_METHOD), nullptr) << "nothing kept of a refused text";
    EXPECT_FALSE(FFcalcIsCompiled(o));
  }
  EXPECT_FALSE(posted().empty());
  EXPECT_EQ(posted().back(), FMERR_FORMCOMPILE);
  doc_->runFlags |= RF_LANGEVENTS;
  // Run errors: the result becomes an error value and the code comes back.
  FORMOBJ *div = calc("Kundennr / (Auftragsnr - 10)");
  EXPECT_EQ(evaluated(div), "E:8877@1:10");
  FIELDVALUE shownValue;
  FFgetValue(div, &shownValue);
  EXPECT_TRUE(shownValue.flags & RS2VF_ERROR);
  Rs2FreeValue(&shownValue);
  FORMOBJ *type = calc("Name * 2");
  EXPECT_EQ(evaluated(type), "E:8876@1:6");
}

TEST_F(CalcFields, ARejectedExpressionKeepsTextCalculationAndResult) {
  run(true);
  FORMOBJ *o = calc("Auftragsnr + 1");
  ASSERT_EQ(evaluated(o), "11");
  uint16_t count = 0;
  const CALCOPERAND *before = FFcalcOperands(o, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(compileError(o, "Auftragsnr +* 2"), "C:8874@1:13");
  EXPECT_STREQ(Rs2GetMethodText(o, CALC_METHOD), "Auftragsnr + 1");
  uint16_t after = 0;
  EXPECT_EQ(FFcalcOperands(o, &after), before) << "the compiled calculation is the old one";
  EXPECT_EQ(after, 1);
  EXPECT_EQ(shown(o), "11") << "the old result stays";
  EXPECT_EQ(evaluated(o), "11");
}

TEST_F(CalcFields, StatesOfAnEvaluation) {
  run(true);
  // Two fields that read each other: the inner evaluation refuses.
  FORMOBJ *a = field("A");
  FORMOBJ *b = field("B");
  FFfield(a)->binding.kind = FFfield(b)->binding.kind = FR_FORMULA;
  ASSERT_EQ(SETUPCALCEDITFIELD(a, "B + 1"), 1);
  ASSERT_EQ(SETUPCALCEDITFIELD(b, "A + 1"), 1);
  b->head.objFlags |= OF_CALCSTALE;
  EXPECT_EQ(CALLFFCALCEVAL(a, 0), FMERR_CALCRECURSION);
  EXPECT_FALSE(FFfield(a)->eventGuard & FEG_CALCULATING) << "the guard is cleared again";
  // One summary group alone leaves the out-of-date mark and the shown result.
  FORMOBJ *total = calc("Summe(Auftragsnr) + 1");
  ASSERT_EQ(evaluated(total), "22");
  total->head.objFlags |= OF_CALCSTALE;
  uint16_t count = 0;
  const CALCOPERAND *ops = FFcalcOperands(total, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ops[0].kind, CALC_GROUP);
  EXPECT_EQ(ops[0].flags & CALC_OPMASK, SUMOP_SUM);
  EXPECT_EQ(ops[0].first, 1) << "one member";
  EXPECT_EQ(ops[1].kind, CALC_FIELD);
  EXPECT_EQ(ops[1].first, auftrag_->number);
  int32_t before = FMRECNO(auftrag_);
  EXPECT_EQ(CALLFFCALCEVAL(total, 1), 0);
  EXPECT_TRUE(total->head.objFlags & OF_CALCSTALE);
  EXPECT_EQ(FMRECNO(auftrag_), before) << "a rescan reads the records without moving the link";
  EXPECT_EQ(FFfield(total)->value.data.number, 22);
  // No compiled calculation; a document that does not run.
  FORMOBJ *none = field();
  FFfield(none)->binding.kind = FR_FORMULA;
  EXPECT_EQ(CALLFFCALCEVAL(none, 0), FMERR_CALCSYNTAX);
  doc_->docFlags |= DF_DESIGNMODE;
  EXPECT_EQ(CALLFFCALCEVAL(total, 0), FMERR_NOTDATAMODE);
  doc_->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  // Object and table ids beyond what the document holds.
  EXPECT_EQ(FFcalcObjectOperand(doc_, total, 1), nullptr);
  EXPECT_EQ(FFcalcObjectOperand(doc_, a, 2), nullptr);
  EXPECT_EQ(FFcalcObjectOperand(doc_, a, 1), b);
  EXPECT_EQ(FFtableFromId(doc_, 0), nullptr);
  EXPECT_EQ(FFtableFromId(doc_, 99), nullptr);
}

// A summary of the detail counts the records of the master's current
// record; a move of the master (its notice, as the record moves send it)
// counts again.
TEST_F(CalcFields, ADetailSummaryFollowsTheMaster) {
  run(true);
  FORMOBJ *total = calc("Name & \": \" & Summe(Auftragsnr)");
  EXPECT_EQ(shown(total), "Meyer: 21");
  int16_t moved = 0;
  ASSERT_EQ(FMMOVERECORD(kunden_, 1, &moved), 0);
  ASSERT_EQ(FMFIRSTRECORD(auftrag_), 0);
  NOTIFYPACKET p{};
  p.answer = kunden_;
  p.type = 24; // the record of a link moved
  FMNOTIFY(doc_, &p);
  EXPECT_EQ(shown(total), "Schulz: 63");
}

// The total of a form over AUFTRAG follows what the record layer does; the
// record actions' part (telling the registry of posts, inserts and
// deletes) is played as they play it.
TEST_F(CalcFields, ATotalOverAuftragFollowsEdits) {
  run(false);
  FORMOBJ *total = calc("Summe(Auftragsnr)", "Gesamt");
  FORMOBJ *count = calc("Anzahl(Artikel)");
  FORMOBJ *line = calc("Artikel & \": \" & Auftragsnr * 2");
  FORMOBJ *share = calc("Gesamt / Anzahl(Auftragsnr)");
  EXPECT_EQ(shown(total), "84");
  EXPECT_EQ(shown(count), "5");
  EXPECT_EQ(shown(line), "A10: 20");
  EXPECT_EQ(shown(share), "16,8");
  // A put into the current record: the total and the line follow at once.
  int32_t order = 15;
  ASSERT_EQ(FMFIELDPUT(auftrag_, 2, &order), 0);
  EXPECT_EQ(shown(total), "89");
  EXPECT_EQ(shown(line), "A10: 30");
  EXPECT_EQ(shown(share), "17,8");
  ASSERT_EQ(FMendRecordEdit(doc_, auftrag_, 0), 0);
  FMsumRecordPosted(auftrag_, 0);
  EXPECT_EQ(shown(total), "89");
  // A new record.
  ASSERT_EQ(FMINSERTRECORD(doc_, auftrag_), 0);
  int32_t customer = 3, newOrder = 30;
  ASSERT_EQ(FMFIELDPUT(auftrag_, 1, &customer), 0);
  ASSERT_EQ(FMFIELDPUT(auftrag_, 2, &newOrder), 0);
  ASSERT_EQ(FMFIELDPUT(auftrag_, 3, "Neu"), 0);
  EXPECT_EQ(shown(total), "119") << "the record being inserted counts";
  EXPECT_EQ(shown(count), "6");
  ASSERT_EQ(FMendRecordEdit(doc_, auftrag_, 0), 0);
  FMsumRecordPosted(auftrag_, 1);
  EXPECT_EQ(shown(total), "119");
  EXPECT_EQ(shown(count), "6");
  // A delete of the current record.
  std::vector<uint8_t> image(static_cast<uint8_t *>(auftrag_->record),
                             static_cast<uint8_t *>(auftrag_->record) + auftrag_->props.recordSize);
  int32_t gone = number(auftrag_, 2);
  ASSERT_EQ(FMDELETERECORD(auftrag_, 0), 0);
  FMsumRecordDeleted(auftrag_, image.data());
  EXPECT_EQ(shown(total), std::to_string(119 - gone));
  EXPECT_EQ(shown(count), "5");
  // A cancelled edit goes back to the stored value.
  int32_t big = 1000;
  ASSERT_EQ(FMFIELDPUT(auftrag_, 2, &big), 0);
  EXPECT_NE(shown(total), std::to_string(119 - gone));
  ASSERT_EQ(FMcancelRecordEdit(doc_, auftrag_, 0), 0);
  FMsumRecordCancelled(auftrag_);
  EXPECT_EQ(shown(total), std::to_string(119 - gone));
}

} // namespace

namespace {

// Making a bound field calculated (property 249, design mode) gives it its
// field's name as the expression ("[KUNDEN.Name]"), which compiles to that
// field.
TEST_F(CalcFields, ABoundFieldMadeCalculatedReadsItsField) {
  run(true);
  doc_->docFlags |= DF_DESIGNMODE;
  FORMOBJ *o = field("Wer");
  FFfield(o)->binding.kind = FR_FIELD;
  FFfield(o)->binding.link = kunden_;
  FFfield(o)->binding.field = 2;
  uint16_t on = 1;
  ASSERT_EQ(Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, FFP_CALCULATED, 0, &on), 0)
      << FFcalcLastError()->message;
  EXPECT_EQ(FFfield(o)->binding.kind, FR_FORMULA);
  doc_->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  EXPECT_EQ(evaluated(o), "Meyer") << Rs2GetMethodText(o, CALC_METHOD);
}

} // namespace
