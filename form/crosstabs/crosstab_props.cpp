// The Crosstab's properties (its property table, set and get), the table
// binding of property 134, its notifications and its language event.
//
// Property values: 37 the colour (32-bit), 36 its top byte, 12 the grid
// (CTGRIDVALUE), 134 a table name (an empty one unbinds), 151 a word
// (nonzero: out of date). 250 and 251 belong to a running form only.
#include "crosstab_internal.h"

#include "fmdatamode.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmquery.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

using namespace ct;

namespace {

// callParent looks one class above the class it is given, so this is the fixed CrosstabClass and
// not the object's own class, which for an object of a derived class would lead back into these
// same slots.
OBJCLASS *cls() { return &CrosstabClass; }

bool refused(uint16_t id) {
  switch (id) {
  case 55:
  case 97:
  case 127:
  case 139:
  case 141:
  case 144:
  case 162:
  case 181:
  case 187: return true;
  default: return false;
  }
}

// Refused ids are turned away before the parent class can accept them. The table name goes on
// without a null test, because CTsetTable takes null as a request to unbind; the Crosstab's other
// values are read through v and need it.
uint16_t Crosstab_setProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMCROSSTAB *t = CTcrosstab(self);
  if (refused(id)) return FMERR_BADPROPERTY;
  switch (id) {
  case CTP_TABLE: return CTsetTable(t, static_cast<const char *>(v));
  case CTP_OUTOFDATE:
    if (!v) return FMERR_BADVALUE;
    t->ctFlags = *static_cast<const uint16_t *>(v) ? uint16_t(t->ctFlags | CTF_OUTOFDATE)
                                                   : uint16_t(t->ctFlags & ~CTF_OUTOFDATE);
    return 0;
  case CTP_COLUMN:
  case CTP_ROW: return FMERR_NOACCESS; // only a running grid has cells to go to
  default: break;
  }
  // Only part 0 of these three is the Crosstab's own; any other part goes to the parent class, and
  // the getter draws the same line.
  if (part == 0 && (id == CTP_COLOUR || id == CTP_COLOURTOP || id == CTP_GRID)) {
    if (!v) return FMERR_BADVALUE;
    // The top byte is replaced along with the rest here, so setting the whole colour after the top
    // byte discards the byte.
    if (id == CTP_COLOUR) t->colour = *static_cast<const uint32_t *>(v);
    if (id == CTP_COLOURTOP)
      t->colour = (t->colour & 0x00FFFFFFu) | uint32_t(*static_cast<const uint8_t *>(v)) << 24;
    if (id == CTP_GRID) {
      const auto *g = static_cast<const CTGRIDVALUE *>(v);
      // The style is tested before anything is stored, so a refused value leaves style, colour and
      // extra as they were.
      if (g->style > CTG_NONE) return FMERR_BADVALUE;
      t->gridStyle = g->style, t->gridColour = g->colour, t->gridExtra = g->extra;
    }
    invalidate(t);
    if (FORMMGR *d = FOdocumentOf(t)) FMDIRTYDESIGN(d);
    return 0;
  }
  return callParent<RS2_SETPROP>(cls(), FO_setProperty, self, id, part, v);
}

// The name of the table the Crosstab tabulates.
const char *tableName(FORMCROSSTAB *t) {
  TABLELINK *l = t->link;
  // A running grid is named after the top link of its first field reference; in every other state
  // t->link decides.
  if ((t->ctFlags & CTF_RUNNING) && t->fieldRefs) l = FOlinkTop(t->fieldRefs[0].link);
  // The answer is an empty string and never null, since the getter copies it without a test.
  return l && l->tableName ? l->tableName : "";
}

uint16_t Crosstab_getProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMCROSSTAB *t = CTcrosstab(self);
  if (refused(id)) return FMERR_BADPROPERTY;
  if (id == CTP_COLUMN || id == CTP_ROW) return FMERR_NOACCESS;
  bool own = id == CTP_TABLE || id == CTP_OUTOFDATE ||
             (part == 0 && (id == CTP_COLOUR || id == CTP_COLOURTOP || id == CTP_GRID));
  // The null test comes after this line, so a null v for an inherited property is left to the
  // parent class to judge.
  if (!own) return callParent<RS2_GETPROP>(cls(), FO_getProperty, self, id, part, v);
  if (!v) return FMERR_NOTREADABLE;
  switch (id) {
  case CTP_TABLE: std::strcpy(static_cast<char *>(v), tableName(t)); return 0;
  case CTP_OUTOFDATE: *static_cast<uint16_t *>(v) = (t->ctFlags & CTF_OUTOFDATE) ? 1 : 0; return 0;
  case CTP_COLOUR: *static_cast<uint32_t *>(v) = t->colour; return 0;
  case CTP_COLOURTOP: *static_cast<uint8_t *>(v) = uint8_t(t->colour >> 24); return 0;
  // Only the grid can get here: own has let through five ids and the other four have their cases
  // above.
  default: *static_cast<CTGRIDVALUE *>(v) = CTGRIDVALUE{t->gridStyle, t->gridColour, t->gridExtra}; return 0;
  }
}

