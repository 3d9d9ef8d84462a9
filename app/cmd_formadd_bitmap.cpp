// cvhost form add FILE --class bitmap --file PICTURE [--at X,Y] [--size B,H]
// [--name NAME]: puts a picture from a picture file (BMP, PNG, JPEG, GIF,
// TIFF, told by its content) on the form. Without --size the frame takes
// the picture's size at 100 %. A file that is no readable picture, or one
// of more than 100 megapixels, is refused with 0x8418 naming the file,
// and the document is left unsaved.
#include <cvhost/formadd.h>

#include "form_engine.h"

#include <fmbitmapprops.h>
#include <fmclasses.h>
#include <fmerrors.h>
#include <fmobject.h>
#include <fmservices.h>
#include <rs2.h>
#include <rs2value.h>
#include <srvbitmap.h>

#include <cstdio>
#include <string>

namespace {

int addBitmap(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), picture = args.get("file", "");
  if (!args.has("file")) return host.wrongArgs("Option --file fehlt");
  if (int rc = cvCheckAnsiArgs(host, {file, picture, args.get("name", "")})) return rc;
  RS2POINT at{720, 720};
  if (int rc = cvPointArg(host, args, "at", &at)) return rc;
  RS2POINT size{0, 0};
  if (args.has("size"))
    if (int rc = cvPointArg(host, args, "size", &size)) return rc;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, true, &opened);
  if (!doc) return opened;
  SRVBITMAP pic;
  SrvBitmapInit(&pic);
  if (SrvBitmapLoadFile(&pic, cvAnsiOf(picture).c_str())) {
    std::fprintf(stderr, "Fehler 0x%04X: Fehler beim Lesen der Datei. (%s)\n", unsigned(FMERR_READ),
                 picture.c_str());
    return cvCloseForm(host, doc, CV_EXIT_FAILURE);
  }
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("Bitmap"));
  VALUEREC v;
  Rs2InitValue(&v);
  uint32_t dibSize = 0;
  const void *dib = SrvBitmapDIB(&pic, &dibSize);
  uint16_t e = o ? Rs2SetBlobValue(&v, RS2VT_GRAPHIC, dib, dibSize) : uint16_t{SRVERR_NOMEM};
  int32_t w = size.x ? size.x : int32_t(pic.width) * BM_TWIPS_PER_PIXEL;
  int32_t h = size.y ? size.y : int32_t(pic.height) * BM_TWIPS_PER_PIXEL;
  RS2RECT r{at.x, at.y, at.x + w, at.y + h};
  if (o) Rs2SetObjectRect(o, &r);
  if (!e) e = Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, BMP_VALUE, 0, &v);
  Rs2FreeValue(&v);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  if (!e && (!insert || insert(doc, o, 1, nullptr, 0))) e = SRVERR_FAILED;
  if (e) {
    if (o) Rs2DestroyObject(o);
    SrvBitmapClear(&pic);
    return cvCloseForm(host, doc, host.fail(e));
  }
  if (args.has("name")) Rs2SetObjectName(o, cvAnsiOf(args.get("name", "")).c_str());
  host.out("Bild hinzugefügt: " + picture + " (" + std::to_string(pic.width) + " x " +
           std::to_string(pic.height) + " Pixel) bei " + std::to_string(at.x) + ", " + std::to_string(at.y));
  SrvBitmapClear(&pic);
  return cvCloseForm(host, doc, cvSaveForm(host, doc, file));
}

} // namespace

CV_FORM_ADD_CLASS("bitmap", "ein Bild aus einer Bilddatei", addBitmap,
                  {cvText("file", "BILDDATEI", "Bilddatei (BMP, PNG, JPEG, GIF, TIFF)")});
