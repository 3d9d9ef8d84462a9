// cvhost form add FILE --class ole --file FILE [--link] [--at X,Y]
// [--size B,H] [--name NAME]: puts an OLE object on the form with a file
// embedded (or, with --link, linked) as an object of its kind: a picture
// (PNG, BMP), a text document, or a package for any other file. The object
// is made as the insert-object dialog makes it, the file being the dialog's
// choice; it is scaled to its frame (default 2 x 1.5 inches). A file that
// cannot be read, or a picture that cannot be decoded, is refused with
// 0x812E and the document is left unsaved.
#include <cvhost/formadd.h>

#include "form_engine.h"
#include "ole_host.h"

#include <fmclasses.h>
#include <fmerrors.h>
#include <fmobject.h>
#include <fmoleprops.h>
#include <fmservices.h>
#include <rs2.h>

#include <cstdio>
#include <string>

namespace {

constexpr int32_t kDefaultWidth = 2880, kDefaultHeight = 2160; // twips

const char *kindName(uint16_t cls) {
  switch (cls) {
  case VOLECLASS_PICTURE: return "Bild";
  case VOLECLASS_TEXT: return "Text";
  default: return "Paket";
  }
}

int addOle(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), source = args.get("file", "");
  if (!args.has("file")) return host.wrongArgs("Option --file fehlt");
  if (int rc = cvCheckAnsiArgs(host, {file, source, args.get("name", "")})) return rc;
  RS2POINT at{720, 720}, size{kDefaultWidth, kDefaultHeight};
  if (int rc = cvPointArg(host, args, "at", &at)) return rc;
  if (args.has("size"))
    if (int rc = cvPointArg(host, args, "size", &size)) return rc;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  VOLESERVICE *service = cvOleService(host);
  if (!service) return host.fail(SRVERR_NOMEM, "OLE");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, true, &opened);
  if (!doc) return opened;
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("OLE"));
  RS2RECT r{at.x, at.y, at.x + size.x, at.y + size.y};
  if (o) Rs2SetObjectRect(o, &r);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  uint16_t e = o && insert && !insert(doc, o, 1, nullptr, 0) ? uint16_t{0} : uint16_t{SRVERR_FAILED};
  int16_t zoom = OLE_ZOOMFIT;
  if (!e) e = Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, OLEP_ZOOM, 0, &zoom);
  const bool link = args.has("link");
  if (!e) {
    VoleSetInsertChoice(service, cvAnsiOf(source).c_str(), link);
    auto exchange = Rs2Slot<OLE_EXCHANGE>(Rs2Head(o)->cls, FO_exchange);
    if (!exchange || !exchange(o, OLEX_INSERT, 0, nullptr)) e = FMERR_OLEINSERT;
    VoleSetInsertChoice(service, nullptr, 0);
  }
  if (e) {
    if (o) Rs2DestroyObject(o);
    std::fprintf(stderr, "Fehler 0x%04X: Das Objekt kann nicht eingefügt werden. (%s)\n", unsigned(e),
                 source.c_str());
    return cvCloseForm(host, doc, CV_EXIT_FAILURE);
  }
  if (args.has("name")) Rs2SetObjectName(o, cvAnsiOf(args.get("name", "")).c_str());
  host.out(std::string("OLE-Objekt hinzugefügt: ") + source + " (" +
           kindName(VoleClassOfFile(cvAnsiOf(source).c_str())) + (link ? ", verbunden" : ", eingebettet") +
           ") bei " + std::to_string(at.x) + ", " + std::to_string(at.y));
  return cvCloseForm(host, doc, cvSaveForm(host, doc, file));
}

} // namespace

CV_FORM_ADD_CLASS("ole", "ein OLE-Objekt aus einer Datei (Bild, Text oder Paket)", addOle,
                  {cvText("file", "DATEI", "einzubettende oder zu verbindende Datei"),
                   cvFlag("link", "die Datei verbinden statt sie einzubetten")});
