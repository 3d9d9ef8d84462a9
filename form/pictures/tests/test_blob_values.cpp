// The large values of a record on a real table BILDER (Nr, Bild graphic,
// Memo, Ole, Daten binary, Kurz fixed bytes of 4): the section header as a
// table of crafted BLOBs, the retry rule as a table of planned engine
// answers, round trips of pictures of every depth, OLE and binary values,
// and another process changing the picture while this one reads it.
#include "datatest.h"
#include "fmblob.h"
#include "fmneighbours.h"

#include <cvtest/programs.h>
#include <rs2value.h>
#include <win/kernel.h>
#include <win/le.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes and reads large field values on a real table and checks the stored bytes, the returned
// value, the code and the flags. Tests either put crafted bytes into a record through the engine
// and let the readers loose on them, or write a value with the code under test and inspect the raw
// BLOB. A BLOB is opened on a record buffer, so its contents can be examined before the record is
// inserted. The tests share one cursor, whose position moves with each read, and planned engine
// failures stay in force until used up or cleared.
enum : uint16_t { F_NR = 1, F_BILD, F_MEMO, F_OLE, F_DATEN, F_KURZ };

// A w x h DIB of `bits` depth, every pixel a colour index (x + y) mod the table.
std::vector<uint8_t> makeDib(int bits, int w, int h) {
  // Rows are padded to 4 bytes: 11 pixels of 4 bits are 44 bits, (44 + 31) / 32 = 2 words, so 8
  // bytes. A depth of 24 has no colour table.
  uint32_t colours = bits == 24 ? 0 : 1u << bits, row = (uint32_t(w) * bits + 31) / 32 * 4;
  std::vector<uint8_t> d(40 + colours * 4 + row * h, 0);
  CvPutLe32(&d[0], 40), CvPutLe32(&d[4], w), CvPutLe32(&d[8], h);
  CvPutLe16(&d[12], 1), CvPutLe16(&d[14], uint16_t(bits));
  // Table entries are 4 bytes, blue first and red third. The blue value wraps at a byte: entry 9
  // gives 261, stored as 5.
  for (uint32_t i = 0; i < colours; ++i) d[40 + i * 4] = uint8_t(i * 29), d[42 + i * 4] = uint8_t(255 - i);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t *r = &d[40 + colours * 4 + y * row];
      uint32_t i = colours ? (x + y) % colours : 0;
      // The leftmost pixel sits in the highest bit, so x = 0 shifts by 7 and x = 7 by 0.
      if (bits == 1) r[x / 8] |= uint8_t(i << (7 - x % 8));
      // Two pixels share a byte, the even one in the high half: x = 3 lands in the low half of
      // byte 1.
      if (bits == 4) r[x / 2] |= uint8_t(i << (x % 2 ? 0 : 4));
      if (bits == 8) r[x] = uint8_t(i);
      if (bits == 24) r[x * 3] = uint8_t(x * 20), r[x * 3 + 1] = uint8_t(y * 30), r[x * 3 + 2] = 99;
    }
  return d;
}

std::string le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); }
// One header entry is 6 bytes. With the leading count word, a BLOB of one section has 8 bytes
// before its data.
std::string entry(uint16_t type, uint32_t length) { return le16(type) + le32(length); }

