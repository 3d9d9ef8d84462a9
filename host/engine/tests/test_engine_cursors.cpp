// Cursors on both table kinds: editing and field values with their blank
// flags, bookmarks, clones, sequence and record numbers, blobs, deleted
// records and a second session that deletes under a cursor.
#include "engtest.h"

using namespace engtest;

namespace {

// One table kind to run the tests with. The table name carries the extension for dBASE and none
// for the native kind.
struct Kind {
  const char *driver;
  const char *table;
};

// Runs the same tests on a native and a dBASE table with the same five fields. Where the two kinds
// rightly differ, a test asks native() and expects a different result.
class Cursors : public EngineTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = GetParam().table;
    t.driver = GetParam().driver;
    t.fields = {{"NR", ENG_FLD_FLOAT},
                {"NAME", ENG_FLD_ZSTRING, 20},
                {"DATUM", ENG_FLD_DATE},
                {"AKTIV", ENG_FLD_BOOL},
                {"NOTIZ", ENG_FLD_BLOB, 0, ENG_SUB_MEMO}};
    // The native table gets a key on NR and the dBASE table has no index. The tests insert rising
    // numbers, so key order and insertion order agree and both kinds can share the expected
    // values.
    if (native()) t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, t.name, &c_), 0);
  }
  void TearDown() override {
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  // Wraps the parameter in a string so that the text is compared and not the address of two
  // literals.
  bool native() const { return std::string(GetParam().driver) == ENG_DRV_NATIVE; }
  // Fills NR and NAME and leaves the other fields as a new Record has them. A failed ASSERT
  // returns from add, and the calling test goes on.
  void add(double nr, const char *name) {
    Record r(c_);
    r.put<double>(1, nr);
    r.putText(2, name);
    ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
  }
  // Returns the NR values in cursor order. The loop ends at the first result other than 0, so an
  // error shortens the list just as the end of the table does. The position of c_ is lost.
  std::vector<double> walk() {
    std::vector<double> v;
    Record r(c_);
    EngMoveToStart(c_);
    while (EngNextRecord(c_, 0, r.data(), nullptr) == 0) v.push_back(r.get<double>(1));
    return v;
  }
  ENGCUR c_ = nullptr;
};

