// The stored records of a band read back: the fields they carry, the
// version-1 rule for band flag 0x08, and the refusals of records too short
// for what they claim (a short band record, a sort record whose count
// outruns it or is too large, an unknown kind); the fixup that leaves an
// index naming nothing empty; and a cloned pair that stays a pair.
#include "formtest.h"

#include "fmclipboard.h"
#include "fmreport.h"
#include "formfile.h"

#include <srv.h>

#include <vector>

using namespace formtest;

namespace {

using Bytes = std::vector<uint8_t>;

// The length field counts its own four header bytes, and both header words go out low byte first.
// Three data bytes under tag 99 become 99, 0, 7, 0 and then the data. The length is cut to 16
// bits, so data of more than 65531 bytes would not be described correctly.
Bytes record(uint16_t tag, const Bytes &data) {
  uint16_t n = static_cast<uint16_t>(data.size() + 4);
  Bytes r = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(n), uint8_t(n >> 8)};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}
// A bare header: tag 0 and length 4, the bytes record(0, {}) would give.
const Bytes kEnd = {0, 0, 4, 0};

// Only the two classes a band's load passes through are marked as met. FormObj stays at version 3
// throughout, while the stored band version varies against a current version of 2, so passing 1
// makes the band an older one than the program writes.
FMLOADVERSIONS versions(uint16_t band) {
  FMLOADVERSIONS t{};
  for (uint16_t id : {uint16_t(CID_FORMOBJ), uint16_t(CID_BAND)}) {
    t.met[id] = true;
    t.stored[id] = id == CID_BAND ? band : 3;
    t.storedReader[id] = 1;
    t.oldestRead[id] = 1;
    t.current[id] = id == CID_BAND ? 2 : 3;
  }
  return t;
}

class BandRecords : public FormFixture {
 protected:
  // Loads a band from FormObj's end record followed by the records.
  uint16_t load(FMBAND *b, const std::vector<Bytes> &records, uint16_t version = 2) {
    Bytes file = kEnd;
    for (const Bytes &r : records) file.insert(file.end(), r.begin(), r.end());
    // The band's own records need a closing end record too, apart from the one at the front that
    // closes FormObj's part.
    file.insert(file.end(), kEnd.begin(), kEnd.end());
    // The scope is given the table's address, so the table is declared first and is destroyed
    // after it.
    FMLOADVERSIONS table = versions(version);
    FmLoadVersionScope scope(&table);
    SRVSTREAM *in = nullptr;
    EXPECT_EQ(SrvStreamOpenMemory(&in, file.data(), file.size(), SRVSTREAM_READ), 0);
    // The slot is called on BandClass directly, without a document load around it. The result is
    // held back so that the stream is closed on refusals as well.
    uint16_t e = Rs2Slot<RS2_LOAD>(&BandClass, FO_load)(b, in, 1);
    SrvStreamClose(in);
    return e;
  }
  // The cast through void relies on the object's common part lying at the start of FMBAND.
  FMBAND *band() {
    return static_cast<FMBAND *>(static_cast<void *>(add(nullptr, &BandClass, 0, 0, 100, 100)));
  }
};

