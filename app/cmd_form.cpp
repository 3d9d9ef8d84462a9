// cvhost form new [FILE] [--kind form|report|script|library]
//                 [--object CLASS:L,T,W,H[:NAME]]... [--print]
// cvhost form new FILE --table TABLE [--detail TABLE --on M=D]... [--style lines|columns]
//                 (cmd_formlayout.cpp)
// cvhost form show FILE
// cvhost form tools [--save FILE]
//
// form new creates a document through the forms engine's exports as the
// host does (start-up, class registration, a new document of the kind's
// class), puts the objects asked for into it through their class slots,
// saves it to FILE as a document container and, with --print, lists the
// registered classes, the object tree and the document's properties.
// form show reads a document file and prints every object's class, name,
// rectangle (twips, in its container) and stored properties, then the
// data model.
#include "form_engine.h"
#include "formfield_choices.h"

#include <cvhost/command.h>

#include <cvwform.h>
#include <fmbitmapprops.h>
#include <exe_lang.h>
#include <fmerrors.h>
#include <fmobject.h>
#include <fmreport.h>
#include <fmservices.h>
#include <fmsheets.h>
#include <formfield.h>
#include <formfile.h>
#include <formloadsave.h>
#include <rs2.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// cmd_formlayout.cpp: form new --table designs the document on its tables.
int cvRunFormNewOnTables(CvHost &host, const CvArgs &args);
// cmd_formfield.cpp: what form show prints of a Field.
void cvPrintFieldProperties(CvHost &host, void *o, const std::string &pad);
// cmd_formreport.cpp: what form show prints of a Band.
void cvPrintBand(CvHost &host, void *o, int depth);

