// The data model on the clipboard: which links a copy of objects writes
// (the ones they use and the links between them, masters first; a detail
// without its master has no pairs), the used fields marked from the
// objects' references, nothing from a document that runs with events, and
// a paste that merges a link of a table the model shows into it and hangs
// the others under their masters.
#include "boundtest.h"
#include "datamodel.h"
#include "formfile.h"
#include "tablelinktest.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace formtest;

namespace {

// The data model of the objects copied, as the clipboard holds it.
struct Copied {
  uint16_t count = 0;
  // Tag and payload of the records in stream order; the four header bytes are left out of the
  // payload.
  std::vector<std::pair<uint16_t, Bytes>> records;
  Bytes all;
};
// Saves the data model of the objects to a memory stream and splits the bytes by hand, without the
// loader. The group starts with a low-byte-first word, the link count, and records follow: a tag
// word, a length word, then the payload.
Copied copyObjects(std::vector<void *> objects, TABLELINK *root) {
  SRVSTREAM *st = nullptr;
  EXPECT_EQ(SrvStreamOpenMemory(&st, nullptr, 0, SRVSTREAM_WRITE), 0);
  EXPECT_EQ(FMsaveClipDataModel(objects.data(), static_cast<uint16_t>(objects.size()), root, st), 0);
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(st, &data, &size);
  Copied c;
  // The bytes are copied out before the stream is closed, because the data pointer refers to the
  // stream's own memory.
  c.all.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  SrvStreamClose(st);
  c.count = static_cast<uint16_t>(c.all[0] | (c.all[1] << 8));
  for (size_t p = 2; p + 4 <= c.all.size();) {
    uint16_t tag = static_cast<uint16_t>(c.all[p] | (c.all[p + 1] << 8));
    uint16_t len = static_cast<uint16_t>(c.all[p + 2] | (c.all[p + 3] << 8));
    // The length word counts its own header, so the payload runs from p + 4 to p + len. An end
    // record has length 4 and gives an empty payload.
    c.records.push_back(
        {tag, Bytes(c.all.begin() + static_cast<long>(p + 4), c.all.begin() + static_cast<long>(p + len))});
    p += len;
  }
  return c;
}
// Loads clipboard bytes into the document and hands back the loader's result unchecked, so that a
// test can expect a refusal as well as a success.
uint16_t pasteInto(FORMMGR *d, const Bytes &bytes) {
  FMLOADVERSIONS versions{};
  // The load is given a class version that counts as already met, stored and current alike. The
  // scope object has to stay alive until FMloadClipDataModel has returned.
  versions.met[DM_CLASSID] = true;
  versions.stored[DM_CLASSID] = versions.current[DM_CLASSID] = DM_VERSION_WRITTEN;
  FmLoadVersionScope scope(&versions);
  SRVSTREAM *st = nullptr;
  EXPECT_EQ(SrvStreamOpenMemory(&st, bytes.data(), bytes.size(), SRVSTREAM_READ), 0);
  uint16_t e = FMloadClipDataModel(d, st, 1);
  SrvStreamClose(st);
  return e;
}

class ClipModel : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // The bindings are made before the document and released after the base TearDown, so they
    // outlast the objects that refer to them.
    objects_ = std::make_unique<boundtest::BoundObjects>();
    doc_ = makeDoc();
  }
  void TearDown() override {
    // A test that frees target_ itself must set it back to null, or its model would be freed a
    // second time here.
    for (FORMMGR *d : {doc_, target_})
      if (d) FMfreeDataModel(d);
    FormFixture::TearDown();
    objects_.reset();
  }
  // A link with table information of the named fields (all long integers).
  TABLELINK *link(const char *table, std::vector<const char *> fields) {
    // No table is opened: the descriptors are filled in by hand. LM_INFOLOADED together with a
    // field array is what FMbuildUsedFields demands; without them it answers FMERR_NOTHING and no
    // used field would be marked.
    TABLELINK *l = FMCREATETABLELINK(session_, table);
    l->props.fieldCount = static_cast<uint16_t>(fields.size());
    l->fields = static_cast<FLDDESC *>(SrvAlloc(sizeof(FLDDESC) * fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
      FLDDESC &f = l->fields[i];
      std::memset(&f, 0, sizeof f);
      f.fieldNum = static_cast<uint16_t>(i + 1);
      std::strcpy(f.name, fields[i]);
      f.type = ENG_FLD_INT32;
      f.length = 4;
    }
    std::strcpy(l->driverType, ENG_DRV_NATIVE);
    l->mode |= LM_INFOLOADED;
    return l;
  }
  // Ties d under m with one pair of field numbers, counted from 1. The arrays come from SrvAlloc
  // because the model releases them with SrvFree; two bytes hold the single uint16_t.
  void detailOf(TABLELINK *d, TABLELINK *m, uint16_t masterField, uint16_t detailField) {
    d->pairCount = 1;
    d->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
    d->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
    d->masterFields[0] = masterField;
    d->detailFields[0] = detailField;
    FMADDTABLELINK(d, m, TL_ONETOMANY);
  }
  // KUNDEN -1:n- AUFTRAG -1:n- POSTEN on their first fields.
  void model(FORMMGR *d) {
    kunden_ = link("KUNDEN.DB", {"Kundennr", "Name"});
    auftrag_ = link("AUFTRAG.DB", {"Kundennr", "Auftragsnr", "Artikel"});
    posten_ = link("POSTEN.DB", {"Auftragsnr", "Menge"});
    // Field 1 of KUNDEN joins field 1 of AUFTRAG (Kundennr), and field 2 of AUFTRAG joins field 1
    // of POSTEN (Auftragsnr). The document holds the root alone; the details are reached through
    // it.
    detailOf(auftrag_, kunden_, 1, 1);
    detailOf(posten_, auftrag_, 2, 1);
    d->dataModel = kunden_;
    FMSETTABLESESSION(d, kunden_);
  }
  // The object uses its field through an entry in the shared bound() map, which holds a plain link
  // pointer. The entry must go before the link is freed.
  void *bound(TABLELINK *l, uint16_t field) {
    FORMOBJ *o = add(doc_, &FieldClass, 0, 0, 100, 100);
    boundtest::bound()[o] = {l, field};
    return o;
  }
  Copied copy(std::vector<void *> objects) { return copyObjects(objects, kunden_); }
  uint16_t paste(FORMMGR *d, const Bytes &bytes) { return pasteInto(d, bytes); }
  // Fields of record 1: table name, link number, master number, pair count, used count.
  struct LinkRec {
    std::string name;
    uint16_t number, master, pairs, used;
  };
  // Walks a link record by offsets, since the parts before the pairs vary in length. The name ends
  // with a zero byte, and the two expressions start with a length word, hence the steps of 2 +
  // w(p). A pair takes four bytes, two field numbers, so one pair moves p by 1 + 4 = 5.
  static LinkRec parse(const Bytes &b) {
    LinkRec r;
    r.name = reinterpret_cast<const char *>(b.data() + 2);
    size_t p = 2 + r.name.size() + 1;
    auto w = [&](size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); };
    r.number = w(p);
    r.master = w(p + 2);
    p += 8 + 82 + 32;
    p += 2 + w(p); // master expression
    r.pairs = b[p];
    p += 1 + 4u * r.pairs;
    p += 2 + w(p); // range
    r.used = w(p + 2);
    return r;
  }
  std::vector<LinkRec> links(const Copied &c) {
    std::vector<LinkRec> out;
    for (auto &[tag, data] : c.records)
      if (tag == DM_REC_LINK) out.push_back(parse(data));
    return out;
  }

  std::unique_ptr<boundtest::BoundObjects> objects_;
  FORMMGR *doc_ = nullptr, *target_ = nullptr;
  // Set anew by model(); the links belong to the document's data model and are freed with it.
  TABLELINK *kunden_ = nullptr, *auftrag_ = nullptr, *posten_ = nullptr;
};

