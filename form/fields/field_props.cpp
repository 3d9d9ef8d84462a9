// The Field's properties: the class's property table (72 entries), the
// routing of an id between the field and its value object, the set and
// get slots with every id the field answers itself, the property type,
// the OLE exchange and the clipboard formats of the field's value.
//
// Values: words for flags and numbers (flag properties read and take 0 or
// 1), 32-bit values for colours and the raster operation, the records
// themselves for font (FIELDFONT), frame (FRAMEVALUE), pattern
// (FILLPATTERN) and formats (five words), a FIELDVALUE for 88, zero-ended
// texts for 65, 134, 160, 172, 184 (reads fill at most 256 bytes), a
// pointer to a text for 188, a FIELDREF pointer for 135.
//
// Refusals change nothing (except where a labeled field that lost its
// label or edit region becomes unlabeled): FMERR_BADPROPERTY not
// a property of a field, FMERR_BADVALUE, FMERR_NOACCESS,
// FMERR_NOTSETTABLE a picture the table's validity fixes,
// FMERR_BADTABLE, FMERR_BADFIELD. Value sets that fail in
// data mode are also reported (FMERROR).
#include "cvwform.h"
#include "ffvalue.h"
#include "fieldservices.h"
#include "fmdatamode.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>
#include <utility>

namespace {

// ---- the table --------------------------------------------------------------------------

// How a table-driven entry is kept: a bit of a word, a whole word, a byte,
// 32 bits, or a record of the given size.
enum Kind : uint8_t { BIT, WORD, BYTE, LONG, RECORD, COMPUTED };
// One row ties a property id to bytes inside FORMFIELD. The offset counts from the start of the
// whole field, so it also reaches members of the embedded object and its head. The type and flags
// go unchanged into the class's property descriptors.
struct Entry {
  uint16_t id;
  uint16_t offset;
  Kind kind;
  uint16_t size; // bit mask for BIT, bytes for RECORD
  // Of the flags, the code here reads one bit itself: inheritedSet takes 0x02 as settable.
  uint8_t type, flags;
};
#define AT(member) static_cast<uint16_t>(offsetof(FORMFIELD, member))
// The last of the four bytes of the colour, on a little-endian machine its top one: 0x12345678
// gives 0x12. FFP_COLOR covers the same bytes, so a set of either id shows in the other.
constexpr uint16_t kColorTop = static_cast<uint16_t>(offsetof(FORMFIELD, colors) + 3);

// The rows say where a value lies, not who may reach it: ownSet and Field_getProperty test many of
// these ids first and come here through inheritedSet or inheritedGet. Several rows share storage,
// such as the flag bits in fieldFlags and the two display type ids.
const Entry kTable[] = {
    {FFP_COLOR, AT(colors), LONG, 4, 7, 0x0B},
    {FFP_COLORTOP, kColorTop, BYTE, 1, 3, 0x13},
    {FFP_PATTERN, AT(pattern), RECORD, sizeof(FILLPATTERN), 7, 0x13},
    {FFP_FRAME, AT(frame), RECORD, sizeof(FRAMEVALUE), 7, 0x0B},
    {FFP_FONT, AT(font), RECORD, sizeof(FIELDFONT), 71, 0x0B},
    {FFP_MEMOFLAG, AT(fieldFlags), BIT, FFF_MEMO, 7, 0x13},
    {FFP_TEXTSTYLE, AT(textStyle), BYTE, 1, 7, 0x13},
    {FFP_MAGNIFY, AT(magnification), WORD, 2, 7, 0x13},
    {FFP_RASTEROP, AT(rasterOp), LONG, 4, 7, 0x03},
    {FFP_DISPLAYTYPE, AT(displayType), WORD, 2, 3, 0x03},
    {FFP_DISPLAYTYPE2, AT(displayType), WORD, 2, 4, 0x03},
    {FFP_FORMATS, AT(formats), RECORD, sizeof(uint16_t[5]), 7, 0x13},
    {FFP_SUPPRESSBLANK, AT(fieldFlags), BIT, FFF_SUPPRESSBLANK, 39, 0x03},
    {FFP_COMMITFLAG, AT(fieldFlags), BIT, FFF_PROP97, 3, 0x0F},
    {FFP_FLAG144, AT(fieldFlags), BIT, FFF_PROP144, 3, 0x07},
    {FFP_FLAG187, AT(fieldFlags), BIT, FFF_PROP187, 3, 0x07},
    {FFP_RUNFLAGS, AT(obj.selFlags), WORD, 2, 1, 0x01},
    {51, AT(obj.head.layoutFlags), BIT, 0x0001, 35, 0x03},
    {52, AT(obj.head.layoutFlags), BIT, 0x0002, 35, 0x03},
    {FFP_FITWIDTH, AT(obj.head.layoutFlags), BIT, OUT_FITWIDTH, 35, 0x03},
    {FFP_FITHEIGHT, AT(obj.head.layoutFlags), BIT, OUT_FITHEIGHT, 35, 0x03},
    {FFP_MAYBREAK, AT(obj.head.layoutFlags), BIT, OUT_MAYBREAK, 35, 0x03},
    {FFP_STATE, AT(obj.head.objFlags), WORD, 2, 3, 0x0B},
    {FFP_BEHAVIOUR, AT(obj.foFlags), WORD, 2, 3, 0x0F},
    {FFP_HSCROLL, AT(obj.head.classLayoutFlags), BIT, LAY_HSCROLL, 7, 0x07},
    {FFP_VSCROLL, AT(obj.head.classLayoutFlags), BIT, LAY_VSCROLL, 7, 0x07},
    {265, AT(obj.head.classLayoutFlags), BIT, 0x0400, 7, 0x07},
};
#undef AT

// The computed entries: {id, type, flags}.
struct Computed {
  uint16_t id;
  uint8_t type, flags;
};
// These ids have no storage row, so tableEntry does not find them. One without its own case in the
// set or get slot falls through to the parent class.
const Computed kComputed[] = {
    {FFP_BINDING, 132, 0x0B},
    {FFP_VALUETEXT, 0, 0x0B},
    {FFP_VALUETEXTBLOCK, 3, 0x0B},
    {FFP_VALUE, 3, 0x0B},
    {FFP_LABELTEXT, 3, 0x00},
    {FFP_EDITOR100, 3, 0x13},
    {152, 3, 0x03},
    {153, 3, 0x03},
    {154, 3, 0x03},
    {155, 3, 0x03},
    {156, 3, 0x03},
    {157, 3, 0x03},
    {FFP_TYPENAME, 1, 0x09},
    {FFP_RIGHTS, 1, 0x09},
    {FFP_REQUIRED, 1, 0x09},
    {FFP_MINIMUM, 1, 0x09},
    {FFP_MAXIMUM, 1, 0x09},
    {FFP_DEFAULT, 1, 0x09},
    {FFP_LOOKUPTABLE, 1, 0x09},
    {FFP_PICTURE, 3, 0x03},
    {FFP_LOOKUPKIND, 1, 0x01},
    {FFP_SIZE1, 1, 0x09},
    {FFP_SIZE2, 1, 0x01},
    {FFP_FIELDNAME, 3, 0x0B},
    {FFP_FIELDNUMBER, 3, 0x03},
    {FFP_TABLENAME, 3, 0x0B},
    {FFP_EDITING, 3, 0x0B},
    {FFP_LINKMOVED, 1, 0x01},
    {FFP_LOCKED, 1, 0x09},
    {FFP_RECORDCOUNT, 1, 0x09},
    {FFP_ROW, 1, 0x09},
    {FFP_SEQNO, 1, 0x09},
    {FFP_RECNO, 1, 0x09},
    {FFP_NOVALIDRECORD, 1, 0x09},
    {FFP_INSERTING, 1, 0x09},
    {FFP_DELETED, 1, 0x09},
    {FFP_KEYFIELD, 1, 0x09},
    {FFP_INDEXFIELD, 1, 0x09},
    {FFP_VALID, 1, 0x09},
    {FFP_SHAREDLINK, 1, 0x01},
    {FFP_EDITABLE, 3, 0x0B},
    {FFP_MODIFIERS, 35, 0x03},
    {FFP_SPECIAL, 3, 0x0B},
    {FFP_CALCULATED, 3, 0x03},
    {FFP_CHARCELL, 1, 0x01},
};

// The 27 table rows and the 45 computed rows together give the 72 descriptors. The array is blank
// until FFinstallPropertySlots fills it.
PROPDESC g_props[sizeof kTable / sizeof kTable[0] + sizeof kComputed / sizeof kComputed[0]];
// A row added to either table stops the build here until FFP_PROPCOUNT follows, which keeps the
// count given to the class equal to the array.
static_assert(sizeof g_props / sizeof g_props[0] == FFP_PROPCOUNT, "the Field class has 72 properties");

const Entry *tableEntry(uint16_t id) {
  for (const Entry &e : kTable)
    if (e.id == id) return &e;
  return nullptr;
}

// Looks the slot up above FieldClass, so a call from one of the Field's own slot functions reaches
// the inherited code and not itself.
template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&FieldClass, slot); }
// Takes the slot from the class of the object passed in, so a derived class's version is the one
// called. Callers test the result for null before they use it.
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// Null reads as 0, so callers that do not test the pointer themselves treat a null value as a flag
// switched off or the number 0.
uint16_t word(const void *v) { return v ? *static_cast<const uint16_t *>(v) : 0; }

