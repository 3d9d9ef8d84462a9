// The data model's records: the bytes of record 1 as written, a master/
// detail model saved and read back, the version rules of older files
// (unused pairs of version 18, the range of version 9, the flag mask below
// 21), used fields past 50 in batches, and records whose counts do not fit.
#include "datamodel.h"
#include "formtest.h"

#include <cstring>
#include <string>
#include <vector>

using namespace formtest;

namespace {

// Builds table-link models in memory, saves them with FMsaveDataModel and checks both the record
// bytes and what FMloadDataModelRecord makes of them in a second document. saveModel cuts the
// saved stream into Rec entries, each a tag with the data behind its header, and loadModel feeds
// such entries back one at a time. Order matters: a link record opens a group, and the records
// after it, up to the end record, belong to that link. Records of older versions do not come from
// saveModel, so oldLinkRecord assembles them by hand.
struct Rec {
  uint16_t tag;
  Bytes data;
};

// Each record starts with a four-byte header, low bytes first: the tag, then a length that counts
// the header too. A length of 12 therefore gives 8 data bytes, and the next record starts at p +
// 12. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<Rec> saveModel(FORMMGR *d) {
  SRVSTREAM *st = nullptr;
  EXPECT_EQ(SrvStreamOpenMemory(&st, nullptr, 0, SRVSTREAM_WRITE), 0);
  EXPECT_EQ(FMsaveDataModel(d, st), 0);
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(st, &data, &size);
  // The bytes are copied before the stream is closed, so the records do not depend on memory the
  // stream holds.
  Bytes all(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  SrvStreamClose(st);
  std::vector<Rec> recs;
  for (size_t p = 0; p + 4 <= all.size();) {
    uint16_t tag = static_cast<uint16_t>(all[p] | (all[p + 1] << 8));
    uint16_t len = static_cast<uint16_t>(all[p + 2] | (all[p + 3] << 8));
    recs.push_back(
        {tag, Bytes(all.begin() + static_cast<long>(p + 4), all.begin() + static_cast<long>(p + len))});
    p += len;
  }
  return recs;
}

// Hands over the data without its header and stops at the first nonzero result, which becomes the
// return value; 0 means that every record was accepted.
uint16_t loadModel(FORMMGR *d, const std::vector<Rec> &recs, uint16_t version) {
  for (const Rec &r : recs)
    if (uint16_t e = FMloadDataModelRecord(d, nullptr, r.tag, r.data.data(),
                                           static_cast<uint32_t>(r.data.size()), version))
      return e;
  return 0;
}

// Record 1 as an older writer made it.
Bytes oldLinkRecord(const char *name, uint16_t number, uint16_t master, uint16_t flags, uint16_t version,
                    const Bytes &pairs, const Bytes &range) {
  Bytes b = words({static_cast<uint16_t>(std::strlen(name) + 1)});
  b.insert(b.end(), name, name + std::strlen(name) + 1);
  b = cat({b, words({number, master, flags, 0}), Bytes(82 + 32, 0)});
  // This word exists from version 14 on, the driver name below from version 13 on, so a version 13
  // record has the name but not the word.
  if (version >= 14) b = cat({b, words({0})});
  b = cat({b, pairs, range, words({0, 0})});
  // The length 7 leaves out the closing zero that follows the name, while the length of the table
  // name at the start of the record counts its zero.
  if (version >= 13) b = cat({b, words({7}), Bytes{'C', 'O', 'R', 'V', 'A', 'N', 'E', 0}});
  return cat({b, Bytes(45, 0)});
}

class DataModelRecords : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    copy_ = makeDoc();
  }
  // Returns the master of a two-link model hung into the document. The detail has one field pair,
  // field 1 to field 1, a moniker and a range; no table is opened, so everything a test finds was
  // put here by hand.
  TABLELINK *masterDetail(FORMMGR *d) {
    TABLELINK *m = FMCREATETABLELINK(session_, "KUNDEN.DB");
    TABLELINK *det = FMCREATETABLELINK(session_, "AUFTRAG.DB");
    det->pairCount = 1;
    det->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
    det->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
    det->masterFields[0] = det->detailFields[0] = 1;
    FMADDTABLELINK(det, m, TL_ONETOMANY);
    std::strcpy(m->driverType, ENG_DRV_NATIVE);
    std::strcpy(det->driverType, ENG_DRV_NATIVE);
    FMPUTTABLEMONICKER(m, det, "auftraege");
    det->rangeLength = 4;
    det->rangeTexts = static_cast<char *>(SrvAlloc(4));
    // Four bytes hold two texts, A and M, each with its zero; the last one is the zero that ends
    // the literal.
    std::memcpy(det->rangeTexts, "A\0M", 4);
    d->dataModel = m;
    FMSETTABLESESSION(d, m);
    return m;
  }
  FORMMGR *doc_ = nullptr, *copy_ = nullptr;
};

} // namespace

