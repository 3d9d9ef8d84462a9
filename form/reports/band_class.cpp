// The Band class (class id 16): the horizontal sections of a report
// design. This file gives the class its record slots (create, destroy,
// load, fixup, save, clone), its properties, its notifications and its
// output; the label texts and records per section are band_label.cpp, the
// design geometry band_layout.cpp, the group operations band_groups.cpp.
//
// Loading checks what a record claims against what it holds: a partner
// index must name an object of the load's object table that is a band,
// a link number must name a link of the data model, and a sort record
// must hold the entries its count says (at most BAND_SORT_MAX). A short
// record fails the load with FMERR_CORRUPT; an index that names nothing
// leaves the reference empty (a lone band, a group without a field).
//
// Destroying one band of a pair in a design also destroys its partner
// (deleting a group footer deletes its header), except while the document
// closes or is destroyed.
#include "fmreport.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmplace.h"
#include "fmservices.h"
#include "formfile.h"
#include "lebytes.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>
#include <cstring>

namespace {

// The lookup starts from BandClass and not from the object's own class, so the method found is the
// one above the band's. F must be the true signature of that slot, since the call is made through
// it.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&BandClass, slot); }
FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }

// Without a document the answer is no.
bool inDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
// A missing document counts as closing, which keeps Band_destroy and Band_canBind from acting on
// one.
bool closing(const FORMMGR *d) {
  return !d || (d->objectFlags & DOF_DESTROYING) || (d->windowState & WSF_DISPLAYDESTROYED);
}

// ---- create, destroy -----------------------------------------------------------------------

enum : uint16_t { BAND_OUTPUT_CREATED = 0x5D };

// The parent makes the object; this sets the values a band needs before anything is loaded into
// it. Load may replace them later.
void *Band_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = parent<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FMBAND *band = bd(made);
  band->obj.head.layoutFlags |= BAND_OUTPUT_CREATED;
  band->obj.foFlags &= ~(FOF_OUTLINE | FOF_EMBEDDABLE);
  // A Record band stands alone and is its own partner, so code that works on a pair needs no
  // special case for it. Other kinds start without one.
  band->partner = band->kind == BAND_KIND_RECORD ? band : nullptr;
  band->value.records = 1;
  band->reportEntry = -1;
  return made;
}

// The link numbers of the sort entries live only from load to fixup. Clearing the pointer lets
// load, fixup and destroy call this one after the other.
void freeLoadState(FMBAND *b) {
  SrvFree(b->sortLinks);
  b->sortLinks = nullptr;
}

int Band_destroy(void *self) {
  FMBAND *b = bd(self);
  FORMMGR *d = FOdocumentOf(self);
  RMfreeSortList(b->sortList);
  b->sortList = nullptr;
  freeLoadState(b);
  FMBAND *p = b->partner;
  // The partner must be live and point back at this band. A Record band, being its own partner,
  // does not count as a pair and so does not destroy itself twice.
  bool pair = p && p != b && Rs2IsLiveObject(p) && p->partner == b;
  if (pair) p->partner = nullptr; // the partner's own destroy then leaves this band alone
  if (pair && inDesign(d) && !closing(d)) {
    // The partner's area is invalidated while the object still exists.
    Rs2InvalidateObject(p, 0, 0);
    Rs2DestroyObject(p);
  }
  RMdropLabel(b);
  // The parent's destroy comes last, because the steps above still use the band's fields.
  return parent<RS2_DESTROY>(FO_destroy)(self);
}

// ---- load, fixup, save -----------------------------------------------------------------------

uint16_t readBand(FMBAND *b, const uint8_t *data, size_t n) {
  // The four values take 2 + 2 + 1 + 1 = 6 bytes. They go into locals first, so a short record or
  // a kind out of range leaves the band as it was. The partner stays an index until fixup.
  FmByteReader r(data, n);
  uint16_t partner = r.u16(), flags = r.u16();
  uint8_t kind = r.u8(), groupKind = r.u8();
  if (r.failed() || kind > BAND_KIND_REPORT || groupKind > GK_LONG) return FMERR_CORRUPT;
  b->partnerIndex = partner;
  b->bandFlags = flags;
  b->kind = kind;
  b->groupKind = groupKind;
  return 0;
}

