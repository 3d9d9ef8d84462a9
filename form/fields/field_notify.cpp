// The Field's answers to the notification packets of the document and its
// data model (slot 42): which link and field it shows, whether it depends
// on a link, the claim protocol of the data references (5 and 13: each
// field is handed out once, the claimant lets go on the next delivery),
// and the reactions to data changes: repaint, rebind, re-read.
//
// Packet fields as the Field reads them: answer = the link (or the answer
// link), valueWord = the field number, value = the row (signed in the high
// word), object = the claimant, visit = the callback of type 10. A repaint
// marks the value for refresh (FFrepaint with mode 1). Types not listed go
// to the inherited slot, whose answer is or-ed into the field's.
#include "cvwform.h"
#include "ffvalue.h"
#include "fieldservices.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <strings.h>

namespace {

// The search starts from FieldClass and not from the class of the object, so an object of a
// derived class still reaches what Field inherited instead of coming back to Field_notify.
template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&FieldClass, slot); }
// The cast drops the signature, so the compiler cannot check that a function fits the type its
// slot is later read back with.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

TABLELINK *packetLink(const NOTIFYPACKET *p) { return static_cast<TABLELINK *>(p->answer); }
int32_t packetRow(const NOTIFYPACKET *p) { return static_cast<int32_t>(p->value); }
void repaint(FORMFIELD *f) { FFrepaint(f, 1); }

// A true answer guarantees a non-null link, which type 33 relies on when it reads the link's mode.
// Formulas and unbound fields give false.
bool showsLinkData(const FORMFIELD *f) {
  return f->binding.link && (f->binding.kind == FR_FIELD ||
                             (f->binding.kind == FR_SPECIAL && FFspecialNeedsLink(f->binding.special)));
}
// Says nothing about the link: claim and checkBinding test it separately before they use it.
bool needsRecord(FORMFIELD *f) {
  return f->binding.kind == FR_FIELD || (f->binding.kind == FR_SPECIAL && FFbindingNeedsRecord(&f->obj));
}
// 0 unrelated, 1 the same link or one reached through one-to-one links
// only, 2 through a one-to-many link. (The data model's relation answers
// 0 for a link and itself.)
uint16_t relation(const FORMFIELD *f, const NOTIFYPACKET *p) {
  TABLELINK *l = f->binding.link, *q = packetLink(p);
  if (!l || !q) return 0;
  return l == q ? 1 : FMlinkRelation(l, q);
}

// The kind word of the field's binding (types 4, 5, 11, 13).
uint16_t kindWord(const FORMFIELD *f) {
  // A special binding is decided before the summary fields are looked at. For a field, a
  // cumulative summary yields 0x0280, which is the plain summary's 0x0200 together with the 0x0080
  // of an unsummarised field.
  if (f->binding.kind == FR_SPECIAL) return f->binding.special == SPF_RECCOUNT ? 0x0004 : 0x0080;
  if (!f->binding.summaryOp) return 0x0080;
  return (f->binding.summaryMods & SUMOP_CUMULATIVE) ? 0x0280 : 0x0200;
}

void labelRefresh(FORMFIELD *f) {
  if (f->displayType == FDT_LABELED) FFcreateLabel(&f->obj);
  TFrenameColumnHeading(&f->obj);
}

// The binding is cleared first so that the label, the column heading and the repaint are made from
// the cleared state.
void unbind(FORMFIELD *f) {
  FFclearBinding(f);
  labelRefresh(f);
  repaint(f);
}

void compileStep(FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  if (d && (d->docFlags & DF_REPORT)) FMSETNEEDSCOMPILE(d, 1);
}

// The packet's object carries the claim from one delivery to the next. If A holds it, fields
// reached before A see it set and stay out; A then empties it, and the next eligible field reached
// after A takes it. Without the hand-back the walk would stop at A.
uint32_t claim(FORMFIELD *f, NOTIFYPACKET *p) {
  if (p->object == f) return p->object = nullptr, 0;
  if (p->object) return 0;
  // An unbound field also takes its turn, with a null link and a word that kindWord does not
  // produce, so the receiver can tell it from a bound one.
  if (f->binding.kind == FR_UNBOUND) {
    p->object = f;
    p->answer = nullptr;
    return 0x0880;
  }
  // Formulas must branch off here, because needsRecord is false for them and the next test would
  // drop them.
  if (f->binding.kind == FR_FORMULA) return FFcalcNextOperand(&f->obj, p);
  if (!needsRecord(f) || !f->binding.link) return 0;
  p->object = f;
  p->answer = f->binding.link;
  p->valueWord = f->binding.kind == FR_FIELD ? f->binding.field : 0;
  return kindWord(f);
}

