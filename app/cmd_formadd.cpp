// cvhost form add FILE --class CLASS [options]: puts an object of a
// registered class (cvhost/formadd.h) into a document file and saves it.
// The command holds the class table and the common options; each class's
// adder does the placing.
#include <cvhost/formadd.h>

#include <algorithm>

namespace {

std::vector<CvFormAddClass> &classTable() {
  static std::vector<CvFormAddClass> table;
  return table;
}

// The class a line asks for: --class, or a Field when none is named.
#define CV_FORM_ADD_DEFAULT_CLASS "field"

int runFormAdd(CvHost &host, const CvArgs &args) {
  const std::string word = args.get("class", CV_FORM_ADD_DEFAULT_CLASS);
  const CvFormAddClass *c = cvFindFormAddClass(word);
  if (!c) return host.wrongArgs("Unbekannte Klasse: " + word);
  return c->fn(host, args);
}

} // namespace

bool cvRegisterFormAddClass(const char *word, const char *summary, CvFormAddFn fn,
                            std::vector<CvOption> options) {
  if (!word || !*word || !fn || cvFindFormAddClass(word)) return false;
  classTable().push_back({word, summary ? summary : "", fn, options});
  options.push_back(cvChoice("class", word, "Klasse des Objekts (Standard " CV_FORM_ADD_DEFAULT_CLASS ")"));
  std::string line = std::string("  ") + word + ": " + (summary ? summary : "") + "\n";
  return cvExtendCommand(CV_FORM_ADD_COMMAND, std::move(options), line.c_str());
}

const CvFormAddClass *cvFindFormAddClass(const std::string &word) {
  for (const CvFormAddClass &c : classTable())
    if (c.word == word) return &c;
  return nullptr;
}

std::vector<CvFormAddClass> cvFormAddClasses() {
  std::vector<CvFormAddClass> out = classTable();
  std::sort(out.begin(), out.end(),
            [](const CvFormAddClass &a, const CvFormAddClass &b) { return a.word < b.word; });
  return out;
}

CV_HOST_COMMAND_SPEC(CV_FORM_ADD_COMMAND, "ein Objekt in eine Dokumentdatei setzen und speichern", runFormAdd,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {cvText("at", "X,Y", "linke obere Ecke in Twips (Standard 720,720)"),
                                  cvText("size", "B,H", "Breite und Höhe in Twips"),
                                  cvText("name", "NAME", "Name des Objekts")},
                      .details = "Klassen (--class):\n"});
