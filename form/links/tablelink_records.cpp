// The data model's records in document files (layout in datamodel.h): the
// writer of one group per link in numbering order, and the reader that
// rebuilds the tree record by record with the version rules of the file.
//
// Reading is bounded by the record: every count (E, N, R, C, D, the
// batches of record 43) is checked against the bytes left, and a record
// too short is refused with FMERR_READ without a half link in the tree.
// Records 42, 43, 53, 55 and 56 without a link being loaded give FMERR_READ.
#include "datamodel.h"

#include "fmerrors.h"
#include "fmneighbours.h"
#include "srv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include <win/le.h>

namespace {

using Bytes = std::vector<uint8_t>;

void putBytes(Bytes &b, const void *p, size_t n) {
  auto *c = static_cast<const uint8_t *>(p);
  b.insert(b.end(), c, c + n);
}

// A bounded reader over one record's data.
struct Reader {
  const uint8_t *p, *end;
  bool ok = true;
  bool need(size_t n) {
    if (!ok || static_cast<size_t>(end - p) < n) ok = false;
    return ok;
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = CvGetLe16(p);
    p += 2;
    return v;
  }
  uint8_t u8() {
    if (!need(1)) return 0;
    return *p++;
  }
  const uint8_t *take(size_t n) {
    if (!need(n)) return nullptr;
    const uint8_t *r = p;
    p += n;
    return r;
  }
  std::string text() {
    const void *z = ok ? std::memchr(p, 0, static_cast<size_t>(end - p)) : nullptr;
    if (!z) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char *>(p),
                  static_cast<size_t>(static_cast<const uint8_t *>(z) - p));
    p = static_cast<const uint8_t *>(z) + 1;
    return s;
  }
};

// The link whose group is being read, per document.
std::unordered_map<FORMMGR *, TABLELINK *> &loading() {
  static std::unordered_map<FORMMGR *, TABLELINK *> m;
  return m;
}

TABLELINK *currentLink(FORMMGR *d) {
  auto it = loading().find(d);
  if (it == loading().end()) return nullptr;
  // A pasted link is read before it is hung (or merged).
  if (!(it->second->flags3 & TL3_PASTED) && !FMisLinkInTree(d->dataModel, it->second)) return nullptr;
  return it->second;
}

// The used descriptors in field order, each with its field number in the
// offset word. A link whose table was not opened since it was read keeps
// the ones it was read with, so that saving it again loses none.
bool keptUsed(const TABLELINK *l) { return !(l->mode & LM_INFOLOADED) && l->used && l->used->count; }

std::vector<FLDDESC> usedDescs(const TABLELINK *l) {
  std::vector<FLDDESC> v;
  if (keptUsed(l)) return std::vector<FLDDESC>(l->used->descs, l->used->descs + l->used->count);
  if (!(l->mode & LM_INFOLOADED) || !l->usedMap || !l->fields) return v;
  for (uint16_t i = 0; i < l->props.fieldCount; ++i)
    if (l->usedMap[i]) {
      FLDDESC d = l->fields[i];
      d.offset = static_cast<uint16_t>(i + 1);
      v.push_back(d);
    }
  return v;
}

Bytes linkRecord(TABLELINK *l, const std::vector<FLDDESC> &used) {
  Bytes b;
  std::string name = l->tableName ? l->tableName : "";
  CvAppendLe16(b, static_cast<uint16_t>(name.size() + 1));
  putBytes(b, name.c_str(), name.size() + 1);
  CvAppendLe16(b, l->number);
  bool masterSaved = l->master && l->master->number;
  CvAppendLe16(b, masterSaved ? l->master->number : 0);
  CvAppendLe16(b, l->linkFlags);
  CvAppendLe16(b, l->index.indexId);
  // A dBASE index file is named relative to its table in the file.
  char indexName[TL_INDEXNAMEMAX];
  std::memcpy(indexName, l->index.name, sizeof indexName);
  indexName[sizeof indexName - 1] = 0;
  char full[TL_FULLNAMEMAX];
  if (FMISXBASE(l) && indexName[0] && FMFULLTABLENAME(l, full, 0) == 0) FMrelativeIndexName(full, indexName);
  putBytes(b, indexName, DM_INDEXNAME_BYTES);
  putBytes(b, l->index.tagName, DM_TAGNAME_BYTES);
  size_t e = l->masterExpr ? std::strlen(l->masterExpr) : 0;
  CvAppendLe16(b, static_cast<uint16_t>(e));
  putBytes(b, l->masterExpr, e);
  uint8_t pairs = masterSaved ? l->pairCount : 0;
  b.push_back(pairs);
  for (uint8_t i = 0; i < pairs; ++i) CvAppendLe16(b, l->masterFields ? l->masterFields[i] : 0);
  for (uint8_t i = 0; i < pairs; ++i) CvAppendLe16(b, l->detailFields ? l->detailFields[i] : 0);
  uint16_t r = l->rangeTexts ? l->rangeLength : 0;
  CvAppendLe16(b, r);
  putBytes(b, l->rangeTexts, r);
  uint16_t c = static_cast<uint16_t>(std::min<size_t>(used.size(), TL_USEDMAX));
  CvAppendLe16(b, c ? (keptUsed(l) ? l->used->restructVersion : l->props.restructVersion) : 0);
  CvAppendLe16(b, c);
  putBytes(b, used.data(), c * sizeof(FLDDESC));
  size_t dlen = std::strlen(l->driverType);
  CvAppendLe16(b, static_cast<uint16_t>(dlen));
  putBytes(b, l->driverType, dlen + 1);
  b.insert(b.end(), DM_RESERVED_BYTES, 0);
  return b;
}

