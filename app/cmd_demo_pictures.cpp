// Demo: pictures in a graphic field. A table BILDER (number, title,
// picture) gets two records whose pictures come from PNG files made here,
// a form designed by the default layout shows the first record in data
// mode, drawn into $CV_DOCS_DIR/form-picture.png; the pictures also go
// back out as files (table dump --blob-dir) and a picture is placed on a
// form of its own (form add --class bitmap).
#include <cvhost/command.h>

#include <srvbitmap.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A w x h picture: a sky gradient, a sun and hills, in the colours given.
bool writeLandscape(const std::string &path, int w, int h, uint32_t hill) {
  uint32_t row = (uint32_t(w) * 24 + 31) / 32 * 4;
  std::vector<uint8_t> dib(40 + size_t(row) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = uint8_t(v >> (8 * i));
  };
  put32(0, 40), put32(4, uint32_t(w)), put32(8, uint32_t(-h)); // rows top first
  dib[12] = 1, dib[14] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = uint32_t(150 + 100 * y / h) << 16 | uint32_t(190 + 50 * y / h) << 8 | 255u;
      double dx = x - w * 0.75, dy = y - h * 0.28;
      if (dx * dx + dy * dy < h * h * 0.02) c = 0xFFD23Cu;
      if (y > h * 0.65 + 0.12 * h * std::sin(x * 6.28 / w)) c = hill;
      uint8_t *p = &dib[40 + size_t(y) * row + size_t(x) * 3];
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  bool ok = SrvBitmapSetDIB(&picture, dib.data(), dib.size()) == 0 &&
            SrvBitmapSaveFile(&picture, cvToAnsi(path).c_str()) == 0;
  SrvBitmapClear(&picture);
  return ok;
}

int demoPictures(CvHost &host) {
  const char *docs = std::getenv("CV_DOCS_DIR");
  std::string dir = docs && *docs ? std::string(docs) : host.workdir(), work = host.workdir();
  std::string green = work + "/wiese.png", brown = work + "/acker.png";
  if (!writeLandscape(green, 220, 108, 0x2E8B3Cu) || !writeLandscape(brown, 200, 120, 0x8B5A2Bu))
    return host.fail(SRVERR_WRITE, green);
  std::string load = work + "/bilder.txt";
  FILE *f = std::fopen(load.c_str(), "wb");
  if (!f) return host.fail(SRVERR_WRITE, load);
  std::fprintf(f, "Nr\tTitel\tBild\n1\tWiese\t@%s\n2\tAcker\t@%s\n", green.c_str(), brown.c_str());
  std::fclose(f);
  std::string form = work + "/bilder.fsl";
  std::remove(form.c_str());
  return cvRunCommands(
      host, {{"table", "create", "BILDER", "Nr:I", "Titel:A20", "Bild:G", "--key", "1"},
             {"table", "load", "BILDER", load},
             {"table", "dump", "BILDER", "--blob-dir", work + "/bilder"},
             {"form", "new", form, "--table", "BILDER"},
             {"form", "render", form, "--data", "--record", "1", "--png", dir + "/form-picture.png"},
             {"form", "add", work + "/bild.fsl", "--class", "bitmap", "--file", brown, "--at", "360,360"}});
}

} // namespace

CV_DEMO_STEP(850, "Formulare: ein Grafikfeld zeigt Bilder aus Bilddateien im Anzeigemodus", demoPictures);
