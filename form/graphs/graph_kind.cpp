// The Graph's data kinds (table, summary, grouped data), the change of
// kind with its conversion of the definition, the design defaults by
// graph type, the axis display formats that follow the columns, and the
// summary answer (build, close, rebuild) of summary and grouped data.
//
// A summary answer is a private table (fmquery.h) whose records are the
// category values: its first field is the category, then one field per
// value definition (summary data) or per group value found (grouped data,
// at most maxGroups of them). Every graph, its clones included, owns its
// answer: closing one never leaves another reading a freed table.
#include "fmgraph.h"
#include "graph_internal.h"

#include "cvwform.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmrecord.h"
#include "fmrefresh.h"
#include "fmquery.h"
#include "fmsummary.h"
#include "tablelink.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// One word per graph type, read through GRtypeFlags. If GT_LAST grows without a new value here,
// the missing entries at the end become 0 and the compiler does not complain.
constexpr uint16_t kTypeFlags[GT_LAST + 1] = {
    0,      0x4459, 0, 0x6041, 0, 0x4259, 0x6051, 0,      0,      0x0459, 0,      0x8913, 0x8913, 0x8913,
    0x2943, 0,      0, 0x9903, 0, 0x0255, 0x08A5, 0x0825, 0x08A7, 0x0827, 0x2943, 0,      0x0953,
};

FIELDREF cleared() {
  FIELDREF f{};
  f.row = -1;
  return f;
}

bool inDesign(GRAPHOBJ *g) {
  FORMMGR *d = FOdocumentOf(g);
  return d && (d->docFlags & DF_DESIGNMODE);
}

// Copies of the bound entries of a descriptor's source.
using Copies = std::vector<FIELDREF>;

// Sorts the bound entries by role: d[0] the category, d[1] the values (for grouped data the field
// found through the title), d[2] the value of grouped data. They are copied whole because
// GRsetDataKind frees defRefs before apply writes the new entries.
void collect(GRAPHOBJ *g, Copies d[3]) {
  uint16_t saved = g->curSeries;
  // The lookups run with series 0 current; the caller's series is put back at the end.
  g->curSeries = 0;
  GRSLOT s{};
  if (!GRlookupSlot(g, GRC_XAXIS, GRP_COLUMNREF, &s) && s.ref->link && s.ref->field) d[0].push_back(*s.ref);
  if (GRgetKind(g) == GK_GROUPED) {
    if (!GRlookupSlot(g, GRC_TITLE, GRP_COLUMNREF, &s) && s.ref->field) d[1].push_back(*s.ref);
    if (g->defRefs && g->defRefs[2].link && g->defRefs[2].field) d[2].push_back(g->defRefs[2]);
  } else {
    uint16_t n = 0;
    FIELDREF *a = GRkindArray(g, &n);
    for (uint16_t i = 1; i < n; ++i)
      if (a[i].link && a[i].field) d[1].push_back(a[i]);
  }
  g->curSeries = saved;
}

void toSummary(FIELDREF &f) {
  // The operator is chosen by the field's own type, so that is read first; the last line then
  // replaces it with the type of the summary's result. A field that cannot be summed is counted.
  f.valueType = FMFIELDTYPE(f.link, f.field);
  f.summaryOp = FFsummaryAllowed(f.valueType, SUMOP_SUM) ? SUMOP_SUM : SUMOP_COUNT;
  f.summaryMods = 0;
  f.summary = nullptr;
  f.valueType = FMsumFieldType(&f);
}

// Table values keep the numeric fields only, without operator.
void toTable(Copies &values) {
  Copies kept;
  for (FIELDREF f : values) {
    // A summary entry carries the type of its result, so the field's own type is read again. A
    // count over a non-numeric field is therefore dropped here, although the count itself was a
    // number.
    f.valueType = FMFIELDTYPE(f.link, f.field);
    f.summaryOp = 0;
    if (GRisNumericType(f.valueType)) kept.push_back(f);
  }
  values = kept;
}