uint16_t readGroup(FMBAND *b, const uint8_t *data, size_t n) {
  FmByteReader r(data, n);
  uint8_t link = r.u8();
  uint16_t field = r.u16();
  if (r.failed()) return FMERR_CORRUPT;
  // A stored link number of 0 is taken as link 1.
  b->linkNumber = link ? link : 1;
  b->groupField = field;
  return 0;
}

// Entries take six bytes each, so a count of 3 needs 2 + 18 = 20 bytes; longer data is accepted
// and the rest ignored. Link numbers go into a separate array with the same positions, because the
// links themselves can be looked up only at fixup.
uint16_t readSort(FMBAND *b, const uint8_t *data, size_t n) {
  FmByteReader r(data, n);
  uint16_t count = r.u16();
  if (r.failed() || count > BAND_SORT_MAX || n < 2 + size_t(count) * 6) return FMERR_CORRUPT;
  // A second sort record replaces the first, and a count of 0 leaves the band without a list.
  RMfreeSortList(b->sortList);
  b->sortList = nullptr;
  freeLoadState(b);
  if (!count) return 0;
  auto *list = static_cast<RMSORTLIST *>(SrvAlloc(sizeof(RMSORTLIST)));
  auto *entries = static_cast<FIELDREF *>(SrvAlloc(count * sizeof(FIELDREF)));
  auto *links = static_cast<uint8_t *>(SrvAlloc(count));
  // If one of the three allocations fails, the others are given back and the band stays without a
  // list.
  if (!list || !entries || !links) {
    SrvFree(list), SrvFree(entries), SrvFree(links);
    return SRVERR_NOMEM;
  }
  // Zeroing leaves each entry's link null until fixup fills it in.
  std::memset(entries, 0, count * sizeof(FIELDREF));
  for (uint16_t i = 0; i < count; ++i) {
    links[i] = r.u8();
    entries[i].kind = FR_FIELD;
    entries[i].sortDescending = r.u8() ? 1 : 0;
    entries[i].field = r.u16();
    entries[i].valueType = r.u16();
    entries[i].row = -1;
  }
  list->count = count;
  list->entries = entries;
  b->sortList = list;
  b->sortLinks = links;
  return 0;
}

// The value is copied as raw bytes; which member of it counts depends on groupKind, as intervalOf
// shows.
uint16_t readValue(FMBAND *b, const uint8_t *data, size_t n) {
  if (n < sizeof b->value.bytes) return FMERR_CORRUPT;
  std::memcpy(b->value.bytes, data, sizeof b->value.bytes);
  return 0;
}

// The parent's records come first in the stream, so its load has to run before the band's own
// records are read.
uint16_t Band_load(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return 0;
  FMBAND *b = bd(self);
  parent<RS2_LOAD>(FO_load)(self, stream, mode);
  uint16_t version = FMGETLOADVERSION(stream, CID_BAND);
  if (!version) return SRVERR_OLDVERSION;
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint16_t e =
      SrvStreamReadRecords(st, FOREC_END, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
        size_t n = rec.dataLength;
        switch (rec.tag) {
        case BANDREC_BAND: return readBand(b, data, n);
        case BANDREC_GROUP: return readGroup(b, data, n);
        case BANDREC_SORT: return readSort(b, data, n);
        case BANDREC_VALUE: return readValue(b, data, n);
        // Unknown tags are skipped without failing the load.
        default: return 0;
        }
      });
  if (e) return e;
  b->obj.foFlags &= ~FOF_SELECTABLE;
  // In version 1 data the restart flag is kept for report and page bands only; it is cleared for
  // the other kinds.
  if (version == 1 && b->kind != BAND_KIND_REPORT && b->kind != BAND_KIND_PAGE)
    b->bandFlags &= ~BNF_RESTARTPAGE;
  return 0;
}

