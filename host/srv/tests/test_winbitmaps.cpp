// Picture objects: DIBs of every depth through each of their forms (stream,
// global block, device bitmap, clipboard, each picture-file format) come
// back with the same pixels; DIBs and files that lie about themselves are
// refused and leave the old picture; binary objects; drawing at a zoom.
#include <srvbitmap.h>
#include <windows.h>

#include <cvtest/files.h>
#include <cvtest/peers.h>
#include <gtest/gtest.h>
#include <win/le.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A w x h DIB of `bits` depth whose pixel (x, y) takes colour index
// (x + 2y) mod the table's size; 24 bits take a colour made from x and y.
std::vector<uint8_t> makeDib(int bits, int w, int h) {
  // 2, 16 or 256 table entries for 1, 4 and 8 bits; a 24-bit DIB has no table.
  uint32_t colours = bits == 24 ? 0 : 1u << bits;
  // Rows are padded to whole 32-bit units. For 13 pixels: 1 bit gives (13 + 31) / 32 = 1 unit or 4
  // bytes, 4 bits give 8 bytes, 8 bits give 16 and 24 bits give 40.
  uint32_t row = (uint32_t(w) * bits + 31) / 32 * 4;
  // Header, table and rows lie in one zeroed block. Header fields not set below stay 0, which
  // means uncompressed and a full colour table, and the zeroed rows let the pixels be ORed in.
  std::vector<uint8_t> d(40 + colours * 4 + row * h, 0);
  CvPutLe32(&d[0], 40);
  CvPutLe32(&d[4], w);
  CvPutLe32(&d[8], h);
  CvPutLe16(&d[12], 1);
  CvPutLe16(&d[14], uint16_t(bits));
  // Table entries are stored blue, green, red, unused. Since 37 is odd, i * 37 modulo 256 differs
  // for all 256 indexes, so a pixel with the wrong index cannot show the right colour.
  for (uint32_t i = 0; i < colours; ++i) {
    d[40 + i * 4] = uint8_t(i * 37), d[41 + i * 4] = uint8_t(255 - i * 11), d[42 + i * 4] = uint8_t(i * 73);
  }
  uint8_t *rows = &d[40 + colours * 4];
  for (int y = 0; y < h; ++y) {
    // DIB rows are stored bottom up: picture row 0 is the last row in memory.
    uint8_t *r = rows + (h - 1 - y) * row;
    for (int x = 0; x < w; ++x) {
      uint32_t index = colours ? (x + 2 * y) % colours : 0;
      switch (bits) {
      // The leftmost pixel sits in the highest bit: x = 0 shifts by 7, x = 7 by 0.
      case 1: r[x / 8] |= uint8_t(index << (7 - x % 8)); break;
      // Two pixels share a byte, the even x in the high half.
      case 4: r[x / 2] |= uint8_t(index << (x % 2 ? 0 : 4)); break;
      case 8: r[x] = uint8_t(index); break;
      default:
        // Red falls by 9 per column and green rises by 60 per row, so in the 13 x 5 picture no two
        // pixels are alike and a shifted or flipped picture is noticed.
        r[x * 3] = uint8_t(x * 40), r[x * 3 + 1] = uint8_t(y * 60), r[x * 3 + 2] = uint8_t(200 - x * 9);
      }
    }
  }
  return d;
}

// A 24-bit DIB of w x h colours, top row first.
std::vector<uint8_t> dibOf(int w, int h, const std::vector<uint32_t> &colours) {
  // makeDib supplies the header and the size; its pixels are all overwritten below.
  auto d = makeDib(24, w, h);
  uint32_t row = (uint32_t(w) * 24 + 31) / 32 * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t *p = &d[40 + (h - 1 - y) * row + x * 3];
      uint32_t c = colours[y * w + x];
      // Colours are 0xRRGGBB, as SrvBitmapPixel returns them, so the low byte, blue, goes first
      // into the DIB.
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  return d;
}

// Clears the bitmap when the scope ends, which also covers a test that leaves early through a
// failed ASSERT.
struct Picture {
  SRVBITMAP b;
  Picture() { SrvBitmapInit(&b); }
  ~Picture() { SrvBitmapClear(&b); }
};