// Table-driven entries the field keeps itself (the object system's copy by
// width does not know these records).
uint16_t setEntry(FORMFIELD *f, const Entry &e, const void *v) {
  if (!v) return FMERR_BADVALUE;
  auto *at = reinterpret_cast<uint8_t *>(f) + e.offset;
  switch (e.kind) {
  case BIT: {
    // The address is only a byte offset into the field, so the word is copied out, changed and
    // copied back. With mask 0x0004, 0x0012 becomes 0x0016 when set and 0x0012 again when cleared;
    // the neighbouring flags stay.
    uint16_t w;
    std::memcpy(&w, at, 2);
    w = word(v) ? uint16_t(w | e.size) : uint16_t(w & ~e.size);
    std::memcpy(at, &w, 2);
    return 0;
  }
  case WORD: std::memcpy(at, v, 2); return 0;
  // The caller passes a word here too, and only its low byte is kept: 0x0108 stores 0x08.
  case BYTE: *at = static_cast<uint8_t>(word(v)); return 0;
  case LONG: std::memcpy(at, v, 4); return 0;
  case RECORD: std::memcpy(at, v, e.size); return 0;
  default: return FMERR_NOACCESS;
  }
}

// Mirrors setEntry, so a value read here can be handed back to it. The caller's buffer must fit
// the kind of entry: a word for BIT, WORD and BYTE, four bytes for LONG, the full record size for
// RECORD.
uint16_t getEntry(const FORMFIELD *f, const Entry &e, void *v) {
  if (!v) return FMERR_NOTREADABLE;
  auto *at = reinterpret_cast<const uint8_t *>(f) + e.offset;
  switch (e.kind) {
  case BIT: {
    uint16_t w;
    std::memcpy(&w, at, 2);
    *static_cast<uint16_t *>(v) = (w & e.size) ? 1 : 0;
    return 0;
  }
  case WORD: std::memcpy(v, at, 2); return 0;
  // The stored byte is widened to a word, so two bytes are written.
  case BYTE: *static_cast<uint16_t *>(v) = *at; return 0;
  case LONG: std::memcpy(v, at, 4); return 0;
  case RECORD: std::memcpy(v, at, e.size); return 0;
  default: return FMERR_NOACCESS;
  }
}

// The inherited set or get: the table entries first, then FormObj's.
uint16_t inheritedSet(FORMFIELD *f, uint16_t cat, uint16_t id, void *v) {
  if (const Entry *e = tableEntry(id)) {
    // The flag is tested before the value is looked at, so FFP_RUNFLAGS with flags 0x01 is refused
    // whatever is passed.
    if (!(e->flags & 0x02)) return FMERR_NOTSETTABLE;
    uint16_t r = setEntry(f, *e, v);
    // The design is marked changed only after a successful store, and only if the field has a
    // form. A set passed on to the parent gets no mark from here.
    if (!r && FFdocument(f)) FMDIRTYDESIGN(FFdocument(f));
    return r;
  }
  // The slot takes the id before the category, the reverse of this helper's own parameters. Both
  // are 16-bit words, so the compiler would not notice a swap.
  return parentSlot<RS2_SETPROP>(FO_setProperty)(f, id, cat, v);
}
// Reads without looking at the entry's flags. Conditions on display type or binding have to be
// tested by the caller beforehand.
uint16_t inheritedGet(FORMFIELD *f, uint16_t cat, uint16_t id, void *v) {
  if (const Entry *e = tableEntry(id)) return getEntry(f, *e, v);
  return parentSlot<RS2_GETPROP>(FO_getProperty)(f, id, cat, v);
}

// ---- routing -----------------------------------------------------------------------------

enum Route : uint8_t { R_FIELD = 1, R_VALUE = 2, R_BOTH = 3, R_EDITCHECK = 4, R_NONE = 0 };

// True for an unbound field and for one bound to a formatted memo; routeOf sends the text
// attributes of such a field to the editor while it has the focus.
bool showsFormattedText(const FORMFIELD *f) {
  return f->binding.kind == FR_UNBOUND || FFboundToBlob(f, {FST_FMTMEMO});
}
bool focused(const FORMFIELD *f) { return f->obj.head.stateFlags & SF_FOCUSPATH; }

// Answers a set of bits. R_VALUE makes the set slot open the editor in data mode and lets
// setThroughEditor pass the id to the value object. R_FIELD lets the field store it as well.
// R_EDITCHECK asks for the edit permission test and the editing flag around the value object's
// set.
uint8_t routeOf(const FORMFIELD *f, uint16_t id) {
  bool richFocus = showsFormattedText(f) && focused(f);
  switch (id) {
  case 2:
  case 32:
  case 36:
  case 37:
  case 138:
  case 206: return R_BOTH;
  case 3:
  case 41:
  case 42:
  case 43:
  case 84:
  // In a focused formatted text the attribute goes to the value object alone and counts as an edit
  // of the value. Otherwise it is a setting of the field, which the value object is told about
  // too.
  case 128: return richFocus ? R_VALUE | R_EDITCHECK : R_BOTH;
  // Outside a focused formatted text the id has no route at all; the default branch of ownSet
  // refuses an id without R_FIELD.
  case 89: return richFocus ? R_VALUE | R_EDITCHECK : R_NONE;
  case 65:
  case 88:
  case 157:
  case 188: return R_VALUE | R_EDITCHECK;
  case 100:
  case 152:
  case 153:
  case 154:
  case 155:
  case 156: return R_VALUE;
  default: return R_FIELD;
  }
}

// ---- helpers of the set -----------------------------------------------------------------

void dirty(FORMFIELD *f) {
  if (FORMMGR *d = FFdocument(f)) FMDIRTYDESIGN(d);
}

// A labeled field whose label or edit region is gone becomes unlabeled.
void dropLabeled(FORMFIELD *f) {
  // While SEL_TYPECHANGING is set the display type stays as it is, so a lookup that finds no label
  // in that state does not start another type change.
  if (!(f->obj.selFlags & SEL_TYPECHANGING)) FFsetDisplayType(&f->obj, FDT_PLAIN, 0);
}

// The common end of the binding setters. They prepare a copy of the reference, so a refusal by
// FFrebind comes back before anything is repainted or marked as changed.
uint16_t rebind(FORMFIELD *f, const FIELDREF &ref) {
  if (uint16_t e = FFrebind(&f->obj, &ref)) return e;
  FFrepaint(f, 0);
  dirty(f);
  return 0;
}

// After a frame or layout change: a fitting field takes the size it needs.
void fitResize(FORMFIELD *f, const RS2RECT &before) {
  RS2OBJECT *c = f->obj.head.container;
  // Only a field that fits its contents and lies in a container other than the document itself is
  // resized. Prototypes keep their size.
  if (!(f->obj.foFlags & FOF_FITCONTENTS) || FFisPrototype(f) || !c || (c->objFlags & OF_DOCUMENT)) return;
  RS2RECT now;
  // A drag of the bottom right corner by zero makes the field's own drag code answer the rectangle
  // it needs without any movement. A class without that slot gives its present rectangle.
  RS2POINT none{0, 0};
  if (auto drag = ownSlot<FO_DRAGRECT>(f, FO_dragRect))
    drag(f, ZONE_BOTTOMRIGHT, &none, &now);
  else
    Rs2GetObjectRect(f, &now);
  // An unchanged rectangle ends here, so the container is not asked to lay out again and nothing
  // is repainted.
  if (std::memcmp(&now, &before, sizeof now) == 0) return;
  FORMMGR *d = FFdocument(f);
  // Bits 0x0030 of the form are forced on while the container works, and only these two are put
  // back afterwards. With 0x0010 before and 0x0100 added by the calls, 0x0130 becomes 0x0110.
  uint16_t saved = d ? d->objectFlags : 0;
  if (d) d->objectFlags |= 0x0030;
  // The shift of the top left corner; it is zero when the field only grows or shrinks to the right
  // and downwards.
  RS2POINT delta{now.left - before.left, now.top - before.top};
  if (auto place = ownSlot<RS2_PLACECHILD>(c, FO_placeChild)) place(c, f, &delta, &now, 1);
  if (auto set = ownSlot<RS2_SETCHILDRECT>(c, FO_setChildRect)) set(c, f, &now);
  if (d) d->objectFlags = static_cast<uint16_t>((d->objectFlags & ~0x0030) | (saved & 0x0030));
  FFrepaint(f, 0);
  FMAUTOEMBEDSELF(f, 2, nullptr);
}

