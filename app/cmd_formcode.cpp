// cvhost form code FILE --object NAME --event EVENT --text TEXTFILE
//
// Gives an object of a document file the method for an event: the text of
// TEXTFILE (UTF-8, kept as 1252) becomes the object's method text, an
// empty TEXTFILE removes the method. NAME names an object of the document,
// or the document itself ("form" or the document's own name); EVENT is an
// event name, case-blind (CanDepart, Arrive, Open, Action ...; Calc the
// expression of a calculated field). The text must compile: a compile
// error is printed with its line and column, the command exits 1 and FILE
// stays as it was. Otherwise the document is saved as a code file (its
// design kept together with its methods) through a temporary file that
// replaces FILE only when complete; FILE must therefore have the code-file
// extension (.fsl): a container keeps no methods and is refused (exit 2).
#include "form_engine.h"

#include <cvhost/command.h>

#include <exe_lang.h>
#include <formloadsave.h>
#include <rs2.h>
#include <srv.h>

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8Of(const char *ansi) {
  std::vector<char> out(4 * std::strlen(ansi) + 1);
  SrvAnsiToUtf8(ansi, out.data(), out.size());
  return out.data();
}

// The object NAME stands for: the document for "form" or its own name.
void *objectNamed(FORMMGR *doc, const std::string &name) {
  if (strcasecmp(name.c_str(), "form") == 0 || strcasecmp(name.c_str(), Rs2GetObjectName(doc)) == 0)
    return doc;
  return Rs2FindObjectInForm(doc, name.c_str());
}

int runFormCode(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), objectName = cvAnsiOf(args.get("object", "")),
                    eventName = args.get("event", ""), textFile = args.get("text", "");
  uint16_t eventId = 0;
  if (ExeEventIdByName(eventName.c_str(), &eventId)) return host.wrongArgs("--event " + eventName);
  if (int rc = cvCheckAnsiArgs(host, {file, args.get("object", "")})) return rc;
  std::string utf8, problem;
  if (!cvReadWholeFile(textFile, &utf8)) {
    std::fprintf(stderr, "Datei %s kann nicht gelesen werden.\n", textFile.c_str());
    return CV_EXIT_FAILURE;
  }
  if (!cvCheckText(1252, utf8, &problem)) return host.wrongArgs(textFile + ": " + problem);
  std::string text = cvAnsiOf(utf8);
  if (text.size() > RS2_METHOD_TEXT_MAX) return host.fail(EXEERR_TOOLONG, textFile);
  if (!text.empty()) {
    EXEERROR err{};
    if (ExeCheckEventText(eventId, text.c_str(), &err)) {
      char shown[EXE_ERRTEXT_MAX + 64];
      ExeFormatError(&err, shown, sizeof shown);
      return host.fail(err.code, textFile + ": " + utf8Of(shown));
    }
  }
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, false, &opened);
  if (!doc) return opened;
  void *object = objectNamed(doc, objectName);
  int rc = CV_EXIT_OK;
  if (!object) {
    rc = host.fail(EXEERR_UNKNOWNNAME, "--object " + args.get("object", ""));
  } else if (Rs2SetMethodText(object, eventId, text.empty() ? nullptr : text.c_str())) {
    rc = host.fail(SRVERR_FAILED, "--event " + eventName);
  } else {
    const char *ev = ExeEventName(eventId);
    host.out(std::string(text.empty() ? "Methode entfernt: " : "Methode gesetzt: ") + args.get("object", "") +
             ", Ereignis " + ev);
    rc = cvSaveForm(host, doc, file); // a code file keeps the method, a container refuses it
  }
  return cvCloseForm(host, doc, rc);
}

} // namespace

CV_HOST_COMMAND_SPEC(
    "form code", "einem Objekt eines Dokuments die Methode für ein Ereignis geben und speichern", runFormCode,
    {.operands = "DATEI",
     .min = 1,
     .max = 1,
     .options = {
         cvRequired(cvText("object", "NAME", "Objekt (form: das Dokument selbst)")),
         cvRequired(cvText("event", "EREIGNIS", "Ereignis (CanDepart, Arrive, Open, ...)")),
         cvRequired(cvText("text", "TEXTDATEI", "Text der Methode (UTF-8; leer: Methode entfernen)"))}});