// Compares a and b channel by channel, with tolerance as the largest allowed difference; 0 asks
// for equal pixels. A failed ASSERT leaves this helper but not the test that called it.
void expectSamePixels(const SRVBITMAP &a, const SRVBITMAP &b, int tolerance, const std::string &what) {
  ASSERT_FALSE(SrvBitmapIsEmpty(&b)) << what;
  ASSERT_EQ(a.width, b.width) << what;
  ASSERT_EQ(a.height, b.height) << what;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      uint32_t p = SrvBitmapPixel(&a, x, y), q = SrvBitmapPixel(&b, x, y);
      for (int shift : {0, 8, 16}) {
        // The shift binds tighter than the mask, so this takes one byte of each colour. The int
        // casts let the difference go negative before abs.
        int d = int(p >> shift & 255) - int(q >> shift & 255);
        ASSERT_LE(std::abs(d), tolerance) << what << " pixel " << x << "," << y;
      }
    }
}

class Bitmaps : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // 13 pixels fill no row exactly at any of the four depths: a 24-bit row has 39 bytes of pixels
    // in 40, an 8-bit row 13 in 16. Code that forgets the row padding therefore fails here.
    auto dib = makeDib(GetParam(), 13, 5);
    ASSERT_EQ(SrvBitmapSetDIB(&pic_.b, dib.data(), dib.size()), 0);
  }
  std::string name(const char *what) { return std::to_string(GetParam()) + " bits, " + what; }
  Picture pic_;
  cvtest::TempDir dir_;
};

TEST_P(Bitmaps, StreamAndGlobalBlockKeepEveryByte) {
  SRVSTREAM *s = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&s, nullptr, 0, SRVSTREAM_WRITE), 0);
  ASSERT_EQ(SrvBitmapWriteDIB(&pic_.b, s), 0);
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(s, &data, &size);
  SRVSTREAM *r = nullptr;
  // The reader is opened on the writer's own buffer, so the writer is closed last.
  ASSERT_EQ(SrvStreamOpenMemory(&r, data, size, SRVSTREAM_READ), 0);
  Picture back;
  EXPECT_EQ(SrvBitmapReadDIB(&back.b, r), 0);
  EXPECT_EQ(SrvStreamTell(r), size) << "the read stops at the DIB's end";
  SrvStreamClose(r);
  SrvStreamClose(s);
  // Must hold before the memcmp, which would otherwise read beyond the shorter DIB.
  ASSERT_EQ(back.b.dibSize, pic_.b.dibSize);
  EXPECT_EQ(std::memcmp(back.b.dib, pic_.b.dib, back.b.dibSize), 0);

  HGLOBAL g = SrvBitmapToDIB(&pic_.b);
  Picture fromBlock;
  EXPECT_EQ(SrvBitmapFromDIB(&fromBlock.b, g), 0);
  // The caller owns the block. It is freed before the compare, so the picture must hold bytes of
  // its own by then.
  GlobalFree(g);
  EXPECT_EQ(std::memcmp(fromBlock.b.dib, pic_.b.dib, pic_.b.dibSize), 0);
}

TEST_P(Bitmaps, DeviceBitmapAndClipboardKeepThePixels) {
  HBITMAP ddb = nullptr;
  HPALETTE palette = nullptr;
  // Both handles belong to the caller and are deleted below; the palette stays null for 24 bits.
  ASSERT_EQ(SrvBitmapDuplicate(&pic_.b, &ddb, &palette), 0);
  EXPECT_EQ(palette != nullptr, GetParam() != 24) << "a palette for a colour table";
  Picture back;
  EXPECT_EQ(SrvBitmapFromDDB(&back.b, ddb, palette), 0);
  expectSamePixels(pic_.b, back.b, 0, name("device bitmap"));
  DeleteObject(ddb);
  if (palette) DeleteObject(palette);

  ASSERT_EQ(SrvBitmapToClipboard(&pic_.b, nullptr), 0);
  EXPECT_TRUE(SrvClipboardHasBitmap());
  Picture pasted;
  EXPECT_EQ(SrvBitmapFromClipboard(&pasted.b, nullptr), 0);
  EXPECT_EQ(pasted.b.dibSize, pic_.b.dibSize) << "CF_DIB first: the depth is kept";
  expectSamePixels(pic_.b, pasted.b, 0, name("clipboard DIB"));
  // Only the device bitmap on the clipboard: the picture comes from it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Drops the DIB that the first half put there; otherwise the paste would take that one again and
  // not test the device bitmap.
  EmptyClipboard();
  SrvBitmapDuplicate(&pic_.b, &ddb, nullptr);
  // From here the clipboard owns the bitmap, so it is not deleted in this test.
  SetClipboardData(CF_BITMAP, ddb);
  CloseClipboard();
  Picture fromDdb;
  EXPECT_EQ(SrvBitmapFromClipboard(&fromDdb.b, nullptr), 0);
  expectSamePixels(pic_.b, fromDdb.b, 0, name("clipboard bitmap"));
}

