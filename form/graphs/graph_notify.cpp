// The Graph's notifications (slot 42): the binding walks and checks of the
// framework, the data model's changes (links resolved again or replaced,
// fields retyped or moved), record moves that realign the record window or
// change the data, and the summary answer's life (users of a link, stale,
// rebuild, close). The parent's answer is OR-ed with the Graph's.
#include "fmgraph.h"
#include "graph_internal.h"

#include "fmneighbours.h"
#include "fmquery.h"
#include "tablelink.h"

namespace {

// Answers the notifications sent to the Graph. GRnotifySlot fills a data model query itself and
// passes other packets to ownNotices, which hands the types it does not know to dataNotices; the
// parent then sees the same packet. The packet carries data both ways: its link, field and value
// are read by some types and filled in by others. During a type 10 walk, walkColumn remembers the
// binding being visited, so that types 22 and 29 sent by the visitor can rewrite it.
enum : uint32_t { USES_LINK = 0x0004, SAME_TOP = 0x0020 };

bool boundSummary(GRAPHOBJ *g) { return (g->graphState & GS_BOUND) && GRgetKind(g) != GK_TABLE; }

// 0 unrelated, 1 the same link or one-to-one, 2 one-to-many below it.
uint16_t relation(GRAPHOBJ *g, TABLELINK *link) {
  TABLELINK *top = GRtopLink(g);
  if (!top || !link) return 0;
  if (top == link || GRclimbOneToOne(link) == top) return 1;
  return FMlinkRelation(top, link);
}

// Passes the bindings by reference, so f may rewrite them in place. For the summary kinds the
// columnRefs follow, and the index starts again at 0.
void forColumns(GRAPHOBJ *g, auto &&f) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  for (uint16_t i = 0; i < n; ++i) f(a[i], i);
  if (GRgetKind(g) != GK_TABLE && g->columnRefs)
    for (uint16_t i = 0; i < g->columnCount; ++i) f(g->columnRefs[i], i);
}

void resolveAgain(GRAPHOBJ *g, bool titles) {
  FORMMGR *d = FOdocumentOf(g);
  TABLELINK *root = d ? d->dataModel : nullptr;
  // Tested before the columns are touched: an open answer whose link no longer resolves is closed,
  // and the flag is cleared so that case 33 does not close it again.
  if (boundSummary(g) && (g->graphState & GS_ANSWEROPEN) && !FMresolveObjectLink(root, g->boundLink)) {
    GRcloseAnswer(g);
    g->graphState &= uint16_t(~GS_ANSWEROPEN);
  }
  forColumns(g, [&](FIELDREF &c, uint16_t) {
    if (!c.link || c.link == g->dataLink) return;
    TABLELINK *now = FMresolveObjectLink(root, c.link);
    if (!now) {
      // A binding whose link is gone becomes blank; row -1 is also what readColumn gives a fresh
      // one.
      c = FIELDREF{};
      c.row = -1;
    } else {
      c.link = now;
    }
  });
  GRrecomputeLinks(g);
  if (titles) GRdefaultTitles(g);
  GRaxisFormats(g);
  GRinvalidate(g, nullptr, 1);
}

// The visitor may end the walk early by clearing p->visit, which is tested again before each
// binding.
uint32_t visitColumns(GRAPHOBJ *g, NOTIFYPACKET *p) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  for (uint16_t i = 0; i < n && p->visit; ++i) {
    if (!a[i].link) continue;
    p->answer = a[i].link;
    p->valueWord = a[i].field;
    p->value = 0;
    g->walkColumn = int16_t(i);
    p->visit(g, p);
  }
  g->walkColumn = -1;
  return 0;
}

// Fetches the array and count anew, so an index that has gone out of range during the walk gives
// null.
FIELDREF *walked(GRAPHOBJ *g) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  return g->walkColumn >= 0 && g->walkColumn < n ? &a[g->walkColumn] : nullptr;
}