// A link number of the data model, or 0 for one the model has not.
TABLELINK *linkOfNumber(FORMMGR *d, uint8_t number) {
  // Number 0 means no link and is not looked up. Band_save writes it for a sort entry without a
  // link.
  return d && number ? FMTABLEFROMID(d, number) : nullptr;
}

// Sort entries whose link the model has not are gone; the rest keep their order.
void dropUnlinkedEntries(FMBAND *b) {
  RMSORTLIST *l = b->sortList;
  if (!l) return;
  uint16_t kept = 0;
  // Entries are moved down within the same array, which works because kept is never ahead of i.
  // With links A, none, C, the third entry moves to the second place and the count becomes 2.
  for (uint16_t i = 0; i < l->count; ++i)
    if (l->entries[i].link) l->entries[kept++] = l->entries[i];
  l->count = kept;
  // An emptied list is freed, so after fixup a list that is present holds at least one entry.
  if (!kept) {
    RMfreeSortList(l);
    b->sortList = nullptr;
  }
}

// Turns the numbers left by load into pointers. It needs the kind already read, because that
// decides what a band without a usable partner index gets.
uint16_t Band_fixup(void *self, void *arg) {
  FMBAND *b = bd(self);
  uint16_t r = parent<RS2_FIXUP>(FO_fixup)(self, arg);
  auto *t = static_cast<const FOFIXUPTABLE *>(arg);
  FORMMGR *d = FOdocumentOf(self);
  void *p = b->partnerIndex ? FOobjectFromIndex(t ? t->objects : nullptr, t ? t->count : 0, b->partnerIndex)
                            : nullptr;
  b->partner = p && RMisBand(p) ? bd(p) : (b->kind == BAND_KIND_RECORD ? b : nullptr);
  b->partnerIndex = 0;
  if (b->kind == BAND_KIND_GROUP) b->groupLink = linkOfNumber(d, b->linkNumber);
  // A group whose link is gone can no longer group by a field, so it falls back to groups of one
  // record each.
  if (b->kind == BAND_KIND_GROUP && !b->groupLink && b->groupKind != GK_RECORDS) {
    b->groupKind = GK_RECORDS, b->groupField = 0, b->value.records = 1;
  }
  if (b->sortList && b->sortLinks)
    for (uint16_t i = 0; i < b->sortList->count; ++i)
      b->sortList->entries[i].link = linkOfNumber(d, b->sortLinks[i]);
  // The link numbers go before the entries are closed up, since afterwards the positions in the
  // two arrays would no longer match.
  freeLoadState(b);
  dropUnlinkedEntries(b);
  return r;
}