TEST_F(DataModelRecords, RecordOneBytes) {
  TABLELINK *m = FMCREATETABLELINK(session_, "K.DB");
  std::strcpy(m->driverType, ENG_DRV_NATIVE);
  doc_->dataModel = m;
  std::vector<Rec> recs = saveModel(doc_);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].tag, DM_REC_LINK);
  EXPECT_EQ(recs[1].tag, DM_REC_END);
  EXPECT_TRUE(recs[1].data.empty());
  // The sizes add up to 193: 2 + 5 for the name, 8 for four words, 114 zero bytes, 2, 1 for the
  // pair count, 8 for four words, 8 for the driver name and 45. With L = 5, which includes a zero,
  // and D = 7, which does not, the fixed part is 181.
  Bytes want = cat({words({5}), Bytes{'K', '.', 'D', 'B', 0}, words({1, 0, TL_KEYPUT, 0}), Bytes(82 + 32, 0),
                    words({0}), Bytes{0}, words({0, 0, 0, 7}), Bytes{'C', 'O', 'R', 'V', 'A', 'N', 'E', 0},
                    Bytes(45, 0)});
  EXPECT_EQ(recs[0].data, want);
  EXPECT_EQ(recs[0].data.size(), DM_LINK_FIXED + 5u + 7u) << "181 + L + D";
}

TEST_F(DataModelRecords, MasterDetailSavedAndLoaded) {
  masterDetail(doc_);
  std::vector<Rec> recs = saveModel(doc_);
  std::vector<uint16_t> tags;
  for (const Rec &r : recs) tags.push_back(r.tag);
  // Both links end with a record 44. Only the detail has a moniker, which is the 53 in its group;
  // its field pair and its range travel inside record 1.
  EXPECT_EQ(tags, (std::vector<uint16_t>{1, 44, 1, 53, 44}));
  ASSERT_EQ(loadModel(copy_, recs, DM_VERSION_WRITTEN), 0);
  TABLELINK *m = copy_->dataModel;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->tableName, "KUNDEN.DB");
  // masterDetail does not set this flag, yet the root of the model read back has it.
  EXPECT_TRUE(m->linkFlags & TL_PRIMARY);
  TABLELINK *d = m->oneToMany;
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->tableName, "AUFTRAG.DB");
  EXPECT_EQ(d->master, m);
  EXPECT_EQ(d->pairCount, 1);
  EXPECT_EQ(d->masterFields[0], 1);
  EXPECT_EQ(d->detailFields[0], 1);
  EXPECT_STREQ(d->monikerText, "auftraege");
  ASSERT_EQ(d->rangeLength, 4);
  // The range contains zeros, so it is compared by length; a string comparison would stop after
  // the A.
  EXPECT_EQ(std::memcmp(d->rangeTexts, "A\0M", 4), 0);
  EXPECT_STREQ(d->driverType, ENG_DRV_NATIVE);
  EXPECT_EQ(saveModel(copy_).size(), recs.size()) << "what we write we read";
}