TEST_F(BandRecords, RecordsAndTheirRefusals) {
  const Bytes value = record(BANDREC_VALUE, {3, 0, 0, 0, 0, 0, 0, 0});
  // In a band record bytes 2 and 3 hold the flags and byte 4 the kind: {0, 0, 0x09, 0, 3, 0} gives
  // flags 0x09 and kind 3. A sort record starts with its count, followed by six bytes an entry, so
  // a count of 3 with six bytes behind it is refused, as is 0x2C, 0x01, which is 300.
  struct Case {
    const char *what;
    std::vector<Bytes> records;
    uint16_t version, result;
    uint8_t kind;
    uint16_t flags;
    uint16_t sortCount;
  } cases[] = {
      {"a report band", {record(BANDREC_BAND, {0, 0, 0x09, 0, 3, 0}), value}, 2, 0, 3, 0x09, 0},
      {"version 1 keeps 0x08 on a report band",
       {record(BANDREC_BAND, {0, 0, 0x09, 0, 3, 0})},
       1,
       0,
       3,
       0x09,
       0},
      {"version 1 drops 0x08 on a group band",
       {record(BANDREC_BAND, {0, 0, 0x09, 0, 2, 5})},
       1,
       0,
       2,
       0x01,
       0},
      {"a sort list of two",
       {record(BANDREC_BAND, {0, 0, 0, 0, 0, 0}),
        record(BANDREC_SORT, {2, 0, 1, 0, 1, 0, 1, 0, 1, 1, 2, 0, 5, 0})},
       2,
       0,
       0,
       0,
       2},
      {"a short band record", {record(BANDREC_BAND, {0, 0, 0})}, 2, FMERR_CORRUPT, 0, 0, 0},
      {"an unknown kind", {record(BANDREC_BAND, {0, 0, 0, 0, 9, 0})}, 2, FMERR_CORRUPT, 0, 0, 0},
      {"a sort count beyond the record",
       {record(BANDREC_SORT, {3, 0, 1, 0, 1, 0, 1, 0})},
       2,
       FMERR_CORRUPT,
       0,
       0,
       0},
      {"a sort count too large", {record(BANDREC_SORT, {0x2C, 0x01})}, 2, FMERR_CORRUPT, 0, 0, 0},
      {"a short value", {record(BANDREC_VALUE, {1, 2, 3})}, 2, FMERR_CORRUPT, 0, 0, 0},
      {"an unknown record is passed over", {record(99, {1, 2, 3}), value}, 2, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // A new band for each case, so that no field set by one case can satisfy the next.
    FMBAND *b = band();
    EXPECT_EQ(load(b, c.records, c.version), c.result) << c.what;
    // After a refusal the kind and flags are not compared; only the sort list must be absent.
    if (!c.result) {
      EXPECT_EQ(b->kind, c.kind) << c.what;
      EXPECT_EQ(b->bandFlags, c.flags) << c.what;
      EXPECT_EQ(b->sortList ? b->sortList->count : 0, c.sortCount) << c.what;
    } else {
      EXPECT_EQ(b->sortList, nullptr) << c.what << ": nothing half read is kept";
    }
    Rs2DestroyObject(b);
  }
}

TEST_F(BandRecords, AnIndexThatNamesNothingLeavesTheReferenceEmpty) {
  FORMMGR *r = makeDoc(&ReportClass);
  r->docFlags |= DF_REPORT;
  FMBAND *g = band();
  ASSERT_EQ(load(g, {record(BANDREC_BAND, {7, 0, 1, 0, 2, 0}), record(BANDREC_GROUP, {9, 2, 0})}), 0);
  ASSERT_EQ(Rs2InsertChild(r, g, nullptr), 0);
  void *objects[2] = {r, g};
  // With two entries, index 7 is out of range whether counting starts at 0 or at 1.
  FOFIXUPTABLE table{objects, 2};
  Rs2Slot<RS2_FIXUP>(&BandClass, FO_fixup)(g, &table);
  EXPECT_EQ(g->partner, nullptr) << "index 7 of a table of 2";
  EXPECT_EQ(g->groupLink, nullptr) << "link 9 of a document without links";
  EXPECT_EQ(g->groupKind, GK_RECORDS) << "a group without its field groups every record";
}

TEST_F(BandRecords, AClonedPairStaysAPair) {
  FORMMGR *r = makeDoc(&ReportClass);
  r->docFlags |= DF_REPORT;
  ASSERT_EQ(RMDESIGNMODE(r), 0);
  std::vector<FMBAND *> src, copies;
  for (RS2OBJECT *o = r->head.firstChild; o; o = o->next)
    src.push_back(static_cast<FMBAND *>(static_cast<void *>(o)));
  // All bands are cloned before any copy is finished, because a copy can find its partner's copy
  // only once both exist.
  for (FMBAND *b : src) {
    auto *c = static_cast<FMBAND *>(Rs2Slot<RS2_CLONE>(&BandClass, FO_clone)(b, 0, r));
    ASSERT_NE(c, nullptr);
    copies.push_back(c);
  }
  for (FMBAND *c : copies) AFTERCLONE(c, 0);
  for (size_t i = 0; i < copies.size(); ++i) {
    // Pairs lie mirrored around the middle: of five bands, copy 0 belongs to copy 4 and copy 1 to
    // copy 3, while copy 2 is its own partner.
    EXPECT_EQ(copies[i]->partner, copies[copies.size() - 1 - i]) << i;
    EXPECT_EQ(copies[i]->kind, src[i]->kind) << i;
  }
  for (FMBAND *c : copies) {
    // The pointer is cleared first, so that no band is destroyed while it still names a copy that
    // may already be gone.
    c->partner = nullptr;
    Rs2DestroyObject(c);
  }
}

} // namespace