TEST_F(ClipModel, CopiedLinksAreTheUsedOnesAndTheLinksBetween) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, uint16_t>> refs; // link index (0 KUNDEN, 1 AUFTRAG, 2 POSTEN), field
    std::vector<std::string> tables;            // written, in order
    // The used count adds link fields to the objects' fields. With KUNDEN and AUFTRAG copied,
    // AUFTRAG has Artikel plus its detail field, so 2. Copied alone it has Artikel only, so 1, as
    // neither of its links is written. Between KUNDEN and POSTEN no object uses it, yet fields 1
    // and 2 link it to both, so 2 again.
    std::vector<uint16_t> masters, pairs, used;
  } cases[] = {
      {"a detail without its master has no pairs", {{1, 3}}, {"AUFTRAG.DB"}, {0}, {0}, {1}},
      {"master and detail", {{0, 2}, {1, 3}}, {"KUNDEN.DB", "AUFTRAG.DB"}, {0, 1}, {0, 1}, {2, 2}},
      {"the link between two used ones comes along",
       {{2, 2}, {0, 2}},
       {"KUNDEN.DB", "AUFTRAG.DB", "POSTEN.DB"},
       {0, 1, 2},
       {0, 1, 1},
       {2, 2, 2}},
  };
  for (const Case &c : cases) {
    model(doc_);
    TABLELINK *byIndex[] = {kunden_, auftrag_, posten_};
    std::vector<void *> objects;
    for (auto [i, f] : c.refs) objects.push_back(bound(byIndex[i], f));
    Copied got = copy(objects);
    ASSERT_EQ(got.count, c.tables.size()) << c.what;
    std::vector<LinkRec> recs = links(got);
    ASSERT_EQ(recs.size(), c.tables.size()) << c.what;
    for (size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(recs[i].name, c.tables[i]) << c.what;
      EXPECT_EQ(recs[i].number, i + 1) << c.what << ": numbered masters first";
      EXPECT_EQ(recs[i].master, c.masters[i]) << c.what;
      EXPECT_EQ(recs[i].pairs, c.pairs[i]) << c.what;
      EXPECT_EQ(recs[i].used, c.used[i]) << c.what;
    }
    // Copying numbers the written links from 1, so AUFTRAG alone is written as 1. Afterwards the
    // source must have its full numbering back, with POSTEN as 3.
    EXPECT_EQ(kunden_->number, 1) << c.what << ": the source model is numbered again";
    EXPECT_EQ(posten_->number, 3) << c.what;
    // Objects and bindings go before the model, since the bindings point at links that
    // FMfreeDataModel releases. The next case builds a new model.
    for (void *o : objects) Rs2DestroyObject(o);
    boundtest::bound().clear();
    FMfreeDataModel(doc_);
  }
}

