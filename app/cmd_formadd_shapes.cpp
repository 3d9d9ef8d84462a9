// cvhost form add FILE --class box|line|ellipse|button: a rectangle, a
// line, an ellipse or a button of the document (cvhost/formadd.h).
//
//   --at X,Y --size W,H    place and size in twips (default 720,720 and
//                          2880 x 1440; a button 1440 x 360)
//   --name N               the object's name
//   --colour RRGGBB        fill (box, ellipse) or pen colour (line)
//   --pattern N            pattern code 0-7 (box, ellipse; fmshapes.h)
//   --frame STYLE,WIDTH    frame or pen: GDI style 0-5 and thickness in twips
//   --arrows 0|1|2         line: heads at none, the second or both ends
//   --curve                line: a quarter ellipse instead of a straight line
//   --ends TL|TR|BR|BL     line: the corner of the first end (default TL)
//   --kind push|radio|check, --text CAPTION   button
//
// A refused property (a broken frame style thicker than a pixel, say) is
// reported with its message and nothing is saved.
#include <cvhost/formadd.h>

#include "form_engine.h"
#include "formadd_shapes.h"

#include <fmobject.h>
#include <fmservices.h>
#include <fmshapes.h>
#include <formfield.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

struct Shape {
  const char *word, *className;
  int32_t width, height;
};
const Shape kShapes[] = {{"box", "Box", 2880, 1440},
                         {"line", "Line", 2880, 1440},
                         {"ellipse", "Ellipse", 2880, 1440},
                         {"button", "Button", 1440, 360}};

uint16_t setProp(void *o, uint16_t id, const void *value, uint16_t part = 0) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, part, const_cast<void *>(value));
}

int sizeArg(CvHost &host, const CvArgs &args, RS2POINT *size) {
  if (!args.has("size")) return CV_EXIT_OK;
  const std::string text = args.get("size", "");
  long w = 0, h = 0;
  int used = -1;
  if (std::sscanf(text.c_str(), "%ld,%ld%n", &w, &h, &used) != 2 || used != int(text.size()) || w < 0 ||
      h < 0 || w > 1000000 || h > 1000000)
    return host.wrongArgs("--size " + text + ": B,H in Twips erwartet (etwa 2880,1440)");
  *size = {int32_t(w), int32_t(h)};
  return CV_EXIT_OK;
}

// The look options: 0, or the code of the first refused property.
uint16_t applyLook(CvHost &host, const CvArgs &args, void *o, const std::string &word, int *usage) {
  bool line = word == "line";
  uint16_t e = 0;
  if (args.has("colour")) {
    unsigned rgb = 0;
    if (std::sscanf(args.get("colour", "").c_str(), "%6x", &rgb) != 1)
      return *usage = host.wrongArgs("--colour RRGGBB"), 0;
    uint32_t colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    e = setProp(o, SHP_P_COLOUR, &colour);
  }
  if (!e && args.has("frame")) {
    int style = 0, width = 0;
    if (std::sscanf(args.get("frame", "").c_str(), "%d,%d", &style, &width) != 2 || style < 0 || style > 5 ||
        width < 0 || width > 1440)
      return *usage = host.wrongArgs("--frame STIL,DICKE (Stil 0-5, Dicke in Twips)"), 0;
    uint8_t s = uint8_t(style);
    int16_t t = int16_t(width);
    if (line) {
      e = setProp(o, SHP_P_LINESTYLE, &s);
      if (!e) e = setProp(o, SHP_P_THICKNESS, &t);
    } else {
      FRAMEVALUE frame{};
      Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)(
          o, word == "ellipse" ? SHP_P_ELLIPSEFRAME : SHP_P_FRAME, 0, &frame);
      frame.style = s, frame.thickness = t;
      if (frame.colour == 0x00FFFFFF) frame.colour = 0;
      e = setProp(o, word == "ellipse" ? SHP_P_ELLIPSEFRAME : SHP_P_FRAME, &frame);
    }
  }
  if (!e && args.has("pattern")) {
    int code = std::atoi(args.get("pattern", "0").c_str());
    FILLPATTERN p{0x00000000, uint8_t(code)};
    e = setProp(o, SHP_P_PATTERN, &p);
  }
  if (!e && line && args.has("arrows")) {
    uint8_t a = uint8_t(std::atoi(args.get("arrows", "0").c_str()));
    e = setProp(o, SHP_P_ARROWS, &a);
  }
  if (!e && line && args.has("curve")) {
    uint8_t k = SHP_LINE_CURVE;
    e = setProp(o, SHP_P_LINEKIND, &k);
  }
  return e;
}

