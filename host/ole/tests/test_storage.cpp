// The storages of cvole: the byte form round-trips, and the reader refuses
// every damaged form it is handed (documents and tables bring those bytes).
#include "olestorage.h"
#include "rs2ole.h"
#include "vole.h"

#include <win/le.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Builds 40 bytes: an 18-byte header and two streams of 6 + 5 bytes each. Both texts have five
// bytes, so the second stream starts at the same place whichever tag sorts first. The storage is
// freed again, leaving none alive.
std::vector<uint8_t> sample() {
  uint32_t s = VoleStorageNew();
  VoleStorageSetKind(s, VOLESTG_EMBEDDED);
  // The negative height checks the sign: it is written as the word 0xFB0A and must come back as
  // -1270.
  VoleStorageSetExtent(s, 2540, -1270);
  VoleStoragePut(s, VOLETAG_NAME, "a.txt", 5);
  VoleStoragePut(s, VOLETAG_CONTENTS, "hello", 5);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(VoleStorageBytes(s, bytes), VOLE_OK);
  VoleStorageFree(s);
  return bytes;
}

TEST(OleStorage, BytesRoundTrip) {
  auto bytes = sample();
  // Starts at 1 so the check below proves that success writes it.
  uint32_t error = 1;
  uint32_t s = VoleStorageOpen(bytes.data(), bytes.size(), &error);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(error, VOLE_OK);
  EXPECT_EQ(VoleStorageKind(s), VOLESTG_EMBEDDED);
  uint16_t w = 0;
  int16_t h = 0;
  VoleStorageExtent(s, &w, &h);
  EXPECT_EQ(w, 2540);
  EXPECT_EQ(h, -1270);
  const auto *c = VoleStorageGet(s, VOLETAG_CONTENTS);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::string(c->begin(), c->end()), "hello");
  std::vector<uint8_t> again;
  VoleStorageBytes(s, again);
  // Holds byte for byte because streams are always written in tag order.
  EXPECT_EQ(again, bytes);
  VoleStorageFree(s);
  EXPECT_EQ(VoleStorageLive(), 0);
}

// Each case damages the sample one way; every one is refused whole.
TEST(OleStorage, DamagedBytesAreRefused) {
  // Offsets follow the sample's layout. A count of 3 fails because the two streams use up all
  // bytes, leaving none for a third head. The repeated tag is made by copying the first stream's
  // tag over the second's, at header + 6 + 5.
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> damage;
  } cases[] = {
      {"empty", [](auto &b) { b.clear(); }},
      {"header cut", [](auto &b) { b.resize(VOLESTG_HEADER - 1); }},
      {"signature", [](auto &b) { b[0] = 'X'; }},
      {"version 0", [](auto &b) { CvPutLe16(b.data() + 8, 0); }},
      {"newer version", [](auto &b) { CvPutLe16(b.data() + 8, VOLESTG_VERSION + 1); }},
      {"count too large", [](auto &b) { CvPutLe16(b.data() + 16, VOLESTG_MAXSTREAMS + 1); }},
      {"count past the end", [](auto &b) { CvPutLe16(b.data() + 16, 3); }},
      {"stream length past the end", [](auto &b) { CvPutLe32(b.data() + VOLESTG_HEADER + 2, 0xFFFFFFF0u); }},
      {"last stream cut", [](auto &b) { b.pop_back(); }},
      {"bytes after the last stream", [](auto &b) { b.push_back(0); }},
      {"a tag twice",
       [](auto &b) { CvPutLe16(b.data() + VOLESTG_HEADER + 6 + 5, CvGetLe16(b.data() + VOLESTG_HEADER)); }},
  };
  for (const auto &c : cases) {
    auto bytes = sample();
    c.damage(bytes);
    // Starts at 0 so a refusal has to write the error itself.
    uint32_t error = 0;
    EXPECT_EQ(VoleStorageOpen(bytes.data(), bytes.size(), &error), 0u) << c.what;
    EXPECT_EQ(error, VOLE_E_BADSTORAGE) << c.what;
    EXPECT_NE(VoleStorageCheck(bytes.data(), bytes.size()), VOLE_OK) << c.what;
  }
  // Neither a refused open nor a check leaves a handle behind.
  EXPECT_EQ(VoleStorageLive(), 0);
}

TEST(OleStorage, RecordsCheckTheirLengthAndBytes) {
  auto bytes = sample();
  RS2VALUEBLOB *rec = nullptr;
  size_t used = 0;
  std::vector<uint8_t> stored;
  // The record form is a 4-byte length followed by the storage's bytes, 44 in all here.
  CvAppendLe32(stored, uint32_t(bytes.size()));
  stored.insert(stored.end(), bytes.begin(), bytes.end());
  ASSERT_EQ(Rs2LoadOleStorage(stored.data(), stored.size(), &used, &rec), 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(used, stored.size());
  std::vector<uint8_t> out;
  Rs2SaveOleStorage(out, rec);
  EXPECT_EQ(out, stored);
  Rs2FreeOleStorage(rec);

  // No storage: length 0.
  uint8_t none[4] = {0, 0, 0, 0};
  EXPECT_EQ(Rs2LoadOleStorage(none, 4, &used, &rec), 0);
  // rec still held the freed record's address, so this also shows that loading nothing resets it.
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(used, 4u);
  // A length past the end, and bytes that are no storage.
  EXPECT_EQ(Rs2LoadOleStorage(stored.data(), stored.size() - 1, &used, &rec), RS2ERR_READ);
  EXPECT_EQ(rec, nullptr);
  // Bytes 0 to 3 are the length, so this damages the signature's first letter. The length still
  // fits, and the refusal comes from the storage's own check.
  stored[4] = 'X';
  EXPECT_EQ(Rs2LoadOleStorage(stored.data(), stored.size(), &used, &rec), RS2ERR_READ);
  EXPECT_EQ(rec, nullptr);
  // Three bytes cannot hold even the length word.
  EXPECT_EQ(Rs2LoadOleStorage(stored.data(), 3, &used, &rec), RS2ERR_READ);
}

} // namespace