namespace {

// The width counts hex digits only, without the 0x prefix, and is a minimum: hex(5, 4) gives
// 0x0005, while a larger value simply takes more digits. A 32-bit value needs at most eight
// digits, so the buffer suffices for the widths of 4 used here.
std::string hex(unsigned v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", width, v);
  return buf;
}

// Ties a --kind word to the two things creation needs: the registered name for Rs2ClassByName, and
// the type code that goes into FMCREATEINFO and decides the saved file name.
struct Kind {
  const char *name;
  const char *cls;
  uint16_t type;
};
const Kind kKinds[] = {{"form", "Form", DT_FORM},
                       {"report", "Report", DT_REPORT},
                       {"script", "Script", DT_SCRIPT},
                       {"library", "Library", DT_LIBRARY}};
// The match is exact, including case. The result points into the static table, so it needs no
// release; null means the word is no kind, which runFormNew turns into an argument error.
const Kind *kindNamed(const std::string &name) {
  for (const Kind &k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

void printClasses(CvHost &host) {
  host.out("Klassen:");
  // Probes the ids 1 to 49 and skips those without a class. A class registered under a higher id
  // is listed only if this bound is raised.
  for (uint16_t id = 1; id < 50; ++id) {
    OBJCLASS *c = Rs2ClassById(id);
    if (!c) continue;
    std::string line = "  " + std::to_string(c->id) + " " + c->name;
    line += " Eltern=" + std::string(c->parent ? c->parent->name : "-");
    line += " Bytes=" + std::to_string(c->instanceSize);
    // The method count is not read from the class but chosen by its size: a class of the document
    // size counts as 43, one of another size as 49. A change to either slot table has to be
    // repeated here.
    line += " Methoden=" + std::to_string(c->classSize == RS2_DOCUMENT_CLASS_SIZE ? 43 : 49);
    line += " Eigenschaften=" + std::to_string(c->propCount);
    line += " Versionen=" + std::to_string(c->curVersion) + "/" + std::to_string(c->oldestRead) + "/" +
            std::to_string(c->oldestReader);
    line += " Flags=" + hex(c->flags, 4);
    line += " Ereignisse=" + std::to_string(c->eventReg ? c->eventReg->count : 0);
    host.out(line);
    if (const char *shown = Rs2ClassDisplayName(c)) {
      std::string ansi = std::string("      \"") + shown + "\"";
      host.outAnsi(ansi.c_str());
    }
  }
}

// Prints parents before children, indenting two more spaces per level: the document at depth 0
// gets two, its children four. The figures are the header's raw left, top, width and height,
// whereas showTree prints the edges that Rs2GetObjectRect returns.
void printTree(CvHost &host, const RS2OBJECT *o, int depth) {
  std::string line(2 + 2 * depth, ' ');
  line += std::string(o->cls->name) + " (" + std::to_string(o->left) + ", " + std::to_string(o->top) + ", " +
          std::to_string(o->width) + " x " + std::to_string(o->height) + ")";
  host.out(line);
  for (const RS2OBJECT *c = o->firstChild; c; c = c->next) printTree(host, c, depth + 1);
}

void printProperties(CvHost &host, void *doc) {
  host.out("Eigenschaften:");
  // The getter comes once from the document's own class, while the loop below climbs to the base
  // classes. Inherited ids are thus answered by the most derived getter, and the class's own
  // properties are printed before the inherited ones.
  auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(doc)->cls, FO_getProperty);
  for (const OBJCLASS *c = Rs2Head(doc)->cls; c; c = c->parent) {
    // The test of c->props keeps a class that has a count but no table from being read through a
    // null pointer.
    for (uint16_t i = 0; i < c->propCount && c->props; ++i) {
      const PROPDESC &p = c->props[i];
      // The getter writes through an untyped pointer, so one buffer serves every value shape, and
      // the property's type decides below which member is read.
      union {
        uint16_t w;
        int32_t l[2];
        char text[256];
      } v;
      // Cleared for each property: a getter that writes only a word leaves the rest zero, and
      // nothing of the previous value shows through.
      std::memset(&v, 0, sizeof v);
      // A class without a getter is handled as if each read had failed. Failed reads are printed
      // here with their code in parentheses and the loop goes on; printObjectProperties leaves
      // them out instead.
      uint16_t r = get ? get(doc, p.id, 0, &v) : uint16_t(FMERR_BADPROPERTY);
      std::string line = "  " + std::to_string(p.id) + " = ";
      if (r) {
        line += "(" + hex(r, 4) + ")";
        host.out(line);
        continue;
      }
      switch (p.type) {
      case RS2PT_LONG: line += std::to_string(v.l[0]); break;
      case RS2PT_PAIR: line += std::to_string(v.l[0]) + ", " + std::to_string(v.l[1]); break;
      case RS2PT_TEXT: line += "\"" + std::string(v.text) + "\""; break;
      default: line += std::to_string(v.w) + " (" + hex(v.w, 4) + ")"; break;
      }
      host.outAnsi(line.c_str());
    }
  }
}

// The forms engine started as the host starts it.
bool startEngine(CvHost &host) { return cvStartFormEngine(host); }

// --object CLASS:LEFT,TOP,WIDTH,HEIGHT[:NAME] (twips) puts an object of the
// class into the document through its own slots.
bool addObject(CvHost &host, FORMMGR *doc, const std::string &spec) {
  // The first two colons split the text and later ones belong to the name.
  // "Box:450,450,2700,1350:Rahmen" gives class Box, geometry "450,450,2700,1350" and name Rahmen.
  // Without a second colon the whole rest is geometry and the name stays empty.
  size_t c1 = spec.find(':');
  if (c1 == std::string::npos) return false;
  size_t c2 = spec.find(':', c1 + 1);
  std::string cls = spec.substr(0, c1);
  std::string geo = spec.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  std::string name = c2 == std::string::npos ? std::string() : spec.substr(c2 + 1);
  RS2RECT r{};
  int32_t w = 0, h = 0;
  // All four numbers must be there. Left and top may be negative; width and height may be zero but
  // not less.
  if (std::sscanf(geo.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &w, &h) != 4 || w < 0 || h < 0) return false;
  // The text gives a size but the engine takes edges: 450,450,2700,1350 becomes right 3150 and
  // bottom 1800.
  r.right = r.left + w, r.bottom = r.top + h;
  OBJCLASS *k = Rs2ClassByName(cls.c_str());
  // A registered class that does not descend from FormObj is refused with the same message as an
  // unknown name.
  if (!k || !Rs2IsKindOf(k, Rs2ClassByName("FormObj"))) {
    host.out("Unbekannte Objektklasse: " + cls);
    return false;
  }
  void *o = FMCREATEOBJECTOFCLASS(doc, k);
  if (!o) return false;
  Rs2SetObjectRect(o, &r);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  // A nonzero result means the document did not take the object. Until then it belongs to this
  // function, which must destroy it; afterwards it hangs in the document's tree and must not be
  // freed here.
  if (!insert || insert(doc, o, 1, nullptr, 0)) {
    Rs2DestroyObject(o);
    return false;
  }
  if (!name.empty()) {
    // The command line delivers UTF-8 and the engine's names are ANSI, so the name is converted
    // into a buffer of the engine's maximum length before it is set.
    char ansi[RS2_NAME_MAX];
    SrvUtf8ToAnsi(name.c_str(), ansi, sizeof ansi);
    Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, FOP_NAME, 0, ansi);
  }
  return true;
}

int runFormNew(CvHost &host, const CvArgs &args) {
  // With --table the whole line goes to the layout command, and nothing below runs.
  if (args.has("table")) return cvRunFormNewOnTables(host, args);
  // These options mean something only to the layout path. They are refused here because the code
  // below would otherwise ignore them without a word.
  if (args.has("detail") || args.has("on") || args.has("style") || args.has("group"))
    return host.wrongArgs("--detail, --on, --style und --group nur mit --table");
  std::string kind = args.get("kind", "form"), file = args.count() ? args.operand(0) : std::string();
  std::vector<std::string> objects = args.all("object");
  bool print = args.has("print");
  const Kind *k = kindNamed(kind);
  if (!k) return host.wrongArgs("--kind form|report|script|library");
  // The name is completed for the kind before the checks, so that the question whether a file may
  // be replaced concerns the name that is really written.
  if (!file.empty()) file = cvSavedFileName(k->type, file);
  for (const std::string &spec : objects)
    if (int rc = cvCheckAnsiArgs(host, {spec})) return rc;
  // An empty name skips both file checks. The document is then created, printed if asked for, and
  // dropped. All argument checks come before the engine start, so a wrong line creates no
  // document.
  if (int rc = file.empty() ? 0 : cvCheckAnsiArgs(host, {file})) return rc;
  if (int rc = file.empty() ? 0 : cvMayReplaceFile(host, file)) return rc;
  if (!startEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  HWND frame = host.frameWindow();
  OBJCLASS *cls = Rs2ClassByName(k->cls);
  FMCREATEINFO info{reinterpret_cast<uintptr_t>(frame), host.session(), k->type};
  FORMMGR *doc = static_cast<FORMMGR *>(Rs2CreateObjectEx(cls, &info, 0, 0));
  if (!doc) return host.fail(SRVERR_NOMEM);
  // A report needs two extra steps: the flag first, then RMDESIGNMODE, whose nonzero result gives
  // up the document.
  if (k->type == DT_REPORT) doc->docFlags |= DF_REPORT;
  if (k->type == DT_REPORT && RMDESIGNMODE(doc)) {
    Rs2DestroyObject(doc);
    return host.fail(SRVERR_NOMEM);
  }
  host.out(std::string("Dokument angelegt: ") + cls->name + " (Entwurfstyp " +
           std::to_string(doc->designType) + ")");
  // The first text that cannot be placed ends the command. Saving comes last, so no file is
  // written with only some of the objects.
  for (const std::string &spec : objects)
    if (!addObject(host, doc, spec)) {
      Rs2DestroyObject(doc);
      return host.wrongArgs("--object " + spec);
    }
  if (print) {
    printClasses(host);
    host.out("Objektbaum:");
    printTree(host, &doc->head, 0);
    printProperties(host, doc);
  }
  // The save is an argument of the call and therefore finishes before cvCloseForm starts, which
  // receives its result as the exit code so far.
  return cvCloseForm(host, doc, file.empty() ? CV_EXIT_OK : cvSaveForm(host, doc, file));
}

// An edit region answers its field's value properties for the field: they
// are the record's value (read into a block the reader owns), not a stored
// property of the region, and are left out.
bool isFieldValue(void *o, uint16_t id) {
  // The tests look at the object's exact class, so an object of a class derived from one of these
  // would have its values printed.
  const OBJCLASS *c = Rs2Head(o)->cls;
  if (c->id == CID_BITMAP) return id == BMP_VALUE; // the picture itself, no word to print
  return c == Rs2ClassByName("EditRegion") &&
         (id == FFP_VALUETEXT || id == FFP_VALUE || id == FFP_VALUETEXTBLOCK);
}

// The stored properties of an object: every entry of its class's property
// tables that reads without error.
void printObjectProperties(CvHost &host, void *o, int depth) {
  auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty);
  std::string pad(4 + 2 * depth, ' ');
  // Field and List have printers of their own, which replace the generic walk below entirely.
  if (Rs2Head(o)->cls->id == CID_FIELD) return cvPrintFieldProperties(host, o, pad);
  if (Rs2Head(o)->cls->id == CID_LIST) return cvPrintListProperties(host, o, pad);
  for (const OBJCLASS *c = Rs2Head(o)->cls; c; c = c->parent)
    for (uint16_t i = 0; i < c->propCount && c->props; ++i) {
      const PROPDESC &p = c->props[i];
      union {
        uint16_t w;
        int32_t l[2];
        void *ptr;
        char text[RS2_NAME_MAX];
      } v;
      std::memset(&v, 0, sizeof v);
      // The order matters: a field value is skipped before the getter runs, because reading it
      // would hand over a block that this loop does not free.
      if (isFieldValue(o, p.id) || !get || get(o, p.id, 0, &v)) continue;
      std::string line = pad + std::to_string(p.id) + " = ";
      // c is the class whose table is being walked, not the object's own. Objects of derived
      // classes therefore come here too, once the walk reaches FormObj.
      if (c->id == CID_FORMOBJ) {
        // FormObj's table names its values by their own codes: object
        // links, words and insets.
        if (p.id == FOP_OWNER || p.id == FOP_RECORD)
          line +=
              v.ptr ? std::string(Rs2Head(v.ptr)->cls->name) + " \"" + Rs2GetObjectName(v.ptr) + "\"" : "-";
        else if (p.id >= FOP_INSETTOP && p.id <= FOP_INSETBOTTOM)
          line += std::to_string(v.l[0]);
        else if (p.id == FOP_TABNEXTNAME)
          line += "\"" + std::string(v.text) + "\"";
        else
          line += std::to_string(v.w) + " (" + hex(v.w, 4) + ")";
        host.outAnsi(line.c_str());
        continue;
      }
      // Only the low three bits of the type choose the format; higher bits are ignored.
      switch (p.type & 7) {
      case RS2PT_LONG: line += std::to_string(v.l[0]); break;
      case RS2PT_PAIR: line += std::to_string(v.l[0]) + ", " + std::to_string(v.l[1]); break;
      case RS2PT_TEXT: line += "\"" + std::string(v.text) + "\""; break;
      default: line += std::to_string(v.w) + " (" + hex(v.w, 4) + ")"; break;
      }
      host.outAnsi(line.c_str());
    }
}

// The object's methods: event and number of lines of each text.
void printMethods(CvHost &host, void *o, int depth) {
  uint16_t ids[RS2_METHOD_EVENTS];
  uint16_t n = Rs2GetMethodEvents(o, ids, RS2_METHOD_EVENTS);
  // Bounded by the array as well as by n, so a count larger than the array cannot lead past its
  // end.
  for (uint16_t i = 0; i < n && i < RS2_METHOD_EVENTS; ++i) {
    std::string text = Rs2GetMethodText(o, ids[i]);
    // Counts line ends and adds one for a last line without one: "a\nb" and "a\nb\n" both give 2,
    // an empty text gives 0.
    size_t lines = std::count(text.begin(), text.end(), '\n') + (text.empty() || text.back() == '\n' ? 0 : 1);
    const char *name = ExeEventName(ids[i]);
    // An event whose name is empty is shown by its number.
    host.out(std::string(4 + 2 * depth, ' ') + "Methode " + (*name ? name : std::to_string(ids[i])) + " (" +
             std::to_string(lines) + (lines == 1 ? " Zeile)" : " Zeilen)"));
  }
}

// Everything about an object is printed before its children, so the indented lines below a heading
// belong to it until the next object's heading.
void showTree(CvHost &host, void *o, int depth) {
  const RS2OBJECT *h = Rs2Head(o);
  RS2RECT r;
  Rs2GetObjectRect(o, &r);
  std::string line(2 + 2 * depth, ' ');
  line += std::string(h->cls->name) + " \"" + Rs2GetObjectName(o) + "\" (" + std::to_string(r.left) + ", " +
          std::to_string(r.top) + ", " + std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
  host.outAnsi(line.c_str());
  cvPrintBand(host, o, depth);
  printObjectProperties(host, o, depth);
  printMethods(host, o, depth);
  for (RS2OBJECT *c = h->firstChild; c; c = c->next) showTree(host, c, depth + 1);
}

int runFormShow(CvHost &host, const CvArgs &args) {
  if (!startEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, args.operand(0), false, &opened);
  // On failure the loader has put the exit code into opened, which is returned unchanged.
  if (!doc) return opened;
  host.out(std::string("Dokument: ") + doc->head.cls->name + " (Entwurfstyp " +
           std::to_string(doc->designType) + ")");
  host.out("Objekte:");
  showTree(host, doc, 0);
  host.out(doc->dataModel ? "Datenmodell: vorhanden" : "Datenmodell: keine Tabellen");
  // Destroyed before the pending errors are shown, so that an error recorded during the clean-up
  // would still be reported.
  Rs2DestroyObject(doc);
  return host.showPendingErrors();
}
} // namespace

