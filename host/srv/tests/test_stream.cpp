// Tagged-record streams: framing, nesting, the long form, bounds of reads
// inside records, refusal of truncated or inconsistent input, and the
// all-or-nothing file write.
#include <srv.h>
#include <cvtest/files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes memoryBytes(SRVSTREAM *s) {
  const void *data = nullptr;
  size_t size = 0;
  EXPECT_EQ(SrvStreamMemoryData(s, &data, &size), SRV_OK);
  const auto *p = static_cast<const unsigned char *>(data);
  return Bytes(p, p + size);
}

SRVSTREAM *writer() {
  SRVSTREAM *s = nullptr;
  EXPECT_EQ(SrvStreamOpenMemory(&s, nullptr, 0, SRVSTREAM_WRITE), SRV_OK);
  return s;
}

SRVSTREAM *reader(const Bytes &b) {
  SRVSTREAM *s = nullptr;
  EXPECT_EQ(SrvStreamOpenMemory(&s, b.data(), b.size(), SRVSTREAM_READ), SRV_OK);
  return s;
}

void beginW(SRVSTREAM *s, uint16_t tag) {
  SRVRECORD r{};
  r.tag = tag;
  ASSERT_EQ(SrvStreamBeginRecord(s, &r), SRV_OK);
}

using cvtest::TempDir;

} // namespace

TEST(SrvStream, ShortRecordLayoutCountsItsHeader) {
  SRVSTREAM *s = writer();
  beginW(s, 0xFE01);
  Bytes content(120, 0xAB);
  ASSERT_EQ(SrvStreamWrite(s, content.data(), content.size()), SRV_OK);
  SRVRECORD done{};
  ASSERT_EQ(SrvStreamEndRecord(s, &done), SRV_OK);
  EXPECT_EQ(done.length, 124);
  EXPECT_EQ(done.longForm, 0);
  Bytes b = memoryBytes(s);
  ASSERT_EQ(b.size(), 124u);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0xFE);
  EXPECT_EQ(b[2], 124);
  EXPECT_EQ(b[3], 0);
  SrvStreamClose(s);
}

TEST(SrvStream, FormChosenAtCloseAroundTheShortLimit) {
  // Content sizes around the 16-bit limit: whole length 0xFFFF is the
  // largest short record; one byte more needs the long form.
  struct Case {
    size_t content;
    bool longForm;
  } cases[] = {{0, false}, {0xFFFF - 4, false}, {0xFFFF - 3, true}, {200000, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    SRVSTREAM *s = writer();
    beginW(s, 0x1234);
    Bytes content(c.content);
    for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7);
    ASSERT_EQ(SrvStreamWrite(s, content.data(), content.size()), SRV_OK);
    SRVRECORD done{};
    ASSERT_EQ(SrvStreamEndRecord(s, &done), SRV_OK);
    EXPECT_EQ(done.longForm != 0, c.longForm);
    Bytes b = memoryBytes(s);
    EXPECT_EQ(b.size(), c.content + (c.longForm ? 8 : 4));
    if (c.longForm) {
      EXPECT_EQ(b[2] | (b[3] << 8), 0);
      uint32_t total = b[4] | (b[5] << 8) | (b[6] << 16) | (uint32_t(b[7]) << 24);
      EXPECT_EQ(total, c.content + 8);
    }
    SrvStreamClose(s);

    SRVSTREAM *r = reader(b);
    SRVRECORD rec{};
    ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
    EXPECT_EQ(rec.tag, 0x1234);
    EXPECT_EQ(rec.dataLength, c.content);
    EXPECT_EQ(rec.longForm != 0, c.longForm);
    EXPECT_EQ(SrvStreamRecordRemaining(r), c.content);
    Bytes back(c.content);
    ASSERT_EQ(SrvStreamRead(r, back.data(), back.size()), SRV_OK);
    EXPECT_EQ(back, content);
    ASSERT_EQ(SrvStreamEndRecord(r, nullptr), SRV_OK);
    EXPECT_EQ(SrvStreamTell(r), b.size());
    SrvStreamClose(r);
  }
}