TEST_P(Cursors, FieldValuesAndBlanksRoundTrip) {
  Record r(c_);
  ENGDATE d = 0;
  ASSERT_EQ(EngEncodeDate(2, 29, 2024, &d), 0);
  r.put<double>(1, 42.5);
  r.putText(2, "Zoë Straße");
  r.put<ENGDATE>(3, d);
  r.put<int16_t>(4, 1);
  ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
  // A second buffer, so the values checked below come from the table and not from the record just
  // filled.
  Record s(c_);
  // The start lies before the first record, so it takes EngNextRecord to reach that record.
  ASSERT_EQ(EngMoveToStart(c_), 0);
  ASSERT_EQ(EngNextRecord(c_, 0, s.data(), nullptr), 0);
  EXPECT_EQ(s.get<double>(1), 42.5);
  EXPECT_EQ(s.text(2), "Zoë Straße");
  EXPECT_EQ(s.get<ENGDATE>(3), d);
  EXPECT_EQ(s.get<int16_t>(4), 1);
  // The memo was not set before the insert, so it has to come back blank.
  EXPECT_TRUE(s.isBlank(5));
  // Blank a field and modify.
  s.putBlank(3);
  s.putText(2, "Neu");
  ASSERT_EQ(EngWriteRecord(c_, s.data(), 1), 0);
  Record t(c_);
  // EngReadRecord reads at the current position without moving, which shows that the cursor stayed
  // on the record after the write.
  ASSERT_EQ(EngReadRecord(c_, 0, t.data(), nullptr), 0);
  EXPECT_TRUE(t.isBlank(3));
  EXPECT_EQ(t.text(2), "Neu");
  // A text longer than the field is refused, the buffer stays as it was.
  EXPECT_NE(EngPutFieldValue(c_, 2, t.data(), "123456789012345678901"), 0);
  EXPECT_EQ(t.text(2), "Neu");
  // Field numbers outside the record.
  EXPECT_NE(EngPutFieldValue(c_, 0, t.data(), "x"), 0);
  // The table has five fields counted from 1, which makes 0 and 6 the nearest numbers outside.
  EXPECT_NE(EngPutFieldValue(c_, 6, t.data(), "x"), 0);
  uint16_t ok = 0;
  EXPECT_EQ(EngCheckFieldValue(c_, 2, "kurz", &ok), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_NE(EngCheckFieldValue(c_, 2, "viel zu lang für zwanzig", &ok), 0);
  // The text has 24 characters for a field of 20. ok was 1 from the check before, so the refusal
  // must have reset it.
  EXPECT_EQ(ok, 0);
}

TEST_P(Cursors, BookmarksGotoAndCompare) {
  for (int i = 1; i <= 4; ++i) add(i, "x");
  CURPROPS p{};
  EngGetCurProps(c_, &p);
  // The size of a bookmark depends on the cursor, so the buffers are sized from its properties.
  std::vector<uint8_t> b2(p.bookmarkSize), b3(p.bookmarkSize), bStart(p.bookmarkSize);
  Record r(c_);
  ASSERT_EQ(EngMoveToStart(c_), 0);
  // Taken before the first record. It is a valid position and has to compare as lying before
  // record 2.
  ASSERT_EQ(EngGetBookmark(c_, bStart.data()), 0);
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  ASSERT_EQ(EngGetBookmark(c_, b2.data()), 0);
  ASSERT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0);
  ASSERT_EQ(EngGetBookmark(c_, b3.data()), 0);
  // Moves away from the records, so that the read below succeeds on record 2 only if the bookmark
  // really brings the cursor back.
  ASSERT_EQ(EngMoveToEnd(c_), 0);
  ASSERT_EQ(EngGotoBookmark(c_, b2.data()), 0);
  ASSERT_EQ(EngReadRecord(c_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(1), 2);
  struct Case {
    const std::vector<uint8_t> *a, *b;
    int16_t expected;
  } cases[] = {{&b2, &b3, ENG_CMP_BEFORE},
               {&b3, &b2, ENG_CMP_AFTER},
               {&b2, &b2, ENG_CMP_EQUAL},
               {&bStart, &b2, ENG_CMP_BEFORE}};
  for (const Case &k : cases) {
    int16_t res = 99;
    ASSERT_EQ(EngCompareBookmarks(c_, k.a->data(), k.b->data(), &res), 0);
    EXPECT_EQ(res, k.expected);
  }
  // A bookmark of a deleted record answers 0x2204.
  ASSERT_EQ(EngGotoBookmark(c_, b3.data()), 0);
  ASSERT_EQ(EngDeleteRecord(c_, nullptr), 0);
  if (!native()) {
    // dBASE keeps the record, marked: the bookmark still finds it.
    EXPECT_EQ(EngGotoBookmark(c_, b3.data()), 0);
  } else {
    EXPECT_EQ(EngGotoBookmark(c_, b3.data()), ENGERR_RECDELETED);
  }
  // With either kind the walk passes over the deleted record, although dBASE still has it in the
  // file.
  EXPECT_EQ(walk(), (std::vector<double>{1, 2, 4}));
}

TEST_P(Cursors, CloneAndMoveToCursor) {
  for (int i = 1; i <= 3; ++i) add(i, "x");
  // The clone takes over the position of its original, so c_ is put on record 2 before cloning.
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  ENGCUR k = nullptr;
  // The 1 asks for a read-only clone.
  ASSERT_EQ(EngCloneCursor(c_, 1, 0, &k), 0);
  Record r(k);
  ASSERT_EQ(EngReadRecord(k, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(1), 2);
  ASSERT_EQ(EngNextRecord(k, 0, r.data(), nullptr), 0); // moves alone
  Record s(c_);
  ASSERT_EQ(EngReadRecord(c_, 0, s.data(), nullptr), 0);
  EXPECT_EQ(s.get<double>(1), 2);
  // The first cursor is the one that moves: c_ goes to record 3, where the clone stands.
  ASSERT_EQ(EngMoveToCursor(c_, k), 0);
  ASSERT_EQ(EngReadRecord(c_, 0, s.data(), nullptr), 0);
  EXPECT_EQ(s.get<double>(1), 3);
  // The clone asked for read-only cannot write.
  EXPECT_EQ(EngWriteRecord(k, r.data(), 0), ENGERR_NOTSUFFRIGHTS);
  ASSERT_EQ(EngCloseCursor(&k), 0);
  ASSERT_EQ(EngReadRecord(c_, 0, s.data(), nullptr), 0); // the original stays open
}

TEST_P(Cursors, SequenceAndRecordNumbers) {
  // The values are ten times the position, so a record number cannot be mistaken for the content:
  // record 4 holds 40.
  for (int i = 1; i <= 5; ++i) add(i * 10, "x");
  Record r(c_);
  ENGRECPROPS props{};
  ASSERT_EQ(EngGotoSeqNo(c_, 4), 0);
  ASSERT_EQ(EngReadRecord(c_, 0, r.data(), &props), 0);
  EXPECT_EQ(r.get<double>(1), 40);
  // Nothing has been deleted, so sequence number and record number agree.
  EXPECT_EQ(props.seqNum, 4u);
  EXPECT_EQ(props.recNum, 4u);
  EXPECT_EQ(props.deleted, 0);
  // Five records exist, and the first number behind them answers with the end of the table.
  EXPECT_EQ(EngGotoSeqNo(c_, 6), ENGERR_EOF);
  ASSERT_EQ(EngGotoRecNo(c_, 2), 0);
  ASSERT_EQ(EngReadRecord(c_, 0, r.data(), &props), 0);
  EXPECT_EQ(r.get<double>(1), 20);
  uint32_t seq = 0;
  ASSERT_EQ(EngGetSeqNo(c_, &seq), 0);
  EXPECT_EQ(seq, 2u);
  ASSERT_EQ(EngSetRowWindow(c_, 3, 5), 0);
}

TEST_P(Cursors, MemoThroughBlobEntries) {
  // 3000 characters and a four-letter mark at the end, 3004 bytes in all, so that a lost tail
  // would show.
  std::string memo(3000, 'm');
  memo += "Ende";
  Record r(c_);
  r.put<double>(1, 1);
  // The blob is opened on the record buffer before the record exists in the table. It is written
  // and closed there, and the insert then stores it with the record.
  ASSERT_EQ(EngOpenBlob(c_, r.data(), 5, ENG_OPEN_READWRITE), 0);
  EXPECT_EQ(EngOpenBlob(c_, r.data(), 5, ENG_OPEN_READWRITE), ENGERR_BLOBOPENED);
  ASSERT_EQ(EngWriteBlob(c_, r.data(), 5, 0, static_cast<uint32_t>(memo.size()), memo.data()), 0);
  ASSERT_EQ(EngCloseBlob(c_, r.data(), 5), 0);
  ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
  Record s(c_);
  EngMoveToStart(c_);
  ASSERT_EQ(EngNextRecord(c_, 0, s.data(), nullptr), 0);
  EXPECT_FALSE(s.isBlank(5));
  ASSERT_EQ(EngOpenBlob(c_, s.data(), 5, ENG_OPEN_READONLY), 0);
  uint32_t size = 0;
  ASSERT_EQ(EngBlobSize(c_, s.data(), 5, &size), 0);
  EXPECT_EQ(size, memo.size());
  std::string back(size, '\0');
  uint32_t got = 0;
  ASSERT_EQ(EngReadBlob(c_, s.data(), 5, 0, size, back.data(), &got), 0);
  EXPECT_EQ(got, size);
  EXPECT_EQ(back, memo);
  // A read past the end reads what is there.
  char tail[16] = {0};
  // Asks for 16 bytes from offset 3000, where 4 are left. The zeroed buffer ends the text for the
  // string comparison.
  ASSERT_EQ(EngReadBlob(c_, s.data(), 5, size - 4, 16, tail, &got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_STREQ(tail, "Ende");
  EXPECT_EQ(EngWriteBlob(c_, s.data(), 5, 0, 1, "x"), ENGERR_NOTSUFFRIGHTS); // opened read-only
  ASSERT_EQ(EngCloseBlob(c_, s.data(), 5), 0);
  EXPECT_EQ(EngBlobSize(c_, s.data(), 5, &size), ENGERR_NOTINSTATE); // closed
  // A non-blob field is refused.
  EXPECT_EQ(EngOpenBlob(c_, s.data(), 2, ENG_OPEN_READONLY), ENGERR_INVALIDFIELDTYPE);
}

TEST_P(Cursors, RecordDeletedByAnotherSession) {
  for (int i = 1; i <= 3; ++i) add(i, "x");
  ENGSESSION other = 0;
  // The new session becomes the current one, so the cursor opened next belongs to it. Session 0 is
  // the first one, and the test switches between the two before using the cursors.
  ASSERT_EQ(EngStartSession(&other), 0);
  ENGCUR o = nullptr;
  ASSERT_EQ(openTable(db_, GetParam().table, &o), 0);
  ASSERT_EQ(EngGotoSeqNo(o, 2), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  Record r(c_);
  // c_ has to stand on record 2 before the other session deletes it; that is the situation under
  // test.
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  ASSERT_EQ(EngSelectSession(other), 0);
  ASSERT_EQ(EngDeleteRecord(o, nullptr), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  EXPECT_EQ(EngReadRecord(c_, 0, r.data(), nullptr), ENGERR_RECDELETED);
  // The cursor stays in the gap the record left: the next record is 3, and going back from there
  // passes over the gap to 1.
  ASSERT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(1), 3);
  ASSERT_EQ(EngPriorRecord(c_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(1), 1);
  uint32_t n = 0;
  EngRecordCount(c_, &n);
  EXPECT_EQ(n, 2u);
  EngCloseCursor(&o);
  EXPECT_EQ(EngCloseSession(other), 0);
}

TEST_P(Cursors, SavedStateAndRecordGoneMeanwhile) {
  for (int i = 1; i <= 3; ++i) add(i, "x");
  Record r(c_);
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  // Saves the position. After moving to the end, the restore brings the cursor back, and r holds
  // record 2.
  ASSERT_EQ(EngSaveCursorState(c_, 1, r.data()), 0);
  ASSERT_EQ(EngMoveToEnd(c_), 0);
  ASSERT_EQ(EngRestoreCursorState(c_, r.data()), 0);
  EXPECT_EQ(r.get<double>(1), 2);
  // Saved again without a buffer, this time so that the record can be deleted before the restore.
  ASSERT_EQ(EngSaveCursorState(c_, 1, nullptr), 0);
  ASSERT_EQ(EngDeleteRecord(c_, nullptr), 0);
  if (native())
    EXPECT_EQ(EngRestoreCursorState(c_, nullptr), ENGERR_RECDELETED);
  else
    EXPECT_EQ(EngRestoreCursorState(c_, nullptr), 0); // still there, marked deleted
}

// The driver name becomes the suffix of the test names, so it must be unique per kind and consist
// of characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Kinds, Cursors,
                         ::testing::Values(Kind{ENG_DRV_NATIVE, "KARTEI"}, Kind{ENG_DRV_DBASE, "KARTEI.DBF"}),
                         [](const auto &info) { return std::string(info.param.driver); });

// Every blob kind of a native table keeps its bytes; a memo with a size
// keeps that much of its text in the record buffer as well.
class BlobKinds : public EngineTest {};

TEST_F(BlobKinds, AllKindsRoundTripAndMemoInRecord) {
  TableDef t;
  t.name = "BLOBS";
  // Memo is the one blob with a size: 8 characters of its text are also kept in the record itself.
  t.fields = {{"Nr", ENG_FLD_INT32},
              {"Memo", ENG_FLD_BLOB, 8, ENG_SUB_MEMO},
              {"Format", ENG_FLD_BLOB, 0, ENG_SUB_FMTMEMO},
              {"Bild", ENG_FLD_BLOB, 0, ENG_SUB_GRAPHIC},
              {"Daten", ENG_FLD_BLOB, 0, ENG_SUB_BINARY},
              {"Ole", ENG_FLD_BLOB, 0, ENG_SUB_OLEOBJ}};
  t.indexes = {primaryKey(1)};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "BLOBS", &c), 0);
  std::vector<FLDDESC> d(6);
  ASSERT_EQ(EngGetFieldDescs(c, d.data()), 0);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(d[i].type, ENG_FLD_BLOB);
  // Descriptors count from 0 and fields from 1, so d[3] describes field 4, Bild. The five blob
  // fields share one type and differ in their subtype.
  EXPECT_EQ(d[3].subType, ENG_SUB_GRAPHIC);
  // Indexed by field number minus 1; the empty first entry stands for Nr. Several values contain
  // zero bytes, which is why they are built with an explicit length, as a plain literal would end
  // at the first zero.
  const std::string values[] = {"",
                                "Ein Memo von mehr als acht Zeichen",
                                "{\\rtf1 fett}",
                                std::string("\x89PNG\0\x01\xff", 8),
                                std::string(1000, '\0') + "x",
                                std::string("OLE\0obj", 7)};
  Record r(c);
  r.put<int32_t>(1, 1);
  for (uint16_t f = 2; f <= 6; ++f) {
    const std::string &v = values[f - 1];
    ASSERT_EQ(EngOpenBlob(c, r.data(), f, ENG_OPEN_READWRITE), 0);
    ASSERT_EQ(EngWriteBlob(c, r.data(), f, 0, static_cast<uint32_t>(v.size()), v.data()), 0);
    ASSERT_EQ(EngCloseBlob(c, r.data(), f), 0);
  }
  ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  Record s(c);
  EngMoveToStart(c);
  ASSERT_EQ(EngNextRecord(c, 0, s.data(), nullptr), 0);
  for (uint16_t f = 2; f <= 6; ++f) {
    const std::string &v = values[f - 1];
    ASSERT_EQ(EngOpenBlob(c, s.data(), f, ENG_OPEN_READONLY), 0) << f;
    uint32_t size = 0, got = 0;
    ASSERT_EQ(EngBlobSize(c, s.data(), f, &size), 0);
    std::string back(size, '\0');
    // An empty blob is not read at all. The braces keep the if apart from the if and else inside
    // the ASSERT macro.
    if (size) { ASSERT_EQ(EngReadBlob(c, s.data(), f, 0, size, back.data(), &got), 0); }
    EXPECT_EQ(back, v) << f;
  }
  // Field number 0 closes the blobs of the whole record buffer at once.
  EXPECT_EQ(EngCloseBlob(c, s.data(), 0), 0); // all of the record
  char memo[16] = {0};
  // The result says that the memo is longer than its part in the record, but the first 8
  // characters, "Ein Memo", are delivered all the same.
  EXPECT_EQ(EngReadMemoInRecord(c, 2, s.data(), memo), ENGERR_BUFFTOOSMALL); // more than the record holds
  EXPECT_STREQ(memo, "Ein Memo");
  // Truncating and writing a blank blob on modify.
  ASSERT_EQ(EngOpenBlob(c, s.data(), 2, ENG_OPEN_READWRITE), 0);
  // Cutting to 3 characters leaves "Ein", which fits into the record, so the later
  // EngReadMemoInRecord answers 0.
  ASSERT_EQ(EngTruncateBlob(c, s.data(), 2, 3), 0);
  ASSERT_EQ(EngCloseBlob(c, s.data(), 2), 0);
  // A null value makes the field blank; here it clears Bild.
  ASSERT_EQ(EngPutFieldValue(c, 4, s.data(), nullptr), 0);
  ASSERT_EQ(EngWriteRecord(c, s.data(), 0), 0);
  Record u(c);
  ASSERT_EQ(EngReadRecord(c, 0, u.data(), nullptr), 0);
  EXPECT_TRUE(u.isBlank(4));
  EXPECT_EQ(EngReadMemoInRecord(c, 2, u.data(), memo), 0);
  EXPECT_STREQ(memo, "Ein");
  EXPECT_FALSE(u.isBlank(5)); // untouched blobs keep their bytes
  EngCloseCursor(&c);
}

// dBASE keeps deleted records, marked; they show only when asked.
class DbaseDeletes : public EngineTest {};

TEST_F(DbaseDeletes, MarkedRecordsHiddenShownAndUndeleted) {
  TableDef t;
  t.name = "ALT.DBF";
  t.driver = ENG_DRV_DBASE;
  t.fields = {{"NR", ENG_FLD_FLOAT}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "ALT.DBF", &c), 0);
  CURPROPS p{};
  EngGetCurProps(c, &p);
  EXPECT_EQ(p.softDeletes, 1);
  // A dBASE cursor reports no sequence numbers, so this test positions by record number.
  EXPECT_EQ(p.seqNums, 0);
  Record r(c);
  for (int i = 1; i <= 3; ++i) {
    // The buffer is reused, so it is blanked before each record is filled.
    r.blank();
    r.put<double>(1, i);
    ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  }
  ASSERT_EQ(EngGotoRecNo(c, 2), 0);
  ASSERT_EQ(EngDeleteRecord(c, nullptr), 0);
  uint32_t n = 0;
  EngRecordCount(c, &n);
  EXPECT_EQ(n, 2u);
  // With the property on, the count takes in marked records and rises from 2 to 3, and record 2
  // can be read again with its mark in props.deleted.
  ASSERT_EQ(EngSetProperty(c, ENG_PROP_SOFTDELETEON, 1), 0);
  EngRecordCount(c, &n);
  EXPECT_EQ(n, 3u);
  ENGRECPROPS props{};
  ASSERT_EQ(EngGotoRecNo(c, 2), 0);
  ASSERT_EQ(EngReadRecord(c, 0, r.data(), &props), 0);
  EXPECT_EQ(props.deleted, 1);
  EXPECT_EQ(props.recNum, 2u);
  ASSERT_EQ(EngUndeleteRecord(c), 0);
  ASSERT_EQ(EngReadRecord(c, 0, r.data(), &props), 0);
  EXPECT_EQ(props.deleted, 0);
  // The property is switched off again before counting: 3 now means that the mark is gone, not
  // that marked records are being shown.
  ASSERT_EQ(EngSetProperty(c, ENG_PROP_SOFTDELETEON, 0), 0);
  EngRecordCount(c, &n);
  EXPECT_EQ(n, 3u);
  EngCloseCursor(&c);
  // The file is a real dBASE file: version byte and record count in its header.
  std::FILE *f = std::fopen(path("ALT.DBF").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char h[8];
  ASSERT_EQ(std::fread(h, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_TRUE(h[0] == 0x03 || h[0] == 0x83 || h[0] == 0x8B || h[0] == 0x04);
  // The record count is stored with its low byte first. Its lower two bytes are enough here: 3 and
  // 0 give 3.
  EXPECT_EQ(h[4] | (h[5] << 8), 3);
}

} // namespace