// The options for the layout path are declared here as well, since both paths share one command;
// runFormNew sorts out the combinations.
CV_HOST_COMMAND_SPEC(
    "form new", "neues Formular, neuen Report, neues Programm oder neue Bibliothek anlegen und speichern",
    runFormNew,
    {.operands = "[DATEI]",
     .min = 0,
     .max = 1,
     .options = {
         cvChoice("kind", "form|report|script|library", "Art des Dokuments (Standard: form)"),
         cvRepeat(cvText("object", "KLASSE:L,O,B,H[:NAME]",
                         "ein Objekt der Klasse an diese Stelle (Twips) setzen")),
         cvFlag("print", "Klassen, Objektbaum und Eigenschaften ausgeben"),
         cvText("table", "TABELLE", "das Dokument auf dieser Tabelle entwerfen (Standardlayout)"),
         cvRepeat(cvText("detail", "TABELLE", "Detailtabelle (1:n) unter der Tabelle")),
         cvRepeat(cvText("on", "M=D[,M=D]", "verbindende Felder der Detailtabelle (je --detail eins)")),
         cvChoice("style", "lines|columns", "Felder in Zeilen (Standard) oder in Spalten"),
         cvRepeat(cvText("group", "FELD", "Report: eine Gruppe nach diesem Feld (die erste außen)"))}});
