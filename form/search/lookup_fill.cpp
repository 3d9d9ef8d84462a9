// Lookup help and lookup fill: a table field with a lookup table (its
// validity check), or the dependent side of a referential-integrity link or
// of a master/detail link of the data model, gets its value from a record
// the user chooses in the lookup table (the table browser, lookup_browser.cpp);
// FDMFILL copies the chosen record's values into the form's record.
//
//   - FDMlookupHelp: the actions ACT_LOOKUP (mode LK_HELP, the validity
//     check's lookup table) and ACT_LOOKUP_FILL (mode LK_MASTER, the
//     referential-integrity or master table, keys and all);
//   - FMlookupOnPut: a put into a field whose lookup fills all
//     corresponding fields looks the value up and fills from its record;
//   - FDMFILL: the keys (or the first field and, for the fill-all kinds,
//     every field of the same name and type) go into the form's record
//     through the record layer's puts, with a record appended first when
//     the form's table stands before its first record;
//   - FMfieldHasLookup: whether ACT_LOOKUP_FILL is offered.
//
// Names taken from descriptors (the lookup table of a validity check, the
// other table of a referential-integrity descriptor) are copied with a
// bound: a name that fills its record without a zero ends at the record's
// size, and a full name that would not fit LC_TABLEMAX bytes is refused
// (FMERR_NOLOOKUP), never cut into another table's name.
//
// Results: 0; FMERR_NOLOOKUP not a plain bound field, no link, no
// lookup table, no key source; FMERR_TABLEREADONLY the cursor
// cannot be changed; FMERR_NOTHING (0x8102) lookup help on field number 0;
// FMERR_CANCELLED when the browser was closed without a choice; the errors
// of the browser and of the fill.
#include "lookup_internal.h"

#include "cvwform.h"
#include "ffvalue.h"
#include "fmactions.h"
#include "fmdatamode.h"
#include "fmneighbours.h"
#include "fmrecactions.h"
#include "fmservices.h"
#include "fmrecord.h"
#include "formfield.h"

#include <srv.h>

#include <cstring>
#include <string>

// Leaving the record posts it through the record editing actions once they
// are linked in; until then through the record layer.
#pragma weak FDMleaveRecordOf

namespace {

// A bounded copy of a name that need not end in a zero within limit bytes.
std::string boundedName(const char *text, size_t limit) { return std::string(text, strnlen(text, limit)); }

// The lookup table's full name into the context: a name with a place of its
// own stays, else it lies beside the form's table. False when it is empty
// or the full name would not fit.
bool setTable(LOOKUPCTX *c, TABLELINK *l, const std::string &name) {
  if (name.empty()) return false;
  std::string full = name;
  char own[TL_FULLNAMEMAX] = {0};
  bool placed = name[0] == ':' || name[0] == '/' || name[0] == '\\';
  if (!placed && FMFULLTABLENAME(l, own, 0) == 0) {
    std::string dir = own;
    size_t slash = dir.find_last_of("/\\");
    if (slash != std::string::npos) full = dir.substr(0, slash + 1) + name;
  }
  if (full.size() >= sizeof c->table) return false;
  std::memcpy(c->table, full.c_str(), full.size() + 1);
  return true;
}

TABLELINK *tupleTop(TABLELINK *l) {
  while (l && l->master && (l->linkFlags & TL_ONETOONE)) l = l->master;
  return l;
}

// The referential-integrity source (descriptors 1 .. RI_MAXDESCS until the
// engine refuses): the last descriptor that names the field, one that
// starts with it ending the walk.
bool refIntSource(LOOKUPCTX *c) {
  TABLELINK *l = c->link;
  bool counted = false;
  for (uint16_t n = 1; n <= RI_MAXDESCS && l->cursor; ++n) {
    LKREFINTDESC d{};
    if (EngGetRefIntegrity(l->cursor, n, &d) != 0) break;
    if (d.kind != RI_DEPENDENT) continue;
    uint16_t count = d.fieldCount < RI_MAXFIELDS ? d.fieldCount : uint16_t{RI_MAXFIELDS};
    bool names = c->fieldNumber == 0;
    for (uint16_t i = 0; i < count && !names; ++i) names = d.ownFields[i] == c->fieldNumber;
    if (!names || !count) continue;
    if (!setTable(c, l, boundedName(d.otherTable, sizeof d.otherTable))) continue;
    c->keyCount = count;
    std::memcpy(c->ownKeys, d.ownFields, count * sizeof(uint16_t));
    std::memcpy(c->lookupKeys, d.otherFields, count * sizeof(uint16_t));
    c->flags |= LC_REFINT;
    counted = true;
    if (c->fieldNumber == 0 || d.ownFields[0] == c->fieldNumber) break;
  }
  return counted;
}

// The master-link source: the link's detail fields against its master's.
bool masterSource(LOOKUPCTX *c) {
  TABLELINK *l = c->link;
  if (!l->master || !l->pairCount || !l->masterFields || !l->detailFields) return false;
  char name[TL_FULLNAMEMAX] = {0};
  if (FMlinkTableName(l->master, name, 0) != 0 || !name[0]) return false;
  uint16_t count = l->pairCount < LC_MAXKEYS ? uint16_t{l->pairCount} : uint16_t{LC_MAXKEYS};
  std::memcpy(c->table, name, sizeof c->table - 1);
  c->keyCount = count;
  std::memcpy(c->ownKeys, l->detailFields, count * sizeof(uint16_t));
  std::memcpy(c->lookupKeys, l->masterFields, count * sizeof(uint16_t));
  c->flags |= LC_MASTER;
  return true;
}

// The validity check's lookup table of field n: 0 or FMERR_NOLOOKUP.
uint16_t vchkTable(LOOKUPCTX *c, uint16_t n) {
  c->vchk = FMvchkDesc(c->link, n);
  if (!c->vchk) return FMERR_NOLOOKUP;
  return setTable(c, c->link, boundedName(c->vchk->lookupTable, sizeof c->vchk->lookupTable))
             ? 0
             : uint16_t{FMERR_NOLOOKUP};
}

bool readOnlyCursor(const TABLELINK *l) { return l->props.openMode == ENG_OPEN_READONLY; }

TABLELINK *linkOfObject(FORMOBJ *o) {
  NOTIFYPACKET np{};
  np.type = NP_DATAMODEL;
  FOnotify(o, &np);
  return static_cast<TABLELINK *>(np.answer);
}

// Step 4 of lookup help: the current value as text and its display format.
uint16_t currentValue(FORMOBJ *field, char *text, size_t size, uint16_t *format) {
  VALUEREC v;
  Rs2InitValue(&v);
  auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(field)->cls, FO_getProperty);
  uint16_t e = get ? get(field, FFP_VALUE, 0, &v) : uint16_t{FMERR_NOTHING};
  if (!e) Rs2ValueToText(&v, 0, text, size);
  Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
  *format = FFgetFormatId(field);
  return e;
}