TEST(SrvStream, LongInnerRecordKeepsOuterLengthRight) {
  // An inner record that turns long grows its parent by 4 bytes; the
  // parent's length must include them.
  SRVSTREAM *s = writer();
  beginW(s, 0xFE07);
  beginW(s, 0xFF00);
  Bytes big(70000, 0x5A);
  ASSERT_EQ(SrvStreamWrite(s, big.data(), big.size()), SRV_OK);
  ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
  beginW(s, 0xFF01);
  uint16_t w = 0xBEEF;
  ASSERT_EQ(SrvStreamWrite(s, &w, 2), SRV_OK);
  ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
  SRVRECORD outer{};
  ASSERT_EQ(SrvStreamEndRecord(s, &outer), SRV_OK);
  Bytes b = memoryBytes(s);
  EXPECT_EQ(outer.totalLength, b.size());
  SrvStreamClose(s);

  SRVSTREAM *r = reader(b);
  SRVRECORD rec{};
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  EXPECT_EQ(rec.tag, 0xFE07);
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  EXPECT_EQ(rec.tag, 0xFF00);
  EXPECT_EQ(rec.dataLength, 70000u);
  ASSERT_EQ(SrvStreamEndRecord(r, nullptr), SRV_OK); // skipped unread
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  EXPECT_EQ(rec.tag, 0xFF01);
  uint16_t back = 0;
  ASSERT_EQ(SrvStreamRead(r, &back, 2), SRV_OK);
  EXPECT_EQ(back, 0xBEEF);
  ASSERT_EQ(SrvStreamEndRecord(r, nullptr), SRV_OK);
  EXPECT_EQ(SrvStreamRecordRemaining(r), 0u);
  ASSERT_EQ(SrvStreamEndRecord(r, nullptr), SRV_OK);
  EXPECT_EQ(SrvStreamRecordDepth(r), 0);
  SrvStreamClose(r);
}

TEST(SrvStream, ReadsAreBoundedByTheInnermostRecord) {
  // Outer {tag 1: inner {tag 2: 4 bytes}, 2 bytes}
  SRVSTREAM *s = writer();
  beginW(s, 1);
  beginW(s, 2);
  ASSERT_EQ(SrvStreamWrite(s, "abcd", 4), SRV_OK);
  ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
  ASSERT_EQ(SrvStreamWrite(s, "xy", 2), SRV_OK);
  ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
  Bytes b = memoryBytes(s);
  SrvStreamClose(s);

  SRVSTREAM *r = reader(b);
  SRVRECORD rec{};
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  char buf[8] = {};
  uint32_t before = SrvStreamTell(r);
  // Five bytes cross the inner record although the outer has them.
  EXPECT_EQ(SrvStreamRead(r, buf, 5), SRVERR_BADRECORD);
  EXPECT_EQ(SrvStreamTell(r), before); // nothing moved
  const void *p = nullptr;
  EXPECT_EQ(SrvStreamRecordData(r, 5, &p), SRVERR_BADRECORD);
  EXPECT_EQ(SrvStreamSeek(r, 5, SEEK_CUR), SRVERR_BADRECORD);
  SRVRECORD nested{};
  // The 4 content bytes read as a header claim 0x6463 bytes, more than the
  // parent holds.
  EXPECT_EQ(SrvStreamBeginRecord(r, &nested), SRVERR_BADRECORD);
  SrvStreamClose(r);

  r = reader(b);
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  ASSERT_EQ(SrvStreamRecordData(r, 4, &p), SRV_OK);
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  EXPECT_EQ(SrvStreamRead(r, buf, 1), SRVERR_BADRECORD);
  ASSERT_EQ(SrvStreamEndRecord(r, nullptr), SRV_OK);
  ASSERT_EQ(SrvStreamRead(r, buf, 2), SRV_OK);
  EXPECT_EQ(std::string(buf, 2), "xy");
  EXPECT_EQ(SrvStreamRead(r, buf, 1), SRVERR_TRUNCATED); // outer ends with the data
  SrvStreamClose(r);
}