const PROPDESC kProps[] = {
    {CTP_TABLE, 0, nullptr, 0x87, 0x03},
    {CTP_COLOUR, offsetof(FORMCROSSTAB, colour), nullptr, RS2PT_LONG, 0x0B},
    {CTP_COLOURTOP, 0, nullptr, 0x03, 0x0B},
    {CTP_GRID, 0, nullptr, RS2PT_PAIR, 0x0B},
    {51, 0, nullptr, 0x23, 0x03},
    {52, 0, nullptr, 0x23, 0x03},
    {53, 0, nullptr, 0x23, 0x03},
    {54, 0, nullptr, 0x23, 0x03},
    {56, 0, nullptr, 0x23, 0x03},
    {181, 0, nullptr, 0x23, 0x03},
    {CTP_STATE, offsetof(FORMOBJ, head.objFlags), nullptr, RS2PT_WORD, 0x0B},
    {CTP_OPTION57, offsetof(FORMOBJ, head.classLayoutFlags), nullptr, RS2PT_WORD, 0x07},
    {CTP_OPTION58, offsetof(FORMOBJ, head.classLayoutFlags), nullptr, RS2PT_WORD, 0x07},
    {CTP_OUTOFDATE, 0, nullptr, 0x03, 0x0B},
    {CTP_COLUMN, 0, nullptr, 0x03, 0x03},
    {CTP_ROW, 0, nullptr, 0x03, 0x03},
    {CTP_OPTION265, offsetof(FORMOBJ, head.classLayoutFlags), nullptr, RS2PT_WORD, 0x0F},
};
static_assert(sizeof kProps / sizeof kProps[0] == 17, "the Crosstab has 17 properties");

// ---- notifications -----------------------------------------------------------------------------

enum : uint8_t {
  kNpLinkChanged = 1,
  kNpUsersOpen = 30,
  kNpRecompute = 32,
  kNpUsersClose = 33,
  kNpFindLike = 7,
  kNpBindLike = 29,
};
enum : uint32_t { kAnswerMine = 0x0002, kAnswerDropped = 32 };
// The two share a value but belong to different words: kMouseHold is tested in the document's
// docFlags2, kRefreshPending is set in the Crosstab's objFlags.
enum : uint16_t { kMouseHold = 0x0400, kRefreshPending = 0x0400 };

void markRefresh(FORMCROSSTAB *t) {
  if (FORMMGR *d = FOdocumentOf(t)) FDMrequestRepaint(d);
  t->obj.head.objFlags |= kRefreshPending;
}

// The answers that end the handling at once; false when FormObj's handling follows.
bool notifyAtOnce(FORMCROSSTAB *t, NOTIFYPACKET *p, uint32_t *answer) {
  FORMMGR *d = FOdocumentOf(t);
  switch (p->type) {
  // The link travels in the packet; the returned answer stays 0.
  case NP_DATAMODEL: p->answer = t->link, p->valueWord = 0, *answer = 0; return true;
  case NP_RECHECK:
    // A link that no longer resolves in the document's data model is only reported here; t->link
    // keeps its value. Without a document or a link the test is passed over.
    if (d && t->link && !FMresolveObjectLink(d->dataModel, t->link)) return *answer = kAnswerDropped, true;
    *answer = FOBLINKCHANGE(t, t->link, 0x1000, 1);
    return true;
  case NP_APPLY: *answer = FOBLINKCHANGE(t, t->link, 0, 0); return true;
  case NP_NEXTBOUND:
    // The packet's object works as a cursor. Null falls through and becomes this Crosstab, the
    // Crosstab itself becomes null, which ends the round, and any other object is left untouched.
    if (p->object) {
      if (p->object == t) p->object = nullptr;
      return *answer = 0, true;
    }
    [[fallthrough]];
  case NP_CONTEXT:
    p->object = t, p->answer = t->link;
    *answer = t->link ? BC_FIELDSONLY : BC_FIELDSONLY | BC_NOLINK;
    return true;
  case NP_GIVEUP:
    // A packet meant for another object is not consumed, so notifyOwn and the parent class still
    // see it.
    if (p->object != t) return false;
    if (!t->link) return *answer = 0, true;
    t->link = nullptr;
    setExtent(t, nullptr);
    return *answer = 1, true;
  case NP_BIND:
  case kNpBindLike:
    if (p->object != t) return false;
    // The link is taken as the packet brings it, null included, with no test of whether it fits.
    t->link = static_cast<TABLELINK *>(p->answer);
    return *answer = 1, true;
  case kNpRecompute: return *answer = 0, true;
  default: return false;
  }
}

