// The data model's record actions for links shown in record containers:
// post, delete, insert and re-read. Each runs the record layer's action,
// shows the link again, and puts the focus back into the same column of
// the row that then shows the current record (a move that follows the
// data, reason JOVMR_ROWMOVE). A link shown in no record container is
// left alone (0).
#include "fmrecord.h"

#include "fieldservices.h"
#include "fmeditor.h"
#include "fmevents.h"
#include "fmrefresh.h"
#include "formfield.h"
#include "record_internal.h"
#include "tablelink.h"

#include <eng.h>

namespace {

using namespace frregions;

// The redisplay after a record action: the link shown again at its region row.
constexpr uint16_t kShowAgain = MV_USUAL;
// Flags of the re-read: move, window kept from the last row, remembered.
constexpr uint16_t kRereadFlags = 0x0B01, kRereadRowChanged = 0x0F01, kRereadFirst = MV_FIRST;
constexpr uint16_t kStepBack = 0x0311;

FORMMGR *docOfLink(TABLELINK *l) { return l ? l->document : nullptr; }

bool within(const void *object, const void *container) {
  return object && container && Rs2IsObjectWithin(container, object, 0);
}

void *targetOf(FORMMGR *d, bool activeField) {
  if (activeField)
    if (FORMOBJ *f = FFfindActiveField(d)) return f;
  return currentObject(d);
}

// The link a Field bound to a table field names (followed up its one-to-one masters).
TABLELINK *fieldLink(void *target, TABLELINK *fallback) {
  if (target && FOisKind(target, CID_FIELD)) {
    auto *f = static_cast<FORMFIELD *>(target);
    if (f->binding.kind == FR_FIELD && f->binding.link) return linkTop(f->binding.link);
  }
  return fallback;
}

void refocus(FORMMGR *d, void *target, int16_t row) {
  if (!target) return;
  if (row < 0) row = 0;
  void *to = FRisRecord(target) ? FRactiveRecordCopy(FMobj(target)) : FRobjectInRow(FMobj(target), row);
  if (to) JOVMOVETO(d, to, JOVMR_ROWMOVE);
}

struct Shown {
  FORMOBJ *copy = nullptr;
  FORMOBJ *container = nullptr;
  bool inside = false;
};

// The focus waits on the container while the record action runs; a
// container that cannot take the focus leaves it where it is, and the
// action goes on without carrying the focus along afterwards.
void parkFocus(FORMMGR *d, Shown &s) {
  if (s.inside && JOVMOVETO(d, s.container, JOVMR_ROWMOVE) != 0) s.inside = false;
}

Shown shownCopy(TABLELINK *top, void *target) {
  Shown s;
  s.copy = FRcurrentCopyOfLink(top);
  s.container = s.copy ? FRfindRecordContainer(s.copy) : nullptr;
  s.inside = s.container && within(target, s.container);
  return s;
}

} // namespace

extern "C" {

uint16_t FRpostRecord(TABLELINK *link, uint16_t flags) {
  TABLELINK *top = linkTop(link);
  if (!top || !(top->state & RS_LOCKED)) return 0;
  FORMMGR *d = docOfLink(top);
  void *target = targetOf(d, true);
  Shown s = shownCopy(top, target);
  if (!s.container) return 0;
  parkFocus(d, s);
  uint16_t r = FMendRecordEdit(d, top, flags);
  FMdocumentMoveRecord(d, d, top, MV_REGIONROW, 0, kShowAgain);
  if (s.inside) refocus(d, target, fieldLink(target, top)->currentRow);
  return r;
}

uint16_t FRdeleteRecord(TABLELINK *link) {
  TABLELINK *top = linkTop(link);
  if (!top) return 0;
  FORMMGR *d = docOfLink(top);
  void *target = currentObject(d);
  Shown s = shownCopy(top, target);
  if (!s.container) return 0;
  parkFocus(d, s);
  uint16_t r = FMDELETERECORD(link, (link->state & RS_LOCKED) ? 0 : 1);
  FMdocumentMoveRecord(d, d, top, MV_REGIONROW, 0, kShowAgain);
  if (s.inside)
    refocus(d, target, top->currentRow);
  else
    FMnotifyVtupleMoved(s.copy, link);
  return r;
}

uint16_t FRinsertRecord(TABLELINK *link) {
  if (!link) return 0;
  FORMMGR *d = docOfLink(link);
  void *target = currentObject(d);
  Shown s = shownCopy(link, target);
  if (!s.container) return 0;
  s.inside = s.inside && FRrecord(s.copy)->link == link;
  parkFocus(d, s);
  uint16_t r = FMINSERTRECORD(d, link);
  FMdocumentMoveRecord(d, d, linkTop(link), MV_REGIONROW, 0, kShowAgain);
  if (s.inside) refocus(d, target, link->currentRow);
  return r;
}

uint16_t FRresynchRecord(FORMOBJ *record, TABLELINK *link) {
  if (!FRisRecord(record)) return 0;
  FORMRECORD *rec = FRrecord(record);
  FORMMGR *d = docOf(rec);
  void *current = currentObject(d);
  if (!link || link != rec->link || !current) return 0;
  FORMOBJ *container = FRfindRecordContainer(record);
  bool inside = within(current, container);
  FDMEXITREFRESH(d->dataModel);
  bool bof = link->state & RS_BOF, eofBefore = link->state & RS_EOF;
  FORMOBJ *active = FFfindActiveField(d);
  FIELDEDITSTATE state{};
  bool saved = !(bof && inside) && active && FFsaveEditState(active, &state, 0);
  if (inside) JOVMOVETO(d, container, JOVMR_ROWMOVE);
  int n = 0;
  for (FORMRECORD *m = rec; m && n < 0x7FFF; m = m->nextCopy, ++n) {
    setNoRecord(m, false);
    repaint(m, true);
  }
  int32_t changes = link->cachedCount;
  int32_t row = bof ? 0 : inside ? rec->row : link->regionRow;
  uint16_t flags = (link->state & RS_ROWCHANGED) ? kRereadRowChanged : kRereadFlags;
  if (bof) flags |= kRereadFirst;
  FMdocumentMoveRecord(d, record, link, row, 0, flags);
  if (!eofBefore && (link->state & RS_EOF)) {
    if (link->currentRow > 0)
      FMdocumentMoveRecord(d, record, link, link->currentRow - 1, 0, kStepBack);
    else
      FMRESYNCHRECORD(link, (link->flags2 & TL2_READONLY) ? 0 : 1);
  }
  bool atEnd = (link->state & RS_EOF) && (link->flags2 & TL2_READONLY);
  uint16_t answer = (bof || atEnd || changes != link->cachedCount) ? 1 : 0;
  if (inside) {
    int16_t at = int16_t(link->currentRow < 0 ? 0 : link->currentRow);
    if (atEnd && at > 0) --at;
    if (FORMOBJ *to = FRobjectInRow(FMobj(current), at)) JOVMOVETO(d, to, JOVMR_ROWMOVE);
  }
  if (saved) FFrestoreEditState(active, &state);
  return answer;
}

} // extern "C"