TEST_P(Bitmaps, PictureFilesOfEachFormatReadBack) {
  for (const char *file : {"p.bmp", "p.png", "p.tif", "p.jpg"}) {
    std::string path = dir_.path() + "/" + file;
    // On saving, the extension of the name picks the format; on loading, the content does, as the
    // misnamed file below shows.
    ASSERT_EQ(SrvBitmapSaveFile(&pic_.b, path.c_str()), 0) << file;
    Picture back;
    EXPECT_EQ(SrvBitmapLoadFile(&back.b, path.c_str()), 0) << file;
    if (std::string(file) != "p.jpg") {
      expectSamePixels(pic_.b, back.b, 0, name(file));
      continue;
    }
    // JPEG is lossy and blurs sharp edges: the same size, and a picture
    // of four flat 16 x 16 blocks (JPEG's coding units) of the picture's
    // colours comes back near them inside the blocks (the decoder smooths
    // colour across their edges).
    ASSERT_EQ(back.b.width, pic_.b.width);
    ASSERT_EQ(back.b.height, pic_.b.height);
    std::vector<uint32_t> blocks(32 * 32);
    // x / 16 and y / 16 are 0 or 1, so the four blocks take the picture's pixels (0,0), (1,0),
    // (0,1) and (1,1).
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) blocks[y * 32 + x] = SrvBitmapPixel(&pic_.b, x / 16, y / 16);
    Picture flat, flatBack;
    auto flatDib = dibOf(32, 32, blocks);
    ASSERT_EQ(SrvBitmapSetDIB(&flat.b, flatDib.data(), flatDib.size()), 0);
    ASSERT_EQ(SrvBitmapSaveFile(&flat.b, path.c_str()), 0);
    ASSERT_EQ(SrvBitmapLoadFile(&flatBack.b, path.c_str()), 0);
    ASSERT_EQ(flatBack.b.width, 32);
    // Samples 4 to 11 and 20 to 27 in both directions: the middle 8 x 8 of each block, four pixels
    // away from its edges.
    for (int y = 4; y < 32; y += 16)
      for (int x = 4; x < 32; x += 16)
        for (int dy = 0; dy < 8; ++dy)
          for (int dx = 0; dx < 8; ++dx)
            for (int shift : {0, 8, 16}) {
              int d = int(SrvBitmapPixel(&flat.b, x + dx, y + dy) >> shift & 255) -
                      int(SrvBitmapPixel(&flatBack.b, x + dx, y + dy) >> shift & 255);
              ASSERT_LE(std::abs(d), 12) << name("JPEG block") << " at " << x + dx << "," << y + dy;
            }
  }
  // The name does not decide how a file is read: a PNG named .gif is a PNG.
  std::string png = dir_.path() + "/p.png", misnamed = dir_.path() + "/p.gif";
  // Uses the PNG that the loop above has written, so it has to come after the loop.
  cvtest::spit(misnamed, cvtest::slurp(png));
  Picture back;
  EXPECT_EQ(SrvBitmapLoadFile(&back.b, misnamed.c_str()), 0);
  expectSamePixels(pic_.b, back.b, 0, name("misnamed"));
}

TEST_P(Bitmaps, PngIsReadByAnotherLibraryWithTheSamePixels) {
  if (std::string missing = cvtest::missingPeer("python:PIL"); !missing.empty()) GTEST_SKIP() << missing;
  std::string path = dir_.path() + "/peer.png";
  ASSERT_EQ(SrvBitmapSaveFile(&pic_.b, path.c_str()), 0);
  std::string out = dir_.path() + "/pixels.txt";
  // The script prints width and height, then one RRGGBB line per pixel, row by row from the top
  // left. The expected text is built in the same order, so one string compare covers size, order
  // and colours.
  std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + path +
                    "').convert('RGB'); print(im.size[0], im.size[1]); "
                    "[print('%06X' % (r << 16 | g << 8 | b)) for (r, g, b) in im.getdata()]\" > " +
                    out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string expected = std::to_string(pic_.b.width) + " " + std::to_string(pic_.b.height) + "\n";
  for (int y = 0; y < pic_.b.height; ++y)
    for (int x = 0; x < pic_.b.width; ++x) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%06X", SrvBitmapPixel(&pic_.b, x, y));
      expected += std::string(hex) + "\n";
    }
  EXPECT_EQ(cvtest::slurp(out), expected);
}