// A line's first end at the corner asked for: the second end moves to the
// opposite corner through the end-point properties.
uint16_t placeEnds(const CvArgs &args, void *o) {
  const std::string ends = args.get("ends", "TL");
  RS2RECT r;
  Rs2GetObjectRect(o, &r);
  int32_t first[2] = {ends[1] == 'L' ? r.left : r.right, ends[0] == 'T' ? r.top : r.bottom};
  int32_t second[2] = {ends[1] == 'L' ? r.right : r.left, ends[0] == 'T' ? r.bottom : r.top};
  int32_t far[2] = {r.right, r.bottom};
  uint16_t e = setProp(o, SHP_P_SECONDEND, far);
  if (!e) e = setProp(o, SHP_P_FIRSTEND, first);
  if (!e) e = setProp(o, SHP_P_SECONDEND, second);
  return e;
}

// The caption of a button: a text object of the object system, as wide as
// its text, taken in by the button.
uint16_t addCaption(FORMMGR *doc, void *button, const std::string &text, uint8_t kind) {
  void *t = FMCREATEOBJECTOFCLASS(doc, Rs2ClassById(7));
  if (!t) return SRVERR_NOMEM;
  Rs2SetObjectText(t, text.c_str(), text.size());
  RS2OBJECT *b = Rs2Head(button);
  int32_t w = std::min<int32_t>(int32_t(text.size() + 1) * 105, std::max<int32_t>(b->width - 250, 105));
  int32_t h = std::min<int32_t>(225, b->height);
  int32_t left = kind == BTN_KIND_PUSH ? (b->width - w) / 2 : 250;
  RS2RECT r{left, (b->height - h) / 2, left + w, (b->height - h) / 2 + h};
  Rs2SetObjectRect(t, &r);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(b->cls, FO_insertChild);
  if (!insert || insert(button, t, 1, nullptr, 0)) return Rs2DestroyObject(t), SRVERR_FAILED;
  if (kind != BTN_KIND_PUSH) return 0;
  uint16_t on = 1;
  return setProp(button, BTN_P_AUTOPLACED, &on);
}

int addShape(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), word = args.get("class", "");
  const Shape *shape = nullptr;
  for (const Shape &s : kShapes)
    if (word == s.word) shape = &s;
  if (!shape) return host.wrongArgs("Unbekannte Klasse: " + word);
  if (int rc = cvCheckAnsiArgs(host, {file, args.get("name", ""), args.get("text", "")})) return rc;
  RS2POINT at{720, 720}, size{shape->width, shape->height};
  if (int rc = cvPointArg(host, args, "at", &at)) return rc;
  if (int rc = sizeArg(host, args, &size)) return rc;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, true, &opened);
  if (!doc) return opened;
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName(shape->className));
  if (!o) return cvCloseForm(host, doc, host.fail(SRVERR_NOMEM));
  RS2RECT r{at.x, at.y, at.x + size.x, at.y + size.y};
  Rs2SetObjectRect(o, &r);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  uint16_t e = !insert || insert(doc, o, 1, nullptr, 0) ? uint16_t(SRVERR_FAILED) : uint16_t(0);
  int usage = 0;
  if (!e && args.has("name")) e = setProp(o, FOP_NAME, cvAnsiOf(args.get("name", "")).c_str());
  if (!e) e = applyLook(host, args, o, word, &usage);
  if (!e && !usage && word == "line" && args.has("ends")) e = placeEnds(args, o);
  if (!e && !usage && word == "button") {
    const std::string kinds[] = {"push", "radio", "check"};
    uint8_t kind = 0;
    for (uint8_t k = 0; k < 3; ++k)
      if (args.get("kind", "push") == kinds[k]) kind = k;
    e = setProp(o, BTN_P_KIND, &kind);
    if (!e && args.has("text")) e = addCaption(doc, o, cvAnsiOf(args.get("text", "")), kind);
  }
  if (usage) return cvCloseForm(host, doc, usage);
  if (e) return cvCloseForm(host, doc, host.fail(e, word));
  Rs2GetObjectRect(o, &r);
  host.out(std::string("Objekt hinzugefügt: ") + shape->className + " bei " + std::to_string(r.left) + ", " +
           std::to_string(r.top) + " (" + std::to_string(r.right - r.left) + " x " +
           std::to_string(r.bottom - r.top) + " Twips)");
  return cvCloseForm(host, doc, cvSaveForm(host, doc, file));
}

