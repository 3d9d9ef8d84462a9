// The automatic column groups of a TableFrame in report output: before a
// report is laid out, the objects of each column of the Record and of the
// Header are put into one Group (class 15, marked automatic) so that they
// are placed together; back in design the groups give their objects back.
//
// A column may hold any number of objects: the collection grows, none is
// dropped.
#include "fmdesign.h"
#include "tableframe_internal.h"

#include <vector>

using namespace tf;

namespace {

enum : uint16_t {
  kGroupAutomatic = 0x0800, // selFlags of an automatic group
  kDissolving = 0x8000,     // designState while the groups are dissolved
};

uint16_t groupBand(FORMOBJ *frame, void *band) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  for (uint16_t n = 1; n <= t->columnCount; ++n) {
    std::vector<RS2OBJECT *> members;
    for (RS2OBJECT *c = Rs2Head(band)->firstChild; c; c = c->next) {
      RS2RECT r;
      Rs2GetObjectRect(c, &r);
      if (TFcolumnsInRect(frame, nullptr, &r) == n) members.push_back(c);
    }
    if (members.size() < 2) continue;
    auto *g = FMobj(FMCREATEOBJECTOFCLASS(d, &GroupClass));
    if (!g) return FMERR_NOMEM;
    g->selFlags |= kGroupAutomatic;
    RS2RECT box;
    Rs2GetObjectRect(members[0], &box);
    for (RS2OBJECT *m : members) {
      RS2RECT r;
      Rs2GetObjectRect(m, &r);
      Rs2UnionRect(&box, &box, &r);
    }
    setRect(g, box);
    Rs2InsertChild(band, g, nullptr);
    for (RS2OBJECT *m : members) {
      RS2RECT r;
      Rs2GetObjectRect(m, &r);
      Rs2RemoveChild(band, m);
      Rs2OffsetRect(&r, -box.left, -box.top);
      Rs2SetObjectRect(m, &r);
      Rs2InsertChild(g, m, nullptr);
    }
  }
  return 0;
}

void dissolveBand(void *band) {
  for (RS2OBJECT *c = Rs2Head(band)->firstChild; c;) {
    RS2OBJECT *next = c->next;
    if (isKindOf(c, CID_GROUP) && (FMobj(c)->selFlags & kGroupAutomatic)) {
      while (RS2OBJECT *m = c->firstChild) {
        RS2RECT r;
        Rs2GetObjectRect(m, &r);
        Rs2RemoveChild(c, m);
        Rs2OffsetRect(&r, c->left, c->top);
        Rs2SetObjectRect(m, &r);
        Rs2InsertChild(band, m, nullptr);
      }
      Rs2RemoveChild(band, c);
      Rs2DestroyObject(c);
    }
    c = next;
  }
}

} // namespace

extern "C" uint16_t TFgroupColumns(FORMOBJ *frame, uint16_t group) {
  FORMTABLE *t = TFtable(frame);
  std::vector<void *> bands;
  if (t->record) bands.push_back(t->record);
  if (t->header) bands.push_back(t->header);
  if (group) {
    for (void *b : bands)
      if (uint16_t e = groupBand(frame, b)) return e;
    return 0;
  }
  FORMMGR *d = docOf(frame);
  uint16_t kept = d ? d->designState : 0;
  if (d) d->designState |= kDissolving;
  for (void *b : bands) dissolveBand(b);
  if (d) d->designState = uint16_t((d->designState & ~kDissolving) | (kept & kDissolving));
  return 0;
}
