// The notebook record reader and the object reader: objects read by their
// descriptions whatever their record's length says, the records read by
// length, the handlers that pass over embedded data, the settings run, the
// failures that unwind to the entry point, and the description table
// itself.
#include "nb_fixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace cvnotebook;
using namespace nbfix;

namespace {

/* The types of the records read, 0 for objects and passed-over records;
 * "!" and the status when a read failed before the end. */
std::string Types(const Bytes &b) {
  NotebookReader r(b);
  NbRecord rec;
  std::string s;
  while (r.Read(rec)) s += std::to_string(rec.type) + (rec.skipped ? "s" : "") + " ";
  if (r.status()) s += "!" + std::to_string(r.status());
  return s;
}

/* The bytes of the common chain B2, B1, 3, 149, 150 with every flag and
 * length zero: 4 + 2 + 28 + 5 + 4 bytes. */
Bytes Base150() { return Zeros(43); }

/* A type-30 object (chain ... 150, 75, 30) followed by its settings run. */
Bytes SettingsObject(const Bytes &run) { return Cat({ObjHead(30), Base150(), Zeros(10), Zeros(18), run}); }

/* Record 730 holding a block whose only non-zero bytes are the given
 * reference words, LZW-coded with literal codes (a clear every 200 codes
 * keeps the width at 9 bits). */
Bytes SettingsData(std::initializer_list<std::pair<uint16_t, uint16_t>> words) {
  Bytes plain(kSettingsSize - 1, 0);
  for (auto [off, v] : words) cvsheets::Set16(plain, off, v);
  Bytes out;
  uint32_t acc = 0;
  unsigned bits = 0;
  auto put = [&](unsigned code) {
    acc = (acc << 9) | code;
    bits += 9;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
    acc &= (1u << bits) - 1;
  };
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i % 200 == 0) put(kLzwClear);
    put(plain[i]);
  }
  put(kLzwEnd);
  if (bits) out.push_back(uint8_t(acc << (8 - bits)));
  return Rec(kNbSettingsData, out);
}

Bytes RefEntry(unsigned present, unsigned kind, unsigned half, unsigned index) {
  Bytes e = W({present, kind, half, index});
  e.resize(kReferenceEntrySize, 0);
  return e;
}

} // namespace

TEST(NbReader, ObjectsTakeWhatTheirDescriptionSays) {
  /* Type 1: B2 (4 bytes), B6:14 with the word at block offset 16 = 3, then
   * 2 x 3 further bytes; the record's length (2) is not used. */
  Bytes type1 = Cat({ObjHead(1), Zeros(4), Bytes{0, 0, 3, 0, 0, 0}, Bytes(6, 0xEE)});
  /* Type 34, a picture: the chain up to 32 (C:73, P:74 with an empty L),
   * then H4: an empty name and a bitmap header "BM" of size 14 + 5. */
  Bytes bmp{'B', 'M', 19, 0, 0, 0};
  bmp.resize(14, 0);
  Bytes type34 = Cat({ObjHead(34), Base150(), Zeros(1), Zeros(2), Zeros(12), W({0}), bmp, Bytes(5, 0xEE)});
  /* Type 48 with a text longer than its 14-byte room: cut, the rest
   * passed over. */
  Bytes text(200, 'x');
  Bytes type48 = Cat({ObjHead(48), Base150(), Zeros(8), W({200}), text, W({0}), Zeros(1 + 2 + 2)});
  /* Type 2 (H1): the word at block offset 16 says how many L follow. */
  Bytes type2 = Cat({ObjHead(2), Zeros(4), Bytes{0, 0, 2, 0, 0, 0}, W({3}), Bytes(3, 1), W({0})});

  struct Case {
    const char *what;
    Bytes object;
  };
  const Case cases[] = {{"type 1 with its tail", type1},
                        {"picture with a bitmap", type34},
                        {"text cut to its room", type48},
                        {"type 2 with two skipped areas", type2}};
  for (const Case &c : cases) {
    Bytes file = Cat({Bof(), Object(803, c.object, 2), Int(0, 0, 0, 7), Eof()});
    EXPECT_EQ(Types(file), "0 0 13 1 ") << c.what;
  }
}

TEST(NbReader, ObjectEndingInsideItsRecordGoesOnAtTheRecordsEnd) {
  /* Eight bytes the description does not know, shaped like a record header
   * with a large length, must not be read as one. */
  Bytes object = Cat({ObjHead(2), Zeros(10), W({24, 0x2002, 0x094D, 0x2FCF})});
  Bytes file = Cat({Bof(), Object(803, object, unsigned(object.size())), Int(0, 0, 0, 7), Eof()});
  EXPECT_EQ(Types(file), "0 0 13 1 ");
}