// Writes the records in the form the read functions above expect. The parent saves in every mode,
// the band's own records follow only in mode 1.
uint16_t Band_save(void *self, void *stream, uint16_t mode) {
  FMBAND *b = bd(self);
  if (uint16_t e = parent<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  FmByteWriter w;
  // A band that is its own partner is stored with index 0; fixup restores that link from the kind.
  w.u16(b->partner && b->partner != b ? Rs2ObjectToIndex(b->partner, 0) : 0);
  w.u16(b->bandFlags);
  w.u8(b->kind);
  w.u8(b->groupKind);
  if (uint16_t e = SrvStreamWriteRecord(st, BANDREC_BAND, w.take())) return e;
  // The link is stored by its number in one byte, so a group without a link has nothing to write
  // here.
  if (b->kind == BAND_KIND_GROUP && b->groupLink) {
    w.u8(static_cast<uint8_t>(b->groupLink->number));
    w.u16(b->groupField);
    if (uint16_t e = SrvStreamWriteRecord(st, BANDREC_GROUP, w.take())) return e;
  }
  // Each entry written here has the six bytes that readSort counts on.
  if (b->kind == BAND_KIND_RECORD && b->sortList && b->sortList->count) {
    w.u16(b->sortList->count);
    for (uint16_t i = 0; i < b->sortList->count; ++i) {
      const FIELDREF &f = b->sortList->entries[i];
      w.u8(f.link ? static_cast<uint8_t>(f.link->number) : 0);
      w.u8(f.sortDescending);
      w.u16(f.field);
      w.u16(f.valueType);
    }
    if (uint16_t e = SrvStreamWriteRecord(st, BANDREC_SORT, w.take())) return e;
  }
  // Written for bands of all kinds, in the same raw form that readValue copies back.
  w.bytes(b->value.bytes, sizeof b->value.bytes);
  if (uint16_t e = SrvStreamWriteRecord(st, BANDREC_VALUE, w.take())) return e;
  return FOBTAGENDOFRECORD(st);
}

// ---- clone -----------------------------------------------------------------------------------

enum : uint16_t { CLONE_NOSORT = 0x0020, DS_CLONEBAND = 0x4000 };

// The parent makes the copy; afterwards the band's plain values are taken over, and pointers to
// things the source owns are cleared or replaced.
void *Band_clone(void *self, uint16_t flags, void *target) {
  FMBAND *s = bd(self);
  FORMMGR *d = FOdocumentOf(self);
  uint16_t saved = d ? d->designState : 0;
  // The flag is up only while the parent clones. The whole old state is put back afterwards, so a
  // clone made inside another leaves the outer one's flag standing.
  if (d) d->designState |= DS_CLONEBAND;
  void *made = parent<RS2_CLONE>(FO_clone)(self, flags, target);
  if (d) d->designState = saved;
  if (!made) return nullptr;
  FMBAND *c = bd(made);
  c->bandFlags = s->bandFlags;
  c->kind = s->kind;
  c->groupKind = s->groupKind;
  c->groupField = s->groupField;
  c->value = s->value;
  c->groupLink = s->kind == BAND_KIND_RECORD ? nullptr : s->groupLink;
  // The label belongs to the source, whose destroy drops it; sharing it would drop it twice.
  c->label = nullptr;
  // The copy may not point at the source's partner, so a paired band starts alone.
  c->partner = s->kind == BAND_KIND_RECORD ? c : nullptr;
  c->sortList = nullptr;
  c->reportEntry = -1;
  // The sort list is copied only for a Record band in design, and a caller can decline it with
  // CLONE_NOSORT.
  if (s->kind == BAND_KIND_RECORD && inDesign(d) && !(flags & CLONE_NOSORT))
    c->sortList = RMcopySortList(s->sortList);
  return made;
}

// ---- properties --------------------------------------------------------------------------------

bool isGroup(const FMBAND *b) { return b->kind == BAND_KIND_GROUP; }
bool isPage(const FMBAND *b) { return b->kind == BAND_KIND_PAGE; }
bool isReport(const FMBAND *b) { return b->kind == BAND_KIND_REPORT; }
// Both bands of the report pair have the same kind; the flag tells the header from the footer.
bool reportHeader(const FMBAND *b) { return isReport(b) && (b->bandFlags & BNF_HEADER); }

// Properties no band has.
bool noBandHas(uint16_t prop) {
  return prop == 33 || (prop >= 51 && prop <= 55) || prop == 127 || prop == 139;
}

// The refusal of a property for this band's kind, 0 when it has it.
uint16_t kindRefusal(const FMBAND *b, uint16_t prop) {
  // FMERR_BADPROPERTY means that this kind of band lacks the property: BP_INTERVAL on a page band
  // is refused, on a group band it passes with 0. Whether it may be used at the moment is checked
  // by the callers.
  if (noBandHas(prop)) return FMERR_BADPROPERTY;
  switch (prop) {
  case 56:
  case 181: return isPage(b) ? FMERR_BADPROPERTY : 0;
  case BP_PAGEBAND: return isPage(b) ? 0 : FMERR_BADPROPERTY;
  case BP_RESTARTPAGE: return isPage(b) || isReport(b) ? FMERR_BADPROPERTY : 0;
  case BP_FIRSTPAGE:
  case BP_DESCENDING:
  case BP_GROUPREF:
  case BP_GROUPFIELD:
  case BP_INTERVAL:
  case BP_RECORDSPER: return isGroup(b) ? 0 : FMERR_BADPROPERTY;
  default: return 0;
  }
}

// Sets or clears a flag in both bands of the pair.
void setPairFlag(FMBAND *b, uint16_t flag, bool on) {
  // A missing partner is skipped. For a Record band both turns reach the same object, which does
  // no harm, as the second repeats the first.
  for (FMBAND *x : {b, b->partner}) {
    if (!x) continue;
    x->bandFlags = static_cast<uint16_t>(on ? x->bandFlags | flag : x->bandFlags & ~flag);
  }
}

uint16_t setFlagProp(FMBAND *b, FORMMGR *d, uint16_t prop, const void *value) {
  if (!value) return FMERR_BADVALUE;
  // The sort direction may be changed outside design too; the other two flags may not.
  if (prop != BP_DESCENDING && !inDesign(d)) return FMERR_NOACCESS;
  uint16_t flag = prop == BP_FIRSTPAGE    ? BNF_FIRSTPAGE
                  : prop == BP_DESCENDING ? BNF_DESCENDING
                                          : BNF_RESTARTPAGE;
  setPairFlag(b, flag, *static_cast<const uint16_t *>(value) != 0);
  return 0;
}

// Checks run from the general to the particular: properties that cannot be set, then those this
// kind lacks, then the state of the document. Cases that break out of the switch reach the common
// end, which marks the design as changed.
uint16_t Band_setProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FMBAND *b = bd(self);
  FORMMGR *d = FOdocumentOf(self);
  if (prop == FOP_POSITION || prop == BP_PARTNERNAME) return FMERR_NOTSETTABLE;
  if (uint16_t e = kindRefusal(b, prop)) return e;
  uint16_t r = 0;
  switch (prop) {
  case BP_REPORTHEADER:
    if (!reportHeader(b) || !inDesign(d)) return FMERR_NOACCESS;
    r = parent<RS2_SETPROP>(FO_setProperty)(self, prop, flags, value);
    break;
  case 56:
  case 181:
    if (!inDesign(d)) return FMERR_NOACCESS;
    r = parent<RS2_SETPROP>(FO_setProperty)(self, prop, flags, value);
    break;
  case BP_FIRSTPAGE:
  case BP_DESCENDING:
  case BP_RESTARTPAGE: r = setFlagProp(b, d, prop, value); break;
  case BP_GROUPREF: {
    if (!value) return FMERR_BADVALUE;
    auto *ref = static_cast<const BANDGROUPREF *>(value);
    r = RMsetGroupField(b, ref->link, ref->field);
    break;
  }
  case BP_GROUPFIELD: r = RMsetGroupFieldByName(b, static_cast<const char *>(value)); break;
  case BP_INTERVAL: r = RMsetGroupInterval(b, value); break;
  case BP_RECORDSPER:
    r = value ? RMsetRecordsPerGroup(b, *static_cast<const int32_t *>(value)) : uint16_t(FMERR_BADVALUE);
    break;
  case BP_POSITION:
    r = value ? RMmoveGroupBand(b, *static_cast<const uint16_t *>(value)) : uint16_t(FMERR_BADVALUE);
    break;
  // Properties the band does not handle go straight to the parent and skip the marking below.
  default: return parent<RS2_SETPROP>(FO_setProperty)(self, prop, flags, value);
  }
  // Only a successful change marks the design.
  if (!r && d) FMDIRTYDESIGN(d);
  return r;
}

