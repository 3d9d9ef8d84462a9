// The whole-record writer and the reader loop over tagged-record streams:
// what the writer frames, what the loop hands out and where it stops, and
// that a record claiming more than the stream holds is refused unread.
#include <srv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The tag the tests give the loop as its end mark. A record with this tag is consumed but not
// handed to the reader.
constexpr uint16_t kEnd = 0;

// Header bytes of a short-form record: tag, then the whole length.
void header(Bytes &b, uint16_t tag, uint16_t length) {
  // Both fields are written low byte first, whatever the byte order of the host: a length of 100
  // becomes the bytes 100, 0.
  b.push_back(uint8_t(tag));
  b.push_back(uint8_t(tag >> 8));
  b.push_back(uint8_t(length));
  b.push_back(uint8_t(length >> 8));
}

// The length counts the four header bytes too, so "abc" gives a record of length 7. It has to fit
// 16 bits, which limits the content to 65531 bytes.
Bytes record(uint16_t tag, const std::string &content) {
  Bytes b;
  header(b, tag, uint16_t(content.size() + 4));
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes &p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct Seen {
  uint16_t tag;
  std::string content;
};

// Runs the loop over bytes and collects what it hands out.
uint16_t readAll(const Bytes &b, std::vector<Seen> &seen, uint32_t *left = nullptr) {
  SRVSTREAM *s = nullptr;
  EXPECT_EQ(SrvStreamOpenMemory(&s, b.data(), b.size(), SRVSTREAM_READ), SRV_OK);
  uint16_t rc = SrvStreamReadRecords(s, kEnd, [&](const SRVRECORD &r, const uint8_t *data) -> uint16_t {
    // Copies the content, so it can be compared after the stream is closed. A record without
    // content may come with a null pointer, which must not reach the string constructor.
    seen.push_back({r.tag, data ? std::string(reinterpret_cast<const char *>(data), r.dataLength) : ""});
    return SRV_OK;
  });
  // Taken before the close, while the stream can still be asked: the bytes the loop did not
  // consume.
  if (left) *left = SrvStreamSize(s) - SrvStreamTell(s);
  SrvStreamClose(s);
  return rc;
}

} // namespace

TEST(SrvStreamRecords, WriterFramesWholeRecordsTheLoopReadsBack) {
  SRVSTREAM *w = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&w, nullptr, 0, SRVSTREAM_WRITE), SRV_OK);
  // 70000 is more than the 65535 a 16-bit length can state, so the short header built by the
  // helpers above could not frame it.
  std::string big(70000, 'x'); // long form
  ASSERT_EQ(SrvStreamWriteRecord(w, 7, std::string("abc")), SRV_OK);
  ASSERT_EQ(SrvStreamWriteRecord(w, 8, nullptr, 0), SRV_OK);
  ASSERT_EQ(SrvStreamWriteRecord(w, 9, big), SRV_OK);
  ASSERT_EQ(SrvStreamWriteRecord(w, kEnd, nullptr, 0), SRV_OK);
  // Depth 0 shows that each call closed the record it opened.
  EXPECT_EQ(SrvStreamRecordDepth(w), 0);
  const void *data = nullptr;
  size_t size = 0;
  ASSERT_EQ(SrvStreamMemoryData(w, &data, &size), SRV_OK);
  // Copied before the close, so the checks below do not depend on memory obtained from the stream.
  Bytes b(static_cast<const unsigned char *>(data), static_cast<const unsigned char *>(data) + size);
  SrvStreamClose(w);
  // Compares the first record with bytes built by hand, so a mistake shared by writer and reader
  // would still be noticed.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), record(7, "abc"));

  std::vector<Seen> seen;
  uint32_t left = 1;
  ASSERT_EQ(readAll(b, seen, &left), SRV_OK);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].tag, 7);
  EXPECT_EQ(seen[0].content, "abc");
  EXPECT_EQ(seen[1].tag, 8);
  EXPECT_EQ(seen[1].content, "");
  EXPECT_EQ(seen[2].content, big);
  EXPECT_EQ(left, 0u); // the end record is left too
}