TEST_F(DataModelRecords, OlderVersions) {
  // Version 18: a pair entry 0x0400 is an unused pair; flags keep all bits.
  Bytes v18 = oldLinkRecord("B.DB", 2, 1, TL_ONETOMANY | 0x8000, 18,
                            cat({Bytes{2}, words({1, 0x0400, 0x0400, 2})}), words({0}));
  // Version 9: low text A, high text M become eight empty texts, A and M.
  Bytes lowHigh = cat({words({1}), Bytes{'A', 0}, words({2}), Bytes{'M', 0}});
  Bytes v9 = oldLinkRecord("C.DB", 1, 0, TL_PRIMARY, 9, Bytes{0}, lowHigh);
  // The version 9 link is number 1 and the version 18 link names 1 as its master, so this one has
  // to be loaded first. Each call passes its own version, and both links end up in the same model.
  ASSERT_EQ(FMloadDataModelRecord(copy_, nullptr, 1, v9.data(), static_cast<uint32_t>(v9.size()), 9), 0);
  TABLELINK *root = copy_->dataModel;
  ASSERT_NE(root, nullptr);
  // Eight empty texts take 8 bytes, A and M with their zeros take 4.
  ASSERT_EQ(root->rangeLength, 12);
  EXPECT_EQ(std::memcmp(root->rangeTexts, "\0\0\0\0\0\0\0\0A\0M\0", 12), 0);
  EXPECT_EQ(root->driverType[0], 0) << "no driver before version 13";
  ASSERT_EQ(FMloadDataModelRecord(copy_, nullptr, 1, v18.data(), static_cast<uint32_t>(v18.size()), 18), 0);
  TABLELINK *d = root->oneToMany;
  ASSERT_NE(d, nullptr);
  // The words 1, 0x0400, 0x0400, 2 come out as the pairs (1, 0) and (0, 2): an unused side becomes
  // field 0 and the other side is kept.
  EXPECT_EQ(d->masterFields[0], 1);
  EXPECT_EQ(d->detailFields[0], 0);
  EXPECT_EQ(d->masterFields[1], 0);
  EXPECT_EQ(d->detailFields[1], 2);
  EXPECT_EQ(d->linkFlags & 0x8000, 0) << "bits outside 0x3B3F go below version 21";
}

// The 120 pairs use master fields 1 to 120 of 130. They are saved as 50 in record 1, then batches
// of 50 and 20, and have to come back as a single list of 120.
TEST_F(DataModelRecords, UsedFieldsPastFiftyComeInBatches) {
  TABLELINK *m = FMCREATETABLELINK(session_, "WIDE.DB");
  m->props.fieldCount = 130;
  m->fields = static_cast<FLDDESC *>(SrvAlloc(130 * sizeof(FLDDESC)));
  // Marks the hand-made descriptors as loaded, so the used fields can be described without opening
  // a table.
  m->mode |= LM_INFOLOADED;
  for (uint16_t i = 0; i < 130; ++i) std::snprintf(m->fields[i].name, 32, "F%u", i + 1);
  TABLELINK *d = FMCREATETABLELINK(session_, "DET.DB");
  d->pairCount = 120;
  d->masterFields = static_cast<uint16_t *>(SrvAlloc(240));
  d->detailFields = static_cast<uint16_t *>(SrvAlloc(240));
  for (uint16_t i = 0; i < 120; ++i)
    d->masterFields[i] = static_cast<uint16_t>(i + 1), d->detailFields[i] = 0;
  FMADDTABLELINK(d, m, TL_ONETOMANY);
  doc_->dataModel = m;
  std::vector<Rec> recs = saveModel(doc_);
  ASSERT_GE(recs.size(), 4u);
  EXPECT_EQ(recs[0].tag, DM_REC_LINK);
  EXPECT_EQ(recs[0].data.size(), DM_LINK_FIXED + 8u + 50u * 52u) << "50 used fields in record 1";
  ASSERT_EQ(recs[1].tag, DM_REC_USEDBATCH);
  // A batch starts with its count as a word; looking at the low byte is enough for counts below
  // 256.
  EXPECT_EQ(recs[1].data[0], 50);
  ASSERT_EQ(recs[2].tag, DM_REC_USEDBATCH);
  EXPECT_EQ(recs[2].data[0], 20);
  ASSERT_EQ(loadModel(copy_, recs, DM_VERSION_WRITTEN), 0);
  ASSERT_NE(copy_->dataModel->used, nullptr);
  EXPECT_EQ(copy_->dataModel->used->count, 120);
  EXPECT_EQ(copy_->dataModel->used->descs[119].offset, 120) << "the saved field number";
}

