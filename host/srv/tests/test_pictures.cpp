// Pictures of field values: each element kind completes or refuses a text
// (a table of cases), malformed pictures refuse every text, and a picture
// that would take the matcher too long is answered rather than hanging.
#include <srv.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct PictureCase {
  const char *picture;
  const char *text;
  int result; // length of the completed text, or the refusal
  const char *out;
};

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, CompletesOrRefuses) {
  char out[SRV_PICTURE_MAX];
  const PictureCase &c = GetParam();
  EXPECT_EQ(SrvApplyPicture(nullptr, c.picture, out, c.text, 9, 1), c.result) << c.picture << " / " << c.text;
  EXPECT_STREQ(out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, Pictures,
    ::testing::Values(PictureCase{"###", "123", 3, "123"}, PictureCase{"###", "12a", SRV_PICTURE_BADCHAR, ""},
                      PictureCase{"###", "12", SRV_PICTURE_INCOMPLETE, ""},
                      PictureCase{"###", "1234", SRV_PICTURE_BADCHAR, ""},
                      PictureCase{"&??", "abc", 3, "Abc"}, PictureCase{"???", "a1c", SRV_PICTURE_BADCHAR, ""},
                      PictureCase{"!!", "\xE4x", 2, "\xC4X"}, // 1252 letters change case too
                      PictureCase{"@@", "%1", 2, "%1"},
                      // Literals the text leaves out are filled in, typed ones are taken.
                      PictureCase{"##/##", "1231", 5, "12/31"}, PictureCase{"##/##", "12/31", 5, "12/31"},
                      PictureCase{"(###)", "123", 5, "(123)"}, PictureCase{";#", "#", 1, "#"},
                      // Optional parts, alternatives and repetitions; an alternative of
                      // literals is completed from its first letters.
                      PictureCase{"###[-##]", "123", 3, "123"}, PictureCase{"###[-##]", "12345", 6, "123-45"},
                      PictureCase{"{Ja,Nein}", "n", 4, "Nein"}, PictureCase{"{Ja,Nein}", "nein", 4, "Nein"},
                      PictureCase{"{Ja,Nein}", "x", SRV_PICTURE_BADCHAR, ""},
                      PictureCase{"*3#", "123", 3, "123"},
                      PictureCase{"*3#", "12", SRV_PICTURE_INCOMPLETE, ""},
                      PictureCase{"&*?", "m\xFCller", 6, "M\xFCller"}, PictureCase{"*#", "", 0, ""},
                      PictureCase{"*{#,-}", "1-2", 3, "1-2"}));

INSTANTIATE_TEST_SUITE_P(Malformed, Pictures,
                         ::testing::Values(PictureCase{"[##", "12", SRV_PICTURE_BADCHAR, ""},
                                           PictureCase{"{a,b", "a", SRV_PICTURE_BADCHAR, ""},
                                           PictureCase{"##]", "12", SRV_PICTURE_BADCHAR, ""},
                                           PictureCase{"#;", "1", SRV_PICTURE_BADCHAR, ""},
                                           PictureCase{"*", "1", SRV_PICTURE_BADCHAR, ""}));

TEST(PictureLimits, LongTextsAndSearchesAreAnswered) {
  char out[SRV_PICTURE_MAX];
  std::string many(SRV_PICTURE_MAX, '1');
  EXPECT_EQ(SrvApplyPicture(nullptr, "*#", out, many.c_str(), 9, 1), SRV_PICTURE_BADCHAR)
      << "longer than a field";
  // Nested repetitions over a text that finally fails: many ways to try.
  std::string text(60, '1');
  text += 'x';
  EXPECT_EQ(SrvApplyPicture(nullptr, "*{*#,*#}", out, text.c_str(), 9, 1), SRV_PICTURE_BADCHAR);
  EXPECT_EQ(SrvApplyPicture(nullptr, nullptr, out, "1", 9, 1), SRV_PICTURE_BADCHAR);
}

TEST(BinaryBlobs, OnlyBinarySubtypesCount) {
  EXPECT_TRUE(SrvIsBinaryBlobField(3, 23));
  EXPECT_TRUE(SrvIsBinaryBlobField(3, 28));
  EXPECT_FALSE(SrvIsBinaryBlobField(3, 22));
  EXPECT_FALSE(SrvIsBinaryBlobField(9, 23));
}

} // namespace
