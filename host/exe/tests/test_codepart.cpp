// The code part of a code file: a document's method texts written and
// read back onto a document of the same tree, objects found by name before
// number, and damaged parts refused with nothing applied.
#include "exe_fixture.h"

#include <exe.h>
#include <srv.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using exetest::World;

// Encodes the method texts of the fixture's document into bytes and applies them to a second
// document, the twin, whose objects differ in order or naming. What the twin then holds shows how
// entries find their objects. Twins stand outside the fixture's document, so each test destroys
// its own before TearDown counts the live objects.
class CodePart : public World {
 protected:
  // The bytes are copied into a vector and the executor's buffer is given back at once, so tests
  // have nothing to free.
  std::vector<uint8_t> encode(void *document) {
    uint8_t *data = nullptr;
    size_t size = 0;
    EXPECT_EQ(ExeEncodeMethodTexts(document, &data, &size), 0);
    std::vector<uint8_t> b(data, data + size);
    ExeFreeBytes(data);
    return b;
  }
  // A second document shaped like the first: two objects, named or not.
  void *twin(const char *first, const char *second) {
    void *d = Rs2CreateObject(nullptr, &docClass);
    for (const char *name : {first, second}) {
      void *o = Rs2CreateObject(nullptr, &objClass);
      // A null name leaves the object unnamed, so that it can be found only by its number.
      if (name) Rs2SetObjectName(o, name);
      Rs2InsertChild(d, o, nullptr);
    }
    return d;
  }
  // Counts from 0 in the order of insertion. There is no check for the end, so i must be below the
  // number of children.
  void *child(void *d, int i) {
    RS2OBJECT *c = Rs2Head(d)->firstChild;
    while (i-- > 0) c = c->next;
    return c;
  }
};

TEST_F(CodePart, RoundTrip) {
  Rs2SetMethodText(doc, 0, "message \"offen\"");
  Rs2SetMethodText(field, 5, "if Name = \"\" then\n  refuse\nend if\n");
  Rs2SetMethodText(field, 3, "allow");
  Rs2SetMethodText(other, 24, "Menge * Preis");
  std::vector<uint8_t> b = encode(doc);
  ASSERT_FALSE(b.empty());
  // The twin has its objects in the other order: names decide.
  void *d = twin("Ort", "Name");
  ASSERT_EQ(ExeApplyMethodTexts(d, b.data(), b.size()), 0);
  EXPECT_STREQ(Rs2GetMethodText(d, 0), "message \"offen\"");
  // Child 1 is "Name" in the twin, though it was child 0 in the source.
  EXPECT_STREQ(Rs2GetMethodText(child(d, 1), 5), "if Name = \"\" then\n  refuse\nend if\n");
  EXPECT_STREQ(Rs2GetMethodText(child(d, 1), 3), "allow");
  EXPECT_STREQ(Rs2GetMethodText(child(d, 0), 24), "Menge * Preis");
  uint16_t ids[8];
  // The ids come back in ascending order, although event 5 was set before event 3.
  EXPECT_EQ(Rs2GetMethodEvents(child(d, 1), ids, 8), 2);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], 5);
  Rs2DestroyObject(d);
}

TEST_F(CodePart, UnnamedObjectsGoByNumber) {
  // Without its name the second child can be matched only by position, and the twin's second child
  // is unnamed too.
  Rs2SetObjectName(other, nullptr);
  Rs2SetMethodText(other, 3, "refuse");
  std::vector<uint8_t> b = encode(doc);
  void *d = twin("Name", nullptr);
  ASSERT_EQ(ExeApplyMethodTexts(d, b.data(), b.size()), 0);
  EXPECT_STREQ(Rs2GetMethodText(child(d, 1), 3), "refuse");
  Rs2DestroyObject(d);
}

TEST_F(CodePart, NoMethodsNoBytesAndAnEmptyPartLoads) {
  EXPECT_TRUE(encode(doc).empty());
  EXPECT_EQ(ExeApplyMethodTexts(doc, nullptr, 0), 0) << "files written before methods were kept";
}