// Copies field s of S into field d of D (one step of a fill).
uint16_t copyField(LOOKUPCTX *c, TABLELINK *S, uint16_t s, TABLELINK *D, uint16_t d) {
  VALUEREC v;
  Rs2InitValue(&v);
  uint16_t e = FMFIELDGETVALUEPROP(S, s, &v);
  if (!e && (D->state & RS_BOF) && c->document) e = FMADDRECORD(c->document, D);
  if (!e) {
    uint16_t saved = D->flags2;
    D->flags2 |= TL2_LOOKUPPUT;
    e = FMFIELDPUTVALUEPROP(D, d, &v);
    D->flags2 = static_cast<uint16_t>((D->flags2 & ~TL2_LOOKUPPUT) | (saved & TL2_LOOKUPPUT));
  }
  if (!e && D == c->link && d == c->fieldNumber) {
    c->filled = 1;
    D->flags3 |= TL3_LOOKUPDONE;
  }
  Rs2FreeValue(&v);
  return e;
}

// Steps 2 and 3 of a fill.
uint16_t fillKeys(TABLELINK *L, LOOKUPCTX *c) {
  for (uint16_t i = 0; i < c->keyCount && i < LC_MAXKEYS; ++i)
    if (uint16_t e = copyField(c, L, c->lookupKeys[i], c->link, c->ownKeys[i])) return e;
  if (!c->document) return 0;
  TABLELINK *top = c->tupleTop ? c->tupleTop : c->link;
  if (FDMleaveRecordOf) return FDMleaveRecordOf(c->document, top, 0, nullptr);
  return (top->state & RS_LOCKED) ? FMendRecordEdit(c->document, top, 0) : 0;
}

uint16_t fillFromCheck(TABLELINK *L, LOOKUPCTX *c) {
  TABLELINK *T = c->link;
  if (c->fieldNumber && FMFIELDTYPE(T, c->fieldNumber) == FMFIELDTYPE(L, 1))
    if (uint16_t e = copyField(c, L, 1, T, c->fieldNumber)) return e;
  uint16_t kind = c->vchk ? c->vchk->lookupType : uint16_t{LKT_NONE};
  if (kind != LKT_FILLALL && kind != LKT_HELPFILLALL) return 0;
  for (uint16_t i = 1; i <= L->props.fieldCount; ++i) {
    const char *name = FMNAMEOFFIELD(L, i);
    for (uint16_t j = 1; name && j <= T->props.fieldCount; ++j) {
      const char *own = FMNAMEOFFIELD(T, j);
      if (own && strcasecmp(own, name) == 0 && FMFIELDTYPE(T, j) == FMFIELDTYPE(L, i)) {
        if (uint16_t e = copyField(c, L, i, T, j)) return e;
        break;
      }
    }
  }
  return 0;
}