TEST(NbReader, RecordsReadByTheirLength) {
  /* Object type 2 has a description, but 901 and 902 are ordinary records;
   * 803 with object type 0, or a type without description or a bare one,
   * is read by its length too. */
  Bytes obj2 = Cat({ObjHead(2), Zeros(10)});
  for (uint16_t rt : {901, 902})
    EXPECT_EQ(Types(Cat({Bof(), Rec(rt, obj2), Eof()})), "0 " + std::to_string(rt) + " 1 ") << rt;
  for (uint16_t ot : {0, 5, 51, 359, 367, 0x8C00})
    EXPECT_EQ(Types(Cat({Bof(), Rec(803, Cat({W({ot, 4}), Zeros(6)})), Eof()})), "0 803 1 ") << ot;
  /* Longer than 2080 bytes: passed over as type 0. */
  EXPECT_EQ(Types(Cat({Bof(), Rec(300, Zeros(2081)), Rec(300, Zeros(2080)), Eof()})), "0 0s 300 1 ");
  /* Data running past the end: passed over, then the end. */
  Bytes cut = Cat({Bof(), W({300, 50}), Zeros(10)});
  EXPECT_EQ(Types(cut), "0 0s ");
}

TEST(NbReader, FailuresUnwindToTheEntryPoint) {
  struct Case {
    const char *what;
    Bytes object;
    uint16_t code;
  };
  const Case cases[] = {
      {"type 104 is refused", Cat({ObjHead(104), Zeros(4 + 2 + 2), Zeros(20)}), kObjRefused},
      {"an object cut short", Cat({ObjHead(30), Zeros(20)}), kObjShort},
      {"a skip past the end", Cat({ObjHead(2), Zeros(4), Bytes{0, 0, 1, 0, 0, 0}, W({500})}), kObjShort},
      {"H8 count past the end",
       Cat({ObjHead(96), Zeros(4), Zeros(31 + 2 + 8), W({0}), Zeros(4 + 8), Bytes{0xFF, 0xFF, 0xFF, 0x7F}}),
       kObjShort},
      {"a bitmap smaller than its header",
       Cat({ObjHead(34), Base150(), Zeros(15), W({0}), Bytes{'B', 'M', 3, 0, 0, 0}, Zeros(8)}), kObjShort},
      {"settings without their end", SettingsObject(Rec(500, Zeros(4))), kObjSettings},
  };
  for (const Case &c : cases) {
    Bytes file = Cat({Bof(), Object(803, c.object, 0), Eof()});
    NotebookReader r(file);
    NbRecord rec;
    ASSERT_TRUE(r.Read(rec)) << c.what;
    EXPECT_FALSE(r.Read(rec)) << c.what;
    EXPECT_EQ(r.status(), c.code) << c.what;
    EXPECT_EQ(rec.type, 0) << c.what;
  }
}

TEST(NbReader, SettingsPassOverTheItemsTheirReferencesName) {
  const uint16_t firstRef = ReferenceWordOffsets()[0], lastRef = ReferenceWordOffsets()[kReferenceWords - 1];
  const Bytes item = Embedded(2, 1, Bytes(9, 0xEE));
  const Bytes second(5, 0xEE);
  const Bytes twoPart = Embedded(3, 1, Bytes(2, 0xEE), &second);
  const Bytes end = Rec(kNbSettingsEnd, {});
  struct Case {
    const char *what;
    Bytes run; /* the settings run and the items behind it */
  };
  const Case cases[] = {
      {"no 730: references stay 0, 731 passed over by its length",
       Cat({Rec(kNbSettingsRefs, RefEntry(1, 2, 0, 0)), Rec(600, Zeros(3)), end})},
      {"one reference of 0x1000: one item", Cat({SettingsData({{firstRef, 0x1000}}), end, item})},
      {"references at both ends: two items, one of two parts",
       Cat({SettingsData({{firstRef, 0x2FFF}, {lastRef, 0x1FFF}}), end, item, twoPart})},
      {"an item of two bytes without bit 0 has one part",
       Cat({SettingsData({{firstRef, 0x1000}}), end, Embedded(2, 1, Bytes(2, 0xEE))})},
      {"values outside 0x1000..0x2FFF name no item",
       Cat({SettingsData({{firstRef, 0x0FFF}, {lastRef, 0x3000}}), end})},
      {"731 rewrites the words above 6: flag 0 clears, kind 2 names an item",
       Cat({SettingsData({{firstRef, 7}, {lastRef, 0x1000}}),
            Rec(kNbSettingsRefs, Cat({RefEntry(0, 2, 0, 0), RefEntry(1, 2, 1, 5)})), end, item})},
      {"731 with fewer entries than words leaves the rest",
       Cat({SettingsData({{firstRef, 0x1000}, {lastRef, 0x1000}}), Rec(kNbSettingsRefs, RefEntry(0, 0, 0, 0)),
            end, item})},
  };
  for (const Case &c : cases) {
    Bytes file = Cat({Bof(), Object(803, SettingsObject(c.run), 0), Int(0, 0, 0, 1), Eof()});
    EXPECT_EQ(Types(file), "0 0 13 1 ") << c.what;
  }
}