// The results are the positions in the field's formats array. Both callers pass only the five
// format ids, so -1 does not reach the array as an index.
int formatIndex(uint16_t id) {
  switch (id) {
  case FFP_FMTDATE: return 0;
  case FFP_FMTNUMBER: return 1;
  case FFP_FMTTIME: return 2;
  case FFP_FMTTIMESTAMP: return 3;
  case FFP_FMTLOGICAL: return 4;
  default: return -1;
  }
}

// All conditions must hold together: a plain field in a report, without colour, pattern or frame,
// directly inside a text object. ownSet refuses the memo flag for such a field.
bool plainInTextObject(const FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  RS2OBJECT *c = f->obj.head.container;
  return d && (d->docFlags & DF_REPORT) && f->displayType == FDT_PLAIN && f->colors == FM_TRANSPARENT &&
         f->pattern.colour == FM_TRANSPARENT && f->frame.style == FS_NONE && c && FOisKind(c, CID_TEXT);
}

uint16_t setDisplayType(FORMFIELD *f, uint16_t id, uint16_t v) {
  if (v > FDT_OLE) return FMERR_BADVALUE;
  // In data mode the type must not change under a focused or busy field.
  if (FFinDataMode(f) && (focused(f) || Rs2IsObjectBusy(f))) return FMERR_NOACCESS;
  // A prototype only records the type: no layout, no repaint and no change mark. The comma
  // expression stores the value and returns 0.
  if (FFisPrototype(f)) return f->displayType = v, 0;
  if (FFboundToAnyBlob(f) && v != FDT_PLAIN && v != FDT_LABELED) return FMERR_BADVALUE;
  if (FFcrosstabCellWord(&f->obj)) return FMERR_NOACCESS;
  // The repaint before the change covers the area shown under the old type, the one after it the
  // area under the new type.
  FFrepaint(f, 0);
  // The last argument is the only difference between the two display type ids in this function: 1
  // for FFP_DISPLAYTYPE2, 0 for the other.
  uint16_t e = FFsetDisplayType(&f->obj, v, id == FFP_DISPLAYTYPE2);
  FFrepaint(f, 0);
  dirty(f);
  return e;
}

// An empty name unbinds the field. With a name, an unbound or field-bound reference becomes a
// field of the new table, while any other kind of reference keeps its kind and only gets the new
// link.
uint16_t setTableName(FORMFIELD *f, const char *name) {
  FIELDREF ref = f->binding;
  if (!name || !*name) {
    std::memset(&ref, 0, sizeof ref);
    // The unbinding reference is blank apart from row -1, as in setCalculated when it switches a
    // formula off.
    ref.row = -1;
    FFvalueReset(&f->value);
    return rebind(f, ref);
  }
  TABLELINK *link = FMTABLEFROMNAME(FFdocument(f), name, 1);
  if (!link) return FMERR_BADVALUE;
  if (ref.kind == FR_UNBOUND || ref.kind == FR_FIELD) {
    // The old field number is kept if the new table has that many fields, otherwise field 1 is
    // taken: number 3 stays 3 in a table of five fields, number 7 becomes 1.
    uint16_t n = ref.kind == FR_FIELD && ref.field <= link->props.fieldCount ? ref.field : 1;
    char fieldName[ENG_NAMELEN] = {0};
    // The number is turned into a name and back, so the reference holds the number FMFIELDNUMBER
    // gives for that name. If no name can be read, the number stays.
    if (FMFIELDNAME(link, n, fieldName) == 0) n = FMFIELDNUMBER(link, fieldName, 0);
    ref.kind = FR_FIELD;
    ref.field = n;
    // The type must be read again, because the same field number can have another type in the new
    // table.
    ref.valueType = FMFIELDTYPE(link, n);
  }
  ref.link = link;
  return rebind(f, ref);
}

// Resolves a text with an optional table part and an optional summary operator into a full
// reference. All lookups work on a copy of the binding, so a name that is not found leaves the
// field bound as before.
uint16_t setFieldName(FORMFIELD *f, const char *text) {
  FIELDREF ref = f->binding;
  if (!text || !*text) return setTableName(f, "");
  char tableText[256] = {0}, nameText[256] = {0};
  // The parts are used through pointers, so the swap below exchanges two addresses and copies no
  // text.
  char *table = tableText, *name = nameText;
  uint16_t op = 0;
  FMparseSummaryOp(text, table, name, &op);
  // The parser hands a reference without a point back as the table part:
  // here it is the field name.
  if (!*name) std::swap(table, name);
  TABLELINK *link = nullptr;
  if (*table) {
    if (uint16_t e = FMensureTableLink(FFdocument(f), table, &link)) return e;
    if (!link) return FMERR_BADTABLE;
  } else {
    // Without a table part the name is looked up in the table the field already uses. Only field
    // and special bindings count for this; a formula or an unbound field has to name the table.
    link = ref.kind == FR_FIELD || ref.kind == FR_SPECIAL ? ref.link : nullptr;
    if (!link) return FMERR_BADFIELD;
  }
  uint16_t n = FMFIELDNUMBER(link, name, 0);
  if (!n) return FMERR_BADFIELD;
  ref.kind = FR_FIELD;
  ref.link = link;
  ref.field = n;
  ref.valueType = FMFIELDTYPE(link, n);
  // The operator starts at 0, so a text for which the parser finds none takes a former summary
  // operator off the field.
  ref.summaryOp = static_cast<uint8_t>(op);
  return rebind(f, ref);
}

uint16_t setFieldNumber(FORMFIELD *f, uint16_t n) {
  if (!FFhasTableLink(f)) return FMERR_NOACCESS;
  TABLELINK *link = f->binding.link;
  char name[ENG_NAMELEN] = {0};
  // Valid numbers run from 1 to the field count, so with five fields 0 and 6 are refused. The
  // range is tested first, and FMFIELDNAME is asked only about a number inside it; a field without
  // a readable name is refused too.
  if (n == 0 || n > link->props.fieldCount || FMFIELDNAME(link, n, name) || !*name) return FMERR_BADVALUE;
  // Number and type change, while the link, row and summary settings of the old binding go along
  // in the copy.
  FIELDREF ref = f->binding;
  ref.field = n;
  ref.valueType = FMFIELDTYPE(link, n);
  return rebind(f, ref);
}

// Gives the value type that belongs to the special id, so it has to follow when an id is added.
// Ids without a case count as short numbers.
uint16_t specialType(uint16_t id) {
  switch (id) {
  case SPF_TODAY: return FT_DATE;
  case SPF_TIME: return FT_TIME;
  case SPF_TABLENAME: return FT_TEXT;
  case SPF_RECNO:
  case SPF_RECCOUNT: return FT_LONG;
  case SPF_DATETIME: return FT_TIMESTAMP;
  default: return FT_SHORT;
  }
}

uint16_t setSpecial(FORMFIELD *f, uint16_t id) {
  if (id > SPF_LAST) return FMERR_BADVALUE;
  // Built from a blank reference and not from the old binding, so a field number or summary
  // operator does not carry over into the special field.
  FIELDREF ref{};
  ref.row = -1;
  ref.kind = FR_SPECIAL;
  ref.special = id;
  ref.valueType = specialType(id);
  if (FFspecialNeedsLink(id)) {
    FORMMGR *d = FFdocument(f);
    // The field's present table wins; without one the main table of the form's data model serves.
    // With neither, an id that needs a table is refused.
    ref.link = f->binding.link ? f->binding.link : d ? d->dataModel : nullptr;
    if (!ref.link) return FMERR_BADVALUE;
  }
  return rebind(f, ref);
}