// The binding check of a change of kind: the graph's own slot 47.
bool mayChange(GRAPHOBJ *g, uint16_t bindingClass) {
  // Zero is what convert returns for a change between summary and grouped data, which goes ahead
  // without asking the slot.
  if (!bindingClass) return true;
  FORMMGR *d = FOdocumentOf(g);
  if (!d) return true;
  FMDATACONTEXT ctx{};
  FMobjectDataContext(d->dataModel, g, &ctx);
  auto canBind = Rs2Slot<FO_CANBIND>(Rs2Head(g)->cls, FO_canBind);
  return canBind(g, ctx.container, g->boundLink, ctx.link, bindingClass, ctx.kind,
                 uint16_t(ctx.flags & FMDC_FOREIGN ? 1 : 0)) != 0;
}

// Converts the copies; the binding class of the check, 0xFFFF: none needed.
uint16_t convert(uint16_t from, uint16_t to, Copies d[3]) {
  if (from == GK_TABLE && to != GK_TABLE) {
    if (to == GK_GROUPED) {
      // Grouped data has a single value, so only the first one survives. A table of category X
      // with values A and B becomes X, an empty group entry and A with its operator. The test for
      // empty keeps the iterator from passing the end.
      Copies first(d[1].begin(), d[1].begin() + (d[1].empty() ? 0 : 1));
      d[2] = first, d[1].clear();
      for (FIELDREF &f : d[2]) toSummary(f);
    } else {
      for (FIELDREF &f : d[1]) toSummary(f);
    }
    return 0x1000;
  }
  if (to == GK_TABLE) {
    // The value takes the place of the group field, which a table has no entry for.
    if (from == GK_GROUPED) d[1] = d[2], d[2].clear();
    toTable(d[1]);
    return 0x10;
  }
  // Both kinds hold summary definitions, so operators and types are carried over unchanged.
  if (from == GK_GROUPED) { // grouped -> summary
    d[1] = d[2], d[2].clear();
  } else if (to == GK_GROUPED) { // summary -> grouped
    Copies first(d[1].begin(), d[1].begin() + (d[1].empty() ? 0 : 1));
    d[2] = first, d[1].clear();
  }
  return 0;
}

// Writes the converted copies into the definition. After GRchangeDataKind the kind is already set,
// so GRsetDataKind returns at once and keeps the entries.
void apply(GRAPHOBJ *g, uint16_t kind, Copies d[3]) {
  GRsetDataKind(g, kind);
  GRdesignDefaults(g);
  // One column for the category plus one per value: three values need four columns. Without values
  // the count follows maxGroups.
  if (kind != GK_GROUPED && g->columnCount != d[1].size() + 1)
    GRsetColumnCount(g, uint16_t(d[1].empty() ? g->maxGroups + 1 : d[1].size() + 1));
  uint16_t n = 0;
  // Fetched after the column count is set, so that n is the size the entries must fit.
  FIELDREF *a = GRkindArray(g, &n);
  uint16_t at = 0;
  for (int k = 0; k < 3 && a; ++k) {
    // Grouped entries are found by position (category, group, value), so each missing one gets an
    // empty entry. The other kinds need this only for the category, since their values simply
    // follow from entry 1.
    if (d[k].empty() && kind == GK_GROUPED && at < n) a[at++] = cleared();
    if (d[k].empty() && kind != GK_GROUPED && k == 0 && at < n) a[at++] = cleared();
    for (const FIELDREF &f : d[k])
      if (at < n) a[at++] = f;
  }
  GRrecomputeLinks(g);
  GRdefaultTitles(g);
  GRaxisFormats(g);
}

uint16_t axisFormatFor(GRAPHOBJ *g, const FIELDREF &f, uint16_t current) {
  if (f.kind == FR_UNBOUND) return 0;
  // A format already chosen is kept as long as it suits the type.
  if (current && SrvIsFormatForType(f.valueType, current)) return current;
  uint16_t id = 0;
  // Summary and grouped data show a timestamp with the default date format.
  if (GRgetKind(g) != GK_TABLE && f.valueType == ENG_FLD_TIMESTAMP)
    SrvDefaultFormatForType(ENG_FLD_DATE, 0, &id);
  else
    SrvDefaultFormatForType(f.valueType, 0, &id);
  if (!id) SrvDefaultFormat(SRVFMTKIND_NUMBER, &id);
  return id;
}