TEST_F(CodePart, DamageIsRefusedWithNothingApplied) {
  Rs2SetMethodText(doc, 0, "allow");
  Rs2SetMethodText(field, 5, "refuse");
  const std::vector<uint8_t> good = encode(doc);
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  // The offsets follow the layout: version at byte 8, entry count at 10, first entry at 12 with
  // its event id at 14. The last text, "refuse", takes the final 6 bytes, so the byte at size - 7
  // is the top byte of its length; 0x7F there claims over two thousand million characters.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"signature", with([](auto &b) { b[0] = 'X'; })},
      {"version", with([](auto &b) { b[8] = 9; })},
      {"cut short", with([](auto &b) { b.resize(b.size() - 1); })},
      {"trailing bytes", with([](auto &b) { b.push_back(0); })},
      {"more entries than bytes", with([](auto &b) { b[10] = 3; })},
      {"text length past the end", with([](auto &b) { b[b.size() - 7] = 0x7F; })},
      {"unknown object", with([](auto &b) {
         // the second entry names object 9 without a name the document knows
         std::vector<uint8_t> e = {9, 0, 5, 0, 1, 0, 'Q', 1, 0, 0, 0, 'x'};
         // The twelve bytes are object 9, event 5, name length 1, "Q", text length 1 and "x". The
         // count goes from 2 to 3 with them, otherwise the part would already be refused for
         // trailing bytes.
         b.insert(b.end(), e.begin(), e.end());
         b[10] = 3;
       })},
      {"event id too large", with([](auto &b) { b[14] = 200; })},
  };
  for (const Case &c : cases) {
    // A new twin for each case keeps one case's texts from showing up in the next.
    void *d = twin("Name", "Ort");
    EXPECT_EQ(ExeApplyMethodTexts(d, c.bytes.data(), c.bytes.size()), EXEERR_BADFILE) << c.what;
    // The document's text is the first entry and is intact in most cases, so applying entries
    // while still reading would leave it set here.
    EXPECT_EQ(Rs2GetMethodText(d, 0), nullptr) << c.what << ": nothing applied";
    Rs2DestroyObject(d);
  }
}

TEST_F(CodePart, TextsLiveAndDieWithTheirObjects) {
  Rs2SetMethodText(field, 5, "refuse");
  // Both calls go one past a limit: the first event id that is too large, then a text one
  // character too long.
  EXPECT_EQ(Rs2SetMethodText(field, RS2_METHOD_EVENTS, "x"), SRVERR_FAILED);
  EXPECT_EQ(Rs2SetMethodText(field, 5, std::string(RS2_METHOD_TEXT_MAX + 1, 'x').c_str()), SRVERR_FAILED);
  EXPECT_STREQ(Rs2GetMethodText(field, 5), "refuse") << "a refused text keeps the old one";
  // Taken before the clone and its change, so the later comparison shows that the document's
  // counter rose through them.
  uint32_t gen = Rs2MethodTextGeneration(doc);
  auto clone = Rs2Slot<RS2_CLONE>(objClass.parent, 5);
  void *copy = clone(field, 0, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(Rs2GetMethodText(copy, 5), "refuse") << "a clone takes the texts";
  Rs2SetMethodText(copy, 5, "allow");
  EXPECT_STREQ(Rs2GetMethodText(field, 5), "refuse") << "a copy, not shared";
  EXPECT_GT(Rs2MethodTextGeneration(doc), gen);
  Rs2DestroyObject(copy);
  EXPECT_EQ(Rs2GetMethodText(copy, 5), nullptr) << "freed with the object";
  // The document is accepted, an object inside it is not.
  EXPECT_EQ(Rs2PrepareScript(doc), 0);
  EXPECT_EQ(Rs2PrepareScript(field), SRVERR_FAILED);
  Rs2ClearMethodTexts(field);
  EXPECT_EQ(Rs2GetMethodText(field, 5), nullptr);
}

} // namespace