class BlobTable : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    // The columns must stay in the order of the F_ constants, which number the fields from 1.
    engtest::TableDef t{"BILDER",
                        ENG_DRV_NATIVE,
                        {{"Nr", ENG_FLD_INT32},
                         {"Bild", ENG_FLD_BLOB, 10, ENG_SUB_GRAPHIC},
                         {"Memo", ENG_FLD_BLOB, 10, ENG_SUB_MEMO},
                         {"Ole", ENG_FLD_BLOB, 10, ENG_SUB_OLEOBJ},
                         {"Daten", ENG_FLD_BLOB, 10, ENG_SUB_BINARY},
                         {"Kurz", ENG_FLD_BYTES, 4}},
                        {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    // The table must exist before the document's link to it is made and opened.
    link_ = model(false, "BILDER");
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    ASSERT_EQ(engtest::openTable(db_, "BILDER", &cur_), 0);
  }
  void TearDown() override {
    // The test's own cursor is closed before the base class takes its part down. It is still null
    // if SetUp stopped early.
    if (cur_) EngCloseCursor(&cur_);
    DataFixture::TearDown();
  }
  // Inserts record nr with raw bytes as field's BLOB.
  void insertRaw(int32_t nr, uint16_t field, const std::string &bytes) {
    engtest::Record r(cur_);
    r.put<int32_t>(F_NR, nr);
    // The BLOB is written and closed on the record buffer first; the insert then stores record and
    // BLOB together.
    ASSERT_EQ(EngOpenBlob(cur_, r.data(), field, ENG_OPEN_READWRITE), 0);
    // Empty bytes skip the write, which leaves a BLOB of length 0.
    if (!bytes.empty()) {
      ASSERT_EQ(EngWriteBlob(cur_, r.data(), field, 0, uint32_t(bytes.size()), bytes.data()), 0);
    }
    EngCloseBlob(cur_, r.data(), field);
    ASSERT_EQ(EngInsertRecord(cur_, 0, r.data()), 0);
  }
  // Reads record nr into the buffer (the cursor stands on it).
  void readRecord(int32_t nr, engtest::Record &r) {
    // Earlier reads and inserts may have left the cursor anywhere, so the search starts from the
    // beginning.
    ASSERT_EQ(EngMoveToStart(cur_), 0);
    while (EngNextRecord(cur_, 0, r.data(), nullptr) == 0)
      if (r.get<int32_t>(F_NR) == nr) return;
    FAIL() << "no record " << nr;
  }
  std::string rawBlob(void *record, uint16_t field) {
    EngOpenBlob(cur_, record, field, ENG_OPEN_READONLY);
    uint32_t size = 0, got = 0;
    // The size is asked for first so that the string can take the whole value in a single read. An
    // empty BLOB is not read at all.
    EngBlobSize(cur_, record, field, &size);
    std::string out(size, '\0');
    if (size) EngReadBlob(cur_, record, field, 0, size, out.data(), &got);
    EngCloseBlob(cur_, record, field);
    return out;
  }
  TABLELINK *link_ = nullptr;
  ENGCUR cur_ = nullptr;
};

TEST_F(BlobTable, SectionHeadersAreCheckedWithoutWrappingTheirSum) {
  // With 256 colours n is 40 + 1024 + 2 rows of 4 bytes = 1072. The last row of the table keeps
  // 1067 of them and states that length correctly, so the section check passes and the picture
  // check has to refuse it.
  auto dib = makeDib(8, 3, 2);
  std::string d(dib.begin(), dib.end());
  uint32_t n = uint32_t(d.size());
  struct Case {
    const char *what;
    std::string blob;
    uint16_t code;
  } cases[] = {
      {"one DIB section", le16(1) + entry(BS_DIB, n) + d, 0},
      {"two sections with a zero word", le16(2) + entry(BS_DIB, 2) + entry(BS_DIBDATA, n) + le16(0) + d, 0},
      {"two sections, nonzero word", le16(2) + entry(BS_DIB, 2) + entry(BS_DIBDATA, n) + le16(1) + d,
       FMERR_BADBLOBHEADER},
      {"two sections, first length 3", le16(2) + entry(BS_DIB, 3) + entry(BS_DIBDATA, n - 1) + le16(0) + d,
       FMERR_BADBLOBHEADER},
      {"count 0", le16(0) + entry(BS_DIB, n) + d, FMERR_BADBLOBHEADER},
      {"count 3", le16(3) + entry(BS_DIB, n) + d, FMERR_BADBLOBHEADER},
      {"lengths one short", le16(1) + entry(BS_DIB, n - 1) + d, FMERR_BADBLOBHEADER},
      {"lengths one long", le16(1) + entry(BS_DIB, n + 1) + d, FMERR_BADBLOBHEADER},
      {"OLE type", le16(1) + entry(BS_OLE, n) + d, FMERR_BADBLOBHEADER},
      // 2 + 12 + 0xFFFFFFF2 + (n + 2) wraps a 32-bit sum to the BLOB's length.
      {"lengths that wrap 32 bits", le16(2) + entry(BS_DIB, 0xFFFFFFF2u) + entry(BS_DIBDATA, n + 2) + d,
       FMERR_BADBLOBHEADER},
      {"a header that claims more DIB than there is", le16(1) + entry(BS_DIB, n - 5) + d.substr(0, n - 5),
       SRVERR_BADPICTURE},
  };
  int32_t nr = 1;
  // Each case gets a record of its own, as Nr is the primary key.
  for (const Case &c : cases) {
    insertRaw(nr, F_BILD, c.blob);
    engtest::Record r(cur_);
    readRecord(nr++, r);
    // Starts as a non-null pointer so that an error must actively clear it.
    void *value = reinterpret_cast<void *>(1);
    uint16_t flags = 0;
    EXPECT_EQ(FBREADBITMAPBLOB(cur_, r.data(), F_BILD, ENG_SUB_GRAPHIC, &value, &flags, 0), c.code) << c.what;
    if (c.code) {
      EXPECT_EQ(value, nullptr) << c.what << ": no value on an error";
      continue;
    }
    auto *b = static_cast<SRVBITMAP *>(value);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(flags & BLOBF_BLANK, 0) << c.what;
    // Only the DIB itself may come back, without the section header or the zero word of the
    // two-section form.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b->dib), b->dibSize), d) << c.what;
    SrvBitmapFree(b);
  }
}

