// The Graph's columns: the slots a property key names, the test of which
// field a slot accepts, binding one column by reference or by text,
// binding a whole table by name, removing a value column, the column
// count, the reset of the definition and the recomputation of the links.
//
// Column 0 is the category (the x of an XY graph); columns 1 on hold the
// value series. For table data the columns are the definition; summary
// and grouped data keep their definition in defRefs and take columnRefs
// from the summary answer (graph_kind.cpp). labelPoolOffsets always has
// columnCount + 3 entries, so a custom series label never reads past it.
#include "fmgraph.h"
#include "graph_internal.h"

#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmquery.h"
#include "fmsummary.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>
#include <utility>

namespace {

FIELDREF cleared() {
  FIELDREF f{};
  f.row = -1;
  return f;
}

// Resizes a block of count entries of size bytes to n entries, clearing the new ones.
template <class T> bool resize(T *&block, uint16_t count, uint16_t n, const T &fill) {
  T *made = n ? static_cast<T *>(SrvAlloc(size_t(n) * sizeof(T))) : nullptr;
  if (n && !made) return false;
  for (uint16_t i = 0; i < n; ++i) made[i] = i < count && block ? block[i] : fill;
  SrvFree(block);
  block = made;
  return true;
}

bool usesField(GRAPHOBJ *g, TABLELINK *link, uint16_t field) {
  if (!g->boundLink) return false;
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  for (uint16_t i = 0; i < n; ++i)
    if (a[i].link == link && a[i].field == field) return true;
  return false;
}

bool isDetailLinkField(TABLELINK *link, uint16_t field) {
  return link->detailFields && FMwordInList(field, link->detailFields, link->pairCount);
}

// Fills the slot of code with the first field of link no column uses: 0, or FMERR_NOTHING.
uint16_t autoFill(GRAPHOBJ *g, uint16_t code, TABLELINK *link) {
  GRSLOT slot{};
  if (uint16_t e = GRlookupSlot(g, code, GRP_COLUMNREF, &slot)) return e;
  bool summary = slot.opRule == GRO_REQUIRED;
  uint16_t count = link->fields ? link->props.fieldCount : 0;
  for (uint16_t i = 1; i <= count; ++i) {
    if (usesField(g, link, i) || FMFIELDRIGHTS(link, i) == 2 || isDetailLinkField(link, i)) continue;
    uint16_t type = FMFIELDTYPE(link, i);
    if (type == ENG_FLD_BLOB) continue;
    FIELDREF f = cleared();
    f.kind = FR_FIELD;
    f.link = link;
    f.field = i;
    f.valueType = type;
    if (summary) {
      f.summaryOp = FFsummaryAllowed(type, SUMOP_SUM) ? SUMOP_SUM : SUMOP_COUNT;
      f.valueType = FMsumFieldType(&f);
    }
    if (GRbindColumn(g, code, GRP_COLUMNREF, &f) == 0) return 0;
  }
  return FMERR_NOTHING;
}

// Drops column c: the columns after it move down by one place.
void dropColumn(GRAPHOBJ *g, uint16_t c) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  if (a)
    for (uint16_t i = uint16_t(c + 1); i < n; ++i) a[i - 1] = a[i];
  GRsetColumnCount(g, uint16_t(g->columnCount - 1));
}

// Before a value column is added: the unbound value columns go.
void removeEmptyValueColumns(GRAPHOBJ *g) {
  for (uint16_t c = uint16_t(g->columnCount - 1); c >= 1 && c < g->columnCount; --c) {
    uint16_t n = 0;
    FIELDREF *a = GRkindArray(g, &n);
    if (c < n && !a[c].link) dropColumn(g, c);
  }
}

} // namespace

uint16_t GRgetKind(const GRAPHOBJ *g) { return g->dataKind & GK_MASK; }

FIELDREF *GRkindArray(GRAPHOBJ *g, uint16_t *length) {
  uint16_t kind = GRgetKind(g);
  *length = kind == GK_GROUPED ? 3 : g->columnCount;
  FIELDREF *a = kind == GK_TABLE ? g->columnRefs : g->defRefs;
  if (!a) *length = 0;
  return a;
}

bool GRisNumericType(uint16_t t) { return (t >= 5 && t <= 8) || (t >= 12 && t <= 14); }

bool GRisCategoryType(uint16_t t) { return t == 1 || t == 2 || t == 4 || t == 10 || t == 11; }