uint32_t dataNotices(GRAPHOBJ *g, NOTIFYPACKET *p, bool *handled) {
  *handled = true;
  auto *link = static_cast<TABLELINK *>(p->answer);
  switch (p->type) {
  case 24:
  case 25:
  case 36: {
    uint16_t rel = relation(g, link);
    // The word is a signed distance: 0xFFFF becomes -1.
    if (rel == 1) GRrealignWindow(g, p->type == 24 ? 1 : 0, int32_t(int16_t(p->valueWord)));
    if (rel == 2) GRinvalidate(g, nullptr, 1);
    return 0;
  }
  case 26:
  case 27:
  case 28:
  case 37:
  case 40:
  case 41:
  case 42:
    if (relation(g, link)) GRinvalidate(g, nullptr, 1);
    return 0;
  case 31:
  case 38:
    if (relation(g, link)) {
      // A summary is just marked stale here and keeps its picture; other graphs are invalidated at
      // once.
      if (boundSummary(g))
        g->graphState |= GS_STALE;
      else
        GRinvalidate(g, nullptr, 1);
    }
    return 0;
  case 30:
    if (boundSummary(g)) {
      GRjoinLinkUsers(g);
      g->graphState |= GS_ANSWERPENDING;
    }
    return 0;
  case 32: return boundSummary(g) ? GRrebuildAnswer(g) : 0;
  case 33:
    if (boundSummary(g)) {
      if (g->graphState & GS_ANSWEROPEN) GRcloseAnswer(g);
      g->graphState &= uint16_t(~GS_ANSWEROPEN);
      // Undoes the joining done by type 30.
      GRleaveLinkUsers(g);
    }
    return 0;
  default: *handled = false; return 0;
  }
}

uint32_t ownNotices(GRAPHOBJ *g, NOTIFYPACKET *p) {
  auto *link = static_cast<TABLELINK *>(p->answer);
  bool addressed = p->object == g;
  uint32_t r = 0;
  switch (p->type) {
  case 1:
    forColumns(g, [&](FIELDREF &c, uint16_t) {
      if (c.link && c.link == link) r |= USES_LINK;
    });
    return r;
  case 4:
  case 11:
    if (g->graphState & GS_BOUND)
      r = FOBLINKCHANGE(g, g->boundLink, GRgetKind(g) != GK_TABLE ? 0x1010 : 0x10, p->type == 4);
    return r;
  case 5:
  case 13:
    if (!p->object) {
      // An unclaimed packet is claimed for this Graph. A summary without a link answers 0x1010 |
      // 0x800 = 0x1810.
      p->object = g;
      p->answer = g->boundLink;
      return (GRgetKind(g) != GK_TABLE ? 0x1010u : 0x10u) | (g->boundLink ? 0u : 0x800u);
    }
    if (addressed) p->object = nullptr;
    return 0;
  case 6: resolveAgain(g, true); return 0;
  case 7:
    if (p->object && FMisObjectInside(p->object, g, nullptr)) {
      // Links are exchanged for their counterparts first, because resolveAgain would blank those
      // that no longer resolve.
      forColumns(g, [&](FIELDREF &c, uint16_t) {
        if (c.link && c.link != g->dataLink) c.link = FMfindLinkLike(link, c.link);
      });
      resolveAgain(g, false);
    }
    return 0;
  case 9:
    if (boundSummary(g) && link && FMlinkRelation(GRtopLink(g), link) == 2)
      g->answerPosition = int32_t(p->value);
    return 0;
  case 10: return visitColumns(g, p);
  case 12:
    if (!addressed) return 0;
    GRreset(g);
    GRinvalidate(g, nullptr, 1);
    return 1;
  case 20:
    if (addressed) GRcheckColumnType(g);
    return 0;
  case 21:
    forColumns(g, [&](FIELDREF &c, uint16_t) {
      if (c.link && c.link == link && c.field == p->valueWord) r = 1;
    });
    // Here r is just the "found" mark; the answer stays 0.
    if (r) {
      g->graphState |= GS_REGATHER;
      GRinvalidate(g, nullptr, 0);
    }
    return 0;
  case 22:
    if (FIELDREF *c = addressed ? walked(g) : nullptr) c->field = p->valueWord;
    return 0;
  case 29:
    if (FIELDREF *c = addressed ? walked(g) : nullptr) {
      // Link and field are set before the type is asked for, since FFbindingType works from the
      // binding itself.
      c->link = link;
      c->field = p->valueWord;
      uint16_t type = 0, sub = 0;
      FFbindingType(c, &type, &sub);
      c->valueType = type;
    }
    return 0;
  default: {
    bool handled = false;
    return dataNotices(g, p, &handled);
  }
  }
}

} // namespace

uint32_t GRnotifySlot(void *self, NOTIFYPACKET *p) {
  GRAPHOBJ *g = GRgraph(self);
  if (!p) return 0;
  if (p->type == NP_DATAMODEL) {
    p->answer = g->boundLink;
    p->valueWord = 0;
    p->value = 0;
    return 0;
  }
  // Runs before the parent, which therefore sees changes made to the packet, such as the object
  // set by type 5.
  uint32_t r = ownNotices(g, p);
  if (auto parent = GRparent<FO_NOTIFY>(FO_notify)) r |= parent(self, p);
  return r;
}