TEST_F(BlobTable, OleSectionsTakeTheFirstSectionWhateverTheSecondIs) {
  // In the two-section row the lengths 3 and 2 cover "abcxy", and only "abc" is returned.
  struct Case {
    const char *what;
    std::string blob;
    uint16_t code;
    std::string storage;
  } cases[] = {
      {"one section", le16(1) + entry(BS_OLE, 3) + "abc", 0, "abc"},
      {"two, any second type", le16(2) + entry(BS_OLE, 3) + entry(0x777, 2) + "abcxy", 0, "abc"},
      {"first not OLE", le16(1) + entry(BS_DIB, 3) + "abc", FMERR_BADBLOBHEADER, ""},
      {"empty", "", 0, ""},
  };
  int32_t nr = 1;
  for (const Case &c : cases) {
    insertRaw(nr, F_OLE, c.blob);
    engtest::Record r(cur_);
    readRecord(nr++, r);
    void *value = nullptr;
    uint16_t flags = 0;
    EXPECT_EQ(FBREADOLE2OBJBLOB(cur_, r.data(), F_OLE, ENG_SUB_OLEOBJ, &value, &flags, 0), c.code) << c.what;
    auto *blob = static_cast<RS2VALUEBLOB *>(value);
    // A missing value compares as an empty string, which serves the refused BLOB and the empty one
    // alike.
    EXPECT_EQ(blob ? std::string(reinterpret_cast<char *>(blob->bytes), blob->size) : "", c.storage)
        << c.what;
    // The refused section must be flagged blank just like the empty BLOB.
    EXPECT_EQ((flags & BLOBF_BLANK) != 0, c.storage.empty()) << c.what;
    SrvFree(blob);
  }
  // Written back: one section whose length is the stream size minus 8.
  engtest::Record r(cur_);
  r.put<int32_t>(F_NR, 99);
  std::string storage = "OLE-STORAGE";
  // The size field and the bytes share one block, so the allocation adds the storage to the size
  // of the struct.
  auto *blob = static_cast<RS2VALUEBLOB *>(SrvAlloc(sizeof(RS2VALUEBLOB) + storage.size()));
  blob->size = uint32_t(storage.size());
  std::memcpy(blob->bytes, storage.data(), storage.size());
  ASSERT_EQ(FBWRITEOLE2OBJBLOB(cur_, r.data(), F_OLE, ENG_SUB_OLEOBJ, blob), 0);
  // The 11 bytes of storage follow 8 bytes of header, so the stream has 19 and the entry says 11.
  // The record itself is not inserted; the BLOB is read from its buffer.
  EXPECT_EQ(rawBlob(r.data(), F_OLE), le16(1) + entry(BS_OLE, uint32_t(storage.size())) + storage);
  SrvFree(blob);
}

