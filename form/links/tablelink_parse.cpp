// FMPARSETABLEFIELD: a table text and a field text (as the language and
// the property sheets write them, optionally in double quotes) resolved in
// the data model of an object's document, with an optional summary
// operator: the link number, field number and field type and subtype.
//
// Results (FMPT_*): 0 found; 1 found in the first table because the table
// text named none; 3 no data model, or it cannot be opened; 4 no such
// field; 5 a summary that is not allowed (outside a report document any
// operator of 32 or more, or modifiers; or one the field type refuses).
// Every out is cleared first; outs may be null.
#include "tablelink.h"

#include "fmneighbours.h"
#include "fmobject.h"

#include <string>

namespace {

std::string unquoted(const char *text) {
  std::string s = text ? text : "";
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

void clear(uint16_t *p) {
  if (p) *p = 0;
}

} // namespace

extern "C" {

uint16_t FMPARSETABLEFIELD(void *object, const char *tableText, const char *fieldText, uint16_t op,
                           uint16_t modifiers, uint16_t *linkNumber, uint16_t *fieldNumber,
                           uint16_t *typeAndSub) {
  clear(linkNumber);
  clear(fieldNumber);
  if (typeAndSub) typeAndSub[0] = typeAndSub[1] = 0;
  FORMMGR *d = object ? FOdocumentOf(object) : nullptr;
  if (!d || !d->dataModel) return FMPT_NOMODEL;
  if (!d->dataModel->cursor && FMOPENALLTABLES(d) != 0) return FMPT_NOMODEL;
  FMNUMBERTABLELINKS(d->dataModel, d, 0);
  if (!op) modifiers = 0;
  if (!(d->docFlags & DF_REPORT) && (modifiers || op >= FMPT_REPORTOPS)) return FMPT_NOSUMMARY;
  uint16_t result = FMPT_FOUND;
  TABLELINK *link = FMTABLEFROMNAME(d, unquoted(tableText).c_str(), 1);
  if (!link) {
    link = FMTABLEFROMID(d, 1);
    result = FMPT_FIRSTTABLE;
  }
  if (!link) return FMPT_NOMODEL;
  if (linkNumber) *linkNumber = link->number;
  uint16_t n = FMFIELDNUMBER(link, unquoted(fieldText).c_str(), 0);
  if (!n) return FMPT_NOFIELD;
  uint16_t type = 0, sub = FMFIELDTYPEANDSUB(link, n, &type);
  if (fieldNumber) *fieldNumber = n;
  if (typeAndSub) {
    typeAndSub[0] = type;
    typeAndSub[1] = type == ENG_FLD_BLOB ? sub : 0;
  }
  if (op && !FFsummaryAllowed(type, op & SUMOP_MASK)) return FMPT_NOSUMMARY;
  return result;
}

} // extern "C"
