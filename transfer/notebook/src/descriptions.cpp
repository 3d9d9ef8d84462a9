/*
 * descriptions.cpp - the object descriptions of the notebook format and the
 * handlers that run after their items.
 *
 * Each description names the object type it describes (0..366; B1 and B2
 * are bases no object type names), the description it extends, the size of
 * the decoded block and its items, in the notation:
 *
 *   Bn:o  n bytes into the block at o      W:o  a 16-bit word at o
 *   D:o   a 32-bit word at o               C:o  one byte at o
 *   L     a 16-bit length n, then n bytes passed over
 *   S:o   a 16-bit length n, then n characters stored at o with a zero
 *         byte behind them (cut to the room up to the next item; the rest
 *         is passed over)
 *   F     a flag byte; when it is non-zero, an L follows
 *   P:o   an L, then 12 bytes stored at o + 6; when the word at o + 12 is
 *         then 0xFFFE, another L follows
 *   Rn:o  n bytes stored at o (a description that only extends its block)
 *
 * An object is read by running the items of its root description first,
 * then those of each description down to its own; a description's handler
 * runs for every object whose chain holds it. The reader passes over
 * objects correctly only with exactly these values. Descriptions without
 * parent and items ("bare") are refused like a type without description.
 */
#include "cvnotebook/notebook.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace cvnotebook {

using cvsheets::Get16;
using cvsheets::Set16;
using H = ObjectHandler;