// Test names may hold only letters, digits and underscores, hence "8bits" without a space.
INSTANTIATE_TEST_SUITE_P(Depths, Bitmaps, ::testing::Values(1, 4, 8, 24),
                         [](const auto &info) { return std::to_string(info.param) + "bits"; });

TEST(BitmapChecks, DibsThatLieAboutThemselvesAreRefused) {
  // 40 bytes of header, 256 * 4 of table and 4 rows of 4 bytes make 1080 bytes. Each case below
  // damages one property of this DIB.
  auto good = makeDib(8, 4, 4);
  struct Case {
    const char *what;
    size_t at; // where the word or dword goes
    int width; // 2 or 4
    uint32_t value;
    size_t size; // bytes handed over (0: all)
    uint16_t code;
  } cases[] = {
      {"header size 12", 0, 4, 12, 0, SRVERR_BADPICTURE},
      {"two planes", 12, 2, 2, 0, SRVERR_BADPICTURE},
      {"16 bits", 14, 2, 16, 0, SRVERR_BADPICTURE},
      {"compressed", 16, 4, 1, 0, SRVERR_BADPICTURE},
      {"257 colours for 8 bits", 32, 4, 257, 0, SRVERR_BADPICTURE},
      {"width 0", 4, 4, 0, 0, SRVERR_BADPICTURE},
      {"width 70000", 4, 4, 70000, 0, SRVERR_BADPICTURE},
      {"height beyond the bytes", 8, 4, 4000, 0, SRVERR_BADPICTURE},
      {"60000 x 60000 pixels", 4, 4, 60000, 0, SRVERR_PICTURETOOBIG},
      {"one byte short", 0, 4, 40, good.size() - 1, SRVERR_BADPICTURE},
      {"header only", 0, 4, 40, 39, SRVERR_BADPICTURE},
  };
  for (const Case &c : cases) {
    auto dib = good;
    // The two cases about missing bytes write the value 40 that is already there, so the header
    // stays intact and only the size handed over is wrong.
    if (c.width == 2)
      CvPutLe16(&dib[c.at], uint16_t(c.value));
    else
      CvPutLe32(&dib[c.at], c.value);
    // A case patches one field, but this one needs the height as well. At 3.6 billion pixels the
    // bytes are missing too, yet the size limit is what must be reported.
    if (std::string(c.what) == "60000 x 60000 pixels") CvPutLe32(&dib[8], 60000);
    Picture p;
    ASSERT_EQ(SrvBitmapSetDIB(&p.b, good.data(), good.size()), 0);
    // p already holds the good picture, so a refused DIB must leave it untouched; the size check
    // below looks for that.
    EXPECT_EQ(SrvBitmapSetDIB(&p.b, dib.data(), c.size ? c.size : dib.size()), c.code) << c.what;
    EXPECT_EQ(p.b.dibSize, good.size()) << c.what << ": the old picture stays";
    // The stream form refuses the same, and reads nothing past the stream.
    SRVSTREAM *s = nullptr;
    SrvStreamOpenMemory(&s, dib.data(), c.size ? c.size : dib.size(), SRVSTREAM_READ);
    // Asks only that the read fails, not for the same code as the memory form.
    EXPECT_NE(SrvBitmapReadDIB(&p.b, s), 0) << c.what;
    SrvStreamClose(s);
    EXPECT_EQ(p.b.dibSize, good.size()) << c.what;
  }
}

// The CRC-32 that PNG chunks carry, computed bit by bit: it starts with all ones, shifts low bits
// out first and is inverted at the end. A decoder may reject a chunk whose sum is wrong before it
// looks at the size this test is about.
uint32_t crc32(const uint8_t *p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// PNG stores its numbers high byte first, unlike the little-endian DIB header.
void putBe32(std::string &s, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) s += char(v >> shift);
}

