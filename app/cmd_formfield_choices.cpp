// The choices of a list-style field that `cvhost form add --class field`
// adds: `--choices A,B,C` gives its List the texts (in that order; an empty
// text between two commas is a blank choice), `--choices-from TABLE` or
// `--choices-from TABLE.FIELD` fills it from a table column (the first
// field without a name; at most 2500 records, a longer table is refused
// with the engine's message and nothing is saved). Only a drop-down or
// list field takes choices; another display type with them is a usage
// error.
#include "formfield_choices.h"

#include "form_engine.h"

#include <fmerrors.h>
#include <formfield.h>
#include <formlist.h>
#include <rs2.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> splitCommas(const std::string &text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t comma = text.find(',', from);
    out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// An owned list of the texts (1252); 0 or SRVERR_NOMEM.
uint16_t textList(const std::vector<std::string> &texts, VALUELIST *out) {
  Rs2InitValueList(out);
  if (texts.empty()) return 0;
  out->values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * texts.size()));
  if (!out->values) return SRVERR_NOMEM;
  for (const std::string &t : texts) {
    VALUEREC &v = out->values[out->count];
    Rs2InitValue(&v);
    if (Rs2SetTextValue(&v, cvAnsiOf(t).c_str())) return Rs2FreeValueList(out), uint16_t{SRVERR_NOMEM};
    if (t.empty()) v.flags |= RS2VF_BLANK;
    ++out->count;
  }
  return 0;
}

uint16_t setOnList(void *list, uint16_t id, void *value) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(list)->cls, FO_setProperty)(list, id, 0, value);
}

} // namespace

bool cvFieldTakesChoices(const CvArgs &args) { return args.has("choices") || args.has("choices-from"); }

int cvCheckFieldChoices(CvHost &host, const CvArgs &args, uint16_t display) {
  if (!cvFieldTakesChoices(args)) return CV_EXIT_OK;
  if (args.has("choices") && args.has("choices-from"))
    return host.wrongArgs("--choices und --choices-from schließen einander aus");
  if (display != FDT_DROPDOWN && display != FDT_LIST)
    return host.wrongArgs("Auswahlwerte nur mit --display dropdown oder list");
  return cvCheckAnsiArgs(host, {args.get("choices", ""), args.get("choices-from", "")});
}

uint16_t cvApplyFieldChoices(const CvArgs &args, void *field) {
  if (!cvFieldTakesChoices(args)) return 0;
  void *list = FFfield(field)->child;
  if (!list) return FMERR_NOTHING;
  if (args.has("choices-from")) {
    std::string from = cvAnsiOf(args.get("choices-from", ""));
    return setOnList(list, LSP_FILLFROMTABLE, const_cast<char *>(from.c_str()));
  }
  VALUELIST items;
  if (uint16_t e = textList(splitCommas(args.get("choices", "")), &items)) return e;
  uint16_t e = setOnList(list, LSP_ITEMS, &items);
  Rs2FreeValueList(&items);
  return e;
}

void cvPrintListProperties(CvHost &host, void *o, const std::string &pad) {
  FORMLIST *l = LSlist(o);
  host.out(pad + "Form = " + (l->form == LSF_DROPDOWNFORM ? "Dropdown" : "Liste") +
           ", Einträge = " + std::to_string(l->items.count) + ", gewählt = " + std::to_string(l->selected));
  std::string items;
  for (uint16_t row = 1; row <= l->items.count; ++row) {
    char text[256] = "";
    Rs2ValueToText(&l->items.values[row - 1], 0, text, sizeof text);
    items += (row > 1 ? ", " : "") + std::string(text);
    if (items.size() > 200) {
      items += " ...";
      break;
    }
  }
  host.outAnsi((pad + "Werte = " + items).c_str());
}