namespace {

struct DescRow {
  int type;
  int parent;
  uint16_t size;
  const char *items;
  ObjectHandler handler;
  bool bare = false;
};

// clang-format off
const DescRow kRows[] = {
    {kDescB1, kDescB2, 14, "W:10", H::None},
    {kDescB2, kDescNoParent, 10, "W:4 W:6", H::None},
    {1, kDescB2, 22, "B6:14", H::None},
    {2, kDescB2, 22, "B6:14", H::H1},
    {3, kDescB1, 56, "B8:14 W:30 W:34 W:38 B14:42", H::None},
    {9, 3, 71, "R15:56", H::None},
    {10, 18, 124, "", H::None},
    {14, 3, 81, "R25:56", H::None},
    {15, 3, 223, "R167:56", H::None},
    {18, 29, 124, "B24:100", H::None},
    {19, 150, 97, "W:73 B4:77 B4:81 B4:85 W:89", H::None},
    {20, 150, 108, "W:73 W:77 W:81 W:85 B8:89 C:103", H::None},
    {24, 149, 71, "R2:69", H::None},
    {25, 150, 90, "W:73 W:77 W:81 W:85 C:89", H::None},
    {26, 150, 98, "W:73 W:77 W:79 W:85 W:87 F C:93", H::None},
    {27, 75, 97, "", H::None},
    {28, 150, 75, "W:73", H::None},
    {29, 150, 100, "W:73 B5:79 W:94", H::H2},
    {30, 75, 158, "W:97 W:101 W:105 W:109 W:113 W:117 W:121 W:125 W:129", H::H3},
    {31, 150, 91, "P:73", H::None},
    {32, 150, 92, "C:73 P:74", H::None},
    {33, 32, 92, "", H::None},
    {34, 32, 96, "", H::H4},
    {35, 32, 92, "", H::None},
    {36, 34, 96, "", H::None},
    {38, 149, 73, "", H::None},
    {39, 34, 98, "W:96", H::None},
    {41, 150, 86, "R13:73", H::None},
    {42, 41, 96, "R10:86", H::None},
    {43, 25, 90, "", H::None},
    {44, 3, 56, "", H::None},
    {45, 150, 93, "B20:73", H::None},
    {46, 150, 91, "P:73", H::None},
    {47, 150, 149, "W:73 W:77 W:81 W:85 W:89 W:93 W:97 W:101 W:105 W:109 W:113 W:117 W:121 W:125 W:129 W:133 W:137 W:143", H::None},
    {48, 150, 208, "W:73 W:77 W:97 W:101 S:105 S:119 C:199 W:200 W:204", H::None},
    {49, 38, 73, "", H::None},
    {50, 34, 96, "", H::None},
    {51, kDescNoParent, 110, "", H::None, true},
    {55, 88, 99, "", H::None},
    {56, 153, 107, "", H::None},
    {57, 153, 107, "", H::None},
    {58, 149, 71, "R2:69", H::None},
    {59, 24, 89, "W:71 W:73 W:77 W:79 D:85", H::None},
    {60, 24, 121, "B22:71 L B8:99 L B2:113 B2:115 B4:117", H::None},
    {61, 75, 107, "", H::None},
    {62, 149, 91, "W:73 W:75 W:79", H::None},
    {63, 150, 105, "P:73 W:95 W:97 W:99 W:101", H::None},
    {65, 75, 97, "", H::None},
    {66, 32, 92, "", H::None},
    {67, 25, 90, "", H::None},
    {71, kDescNoParent, 30, "W:4 W:6 W:10 D:14 D:22 W:28", H::H5},
    {72, 150, 88, "W:73 W:77 W:81 C:85 W:86", H::None},
    {74, 26, 108, "B10:98", H::None},
    {75, 150, 97, "D:75 W:85 W:91 W:93", H::H6a},
    {76, 75, 236, "B1:97 L B62:104 B2:194 L B8:202 L B4:216", H::H6b},
    {77, kDescNoParent, 96, "", H::None, true},
    {78, kDescNoParent, 329, "", H::None, true},
    {79, 3, 82, "R26:56", H::None},
    {82, 150, 98, "P:73 W:91 W:95 C:97", H::None},
    {85, kDescNoParent, 14, "W:4 F", H::None},
    {86, 75, 97, "", H::None},
    {87, 350, 108, "", H::None},
    {88, 75, 99, "C:97", H::None},
    {89, 57, 107, "", H::None},
    {90, 75, 128, "B2:97 W:99", H::None},
    {92, kDescB2, 103, "B31:10 W:41 B8:45 L B4:75", H::None},
    {94, 92, 107, "B4:103", H::None},
    {95, 92, 109, "", H::H7},
    {96, 92, 111, "B8:103", H::H8},
    {97, 92, 123, "L", H::None},
    {98, 92, 111, "W:103", H::None},
    {99, 92, 127, "B7:103 B1:110 L L", H::H9},
    {101, 56, 107, "", H::None},
    {102, 26, 110, "", H::None},
    {103, 43, 90, "", H::None},
    {104, kDescB2, 26, "B2:18 L", H::H10},
    {105, 75, 97, "", H::None},
    {106, 90, 128, "", H::None},
    {107, 90, 136, "R8:128", H::None},
    {108, 90, 128, "", H::None},
    {109, 90, 132, "R4:128", H::None},
    {110, 90, 132, "R4:128", H::None},
    {111, 90, 132, "R4:128", H::None},
    {112, 90, 132, "R4:128", H::None},
    {113, 90, 128, "", H::None},
    {114, 90, 128, "", H::None},
    {115, 90, 128, "", H::None},
    {116, 90, 128, "", H::None},
    {117, 25, 136, "S:90", H::None},
    {118, 153, 111, "B4:107", H::None},
    {119, 75, 173, "B8:161", H::H11},
    {123, 150, 85, "W:73 W:77 W:81", H::None},
    {125, kDescB2, 10, "", H::None},
    {127, 125, 24, "B10:10 C:20 C:22", H::None},
    {140, 24, 83, "R12:71", H::None},
    {142, kDescNoParent, 85, "", H::None, true},
    {143, kDescNoParent, 89, "", H::None, true},
    {149, 3, 69, "W:56 F F C:68", H::None},
    {150, 149, 73, "W:69 W:71", H::None},
    {152, 153, 107, "", H::None},
    {153, 75, 107, "W:97 W:103 W:105", H::H12},
    {180, 1, 25, "R3:22", H::None},
    {181, kDescNoParent, 820, "", H::None, true},
    {182, 150, 87, "R14:73", H::None},
    {183, 43, 174, "S:90", H::None},
    {214, 28, 75, "", H::None},
    {316, kDescB2, 22, "B6:14", H::H13},
    {318, 72, 98, "F W:96", H::None},
    {319, 28, 89, "B4:75", H::None},
    {323, 150, 95, "B20:73", H::H6a},
    {327, 43, 188, "S:90 S:170", H::None},
    {341, 1, 106, "R84:22", H::None},
    {342, 18, 158, "L B8:140 B8:148 B2:156", H::None},
    {345, 150, 97, "R24:73", H::None},
    {346, 76, 300, "B48:238 W:286", H::None},
    {350, 20, 108, "", H::None},
    {353, 75, 152, "R55:97", H::None},
    {359, kDescNoParent, 58, "", H::None, true},
    {366, kDescB1, 28, "R14:14", H::None},
};
// clang-format on

/* Parses one description's items; aborts on a slip in the table above (the
 * tests parse every row). */
std::vector<ObjectItem> ParseItems(const DescRow &row) {
  std::vector<ObjectItem> out;
  const char *p = row.items;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    ObjectItem it{ObjectItem::Bytes, 0, 0};
    const char k = *p++;
    switch (k) {
    case 'B': it.kind = ObjectItem::Bytes; break;
    case 'R': it.kind = ObjectItem::Rest; break;
    case 'W': it.kind = ObjectItem::Word; break;
    case 'D': it.kind = ObjectItem::Dword; break;
    case 'C': it.kind = ObjectItem::Byte; break;
    case 'L': it.kind = ObjectItem::Skip; break;
    case 'S': it.kind = ObjectItem::Text; break;
    case 'F': it.kind = ObjectItem::Flag; break;
    case 'P': it.kind = ObjectItem::Picture; break;
    default: std::abort();
    }
    if (it.kind == ObjectItem::Bytes || it.kind == ObjectItem::Rest)
      it.count = uint16_t(std::strtoul(p, const_cast<char **>(&p), 10));
    if (*p == ':') {
      ++p;
      it.offset = uint16_t(std::strtoul(p, const_cast<char **>(&p), 10));
    }
    out.push_back(it);
  }
  /* A text's room ends at the next item that stores into the block, or at
   * the block's end. */
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].kind != ObjectItem::Text) continue;
    uint16_t end = row.size;
    for (size_t j = i + 1; j < out.size(); ++j)
      if (out[j].kind != ObjectItem::Skip && out[j].kind != ObjectItem::Flag &&
          out[j].offset > out[i].offset) {
        end = out[j].offset;
        break;
      }
    out[i].count = uint16_t(end - out[i].offset);
  }
  return out;
}