void setAxisFormat(GRAPHOBJ *g, uint16_t path, const FIELDREF &f) {
  uint32_t key = GRkey(path, GRP_FORMAT);
  uint16_t now = GRchartWord(g, key), want = axisFormatFor(g, f, now);
  // Written only when it differs, so an unchanged format causes no chart update.
  if (want != now) GRsetChartWord(g, key, want);
}

} // namespace

uint16_t GRtypeFlags(uint16_t type) {
  return type <= GT_LAST && type < std::size(kTypeFlags) ? kTypeFlags[type] : 0;
}

// Switches the kind and gives it fresh, empty definitions; the old ones are lost, so a caller that
// needs them copies them first. Asking for the current kind leaves everything as it is.
uint16_t GRsetDataKind(GRAPHOBJ *g, uint16_t kind) {
  if (GRgetKind(g) == kind) return 0;
  SrvFree(g->defRefs);
  g->defRefs = nullptr;
  // A table needs no definitions, grouped data has exactly three, summary data one per column.
  uint16_t n = kind == GK_TABLE ? 0 : kind == GK_GROUPED ? 3 : g->columnCount;
  if (n) {
    g->defRefs = static_cast<FIELDREF *>(SrvAlloc(n * sizeof(FIELDREF)));
    if (!g->defRefs) return FMERR_NOMEM;
    for (uint16_t i = 0; i < n; ++i) g->defRefs[i] = cleared();
  }
  g->dataKind = uint16_t((g->dataKind & ~GK_MASK) | kind);
  if (kind == GK_TABLE)
    g->obj.foFlags &= uint16_t(~GR_FOF_SUMMARY);
  else
    g->obj.foFlags |= GR_FOF_SUMMARY;
  return 0;
}

// Converts the definition in a fixed order: copy the entries, convert the copies, ask whether the
// new binding is allowed, and only then change the graph. An unknown or unchanged kind is ignored.
void GRchangeDataKind(GRAPHOBJ *g, uint16_t kind) {
  uint16_t from = GRgetKind(g);
  if (kind == from || kind < GK_TABLE || kind > GK_GROUPED) return;
  bool wasOpen = (g->graphState & GS_ANSWEROPEN) && from != GK_TABLE;
  // Kept for the closing notice, which needs the link bound before the conversion.
  TABLELINK *oldBound = g->boundLink;
  Copies d[3];
  collect(g, d);
  uint16_t cls = convert(from, kind, d);
  // A refusal leaves the graph as it was, since only copies have been converted so far.
  if (!mayChange(g, cls)) return;
  GRbandNoticeBeforeKind(g, kind);
  if (GRsetDataKind(g, kind)) return;
  GRdesignDefaults(g);
  if (wasOpen) {
    GRcloseAnswer(g);
    g->graphState &= uint16_t(~GS_ANSWEROPEN);
  }
  apply(g, kind, d);
  if (kind == GK_TABLE) GRbandNoticeAfterKind(g, oldBound);
  GRinvalidate(g, nullptr, 1);
  if ((g->graphState & GS_BOUND) && kind != GK_TABLE && !inDesign(g)) GRjoinLinkUsers(g);
}

// Gives a graph in design mode its sample size. Grouped data gets one column per sample group plus
// the category, 5 by default and 13 for types 12 and 17.
void GRdesignDefaults(GRAPHOBJ *g) {
  if ((g->obj.head.stateFlags & 0x0001) || !inDesign(g)) return;
  uint16_t points = 3, values = 2, groups = 4;
  if (g->graphType == 12 || g->graphType == 17) points = 8, values = 8, groups = 12;
  if (g->graphType == GT_XY) points = 8;
  if (GRgetKind(g) == GK_GROUPED) {
    GRsetColumnCount(g, uint16_t(groups + 1));
  } else {
    uint16_t n = 0;
    FIELDREF *a = GRkindArray(g, &n);
    bool used = false;
    // Entry 0 is the category and does not count: the column count is reset only while no value is
    // bound, so bound values keep their columns.
    for (uint16_t i = 1; i < n; ++i) used = used || a[i].kind != FR_UNBOUND;
    if (!used) GRsetColumnCount(g, uint16_t(values + 1));
  }
  GRsetChartWord(g, GRkey(0, GRP_POINTCOUNT), points);
}