// The tabulated link and the packet's are the same or related either way.
bool related(TABLELINK *data, TABLELINK *other) {
  // FMlinkRelation depends on the order of its arguments, so both orders are asked. A missing link
  // on either side is related to nothing.
  return data && other && (data == other || FMlinkRelation(data, other) || FMlinkRelation(other, data));
}

uint32_t notifyOwn(FORMCROSSTAB *t, NOTIFYPACKET *p) {
  FORMMGR *d = FOdocumentOf(t);
  TABLELINK *data = t->link, *other = static_cast<TABLELINK *>(p->answer);
  uint16_t rel = data && other ? FMlinkRelation(data, other) : 0;
  switch (p->type) {
  case kNpLinkChanged:
    if (d && d->mouseObject == t && (d->docFlags2 & kMouseHold)) return 0;
    return other && other == data ? uint32_t(kAnswerMine) : 0u;
  case NP_DESIGNCHANGED:
    // The link is looked up again in the changed data model and may come back null. recordObj is
    // dropped in any case, until Crosstab_canBind sets it again with its apply flag.
    if (data && d) t->link = FMresolveObjectLink(d->dataModel, data);
    t->obj.recordObj = nullptr;
    return 0;
  case kNpFindLike:
    if (p->object && FMisObjectInside(p->object, t->obj.head.container, nullptr) && other)
      t->link = FMfindLinkLike(other, t->link);
    return 0;
  case NP_RECORDREPLACED:
    if (data && other && FMlinkRelation(data, other) == 2) t->masterRow = int32_t(p->value);
    return 0;
  case 24:
  case 25:
  case 36:
    // Only the direction from the tabulated link to the packet's counts here: a relation of 2
    // marks the refresh, 1 or 0 does not.
    if (rel > 1) markRefresh(t);
    return 0;
  case 26:
  case 28:
  case 37:
  case 40:
  case 41:
  case 42:
    if (related(data, other)) markRefresh(t);
    return 0;
  case kNpUsersOpen:
    if (data) FLregisterLinkUser(t, data);
    return 0;
  case 31:
  case 38:
    // Nothing is repainted or recomputed here; the flag stays until it is cleared, for instance by
    // setting CTP_OUTOFDATE to 0.
    if (related(data, other)) t->ctFlags |= CTF_OUTOFDATE;
    return 0;
  case kNpUsersClose:
    // This is cleared even without a link, and from then on tableName answers from t->link again.
    t->ctFlags &= uint16_t(~CTF_RUNNING);
    if (data) FLunregisterLinkUser(data);
    return 0;
  default: return 0;
  }
}

uint32_t Crosstab_notify(void *self, NOTIFYPACKET *p) {
  FORMCROSSTAB *t = CTcrosstab(self);
  if (!p) return 0;
  uint32_t answer = 0;
  if (notifyAtOnce(t, p, &answer)) return answer;
  // The own handling is finished in a statement of its own because the operands of | have no fixed
  // order; the parent class must find t->link and the flags already updated.
  uint32_t own = notifyOwn(t, p);
  return own | callParent<FO_NOTIFY>(cls(), FO_notify, self, p);
}

} // namespace

// The Crosstab's own language event: its actions belong to a running grid;
// outside one every action goes on up.
extern "C" uint32_t FMevent_Crosstab(void *object, EVENTPACKET *packet) {
  return packet ? Rs2PassEventUp(object, packet) : 0;
}

// This fills only three slots of the shared class; others, such as FO_canBind, come from the other
// install functions. The class keeps a pointer to kProps, which has static storage and so outlives
// the call.
void CTinstallCrosstabProps() {
  OBJCLASS &k = CrosstabClass;
  k.slots[FO_setProperty] = P(Crosstab_setProperty);
  k.slots[FO_getProperty] = P(Crosstab_getProperty);
  k.slots[FO_notify] = P(Crosstab_notify);
  k.props = kProps;
  k.propCount = sizeof kProps / sizeof kProps[0];
}