const std::vector<CvOption> kOptions = {
    cvText("colour", "RRGGBB", "Füllfarbe (Rechteck, Ellipse) oder Linienfarbe"),
    cvText("pattern", "N", "Muster 0-7 (Rechteck, Ellipse)"),
    cvText("frame", "STIL,DICKE", "Rahmen oder Linie: Stil 0-5, Dicke in Twips"),
    cvChoice("arrows", "0|1|2", "Linie: Pfeilspitzen am zweiten oder an beiden Enden"),
    cvFlag("curve", "Linie: Viertelellipse statt Gerade"),
    cvChoice("ends", "TL|TR|BR|BL", "Linie: Ecke des ersten Endes"),
    cvChoice("kind", "push|radio|check", "Schalter: Druckknopf, Optionsfeld oder Kontrollkästchen"),
    cvText("text", "TEXT", "Schalter: Beschriftung"),
};

} // namespace

CV_FORM_ADD_CLASS("box", "ein Rechteck mit Rahmen, Füllung und Muster", addShape, {kOptions});
CV_FORM_ADD_CLASS("line", "eine Linie oder Viertelellipse mit Pfeilspitzen", addShape, {kOptions});
CV_FORM_ADD_CLASS("ellipse", "eine Ellipse mit Rahmen, Füllung und Muster", addShape, {kOptions});
CV_FORM_ADD_CLASS("button", "ein Schalter: Druckknopf, Optionsfeld oder Kontrollkästchen", addShape,
                  {kOptions});

// ---- the buttons of a Field of display type 3 or 4 ---------------------------------------------

namespace {

void *firstButtonOf(void *field) {
  for (RS2OBJECT *c = Rs2Head(field)->firstChild; c; c = c->next)
    if (c->cls == Rs2ClassByName("Button")) return c;
  return nullptr;
}

// A generated radio button of the field holding the value, with a caption.
uint16_t addRadioButton(FORMMGR *doc, void *field, const std::string &value) {
  void *b = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("Button"));
  if (!b) return SRVERR_NOMEM;
  RS2RECT r{0, 100, 1440, 460};
  Rs2SetObjectRect(b, &r);
  uint8_t kind = BTN_KIND_RADIO;
  uint16_t e = setProp(b, BTN_P_KIND, &kind);
  VALUEREC v;
  Rs2InitValue(&v);
  if (!e) e = Rs2SetTextValue(&v, value.c_str());
  if (!e) e = setProp(b, BTN_P_ONVALUE, &v);
  Rs2FreeValue(&v);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(Rs2Head(field)->cls, FO_insertChild);
  if (!e && (!insert || insert(field, b, 1, nullptr, 0))) e = SRVERR_FAILED;
  if (e) return Rs2DestroyObject(b), e;
  FMobj(b)->foFlags |= FOF_UNGROUPABLE; // a generated child of the field
  Rs2Head(b)->owner = field;
  FMobj(b)->ownerObj = FMobj(field);
  return addCaption(doc, b, value, kind);
}

} // namespace

uint16_t cvSetFieldChoices(FORMMGR *doc, void *field, uint16_t display,
                           const std::vector<std::string> &values) {
  uint16_t e = 0;
  if (display == FDT_RADIO) {
    for (const std::string &v : values)
      if ((e = addRadioButton(doc, field, v))) return e;
  } else if (display == FDT_CHECKBOX) {
    if (values.size() != 2) return FMERR_BADVALUE;
    void *box = firstButtonOf(field);
    if (!box) return SRVERR_FAILED;
    VALUEREC off, on;
    Rs2InitValue(&off), Rs2InitValue(&on);
    e = Rs2SetTextValue(&off, values[0].c_str());
    if (!e) e = Rs2SetTextValue(&on, values[1].c_str());
    if (!e) e = setProp(box, BTN_P_OFFVALUE, &off);
    if (!e) e = setProp(box, BTN_P_ONVALUE, &on);
    Rs2FreeValue(&off), Rs2FreeValue(&on);
    if (e) return e;
  } else {
    return FMERR_BADVALUE;
  }
  // Setting the type once more lays the buttons out with their captions;
  // the field then grows to hold them.
  if ((e = setProp(field, FFP_DISPLAYTYPE, &display))) return e;
  RS2RECT r, inner{0, 0, 0, 0};
  Rs2GetObjectRect(field, &r);
  if (auto get = Rs2Slot<FO_GETINNERRECT>(Rs2Head(field)->cls, FO_getInnerRect)) get(field, &inner);
  for (RS2OBJECT *c = Rs2Head(field)->firstChild; c; c = c->next) {
    r.right = std::max(r.right, r.left + c->left + c->width - inner.right);
    r.bottom = std::max(r.bottom, r.top + c->top + c->height - inner.bottom);
  }
  Rs2SetObjectRect(field, &r);
  return 0;
}