// To be called after graphType changes, because typeFlags is derived from it.
void GRtypeRefresh(GRAPHOBJ *g) {
  g->typeFlags = GRtypeFlags(g->graphType);
  GRdesignDefaults(g);
}

// The x axis follows the category; the y axis and the value labels share the format of one value,
// the third entry of grouped data or else the first bound one. With entry 1 unbound and entry 2
// bound, entry 2 decides.
void GRaxisFormats(GRAPHOBJ *g) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  FIELDREF none = cleared();
  setAxisFormat(g, GRpath(GRC_XAXIS, GRC_AXISLABELS), a && n ? a[0] : none);
  const FIELDREF *y = &none;
  if (GRgetKind(g) == GK_GROUPED && a && n == 3)
    y = &a[2];
  else
    for (uint16_t i = 1; i < n && y == &none; ++i)
      if (a[i].kind != FR_UNBOUND) y = &a[i];
  setAxisFormat(g, GRpath(GRC_YAXIS, GRC_AXISLABELS), *y);
  setAxisFormat(g, GRpath(GRC_VALUELABELS), *y);
}

// Runs the definitions as a summary query and points the columns at the resulting table. An
// unbound graph, a table graph or one without definitions returns 0 with nothing built.
uint16_t GRbuildAnswer(GRAPHOBJ *g) {
  uint16_t kind = GRgetKind(g);
  if (!(g->graphState & GS_BOUND) || kind == GK_TABLE || !g->defRefs) return 0;
  bool grouped = kind == GK_GROUPED;
  uint16_t defs = grouped ? 3 : g->columnCount;
  uint16_t values = grouped ? 1 : uint16_t(defs - 1), cross = grouped ? 1 : 0;
  std::vector<FIELDREF *> request;
  for (uint16_t i = 0; i < defs; ++i) request.push_back(&g->defRefs[i]);
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  uint16_t e = FLmakeSummaryAnswer(g, request.data(), 1, cross, values, &g->answerDesc, nullptr, nullptr);
  SetCursor(old);
  if (e) {
    // A null dataLink makes a later GRcloseAnswer return without touching anything.
    g->dataLink = nullptr;
    return e;
  }
  g->dataLink = g->answerDesc->answerLink;
  FORMMGR *d = FOdocumentOf(g);
  // Reports keep the answer out of the data model; GRcloseAnswer repeats this condition when it
  // unlinks.
  if (d && !(d->docFlags & DF_REPORT) && d->dataModel) FMADDTABLELINK(g->dataLink, d->dataModel, 0);
  uint16_t base = grouped ? 1 : uint16_t(values + 1);
  // With 7 group values found and maxGroups 4, the graph gets 1 + 4 = 5 columns; the remaining
  // groups are not shown.
  uint16_t extra = grouped ? uint16_t(std::min<uint16_t>(g->answerDesc->columnValues, g->maxGroups)) : 0;
  // Summary data keeps its count (one column per definition); grouped
  // data gets one column per group value.
  e = GRsetColumnCount(g, uint16_t(base + extra));
  if (e) {
    GRcloseAnswer(g);
    return e;
  }
  for (uint16_t i = 0; i < g->columnCount; ++i) {
    FIELDREF &c = g->columnRefs[i];
    c = cleared();
    c.kind = FR_FIELD;
    c.link = g->dataLink;
    // Answer fields count from 1, so column 0 reads field 1, the category.
    c.field = uint16_t(i + 1);
    c.valueType = FMFIELDTYPE(g->dataLink, c.field);
  }
  g->graphState |= GS_REGATHER;
  return 0;
}