uint32_t checkBinding(FORMFIELD *f, uint8_t type) {
  if (f->binding.kind == FR_FORMULA) return FFcalcCheckBinding(&f->obj, type == 4, 1);
  if (!f->binding.link || !needsRecord(f)) return 0;
  // 128 is 0x0080, so a special binding gets the same word here as from kindWord; the two must
  // stay in step.
  uint16_t k = f->binding.kind == FR_FIELD ? kindWord(f) : (f->binding.special == SPF_RECCOUNT ? 4 : 128);
  return FOBLINKCHANGE(f, f->binding.link, k, type == 4);
}

void modelRebuilt(FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  TABLELINK *root = d ? d->dataModel : nullptr;
  if (f->binding.kind == FR_FORMULA) {
    // A nonzero result costs the formula its binding: the calculation is freed while the binding
    // still describes it, then the field is unbound.
    if (FFcalcResolveLinks(&f->obj, root)) {
      FFfreeCalc(&f->obj, 1);
      unbind(f);
    }
  } else if (f->binding.kind == FR_FIELD || f->binding.kind == FR_SPECIAL) {
    TABLELINK *old = f->binding.link;
    TABLELINK *now = old ? FMresolveObjectLink(root, old) : nullptr;
    // A field that had no link to begin with is not unbound here, since showsLinkData is false
    // without one.
    if (!now && showsLinkData(f)) {
      unbind(f);
    } else if (now && now != old) {
      // Names are compared without case, so ORDERS and orders count as the same table. The run
      // flag set for a different table is read again by type 34, which then raises its value
      // change with 3 instead of 0.
      if (old && now->tableName && old->tableName && strcasecmp(now->tableName, old->tableName) != 0) {
        if (d) d->runFlags |= 0x0008;
        now->flags3 |= 0x0020;
      }
      f->binding.link = now;
    }
  }
  // Done for every binding kind, so no field keeps a record object found under the former data
  // model.
  f->obj.recordObj = nullptr;
}

// Nonzero when field n of the changed link ties a link between the two
// links (one of the master or detail fields on the way up).
bool isLinkField(TABLELINK *link, TABLELINK *changed, uint16_t n) {
  // Climbs from the field's link towards the changed one. With C under B under A and A changed,
  // C's pairs do not match because its master is B; B's master fields are then compared with n,
  // and the climb ends at A.
  for (TABLELINK *l = link; l && l != changed; l = l->master)
    for (uint8_t i = 0; i < l->pairCount; ++i) {
      if (l->master == changed && l->masterFields && l->masterFields[i] == n) return true;
      if (l == changed && l->detailFields && l->detailFields[i] == n) return true;
    }
  return false;
}

uint32_t fieldValueChanged(FORMFIELD *f, NOTIFYPACKET *p) {
  uint16_t r = relation(f, p);
  if (!r) return 0;
  TABLELINK *l = f->binding.link;
  bool sameField = l == packetLink(p) && f->binding.field == p->valueWord;
  // A one-to-one detail link matches whatever the row; otherwise the rows must agree. A change in
  // row 5 leaves the same field shown in row 3 alone.
  if (r == 1 && sameField &&
      ((l->master && (l->linkFlags & TL_ONETOONE)) || f->binding.row == packetRow(p))) {
    // While this flag is set, showAgain does not repaint the field for later packets.
    f->obj.selFlags |= SEL_EDITING;
    repaint(f);
  } else if (isLinkField(l, packetLink(p), p->valueWord)) {
    repaint(f);
  }
  return 0;
}

// A field without a link has relation 0 and is left as it is; formulas decide for themselves from
// their operands.
uint32_t showAgain(FORMFIELD *f, NOTIFYPACKET *p) {
  if (f->binding.kind == FR_FORMULA) return FFcalcNotify(&f->obj, p);
  if (relation(f, p) && !(f->obj.selFlags & SEL_EDITING)) repaint(f);
  return 0;
}