// Makes the field calculated with the expression; row -1 keeps the row.
uint16_t makeCalculated(FORMFIELD *f, const char *expression, int16_t row) {
  FORMMGR *d = FFdocument(f);
  // If the field is the active object in data mode, the position moves to its container while the
  // expression is set up and comes back afterwards. The return happens before the result is
  // tested, so a refused expression does not leave the focus on the container.
  bool current = d && FFinDataMode(f) && d->activeObject == f;
  if (current) JOVMOVETO(d, f->obj.head.container, 5);
  uint16_t accepted = SETUPCALCEDITFIELD(&f->obj, expression); // 1 accepted, 0 refused
  if (current) JOVMOVETO(d, f, 5);
  if (!accepted) return FMERR_BADFIELD;
  // This and the page count step below test the old kind of binding, so they have to run before
  // FFclearBinding.
  if (f->binding.kind == FR_UNBOUND) FFvalueReset(&f->value);
  // Only a report in design mode keeps this count here, and the test for a positive count stops it
  // from going below zero.
  if (f->binding.kind == FR_SPECIAL && f->binding.special == SPF_PAGECOUNT && d &&
      (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) == (DF_DESIGNMODE | DF_REPORT) && d->pageCountFields > 0)
    --d->pageCountFields;
  FMsumUnregisterField(&f->obj, d ? d->dataModel : nullptr);
  // FFclearBinding would lose the row, so it is saved and put back at the end. With an old row of
  // 4, a row argument of -1 leaves 4 and an argument of 2 gives 2.
  int16_t keptRow = f->binding.row;
  FFclearBinding(f);
  f->binding.kind = FR_FORMULA;
  // Marks the field read-only, which also makes FFP_RIGHTS answer the read-only rights and the
  // clipboard refuse cut and paste.
  f->fieldFlags |= FFF_READONLY;
  f->obj.recordObj = nullptr;
  if (FFinDataMode(f)) {
    // In data mode the old value is dropped, and the format and display type are applied again,
    // since the expression's result need not have the type of the former binding.
    FFvalueReset(&f->value);
    if (FFdependsOnClock(&f->obj)) d->runFlags |= FF_RF_DEPENDSONCLOCK;
    FFvalidateFormatId(&f->obj);
    FFsetDisplayType(&f->obj, f->displayType, 0);
  }
  f->binding.row = row >= 0 ? row : keptRow;
  FFrepaint(f, 0);
  return 0;
}

// Allowed in design mode only. Asking for the state the field is already in succeeds without a
// change, so an existing formula is not replaced by the starting expression.
uint16_t setCalculated(FORMFIELD *f, uint16_t on) {
  FORMMGR *d = FFdocument(f);
  if (!d || !(d->docFlags & DF_DESIGNMODE)) return FMERR_NOACCESS;
  if (!on) {
    if (f->binding.kind != FR_FORMULA) return 0;
    // The calculation is released first, while the field is still bound to it; the blank reference
    // then replaces the formula.
    FFfreeCalc(&f->obj, 1);
    FIELDREF ref{};
    ref.row = -1;
    return rebind(f, ref);
  }
  if (f->binding.kind == FR_FORMULA) return 0;
  // The starting expression is the constant 1. A field bound to a table column starts with its own
  // reference as text, so it goes on showing that column as a formula.
  char text[162] = "1";
  if (f->binding.kind == FR_FIELD) FMfieldRefDisplayName(&f->binding, text, sizeof text, 0x0476);
  uint16_t e = makeCalculated(f, text, -1);
  // makeCalculated does not mark the design, unlike rebind, so it is done here.
  if (!e) dirty(f);
  return e;
}

uint16_t setPicture(FORMFIELD *f, const char *text) {
  if (f->binding.kind != FR_UNBOUND && f->binding.kind != FR_FIELD) return FMERR_NOTSETTABLE;
  if (FFhasTableLink(f)) {
    // A picture in the table's validity outranks the field's own. getValidity reads them in the
    // same order, so a picture stored here would not be seen.
    const VCHKDESC *v = FMvchkDesc(f->binding.link, f->binding.field);
    if (v && v->picture[0]) return FMERR_NOTSETTABLE;
  }
  // A text of exactly FF_PICTURE_MAX characters is still accepted. Null skips the length test and
  // goes on to FFsetPicture.
  if (text && std::strlen(text) > FF_PICTURE_MAX) return FMERR_BADVALUE;
  FFsetPicture(f, text);
  dirty(f);
  return 0;
}

// Output flags of a labeled field's edit region follow the field's.
uint16_t setOutputFlag(FORMFIELD *f, uint16_t cat, uint16_t id, void *v) {
  if (f->displayType == FDT_LABELED) {
    if (FORMOBJ *region = FFfindEditRegion(&f->obj)) {
      // The region keeps these flags as bits of its own layout word, so the id is translated into
      // the bit and written there directly.
      uint16_t bit = id == FFP_FITWIDTH ? OUT_FITWIDTH : id == FFP_FITHEIGHT ? OUT_FITHEIGHT : OUT_MAYBREAK;
      region->head.layoutFlags =
          word(v) ? uint16_t(region->head.layoutFlags | bit) : uint16_t(region->head.layoutFlags & ~bit);
    } else {
      dropLabeled(f);
    }
  }
  FMmarkLayoutDirty(FFdocument(f), nullptr);
  return inheritedSet(f, cat, id, v);
}

uint16_t setScrollBar(FORMFIELD *f, uint16_t cat, uint16_t id, void *v) {
  // A memo field takes no horizontal scroll bar, and the later test limits all these ids to plain
  // and labeled fields.
  if (id == FFP_HSCROLL && (f->fieldFlags & FFF_MEMO)) return FMERR_NOACCESS;
  if (f->displayType != FDT_PLAIN && f->displayType != FDT_LABELED) return FMERR_NOACCESS;
  RS2RECT before;
  // Taken before anything changes, because fitResize compares the new size with it.
  Rs2GetObjectRect(f, &before);
  bool taken = false;
  if (void *vo = FFvalueObject(&f->obj)) {
    auto set = ownSlot<RS2_SETPROP>(vo, FO_setProperty);
    // The value object is asked first. If it refuses, the field's own flag is still unchanged and
    // the two stay in step.
    if (uint16_t e = set ? set(vo, id, cat, v) : uint16_t(FMERR_NOACCESS)) return e;
    taken = true;
  }
  uint16_t e = inheritedSet(f, cat, id, v);
  if (e) return e;
  if (taken) f->obj.head.classLayoutFlags &= ~0x0030;
  if (f->displayType == FDT_LABELED) {
    // In a labeled field the edit region shows the text, so it gets the same setting, and its
    // answer is not looked at. Only the plain field is resized afterwards.
    if (FORMOBJ *region = FFfindEditRegion(&f->obj)) {
      auto set = ownSlot<RS2_SETPROP>(region, FO_setProperty);
      if (set) set(region, id, cat, v);
      if (taken) region->head.classLayoutFlags &= ~0x0030;
    }
  } else {
    fitResize(f, before);
  }
  return 0;
}

uint16_t setFrame(FORMFIELD *f, uint16_t cat, uint16_t id, void *v) {
  // A field that fits its contents can take the size a new frame needs, so the check is left out
  // for it. A field of fixed size has the frame checked as well as applied.
  uint16_t mode = (f->obj.foFlags & FOF_FITCONTENTS) ? FOFRAME_APPLY : FOFRAME_APPLY | FOFRAME_CHECK;
  if (!v || !FOsetFrameProperty(f, &f->frame, id, v, mode)) return FMERR_BADVALUE;
  RS2RECT before;
  Rs2GetObjectRect(f, &before);
  // The id decides how the value is read: a whole FRAMEVALUE, a word whose low byte is the style,
  // or a signed word for the thickness.
  if (id == FFP_FRAME) {
    f->frame = *static_cast<const FRAMEVALUE *>(v);
  } else if (id == FFP_FRAMESTYLE) {
    f->frame.style = static_cast<uint8_t>(word(v));
  } else {
    f->frame.thickness = static_cast<int16_t>(word(v));
  }
  (void)cat;
  dirty(f);
  FFrepaint(f, 0);
  fitResize(f, before);
  return 0;
}

// ---- the set slot -----------------------------------------------------------------------------