uint16_t appendUsed(TABLELINK *l, const uint8_t *descs, uint16_t count) {
  if (!l->used) return FMERR_READ;
  USEDFIELDS *u = l->used;
  size_t n = u->count + count;
  auto *d = static_cast<FLDDESC *>(SrvRealloc(u->descs, n * sizeof(FLDDESC)));
  if (!d) return FMERR_NOMEM;
  u->descs = d;
  auto *t = static_cast<uint8_t *>(SrvRealloc(u->told, n ? n : 1));
  if (!t) return FMERR_NOMEM;
  u->told = t;
  std::memcpy(u->descs + u->count, descs, count * sizeof(FLDDESC));
  std::memset(u->told + u->count, 0, count);
  u->count = static_cast<uint16_t>(n);
  return 0;
}

// Range texts of the old layouts (versions 7 to 10): a low and a high
// bound on the first key field behind eight empty exact values.
bool readOldRange(Reader &r, std::string &texts) {
  uint16_t flag = r.u16();
  std::string low = flag ? r.text() : std::string();
  uint16_t highSize = r.u16();
  std::string high;
  if (highSize) {
    const uint8_t *h = r.take(highSize);
    if (h)
      high.assign(reinterpret_cast<const char *>(h), strnlen(reinterpret_cast<const char *>(h), highSize));
  }
  if (!r.ok) return false;
  if (!low.empty() || !high.empty()) {
    texts.assign(8, '\0');
    texts += low;
    texts += '\0';
    texts += high;
    texts += '\0';
  }
  return true;
}

void hang(FORMMGR *d, TABLELINK *l, uint16_t masterNumber) {
  if (!d->dataModel) {
    l->linkFlags &= static_cast<uint16_t>(~(TL_ONETOONE | TL_ONETOMANY));
    d->dataModel = l;
    l->linkFlags |= TL_PRIMARY;
    FMmakeUniqueMoniker(l, l);
    return;
  }
  TABLELINK *master = masterNumber ? FMTABLEFROMID(d, masterNumber) : nullptr;
  if (!master || !(l->linkFlags & (TL_ONETOONE | TL_ONETOMANY))) {
    l->linkFlags &= static_cast<uint16_t>(~(TL_ONETOONE | TL_ONETOMANY));
    FMADDTABLELINK(l, d->dataModel, 0);
  } else {
    FMADDTABLELINK(l, master, l->linkFlags);
  }
}

} // namespace

extern "C" {

uint16_t FMsaveLinkRecords(TABLELINK *l, void *stream) {
  if (!l || (l->mode & LM_SHARED)) return 0;
  std::vector<FLDDESC> used = usedDescs(l);
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = SrvStreamWriteRecord(st, DM_REC_LINK, linkRecord(l, used))) return e;
  for (size_t i = TL_USEDMAX; i < used.size(); i += TL_USEDMAX) {
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(used.size() - i, TL_USEDMAX));
    Bytes b;
    CvAppendLe16(b, n);
    putBytes(b, &used[i], n * sizeof(FLDDESC));
    if (uint16_t e = SrvStreamWriteRecord(st, DM_REC_USEDBATCH, b)) return e;
  }
  if (l->monikerText) {
    Bytes b;
    putBytes(b, l->monikerText, std::strlen(l->monikerText) + 1);
    if (uint16_t e = SrvStreamWriteRecord(st, DM_REC_MONIKER, b)) return e;
  }
  for (const uint8_t *p = l->filterRecords, *end = p + l->filterRecordsSize; p && p + 2 <= end;) {
    uint16_t entry = CvGetLe16(p);
    if (entry < 2 || p + entry > end) break;
    if (uint16_t e = SrvStreamWriteRecord(st, DM_REC_FILTER, Bytes(p + 2, p + entry))) return e;
    p += entry;
  }
  const char *ldName = keptUsed(l) ? l->used->ldName : l->props.ldName;
  if (ldName[0]) {
    Bytes b;
    putBytes(b, ldName, strnlen(ldName, ENG_NAMELEN - 1));
    b.push_back(0);
    if (uint16_t e = SrvStreamWriteRecord(st, DM_REC_LDNAME, b)) return e;
  }
  if (uint16_t e = SrvStreamWriteRecord(st, DM_REC_END, nullptr, 0)) return e;
  SrvFree(l->usedMap);
  l->usedMap = nullptr;
  return 0;
}