// The loop hands out the good records before a bad one, so the number of calls shows how far it
// came. In the first case the record after the end mark stays unread: 4 header bytes and 1 of
// content give the 5 bytes left.
TEST(SrvStreamRecords, LoopStopsAtTheEndRecordAndRefusesWhatDoesNotFit) {
  Bytes overlong; // claims 100 bytes, 6 are there
  header(overlong, 5, 100);
  overlong.insert(overlong.end(), {'a', 'b'});
  // A length of 3 cannot cover the 4 header bytes. That is a bad record and not a truncated
  // stream, since the whole header is there.
  Bytes tooShort; // a length below its own header
  header(tooShort, 5, 3);
  Bytes halfHeader = {5, 0};
  struct Case {
    const char *what;
    Bytes bytes;
    uint16_t rc;
    size_t calls;
    uint32_t left; // bytes after the loop, when it succeeds
  } cases[] = {
      {"stops at the end tag; what follows stays", cat({record(1, "a"), record(kEnd, ""), record(2, "b")}),
       SRV_OK, 1, 5},
      {"end record first", cat({record(kEnd, "zz")}), SRV_OK, 0, 0},
      {"record longer than the stream", cat({record(1, "a"), overlong}), SRVERR_TRUNCATED, 1, 0},
      {"length below the header", tooShort, SRVERR_BADRECORD, 0, 0},
      {"header cut short", halfHeader, SRVERR_TRUNCATED, 0, 0},
      {"no end record", cat({record(1, "a"), record(2, "b")}), SRVERR_TRUNCATED, 2, 0},
      {"empty stream", {}, SRVERR_TRUNCATED, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Seen> seen;
    uint32_t left = 0;
    EXPECT_EQ(readAll(c.bytes, seen, &left), c.rc);
    EXPECT_EQ(seen.size(), c.calls);
    // The rest is compared on success alone; the left column says nothing about where a failed
    // loop stops.
    if (c.rc == SRV_OK) {
      EXPECT_EQ(left, c.left);
    }
  }
}

TEST(SrvStreamRecords, InsideARecordTheParentBoundsTheLoop) {
  // An inner record that runs past its parent, though the data goes on.
  Bytes inner;
  header(inner, 1, 12);
  Bytes parent;
  // The parent has 8 bytes of content, which the inner header and "pqrs" fill exactly. The inner
  // record claims 12, so it would end at offset 16 while the parent ends at 12. The trailing bytes
  // make the stream long enough, so the parent is the only limit broken and the answer is
  // SRVERR_BADRECORD, not SRVERR_TRUNCATED.
  header(parent, 0x40, 4 + 8);
  Bytes b = cat({parent, inner, {'p', 'q', 'r', 's'}, Bytes(16, 'z')});
  SRVSTREAM *s = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&s, b.data(), b.size(), SRVSTREAM_READ), SRV_OK);
  SRVRECORD outer{};
  // Enters the parent, which leaves the stream at offset 4, the start of the inner record; the
  // loop then works within the open record.
  ASSERT_EQ(SrvStreamBeginRecord(s, &outer), SRV_OK);
  int calls = 0;
  EXPECT_EQ(SrvStreamReadRecords(s, kEnd,
                                 [&](const SRVRECORD &, const uint8_t *) -> uint16_t {
                                   ++calls;
                                   return SRV_OK;
                                 }),
            SRVERR_BADRECORD);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(SrvStreamTell(s), 4u); // nothing of the inner record was taken
  SrvStreamClose(s);
}

// The loop passes the reader's own code on unchanged. It does not close the record it was in, so
// the depth stays 1 and the end record is never reached.
TEST(SrvStreamRecords, AnErrorOfTheReaderStopsTheLoopInsideItsRecord) {
  Bytes b = cat({record(1, "a"), record(2, "b"), record(kEnd, "")});
  SRVSTREAM *s = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&s, b.data(), b.size(), SRVSTREAM_READ), SRV_OK);
  std::vector<uint16_t> tags;
  EXPECT_EQ(SrvStreamReadRecords(s, kEnd,
                                 [&](const SRVRECORD &r, const uint8_t *) -> uint16_t {
                                   tags.push_back(r.tag);
                                   return r.tag == 2 ? SRVERR_BADRECORD : SRV_OK;
                                 }),
            SRVERR_BADRECORD);
  EXPECT_EQ(tags, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(SrvStreamRecordDepth(s), 1);
  SrvStreamClose(s);
}

TEST(SrvStreamRecords, EachCallNeedsTheRightKindOfStream) {
  SRVSTREAM *w = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&w, nullptr, 0, SRVSTREAM_WRITE), SRV_OK);
  // Captures nothing, so it can be passed as a plain callback with a separate user pointer, here
  // null.
  auto none = [](void *, const SRVRECORD *, const void *) -> uint16_t { return SRV_OK; };
  EXPECT_EQ(SrvStreamReadRecords(w, kEnd, none, nullptr), SRVERR_BADSTREAM);
  EXPECT_EQ(SrvStreamRecordDepth(w), 0); // no header was written by the refused read
  EXPECT_EQ(SrvStreamSize(w), 0u);
  SrvStreamClose(w);

  // One valid end record is enough for a loop to succeed, so the refusal of the read below comes
  // from the missing callback and not from the data.
  Bytes b = record(kEnd, "");
  SRVSTREAM *r = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&r, b.data(), b.size(), SRVSTREAM_READ), SRV_OK);
  EXPECT_EQ(SrvStreamWriteRecord(r, 1, "x", 1), SRVERR_BADSTREAM);
  EXPECT_EQ(SrvStreamReadRecords(r, kEnd, nullptr, nullptr), SRVERR_BADSTREAM);
  SrvStreamClose(r);
}