// The value object's part of a set, when the field is focused with an open
// editor: list, buttons, or the value object itself. Answers true when the
// set ended there (the result in *r).
bool setThroughEditor(FORMFIELD *f, uint16_t cat, uint16_t id, void *v, FIELDVALUE *value, uint8_t route,
                      bool valueProp, uint16_t *r) {
  // Without focus, without an open editor or with bit 0x0001 in valueFlags, the answer is false
  // and the set goes on to ownSet.
  if (!focused(f) || !(f->obj.selFlags & SEL_HASEDITOR) || (f->valueFlags & 0x0001)) return false;
  // A list takes the value as a selection. The result of that call is not used, so a value set on
  // an open list reports success.
  if (valueProp && f->displayType == FDT_LIST) {
    FFselectListValue(&f->obj, value);
    f->obj.selFlags |= SEL_EDITING;
    FFnotifyValueChanged(&f->obj, 0);
    return *r = 0, true;
  }
  // Buttons are marked as edited and the change is announced only if the value was accepted; a
  // refusal goes back through the result without a message.
  if (valueProp && (f->displayType == FDT_RADIO || f->displayType == FDT_CHECKBOX)) {
    *r = FFcheckButtonsFor(&f->obj, value);
    if (!*r) {
      FFsetEditingFlag(&f->obj, 1);
      FFnotifyValueChanged(&f->obj, 0);
      FFraiseValueChanged(&f->obj, 1);
    }
    return true;
  }
  void *vo = (route & R_VALUE) ? FFvalueObject(&f->obj) : nullptr;
  if (!vo) return false;
  bool check = route & R_EDITCHECK;
  bool textEditor = f->valueFlags & FVL_TEXTEDITOR;
  // Free text and memos ask for permission here, before the value object is touched, since
  // attribute sets such as a font arrive without the test that Field_setProperty makes for values.
  if (check && textEditor && (f->binding.kind == FR_UNBOUND || FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO})))
    if ((*r = FFCANEDIT(&f->obj, 0))) return true;
  // For the value ids the value object gets the prepared FIELDVALUE, even where the caller passed
  // a text. Other ids pass the caller's pointer through.
  auto set = ownSlot<RS2_SETPROP>(vo, FO_setProperty);
  *r = set ? set(vo, id, cat, valueProp ? static_cast<void *>(value) : v) : uint16_t(FMERR_NOACCESS);
  if (!*r && check) {
    if (textEditor) FFswitchEditState(&f->obj, 0, 0);
    FFsetEditingFlag(&f->obj, 1);
  }
  if (valueProp) {
    if (*r) {
      FMERROR(FFdocument(f), f, *r, FF_SEVERITY_ERROR);
    } else {
      // The editor now holds the newest value, so the stale mark goes before the repaint and the
      // notices.
      f->valueFlags &= ~FVL_STALE;
      FFrepaint(f, 2);
      FFnotifyValueChanged(&f->obj, 0);
      FFraiseValueChanged(&f->obj, 1);
    }
    return true;
  }
  // For an id routed to both, false lets the field store the setting too, and the result of ownSet
  // then replaces this one. Id 2 has route 3 and goes on; id 152 has the value route alone and
  // ends here.
  return !(route & R_FIELD);
}

// The field's own part of a set, reached when setThroughEditor has not ended it. Except for the
// default branch, the cases ignore the route and test their own conditions.
uint16_t ownSet(FORMFIELD *f, uint16_t cat, uint16_t id, void *v, FIELDVALUE *value, uint8_t route) {
  switch (id) {
  case FFP_FMTDATE:
  case FFP_FMTNUMBER:
  case FFP_FMTLOGICAL:
  case FFP_FMTTIME:
  case FFP_FMTTIMESTAMP:
    if (!v || !FFformatPropertyApplies(&f->obj, id, word(v))) return FMERR_NOACCESS;
    f->formats[formatIndex(id)] = word(v);
    dirty(f);
    return 0;
  case FFP_FRAMEWIDTH:
    // The word is read as signed, so 0xFFFF counts as -1 and is refused. The accepted width then
    // goes through the same category test as the style.
    if (v && static_cast<int16_t>(word(v)) < 0) return FMERR_BADVALUE;
    [[fallthrough]];
  case FFP_FRAMESTYLE:
    // Only the low five bits of the category are compared. Under another category the same id
    // belongs to the inherited properties.
    if ((cat & 0x1F) == FFP_CATEGORY_FRAME) return setFrame(f, cat, id, v);
    return inheritedSet(f, cat, id, v);
  case FFP_FRAME: return setFrame(f, cat, id, v);
  case FFP_FONTNAME:
    if (cat == FFP_CATEGORY_FONT) {
      f->font.id = word(v);
      FFrepaint(f, 0);
      // A font change alters the space the text needs, so the field is laid out again, except when
      // it is bound to a blob.
      if (!FFboundToAnyBlob(f)) FFrelayout(&f->obj, 1);
      dirty(f);
      return 0;
    }
    return inheritedSet(f, cat, id, v);
  case FFP_FITWIDTH:
  case FFP_FITHEIGHT:
  case FFP_MAYBREAK: return setOutputFlag(f, cat, id, v);
  case FFP_OUTPUT55:
  case FFP_CONTAINER127: return FMERR_BADPROPERTY;
  case FFP_HSCROLL:
  case FFP_VSCROLL:
  case 265: return setScrollBar(f, cat, id, v);
  case FFP_VALUETEXT:
  case FFP_VALUE:
  case FFP_VALUETEXTBLOCK: return FFsetValueProperty(&f->obj, value);
  case FFP_SUPPRESSBLANK:
    if (f->binding.kind != FR_UNBOUND && f->binding.kind != FR_FIELD) return FMERR_NOACCESS;
    return inheritedSet(f, cat, id, v);
  case FFP_DISPLAYTYPE:
  case FFP_DISPLAYTYPE2: return setDisplayType(f, id, word(v));
  case FFP_TEXTSTYLE: {
    uint16_t e = inheritedSet(f, cat, id, v);
    uint16_t s = word(v);
    // The fit-to-width flag is cleared only for these style numbers and only after the style has
    // been stored.
    if (!e && (s == 1 || s == 2 || s == 8 || s == 9 || s == 11 || s == 12 || s == 14 || s == 15))
      f->obj.head.layoutFlags &= ~OUT_FITWIDTH;
    return e;
  }
  case FFP_COMMITFLAG:
    // If the field is being edited, the form action runs before the flag is switched on. When it
    // fails, its error is returned and the flag stays off.
    if (word(v) && FFinDataMode(f) && (f->obj.selFlags & SEL_EDITING))
      if (uint16_t e = FDMDOACTION(FFdocument(f), f, 2574)) return e;
    return inheritedSet(f, cat, id, v);
  case FFP_EDITOR100:
  case 152:
  case 153:
  case 154:
  case 155:
  case 156:
  case 157: return FMERR_NOACCESS; // only through the value object
  case FFP_MEMOFLAG:
    if ((f->displayType != FDT_PLAIN && f->displayType != FDT_LABELED) || plainInTextObject(f) ||
        FFboundToAnyBlob(f))
      return FMERR_NOACCESS;
    return inheritedSet(f, cat, id, v);
  case FFP_TABLENAME:
  case FFP_BINDING:
  case FFP_FIELDNAME:
  case FFP_FIELDNUMBER:
  case FFP_SPECIAL:
    // The binding must stay fixed while a report is being put out, so all five binding ids are
    // refused together.
    if (FFisReportOutput(FFdocument(f))) return FMERR_NOACCESS;
    if (id == FFP_TABLENAME) return setTableName(f, static_cast<const char *>(v));
    if (id == FFP_FIELDNAME) return setFieldName(f, static_cast<const char *>(v));
    if (id == FFP_FIELDNUMBER) return setFieldNumber(f, word(v));
    if (id == FFP_SPECIAL) return setSpecial(f, word(v));
    if (!v) return FMERR_BADVALUE;
    // The value is a pointer to a FIELDREF pointer, the same form in which Field_getProperty hands
    // the binding out.
    return rebind(f, **static_cast<FIELDREF **>(v));
  case FFP_FITCONTENTS:
    f->obj.foFlags =
        word(v) ? uint16_t(f->obj.foFlags | FOF_FITCONTENTS) : uint16_t(f->obj.foFlags & ~FOF_FITCONTENTS);
    // Switching the flag on lays the field out at once, provided it has a container. Switching it
    // off leaves the present size.
    if (word(v) && f->obj.head.container) {
      FFrepaint(f, 0);
      FFrelayout(&f->obj, 1);
      FFrepaint(f, 0);
    }
    dirty(f);
    return 0;
  case FFP_EDITING: FFsetEditingFlag(&f->obj, word(v)); return 0;
  case FFP_LABELTEXT: {
    if (f->displayType != FDT_LABELED) return FMERR_NOACCESS;
    // The text belongs to the label, which is the field's first child. Without a child the field
    // becomes unlabeled and the set is refused; otherwise the label gets it as its own value text.
    if (!f->child) return dropLabeled(f), FMERR_NOACCESS;
    auto set = ownSlot<RS2_SETPROP>(f->child, FO_setProperty);
    return set ? set(f->child, FFP_VALUETEXT, 0, v) : uint16_t(FMERR_NOACCESS);
  }
  case FFP_PICTURE: return setPicture(f, static_cast<const char *>(v));
  case FFP_EDITABLE:
    if (!FFhasTableLink(f)) return FMERR_NOACCESS;
    // The setting belongs to the table link and not to this field; the get reads it back from the
    // link's flags.
    FMsetLinkEditable(f, f->binding.link, word(v));
    return 0;
  case FFP_MODIFIERS: {
    FORMMGR *d = FFdocument(f);
    // Modifiers can be changed only for an applied summary in a report under design. The get asks
    // for a report too, but not for design mode.
    if (!FFappliedSummary(f) || !d ||
        (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) != (DF_DESIGNMODE | DF_REPORT))
      return FMERR_NOACCESS;
    FIELDREF ref = f->binding;
    ref.summaryMods = static_cast<uint8_t>(word(v));
    return rebind(f, ref);
  }
  case FFP_CALCULATED: return setCalculated(f, word(v));
  default:
    if (!(route & R_FIELD)) return FMERR_NOACCESS;
    // The colour is only checked against the frame here; inheritedSet does the storing.
    if (id == FFP_COLOR && v && !FOsetFrameProperty(f, &f->frame, id, v, FOFRAME_CHECK))
      return FMERR_BADVALUE;
    return inheritedSet(f, cat, id, v);
  }
}