TEST_F(ClipModel, ADocumentRunningWithEventsCopiesNoLinks) {
  model(doc_);
  doc_->runFlags |= RF_LANGEVENTS;
  // The save still succeeds and writes its count word, here 0, so a reader finds a valid empty
  // group.
  Copied got = copy({bound(kunden_, 2)});
  EXPECT_EQ(got.count, 0);
  EXPECT_TRUE(got.records.empty());
}

TEST_F(ClipModel, PasteMergesATableTheModelShowsAndHangsTheOthers) {
  model(doc_);
  Copied got = copy({bound(kunden_, 2), bound(auftrag_, 3)});
  target_ = makeDoc();
  TABLELINK *own = FMCREATETABLELINK(session_, "KUNDEN.DB");
  TABLELINK *other = FMCREATETABLELINK(session_, "ARTIKEL.DB");
  FMADDTABLELINK(other, own, 0);
  target_->dataModel = own;
  FMSETTABLESESSION(target_, own);
  FMNUMBERTABLELINKS(own, target_, 0);
  ASSERT_EQ(other->number, 2);
  ASSERT_EQ(paste(target_, got.all), 0);
  EXPECT_EQ(target_->dataModel, own) << "KUNDEN is the model's own link";
  EXPECT_EQ(own->number, 1) << "it takes the clipboard's number";
  // ARTIKEL had number 2, which the pasted AUFTRAG now brings along from the clipboard. Setting it
  // to 0 keeps the two from sharing a number.
  EXPECT_EQ(other->number, 0) << "the others wait for the paste's renumbering";
  ASSERT_NE(own->oneToMany, nullptr) << "AUFTRAG hangs under its master";
  EXPECT_STREQ(own->oneToMany->tableName, "AUFTRAG.DB");
  EXPECT_EQ(own->oneToMany->number, 2);
  EXPECT_EQ(own->oneToMany->pairCount, 1);
  ASSERT_NE(own->used, nullptr) << "the clipboard's used fields go with the merged link";
  // Name from the bound object and Kundennr from the link to AUFTRAG make the two.
  EXPECT_EQ(own->used->count, 2);
  for (TABLELINK *l : {own, other, own->oneToMany}) EXPECT_FALSE(l->flags3 & TL3_PASTED);
}

