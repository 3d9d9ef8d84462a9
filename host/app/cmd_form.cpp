// cvhost form new [--kind form|report|script|library] [--print]
//
// Creates a document through the forms engine's exports as the host does
// (start-up, class registration, a new document of the kind's class) and,
// with --print, lists the registered classes, the document's object tree
// and its properties. The document is destroyed afterwards.
#include <cvhost/command.h>

#include <cvwform.h>
#include <rs2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The width counts hex digits only, without the 0x, and shorter values are padded with zeros:
// hex(26, 4) gives 0x001A.
std::string hex(unsigned v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", width, v);
  return buf;
}

void printClasses(CvHost &host) {
  host.out("Klassen:");
  // Probes the ids 1 to 49 one by one; ids without a class are skipped, so gaps in the numbering
  // do no harm. A class with an id of 50 or more would not be listed.
  for (uint16_t id = 1; id < 50; ++id) {
    OBJCLASS *c = Rs2ClassById(id);
    if (!c) continue;
    std::string line = "  " + std::to_string(c->id) + " " + c->name;
    line += " Eltern=" + std::string(c->parent ? c->parent->name : "-");
    line += " Bytes=" + std::to_string(c->instanceSize);
    // The method count is inferred from the size of the class record: 43 for the document class
    // size, 49 for any other size.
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

// Prints the object before its children and follows the next links for siblings, so the output is
// in preorder. Each level indents by two more spaces: depth 0 starts at column 2, depth 1 at
// column 4.
void printTree(CvHost &host, const RS2OBJECT *o, int depth) {
  std::string line(2 + 2 * depth, ' ');
  line += std::string(o->cls->name) + " (" + std::to_string(o->left) + ", " + std::to_string(o->top) + ", " +
          std::to_string(o->width) + " x " + std::to_string(o->height) + ")";
  host.out(line);
  for (const RS2OBJECT *c = o->firstChild; c; c = c->next) printTree(host, c, depth + 1);
}

void printProperties(CvHost &host, void *doc) {
  host.out("Eigenschaften:");
  // The getter comes once from the document's own class and also serves the properties declared by
  // its parent classes. If the slot is empty, every property shows 0x8441 instead of a value.
  auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(doc)->cls, FO_getProperty);
  // Goes from the document's class up to the root, so a class's own properties come before
  // inherited ones.
  for (const OBJCLASS *c = Rs2Head(doc)->cls; c; c = c->parent) {
    for (uint16_t i = 0; i < c->propCount && c->props; ++i) {
      const PROPDESC &p = c->props[i];
      // The getter fills this through an untyped pointer; p.type then decides which member is
      // read.
      union {
        uint16_t w;
        int32_t l[2];
        char text[256];
      } v;
      // Cleared for each property, so nothing from the previous one shows through where the getter
      // writes fewer bytes.
      std::memset(&v, 0, sizeof v);
      uint16_t r = get ? get(doc, p.id, 0, &v) : 0x8441;
      std::string line = "  " + std::to_string(p.id) + " = ";
      // A nonzero result is an error code, printed in parentheses in place of the value; the
      // listing goes on.
      if (r) {
        line += "(" + hex(r, 4) + ")";
        host.out(line);
        continue;
      }
      switch (p.type) {
      case RS2PT_LONG: line += std::to_string(v.l[0]); break;
      case RS2PT_PAIR: line += std::to_string(v.l[0]) + ", " + std::to_string(v.l[1]); break;
      case RS2PT_TEXT: line += "\"" + std::string(v.text) + "\""; break;
      // Other types are read as a 16-bit word and shown twice, for example 10 (0x000A).
      default: line += std::to_string(v.w) + " (" + hex(v.w, 4) + ")"; break;
      }
      host.outAnsi(line.c_str());
    }
  }
}

int runFormNew(CvHost &host, const CvArgs &args) {
  std::string kind = args.get("kind", "form");
  bool print = args.has("print");
  struct Kind {
    const char *name;
    const char *cls;
    uint16_t type;
  };
  static const Kind kinds[] = {{"form", "Form", DT_FORM},
                               {"report", "Report", DT_REPORT},
                               {"script", "Script", DT_SCRIPT},
                               {"library", "Library", DT_LIBRARY}};
  const Kind *k = nullptr;
  for (const Kind &x : kinds)
    if (kind == x.name) k = &x;
  if (!k) return host.wrongArgs("--kind form|report|script|library");

  HWND frame = host.frameWindow();
  uintptr_t instance = reinterpret_cast<uintptr_t>(GetModuleHandle("CVWFORM"));
  // The second call, with 1 as last argument, runs only when the first returns zero; both must
  // fail to end the command.
  if (!FMINITINSTANCE(instance, 0, 0, 0) && !FMINITINSTANCE(instance, 0, 0, 1)) return host.fail(0x8102);
  if (!REGISTERFORMOBJECTS(reinterpret_cast<uintptr_t>(frame)))
    return host.fail(0x8102, "REGISTERFORMOBJECTS");
  // The lookup by name has to follow the registration above.
  OBJCLASS *cls = Rs2ClassByName(k->cls);
  FMCREATEINFO info{reinterpret_cast<uintptr_t>(frame), host.session(), k->type};
  FORMMGR *doc = static_cast<FORMMGR *>(Rs2CreateObjectEx(cls, &info, 0, 0));
  if (!doc) return host.fail(0x8101);
  if (k->type == DT_REPORT) doc->docFlags |= DF_REPORT;
  host.out(std::string("Dokument angelegt: ") + cls->name + " (Entwurfstyp " +
           std::to_string(doc->designType) + ")");
  if (print) {
    printClasses(host);
    host.out("Objektbaum:");
    printTree(host, &doc->head, 0);
    printProperties(host, doc);
  }
  Rs2DestroyObject(doc);
  // The document is already gone here; the exit code is what reporting the pending errors returns.
  return host.showPendingErrors();
}

} // namespace

CV_HOST_COMMAND_SPEC(
    "form new", "neues Formular, neuen Report, neues Programm oder neue Bibliothek anlegen", runFormNew,
    {.options = {cvChoice("kind", "form|report|script|library", "Art des Dokuments (Standard: form)"),
                 cvFlag("print", "Klassen, Objektbaum und Eigenschaften ausgeben")}});
