// The Field's answers to notification packets: the claim protocol of
// types 5 and 13 (each field handed out once), the questions 1, 3 and 10,
// a data model rebuilt without the field's table (type 6), and which data
// changes repaint a field (a table of types, rows and relations; a
// repaint marks the value out of date).
#include "fieldservices.h"
#include "formfield.h"
#include "fieldtest.h"
#include "formtest.h"
#include "tablelink.h"

#include <string>

using namespace formtest;

namespace {

// Fixture with three table links that differ in their place in the model: master_ is the
// document's root, detail_ hangs below it one to many, and other_ belongs to no model. Packets go
// straight into the notify slot of FieldClass for one field, so every result and every change in
// the packet is that field's own answer.
class FieldNotify : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    doc_ = docWithModel("KUNDEN");
    master_ = doc_->dataModel;
    detail_ = FMCREATETABLELINK(session_, "AUFTRAG");
    FMADDTABLELINK(detail_, master_, TL_ONETOMANY);
    other_ = FMCREATETABLELINK(session_, "LIEFERANT");
  }
  void TearDown() override {
    FieldFixture::TearDown(); // the fields that point at other_ go first
    // Unlike detail_, this link was never added to another one, so the fixture has to free it
    // itself.
    FMFREETABLELINK(other_);
  }
  FORMFIELD *bound(TABLELINK *link, uint16_t field, int16_t row = 0) {
    FORMFIELD *f = boundField(doc_, FR_FIELD, link, field);
    f->displayType = FDT_PLAIN;
    f->binding.row = row;
    return f;
  }
  static uint32_t notify(FORMFIELD *f, NOTIFYPACKET *p) {
    return Rs2Slot<FO_NOTIFY>(&FieldClass, FO_notify)(f, p);
  }
  FORMMGR *doc_ = nullptr;
  TABLELINK *master_ = nullptr, *detail_ = nullptr, *other_ = nullptr;
};

TEST_F(FieldNotify, TypesFiveAndThirteenHandEachFieldOutOnce) {
  for (uint8_t type : {NP_NEXTBOUND, NP_CONTEXT}) {
    SCOPED_TRACE(type);
    FORMFIELD *f = bound(master_, 2);
    NOTIFYPACKET p{};
    p.type = type;
    // A claim shows in the packet as well as in the result: object names the claimant, answer its
    // link and valueWord its field number.
    EXPECT_EQ(notify(f, &p), 0x0080u);
    EXPECT_EQ(p.object, f);
    EXPECT_EQ(p.answer, master_);
    EXPECT_EQ(p.valueWord, 2);
    // The same packet comes back with f still in object. That tells f it has had its turn, so it
    // clears object and the next field can claim.
    EXPECT_EQ(notify(f, &p), 0u) << "the claimant lets go";
    EXPECT_EQ(p.object, nullptr);
    FORMFIELD *g = bound(master_, 3);
    // With g as the holder f must change nothing, or two fields would answer one request.
    p.object = g;
    EXPECT_EQ(notify(f, &p), 0u) << "someone else holds the packet";
    EXPECT_EQ(p.object, g);
    // Summaries and unbound fields answer their own kind words.
    g->binding.summaryOp = SUMOP_SUM;
    g->binding.summaryMods = SUMOP_CUMULATIVE;
    NOTIFYPACKET q{};
    q.type = type;
    // Fresh packets are used from here on because p is still held by g. The three results share
    // 0x0080; a summary adds 0x0200 and an unbound field 0x0800.
    EXPECT_EQ(notify(g, &q), 0x0280u);
    auto *u = FFfield(add(doc_, &FieldClass, 0, 0, 1440, 360));
    NOTIFYPACKET r{};
    r.type = type;
    EXPECT_EQ(notify(u, &r), 0x0880u);
    EXPECT_EQ(r.object, u);
    EXPECT_EQ(r.answer, nullptr);
  }
}

TEST_F(FieldNotify, QuestionsAboutTheBinding) {
  FORMFIELD *f = bound(detail_, 4, 1);
  NOTIFYPACKET shows{};
  shows.type = 1;
  // The link asked about travels in answer. Only the field's own link gives 2; its master gives 0
  // although detail_ hangs below it.
  shows.answer = detail_;
  EXPECT_EQ(notify(f, &shows), 2u);
  shows.answer = master_;
  EXPECT_EQ(notify(f, &shows), 0u);
  NOTIFYPACKET what{};
  what.type = NP_DATAMODEL;
  // A result of 0 is no refusal here: the answer is in the packet, with the link, the field number
  // and the row.
  EXPECT_EQ(notify(f, &what), 0u);
  EXPECT_EQ(what.answer, detail_);
  EXPECT_EQ(what.valueWord, 4);
  EXPECT_EQ(int32_t(what.value), 1);
  // Type 10 fills the packet and calls its callback with the field.
  static FORMFIELD *visited;
  // The callback captures nothing, so it reports through a static variable, which is cleared
  // before the visit.
  visited = nullptr;
  NOTIFYPACKET visit{};
  visit.type = NP_VISIT;
  visit.visit = [](void *o, NOTIFYPACKET *) -> uint32_t {
    visited = FFfield(o);
    return 0;
  };
  notify(f, &visit);
  EXPECT_EQ(visited, f);
  EXPECT_EQ(visit.answer, detail_);
}