TEST_F(BlobTable, PicturesOfEveryDepthRoundTripAndAnEmptyPictureIsAnEmptyBlob) {
  int32_t nr = 1;
  for (int bits : {1, 4, 8, 24}) {
    // A width of 11 fills no whole number of bytes at 1 and 4 bits and needs row padding at 8 and
    // 24, so unused bits and padding must survive too.
    auto dib = makeDib(bits, 11, 3);
    SRVBITMAP picture;
    SrvBitmapInit(&picture);
    ASSERT_EQ(SrvBitmapSetDIB(&picture, dib.data(), dib.size()), 0);
    engtest::Record r(cur_);
    r.put<int32_t>(F_NR, nr);
    ASSERT_EQ(FBWRITEBITMAPBLOB(cur_, r.data(), F_BILD, ENG_SUB_GRAPHIC, &picture), 0);
    std::string raw = rawBlob(r.data(), F_BILD);
    // The length stands at offset 4, after the count and type words. For 1 bit the DIB is 40 + 8 +
    // 12 = 60 bytes, so the BLOB has 68 and the field says 60.
    EXPECT_EQ(CvGetLe32(raw.data() + 4), raw.size() - 8) << "the patched length";
    ASSERT_EQ(EngInsertRecord(cur_, 0, r.data()), 0);
    // A second buffer, filled from the table, makes sure that the stored value is read and not the
    // one just written.
    engtest::Record back(cur_);
    readRecord(nr++, back);
    void *value = nullptr;
    uint16_t flags = 0;
    ASSERT_EQ(FBREADBITMAPBLOB(cur_, back.data(), F_BILD, 0, &value, &flags, 1), 0) << bits;
    auto *b = static_cast<SRVBITMAP *>(value);
    EXPECT_EQ(std::vector<uint8_t>(b->dib, b->dib + b->dibSize), dib) << bits << " bits";
    SrvBitmapFree(b);
    SrvBitmapClear(&picture);
  }
  // An empty picture writes an empty BLOB, which reads as a blank empty picture.
  engtest::Record r(cur_);
  r.put<int32_t>(F_NR, 50);
  SRVBITMAP empty;
  SrvBitmapInit(&empty);
  ASSERT_EQ(FBWRITEBITMAPBLOB(cur_, r.data(), F_BILD, 0, &empty), 0);
  EXPECT_EQ(rawBlob(r.data(), F_BILD), "");
  void *value = nullptr;
  uint16_t flags = 0;
  ASSERT_EQ(FBREADBITMAPBLOB(cur_, r.data(), F_BILD, 0, &value, &flags, 0), 0);
  // An empty BLOB still yields a picture object, which the caller has to free.
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(SrvBitmapIsEmpty(static_cast<SRVBITMAP *>(value)));
  EXPECT_EQ(flags, BLOBF_BLANK);
  SrvBitmapFree(static_cast<SRVBITMAP *>(value));
  // Without an out pointer only the flags come back.
  flags = 0;
  EXPECT_EQ(FBREADBITMAPBLOB(cur_, r.data(), F_BILD, 0, nullptr, &flags, 0), 0);
  EXPECT_EQ(flags, BLOBF_BLANK);
}

TEST_F(BlobTable, TheRetryRuleReadsTheRecordAgainAtMostThreeTimes) {
  auto dib = makeDib(4, 2, 2);
  std::string d(dib.begin(), dib.end());
  insertRaw(1, F_BILD, le16(1) + entry(BS_DIB, uint32_t(d.size())) + d);
  struct Case {
    // There is one first try and three more after reading the record again. Three failures
    // therefore still end in success at the fourth open, and four use up the tries.
    uint16_t changedTimes; // the BLOB's open answers "changed" this often
    uint16_t code;
    uint16_t flags;
  } cases[] = {
      {0, 0, 0},
      {1, 0, BLOBF_REREAD},
      {3, 0, BLOBF_REREAD},
      {4, FBERR_UNREADABLE, BLOBF_BLANK}, // nobody changed the record: unreadable, the mark cleared
  };
  for (const Case &c : cases) {
    engtest::Record r(cur_);
    // The record is read before the failures are planned, so the buffer matches the stored record
    // in each round.
    readRecord(1, r);
    EngTestFailNext("EngOpenBlob", FBERR_CHANGED, c.changedTimes);
    void *value = nullptr;
    uint16_t flags = 0;
    EXPECT_EQ(FBREADBITMAPBLOB(cur_, r.data(), F_BILD, 0, &value, &flags, 0), c.code) << c.changedTimes;
    EXPECT_EQ(flags, c.flags) << c.changedTimes;
    EXPECT_EQ(value != nullptr, c.code == 0) << c.changedTimes;
    SrvBitmapFree(static_cast<SRVBITMAP *>(value));
    // Clears what is left of the plan so that it cannot hit the next round.
    EngTestFailNext("EngOpenBlob", 0, 0);
  }
  // A record that keeps changing: its buffer never matches the BLOB.
  engtest::Record r(cur_);
  readRecord(1, r);
  uint16_t flags = 0;
  EngTestFailNext("EngOpenBlob", FBERR_CHANGED, 4);
  CURPROPS props{};
  EngGetCurProps(cur_, &props);
  // One changed byte makes the buffer look like an outdated copy of the record.
  static_cast<uint8_t *>(r.data())[0] ^= 0x55; // the buffer differs from the stored record
  // The locked re-reads cannot refresh the buffer, so it stays different and the outcome is
  // FBERR_CHANGED, not FBERR_UNREADABLE as in the table.
  EngTestFailNext("EngReadRecord", ENGERR_LOCKED, 3);
  EXPECT_EQ(FBREADBITMAPBLOB(cur_, r.data(), F_BILD, 0, nullptr, &flags, 0), FBERR_CHANGED);
  EngTestFailNext("EngOpenBlob", 0, 0);
  EngTestFailNext("EngReadRecord", 0, 0);
}