uint32_t recordMoved(FORMFIELD *f, NOTIFYPACKET *p) {
  if (FFappliedSummary(f)) return 0;
  if (f->binding.kind == FR_FORMULA) return FFcalcNotify(&f->obj, p);
  if (!needsRecord(f) || !relation(f, p)) return 0;
  // The relation just tested is nonzero, so the packet link is not null here. The loop below ends
  // at the last link of the one-to-one chain.
  TABLELINK *last = packetLink(p);
  while (last && last->oneToOne) last = last->oneToOne;
  // The repaint is skipped for a field that does not take its row from the link, when the packet
  // link has no one-to-one successor or the chain's last link has a regionRow other than -1.
  bool quiet =
      !(f->obj.selFlags & SEL_ROWFROMLINK) && last && (last == packetLink(p) || last->regionRow != -1);
  if (!quiet) repaint(f);
  return 0;
}

uint32_t rowsChanged(FORMFIELD *f, NOTIFYPACKET *p, bool fromRow) {
  if (f->binding.kind == FR_FORMULA) return FFcalcNotify(&f->obj, p);
  uint16_t r = relation(f, p);
  if (f->binding.kind == FR_FIELD) {
    // Through a one-to-many link the row numbers are not comparable, so the field repaints
    // regardless. On the same level, packet row 4 repaints rows 4 and up with fromRow, and row 4
    // alone without it.
    if (r == 2 || (r == 1 && (fromRow ? f->binding.row >= packetRow(p) : f->binding.row == packetRow(p))))
      repaint(f);
  } else if (f->binding.kind == FR_SPECIAL && FFbindingNeedsRecord(&f->obj) && r) {
    repaint(f);
  }
  return 0;
}

uint32_t rowsScrolled(FORMFIELD *f, NOTIFYPACKET *p) {
  if (f->binding.kind != FR_FIELD || FFappliedSummary(f)) return showAgain(f, p);
  if (relation(f, p) != 1) return 0;
  // Here the packet value is a signed distance, not a row.
  int32_t count = packetRow(p), row = f->binding.row;
  int32_t rows = f->binding.link ? f->binding.link->rowCount : 0;
  // With 10 rows and a count of 3, rows 0 to 6 stay and 7 to 9 repaint; with -3, rows 3 to 9 stay
  // and 0 to 2 repaint. A count of 0 leaves them all.
  bool stays = (count >= 0 || row >= -count) && (count < 1 || row < rows - count);
  if ((f->obj.selFlags & SEL_ROWFROMLINK) || !stays) repaint(f);
  return 0;
}

uint32_t valuesRestart(FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  bool output = FFisReportOutput(d);
  if (f->binding.kind == FR_UNBOUND) FFvalueReset(&f->value);
  // Summaries are registered, and a formula's summaries set up below, just for documents that are
  // not report output.
  if (FFappliedSummary(f) && !output) FMsumRegisterField(&f->obj, &f->binding, f->obj.recordObj);
  if (f->binding.kind == FR_FORMULA) {
    FFvalueReset(&f->value);
    if (!output) FFcalcSetupSummaries(&f->obj);
    if (FFdependsOnClock(&f->obj) && d) d->runFlags |= FF_RF_DEPENDSONCLOCK;
  }
  if (f->binding.kind == FR_SPECIAL &&
      (f->binding.special == SPF_TIME || f->binding.special == SPF_DATETIME) && d)
    d->runFlags |= FF_RF_DEPENDSONCLOCK;
  repaint(f);
  return 0;
}

uint32_t fieldTypeChanged(FORMFIELD *f, NOTIFYPACKET *p) {
  if (p->object != f || f->binding.kind != FR_FIELD || !f->binding.link) return 0;
  // The new type must be stored first, because the format check and the summary test below work
  // from it.
  f->binding.valueType = FMFIELDTYPE(f->binding.link, f->binding.field);
  FFvalidateFormatId(&f->obj);
  if (f->binding.summaryOp && !FFsummaryAllowed(f->binding.valueType, f->binding.summaryOp)) {
    // The container is told before the binding is cleared, since the packet takes its link and
    // field number from that binding. The result 1 reports that the binding was given up, 0 that
    // it was kept.
    NOTIFYPACKET up{};
    up.type = NP_FORWARD19;
    up.answer = f->binding.link;
    up.valueWord = f->binding.field;
    FOnotify(f->obj.head.container, &up);
    FFclearBinding(f);
    FFvalidateFormatId(&f->obj);
    labelRefresh(f);
    repaint(f);
    compileStep(f);
    return 1;
  }
  compileStep(f);
  return 0;
}