TEST_F(FieldNotify, ALabeledFieldWhoseTableLeftTheModelBecomesUnbound) {
  FORMFIELD *f = bound(other_, 2);
  f->displayType = FDT_LABELED;
  FORMFIELD *g = bound(master_, 2);
  NOTIFYPACKET p{};
  p.type = NP_DESIGNCHANGED;
  // Both fields get the same packet. Only f's link cannot be found from the document's root, so
  // only f loses its binding.
  notify(f, &p);
  notify(g, &p);
  EXPECT_EQ(f->binding.kind, FR_UNBOUND);
  EXPECT_EQ(f->binding.link, nullptr);
  EXPECT_TRUE(f->valueFlags & FVL_STALE) << "repainted";
  EXPECT_EQ(g->binding.link, master_) << "a field whose link is still in the model keeps it";
}

TEST_F(FieldNotify, DataChangesRepaintTheFieldsThatShowThem) {
  struct Case {
    const char *what;
    uint8_t type;
    TABLELINK *fieldLink;
    int16_t fieldRow;
    TABLELINK *packetLink;
    int32_t packetRow;
    bool repaint;
  } cases[] = {
      {"27: a row after the field's on the same link", 27, nullptr, 2, nullptr, 3, false},
      {"27: a row before the field's on the same link", 27, nullptr, 2, nullptr, 1, true},
      {"27: the field's own row", 27, nullptr, 2, nullptr, 2, true},
      {"27: a detail of the changed link", 27, detail_, 0, master_, 5, true},
      {"27: an unrelated link", 27, other_, 0, master_, 0, false},
      {"26: another row of the same link", 26, nullptr, 2, nullptr, 3, false},
      {"26: the field's row", 26, nullptr, 2, nullptr, 2, true},
      {"25: data of the link changed", 25, nullptr, 0, nullptr, 0, true},
      {"25: data of an unrelated link", 25, other_, 0, master_, 0, false},
      {"40: show the record again", 40, nullptr, 0, nullptr, 0, true},
      {"38: the record count of a plain field", 38, nullptr, 0, nullptr, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A null link in the table stands for master_. For a field on row 2, type 27 repaints for rows
    // 1 and 2 but not 3, while type 26 does not repaint for row 3.
    FORMFIELD *f = bound(c.fieldLink ? c.fieldLink : master_, 2, c.fieldRow);
    // Cleared first, so that a set flag afterwards can only come from this packet.
    f->valueFlags &= ~FVL_STALE;
    NOTIFYPACKET p{};
    p.type = c.type;
    p.answer = c.packetLink ? c.packetLink : master_;
    p.value = static_cast<uint32_t>(c.packetRow);
    notify(f, &p);
    EXPECT_EQ((f->valueFlags & FVL_STALE) != 0, c.repaint);
  }
}

TEST_F(FieldNotify, GivingUpAndRebindingAreForTheClaimantOnly) {
  FORMFIELD *f = bound(master_, 2), *g = bound(master_, 3);
  NOTIFYPACKET p{};
  p.type = NP_GIVEUP;
  // The packet names g, so f must answer 0 and keep its binding. Once object is f, the same packet
  // unbinds it and the result is 1.
  p.object = g;
  EXPECT_EQ(notify(f, &p), 0u);
  EXPECT_EQ(f->binding.kind, FR_FIELD);
  p.object = f;
  EXPECT_EQ(notify(f, &p), 1u);
  EXPECT_EQ(f->binding.kind, FR_UNBOUND);
  NOTIFYPACKET renumber{};
  renumber.type = 22;
  renumber.object = g;
  // For type 22 valueWord is the new field number. Type 29 below takes a new link from answer
  // together with the number.
  renumber.valueWord = 7;
  notify(g, &renumber);
  EXPECT_EQ(g->binding.field, 7);
  NOTIFYPACKET rebind{};
  rebind.type = 29;
  rebind.object = g;
  rebind.answer = detail_;
  rebind.valueWord = 1;
  notify(g, &rebind);
  EXPECT_EQ(g->binding.link, detail_);
  EXPECT_EQ(g->binding.field, 1);
}

} // namespace