TEST_F(BlobTable, MemosConvertAndReportTheirStorage) {
  TABLELINK memo = *link_; // the link's character set and flags, on this test's cursor
  // Only the copy gets the test's cursor; the document's own link keeps its own.
  memo.cursor = cur_;
  // The literal is split because a hex escape takes in all hex digits that follow: the e of the
  // next word would otherwise become part of \xDF.
  const char *text1252 = "Gr\xFC\xDF"
                         "e aus K\xF6ln";
  engtest::Record r(cur_);
  r.put<int32_t>(F_NR, 1);
  ASSERT_EQ(FPPUTMEMOBLOB(&memo, F_MEMO, r.data(), ENG_SUB_MEMO, const_cast<char *>(text1252)), 0);
  ASSERT_EQ(EngInsertRecord(cur_, 0, r.data()), 0);
  engtest::Record back(cur_);
  readRecord(1, back);
  void *text = nullptr;
  // Starts with all bits set, so the reader must write the flags and not just add to them.
  uint16_t flags = 0xFFFF;
  ASSERT_EQ(FPGETMEMOBLOB(&memo, F_MEMO, back.data(), ENG_SUB_MEMO, &text, &flags, 0), 0);
  EXPECT_STREQ(static_cast<char *>(text), text1252);
  EXPECT_EQ(flags, 0);
  SrvFree(text);
  // Neither 0 nor 1, so a search that does not answer is noticed.
  uint16_t found = 9;
  EXPECT_EQ(FPMEMOSEARCH(&memo, F_MEMO, back.data(), ENG_SUB_MEMO, 0, "AUS", &found), 0);
  EXPECT_EQ(found, 1) << "case-blind";
  EXPECT_EQ(FPMEMOSEARCH(&memo, F_MEMO, back.data(), ENG_SUB_MEMO, 0, "Bonn", &found), 0);
  EXPECT_EQ(found, 0);
  // A formatted memo of one byte is blank; searching an empty memo is refused.
  insertRaw(2, F_MEMO, "x");
  readRecord(2, back);
  EXPECT_EQ(FPGETMEMOBLOB(&memo, F_MEMO, back.data(), ENG_SUB_FMTMEMO, &text, &flags, 0), 0);
  EXPECT_EQ(flags & BLOBF_BLANK, BLOBF_BLANK);
  SrvFree(text);
  EXPECT_EQ(FPMEMOSEARCH(&memo, F_MEMO, back.data(), ENG_SUB_FMTMEMO, 0, "x", &found), FBERR_EMPTYMEMO);
  // The store happens at the close of the stream: its failure is reported.
  engtest::Record w(cur_);
  // The failure is planned for a single write, which this call uses up.
  EngTestFailNext("EngWriteBlob", ENGERR_DISKFULL, 1);
  EXPECT_EQ(FPPUTMEMOBLOB(&memo, F_MEMO, w.data(), ENG_SUB_MEMO, const_cast<char *>("lost?")),
            ENGERR_DISKFULL);
}