TEST_F(DataModelRecords, CountsThatDoNotFitAreRefused) {
  masterDetail(doc_);
  std::vector<Rec> recs = saveModel(doc_);
  Bytes link = recs[0].data;
  struct Case {
    const char *what;
    // Bytes taken off the end of a good record. A cut of size - 3 leaves the length word of the
    // name and one letter.
    size_t cut;
  } cases[] = {
      {"no bytes", link.size()}, {"inside the name", link.size() - 3}, {"before the pair count", 50}};
  for (const Case &c : cases) {
    Bytes shortRec(link.begin(), link.end() - static_cast<long>(c.cut));
    EXPECT_EQ(FMloadDataModelRecord(copy_, nullptr, 1, shortRec.data(),
                                    static_cast<uint32_t>(shortRec.size()), DM_VERSION_WRITTEN),
              FMERR_READ)
        << c.what;
    // The document is shared by the cases, so a link left behind by one refusal would also disturb
    // the next case.
    EXPECT_EQ(copy_->dataModel, nullptr) << c.what << ": no half link";
  }
  Bytes bigBatch = words({60});
  EXPECT_EQ(FMloadDataModelRecord(copy_, nullptr, 43, bigBatch.data(), 2, DM_VERSION_WRITTEN), FMERR_READ)
      << "without a link being loaded";
  // From here on a link is loaded, so the refusals below come from the counts in the records and
  // not from a missing link.
  ASSERT_EQ(FMloadDataModelRecord(copy_, nullptr, 1, link.data(), static_cast<uint32_t>(link.size()),
                                  DM_VERSION_WRITTEN),
            0);
  // Room for one descriptor of 52 bytes after the count word, while 60 of them would need 2 + 60 *
  // 52 = 3122 bytes.
  bigBatch.resize(2 + 52);
  EXPECT_EQ(FMloadDataModelRecord(copy_, nullptr, 43, bigBatch.data(), static_cast<uint32_t>(bigBatch.size()),
                                  DM_VERSION_WRITTEN),
            FMERR_READ)
      << "a batch announcing 60 descriptors with one";
  // The size word should be 8 here, three words and the text with its zero, but says 99.
  Bytes badFilter = cat({words({99, 3, 1}), Bytes{'x', 0}});
  EXPECT_EQ(FMloadDataModelRecord(copy_, nullptr, 55, badFilter.data(),
                                  static_cast<uint32_t>(badFilter.size()), DM_VERSION_WRITTEN),
            FMERR_READ)
      << "a filter whose size word is not its text's";
}

TEST_F(DataModelRecords, FilterRecordsNameAFieldOfTheirFilter) {
  masterDetail(doc_);
  std::vector<Rec> recs = saveModel(doc_);
  const Bytes &link = recs[0].data;
  // Only record 1 is loaded and not the end record of its group, so the filter records below still
  // belong to this link.
  ASSERT_EQ(FMloadDataModelRecord(copy_, nullptr, 1, link.data(), static_cast<uint32_t>(link.size()),
                                  DM_VERSION_WRITTEN),
            0);
  struct Case {
    const char *what;
    uint16_t count, field;
    uint16_t result;
  } cases[] = {
      {"field 2 of 3", 3, 2, 0},
      {"field 0", 3, 0, FMERR_READ},
      {"a field past the filter's count", 3, 4, FMERR_READ},
      {"field 1 of 3", 3, 1, 0},
  };
  for (const Case &c : cases) {
    // The size word counts the whole record: 6 bytes of words, 2 of text and a zero make 9. The
    // field has to lie between 1 and the count, so with a count of 3 both 0 and 4 are refused.
    Bytes r = cat({words({static_cast<uint16_t>(2 + 7), c.count, c.field}), Bytes{'>', '5', 0}});
    EXPECT_EQ(FMloadDataModelRecord(copy_, nullptr, DM_REC_FILTER, r.data(), static_cast<uint32_t>(r.size()),
                                    DM_VERSION_WRITTEN),
              c.result)
        << c.what;
  }
  TABLELINK *l = copy_->dataModel;
  EXPECT_STREQ(FMstoredFilterText(l, 2), ">5");
  // Written back in ascending field order, as records 55 of the group.
  std::vector<Rec> again = saveModel(copy_);
  std::vector<uint16_t> fields;
  for (const Rec &r : again)
    if (r.tag == DM_REC_FILTER) fields.push_back(static_cast<uint16_t>(r.data[4] | (r.data[5] << 8)));
  // Field 2 was loaded before field 1, so this order shows sorting by field and not the order of
  // arrival.
  EXPECT_EQ(fields, (std::vector<uint16_t>{1, 2}));
}