TEST(SrvStream, DamagedAndTruncatedInputIsRefused) {
  struct Case {
    const char *what;
    Bytes bytes;
    uint16_t first;  // result of the first BeginRecord
    uint16_t second; // result of a nested BeginRecord (0: not tried)
  } cases[] = {
      {"header cut", {0x01, 0x00, 0x08}, SRVERR_TRUNCATED, 0},
      {"length beyond the data", {0x01, 0x00, 0x10, 0x00, 1, 2, 3, 4}, SRVERR_TRUNCATED, 0},
      {"length below the header", {0x01, 0x00, 0x03, 0x00, 9, 9}, SRVERR_BADRECORD, 0},
      {"long form cut in its dword", {0x01, 0x00, 0x00, 0x00, 0x10, 0x00}, SRVERR_TRUNCATED, 0},
      {"long form length below 8", {0x01, 0x00, 0x00, 0x00, 0x07, 0, 0, 0}, SRVERR_BADRECORD, 0},
      {"long form beyond the data", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, SRVERR_TRUNCATED, 0},
      {"child longer than its parent",
       {0x01, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x08, 0x00, 0, 0, 0, 0},
       SRV_OK,
       SRVERR_BADRECORD},
      {"empty data", {}, SRVERR_TRUNCATED, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SRVSTREAM *r = reader(c.bytes);
    SRVRECORD rec{};
    EXPECT_EQ(SrvStreamBeginRecord(r, &rec), c.first);
    if (c.first != SRV_OK) {
      EXPECT_EQ(SrvStreamTell(r), 0u);
      EXPECT_EQ(SrvStreamRecordDepth(r), 0);
    }
    if (c.second) {
      uint32_t at = SrvStreamTell(r);
      EXPECT_EQ(SrvStreamBeginRecord(r, &rec), c.second);
      EXPECT_EQ(SrvStreamTell(r), at);
      EXPECT_EQ(SrvStreamRecordDepth(r), 1);
    }
    SrvStreamClose(r);
  }
}

TEST(SrvStream, SeekAndTellInsideARecord) {
  SRVSTREAM *s = writer();
  ASSERT_EQ(SrvStreamWrite(s, "HDR!", 4), SRV_OK);
  beginW(s, 7);
  ASSERT_EQ(SrvStreamWrite(s, "0123456789", 10), SRV_OK);
  EXPECT_EQ(SrvStreamSeek(s, 0, SEEK_SET), SRVERR_BADSTREAM); // no seeks with a record open
  ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
  // Patching the top level after the records closed.
  ASSERT_EQ(SrvStreamSeek(s, 0, SEEK_SET), SRV_OK);
  ASSERT_EQ(SrvStreamWrite(s, "hdr", 3), SRV_OK);
  Bytes b = memoryBytes(s);
  EXPECT_EQ(b.size(), 18u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "hdr!");
  SrvStreamClose(s);

  SRVSTREAM *r = reader(b);
  char buf[4] = {};
  ASSERT_EQ(SrvStreamRead(r, buf, 4), SRV_OK);
  SRVRECORD rec{};
  ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
  EXPECT_EQ(SrvStreamTell(r), 8u);
  ASSERT_EQ(SrvStreamSeek(r, 3, SEEK_CUR), SRV_OK);
  ASSERT_EQ(SrvStreamRead(r, buf, 1), SRV_OK);
  EXPECT_EQ(buf[0], '3');
  ASSERT_EQ(SrvStreamSeek(r, -1, SEEK_END), SRV_OK); // end of the record
  ASSERT_EQ(SrvStreamRead(r, buf, 1), SRV_OK);
  EXPECT_EQ(buf[0], '9');
  EXPECT_EQ(SrvStreamSeek(r, 2, SEEK_SET), SRVERR_BADRECORD); // before the record's content
  ASSERT_EQ(SrvStreamSeek(r, 8, SEEK_SET), SRV_OK);
  ASSERT_EQ(SrvStreamRead(r, buf, 1), SRV_OK);
  EXPECT_EQ(buf[0], '0');
  SrvStreamClose(r);
}

TEST(SrvStream, ModelOfRandomNestedRecordsReadsBack) {
  // A reference model: a tree of records with payloads, written through the
  // stream, read back by walking the same tree, with some records skipped
  // unread. Sizes are drawn so that some records need the long form.
  struct Node {
    uint16_t tag;
    Bytes payload; // written before the children
    std::vector<Node> children;
  };
  std::mt19937 rng(12345);
  std::function<Node(int)> make = [&](int depth) {
    Node n;
    n.tag = uint16_t(rng());
    size_t len = rng() % 10 == 0 ? 60000 + rng() % 20000 : rng() % 40;
    n.payload.resize(len);
    for (auto &b : n.payload) b = uint8_t(rng());
    if (depth < 3) {
      int k = int(rng() % 4);
      for (int i = 0; i < k; ++i) n.children.push_back(make(depth + 1));
    }
    return n;
  };
  for (int round = 0; round < 8; ++round) {
    std::vector<Node> top;
    for (int i = 0; i < 3; ++i) top.push_back(make(0));

    SRVSTREAM *s = writer();
    std::function<void(const Node &)> write = [&](const Node &n) {
      beginW(s, n.tag);
      ASSERT_EQ(SrvStreamWrite(s, n.payload.data(), n.payload.size()), SRV_OK);
      for (const Node &c : n.children) write(c);
      ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
    };
    for (const Node &n : top) write(n);
    Bytes b = memoryBytes(s);
    SrvStreamClose(s);

    SRVSTREAM *r = reader(b);
    std::function<void(const Node &)> check = [&](const Node &n) {
      SRVRECORD rec{};
      ASSERT_EQ(SrvStreamBeginRecord(r, &rec), SRV_OK);
      ASSERT_EQ(rec.tag, n.tag);
      if (rng() % 5 == 0) { // skip the whole record unread
        ASSERT_EQ(SrvStreamEndRecord(r, nullptr), SRV_OK);
        return;
      }
      const void *p = nullptr;
      ASSERT_EQ(SrvStreamRecordData(r, n.payload.size(), &p), SRV_OK);
      ASSERT_TRUE(n.payload.empty() || std::memcmp(p, n.payload.data(), n.payload.size()) == 0);
      for (const Node &c : n.children) check(c);
      ASSERT_EQ(SrvStreamRecordRemaining(r), 0u);
      ASSERT_EQ(SrvStreamEndRecord(r, nullptr), SRV_OK);
    };
    for (const Node &n : top) check(n);
    EXPECT_EQ(SrvStreamTell(r), b.size());
    SRVRECORD rec{};
    EXPECT_EQ(SrvStreamBeginRecord(r, &rec), SRVERR_TRUNCATED);
    SrvStreamClose(r);
  }
}

// A save killed between its last write and its rename leaves its temporary
// file: the next save of the same file sweeps those of processes that are
// gone, keeps those of live ones (a save still running) and of other files.
TEST(SrvStream, AFileSaveSweepsTheTemporaryFilesOfDeadWriters) {
  TempDir dir;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child); // a process id that is gone
  const std::string dead = "doc.fsl.cvtmp" + std::to_string(child) + ".Ab12Cd";
  const std::string live = "doc.fsl.cvtmp" + std::to_string(::getppid()) + ".Ef34Gh";
  const std::string bare = "doc.fsl.cvtmp" + std::to_string(child); // as the code-file writer named them
  for (const std::string &name :
       {dead, bare, live, std::string("other.fsl.cvtmp") + std::to_string(child) + ".x"})
    std::ofstream(dir.file(name)) << "half";
  SRVSTREAM *s = nullptr;
  ASSERT_EQ(SrvStreamOpen(&s, nullptr, dir.file("doc.fsl").c_str(), SRVSTREAM_WRITE), SRV_OK);
  ASSERT_EQ(SrvStreamWrite(s, "NEW", 3), SRV_OK);
  ASSERT_EQ(SrvStreamClose(s), SRV_OK);
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"doc.fsl", live, "other.fsl.cvtmp" + std::to_string(child) + ".x"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(SrvStream, FileWriteReplacesTheOldFileOnlyOnSuccess) {
  TempDir dir;
  std::string path = dir.file("doc.fsl");
  {
    std::ofstream f(path, std::ios::binary);
    f << "OLD CONTENT";
  }
  auto readAll = [&]() {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };

  // A record left open at the close: refused, the old file stays.
  SRVSTREAM *s = nullptr;
  ASSERT_EQ(SrvStreamOpen(&s, nullptr, path.c_str(), SRVSTREAM_WRITE), SRV_OK);
  beginW(s, 1);
  ASSERT_EQ(SrvStreamWrite(s, "new", 3), SRV_OK);
  EXPECT_EQ(SrvStreamClose(s), SRVERR_BADRECORD);
  EXPECT_EQ(readAll(), "OLD CONTENT");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A complete write replaces it.
  ASSERT_EQ(SrvStreamOpen(&s, nullptr, path.c_str(), SRVSTREAM_WRITE), SRV_OK);
  beginW(s, 1);
  ASSERT_EQ(SrvStreamWrite(s, "new", 3), SRV_OK);
  ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
  EXPECT_EQ(SrvStreamClose(s), SRV_OK);
  EXPECT_EQ(readAll(), std::string("\x01\x00\x07\x00new", 7));

  // The new file keeps the old file's mode.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(SrvStreamOpen(&s, nullptr, path.c_str(), SRVSTREAM_WRITE), SRV_OK);
  beginW(s, 1);
  ASSERT_EQ(SrvStreamWrite(s, "new", 3), SRV_OK);
  ASSERT_EQ(SrvStreamEndRecord(s, nullptr), SRV_OK);
  ASSERT_EQ(SrvStreamClose(s), SRV_OK);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Read it back through a file stream.
  ASSERT_EQ(SrvStreamOpen(&s, nullptr, path.c_str(), SRVSTREAM_READ), SRV_OK);
  EXPECT_EQ(SrvStreamSize(s), 7u);
  SRVRECORD rec{};
  ASSERT_EQ(SrvStreamBeginRecord(s, &rec), SRV_OK);
  EXPECT_EQ(rec.dataLength, 3u);
  EXPECT_EQ(SrvStreamClose(s), SRV_OK);
}

TEST(SrvStream, OpenFailuresAndWrongModes) {
  TempDir dir;
  SRVSTREAM *s = reinterpret_cast<SRVSTREAM *>(1);
  EXPECT_EQ(SrvStreamOpen(&s, nullptr, dir.file("missing.fsl").c_str(), SRVSTREAM_READ), SRVERR_NOTFOUND);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(SrvStreamOpen(&s, nullptr, dir.file("no/such/dir/x.fsl").c_str(), SRVSTREAM_WRITE),
            SRVERR_NOTFOUND);
  EXPECT_EQ(SrvStreamOpen(&s, nullptr, dir.path().c_str(), SRVSTREAM_READ), SRVERR_ACCESS);
  EXPECT_EQ(SrvStreamOpen(&s, nullptr, "", SRVSTREAM_READ), SRVERR_BADNAME);
  EXPECT_EQ(SrvStreamOpen(&s, nullptr, "x", SRVSTREAM_READ | SRVSTREAM_WRITE), SRVERR_BADSTREAM);
  EXPECT_EQ(SrvStreamOpen(&s, nullptr, "x", 0x201), SRVERR_BADSTREAM);

  // Reading calls on a writer and writing calls on a reader are refused.
  SRVSTREAM *w = writer();
  char c;
  EXPECT_EQ(SrvStreamRead(w, &c, 1), SRVERR_BADSTREAM);
  EXPECT_EQ(SrvStreamEndRecord(w, nullptr), SRVERR_BADSTREAM); // nothing open
  SrvStreamClose(w);
  Bytes b{1, 2, 3};
  SRVSTREAM *r = reader(b);
  EXPECT_EQ(SrvStreamWrite(r, "x", 1), SRVERR_BADSTREAM);
  SrvStreamClose(r);
}

TEST(SrvStream, FormatVersionTravelsWithTheStream) {
  SRVSTREAM *s = writer();
  EXPECT_EQ(SrvStreamFormatVersion(s), 0);
  SrvStreamSetFormatVersion(s, 0x0203);
  EXPECT_EQ(SrvStreamFormatVersion(s), 0x0203);
  SrvStreamClose(s);
}