// One PNG chunk: length, type and data, CRC.
std::string pngChunk(const std::string &typeAndData) {
  std::string s;
  // The length counts the data without the four type letters, while the CRC covers both. For IHDR,
  // 17 bytes come in and 13 is written.
  putBe32(s, uint32_t(typeAndData.size() - 4));
  s += typeAndData;
  putBe32(s, crc32(reinterpret_cast<const uint8_t *>(typeAndData.data()), typeAndData.size()));
  return s;
}

// A PNG signature and IHDR chunk of w x h (8-bit RGB); with `data` the
// start of an image data chunk follows (a decoder knows the size then).
std::string pngHeader(uint32_t w, uint32_t h, bool data = false) {
  std::string ihdr = "IHDR";
  putBe32(ihdr, w);
  putBe32(ihdr, h);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string s = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr);
  // Eight bytes are the four type letters and four of data: enough to begin the image, not to
  // finish it.
  return data ? s + pngChunk(std::string("IDAT\x78\x9c\x01\x00", 8)) : s;
}

TEST(BitmapFiles, UndecodableAndHugeFilesAreRefusedAndTheOldPictureStays) {
  static const uint8_t gif[] = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x03, 0x00, 0x02, 0x00, 0x81, 0x00,
                                0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x08,
                                0x08, 0x00, 0x01, 0x04, 0x10, 0x30, 0x40, 0x60, 0x40, 0x00, 0x3B};
  Picture p;
  ASSERT_EQ(SrvBitmapLoadMemory(&p.b, gif, sizeof gif), 0) << "a GIF of 3 x 2";
  EXPECT_EQ(SrvBitmapPixel(&p.b, 0, 0), 0xFF0000u);
  EXPECT_EQ(SrvBitmapPixel(&p.b, 2, 0), 0x0000FFu);
  EXPECT_EQ(SrvBitmapPixel(&p.b, 0, 1), 0xFFFFFFu);
  // A copy, not a pointer, so that a load which changes the picture's memory cannot change the
  // reference too.
  std::vector<uint8_t> before(p.b.dib, p.b.dib + p.b.dibSize);
  std::string png = pngHeader(4, 4);
  struct Case {
    const char *what;
    std::string bytes;
    uint16_t code;
  } cases[] = {
      {"text", "no picture at all", SRVERR_BADPICTURE},
      {"empty", "", SRVERR_BADPICTURE},
      {"a PNG cut after its header", png, SRVERR_BADPICTURE},
      {"a GIF cut in its data", std::string(reinterpret_cast<const char *>(gif), 30), SRVERR_BADPICTURE},
      {"a PNG of 20000 x 10000", pngHeader(20000, 10000, true), SRVERR_PICTURETOOBIG},
      {"an icon", std::string("\0\0\1\0\1\0", 6) + std::string(40, '\0'), SRVERR_BADPICTURE},
  };
  cvtest::TempDir dir;
  // All cases run against the same p, from memory and from a file, so the GIF's picture must
  // survive every refusal before it.
  for (const Case &c : cases) {
    EXPECT_EQ(SrvBitmapLoadMemory(&p.b, c.bytes.data(), c.bytes.size()), c.code) << c.what;
    // The name stays x.png for every content; a GIF or an icon under it must be judged by its
    // bytes.
    std::string path = dir.path() + "/x.png";
    cvtest::spit(path, c.bytes);
    EXPECT_EQ(SrvBitmapLoadFile(&p.b, path.c_str()), c.code) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(p.b.dib, p.b.dib + p.b.dibSize), before) << c.what;
  }
  EXPECT_EQ(SrvBitmapLoadFile(&p.b, (dir.path() + "/missing.png").c_str()), SRVERR_NOTFOUND);
  // Saving to an extension without a format has a code of its own, apart from the codes for bad
  // content.
  EXPECT_EQ(SrvBitmapSaveFile(&p.b, (dir.path() + "/x.pcx").c_str()), SRVERR_PICTUREKIND);
}

TEST(BitmapFiles, AFailedSaveLeavesTheOldFile) {
  cvtest::TempDir dir;
  std::string path = dir.path() + "/keep.png";
  cvtest::spit(path, "old");
  // An empty picture has nothing to save. The failure must not cost the user the file already
  // under that name.
  Picture empty;
  EXPECT_NE(SrvBitmapSaveFile(&empty.b, path.c_str()), 0);
  EXPECT_EQ(cvtest::slurp(path), "old");
}