// Positions count from 1 and include every child of the document, not just bands. A band that is
// not a direct child gives FMERR_NOACCESS.
uint16_t positionOf(FMBAND *b, FORMMGR *d, void *value) {
  uint16_t n = 0;
  for (RS2OBJECT *o = d ? d->head.firstChild : nullptr; o; o = o->next) {
    ++n;
    if (o == &b->obj.head) {
      *static_cast<uint16_t *>(value) = n;
      return 0;
    }
  }
  return FMERR_NOACCESS;
}

// The member of the value that is read depends on the group kind. GK_VALUE has no interval, and
// kinds not named here use the record count.
uint16_t intervalOf(const FMBAND *b, void *value) {
  int32_t v = 0;
  switch (b->groupKind) {
  case GK_VALUE: return FMERR_NOACCESS;
  case GK_RANGE: v = static_cast<int32_t>(b->value.range); break;
  case GK_DATE:
  case GK_SHORT:
  case GK_CHARS: v = b->value.count; break;
  default: v = b->value.records; break;
  }
  *static_cast<int32_t *>(value) = v;
  return 0;
}

uint16_t Band_getProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FMBAND *b = bd(self);
  FORMMGR *d = FOdocumentOf(self);
  if (prop == BP_REPORTHEADER && !reportHeader(b)) return FMERR_NOACCESS;
  uint16_t refusal = kindRefusal(b, prop);
  // A null value is answered with the refusal first, if there is one. BP_REPORTHEADER is let
  // through, so the parent receives the null.
  if (!value && prop != BP_REPORTHEADER) return refusal ? refusal : uint16_t(FMERR_BADVALUE);
  switch (prop) {
  case BP_GROUPREF: {
    auto *ref = static_cast<BANDGROUPREF *>(value);
    *ref = BANDGROUPREF{};
    // The output has been cleared before the refusal is returned, so the caller finds an empty
    // reference and not old contents.
    if (refusal) return refusal;
    // When grouping by record count, link and field have no meaning and stay empty.
    if (b->groupKind != GK_RECORDS) *ref = BANDGROUPREF{b->groupLink, b->groupField};
    return 0;
  }
  case BP_GROUPFIELD: {
    char *out = static_cast<char *>(value);
    out[0] = 0;
    if (refusal) return refusal;
    if (b->groupKind != GK_RECORDS && b->groupLink) FMFIELDNAME(b->groupLink, b->groupField, out);
    return 0;
  }
  case BP_FIRSTPAGE:
  case BP_DESCENDING:
    if (refusal) return refusal;
    *static_cast<uint16_t *>(value) = b->bandFlags & (prop == BP_FIRSTPAGE ? BNF_FIRSTPAGE : BNF_DESCENDING);
    return 0;
  case BP_POSITION: return positionOf(b, d, value);
  case BP_INTERVAL: return refusal ? refusal : intervalOf(b, value);
  case BP_RECORDSPER:
    if (refusal) return refusal;
    // For other group kinds the value holds something else than a record count.
    if (b->groupKind != GK_RECORDS) return FMERR_NOACCESS;
    *static_cast<int32_t *>(value) = b->value.records;
    return 0;
  case BP_PARTNERNAME:
    if (!b->partner) return FMERR_NOACCESS;
    // The partner is asked through its own class for its name. A Record band thus gives its own
    // name.
    return Rs2Slot<RS2_GETPROP>(b->partner->obj.head.cls, FO_getProperty)(b->partner, FOP_NAME, flags, value);
  default:
    if (refusal) return refusal;
    return parent<RS2_GETPROP>(FO_getProperty)(self, prop, flags, value);
  }
}

