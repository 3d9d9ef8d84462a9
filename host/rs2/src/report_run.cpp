// The report-run node services (rs2report.h): per output document the data
// source the forms engine registered, the node that drives the band walk
// and one bookmark per page start.
//
// Page starts: entry 0 is the first record (taken by the first move to
// it); Rs2BeginPageFill(n) stores the position at the end of page n as the
// start of page n + 1, overwriting what an earlier pass stored there, so a
// page laid out again records the same start. Rs2RepeatGroupHeader(n)
// seeks back to the start of page n. Bookmarks are bounded by
// RS2RUN_BOOKMARK_MAX bytes each; memory grows with the pages only.
#include "rs2report.h"

#include "rs2.h"

#include <srv.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

struct Run {
  RS2RUNSOURCE source{};
  bool hasSource = false;
  bool prepared = false;
  void *master = nullptr;
  std::vector<std::vector<uint8_t>> starts; // index = page; empty = not known
  int32_t lastPage = 0;                     // page whose start was restored last
};

std::unordered_map<void *, Run> &runs() {
  static std::unordered_map<void *, Run> r;
  return r;
}

Run *runOf(void *document) {
  auto it = runs().find(document);
  return it == runs().end() || !it->second.prepared ? nullptr : &it->second;
}

uint16_t keepStart(Run &r, int32_t page) {
  if (page < 0 || !r.source.bookmark || !r.master) return 0;
  uint8_t buffer[RS2RUN_BOOKMARK_MAX];
  uint16_t size = sizeof buffer;
  if (uint16_t e = r.source.bookmark(r.source.ctx, r.master, buffer, &size)) return e;
  if (size > sizeof buffer) return RS2RUN_NORUN;
  try {
    if (r.starts.size() <= size_t(page)) r.starts.resize(size_t(page) + 1);
    r.starts[size_t(page)].assign(buffer, buffer + size);
  } catch (...) { return SRVERR_NOMEM; }
  return 0;
}

uint16_t move(void *document, void *node, int16_t how) {
  Run *r = runOf(document);
  if (!r || !r->source.move) return RS2RUN_NORUN;
  return r->source.move(r->source.ctx, node, how);
}

} // namespace

uint16_t Rs2SetReportSource(void *document, const RS2RUNSOURCE *source, void *master) {
  if (!document) return RS2RUN_NORUN;
  if (!source) {
    runs().erase(document);
    return 0;
  }
  Run &r = runs()[document];
  r.source = *source;
  r.hasSource = true;
  r.master = master;
  return 0;
}

uint16_t Rs2PrepareReportRun(void *document) {
  auto it = runs().find(document);
  if (it == runs().end()) {
    // A report without data: a run with no source answers every move with the end.
    Run &r = runs()[document];
    r.prepared = true;
    return 0;
  }
  Run &r = it->second;
  r.starts.clear();
  r.lastPage = 0;
  if (r.source.prepare)
    if (uint16_t e = r.source.prepare(r.source.ctx)) return e;
  r.prepared = true;
  return 0;
}

void Rs2EndReportRun(void *document) {
  auto it = runs().find(document);
  if (it == runs().end()) return;
  if (it->second.prepared && it->second.source.end) it->second.source.end(it->second.source.ctx);
  runs().erase(it);
}

uint16_t Rs2NodeFirstRecord(void *document, void *node) {
  Run *r = runOf(document);
  if (!r) return RS2RUN_NORUN;
  if (!r->hasSource) return RS2RUN_END;
  if (uint16_t e = move(document, node, RS2MOVE_FIRST)) return e;
  return node == r->master ? keepStart(*r, 0) : 0;
}

uint16_t Rs2NodeNextRecord(void *document, void *node) { return move(document, node, RS2MOVE_NEXT); }
uint16_t Rs2NodePriorRecord(void *document, void *node) { return move(document, node, RS2MOVE_PRIOR); }
uint16_t Rs2NodeFetchRecord(void *document, void *node) { return move(document, node, RS2MOVE_FETCH); }
uint16_t Rs2QueryNodeSeek(void *document, void *node) { return move(document, node, RS2MOVE_FIRST); }
uint16_t Rs2QueryNodeNext(void *document, void *node) { return move(document, node, RS2MOVE_NEXT); }

uint16_t Rs2NodeAtEnd(void *document, void *node) {
  Run *r = runOf(document);
  if (!r || !r->source.level) return 0;
  return r->source.level(r->source.ctx, node);
}

uint16_t Rs2RepeatGroupHeader(void *document, int32_t page) {
  Run *r = runOf(document);
  if (!r || !r->hasSource) return RS2RUN_NORUN;
  if (page < 0 || size_t(page) >= r->starts.size() || r->starts[size_t(page)].empty()) return RS2RUN_NORUN;
  r->lastPage = page;
  const auto &b = r->starts[size_t(page)];
  if (!r->source.seek) return RS2RUN_NORUN;
  return r->source.seek(r->source.ctx, r->master, b.data(), static_cast<uint16_t>(b.size()));
}

uint16_t Rs2BeginPageFill(void *document, int32_t page) {
  Run *r = runOf(document);
  if (!r || !r->hasSource) return 0;
  return keepStart(*r, page + 1);
}

uint16_t Rs2PageFillStep(void *document, int16_t, int16_t) {
  // The headers replayed at a page top show the record the page starts with.
  Run *r = runOf(document);
  if (!r || !r->hasSource) return 0;
  return Rs2RepeatGroupHeader(document, r->lastPage);
}

void Rs2PageFillEnd(void *) {}

uint16_t Rs2GetFieldRefValue(void *document, const void *ref, void *buffer, uint16_t *blank) {
  Run *r = runOf(document);
  if (!r || !r->source.value) {
    if (blank) *blank = 1;
    return 0;
  }
  return r->source.value(r->source.ctx, ref, buffer, blank);
}

uint16_t Rs2AnswerFieldValue(void *document, void *node, int32_t *out) {
  Run *r = runOf(document);
  if (out) *out = 0;
  if (!r || !r->source.recordNumber) return RS2RUN_NORUN;
  return r->source.recordNumber(r->source.ctx, node, out);
}

uint16_t Rs2AnswerFieldText(void *document, void *node, char *text, uint16_t size) {
  Run *r = runOf(document);
  if (text && size) text[0] = 0;
  if (!r || !r->source.recordCount || !text || size < 12) return RS2RUN_NORUN;
  int32_t n = 0;
  if (uint16_t e = r->source.recordCount(r->source.ctx, node, &n)) return e;
  std::snprintf(text, size, "%ld", static_cast<long>(n));
  return 0;
}

void Rs2ClearChildObjects(void *document) {
  if (!document) return;
  while (RS2OBJECT *c = Rs2Head(document)->firstChild) Rs2DestroyObject(c);
}

int32_t Rs2ReportRunPages(void *document) {
  Run *r = runOf(document);
  return r ? static_cast<int32_t>(r->starts.size()) : 0;
}