// Takes the answer out of the data model and out of the columns before closing its table, so no
// column keeps a link to a closed one. GS_ANSWEROPEN is left for the caller to clear; a second
// call finds dataLink null and does nothing.
void GRcloseAnswer(GRAPHOBJ *g) {
  if (GRgetKind(g) == GK_TABLE || !g->dataLink) return;
  FORMMGR *d = FOdocumentOf(g);
  if (d && !(d->docFlags & DF_REPORT)) FMunlinkTableLink(&d->dataModel, g->dataLink);
  for (uint16_t i = 0; i < g->columnCount && g->columnRefs; ++i)
    if (g->columnRefs[i].link == g->dataLink) g->columnRefs[i].link = nullptr;
  FLcloseTempLink(g->dataLink, &g->answerDesc);
  g->dataLink = nullptr;
  GRfreeData(g);
}

uint16_t GRrebuildAnswer(GRAPHOBJ *g) {
  // Works only on request, so it can be called freely; without GS_ANSWERPENDING the present answer
  // stays.
  if (!(g->graphState & GS_ANSWERPENDING)) return 0;
  if (g->graphState & GS_ANSWEROPEN) {
    GRcloseAnswer(g);
    g->graphState &= uint16_t(~GS_ANSWEROPEN);
  }
  FORMMGR *d = FOdocumentOf(g);
  // A bound link with a master has the document's move slot run on that master before the build.
  // If this fails, GS_ANSWERPENDING stays set and the next call tries again.
  if (g->boundLink && g->boundLink->master && d) {
    auto move = Rs2Slot<FM_MOVERECORD>(Rs2Head(d)->cls, SLOT_Form_moveRecord);
    if (move)
      if (uint16_t e = move(d, g, g->boundLink->master, g->answerPosition, 0, 1)) return e;
  }
  uint16_t e = GRbuildAnswer(g);
  if (!e) g->graphState |= GS_ANSWEROPEN;
  // Cleared even when the build failed, so the same error is not raised again until another
  // rebuild is requested.
  g->graphState = uint16_t((g->graphState & ~(GS_ANSWERPENDING | GS_STALE)) | GS_REGATHER);
  // No records is not an error for the caller, but GS_ANSWEROPEN stays off.
  if (e == FMERR_QDNORECORDS) return 0;
  if (e && d) FMERROR(d, g, e, 1);
  return e;
}

void GRcheckColumnType(GRAPHOBJ *g) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  int16_t c = g->walkColumn;
  if (c >= 0 && c < n && a[c].link) {
    uint16_t type = FMFIELDTYPE(a[c].link, a[c].field);
    bool grouped = GRgetKind(g) == GK_GROUPED;
    // Values must be numeric; the category, and the group field of grouped data, may also be text,
    // a date or a boolean.
    bool valueEntry = grouped ? c == 2 : c >= 1;
    bool ok = GRisNumericType(type) ||
              (!valueEntry && (type == ENG_FLD_ZSTRING || type == ENG_FLD_DATE || type == ENG_FLD_BOOL));
    if (ok) {
      a[c].valueType = type;
      GRdefaultTitles(g);
      GRaxisFormats(g);
    } else {
      // An unsuitable type resets the whole graph, not just this column.
      GRreset(g);
    }
  }
  GRinvalidate(g, nullptr, 1);
}

void GRjoinLinkUsers(GRAPHOBJ *g) {
  TABLELINK *top = GRtopLink(g);
  if ((g->graphState & GS_LINKUSER) || !top) return;
  // The flag and userLink are set only on success, so a failed registration can be tried again and
  // is never undone by GRleaveLinkUsers.
  if (FLregisterLinkUser(g, top) == 0) {
    g->graphState |= GS_LINKUSER;
    g->userLink = top;
  }
}

void GRleaveLinkUsers(GRAPHOBJ *g) {
  if (!(g->graphState & GS_LINKUSER)) return;
  // Uses the link remembered at registration, because GRtopLink may give another one by now.
  FLunregisterLinkUser(g->userLink);
  g->graphState &= uint16_t(~GS_LINKUSER);
  g->userLink = nullptr;
}