// The path of a set: the id is routed, the editor opened if the value object is concerned, a value
// or text made into a FIELDVALUE, then setThroughEditor tried and ownSet run if that did not
// finish.
uint16_t Field_setProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMFIELD *f = FFfield(self);
  // The id is exchanged before the routing, because both the route and the later cases depend on
  // it.
  if (cat == FFP_CATEGORY_FONT && id == FFP_COLOR) id = FFP_FONT;
  uint8_t route = routeOf(f, id);
  // The editor must be open before setThroughEditor, which leaves the value object out when
  // SEL_HASEDITOR is not set.
  if ((route & R_VALUE) && FFinDataMode(f)) FFopenEditor(&f->obj);
  bool valueProp = cat == 0 && (id == FFP_VALUE || id == FFP_VALUETEXT || id == FFP_VALUETEXTBLOCK);
  FIELDVALUE text{}, *value = static_cast<FIELDVALUE *>(v);
  if (valueProp) {
    // Permission comes before the text is copied, so a refusal has nothing to release.
    if (uint16_t e = FFCANEDIT(&f->obj, 0)) return e;
    if (id != FFP_VALUE) {
      // FFP_VALUETEXT passes the text itself, FFP_VALUETEXTBLOCK a pointer to a text pointer. A
      // null at either level becomes an empty text.
      const char *t = id == FFP_VALUETEXT ? static_cast<const char *>(v)
                                          : (v ? *static_cast<const char *const *>(v) : nullptr);
      text.type = FV_TEXT;
      text.flags = FVF_OWNED;
      text.data.text = SrvStrDup(t ? t : "");
      if (!text.data.text) return SRVERR_NOMEM;
      value = &text;
    }
    if (!value) return FMERR_BADVALUE;
    // The field's formats go into the value before it is used. For FFP_VALUE this writes into the
    // caller's own FIELDVALUE.
    std::memcpy(value->formats, f->formats, sizeof f->formats);
    // An unbound field takes its type from the value, so its editor is adapted to it before the
    // editor is opened. A refusal releases the text copy and ends the set.
    if (f->binding.kind == FR_UNBOUND)
      if (uint16_t e = FFadaptUnboundEditor(&f->obj, value)) return FFvalueReset(&text), e;
    FFopenEditor(&f->obj);
  }
  uint16_t r = 0;
  if (!setThroughEditor(f, cat, id, v, value, route, valueProp, &r)) r = ownSet(f, cat, id, v, value, route);
  // Only the local copy is released; a FIELDVALUE passed in by the caller stays the caller's.
  if (value == &text) FFvalueReset(&text);
  return r;
}

// ---- the get slot -------------------------------------------------------------------------

uint16_t putText(void *out, const char *text) {
  if (!out) return FMERR_NOTREADABLE;
  // The output buffer must have the full 256 bytes: strncpy fills the rest with zeros, so even a
  // text of three characters writes them all. Longer texts are cut after 255 characters.
  std::strncpy(static_cast<char *>(out), text ? text : "", 255);
  static_cast<char *>(out)[255] = 0;
  return 0;
}
uint16_t putWord(void *out, uint16_t w) {
  if (!out) return FMERR_NOTREADABLE;
  *static_cast<uint16_t *>(out) = w;
  return 0;
}
uint16_t putLong(void *out, int32_t l) {
  if (!out) return FMERR_NOTREADABLE;
  std::memcpy(out, &l, 4);
  return 0;
}

uint16_t getCharCell(FORMFIELD *f, void *out) {
  if (!out) return FMERR_NOTREADABLE;
  FORMMGR *d = FFdocument(f);
  // A field without a form is measured as if on screen; a form that is not on screen uses 300 dots
  // per inch.
  bool screen = !d || (d->viewFlags[0] & VF_SCREEN);
  int dpi = screen ? SrvScreenPixelsPerInch() : 300;
  // The character cell of the font on that device (font id at least 1):
  // the runtime's fonts are 10 points high with an average width of half
  // their height.
  int32_t heightPx = (10 * dpi + 36) / 72, widthPx = heightPx / 2;
  // Width and height in 1/1440 inch, from whole pixels. At 300 dots per inch the height is 3036 /
  // 72 = 42 pixels and the width 21, which gives 100 and 202. The caller needs room for two 32-bit
  // numbers.
  int32_t cell[2] = {1440 * widthPx / dpi, (1440 * heightPx + dpi / 2) / dpi};
  std::memcpy(out, cell, sizeof cell);
  return 0;
}

uint16_t getValueText(FORMFIELD *f, uint16_t cat, uint16_t id, void *out) {
  if (!out) return FMERR_NOTREADABLE;
  char text[4096] = {0};
  if (uint16_t e = FFgetValueText(&f->obj, text, sizeof text)) return e;
  // Only the plain text id in category 0 copies into the caller's buffer, cut to 255 characters.
  // The other cases hand over a newly allocated block that nothing here keeps or frees, so it
  // passes to the caller.
  if (id == FFP_VALUETEXT && cat == 0) return putText(out, text);
  char *block = SrvStrDup(text);
  if (!block) return SRVERR_NOMEM;
  *static_cast<char **>(out) = block;
  return 0;
}

uint16_t getValidity(FORMFIELD *f, uint16_t id, void *out) {
  const VCHKDESC *v = FFhasTableLink(f) ? FMvchkDesc(f->binding.link, f->binding.field) : nullptr;
  switch (id) {
  case FFP_REQUIRED: return putWord(out, v && v->required ? 1 : 0);
  case FFP_LOOKUPTABLE: return putText(out, v ? v->lookupTable : "");
  case FFP_LOOKUPKIND: return putText(out, v ? GETLKUPTYPESTRING(v->lookupType) : "");
  case FFP_PICTURE:
    // The table's picture comes first. The field's own is read only for kinds up to FR_FIELD, and
    // any other kind gives an empty text.
    if (v && v->picture[0]) return putText(out, v->picture);
    return putText(out, f->binding.kind <= FR_FIELD ? f->binding.picture : nullptr);
  default: {
    // The has-members are numbers, not plain flags: 0 means there is no such value, and 2 to 4
    // stand for a caption from FFVCHKDATETIME in place of the stored bytes.
    bool has = v && (id == FFP_MINIMUM ? v->hasMin : id == FFP_MAXIMUM ? v->hasMax : v->hasDefault);
    if (!has) return putText(out, "");
    uint16_t kind = id == FFP_MINIMUM ? v->hasMin : id == FFP_MAXIMUM ? v->hasMax : v->hasDefault;
    if (kind >= 2 && kind <= 4) {
      char caption[64] = {0};
      FFVCHKDATETIME(caption, kind);
      return putText(out, caption);
    }
    const uint8_t *raw = id == FFP_MINIMUM ? v->minVal : id == FFP_MAXIMUM ? v->maxVal : v->defaultVal;
    FIELDVALUE value{};
    value.type = static_cast<uint8_t>(FFvalueTypeOfBinding(&f->obj, 1));
    char text[256] = {0};
    // A text limit lies in the descriptor as characters, while a FIELDVALUE refers to its text by
    // pointer. It is therefore answered directly and not copied into the value.
    if (value.type == FT_TEXT) return putText(out, reinterpret_cast<const char *>(raw));
    std::memcpy(value.data.raw, raw, sizeof value.data.raw);
    std::memcpy(value.formats, f->formats, sizeof f->formats);
    // A nonzero result means the conversion failed, and the answer is then an empty text with
    // success.
    if (FFconvertToText(&value, text, sizeof text)) text[0] = 0;
    return putText(out, text);
  }
  }
}