TEST(NbReader, ReferenceValues) {
  struct Case {
    unsigned present, kind, half, index;
    uint16_t value;
  };
  const Case cases[] = {{0, 2, 0, 5, 0},          {1, 1, 0, 5, 0},           {1, 2, 0, 5, 0x1005},
                        {1, 2, 1, 5, 0x2005},     {1, 2, 0, 0x1000, 0x1000}, {1, 2, 0, 0xFFFF, 0x0FFF},
                        {1, 2, 2, 0x0FFF, 0x1FFF}};
  for (const Case &c : cases) {
    Bytes e = RefEntry(c.present, c.kind, c.half, c.index);
    EXPECT_EQ(ReferenceValue(e.data()), c.value)
        << c.present << " " << c.kind << " " << c.half << " " << c.index;
  }
}

TEST(NbReader, AttachmentRecordsOfTheObjectHandlers) {
  /* Type 75 (H6a, flag word at 91 = 1): a 740 record follows; with its
   * words (1, 2) it carries an embedded item. Another record type after it
   * is left for the record reader. */
  auto obj75 = [](const Bytes &after) {
    return Cat({ObjHead(75), Base150(), Zeros(4 + 2), W({1}), Zeros(2), after});
  };
  Bytes att = Rec(kNbAttachment, Cat({W({1, 2}), Zeros(40)})); /* longer than its 34-byte area */
  Bytes file = Cat({Bof(), Object(803, obj75(Cat({att, Embedded(2, 1, Bytes(3, 0xEE))})), 0), Eof()});
  EXPECT_EQ(Types(file), "0 0 1 ");
  file = Cat({Bof(), Object(803, obj75(Int(0, 0, 0, 1)), 0), Eof()});
  EXPECT_EQ(Types(file), "0 0 13 1 ");
}

TEST(NbReader, DescriptionTableHoldsTogether) {
  std::set<int> seen;
  for (const ObjectDesc &d : ObjectDescriptions()) {
    SCOPED_TRACE(d.type);
    EXPECT_TRUE(seen.insert(d.type).second);
    if (d.bare) {
      EXPECT_EQ(d.parent, kDescNoParent);
      EXPECT_TRUE(d.items.empty());
      continue;
    }
    const ObjectDesc *parent = d.parent == kDescNoParent ? nullptr : FindObjectDesc(d.parent);
    if (d.parent != kDescNoParent) {
      ASSERT_NE(parent, nullptr);
      EXPECT_GE(d.size, parent->size);
    }
    unsigned levels = 1;
    for (const ObjectDesc *p = parent; p;
         p = p->parent == kDescNoParent ? nullptr : FindObjectDesc(p->parent))
      ASSERT_LE(++levels, kMaxDescLevels);
    for (const ObjectItem &it : d.items) {
      size_t end = it.offset;
      switch (it.kind) {
      case ObjectItem::Bytes: end += it.count; break;
      case ObjectItem::Rest:
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(it.offset, parent->size);
        EXPECT_EQ(it.offset + it.count, d.size);
        end += it.count;
        break;
      case ObjectItem::Word: end += 2; break;
      case ObjectItem::Dword: end += 4; break;
      case ObjectItem::Byte: end += 1; break;
      case ObjectItem::Text: end += it.count; break;
      case ObjectItem::Picture: end += 18; break;
      default: break;
      }
      EXPECT_LE(end, d.size) << "item at " << it.offset;
    }
  }
  EXPECT_EQ(seen.size(), 119u);
  EXPECT_EQ(FindObjectDesc(104)->handler, ObjectHandler::H10);
}
