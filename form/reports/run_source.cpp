// The data source of a report run (rs2report.h's RS2RUNSOURCE over the
// report's data model): moves of the master table link in its order,
// bookmarks of its engine cursor, field values of the current records, and
// the break level after the current record from the report's group bands.
//
// Break level: the group headers (outermost first) give G levels; after
// record r the level is G - k + 1 when group k (1 = outermost) is the
// outermost whose key differs in record r + 1, 0 when every key is the
// same, and G + 1 after the last record (the walk passes every footer and
// the report footer). Keys by group kind: the field's value (whole, or its
// first n characters), or the record's position for groups of n records.
// Finding the level reads the next record and steps back: two moves.
#include "fmreportrun.h"

#include "fieldref.h"
#include "fmrecord.h"
#include "fmreport.h"
#include "tablelink.h"

#include <rs2report.h>
#include <srv.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct Source {
  FORMMGR *output = nullptr;
  std::vector<FMBAND *> groups; // group headers, outermost first
  int32_t position = 0;         // 1-based number of the current record in the walk
};

std::string keyOf(TABLELINK *link, const FMBAND *g, int32_t position) {
  if (g->groupKind == GK_RECORDS) {
    int32_t n = g->value.records > 0 ? g->value.records : 1;
    return std::to_string((position - 1) / n);
  }
  if (!g->groupLink || !g->groupField) return {};
  std::vector<char> buffer(4096, 0);
  uint16_t blank = 0;
  if (FMFIELDGET(g->groupLink, g->groupField, nullptr, buffer.data(), &blank) != 0) return {};
  if (blank) return std::string("\x01", 1);
  std::string v(buffer.data(), buffer.size());
  if (g->groupKind == GK_CHARS) {
    std::string text(buffer.data());
    size_t n = g->value.count > 0 ? size_t(g->value.count) : 1;
    return text.substr(0, n);
  }
  (void)link;
  return v;
}

std::vector<std::string> keysOf(Source &s, TABLELINK *link) {
  std::vector<std::string> keys;
  for (FMBAND *g : s.groups) keys.push_back(keyOf(link, g, s.position));
  return keys;
}

// Reads the record the cursor stands on into the link's buffer and marks it valid.
uint16_t read(TABLELINK *link, uint16_t e) {
  if (e == ENGERR_EOF || e == ENGERR_BOF) return RS2RUN_END;
  if (e) return e;
  link->state = static_cast<uint16_t>((link->state & ~(RS_BOF | RS_EOF | RS_ATSTART)) | RS_VALID);
  if (link->oneToOne || link->oneToMany) FMSYNCHDETAILS(link);
  return 0;
}

uint16_t step(TABLELINK *link, int16_t how) {
  ENGCUR c = link->cursor;
  if (!c) return RS2RUN_END;
  switch (how) {
  case RS2MOVE_FIRST:
    if (uint16_t e = EngMoveToStart(c)) return e;
    return read(link, EngNextRecord(c, 0, link->record, nullptr));
  case RS2MOVE_NEXT: {
    uint16_t e = EngNextRecord(c, 0, link->record, nullptr);
    if (e == ENGERR_EOF) EngPriorRecord(c, 0, link->record, nullptr); // stays on the last record
    return read(link, e);
  }
  case RS2MOVE_PRIOR: {
    uint16_t e = EngPriorRecord(c, 0, link->record, nullptr);
    if (e == ENGERR_BOF) EngNextRecord(c, 0, link->record, nullptr);
    return read(link, e);
  }
  default: return read(link, EngReadRecord(c, 0, link->record, nullptr));
  }
}

uint16_t moveLink(void *ctx, void *node, int16_t how) {
  auto *s = static_cast<Source *>(ctx);
  auto *link = static_cast<TABLELINK *>(node);
  if (!link) return RS2RUN_END;
  uint16_t e = step(link, how);
  if (!e && link == s->output->dataModel) {
    if (how == RS2MOVE_FIRST) s->position = 1;
    if (how == RS2MOVE_NEXT || how == RS2MOVE_PRIOR) s->position += how;
  }
  return e;
}

uint16_t levelOf(void *ctx, void *node) {
  auto *s = static_cast<Source *>(ctx);
  auto *link = static_cast<TABLELINK *>(node);
  uint16_t groups = static_cast<uint16_t>(s->groups.size());
  if (!link || link != s->output->dataModel) return 0;
  auto now = keysOf(*s, link);
  if (step(link, RS2MOVE_NEXT)) return groups + 1;
  ++s->position;
  auto next = keysOf(*s, link);
  step(link, RS2MOVE_PRIOR);
  --s->position;
  for (uint16_t k = 0; k < groups; ++k)
    if (now[k] != next[k]) return groups - k;
  return 0;
}

// The bookmark is the cursor's, followed by the walk position (4 bytes).
uint16_t bookmarkOf(void *ctx, void *node, uint8_t *out, uint16_t *size) {
  auto *s = static_cast<Source *>(ctx);
  auto *link = static_cast<TABLELINK *>(node);
  uint16_t n = link ? link->props.bookmarkSize : 0;
  if (!link || !link->cursor || n + 4u > *size) return RS2RUN_NORUN;
  if (uint16_t e = EngGetBookmark(link->cursor, out)) return e;
  std::memcpy(out + n, &s->position, 4);
  *size = static_cast<uint16_t>(n + 4);
  return 0;
}

uint16_t seekTo(void *ctx, void *node, const uint8_t *bookmark, uint16_t size) {
  auto *s = static_cast<Source *>(ctx);
  auto *link = static_cast<TABLELINK *>(node);
  uint16_t n = link ? link->props.bookmarkSize : 0;
  if (!link || !link->cursor || size != n + 4u) return RS2RUN_NORUN;
  if (uint16_t e = EngGotoBookmark(link->cursor, bookmark)) return e;
  std::memcpy(&s->position, bookmark + n, 4);
  return step(link, RS2MOVE_FETCH);
}

uint16_t valueOf(void *, const void *ref, void *buffer, uint16_t *blank) {
  auto *r = static_cast<const FIELDREF *>(ref);
  if (!r || r->kind != FR_FIELD || !r->link) {
    if (blank) *blank = 1;
    return 0;
  }
  return FMFIELDGET(r->link, r->field, nullptr, buffer, blank);
}

uint16_t numberOf(void *ctx, void *, int32_t *out) {
  *out = static_cast<Source *>(ctx)->position;
  return 0;
}

uint16_t countOf(void *, void *node, int32_t *out) {
  *out = FMNUMBERRECORDS(static_cast<TABLELINK *>(node));
  return 0;
}

void endRun(void *ctx) { delete static_cast<Source *>(ctx); }

} // namespace

uint16_t RMregisterRunSource(FORMMGR *output) {
  FORMMGR *report = RMreportOf(output);
  if (!output || !report || !output->dataModel) return Rs2SetReportSource(output, nullptr, nullptr);
  auto *s = new (std::nothrow) Source;
  if (!s) return SRVERR_NOMEM;
  s->output = output;
  for (RS2OBJECT *o = report->head.firstChild; o; o = o->next)
    if (RMisBand(o)) {
      auto *b = static_cast<FMBAND *>(static_cast<void *>(o));
      if (b->kind == BAND_KIND_GROUP && (b->bandFlags & BNF_HEADER)) s->groups.push_back(b);
    }
  RS2RUNSOURCE src{s, moveLink, levelOf, bookmarkOf, seekTo, valueOf, numberOf, countOf, nullptr, endRun};
  return Rs2SetReportSource(output, &src, output->dataModel);
}