uint16_t FMsaveDataModel(FORMMGR *document, void *stream) {
  if (!document || !document->dataModel) return 0;
  uint16_t count = FMNUMBERTABLELINKS(document->dataModel, document, 1);
  for (uint16_t i = 0; i < count; ++i)
    if (uint16_t e = FMsaveLinkRecords(document->links[i], stream)) return e;
  return 0;
}

uint16_t FMloadTableLinkRecord(FORMMGR *d, const uint8_t *data, uint32_t size, uint16_t version,
                               uint16_t paste) {
  Reader r{data, data + size};
  r.u16(); // the name size: the name is read up to its terminator
  std::string name = r.text();
  uint16_t number = r.u16(), masterNumber = r.u16(), flags = r.u16(), indexId = r.u16();
  const uint8_t *indexName = r.take(DM_INDEXNAME_BYTES);
  const uint8_t *tagName = r.take(DM_TAGNAME_BYTES);
  std::string expr;
  if (version >= 14) {
    uint16_t e = r.u16();
    if (const uint8_t *p = r.take(e)) expr.assign(reinterpret_cast<const char *>(p), e);
  }
  uint8_t pairs = r.u8();
  std::vector<uint16_t> mf(pairs), df(pairs);
  for (auto &f : mf) f = r.u16();
  for (auto &f : df) f = r.u16();
  std::string range;
  if (version >= 11) {
    uint16_t rl = r.u16();
    if (const uint8_t *p = r.take(rl)) range.assign(reinterpret_cast<const char *>(p), rl);
  } else if (version >= 7) {
    if (!readOldRange(r, range)) return FMERR_READ;
  } else if (version < 4) {
    uint16_t n = r.u16();
    if (n && n != 0xFFFF) r.take(size_t{n} * 2);
  }
  uint16_t restruct = r.u16(), used = r.u16();
  const uint8_t *descs = (version == 20 || version == 21) ? nullptr : r.take(size_t{used} * sizeof(FLDDESC));
  std::string driver;
  if (version >= 13) {
    uint16_t dl = r.u16();
    if (const uint8_t *p = r.take(size_t{dl} + 1)) driver.assign(reinterpret_cast<const char *>(p), dl);
  }
  if (!r.ok || !indexName || !tagName) return FMERR_READ;

  TABLELINK *l = FMNEWTABLELINK(name.c_str());
  if (!l) return FMERR_NOMEM;
  l->document = d;
  l->session = d->sessionRecord;
  l->number = number;
  l->linkFlags = version < 21 ? static_cast<uint16_t>(flags & TL_FLAGS_V21_MASK) : flags;
  l->index.indexId = indexId;
  std::memcpy(l->index.name, indexName, DM_INDEXNAME_BYTES);
  l->index.name[DM_INDEXNAME_BYTES - 1] = 0;
  std::memcpy(l->index.tagName, tagName, DM_TAGNAME_BYTES);
  l->index.tagName[DM_TAGNAME_BYTES - 1] = 0;
  bool ok = true;
  if (!expr.empty()) ok = (l->masterExpr = SrvStrDup(expr.c_str())) != nullptr;
  if (pairs && ok) {
    l->masterFields = static_cast<uint16_t *>(SrvAlloc(pairs * 2u));
    l->detailFields = static_cast<uint16_t *>(SrvAlloc(pairs * 2u));
    ok = l->masterFields && l->detailFields;
    for (uint8_t i = 0; ok && i < pairs; ++i) {
      bool old = version < 19;
      l->masterFields[i] = (old && mf[i] == DM_UNUSED_PAIR_OLD) ? 0 : mf[i];
      l->detailFields[i] = (old && df[i] == DM_UNUSED_PAIR_OLD) ? 0 : df[i];
    }
    l->pairCount = pairs;
  }
  if (!range.empty() && ok) {
    l->rangeTexts = static_cast<char *>(SrvAlloc(range.size()));
    ok = l->rangeTexts != nullptr;
    if (ok) std::memcpy(l->rangeTexts, range.data(), range.size());
    l->rangeLength = static_cast<uint16_t>(range.size());
  }
  if (ok) {
    l->used = static_cast<USEDFIELDS *>(SrvAlloc(sizeof(USEDFIELDS)));
    ok = l->used != nullptr;
    if (ok) {
      std::memset(l->used, 0, sizeof *l->used);
      l->used->restructVersion = restruct;
      if (descs && used) ok = appendUsed(l, descs, used) == 0;
    }
  }
  if (!ok) {
    FMFREETABLELINK(l);
    return FMERR_NOMEM;
  }
  bool server = SrvIsServerTableName(d->sessionRecord, name.c_str()) != 0;
  bool fileDriver = driver == ENG_DRV_NATIVE || driver == ENG_DRV_DBASE;
  if (fileDriver != !server) driver.clear();
  std::snprintf(l->driverType, sizeof l->driverType, "%s", driver.c_str());
  if (!pairs && expr.empty())
    l->linkFlags &= static_cast<uint16_t>(~(TL_ONETOONE | TL_ONETOMANY)), masterNumber = 0;
  l->mode &= static_cast<uint16_t>(~(LM_LINKMODE | LM_LINKED));
  l->state |= RS_VALID;
  if (paste) {
    // A pasted link is matched with the model before it is hung (or merged).
    bool events = d->runFlags & RF_LANGEVENTS;
    if (events) {
      l->number = 0;
      SrvFree(l->rangeTexts);
      l->rangeTexts = nullptr;
      l->rangeLength = 0;
    }
    l->flags3 |= TL3_PASTED;
    loading()[d] = l;
    return 0;
  }
  hang(d, l, masterNumber);
  // The tables may have changed since the file was saved: the next open
  // revalidates the links against them.
  if (!paste) d->heldFlags |= RF_HELD;
  FMNUMBERTABLELINKS(d->dataModel, d, 0);
  // Keep the stored number until the whole model is read: references of
  // the objects name links by it.
  l->number = number;
  loading()[d] = l;
  return 0;
}

