// Pictures of graphic fields on the command line (table_pictures.h).
#include "table_pictures.h"

#include "table_codec.h"

#include <fmerrors.h>
#include <fmneighbours.h>
#include <srvbitmap.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace cvtable {
namespace {

// The picture of a file: 0, or the exit code after the error was printed.
int loadPicture(CvHost &host, const std::string &path, SRVBITMAP &picture) {
  // The path arrives as UTF-8 and is converted for the loader alone; the message below prints it
  // as the user typed it.
  uint16_t rc = SrvBitmapLoadFile(&picture, cvToAnsi(path).c_str());
  if (!rc) return 0;
  // The code shown is FMERR_READ whatever the loader returned. Its own code only picks the reason
  // in brackets, so a new loader error reads as "Datei nicht lesbar" until it gets a branch here.
  std::fprintf(stderr, "Fehler 0x%04X: Fehler beim Lesen der Datei. (%s: %s)\n", unsigned(FMERR_READ),
               path.c_str(),
               rc == SRVERR_PICTURETOOBIG ? "mehr als 100 Megapixel"
               : rc == SRVERR_BADPICTURE  ? "kein lesbares Bild"
                                          : "Datei nicht lesbar");
  return CV_EXIT_FAILURE;
}

} // namespace

// The emptiness test must stand before text[0]. A lone "@" counts as a reference too, with an
// empty path. In a BLOB field of another subtype a leading "@" has no special meaning.
bool isPictureRef(const FLDDESC &f, const std::string &text) {
  return f.type == ENG_FLD_BLOB && f.subType == ENG_SUB_GRAPHIC && !text.empty() && text[0] == '@';
}

// Expects a ref that isPictureRef accepted, because the first character is dropped unchecked. On
// failure the cell is left as it was.
bool pictureCell(CvHost &host, const std::string &ref, Cell &cell) {
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  if (loadPicture(host, ref.substr(1), picture)) return false;
  // The graphic BLOB: one DIB section, then the DIB.
  uint32_t size = 0;
  // The DIB is read through the picture, so its bytes are copied into the cell before
  // SrvBitmapClear.
  const auto *dib = static_cast<const char *>(SrvBitmapDIB(&picture, &size));
  std::string head(8, '\0');
  head[0] = 1, head[3] = 1; // count 1, section type 0x100
  // The length goes in lowest byte first: a DIB of 1064 bytes (0x428) gives 28 04 00 00 in head[4]
  // to head[7].
  for (int i = 0; i < 4; ++i) head[4 + i] = char(size >> (8 * i));
  cell.bytes = head + std::string(dib, size);
  cell.blank = false;
  SrvBitmapClear(&picture);
  return true;
}

int putPictureRef(CvHost &host, ENGCUR c, void *buf, const FLDDESC &f, const std::string &ref) {
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  if (int rc = loadPicture(host, ref.substr(1), picture)) return rc;
  uint16_t rc = FBWRITEBITMAPBLOB(c, buf, f.fieldNum, f.subType, &picture);
  // Cleared before rc is looked at, so a failed write releases the picture as well.
  SrvBitmapClear(&picture);
  return rc ? host.fail(rc, ref.substr(1)) : 0;
}

bool dumpPicture(CvHost &host, ENGCUR c, void *buf, const FLDDESC &f, const std::string &dir,
                 const std::string &table, size_t record, std::string *out) {
  void *value = nullptr;
  uint16_t flags = 0;
  uint16_t rc = FBREADBITMAPBLOB(c, buf, f.fieldNum, f.subType, &value, &flags, 1);
  auto *picture = static_cast<SRVBITMAP *>(value);
  // The order matters: after a failed read the picture is not examined, and the else branch
  // reports the error.
  if (!rc && !SrvBitmapIsEmpty(picture)) {
    std::error_code ignored;
    // The result is dropped because a directory that cannot be made shows up as a failed save just
    // below, which is reported with the path.
    std::filesystem::create_directories(dir, ignored);
    // With dir "pics", table "KUNDEN", record 3 and field "Bild" this is pics/KUNDEN-3-Bild.png.
    std::string path = dir + "/" + table + "-" + std::to_string(record) + "-" + cvToUtf8(f.name) + ".png";
    rc = SrvBitmapSaveFile(picture, cvToAnsi(path).c_str());
    // Appended only after the save succeeded, so the dump never names a picture that was not
    // written. The path is escaped like other values, since a tab or backslash in it would break
    // the line's format.
    if (!rc) *out += escape("@" + path);
    if (rc) host.fail(rc, path);
  } else if (rc) {
    host.fail(rc, table + ", " + cvToUtf8(f.name));
  }
  SrvBitmapFree(picture);
  return rc == 0;
}

} // namespace cvtable