uint16_t getTableName(FORMFIELD *f, void *out) {
  TABLELINK *l = f->binding.link;
  // A special field shows a table only if its id needs one, even when a link is present in the
  // binding.
  bool shows = l && (f->binding.kind == FR_FIELD || f->binding.kind == FR_FORMULA ||
                     (f->binding.kind == FR_SPECIAL && FFspecialNeedsLink(f->binding.special)));
  if (!shows) return putText(out, "");
  return putText(out, l->fullName ? l->fullName : l->tableName);
}

uint16_t getFieldName(FORMFIELD *f, void *out) {
  if (!FFhasTableLink(f)) return putText(out, "");
  char name[256] = {0};
  // With a summary operator the display form of the reference is answered; otherwise the bare
  // column name.
  if (f->binding.summaryOp)
    FMfieldRefDisplayName(&f->binding, name, sizeof name, 0x0C36);
  else
    FMFIELDNAME(f->binding.link, f->binding.field, name);
  return putText(out, name);
}

bool textPartsRefused(FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  // Depends on the order of the display types: those after FDT_LIST have no text attributes, with
  // the labeled type as the one exception. A new type's number decides on which side it falls.
  if (f->displayType > FDT_LIST && f->displayType != FDT_LABELED) return true;
  return FFboundToBlob(f, {FST_FMTMEMO}) &&
         ((f->fieldFlags & FFF_RTFEDIT) || (d && (d->docFlags & DF_REPORT)));
}

uint16_t Field_getProperty(void *self, uint16_t id, uint16_t cat, void *out) {
  FORMFIELD *f = FFfield(self);
  if (cat == FFP_CATEGORY_FONT && id == FFP_COLOR) id = FFP_FONT;
  TABLELINK *link = FFhasTableLink(f) ? f->binding.link : nullptr;
  uint16_t fn = f->binding.field;
  switch (id) {
  case FFP_FMTDATE:
  case FFP_FMTNUMBER:
  case FFP_FMTLOGICAL:
  case FFP_FMTTIME:
  case FFP_FMTTIMESTAMP:
    if (!FFformatPropertyApplies(&f->obj, id, 0)) return FMERR_NOACCESS;
    return putWord(out, f->formats[formatIndex(id)]);
  case FFP_FONT:
  case FFP_FONTNAME:
  case FFP_FONTSIZE:
  case FFP_FONTSTYLE:
  case FFP_TEXTSTYLE:
  case FFP_FONTUNDERLINE:
  case FFP_CHARCELL:
    // While an editor is open, its value object answers for the text attributes, so the caller
    // sees what the editor shows. The field's stored settings are used only without one.
    if ((f->obj.selFlags & SEL_HASEDITOR) && FFvalueObject(&f->obj)) {
      void *vo = FFvalueObject(&f->obj);
      auto get = ownSlot<RS2_GETPROP>(vo, FO_getProperty);
      return get ? get(vo, id, cat, out) : uint16_t(FMERR_NOACCESS);
    }
    if (textPartsRefused(f)) return FMERR_NOACCESS;
    if (id == FFP_CHARCELL && cat == 0) return getCharCell(f, out);
    if (id == FFP_FONTNAME && cat == FFP_CATEGORY_FONT) return putWord(out, f->font.id);
    return inheritedGet(f, cat, id, out);
  case FFP_OUTPUT55:
  case FFP_CONTAINER127: return FMERR_BADPROPERTY;
  case FFP_HSCROLL:
  case FFP_VSCROLL:
    if (f->displayType != FDT_PLAIN && f->displayType != FDT_LABELED) return FMERR_NOACCESS;
    return putWord(out, (f->obj.head.classLayoutFlags & (id == FFP_HSCROLL ? 0x0004 : 0x0008)) ? 1 : 0);
  case FFP_VALUETEXT:
  case FFP_VALUETEXTBLOCK: return getValueText(f, cat, id, out);
  case FFP_SUPPRESSBLANK:
    if (f->binding.kind != FR_UNBOUND && f->binding.kind != FR_FIELD) return FMERR_NOACCESS;
    return inheritedGet(f, cat, id, out);
  // Writes a single byte, so the upper byte of a caller's word keeps its old content.
  // FFP_DISPLAYTYPE2 has no case here and gets the full word from the table entry.
  case FFP_DISPLAYTYPE:
    if (!out) return FMERR_NOTREADABLE;
    *static_cast<uint8_t *>(out) = static_cast<uint8_t>(f->displayType);
    return 0;
  case FFP_LINKMOVED:
    if (!link) return FMERR_NOACCESS;
    // Answers the masked bits themselves and not 0 or 1, so the caller can tell the two directions
    // apart.
    return putWord(out, link->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE));
  case FFP_VALUE:
    return out ? FFgetValue(&f->obj, static_cast<FIELDVALUE *>(out)) : uint16_t(FMERR_NOTREADABLE);
  case FFP_EDITOR100:
  case 152:
  case 153:
  case 154:
  case 155:
  case 156:
  case 157: {
    void *vo = (f->obj.selFlags & SEL_HASEDITOR) ? FFvalueObject(&f->obj) : nullptr;
    if (!vo) return FMERR_NOACCESS;
    auto get = ownSlot<RS2_GETPROP>(vo, FO_getProperty);
    return get ? get(vo, id, cat, out) : uint16_t(FMERR_NOACCESS);
  }
  case FFP_TABLENAME: return getTableName(f, out);
  case FFP_BINDING:
    // Hands out the address of the live binding and no copy. A change made through it passes by
    // rebind, with no repaint and no change mark.
    if (!out) return FMERR_NOTREADABLE;
    *static_cast<FIELDREF **>(out) = &f->binding;
    return 0;
  case FFP_RECORDCOUNT:
    if (!link) return FMERR_NOACCESS;
    // With only the weak placeholder linked in, the count is answered as -1.
    return putLong(out, FMNUMBERRECORDSOFLINK(link));
  case FFP_ROW: {
    FORMOBJ *record = FRfindRecord(&f->obj);
    // Rows are counted from 1 for the caller: row 0 answers 1, and a field outside any record
    // answers 0.
    return putWord(out, record ? uint16_t(1 + f->binding.row) : 0);
  }
  case FFP_EDITING: return putWord(out, FFisEditing(&f->obj) ? 1 : 0);
  case FFP_LABELTEXT: {
    if (f->displayType != FDT_LABELED) return FMERR_NOACCESS;
    // Reading can change the field: if the label is gone, the type becomes plain before the
    // refusal is returned.
    if (!f->child) return dropLabeled(f), FMERR_NOACCESS;
    auto get = ownSlot<RS2_GETPROP>(f->child, FO_getProperty);
    return get ? get(f->child, FFP_VALUETEXT, 0, out) : uint16_t(FMERR_NOACCESS);
  }
  case FFP_LOCKED:
    if (!link) return FMERR_NOACCESS;
    return putWord(out, (link->state & RS_LOCKED) ? 1 : 0);
  case FFP_TYPENAME: {
    if (!link) return FMERR_NOACCESS;
    char text[256] = {0};
    FMFIELDTYPESTRING(link, fn, text);
    return putText(out, text);
  }
  case FFP_RIGHTS: {
    // The read-only flag outranks the table's rights. Without the flag and without a link the
    // rights are 0.
    uint16_t rights = (f->fieldFlags & FFF_READONLY) ? 1 : link ? FMFIELDRIGHTS(link, fn) : 0;
    return putText(out, GETFLDRIGHTSSTRING(rights));
  }
  case FFP_REQUIRED:
  case FFP_MINIMUM:
  case FFP_MAXIMUM:
  case FFP_DEFAULT:
  case FFP_PICTURE:
  case FFP_LOOKUPTABLE:
  case FFP_LOOKUPKIND: return getValidity(f, id, out);
  case FFP_NOVALIDRECORD: return putWord(out, (f->obj.selFlags & SEL_NOVALIDRECORD) ? 1 : 0);
  case FFP_SIZE1:
  case FFP_SIZE2: {
    const FLDDESC *desc = link ? FMFLDDESC(link, fn) : nullptr;
    if (!desc) return FMERR_NOACCESS;
    return putWord(out, id == FFP_SIZE1 ? desc->units1 : desc->units2);
  }
  case FFP_FIELDNAME: return getFieldName(f, out);
  case FFP_FIELDNUMBER:
    if (!link) return FMERR_NOACCESS;
    return putWord(out, fn);
  case FFP_KEYFIELD: return putWord(out, link && FMISKEYFIELD(link, fn) ? 1 : 0);
  case FFP_INDEXFIELD: return putWord(out, link && FMISINDEXFIELD(link, fn) ? 1 : 0);
  case FFP_VALID: return putWord(out, 1);
  case FFP_RASTEROP:
    if ((f->binding.kind != FR_UNBOUND && f->binding.kind != FR_FIELD) || f->displayType != FDT_PLAIN)
      return FMERR_NOACCESS;
    return inheritedGet(f, cat, id, out);
  case FFP_SHAREDLINK:
    if (!link) return FMERR_NOACCESS;
    return putWord(out, (link->flags2 & TL2_NOTICERUNNING) ? 1 : 0);
  case FFP_EDITABLE: return putWord(out, link && !(link->linkFlags & TL_NOEDIT) ? 1 : 0);
  case FFP_MODIFIERS: {
    FORMMGR *d = FFdocument(f);
    if (!FFappliedSummary(f) || !d || !(d->docFlags & DF_REPORT)) return FMERR_NOACCESS;
    return putWord(out, f->binding.summaryMods);
  }
  case FFP_SPECIAL:
    if (f->binding.kind != FR_SPECIAL) return FMERR_NOACCESS;
    if (!out) return FMERR_NOTREADABLE;
    *static_cast<uint8_t *>(out) = static_cast<uint8_t>(f->binding.special);
    return 0;
  case FFP_CALCULATED: return putWord(out, f->binding.kind == FR_FORMULA ? 1 : 0);
  case 265:
    if (f->displayType != FDT_PLAIN && f->displayType != FDT_LABELED) return FMERR_NOACCESS;
    return inheritedGet(f, cat, id, out);
  case FFP_SEQNO:
  case FFP_RECNO:
  case FFP_DELETED:
  case FFP_INSERTING:
    // The record layer answers these for a link; until it does, a field
    // with a link has no record to tell of.
    if (!link) return FMERR_NOACCESS;
    FFrefreshValueState(&f->obj, 0);
    // The two flags write a word and the two numbers write 32 bits, so the size of the caller's
    // buffer depends on the id.
    return id == FFP_DELETED || id == FFP_INSERTING ? putWord(out, 0) : putLong(out, 0);
  default: return inheritedGet(f, cat, id, out);
  }
}