TEST_F(DataModelRecords, GroupRecordBytes) {
  TABLELINK *m = FMCREATETABLELINK(session_, "K.DB");
  m->props.fieldCount = 2;
  std::strcpy(m->props.ldName, "ANSIINTL");
  ASSERT_EQ(FMPUTTABLEMONICKER(m, m, "kunden"), 0);
  ASSERT_EQ(FMsetStoredFilterText(m, 2, 2, ">5"), 0);
  doc_->dataModel = m;
  std::vector<Rec> recs = saveModel(doc_);
  // The records expected after record 1, in file order. Moniker and ldName are bare texts with a
  // zero; only the filter has words in front.
  std::vector<std::pair<uint16_t, Bytes>> want = {
      {DM_REC_MONIKER, Bytes{'k', 'u', 'n', 'd', 'e', 'n', 0}},
      {DM_REC_FILTER, cat({words({9, 2, 2}), Bytes{'>', '5', 0}})},
      {DM_REC_LDNAME, Bytes{'A', 'N', 'S', 'I', 'I', 'N', 'T', 'L', 0}},
      {DM_REC_END, {}},
  };
  ASSERT_EQ(recs.size(), want.size() + 1);
  EXPECT_EQ(recs[0].tag, DM_REC_LINK);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(recs[i + 1].tag, want[i].first) << i;
    EXPECT_EQ(recs[i + 1].data, want[i].second) << "record " << want[i].first;
  }
  ASSERT_EQ(loadModel(copy_, recs, DM_VERSION_WRITTEN), 0);
  TABLELINK *l = copy_->dataModel;
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->monikerText, "kunden");
  EXPECT_STREQ(FMstoredFilterText(l, 2), ">5");
  ASSERT_NE(l->used, nullptr);
  // The writer took the name from props; the reader leaves it with the used fields, since the
  // table has not been opened.
  EXPECT_STREQ(l->used->ldName, "ANSIINTL");
}

// Saves a model, reads it and saves the copy again without opening anything. The second save has
// no loaded field descriptors to work from, so the used fields read from the first must be enough
// to give the same bytes.
TEST_F(DataModelRecords, ALinkNotOpenedSinceItWasReadKeepsItsUsedFields) {
  TABLELINK *m = FMCREATETABLELINK(session_, "WIDE.DB");
  m->props.fieldCount = 3;
  m->props.restructVersion = 77;
  std::strcpy(m->props.ldName, "DEUTSCH");
  m->fields = static_cast<FLDDESC *>(SrvAlloc(3 * sizeof(FLDDESC)));
  std::memset(m->fields, 0, 3 * sizeof(FLDDESC));
  for (uint16_t i = 0; i < 3; ++i) std::snprintf(m->fields[i].name, 32, "F%u", i + 1);
  m->mode |= LM_INFOLOADED;
  TABLELINK *d = FMCREATETABLELINK(session_, "DET.DB");
  d->pairCount = 1;
  d->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
  d->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
  // Of the three fields only field 3 is named by a pair, which gives the single used field
  // expected below.
  d->masterFields[0] = 3;
  d->detailFields[0] = 0;
  FMADDTABLELINK(d, m, TL_ONETOMANY);
  // Loading sets this flag on the root, and the flags are part of record 1; without it here the
  // two saves would differ in that word.
  m->linkFlags |= TL_PRIMARY; // as a read model's root has it
  doc_->dataModel = m;
  std::vector<Rec> first = saveModel(doc_);
  ASSERT_EQ(loadModel(copy_, first, DM_VERSION_WRITTEN), 0);
  TABLELINK *read = copy_->dataModel;
  ASSERT_NE(read->used, nullptr);
  EXPECT_EQ(read->used->count, 1);
  EXPECT_FALSE(read->mode & LM_INFOLOADED) << "its table was not opened";
  std::vector<Rec> again = saveModel(copy_);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(again[i].data, first[i].data) << "record " << first[i].tag;
}