CV_HOST_COMMAND_SPEC("form show",
                     "Objekte, Rechtecke, Eigenschaften und Datenmodell einer Dokumentdatei zeigen",
                     runFormShow, {.operands = "DATEI", .min = 1, .max = 1});

namespace {

// cvhost form tools [--save FILE]: the registered style sheets and the
// prototypes of the default sheet; --save writes that sheet to FILE and
// registers it.
int runFormTools(CvHost &host, const std::vector<std::string> &args) {
  std::string save;
  for (size_t i = 0; i < args.size(); ++i) {
    // --save as the last word has no value and ends in the usage text. If it is repeated, the last
    // file counts.
    if (args[i] == "--save" && i + 1 < args.size())
      save = args[++i];
    else
      return host.usage("form tools [--save FILE]");
  }
  if (!startEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  uintptr_t frame = reinterpret_cast<uintptr_t>(host.frameWindow());
  int16_t index = -1;
  // The default sheet is registered first: this yields the index that FMsessionSheet and the
  // temporary document below need.
  if (uint16_t e = FMregisterSheetNameOf(frame, FM_DEFAULT_SHEET, &index)) return host.fail(e);
  STYLESHEET *sheet = FMsessionSheet(frame, index);
  if (!sheet) return host.fail(FMERR_SHEETREAD, FM_DEFAULT_SHEET);
  int rc = CV_EXIT_OK;
  if (!save.empty()) {
    // FMSAVETOOLS saves through a document, so an empty form is made just for this, pointed at the
    // default sheet by its index and destroyed before the result is examined.
    FMCREATEINFO info{frame, host.session(), DT_FORM};
    auto *doc = static_cast<FORMMGR *>(Rs2CreateObjectEx(Rs2ClassByName("Form"), &info, 0, 0));
    if (!doc) return host.fail(SRVERR_NOMEM);
    doc->sheetIndex = index;
    char name[SRV_MAXPATH];
    SrvUtf8ToAnsi(save.c_str(), name, sizeof name);
    uint16_t e = FMSAVETOOLS(doc, name, sizeof name);
    Rs2DestroyObject(doc);
    if (e) return host.fail(e, save);
    host.out(std::string("Formatvorlage gespeichert: ") + name);
  }
  // Fetched after the save, so that a sheet registered by it appears in the list. Without a
  // registry the heading stands alone.
  SHEETREGISTRY *r = FMsheetRegistry(SrvSessionRecord(host.frameWindow()));
  host.out("Formatvorlagen:");
  for (uint16_t i = 0; r && i < r->count; ++i) {
    std::string line =
        "  " + std::to_string(i) + " " + r->entries[i].path +
        (r->entries[i].block >= 0 ? " (geladen, Block " + std::to_string(r->entries[i].block) + ")"
                                  : " (nicht geladen)");
    host.outAnsi(line.c_str());
  }
  host.out("Prototypen der Standardvorlage:");
  // Slot 0 is not looked at, and slots without a prototype are passed over, so the printed numbers
  // can have gaps.
  for (uint16_t slot = 1; slot < SHEET_SLOTS; ++slot) {
    void *p = sheet->protos[slot];
    if (!p) continue;
    const RS2OBJECT *h = Rs2Head(p);
    host.out("  " + std::to_string(slot) + " " + h->cls->name + " (" + std::to_string(h->width) + " x " +
             std::to_string(h->height) + ")");
  }
  return rc ? rc : host.showPendingErrors();
}

} // namespace

// Registered without an option table: the function receives the plain words and checks them
// itself.
CV_HOST_COMMAND("form tools", "Formatvorlagen und ihre Prototypen zeigen (--save FILE speichert sie)",
                runFormTools);

namespace {

// Draws a framed, filled box with its selection handles and an empty
// object with its design outline into a window and keeps it as a PNG.
int demoDrawObject(CvHost &host) {
  if (!startEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  HWND window =
      CreateWindow("STATIC", "Formular", WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
  if (!window) return host.fail(SRVERR_FAILED, "CreateWindow");
  FMCREATEINFO info{reinterpret_cast<uintptr_t>(host.frameWindow()), host.session(), DT_FORM};
  auto *doc = static_cast<FORMMGR *>(Rs2CreateObjectEx(Rs2ClassByName("Form"), &info, 0, 0));
  if (!doc) return host.fail(SRVERR_NOMEM);
  // The window and the view flags have to be in place before the drawing calls below, which get
  // only the object and find their target through its document.
  doc->window = reinterpret_cast<uintptr_t>(window);
  doc->docFlags |= DF_DESIGNMODE;
  doc->viewFlags[0] |= VF_OUTLINES | VF_SCREEN;
  HDC dc = GetDC(window);
  RECT all{0, 0, 320, 200};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // The background is painted first, since the calls below draw only the two objects.
  FillRect(dc, &all, white);
  DeleteObject(white);
  ReleaseDC(window, dc);
  // In twips; at 96 dpi 15 twips make a pixel. The first box then lies at 30,30 with 180 x 90
  // pixels, the second at 240,40 with 60 x 120, ending at 300,160 and so inside the 320 x 200
  // window.
  std::vector<std::string> specs = {"Box:450,450,2700,1350:Rahmen", "Box:3600,600,900,1800:Leer"};
  for (const std::string &s : specs)
    if (!addObject(host, doc, s)) return host.fail(SRVERR_FAILED, s);
  // Relies on the children being linked in the order in which they were added: the box first, then
  // the empty object.
  auto *box = Rs2Head(doc)->firstChild, *empty = box->next;
  RS2RECT r;
  Rs2GetObjectFormRect(box, &r);
  // The box gets its fill and frame as explicit values, while the empty object is drawn through
  // its class's own draw slot.
  FOBDRAWBOX(box, &r, RGB(255, 255, 224), FILLVALUE{RGB(255, 236, 160), 1, 0},
             FRAMEVALUE{FS_SOLID, RGB(0, 64, 160), 45});
  Rs2GetObjectFormRect(empty, &r);
  Rs2Slot<FO_DRAW>(Rs2Head(empty)->cls, FO_draw)(empty, &r);
  // Selected before the handles are drawn, and after both objects, so that the handles lie on top.
  Rs2Slot<FO_SELECT>(Rs2Head(box)->cls, FO_select)(box, 1);
  FOBDRAWNIBS(box);
  // The picture goes to the folder CV_DOCS_DIR names (make demo: docs/),
  // else into the working directory.
  const char *docs = std::getenv("CV_DOCS_DIR");
  // An empty CV_DOCS_DIR counts as not set.
  std::string png = (docs && *docs ? std::string(docs) : host.workdir()) + "/form-object.png";
  // The result is only kept here, so that document and window are released on failure too before
  // the error is reported.
  bool saved = CvSaveWindowPng(window, png.c_str());
  Rs2DestroyObject(doc);
  DestroyWindow(window);
  if (!saved) return host.fail(SRVERR_WRITE, png);
  host.out("Bild: " + png);
  return host.showPendingErrors();
}

} // namespace

CV_DEMO_STEP(810, "Formulare: ein Rechteck mit Auswahlmarken und ein leeres Objekt zeichnen", demoDrawObject);