TEST(BitmapDrawing, ZoomFitAndDrawClipToTheInnerRectangle) {
  auto dib = makeDib(24, 10, 4);
  Picture p;
  ASSERT_EQ(SrvBitmapSetDIB(&p.b, dib.data(), dib.size()), 0);
  int32_t w = 0, h = 0;
  // The zoom is in percent and separate for each direction: 10 * 200 / 100 = 20 and 4 * 50 / 100 =
  // 2.
  SrvBitmapSize(&p.b, 200, 50, &w, &h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 2);
  // The width allows 5 / 10 = 50 %, the height 100 / 4 = 2500 %; the smaller one fits both. An
  // empty picture gives 100.
  EXPECT_EQ(SrvBitmapFitZoom(&p.b, 5, 100), 50) << "the width decides";
  Picture none;
  EXPECT_EQ(SrvBitmapFitZoom(&none.b, 5, 5), 100);

  HDC dc = CreateCompatibleDC(nullptr);
  // A 24-bit target holds the picture's colours without rounding, so GetPixel can be compared
  // exactly.
  HBITMAP target = CreateBitmap(40, 20, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 40, 20};
  // A known background, so that a pixel which is still white shows that nothing was drawn there.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT inner{5, 5, 15, 15};
  // At 200 % the picture is 20 x 8 and starts at 5 - 2 = 3, so it would reach x = 22. Device x = 5
  // shows column (5 - 3) / 2 = 1, and x = 16 would show column 6 if the inner rectangle, which
  // ends before 15, did not cut it off.
  EXPECT_EQ(SrvBitmapDraw(&p.b, dc, &inner, POINT{-2, 0}, 200, 200, SRCCOPY), 0);
  // Zoom 200 %, shifted two pixels left: device (5, 5) shows picture pixel (1, 0).
  uint32_t c = SrvBitmapPixel(&p.b, 1, 0);
  // RGB puts red in the low byte, the reverse of SrvBitmapPixel, so the channels are taken apart
  // and joined again.
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(c >> 16 & 255, c >> 8 & 255, c & 255));
  EXPECT_EQ(GetPixel(dc, 16, 5), RGB(255, 255, 255)) << "clipped at the inner right";
  EXPECT_EQ(GetPixel(dc, 5, 4), RGB(255, 255, 255)) << "clipped at the inner top";
  EXPECT_NE(SrvBitmapDraw(&none.b, dc, &inner, POINT{0, 0}, 100, 100, SRCCOPY), 0);
  EXPECT_EQ(SrvBitmapRealizePalette(&p.b, dc), 0);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

TEST(Binary, ObjectsCarryTheirBytesThroughStreams) {
  SRVSTREAM *s = nullptr;
  const char bytes[] = "\x01\x02\x00\x03";
  SrvStreamOpenMemory(&s, bytes, 4, SRVSTREAM_READ);
  SRVBINARY *b = nullptr;
  // The refused read gives no object and uses up no bytes: the next read still gets all four from
  // the start.
  EXPECT_EQ(SrvBinaryRead(s, 5, &b), SRVERR_TRUNCATED) << "more than the stream holds";
  EXPECT_EQ(b, nullptr);
  ASSERT_EQ(SrvBinaryRead(s, 4, &b), 0);
  // The stream is closed before the object is used, so the object must carry its own bytes.
  SrvStreamClose(s);
  EXPECT_EQ(b->length, 4u);
  EXPECT_FALSE(SrvBinaryIsEmpty(b));
  SrvStreamOpenMemory(&s, nullptr, 0, SRVSTREAM_WRITE);
  EXPECT_EQ(SrvBinaryWrite(b, s), 0);
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(s, &data, &size);
  // Both strings are built with a length because the third byte is zero and would end a C string.
  EXPECT_EQ(std::string(static_cast<const char *>(data), size), std::string(bytes, 4));
  SrvStreamClose(s);
  SrvBinaryFree(b);
  // Without a stream the requested length of 9 is ignored. The result is a real object that is
  // empty, not null, and it still has to be freed.
  ASSERT_EQ(SrvBinaryRead(nullptr, 9, &b), 0);
  EXPECT_TRUE(SrvBinaryIsEmpty(b)) << "no stream: an empty value";
  SrvBinaryFree(b);
}

} // namespace