// ---- clipboard, binding -----------------------------------------------------------------------------

enum : uint16_t { CLIP_FORMAT_BAND = 12, CLIP_FORMAT_OBJECTS = 1, CLIP_REQUEST_PASTE = 2 };

// The offers array needs room for two entries. A Record band puts its own format before the
// general one, except on a paste request. Without an array the count returned is 0.
uint16_t Band_clipboard(void *self, uint16_t *offers, uint16_t operation) {
  FMBAND *b = bd(self);
  uint16_t n = 0;
  if (b->kind == BAND_KIND_RECORD && operation != CLIP_REQUEST_PASTE && offers)
    offers[n++] = CLIP_FORMAT_BAND;
  if (offers) offers[n++] = CLIP_FORMAT_OBJECTS;
  return n;
}

// Binding is allowed only with the document itself as context and only to the link that is its
// data model.
uint16_t Band_canBind(void *self, void *contextObject, TABLELINK *link, TABLELINK *, uint16_t, uint16_t,
                      uint16_t) {
  FORMMGR *d = FOdocumentOf(self);
  return d && contextObject == d && d->dataModel && !closing(d) && link == d->dataModel;
}

} // namespace

// ---- notifications (band_notify.cpp) and output --------------------------------------------------------
uint32_t RMbandNotify(void *self, NOTIFYPACKET *packet);