uint16_t GRlookupSlot(GRAPHOBJ *g, uint16_t code, uint16_t prop, GRSLOT *slot) {
  (void)prop;
  uint16_t kind = GRgetKind(g), n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  bool table = kind == GK_TABLE;
  int index = -1;
  slot->opRule = GRO_NONE;
  slot->typeRule = GRT_NUMBERS;
  switch (code) {
  case GRC_TITLE: index = 1, slot->typeRule = GRT_CATEGORY; break;
  case GRC_XAXIS:
    index = 0;
    slot->typeRule = g->graphType == GT_XY ? GRT_NUMBERS : GRT_CATEGORY;
    break;
  case GRC_YAXIS:
    slot->opRule = table ? GRO_NONE : GRO_REQUIRED;
    if (kind == GK_GROUPED) {
      index = 2;
      break;
    }
    g->newColumnRef = cleared();
    g->newColumnRef.link = g->boundLink;
    slot->ref = &g->newColumnRef;
    return 0;
  case GRC_SERIES:
    slot->opRule = table ? GRO_NONE : GRO_REQUIRED;
    index = kind == GK_GROUPED ? 2 : g->curSeries + 1;
    break;
  default: return FMERR_NOTHING;
  }
  if (!a || index >= n) return FMERR_NOTHING;
  slot->ref = &a[index];
  if (!slot->ref->link) {
    slot->ref->link = g->boundLink;
    slot->ref->kind = FR_FIELD;
  }
  return 0;
}

bool GRacceptField(const FIELDREF *f, uint8_t opRule, uint8_t typeRule) {
  if (!f || f->kind == FR_UNBOUND) return true;
  if ((opRule == GRO_REQUIRED) != (f->summaryOp != 0)) return false;
  if (GRisNumericType(f->valueType)) return true;
  return typeRule == GRT_CATEGORY && GRisCategoryType(f->valueType);
}

uint16_t GRbindColumn(GRAPHOBJ *g, uint16_t code, uint16_t prop, const FIELDREF *ref) {
  TABLELINK *old = g->boundLink;
  FIELDREF f = ref ? *ref : cleared();
  GRSLOT slot{};
  if (GRlookupSlot(g, code, prop, &slot)) return 0;
  if (!GRacceptField(&f, slot.opRule, slot.typeRule)) return FMERR_BADFIELD;
  if (code == GRC_YAXIS && prop == GRP_COLUMNREF && GRgetKind(g) != GK_GROUPED) {
    removeEmptyValueColumns(g);
    if (uint16_t e = GRsetColumnCount(g, uint16_t(g->columnCount + 1))) return e;
    uint16_t saved = g->curSeries;
    g->curSeries = uint16_t(g->columnCount - 2);
    uint16_t e = GRlookupSlot(g, GRC_SERIES, prop, &slot);
    g->curSeries = saved;
    if (e) return 0;
  }
  if (ref) {
    *slot.ref = f;
    GRdropOtherTables(g, ref->link);
  } else {
    *slot.ref = cleared();
  }
  GRrecomputeLinks(g);
  if (!(g->graphState & GS_LOADED)) {
    GRaxisFormats(g);
    GRdefaultTitles(g);
    GRinvalidate(g, nullptr, 1);
  }
  if (GRgetKind(g) == GK_TABLE) GRbandNoticeAfterBinding(g, old, g->boundLink);
  return 0;
}

uint16_t GRbindColumnText(GRAPHOBJ *g, uint16_t code, const char *text) {
  FIELDREF f = cleared();
  if (text && *text) {
    char tableText[256] = "", fieldText[256] = "";
    char *table = tableText, *field = fieldText;
    uint16_t op = 0;
    FMparseSummaryOp(text, table, field, &op);
    // A name alone is a field of the graph's table.
    if (!*field) std::swap(table, field);
    op &= SUMOP_MASK;
    if (op && (code == GRC_XAXIS || GRgetKind(g) == GK_TABLE)) return FMERR_BADVALUE;
    TABLELINK *link = g->boundLink;
    if (*table) {
      FORMMGR *d = FOdocumentOf(g);
      link = d ? FMTABLEFROMNAME(d, table, 1) : nullptr;
      if (!link) return FMERR_BADTABLE;
      if (g->boundLink && FLTOPOFVTUPLE(link) != g->boundLink) return FMERR_BADTABLE;
    }
    if (!link) return FMERR_BADVALUE;
    f.kind = FR_FIELD;
    f.link = link;
    f.field = FMFIELDNUMBER(link, field, 0);
    if (!f.field) return FMERR_BADFIELD;
    f.summaryOp = uint8_t(op);
    f.valueType = op ? FMsumFieldType(&f) : FMFIELDTYPE(link, f.field);
  }
  return GRbindColumn(g, code, GRP_BINDTEXT, &f);
}

uint16_t GRbindTable(GRAPHOBJ *g, const char *name) {
  FORMMGR *d = FOdocumentOf(g);
  TABLELINK *old = g->boundLink;
  if (name && *name) {
    if (!d) return FMERR_BADTABLE; // a graph of no document has no data model
    TABLELINK *link = nullptr;
    if (uint16_t e = FMensureTableLink(d, name, &link)) return e;
    GRreset(g);
    autoFill(g, GRC_XAXIS, link);
    if (GRgetKind(g) == GK_GROUPED) {
      autoFill(g, GRC_TITLE, link);
      autoFill(g, GRC_YAXIS, link);
    } else {
      if (uint16_t e = GRsetColumnCount(g, 2)) {
        GRreset(g);
        return e;
      }
      uint16_t saved = g->curSeries;
      g->curSeries = 0;
      uint16_t e = autoFill(g, GRC_SERIES, link);
      g->curSeries = saved;
      while (e == 0) e = autoFill(g, GRC_YAXIS, link);
      if (GRgetKind(g) == GK_TABLE) GRbandNoticeAfterBinding(g, old, link);
    }
    if ((g->graphState & GS_BOUND) && GRgetKind(g) != GK_TABLE && d && !(d->docFlags & DF_DESIGNMODE))
      GRjoinLinkUsers(g);
  } else {
    GRreset(g);
    GRbandNoticeTableCleared(g, old);
  }
  GRinvalidate(g, nullptr, 1);
  return 0;
}

