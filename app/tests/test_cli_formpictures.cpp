// cvhost and pictures on forms: form show lists a Bitmap's properties; a
// picture file dropped on a Bitmap in form design takes its place (the
// frame fits the new picture); in form run a graphic field takes a picture
// pasted from a file or dropped on it, and the posted record keeps it,
// while a file that is no picture is refused and the old picture stays.
#include "cli_fixture.h"

#include <cstdint>
#include <string>

namespace {

// A w x h 24-bit BMP file of one grey.
std::string bmp(int w, int h, uint8_t grey) {
  auto le = [](std::string &s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += char(uint8_t(v >> (8 * i)));
  };
  uint32_t row = (uint32_t(w) * 3 + 3) / 4 * 4, bits = row * uint32_t(h);
  std::string s = "BM";
  le(s, 54 + bits, 4), le(s, 0, 4), le(s, 54, 4);
  le(s, 40, 4), le(s, uint32_t(w), 4), le(s, uint32_t(h), 4), le(s, 1, 2), le(s, 24, 2);
  for (int i = 0; i < 6; ++i) le(s, 0, 4);
  s += std::string(bits, char(grey));
  return s;
}

class FormPicturesCli : public CvhostTest {
 protected:
  // BILDER (Nr, Bild) with one record whose picture is 4 x 3, and a form on it.
  void pictureTable() {
    write("alt.bmp", bmp(4, 3, 0x40));
    ASSERT_EQ(run("table create BILDER Nr:I Bild:G --key 1").code, 0);
    write("l.txt", "Nr\tBild\n1\t@alt.bmp\n");
    ASSERT_EQ(run("table load BILDER l.txt").code, 0);
    ASSERT_EQ(run("form new f.fsl --table BILDER").code, 0);
  }
  // The size of the record's picture as table dump writes it ("W x H").
  std::string storedSize() {
    std::filesystem::remove_all(dir / "out");
    CvhostResult r = run("table dump BILDER --blob-dir out");
    if (r.code) return r.out;
    std::string png = read("out/BILDER-1-Bild.png");
    if (png.size() < 24) return "none";
    auto be = [&](int at) {
      return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
             (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    };
    return std::to_string(be(16)) + " x " + std::to_string(be(20));
  }
};

TEST_F(FormPicturesCli, FormShowListsTheBitmapsProperties) {
  write("p.bmp", bmp(4, 3, 0x80));
  ASSERT_EQ(run("form add b.fsl --class bitmap --file p.bmp").code, 0);
  CvhostResult r = run("form show b.fsl");
  ASSERT_EQ(r.code, 0) << r.out;
  size_t at = r.out.find("Bitmap \"\"");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::string part = r.out.substr(at);
  for (const char *line : {"138 = 100 (0x0064)", "206 = 13369376", "5 = 0 (0x0000)", "51 = 1", "52 = 1",
                           "57 = 0", "58 = 0", "265 = 0"})
    EXPECT_NE(part.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(part.find("88 ="), std::string::npos) << "the picture is no word to print";
}

TEST_F(FormPicturesCli, AFileDroppedOnABitmapTakesItsPlace) {
  write("p.bmp", bmp(4, 3, 0x80));
  write("neu.bmp", bmp(10, 8, 0x20));
  write("kaputt.bmp", "BM but no picture");
  ASSERT_EQ(run("form add b.fsl --class bitmap --file p.bmp --at 720,720").code, 0);
  write("s.txt", "drop \"kaputt.bmp\" on 740,740\n"
                 "drop \"neu.bmp\" on 740,740\n");
  CvhostResult r = run("form design b.fsl --script s.txt --save c.fsl");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("kaputt.bmp"), std::string::npos) << "the file that is no picture is named";
  EXPECT_NE(r.out.find("Abgelegt: neu.bmp"), std::string::npos) << r.out;
  // The frame fits the 10 x 8 picture (150 x 120 twips) with its insets.
  EXPECT_NE(r.out.find("Bitmap \"\" (720, 720, 900, 870)"), std::string::npos) << r.out;
  CvhostResult shown = run("form design c.fsl --script /dev/null");
  EXPECT_NE(shown.out.find("(720, 720, 900, 870)"), std::string::npos) << "saved with the new picture\n"
                                                                       << shown.out;
}

TEST_F(FormPicturesCli, AGraphicFieldTakesAPastedOrDroppedPictureAndKeepsIt) {
  pictureTable();
  ASSERT_EQ(storedSize(), "4 x 3");
  write("neu.bmp", bmp(10, 8, 0x20));
  write("s.txt", "key F9\nkey Tab\naction PASTE_FROM_FILE\nfile open \"neu.bmp\"\naction POST_RECORD\n");
  CvhostResult r = run("form run f.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(storedSize(), "10 x 8") << r.out;

  write("drop.bmp", bmp(7, 5, 0x60));
  write("kaputt.bmp", "BM but no picture");
  write("s.txt", "key F9\nkey Tab\ndrop \"kaputt.bmp\" on \"Bild\"\naction POST_RECORD\n");
  r = run("form run f.fsl --script s.txt");
  EXPECT_EQ(storedSize(), "10 x 8") << "a file that is no picture changes nothing\n" << r.out;
  write("s.txt", "key F9\nkey Tab\ndrop \"drop.bmp\" on \"Bild\"\naction POST_RECORD\n");
  r = run("form run f.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Abgelegt: drop.bmp"), std::string::npos) << r.out;
  EXPECT_EQ(storedSize(), "7 x 5") << r.out;
}

} // namespace