TEST_F(ClipModel, PasteRefusesGroupsThatDoNotHold) {
  model(doc_);
  Copied good = copy({bound(auftrag_, 3)});
  // The end record is a bare header, so dropping four bytes removes exactly that record. The
  // foreign record below is inserted at the same place, in front of it.
  Bytes cut(good.all.begin(), good.all.end() - 4); // without its end record
  Bytes foreign = good.all;
  foreign.insert(foreign.end() - 4, {0x63, 0, 4, 0}); // a record of type 99 inside the group
  struct Case {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"a group without its link record",
       cat({words({1}), record(DM_REC_MONIKER, Bytes{'x', 0}), record(DM_REC_END, {})})},
      {"a group cut short", cut},
      {"a record of another type", foreign},
      {"more links counted than written", cat({words({2}), Bytes(good.all.begin() + 2, good.all.end())})},
  };
  for (const Case &c : cases) {
    target_ = makeDoc();
    EXPECT_NE(paste(target_, c.bytes), 0) << c.what;
    // A link joins the model once its group is complete. In the last case the first group is whole
    // and the second is absent, so the paste fails but leaves one link behind. In the others the
    // model stays empty.
    EXPECT_EQ(target_->dataModel == nullptr, std::string(c.what) != "more links counted than written")
        << c.what;
    FMfreeDataModel(target_);
    forget(target_);
    Rs2DestroyObject(target_);
    // Cleared so that TearDown does not free the same document again.
    target_ = nullptr;
  }
}

// Pasted links on real tables: checked without questions and opened.
class PasteOnTables : public tltest::TableLinkFixture {};

TEST_F(PasteOnTables, PastedLinksAreCheckedAndOpened) {
  boundtest::BoundObjects objects;
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  FORMOBJ *o = add(doc_, &FieldClass, 0, 0, 10, 10);
  boundtest::bound()[o] = {m->oneToMany, 3};
  Copied got = copyObjects({o}, m);
  ASSERT_EQ(got.count, 1) << "the detail alone";
  FORMMGR *target = makeDoc();
  target->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  target->window = 1; // would ask, were it not a paste
  ASSERT_EQ(pasteInto(target, got.all), 0);
  ASSERT_NE(target->dataModel, nullptr);
  // FMcheckPastedLinks sets the window to 0 during the field pass and restores it afterwards, so
  // nothing is asked. It returns the result of opening the tables, so 0 also means that they
  // opened.
  EXPECT_EQ(FMcheckPastedLinks(target), 0);
  target->window = 0;
  EXPECT_NE(target->dataModel->cursor, nullptr);
  EXPECT_EQ(target->dataModel->master, nullptr) << "pasted without its master: a root link";
  EXPECT_TRUE(questions_.empty());
  FMfreeDataModel(target);
}

} // namespace

namespace {

TEST_F(ClipModel, MergedLinksKeepTheUsedFieldsTheyHadBefore) {
  model(doc_);
  Copied got = copy({bound(auftrag_, 3)});
  target_ = makeDoc();
  TABLELINK *own = FMCREATETABLELINK(session_, "AUFTRAG.DB");
  target_->dataModel = own;
  FMSETTABLESESSION(target_, own);
  own->used = static_cast<USEDFIELDS *>(SrvAlloc(sizeof(USEDFIELDS)));
  std::memset(own->used, 0, sizeof *own->used);
  FLDDESC kept{};
  std::strcpy(kept.name, "Auftragsnr");
  // In a used-field block, offset holds the field number the descriptor was saved under, not a
  // byte position; Auftragsnr is field 2.
  kept.offset = 2;
  own->used->descs = static_cast<FLDDESC *>(SrvAlloc(sizeof kept));
  own->used->descs[0] = kept;
  // The block needs one told byte per descriptor, parallel to descs.
  own->used->told = static_cast<uint8_t *>(SrvAlloc(1));
  own->used->told[0] = 0;
  own->used->count = 1;
  // The clone must be taken before the paste, which puts the clipboard's block in place of the
  // link's own. Afterwards the clone is the source of the old fields.
  TABLELINK *before = CLONETABLELINK(own, nullptr, CL_MODEL);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(paste(target_, got.all), 0);
  ASSERT_EQ(target_->dataModel, own) << "merged into the model's link";
  ASSERT_NE(own->used, nullptr);
  EXPECT_EQ(own->used->count, 1) << "the clipboard's block: Artikel";
  FMmergeClipUsedFields(target_, before);
  ASSERT_EQ(own->used->count, 2);
  EXPECT_STREQ(own->used->descs[1].name, "Auftragsnr");
  // The same merge again must add nothing: the count goes from 1 to 2 with the first call and
  // stays there.
  FMmergeClipUsedFields(target_, before);
  EXPECT_EQ(own->used->count, 2) << "a field is taken once";
  // The clone is in no document's model, so the test has to free it; own goes with target_ in
  // TearDown.
  FMFREETABLELINK(before);
}

} // namespace
