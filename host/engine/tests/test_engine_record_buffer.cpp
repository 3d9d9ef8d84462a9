// The record buffer as a cursor delivers it: rowToBuffer copies numbers of
// their full width directly and hands every other value to valueToField.
// Each field of a table of cases is compared with valueToField's bytes and
// the blank flag, so that the direct copy never differs from the general
// one: texts and blobs whose value is exactly as long as the field's slot
// (a text of size 3 with four bytes must still end in its terminator),
// numbers of the wrong width, blank values, a row shorter than the fields.
#include "engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kavro;

FieldSpec field(uint16_t type, uint16_t size = 0) {
  FieldSpec f;
  f.type = type;
  f.size = size;
  return f;
}

Value value(const std::string &bytes) {
  Value v;
  v.blank = false;
  v.data = bytes;
  return v;
}

std::string bytesOf(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

TEST(RecordBuffer, EveryFieldAsValueToFieldWritesIt) {
  int16_t i16 = -2;
  int32_t i32 = 123456;
  double d = 1.25;
  const struct Case {
    FieldSpec f;
    Value v;
  } cases[] = {
      {field(ENG_FLD_INT16), value(bytesOf(&i16, 2))},
      {field(ENG_FLD_INT32), value(bytesOf(&i32, 4))},
      {field(ENG_FLD_DATE), value(bytesOf(&i32, 4))},
      {field(ENG_FLD_FLOAT), value(bytesOf(&d, 8))},
      {field(ENG_FLD_INT32), value(bytesOf(&i16, 2))},  // narrower than the field
      {field(ENG_FLD_ZSTRING, 3), value("abcd")},       // as long as the slot: cut to 3, terminated
      {field(ENG_FLD_ZSTRING, 7), value("12345678")},   // the same for a slot of 8
      {field(ENG_FLD_ZSTRING, 1), value("xy")},         // and of 2
      {field(ENG_FLD_ZSTRING, 20), value("M\xFCller")}, // shorter: zeros after it
      {field(ENG_FLD_BLOB, 0), value("ABCDEFGH")},      // slot of 8: length and reserved bytes
      {field(ENG_FLD_BYTES, 4), value("wxyz")},         // bytes of the slot's width
      {field(ENG_FLD_FLOAT), Value()},                  // blank
      {field(ENG_FLD_ZSTRING, 3), Value()},             // blank text
  };
  Cursor c;
  for (const Case &k : cases) c.fields.push_back(k.f);
  c.fields.push_back(field(ENG_FLD_INT32)); // beyond the row: blank
  ASSERT_EQ(computeLayout(&c), ENGERR_NONE);
  Row row;
  for (const Case &k : cases) row.push_back(k.v);
  std::vector<uint8_t> buf(c.recordSize, 0xEE);
  rowToBuffer(&c, row, buf.data());
  for (size_t i = 0; i < c.fields.size(); ++i) {
    const FieldSlot &s = c.slots[i];
    const Value v = i < row.size() ? row[i] : Value();
    std::vector<uint8_t> want(s.length, 0xEE);
    valueToField(c.fields[i], v, want.data());
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + s.offset, buf.begin() + s.offset + s.length), want)
        << "field " << i + 1;
    EXPECT_EQ(buf[s.nullOffset], v.blank ? 1 : 0) << "field " << i + 1;
  }
  EXPECT_EQ(std::memcmp(buf.data() + c.slots[5].offset, "abc", 4), 0); // the terminator kept
}

} // namespace