// ---- demo ---------------------------------------------------------------------------------------

namespace {

// Demo: a form with each shape and each kind of button, and two fields of
// a small table shown as radio buttons and a check box, drawn in data mode
// on the first record; a run script then clicks a radio button and the
// check box, and the table is read back.
int demoFormShapes(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/formen.fsv", png = dir + "/form-shapes.png";
  std::string table = host.workdir() + "/SCHALTER.DB";
  std::remove(file.c_str());
  std::remove(table.c_str());
  std::ofstream(host.workdir() + "/schalter.tsv") << "Nr\tFarbe\tBezahlt\n1\tRot\tNein\n2\tBlau\tJa\n";
  std::ofstream(host.workdir() + "/schalter.txt")
      << "key F9\nclick 7400,4340\nclick 7400,5480\nkey Tab\naction POST_RECORD\n";
  std::vector<std::vector<std::string>> steps = {
      {"table", "create", "SCHALTER.DB", "Nr:I", "Farbe:A10", "Bezahlt:A4", "--key", "1"},
      {"table", "load", "SCHALTER.DB", host.workdir() + "/schalter.tsv"},
      {"form", "add", file, "--class", "box", "--at", "360,360", "--size", "2880,1440", "--colour", "FFF0A0",
       "--pattern", "3", "--frame", "0,45", "--name", "Rahmen"},
      {"form", "add", file, "--class", "box", "--at", "3600,360", "--size", "2880,1440", "--frame", "2,5",
       "--name", "Gestrichelt"},
      {"form", "add", file, "--class", "ellipse", "--at", "6840,360", "--size", "2880,1440", "--colour",
       "A0C8FF", "--pattern", "4", "--frame", "0,30", "--name", "Oval"},
      {"form", "add", file, "--class", "line", "--at", "360,2160", "--size", "2880,1080", "--arrows", "2",
       "--frame", "0,30", "--name", "Pfeil"},
      {"form", "add", file, "--class", "line", "--at", "3600,2160", "--size", "2880,1080", "--curve",
       "--frame", "0,30", "--ends", "BL", "--name", "Bogen"},
      {"form", "add", file, "--class", "button", "--at", "360,3600", "--size", "1800,450", "--text",
       "Drucken", "--name", "Druckknopf"},
      {"form", "add", file, "--class", "button", "--kind", "radio", "--at", "360,4320", "--size", "1800,300",
       "--text", "Option"},
      {"form", "add", file, "--class", "button", "--kind", "check", "--at", "360,4800", "--size", "1800,300",
       "--text", "Auswahl"},
      {"form", "add", file, "--table", "SCHALTER", "--field", "Farbe", "--display", "radio", "--values",
       "Rot,Grün,Blau", "--at", "7200,3600"},
      {"form", "add", file, "--table", "SCHALTER", "--field", "Bezahlt", "--display", "checkbox", "--values",
       "Nein,Ja", "--at", "7200,5200"},
      {"form", "render", file, "--data", "--record", "1", "--png", png},
      {"form", "run", file, "--script", host.workdir() + "/schalter.txt"},
      {"table", "dump", "SCHALTER.DB"},
  };
  return cvRunCommands(host, steps);
}

} // namespace

CV_DEMO_STEP(
    847,
    "Formulare: Rechtecke, Linien, eine Ellipse und Schalter; Optionsfelder und ein Kontrollkästchen "
    "eines Feldes werden angeklickt",
    demoFormShapes);
