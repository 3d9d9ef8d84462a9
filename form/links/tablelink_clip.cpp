// The data model on the clipboard: a copy writes the links its objects
// use, with the links between them that tie them together, as a 16-bit
// count and one group of records per link (datamodel.h); a paste reads
// them back into a document, merging each link whose table the document's
// model already shows into that link and hanging the others as a load
// does.
//
// The copy numbers the links it writes in tree order (a master before its
// details), so that each detail finds its master when the paste hangs it;
// a detail whose master is not copied is written with no pairs. The
// source model is numbered again afterwards. A document that runs with
// language events copies no links (count 0) and pastes without taking the
// clipboard's numbers and ranges.
//
// Errors: stream errors unchanged; FMERR_READ for a group that does not start
// with record 1, a record of another type inside a group, or a count
// beyond the records; 0x8102 for FMsaveDataModelCounted without links.
#include "datamodel.h"
#include "formfile.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "srv.h"

#include <cstring>
#include <string>
#include <vector>
#include <win/le.h>

namespace {

template <class F> void eachLink(TABLELINK *l, F f) {
  for (; l; l = l->next) {
    f(l);
    eachLink(l->oneToOne, f);
    eachLink(l->oneToMany, f);
  }
}

TABLELINK *treeTop(TABLELINK *l) {
  while (l && l->master) l = l->master;
  return l;
}

void newMap(TABLELINK *l) {
  SrvFree(l->usedMap);
  l->usedMap = l->props.fieldCount ? static_cast<uint8_t *>(SrvAlloc(l->props.fieldCount)) : nullptr;
  if (l->usedMap) std::memset(l->usedMap, 0, l->props.fieldCount);
}

void markUsed(TABLELINK *l, uint16_t field) {
  if (l && l->usedMap && field >= 1 && field <= l->props.fieldCount) l->usedMap[field - 1] = 1;
}

void markLinkFields(TABLELINK *l) {
  for (uint8_t i = 0; i < l->pairCount; ++i) {
    markUsed(l, l->detailFields ? l->detailFields[i] : 0);
    markUsed(l->master, l->masterFields ? l->masterFields[i] : 0);
  }
}

struct CopyState {
  TABLELINK *root;
  uint16_t count = 0;
};

void referenced(void *data, void *, TABLELINK *link, uint16_t field) {
  auto *s = static_cast<CopyState *>(data);
  if (!link || (link->mode & LM_SHARED) || !FMisLinkInTree(s->root, link)) return;
  if (!link->number) {
    link->number = ++s->count;
    newMap(link);
    for (TABLELINK *m = link->master; m && !m->number && !(m->mode & LM_CLIPMARK); m = m->master)
      m->mode |= LM_CLIPMARK;
  }
  markUsed(link, field);
}

// Links between copied ones are copied too; their link fields are used.
void closeGaps(TABLELINK *l, bool belowNumbered, CopyState &s) {
  for (; l; l = l->next) {
    if (l->mode & LM_SHARED) continue;
    bool numbered = l->number != 0;
    if (!numbered && (l->mode & LM_CLIPMARK) && belowNumbered) {
      l->number = ++s.count;
      newMap(l);
      numbered = true;
    }
    if (!numbered && !(l->mode & LM_CLIPMARK)) continue;
    if (numbered && belowNumbered) markLinkFields(l);
    closeGaps(l->oneToOne, numbered, s);
    closeGaps(l->oneToMany, numbered, s);
  }
}

void treeOrder(TABLELINK *l, std::vector<TABLELINK *> &out) {
  for (; l; l = l->next) {
    if (l->mode & LM_SHARED) continue;
    if (l->number) out.push_back(l);
    treeOrder(l->oneToOne, out);
    treeOrder(l->oneToMany, out);
  }
}

uint16_t writeCount(void *stream, uint16_t n) {
  uint8_t b[2] = {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
  return SrvStreamWrite(static_cast<SRVSTREAM *>(stream), b, 2);
}

uint16_t writeLinks(const std::vector<TABLELINK *> &links, void *stream) {
  if (uint16_t e = writeCount(stream, static_cast<uint16_t>(links.size()))) return e;
  for (TABLELINK *l : links)
    if (uint16_t e = FMsaveLinkRecords(l, stream)) return e;
  return 0;
}

// The master number of a record 1 (after the name and the link number).
uint16_t masterNumberOf(const uint8_t *data, uint32_t size) {
  const void *end = std::memchr(data + 2, 0, size > 2 ? size - 2 : 0);
  if (!end) return 0;
  size_t at = static_cast<const uint8_t *>(end) - data + 1 + 2;
  return at + 2 <= size ? CvGetLe16(data + at) : 0;
}

// The paste's link: merged into its match (freed) or hung. Answers the
// link that now stands for it.
TABLELINK *place(FORMMGR *d, TABLELINK *l, uint16_t masterNumber) {
  TABLELINK *match = FMresolveObjectLink(d->dataModel, l);
  char full[TL_FULLNAMEMAX] = {0};
  uint16_t fe = FMFULLTABLENAME(l, full, 0);
  bool same = match && (fe == 0 ? FMsameTableName(match, full)
                                : match->tableName && l->tableName &&
                                      std::strcmp(match->tableName, l->tableName) == 0);
  if (!same) {
    FMhangLoadedLink(d, l, masterNumber);
    return l;
  }
  if (!(d->runFlags & RF_LANGEVENTS)) match->number = l->number;
  FMfreeUsedFields(match->used);
  match->used = l->used;
  l->used = nullptr;
  if (!match->monikerText && l->monikerText) {
    match->monikerText = l->monikerText;
    l->monikerText = nullptr;
  }
  l->flags3 &= static_cast<uint16_t>(~TL3_PASTED);
  FMFREETABLELINK(l);
  return match;
}

// One link's group of records; the link read is placed when record 44 ends it.
uint16_t readGroup(FORMMGR *d, SRVSTREAM *st, uint16_t version) {
  bool first = true;
  uint16_t masterNumber = 0;
  auto fail = [d](uint16_t e) {
    // A link read but not placed goes.
    TABLELINK *l = FMlinkBeingLoaded(d);
    if (l && (l->flags3 & TL3_PASTED) && !FMisLinkInTree(d->dataModel, l)) FMFREETABLELINK(l);
    FMendDataModelLoad(d);
    return e;
  };
  uint16_t e =
      SrvStreamReadRecords(st, DM_REC_END, [&](const SRVRECORD &rec, const uint8_t *bytes) -> uint16_t {
        if (first != (rec.tag == DM_REC_LINK)) return FMERR_READ;
        if (rec.tag == DM_REC_LINK) {
          first = false;
          masterNumber = bytes ? masterNumberOf(bytes, rec.dataLength) : 0;
          return FMloadTableLinkRecord(d, bytes, rec.dataLength, version, 1);
        }
        if (rec.tag == DM_REC_USEDFIELD && version > 21 && bytes && rec.dataLength >= 2)
          return FMloadDataModelRecord(d, st, DM_REC_USEDBATCH, bytes, rec.dataLength, version);
        if (rec.tag == DM_REC_USEDFIELD || rec.tag == DM_REC_USEDBATCH || rec.tag == DM_REC_MONIKER ||
            rec.tag == DM_REC_FILTER || rec.tag == DM_REC_LDNAME)
          return FMloadDataModelRecord(d, st, rec.tag, bytes, rec.dataLength, version);
        return FMERR_READ;
      });
  if (!e && first) e = FMERR_READ; // a group opens with its link record
  if (e) return fail(e);
  if (TABLELINK *l = FMlinkBeingLoaded(d)) place(d, l, masterNumber);
  FMendDataModelLoad(d);
  return 0;
}

} // namespace

extern "C" {

uint16_t FMsaveClipDataModel(void *const *objects, uint16_t count, TABLELINK *root, void *stream) {
  root = treeTop(root);
  FORMMGR *d = root ? root->document : nullptr;
  if (!root || (d && (d->runFlags & RF_LANGEVENTS))) return writeCount(stream, 0);
  eachLink(root, [](TABLELINK *l) {
    l->number = 0;
    SrvFree(l->usedMap);
    l->usedMap = nullptr;
    l->mode &= static_cast<uint16_t>(~LM_CLIPMARK);
  });
  CopyState s{root};
  FMcollectObjectRefs(objects, count, referenced, &s);
  closeGaps(root, false, s);
  std::vector<TABLELINK *> links;
  treeOrder(root, links);
  for (size_t i = 0; i < links.size(); ++i) links[i]->number = static_cast<uint16_t>(i + 1);
  uint16_t e = writeLinks(links, stream);
  eachLink(root, [](TABLELINK *l) {
    l->mode &= static_cast<uint16_t>(~LM_CLIPMARK);
    SrvFree(l->usedMap);
    l->usedMap = nullptr;
  });
  FMNUMBERTABLELINKS(root, d, 0);
  return e;
}

void FMmergeClipUsedFields(FORMMGR *document, TABLELINK *before) {
  if (!document || !before) return;
  eachLink(document->dataModel, [before](TABLELINK *l) {
    TABLELINK *was = FMresolveObjectLink(before, l);
    if (!was || !was->used || !was->used->count) return;
    if (!l->used) {
      l->used = static_cast<USEDFIELDS *>(SrvAlloc(sizeof(USEDFIELDS)));
      if (!l->used) return;
      std::memset(l->used, 0, sizeof *l->used);
      l->used->restructVersion = was->used->restructVersion;
      std::memcpy(l->used->ldName, was->used->ldName, sizeof l->used->ldName);
    }
    USEDFIELDS *u = l->used;
    for (uint16_t i = 0; i < was->used->count; ++i) {
      const FLDDESC &d = was->used->descs[i];
      bool have = false;
      for (uint16_t k = 0; k < u->count && !have; ++k) have = u->descs[k].offset == d.offset;
      if (have) continue;
      auto *descs = static_cast<FLDDESC *>(SrvRealloc(u->descs, sizeof(FLDDESC) * (u->count + 1u)));
      if (!descs) return;
      u->descs = descs;
      auto *told = static_cast<uint8_t *>(SrvRealloc(u->told, u->count + 1u));
      if (!told) return;
      u->told = told;
      u->descs[u->count] = d;
      u->told[u->count++] = 0;
    }
  });
}

uint16_t FMsaveDataModelCounted(FORMMGR *document, void *stream) {
  if (!document || !document->dataModel) return FMERR_NOTHING;
  uint16_t n = FMNUMBERTABLELINKS(document->dataModel, document, 0);
  if (!n) return FMERR_NOTHING;
  std::vector<TABLELINK *> links(document->links, document->links + n);
  return writeLinks(links, stream);
}

uint16_t FMloadClipDataModel(FORMMGR *document, void *stream, uint16_t paste) {
  if (!document || !stream) return FMERR_NOTHING;
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint8_t b[2];
  if (uint16_t e = SrvStreamRead(st, b, 2)) return e;
  uint16_t count = CvGetLe16(b);
  if (!(document->runFlags & RF_LANGEVENTS))
    eachLink(document->dataModel, [](TABLELINK *l) {
      l->number = 0;
      SrvFree(l->usedMap);
      l->usedMap = nullptr;
      l->mode &= static_cast<uint16_t>(~LM_CLIPMARK);
    });
  uint16_t version = FMGETLOADVERSION(stream, DM_CLASSID);
  if (count && !version) return FMERR_READ; // a data-model version this reader does not take
  uint16_t e = 0;
  for (uint16_t i = 0; i < count && !e; ++i) e = readGroup(document, st, version);
  eachLink(document->dataModel, [](TABLELINK *l) { l->flags3 &= static_cast<uint16_t>(~TL3_PASTED); });
  (void)paste;
  return e;
}

} // extern "C"