namespace {

// The parent makes the output copy, and the band then sets its width from what the copy holds.
uint16_t Band_instantiate(void *self, FOLAYOUTENTRY *cont, int32_t avail, int32_t x, int32_t y,
                          void *container, void **copy, FOLAYOUTENTRY **next) {
  FORMMGR *d = FOdocumentOf(self);
  uint16_t r = parent<FO_INSTANTIATE>(FO_instantiate)(self, cont, avail, x, y, container, copy, next);
  if (r || !copy || !*copy || !d) return r;
  int32_t right = 0;
  for (RS2OBJECT *c = Rs2Head(*copy)->firstChild; c; c = c->next) right = std::max(right, c->left + c->width);
  // With children ending at 3000 and 4500, a page width of 12000 and a right margin of 1000, the
  // width is 4500 + 11000 = 15500. A copy without children gets 11000.
  Rs2Head(*copy)->width = right + (d->pageW - d->marginR);
  return r;
}

// The slots share one pointer type. A function must be cast back to its real signature before it
// is called, which is what the typed slot lookups do.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// The constructor of the static object below fills the class table at program start, before a band
// is made through it.
struct Install {
  Install() {
    OBJCLASS &c = BandClass;
    // The parent's create has to get room for the whole FMBAND and not just its FormObj part.
    c.instanceSize = sizeof(FMBAND);
    c.slots[FO_create] = P(Band_create);
    c.slots[FO_destroy] = P(Band_destroy);
    c.slots[FO_load] = P(Band_load);
    c.slots[FO_fixup] = P(Band_fixup);
    c.slots[FO_save] = P(Band_save);
    c.slots[FO_clone] = P(Band_clone);
    c.slots[FO_setProperty] = P(Band_setProperty);
    c.slots[FO_getProperty] = P(Band_getProperty);
    c.slots[FO_clipboard] = P(Band_clipboard);
    c.slots[FO_instantiate] = P(Band_instantiate);
    c.slots[FO_notify] = P(RMbandNotify);
    c.slots[FO_canBind] = P(Band_canBind);
  }
} g_install;

} // namespace

// Accepts null and objects without a class, answering no, and also accepts classes derived from
// BandClass.
bool RMisBand(const void *o) { return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &BandClass); }

uint8_t FMbandKind(const void *band) {
  // 0xFF lies outside the kinds load accepts, so it cannot be mistaken for one.
  return RMisBand(band) ? static_cast<const FMBAND *>(band)->kind : 0xFF;
}

// Looks at the report's direct children only and returns the first match, or null when there is
// none or no report is given.
void *FMrecordBand(FORMMGR *report) {
  for (RS2OBJECT *o = report ? report->head.firstChild : nullptr; o; o = o->next)
    if (RMisBand(o) && bd(o)->kind == BAND_KIND_RECORD) return o;
  return nullptr;
}
