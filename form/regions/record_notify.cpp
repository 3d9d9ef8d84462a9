// The Record's notification slot: the binding requests of the framework
// (which object and link bind here, re-check, relink, unbind, bind), the
// data notices that make a member repaint the row it shows (a field put, a
// record changed, posted or deleted, the link moved or the window
// scrolled), and the report-output notice that a field placed output.
//
// "Passing" a packet is the parent's notification, which hands it on to
// the children; the Record adds its own result bits to the parent's.
// Repainting a member clears its no-record mark: the next paint reads the
// row again. Relation is FMlinkRelation of the Record's link to the
// packet's link (1 through one-to-one links only, 2 through a one-to-many
// link, 0 unrelated).
#include "fmrecord.h"

#include "cvwform.h"
#include "fmquery.h"
#include "fmregion.h"
#include "fmwindow.h"
#include "record_internal.h"
#include "tablelink.h"

#include <windows.h>

namespace {

using namespace frregions;

enum : uint8_t {
  NP_SAMELINK = 1,
  NP_TOLDLINK = 7,
  NP_NESTEDCLONE = 8,
  NP_SETLINK = 29,
  NP_REGIONLINK = 30,
  NP_SHAREDLINK = 33,
  NP_PUT = 21,
  NP_OUTPUTPLACED = 23,
  NP_MOVED = 24,
};
constexpr uint32_t kSameLinkBit = 0x0002;
constexpr uint16_t kObjectBindingLink = 0x0001; // link flag: added for an object binding

uint32_t pass(void *self, NOTIFYPACKET *p, uint32_t own = 0) {
  return parentSlot<FO_NOTIFY>(FO_notify)(self, p) | own;
}

// Repaint of a member: the whole Record, the no-record mark cleared.
void repaintRow(FORMRECORD *r) {
  setNoRecord(r, false);
  repaint(r, false);
}

uint16_t relation(FORMRECORD *r, TABLELINK *l) { return r->link && l ? FMlinkRelation(r->link, l) : 0; }

uint32_t tellContainer(FORMRECORD *r, NOTIFYPACKET *p) {
  void *c = containerOf(r);
  auto notify = c ? ownSlot<FO_NOTIFY>(c, FO_notify) : nullptr;
  return notify ? notify(c, p) : 0;
}

uint32_t answerContext(FORMRECORD *r, NOTIFYPACKET *p) {
  p->object = r;
  p->answer = r->link;
  return FRbindingLevel(&r->obj) | (r->link ? 0u : uint32_t(BK_NOLINK));
}

uint32_t relink(FORMRECORD *r, NOTIFYPACKET *p) {
  if (!r->link) return pass(r, p);
  uint32_t own = FOBLINKCHANGE(r, r->link, uint16_t(FRbindingLevel(&r->obj)), 0);
  r->link = FLTOPOFVTUPLE(r->link);
  if (r->link) r->link->boundRegion = FRfindRecordContainer(&r->obj);
  return pass(r, p, own);
}

// Whether field n of the packet's link ties a link on the way down to the Record's link.
bool namesLinkField(FORMRECORD *r, TABLELINK *l, uint16_t n) {
  int depth = 0;
  for (TABLELINK *d = r->link; d && d->master && depth < 64; d = d->master, ++depth)
    if (d->master == l) return FMwordInList(n, d->masterFields, d->pairCount) != 0;
  return false;
}

uint32_t afterPaste(FORMRECORD *r, NOTIFYPACKET *p) {
  FORMMGR *d = docOf(r);
  TABLELINK *old = r->link;
  r->link = d && old ? FMresolveObjectLink(d->dataModel, old) : nullptr;
  bool same = old && r->link && old->tableName && r->link->tableName &&
              lstrcmpi(old->tableName, r->link->tableName) == 0;
  r->recFlags = uint16_t(same ? r->recFlags | RECF_SAMETABLE : r->recFlags & ~RECF_SAMETABLE);
  r->obj.recordObj = nullptr;
  return pass(r, p);
}

uint32_t unbind(FORMRECORD *r, NOTIFYPACKET *p) {
  if (p->object != r) return pass(r, p);
  if (inTable(r)) {
    p->object = containerOf(r);
    return tellContainer(r, p);
  }
  if (r->link && (r->link->linkFlags & kObjectBindingLink)) {
    NOTIFYPACKET rows{};
    rows.type = NP_FORWARD17;
    rows.value = 1;
    rows.object = r;
    tellContainer(r, &rows);
  }
  r->link = nullptr;
  return 1;
}

// The rows of the container that fit in a report (binding by notification).
uint32_t reportRows(FORMRECORD *r, void *container) {
  const RS2OBJECT *c = Rs2Head(container);
  if (FOisKind(container, CID_TABLEFRAME)) {
    if ((c->layoutFlags & 0x08) || r->obj.head.height <= 0) return 0;
    return uint32_t((int64_t(c->height) - r->obj.head.top) / r->obj.head.height);
  }
  const FORMMULTIREC *m = MRregion(const_cast<RS2OBJECT *>(c));
  if (c->layoutFlags & ((m->layoutFlags & MRL_ROWORDER) ? 0x08 : 0x04)) return 0;
  return uint32_t(uint32_t(m->across) * m->down);
}

uint32_t bindByNotice(FORMRECORD *r, NOTIFYPACKET *p) {
  if (p->object != r) return pass(r, p);
  FORMMGR *d = docOf(r);
  bool isRoot = d && r->link && FLTOPOFVTUPLE(r->link) == d->dataModel;
  if (Rs2IsObjectBusy(r) || !FRcopiesIdle(&r->obj)) {
    if (d) FMERROR(d, r, FMERR_OBJECTINUSE, 1);
    return 0;
  }
  auto *link = static_cast<TABLELINK *>(p->answer);
  r->link = link;
  void *container = containerOf(r);
  if (isReport(d) && container && (isRoot || link == d->dataModel)) {
    p->type = NP_FORWARD17;
    p->object = r;
    p->value = link != d->dataModel ? 1u : reportRows(r, container);
    tellContainer(r, p);
    return 1;
  }
  if (container && FOisKind(container, CID_TABLEFRAME))
    TFsyncCurrentRow(FMobj(container));
  else if (container && FOisKind(container, CID_MULTIRECORD))
    MRsyncCurrentRecord(FMobj(container));
  return 1;
}

uint32_t scrolled(FORMRECORD *r, NOTIFYPACKET *p) {
  if (!r->link) return (r->recFlags & RECF_OWNFIELDS) ? 0 : pass(r, p);
  auto n = int16_t(uint16_t(p->value));
  bool show = relation(r, static_cast<TABLELINK *>(p->answer)) >= 2;
  if (!show && r->link == p->answer) {
    int32_t rows = r->link->rowCount ? r->link->rowCount : 1;
    show = (n < 0 && r->row < -n) || (n > 0 && r->row >= rows - n);
  }
  if (show) {
    repaintRow(r);
    return pass(r, p);
  }
  return (r->recFlags & RECF_OWNFIELDS) ? 0 : pass(r, p);
}

// The data notices that repaint a member.
uint32_t dataNotice(FORMRECORD *r, NOTIFYPACKET *p) {
  auto *l = static_cast<TABLELINK *>(p->answer);
  bool same = r->link && r->link == l;
  uint16_t rel = relation(r, l);
  int32_t number = int32_t(p->value);
  bool show = false;
  switch (p->type) {
  case NP_PUT: show = r->link && rel && namesLinkField(r, l, p->valueWord); break;
  case 26:
  case 37: show = r->link && ((same && number == r->row) || rel >= 2); break;
  case 27:
  case 28: show = r->link && (rel >= 2 || (same && r->row >= number)); break;
  default: show = r->link && (same || rel); break; // 25, 31, 40, 41, 42
  }
  if (show) repaintRow(r);
  return pass(r, p);
}

uint32_t Record_notify(void *self, NOTIFYPACKET *p) {
  FORMRECORD *r = FRrecord(self);
  if (!p) return pass(self, p);
  switch (p->type) {
  case NP_SAMELINK: return pass(self, p, r->link && p->answer == r->link ? kSameLinkBit : 0);
  case NP_DATAMODEL:
    p->answer = r->link;
    p->valueWord = 0;
    p->value = uint32_t(int32_t(r->row));
    return 0;
  case NP_RECHECK: {
    if (isCopy(r)) return 0;
    uint16_t flags = r->recFlags;
    uint32_t result = relink(r, p);
    r->recFlags = flags;
    return result;
  }
  case NP_NEXTBOUND:
    if (p->object) {
      if (p->object == self) p->object = nullptr;
      return 0;
    }
    return isCopy(r) ? 0 : answerContext(r, p);
  case NP_LINKSREMOVED: return afterPaste(r, p);
  case NP_TOLDLINK:
    if (r->link && p->object && FMisObjectInside(p->object, r, nullptr)) {
      r->link = FMfindLinkLike(static_cast<TABLELINK *>(p->answer), r->link);
      FORMOBJ *container = FRfindRecordContainer(&r->obj);
      if (r->link && container) r->link->boundRegion = container;
    }
    return pass(self, p);
  case NP_NESTEDCLONE:
    if (r->link && !isCopy(r)) {
      FORMOBJ *outer = FRfindRecord(FRfindRecordContainer(&r->obj));
      if (outer && isCopy(FRrecord(outer)) && FRrecord(outer)->link) FMcloneLinkIntoModel(outer, r->link);
    }
    return pass(self, p);
  case NP_VISIT:
    if (isCopy(r) && inDesign(docOf(r))) return 0;
    if (r->link) {
      p->answer = r->link;
      p->value = uint32_t(int32_t(r->row));
      p->valueWord = 0;
      if (p->visit) p->visit(self, p);
    }
    return pass(self, p);
  case NP_APPLY: return relink(r, p);
  case NP_GIVEUP: return unbind(r, p);
  case NP_CONTEXT: return answerContext(r, p);
  case 14:
  case 15: return 0;
  case NP_BIND: return bindByNotice(r, p);
  case NP_OUTPUTPLACED: r->recFlags |= RECF_HASOUTPUT; return pass(self, p);
  case NP_MOVED:
    if (r->link && r->link != p->answer) {
      if (relation(r, static_cast<TABLELINK *>(p->answer)) == 2) repaintRow(r);
      return pass(self, p);
    }
    return (r->recFlags & RECF_OWNFIELDS) ? 0 : pass(self, p);
  case NP_SETLINK:
    if (p->object != self) return pass(self, p);
    r->link = static_cast<TABLELINK *>(p->answer);
    return 1;
  case NP_REGIONLINK:
    if (r->link) r->link->boundRegion = FRfindRecordContainer(&r->obj);
    return pass(self, p);
  case NP_SHAREDLINK:
    if (r->link && (r->link->mode & LM_SHARED) && r->link->cloneSource) r->link = r->link->cloneSource;
    return pass(self, p);
  case NP_ROWSSCROLLED: return scrolled(r, p);
  case NP_PUT:
  case 25:
  case 26:
  case 27:
  case 28:
  case 31:
  case 37:
  case 40:
  case 41:
  case 42: return dataNotice(r, p);
  default: return pass(self, p);
  }
}

} // namespace

namespace {

// The binding question of a Record that is no TableFrame row (a
// Multirecord's master or copy, or a free Record): it may show a link of
// its document's data model where the framework lets anything bind. A
// TableFrame row answers as every object does; its frame decides.
uint16_t Record_canBind(void *self, void *contextObject, TABLELINK *link, TABLELINK *contextLink,
                        uint16_t kind, uint16_t contextWord, uint16_t flags) {
  FORMRECORD *r = FRrecord(self);
  auto parent = parentSlot<FO_CANBIND>(FO_canBind);
  if (inTable(r) || !link)
    return parent ? parent(self, contextObject, link, contextLink, kind, contextWord, flags) : 0;
  FORMMGR *d = docOf(r);
  TABLELINK *root = d ? d->dataModel : nullptr;
  TABLELINK *top = linkTop(link);
  if (!root || !FOcanBindTo(self, contextObject, contextWord)) return 0;
  return top == root || FMlinkRelation(top, root) ? 1 : 0;
}

} // namespace

void FRinstallNotifySlots(OBJCLASS &c) {
  c.slots[FO_notify] = P(Record_notify);
  c.slots[FO_canBind] = P(Record_canBind);
}
