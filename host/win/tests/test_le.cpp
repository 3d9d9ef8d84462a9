// Byte order of stored words and dwords: in place and appended, to bytes and
// to text buffers (whose char may be signed), and high bytes that must not
// sign-extend when read back.
#include <win/le.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CvLe, WordsAndDwordsRoundTripLowByteFirst) {
  const uint32_t values[] = {0, 0x12345678u, 0x80FF7F01u, 0xFFFFFFFFu};
  for (uint32_t v : values) {
    SCOPED_TRACE(v);
    uint8_t place[4] = {};
    CvPutLe32(place, v);
    EXPECT_EQ(place[0], uint8_t(v));
    EXPECT_EQ(place[3], uint8_t(v >> 24));
    EXPECT_EQ(CvGetLe32(place), v);
    CvPutLe16(place, uint16_t(v));
    EXPECT_EQ(CvGetLe16(place), uint16_t(v));

    std::vector<uint8_t> bytes;
    std::string text;
    CvAppendLe16(bytes, uint16_t(v >> 16));
    CvAppendLe32(bytes, v);
    CvAppendLe16(text, uint16_t(v >> 16));
    CvAppendLe32(text, v);
    ASSERT_EQ(bytes.size(), 6u);
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(CvGetLe16(bytes.data()), uint16_t(v >> 16));
    EXPECT_EQ(CvGetLe32(bytes.data() + 2), v);
    EXPECT_EQ(CvGetLe16(text.data()), uint16_t(v >> 16));
    EXPECT_EQ(CvGetLe32(text.data() + 2), v);
  }
}
