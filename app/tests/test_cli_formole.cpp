// cvhost and OLE objects: form add --class ole embeds a picture and a text
// document that another run draws from the saved form (the PNG shows the
// picture); a file that cannot be embedded leaves the form unsaved; an OLE
// field of a table takes a file through table edit, a run script runs its
// verbs and pastes the OLE clipboard's file into it.
#include "cli_fixture.h"

#include <srvbitmap.h>

namespace {

class FormOleCli : public CvhostTest {
 protected:
  // A 40 x 30 picture: red on the left, blue on the right.
  void halves(const std::string &name) {
    const int w = 40, h = 30;
    uint32_t row = (uint32_t(w) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> dib(40 + size_t(row) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) dib[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40), put32(4, w), put32(8, uint32_t(-h));
    dib[12] = 1, dib[14] = 24;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t *p = &dib[40 + size_t(y) * row + size_t(x) * 3];
        p[0] = x < w / 2 ? 0x20 : 0xC0, p[2] = x < w / 2 ? 0xC0 : 0x20; // blue, red
      }
    SRVBITMAP b;
    SrvBitmapInit(&b);
    ASSERT_EQ(SrvBitmapSetDIB(&b, dib.data(), dib.size()), 0);
    ASSERT_EQ(SrvBitmapSaveFile(&b, (dir / name).c_str()), 0);
    SrvBitmapClear(&b);
  }
  uint32_t pixel(const std::string &png, int x, int y) {
    SRVBITMAP b;
    SrvBitmapInit(&b);
    EXPECT_EQ(SrvBitmapLoadFile(&b, (dir / png).c_str()), 0);
    uint32_t c = SrvBitmapPixel(&b, x, y);
    SrvBitmapClear(&b);
    return c;
  }
};

TEST_F(FormOleCli, EmbeddedObjectsAreDrawnByAnotherRun) {
  halves("bild.png");
  write("notiz.txt", "Erste Zeile\nZweite Zeile\n");
  CvhostResult r = run("form add o.fsl --class ole --file bild.png --at 0,0 --size 1500,1500 --name Bild");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("OLE-Objekt hinzugefügt: bild.png (Bild, eingebettet)"), std::string::npos) << r.out;
  r = run("form add o.fsl --class ole --file notiz.txt --at 3000,0 --size 2880,1440 --name Notiz");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("(Text, eingebettet)"), std::string::npos) << r.out;
  std::filesystem::remove(dir / "bild.png"); // embedded: the form needs the file no more
  r = run("form render o.fsl --png o.png");
  ASSERT_EQ(r.code, 0) << r.out;
  // The object fills 100 x 100 pixels at the top-left corner: red, then
  // blue (SrvBitmapPixel answers 0xRRGGBB).
  EXPECT_EQ(pixel("o.png", 20, 50), 0xC00020u);
  EXPECT_EQ(pixel("o.png", 80, 50), 0x2000C0u);
}

TEST_F(FormOleCli, AFileThatCannotBeEmbeddedLeavesTheFormUnsaved) {
  write("notiz.txt", "x\n");
  ASSERT_EQ(run("form add o.fsl --class ole --file notiz.txt").code, 0);
  std::string before = read("o.fsl");
  CvhostResult r = run("form add o.fsl --class ole --file fehlt.png");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("0x812E"), std::string::npos) << r.out;
  EXPECT_EQ(read("o.fsl"), before);
  write("kaputt.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_EQ(run("form add o.fsl --class ole --file kaputt.png").code, 1)
      << "a picture that cannot be decoded";
  EXPECT_EQ(read("o.fsl"), before);
}

TEST_F(FormOleCli, AnOleFieldTakesAFileRunsItsVerbsAndPastes) {
  halves("bild.png");
  write("notiz.txt", "Notiz\n");
  ASSERT_EQ(run("table create OBJEKTE Nr:I Objekt:O --key 1").code, 0);
  write("o.tsv", "Nr\n1\n");
  ASSERT_EQ(run("table load OBJEKTE o.tsv").code, 0);
  CvhostResult r = run("table edit OBJEKTE --key 1 --set Objekt=@bild.png");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(run("table edit OBJEKTE --key 1 --set Objekt=@fehlt.png").code, 1);
  ASSERT_EQ(run("form new o.fsl --table OBJEKTE").code, 0);
  write("verbs.txt", "key Tab\ncommand 165\ncommand 166\n");
  r = run("form run o.fsl --script verbs.txt");
  EXPECT_NE(r.out.find("OLE: verb show: Bild bild.png"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0x8408"), std::string::npos) << "editing needs edit mode\n" << r.out;
  EXPECT_EQ(r.out.find("verb edit"), std::string::npos) << r.out;
  write("paste.txt", "key Tab\nkey F9\naction PASTE\n");
  r = run("form run o.fsl --script paste.txt --ole-clipboard notiz.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  r = run("form run o.fsl --script verbs.txt");
  EXPECT_NE(r.out.find("OLE: verb show: Text notiz.txt"), std::string::npos) << "the pasted object\n"
                                                                             << r.out;
}

} // namespace