// ---- type, exchange, clipboard ----------------------------------------------------------------

uint16_t Field_getPropertyType(void *self, uint16_t id, uint16_t cat) {
  typedef uint16_t (*GETTYPE)(void *, uint16_t, uint16_t);
  // The type of the value follows the binding, so it is worked out for this field and not read
  // from the fixed descriptor.
  if (id == FFP_VALUE) return FFvalueTypeOfBinding(FMobj(self), 1);
  auto parent = parentSlot<GETTYPE>(FO_getPropertyType);
  if (parent) return parent(self, id, cat);
  // The field's own table is searched only if the parent class has no slot for this; an id not
  // found there has type 0.
  for (const PROPDESC &p : g_props)
    if (p.id == id) return p.type;
  return 0;
}

typedef uint32_t (*EXCHANGE)(void *self, uint16_t request, void *a, void *b);

uint32_t Field_exchange(void *self, uint16_t request, void *a, void *b) {
  FORMFIELD *f = FFfield(self);
  if (FFinDesign(f)) return 0;
  if (request == 1) {
    // The OLE editor is prepared first (the stream preparation of mode 11).
    auto load = Rs2Slot<RS2_LOAD>(&FieldClass, FO_load);
    // The load gets no stream. The value object is fetched only after this call, so it is the one
    // the preparation leaves in place.
    load(f, nullptr, 11);
  }
  void *vo = FFvalueObject(&f->obj);
  if (!vo) return 0;
  auto ex = ownSlot<EXCHANGE>(vo, FO_exchange);
  return ex ? ex(vo, request, a, b) : 0;
}

// Clipboard format codes of the runtime.
enum : uint16_t { CBF_PICTURE = 2, CBF_TEXT = 3, CBF_NATIVE = 4, CBF_RTF = 5, CBF_OLE = 11 };

// Without a text editor, or with one that has no clipboard slot, the answer is 0 and the list of
// formats stays as the caller passed it.
uint16_t editorFormats(FORMFIELD *f, uint16_t *formats, uint16_t request) {
  void *vo = (f->valueFlags & FVL_TEXTEDITOR) ? FFvalueObject(&f->obj) : nullptr;
  typedef uint16_t (*CLIP)(void *, uint16_t *, uint16_t);
  auto clip = vo ? ownSlot<CLIP>(vo, FO_clipboard) : nullptr;
  return clip ? clip(vo, formats, request) : 0;
}

// Fills the list of formats for one request: 0 is cut, 2 is paste, and other numbers are treated
// as copy. A refusal also returns 0, and shows only in the list being left untouched.
uint16_t Field_clipboard(void *self, uint16_t *formats, uint16_t request) {
  FORMFIELD *f = FFfield(self);
  if (FFinDesign(f)) {
    typedef uint16_t (*CLIP)(void *, uint16_t *, uint16_t);
    auto parent = parentSlot<CLIP>(FO_clipboard);
    return parent ? parent(self, formats, request) : 0;
  }
  if (!formats) return 0;
  bool paste = request == 2, cut = request == 0;
  if (f->binding.kind == FR_UNBOUND) {
    if ((cut || paste) && (f->fieldFlags & FFF_READONLY)) return 0;
    if (paste) {
      // An unbound field accepts five formats for paste, so the caller's list must have room for
      // at least five words.
      const uint16_t all[] = {CBF_TEXT, CBF_NATIVE, CBF_RTF, CBF_PICTURE, CBF_OLE};
      std::memcpy(formats, all, sizeof all);
      return 0;
    }
    if (f->value.type == FV_PICTURE) return formats[0] = CBF_PICTURE, 0;
    if (f->value.type == FV_OLE) return formats[0] = CBF_OLE, 0;
    return editorFormats(f, formats, request);
  }
  FORMMGR *d = FFdocument(f);
  if (cut || paste) {
    // Changing a bound field by cut or paste needs the form in edit mode and a field that is not
    // read-only, not a summary and not special. Copy skips these tests.
    bool editMode = d && (d->runFlags & RF_EDITMODE);
    if (!editMode || (f->fieldFlags & FFF_READONLY) || FFappliedSummary(f) || f->binding.kind == FR_SPECIAL)
      return 0;
  }
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  auto viaValueObject = [&](uint16_t fallback) -> uint16_t {
    void *vo = FFvalueObject(&f->obj);
    typedef uint16_t (*CLIP)(void *, uint16_t *, uint16_t);
    auto clip = vo ? ownSlot<CLIP>(vo, FO_clipboard) : nullptr;
    if (clip) return clip(vo, formats, request);
    // Used when there is no value object or it has no clipboard slot: the one format that suits
    // the display type is offered.
    formats[0] = fallback;
    return 0;
  };
  if (f->binding.kind == FR_FIELD && t == FDT_GRAPHIC) return viaValueObject(CBF_PICTURE);
  // A bound OLE field takes no paste here; cut and copy go through its value object.
  if (f->binding.kind == FR_FIELD && t == FDT_OLE) return paste ? 0 : viaValueObject(CBF_OLE);
  // The editor is opened before the test, because its kind is only known from valueFlags once it
  // exists.
  FFopenEditor(&f->obj);
  if (f->valueFlags & FVL_TEXTEDITOR) return editorFormats(f, formats, request);
  formats[0] = CBF_TEXT;
  return 0;
}

} // namespace

// Has to run before the class's properties are looked up, as it fills the descriptor array and
// hands it to the class. The array is static, so the pointer stays good. The five slots replace
// inherited ones, which parentSlot still reaches through the parent class.
void FFinstallPropertySlots(OBJCLASS &c) {
  size_t i = 0;
  for (const Entry &e : kTable) g_props[i++] = PROPDESC{e.id, e.offset, nullptr, e.type, e.flags};
  // A computed property has no place in the field, so its offset is 0 and must not be read as one.
  for (const Computed &e : kComputed) g_props[i++] = PROPDESC{e.id, 0, nullptr, e.type, e.flags};
  c.props = g_props;
  c.propCount = FFP_PROPCOUNT;
  c.slots[FO_setProperty] = P(Field_setProperty);
  c.slots[FO_getProperty] = P(Field_getProperty);
  c.slots[FO_getPropertyType] = P(Field_getPropertyType);
  c.slots[FO_exchange] = P(Field_exchange);
  c.slots[FO_clipboard] = P(Field_clipboard);
}