// The field, its link and the record state lookup help starts from.
uint16_t prepareHelp(FORMMGR *d, FORMOBJ *field, LOOKUPCTX *c) {
  if (!field || !FFisField(field)) return FMERR_NOLOOKUP;
  const FIELDREF &b = FFfield(field)->binding;
  if (b.kind != FR_FIELD || b.summaryOp || (FFfield(field)->fieldFlags & FFF_READONLY)) return FMERR_NOLOOKUP;
  std::memset(c, 0, sizeof *c);
  c->document = d;
  c->field = field;
  c->link = linkOfObject(field);
  if (!c->link) c->link = b.link;
  if (!c->link) return FMERR_NOLOOKUP;
  if (readOnlyCursor(c->link)) return FMERR_TABLEREADONLY;
  c->fieldNumber = b.field;
  return 0;
}

} // namespace

uint16_t FDMlookupHelp(FORMMGR *d, FORMOBJ *object, uint16_t mode) {
  if (!d) return FMERR_NOTHING;
  FORMOBJ *field = object && FFisField(object) ? object : FFfindActiveField(d);
  if (!field && d->activeObject && FFisField(d->activeObject))
    field = static_cast<FORMOBJ *>(d->activeObject);
  LOOKUPCTX c;
  if (uint16_t e = prepareHelp(d, field, &c)) return e;
  bool editedBefore = (c.link->state & (RS_LOCKED | RS_CHANGED)) == (RS_LOCKED | RS_CHANGED);
  FMGETDC(d);
  struct Release {
    FORMMGR *d;
    ~Release() { FMRELEASEDC(d); }
  } release{d};
  if (uint16_t e = FFCANEDIT(field, 0)) return e;
  char value[RS2_VALUE_TEXTMAX] = {0};
  uint16_t format = 0;
  if (mode == LK_HELP) {
    if (!c.fieldNumber) return FMERR_NOTHING;
    currentValue(field, value, sizeof value, &format);
    if (uint16_t e = vchkTable(&c, c.fieldNumber)) return e;
  } else if (!refIntSource(&c) && !masterSource(&c)) {
    return FMERR_NOLOOKUP;
  }
  if (!c.table[0]) return FMERR_NOLOOKUP;
  c.filled = 0;
  c.tupleTop = tupleTop(c.link);
  uint16_t kind = c.vchk ? c.vchk->lookupType : uint16_t{LKT_NONE};
  uint16_t e;
  if ((c.flags & (LC_REFINT | LC_MASTER)) || kind == LKT_HELP || kind == LKT_HELPFILLALL) {
    c.flags |= LC_HELP;
    uint16_t dialog = mode == LK_MASTER ? LKDLG_MASTER : LKDLG_HELP;
    e = LKbrowse(d, &c, mode == LK_MASTER ? nullptr : FMFLDDESC(c.link, c.fieldNumber), value, format,
                 dialog);
    if (e && !editedBefore && (c.link->state & RS_LOCKED)) FDMDOACTION(d, field, ACT_CANCEL_RECORD);
  } else {
    e = LKbrowse(d, &c, FMFLDDESC(c.link, c.fieldNumber), value, format, 0);
  }
  if (c.filled) Rs2InvalidateObject(field, 0, 1);
  return e;
}

uint16_t FDMFILL(TABLELINK *L, LOOKUPCTX *c) {
  if (!L || !c || !c->link) return FMERR_NOTHING;
  uint16_t e = EngReadRecord(L->cursor, 0, L->record, nullptr);
  if (!e) {
    FMsetLinkState(L, RS_VALID, RS_BOF | RS_EOF);
    e = (c->flags & (LC_REFINT | LC_MASTER)) ? fillKeys(L, c) : fillFromCheck(L, c);
  }
  if (e && (c->flags & LC_HELP) && c->document) FMERROR(c->document, c->field, e, 1);
  return e;
}

int FMfieldHasLookup(FORMOBJ *field) {
  if (!field || !FFisField(field)) return 0;
  const FIELDREF &b = FFfield(field)->binding;
  if (b.kind != FR_FIELD || !b.link) return 0;
  LOOKUPCTX c{};
  c.link = b.link;
  return refIntSource(&c) || masterSource(&c);
}

extern "C" uint16_t FMlookupOnPut(TABLELINK *l, uint16_t n, const void *value) {
  if (!l) return FMERR_NOLOOKUP;
  if (readOnlyCursor(l)) return FMERR_TABLEREADONLY;
  LOOKUPCTX c{};
  c.document = l->document;
  c.fieldNumber = n;
  c.link = l;
  if (uint16_t e = vchkTable(&c, n)) return e;
  c.tupleTop = tupleTop(l);
  return LKbrowseValue(&c, FMFLDDESC(l, n), value);
}
