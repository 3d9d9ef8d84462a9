// Demo: OLE objects in an OLE field. A table OBJEKTE (number, title,
// object) gets two records whose objects are files embedded through the
// OLE library (a PNG picture and a text document, table edit --set
// Objekt=@FILE); a form designed by the default layout shows the first
// record in data mode, drawn into form-ole.png of the demo's picture
// folder; and an OLE object linking the text file is placed on a form of
// its own (form add --class ole --link).
#include <cvhost/command.h>

#include <srvbitmap.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A w x h picture: four coloured quarters with a white cross between them.
bool writeQuarters(const std::string &path, int w, int h) {
  uint32_t row = (uint32_t(w) * 24 + 31) / 32 * 4;
  std::vector<uint8_t> dib(40 + size_t(row) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = uint8_t(v >> (8 * i));
  };
  put32(0, 40), put32(4, uint32_t(w)), put32(8, uint32_t(-h));
  dib[12] = 1, dib[14] = 24;
  const uint32_t colours[4] = {0xC0392Bu, 0x27AE60u, 0x2980B9u, 0xF1C40Fu};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool cross = std::abs(x - w / 2) < 3 || std::abs(y - h / 2) < 3;
      uint32_t c = cross ? 0xFFFFFFu : colours[(y >= h / 2) * 2 + (x >= w / 2)];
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

bool writeText(const std::string &path, const char *text) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fputs(text, f);
  return std::fclose(f) == 0;
}

int demoOle(CvHost &host) {
  std::string dir = cvDemoPictureDir(host), work = host.workdir();
  std::string picture = work + "/quadrate.png", text = work + "/notiz.txt", load = work + "/objekte.txt";
  if (!writeQuarters(picture, 160, 120)) return host.fail(SRVERR_WRITE, picture);
  if (!writeText(text, "Besprechung am Montag\nRaum 4, 10 Uhr\nUnterlagen mitbringen\n"))
    return host.fail(SRVERR_WRITE, text);
  if (!writeText(load, "Nr\tTitel\n1\tQuadrate\n2\tNotiz\n")) return host.fail(SRVERR_WRITE, load);
  std::string form = work + "/objekte.fsl";
  std::remove(form.c_str());
  return cvRunCommands(
      host, {{"table", "create", "OBJEKTE", "Nr:I", "Titel:A20", "Objekt:O", "--key", "1"},
             {"table", "load", "OBJEKTE", load},
             {"table", "edit", "OBJEKTE", "--key", "1", "--set", "Objekt=@" + picture},
             {"table", "edit", "OBJEKTE", "--key", "2", "--set", "Objekt=@" + text},
             {"form", "new", form, "--table", "OBJEKTE"},
             {"form", "render", form, "--data", "--record", "1", "--png", dir + "/form-ole.png"},
             {"form", "add", work + "/verbunden.fsl", "--class", "ole", "--file", text, "--link"}});
}

} // namespace

CV_DEMO_STEP(851, "Formulare: ein OLE-Feld zeigt eingebettete Objekte im Anzeigemodus", demoOle);