TABLELINK *FMlinkBeingLoaded(FORMMGR *document) { return document ? currentLink(document) : nullptr; }

void FMhangLoadedLink(FORMMGR *document, TABLELINK *link, uint16_t masterNumber) {
  if (document && link) hang(document, link, masterNumber);
}

void FMendDataModelLoad(FORMMGR *document) { loading().erase(document); }

uint16_t FMloadDataModelRecord(FORMMGR *d, void *, uint16_t tag, const uint8_t *data, uint32_t size,
                               uint16_t version) {
  if (!d) return FMERR_READ;
  if (tag == DM_REC_LINK) return FMloadTableLinkRecord(d, data, size, version, 0);
  TABLELINK *l = currentLink(d);
  if (!l) return FMERR_READ;
  Reader r{data, data + size};
  switch (tag) {
  case DM_REC_USEDFIELD: {
    const uint8_t *p = r.take(sizeof(FLDDESC));
    return p ? appendUsed(l, p, 1) : uint16_t(FMERR_READ);
  }
  case DM_REC_USEDBATCH: {
    uint16_t n = r.u16();
    const uint8_t *p = r.take(size_t{n} * sizeof(FLDDESC));
    return p ? appendUsed(l, p, n) : uint16_t(FMERR_READ);
  }
  case DM_REC_MONIKER: {
    std::string text = r.text();
    if (!r.ok) return FMERR_READ;
    char *copy = SrvStrDup(text.c_str());
    if (!copy) return FMERR_NOMEM;
    SrvFree(l->monikerText);
    l->monikerText = copy;
    return 0;
  }
  case DM_REC_FILTER: {
    uint16_t sizeWord = r.u16();
    uint16_t fieldCount = r.u16();
    uint16_t field = r.u16();
    std::string text = r.text();
    if (!r.ok || sizeWord != text.size() + 7) return FMERR_READ;
    // Kept as text until the filter layer compiles it; the field must be
    // one of the filter's fields.
    uint16_t e = FMsetStoredFilterText(l, fieldCount, field, text.c_str());
    return e == FMERR_NOTHING ? uint16_t(FMERR_READ) : e;
  }
  case DM_REC_LDNAME: {
    std::string text = r.text();
    if (!r.ok || !l->used) return FMERR_READ;
    std::snprintf(l->used->ldName, sizeof l->used->ldName, "%s", text.c_str());
    return 0;
  }
  default: return 0;
  }
}

} // extern "C"