struct Table {
  std::vector<ObjectDesc> descs;
  std::map<int, size_t> byType;
};

const Table &TheTable() {
  static const Table t = [] {
    Table tab;
    for (const DescRow &row : kRows) {
      tab.byType[row.type] = tab.descs.size();
      tab.descs.push_back({row.type, row.parent, row.size, ParseItems(row), row.handler, row.bare});
    }
    return tab;
  }();
  return t;
}

/* The handlers' view of the block: a word, byte or dword that the table
 * guarantees lies inside it (checked again here). */
uint16_t BlockWord(const std::vector<uint8_t> &b, size_t at) {
  if (at + 2 > b.size()) throw ObjectAbort{kObjShort};
  return Get16(b.data() + at);
}

/* H6a, H6b: an attachment record may follow; it may carry an embedded item. */
void Attachment(NotebookReader &r, std::vector<uint8_t> &block, size_t flagAt) {
  if (!BlockWord(block, flagAt)) return;
  const uint16_t type = r.Word();
  const uint16_t length = r.Word();
  if (type != kNbAttachment) {
    r.Back(4);
    return;
  }
  uint8_t data[34] = {0};
  const size_t kept = length < sizeof data ? length : sizeof data;
  r.Take(data, kept);
  r.Skip(length - kept);
  if (Get16(data + 2) == 2 && Get16(data) != 0) r.SkipEmbeddedItem();
  Set16(block, flagAt, 0);
}

/* H4: a picture; a bitmap header "BM" tells its size. */
void Picture(NotebookReader &r, std::vector<uint8_t> &block) {
  if (block.size() >= 96) std::memset(block.data() + 92, 0, 4);
  const uint16_t n = r.Word();
  uint8_t name[204] = {0};
  const size_t kept = n < sizeof name ? n : sizeof name;
  r.Take(name, kept);
  r.Skip(n - kept);
  if (n != 0 && name[0] != 0) return;
  uint8_t head[14];
  r.Take(head, sizeof head);
  if (head[0] != 'B' || head[1] != 'M') return;
  const uint32_t size = cvsheets::Get32(head + 2);
  if (size < sizeof head) throw ObjectAbort{kObjShort}; /* a bitmap smaller than its own header */
  r.Skip(size - sizeof head);
}

/* H3: the settings run, then one embedded item per reference that says so. */
void Settings(NotebookReader &r) {
  std::vector<uint8_t> block;
  if (!r.ReadSettings(block)) throw ObjectAbort{kObjSettings};
  for (uint16_t off : ReferenceWordOffsets()) {
    const uint16_t v = Get16(block.data() + off);
    if (v >= kRefItemFirst && v <= kRefItemLast) r.SkipEmbeddedItem();
  }
}

} // namespace

const std::vector<ObjectDesc> &ObjectDescriptions() { return TheTable().descs; }

const ObjectDesc *FindObjectDesc(int type) {
  const Table &t = TheTable();
  auto it = t.byType.find(type);
  return it == t.byType.end() ? nullptr : &t.descs[it->second];
}

void RunObjectHandler(ObjectHandler h, NotebookReader &r, std::vector<uint8_t> &block) {
  switch (h) {
  case H::None: return;
  case H::H1:
    for (uint16_t i = 0, n = BlockWord(block, 16); i < n; ++i) r.SkipLength();
    return;
  case H::H2: r.Skip(BlockWord(block, 73)); return;
  case H::H3: Settings(r); return;
  case H::H4: Picture(r, block); return;
  case H::H5:
    if (BlockWord(block, 16)) r.SkipLength();
    if (BlockWord(block, 24)) r.SkipLength();
    BlockWord(block, 26);
    Set16(block, 18, r.Word());
    Set16(block, 26, r.Word());
    return;
  case H::H6a: Attachment(r, block, 91); return;
  case H::H6b: Attachment(r, block, 148); return;
  case H::H7: r.SkipEmbeddedItem(); return;
  case H::H8: r.Skip(r.Dword()); return;
  case H::H9:
    if (block.size() > 110 && block[110]) r.SkipEmbeddedItem();
    return;
  case H::H10: throw ObjectAbort{kObjRefused};
  case H::H11: {
    const uint32_t n = r.Dword();
    r.Skip(n);
    if (n == 2) r.Skip(r.Dword());
    return;
  }
  case H::H12: r.Skip(4u * BlockWord(block, 97)); return;
  case H::H13: r.Skip(8u * BlockWord(block, 16)); return;
  }
}

} // namespace cvnotebook