TEST_F(BlobTable, BinaryValuesKeepTheirBytesAndFixedBytesTheirSize) {
  SRVBINARY *b = nullptr;
  ASSERT_EQ(SrvBinaryNew(5, &b), 0);
  // The value begins with a zero byte, so code that treated it as text would lose it all. The
  // memory is a handle and must be locked to be filled.
  std::memcpy(GlobalLock(b->memory), "\x00\x01\x02\x03\x04", 5);
  GlobalUnlock(b->memory);
  b->length = 5;
  engtest::Record r(cur_);
  r.put<int32_t>(F_NR, 1);
  ASSERT_EQ(FBWRITEBINARYBLOB(cur_, r.data(), F_DATEN, ENG_SUB_BINARY, b, link_), 0);
  EXPECT_EQ(FBWRITEBINARYBLOB(cur_, r.data(), F_KURZ, 0, b, link_), FMERR_TEXTTOOLONG) << "5 bytes into 4";
  EXPECT_TRUE(r.isBlank(F_KURZ)) << "the field is left as it was";
  // Shortens the value to 4 bytes without touching its memory. The 5 bytes already written to
  // Daten are not affected.
  b->length = 4;
  ASSERT_EQ(FBWRITEBINARYBLOB(cur_, r.data(), F_KURZ, 0, b, link_), 0) << "exactly the field's size";
  ASSERT_EQ(EngInsertRecord(cur_, 0, r.data()), 0);
  SrvBinaryFree(b);
  engtest::Record back(cur_);
  readRecord(1, back);
  // The same reader serves the BLOB field and the fixed bytes field, which must give back 5 and 4
  // bytes.
  for (uint16_t field : {F_DATEN, F_KURZ}) {
    void *value = nullptr;
    uint16_t flags = 0;
    ASSERT_EQ(FBREADBINARYBLOB(cur_, back.data(), field, 0, &value, &flags, 0, link_), 0);
    auto *got = static_cast<SRVBINARY *>(value);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->length, field == F_DATEN ? 5u : 4u);
    EXPECT_EQ(std::memcmp(GlobalLock(got->memory), "\x00\x01\x02\x03\x04", got->length), 0);
    GlobalUnlock(got->memory);
    EXPECT_EQ(flags & BLOBF_BLANK, 0);
    SrvBinaryFree(got);
  }
  void *value = nullptr;
  EXPECT_EQ(FBREADBINARYBLOB(cur_, back.data(), F_DATEN, 0, &value, nullptr, 0, nullptr), SRVERR_FAILED)
      << "no link";
}

TEST_F(BlobTable, AnotherProcessChangingThePictureMakesTheReaderRetryForOneWholeValue) {
  // The second process is a separate program; without it the test is skipped, not failed.
  if (access(cvtest::cvhostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no cvhost";
  auto first = makeDib(8, 4, 4);
  std::string d(first.begin(), first.end());
  insertRaw(1, F_BILD, le16(1) + entry(BS_DIB, uint32_t(d.size())) + d);
  engtest::Record r(cur_);
  readRecord(1, r); // this process has read the record ...
  // ... and another one puts a new picture into it.
  SRVBITMAP other;
  SrvBitmapInit(&other);
  // Differs from the first picture in width, height and depth, so a mixture of the two could not
  // pass for either.
  auto second = makeDib(24, 6, 2);
  ASSERT_EQ(SrvBitmapSetDIB(&other, second.data(), second.size()), 0);
  std::string file = work_->path() + "/neu.bmp";
  ASSERT_EQ(SrvBitmapSaveFile(&other, file.c_str()), 0);
  // The program works in the same directory, so it opens the very table this test has open. Key 1
  // is the record read above.
  std::string cmd = cvtest::cvhostPath() + " --workdir " + work_->path() +
                    " table edit BILDER --key 1 --set Bild=@" + file + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  void *value = nullptr;
  uint16_t flags = 0;
  // The buffer still holds the record as it was before the other process wrote, which is what the
  // reader has to notice.
  ASSERT_EQ(FBREADBITMAPBLOB(cur_, r.data(), F_BILD, 0, &value, &flags, 0), 0);
  EXPECT_EQ(flags, BLOBF_REREAD) << "the record was read again";
  auto *b = static_cast<SRVBITMAP *>(value);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 6) << "the other process's whole picture";
  // Compares a whole row with the source picture, which is why that one is kept until the end.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(SrvBitmapPixel(b, x, 1), SrvBitmapPixel(&other, x, 1));
  SrvBitmapFree(b);
  SrvBitmapClear(&other);
}

} // namespace