uint32_t Field_notify(void *self, NOTIFYPACKET *p) {
  FORMFIELD *f = FFfield(self);
  FORMMGR *d = FFdocument(f);
  switch (p->type) {
  case 1:
    if (f->binding.kind == FR_FORMULA) return FFcalcUsesLink(&f->obj, packetLink(p));
    // The link must be the very same one; a related master or detail link does not count.
    if (showsLinkData(f) && f->binding.link == packetLink(p))
      return d && d->mouseObject == f && (d->docFlags2 & 0x0400) ? 0 : 2;
    return 0;
  case NP_DATAMODEL:
    // Cleared up front so that an unbound field, or the early exit below, reports no link.
    p->answer = nullptr;
    if (f->binding.kind == FR_FIELD) {
      if (!FFinDesign(f) && (f->obj.foFlags & 0x0800) && FFcrosstabCellWord(&f->obj) == 2) return 0;
      p->valueWord = f->binding.field;
      p->answer = f->binding.link;
      p->value = static_cast<uint32_t>(FFrowOfField(&f->obj));
    } else if (f->binding.kind == FR_SPECIAL) {
      p->answer = f->binding.link;
      p->value = static_cast<uint32_t>(FFrowOfField(&f->obj));
    } else if (f->binding.kind == FR_FORMULA) {
      TABLELINK *l = nullptr;
      uint16_t n = 0;
      // Signed on purpose: a row of -1 widens to 0xFFFFFFFF, which packetRow reads back as -1.
      int16_t row = 0;
      FFcalcFirstFieldOperand(&f->obj, &l, &n, &row);
      p->answer = l, p->valueWord = n, p->value = static_cast<uint32_t>(row);
    }
    return 0;
  case NP_RECHECK:
  case NP_APPLY: return checkBinding(f, p->type);
  case NP_NEXTBOUND:
  case NP_CONTEXT: return claim(f, p);
  case NP_DESIGNCHANGED: modelRebuilt(f); return 0;
  case 7:
    if (!p->object || !Rs2IsObjectWithin(p->object, f, 0)) return 0;
    if (f->binding.kind == FR_FORMULA) return FFcalcRemapLinks(&f->obj, packetLink(p));
    // The relation is 0 for a link and itself, so a field already on the packet's link keeps it.
    if (f->binding.link && FMlinkRelation(f->binding.link, packetLink(p)))
      f->binding.link = FMfindLinkLike(packetLink(p), f->binding.link);
    return 0;
  case NP_RECORDREPLACED:
    // The row is taken over when both links stand for the same tuple, or, for a field on a detail
    // link with a region row, when the packet's table has the name of that link's master.
    if (f->binding.link && FMsameVtuple(f->binding.link, packetLink(p))) {
      f->binding.row = static_cast<int16_t>(packetRow(p));
    } else if (f->binding.kind == FR_FIELD && f->binding.link && f->binding.link->master &&
               f->binding.link->regionRow != -1 && packetLink(p) && f->binding.link->master->tableName &&
               packetLink(p)->tableName &&
               strcasecmp(f->binding.link->master->tableName, packetLink(p)->tableName) == 0) {
      f->binding.row = static_cast<int16_t>(packetRow(p));
    }
    return 0;
  case NP_VISIT:
    p->answer = nullptr;
    if (f->binding.kind == FR_FORMULA) return FFvisitOperandLinks(&f->obj, p);
    if ((f->binding.kind == FR_FIELD || f->binding.kind == FR_SPECIAL) && f->binding.link) {
      p->answer = f->binding.link;
      p->value = static_cast<uint32_t>(f->binding.row);
      p->valueWord = f->binding.kind == FR_FIELD ? f->binding.field : 0;
      // The callback receives this same packet, so link, row and field number have to be filled in
      // before it runs.
      if (p->visit) p->visit(f, p);
    }
    return 0;
  case NP_GIVEUP:
    if (p->object != f) return 0;
    // The kind has to be read before FFclearBinding, or the calculation would not be freed.
    if (f->binding.kind == FR_FORMULA) FFfreeCalc(&f->obj, 1);
    FFclearBinding(f);
    labelRefresh(f);
    if (d) FMDIRTYDESIGN(d);
    repaint(f);
    return 1;
  case 20: return fieldTypeChanged(f, p);
  case 21:
  case 42:
  case 39:
    // Type 39 passes over the field it names; types 21 and 42 do not make that exception.
    if (p->type == 39 && p->object == f) return 0;
    if (FFappliedSummary(f)) return 0;
    if (f->binding.kind == FR_FIELD) return fieldValueChanged(f, p);
    if (f->binding.kind == FR_FORMULA) return FFcalcNotify(&f->obj, p);
    return showAgain(f, p);
  case 22:
    if (p->object != f) return 0;
    if (f->binding.kind == FR_FIELD) f->binding.field = p->valueWord;
    if (f->binding.kind == FR_FORMULA) FFcalcSetOperandField(&f->obj, p);
    compileStep(f);
    return 0;
  case 24: return recordMoved(f, p);
  case 25:
  case 41: {
    if (f->binding.kind == FR_FORMULA) return FFcalcNotify(&f->obj, p);
    if (f->binding.kind == FR_SPECIAL && !FFbindingNeedsRecord(&f->obj)) return 0;
    if (FFappliedSummary(f)) return 0;
    if (relation(f, p)) repaint(f);
    return 0;
  }
  case 26:
  case 37:
    // An applied summary sits out type 26 but still handles 37; types 28 and 27 below differ in
    // the same way.
    if (p->type == 26 && FFappliedSummary(f)) return 0;
    return f->binding.kind == FR_UNBOUND ? 0 : rowsChanged(f, p, false);
  case 27:
  case 28:
    if (p->type == 28 && FFappliedSummary(f)) return 0;
    return f->binding.kind == FR_UNBOUND ? 0 : rowsChanged(f, p, true);
  case 29:
    if (p->object != f) return 0;
    // Link and field number are both replaced before FFbindingType derives the type from them. The
    // format is checked again just when the type family changes, so a change within one family
    // keeps it.
    f->binding.link = packetLink(p);
    if (f->binding.kind == FR_FIELD) {
      uint16_t oldType = f->binding.valueType, sub = 0;
      f->binding.field = p->valueWord;
      FFbindingType(&f->binding, &f->binding.valueType, &sub);
      if (FFtypeFamily(oldType) != FFtypeFamily(f->binding.valueType)) FFvalidateFormatId(&f->obj);
    }
    return 0;
  case 30: return valuesRestart(f);
  case 31:
  case 40:
    // Type 31 passes over a field with its summary off, or on the focus path without the edit
    // state; type 40 reaches showAgain in either case.
    if (p->type == 31 && ((f->valueFlags & FVL_SUMMARYOFF) ||
                          ((f->obj.head.stateFlags & SF_FOCUSPATH) && !(f->valueFlags & FVL_EDITSTATE))))
      return 0;
    return showAgain(f, p);
  case 33:
    if (showsLinkData(f) && (f->binding.link->mode & LM_SHARED) && f->binding.link->cloneSource)
      f->binding.link = f->binding.link->cloneSource;
    return 0;
  case 34:
    if (!(f->obj.head.objFlags & OF_CALCSTALE)) return 0;
    if (f->binding.kind == FR_FORMULA) {
      FFcalcEvaluate(&f->obj, 0);
      f->valueFlags |= FVL_STALE;
    }
    // The mark is dropped before the change is raised, so a type 34 packet arriving during that
    // call returns at the first test.
    f->obj.head.objFlags &= ~OF_CALCSTALE;
    FFraiseValueChanged(&f->obj, d && (d->runFlags & 0x0008) ? 3 : 0);
    return 0;
  case 35:
    if (FFdependsOnClock(&f->obj)) {
      repaint(f);
      FFraiseValueChanged(&f->obj, 0);
    }
    return 0;
  case 36: return rowsScrolled(f, p);
  case 38:
    if ((FFappliedSummary(f) || (f->binding.kind == FR_SPECIAL &&
                                 (f->binding.special == SPF_RECNO || f->binding.special == SPF_RECCOUNT))) &&
        relation(f, p))
      repaint(f);
    return 0;
  default: {
    auto parent = parentSlot<FO_NOTIFY>(FO_notify);
    return parent ? parent(self, p) : 0;
  }
  }
}

} // namespace

void FFinstallNotifySlots(OBJCLASS &c) { c.slots[FO_notify] = P(Field_notify); }