void GRtableName(GRAPHOBJ *g, char *out, size_t size) {
  TABLELINK *link = g->dataLink ? g->dataLink : g->boundLink;
  const char *name = !link                                     ? ""
                     : link->monikerText && *link->monikerText ? link->monikerText
                                                               : link->tableName;
  GRcopyText(out, name ? name : "", size);
}

uint16_t GRremoveColumn(GRAPHOBJ *g) {
  uint32_t c = uint32_t(g->curSeries) + 1;
  if (c > g->columnCount || g->columnCount < 2) return 0;
  if (c == g->columnCount) c = g->columnCount - 1u; // one past the last series: the last column goes
  if (g->columnCount == 2) {
    // The last value column is cleared, not dropped: a count below 2
    // would leave a bound category column without any value column.
    uint16_t n = 0;
    FIELDREF *a = GRkindArray(g, &n);
    if (a && c < n) a[c] = cleared();
  } else {
    dropColumn(g, uint16_t(c));
  }
  GRrecomputeLinks(g);
  GRdefaultTitles(g);
  GRinvalidate(g, nullptr, 1);
  return 0;
}

uint16_t GRsetColumnCount(GRAPHOBJ *g, uint16_t n) {
  if (n == g->columnCount) return 0;
  uint16_t old = g->columnCount;
  bool ok = resize(g->columnRefs, old, n, cleared());
  if (ok && GRgetKind(g) == GK_SUMMARY) ok = resize(g->defRefs, old, n, cleared());
  if (ok) ok = resize(g->labelPoolOffsets, uint16_t(old + 3), uint16_t(n + 3), uint16_t(0));
  if (!ok && n > old) return FMERR_NOMEM;
  g->columnCount = n;
  GRsetChartWord(g, GRkey(0, GRP_SERIESCOUNT), uint16_t(n ? n - 1 : 0));
  return ok ? 0 : FMERR_NOMEM;
}

void GRreset(GRAPHOBJ *g) {
  uint16_t kind = GRgetKind(g);
  if ((g->graphState & GS_ANSWEROPEN) && kind != GK_TABLE) {
    GRcloseAnswer(g);
    g->graphState &= uint16_t(~GS_ANSWEROPEN);
  }
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  if (g->walkColumn == -1) {
    g->graphState &= uint16_t(~GS_BOUND);
    GRfreeData(g);
    g->boundLink = g->dataLink = nullptr;
    for (uint16_t i = 0; i < n; ++i) a[i] = cleared();
    if (kind != GK_TABLE && g->columnRefs)
      for (uint16_t i = 0; i < g->columnCount; ++i) g->columnRefs[i] = cleared();
  } else {
    if (g->walkColumn >= 0 && g->walkColumn < n) a[g->walkColumn] = cleared();
    GRrecomputeLinks(g);
  }
  GRdefaultTitles(g);
}

TABLELINK *GRrecomputeLinks(GRAPHOBJ *g) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  TABLELINK *r = nullptr;
  bool bound = false;
  if (GRgetKind(g) == GK_GROUPED) {
    if (a && n == 3) {
      r = a[1].link ? a[1].link : a[2].link;
      bound = a[1].link && a[2].link;
    }
  } else {
    for (uint16_t i = 1; i < n && !r; ++i) r = a[i].link;
    bound = r != nullptr;
  }
  if (!a || !n || !a[0].link)
    bound = false;
  else if (!r)
    r = a[0].link;
  g->boundLink = r;
  // Summary data keeps an open answer's link: that answer is the data.
  if (GRgetKind(g) == GK_TABLE)
    g->dataLink = bound ? r : nullptr;
  else if (!(g->graphState & GS_ANSWEROPEN))
    g->dataLink = nullptr;
  g->graphState = bound ? uint16_t(g->graphState | GS_BOUND) : uint16_t(g->graphState & ~GS_BOUND);
  return r;
}

TABLELINK *GRclimbOneToOne(TABLELINK *link) {
  while (link && link->master && (link->linkFlags & TL_ONETOONE)) link = link->master;
  return link;
}

TABLELINK *GRtopLink(GRAPHOBJ *g) { return GRclimbOneToOne(g->boundLink); }

void GRdropOtherTables(GRAPHOBJ *g, TABLELINK *link) {
  if (!g->boundLink || !link) return;
  TABLELINK *t = GRclimbOneToOne(link);
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  for (uint16_t i = 0; i < n; ++i)
    if (a[i].link && GRclimbOneToOne(a[i].link) != t) a[i] = cleared();
}
