// tablelink_masters.cpp - tying a detail table to its master on an index of
// the detail (FMDMLINKTABLES, the host's export by table and field names),
// tying a detail already hung under its master on named field pairs
// (FMTIEDETAIL, what the host's commands build a model with), untying it,
// and taking link modes and cursor layers off a subtree of links.
//
// A tie pairs master fields with the leading key fields of an index of the
// detail (one master field with an expression index). The detail becomes a
// one-to-one detail when the pairs cover a unique index, else one-to-many;
// it is hung under its master and the data model is reopened. Until the new
// pairs are installed a failure leaves the model as it was: the detail's
// index is restored from a saved copy.
//
// An index named by the caller that the detail does not have falls back to
// the index of the named detail fields; when that tie is installed the call
// succeeds (0), so a tie made is never reported as a failure.
//
// Errors: FMERR_RUNMODEMODEL a report in run mode, FMERR_BADTABLE unknown detail or master (or
// a master equal to the detail, an untie of a link without that master),
// FMERR_NOKEYFIELD no index, FMERR_NOINDEX the named index is missing and no other fits,
// FMERR_BADFIELD no usable index, an unknown master field or a pair of fields that
// do not fit, 0x8101 out of memory, and the errors of the index list.
#include "fmfilter.h"

#include "cvcoedit.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "fmservices.h"

#include <strings.h>

#include <cstring>

namespace {

void notify(FORMMGR *document, uint8_t type, void *answer) {
  NOTIFYPACKET p{};
  p.type = type;
  p.answer = answer;
  FMNOTIFY(document, &p);
}

TABLELINK **rootHolder(FORMMGR *document) { return &document->dataModel; }

// The tie's pairs, checked, in new arrays; the chosen index in the detail.
struct Pairs {
  uint16_t *masterFields = nullptr;
  uint16_t *detailFields = nullptr;
  ~Pairs() {
    SrvFree(masterFields);
    SrvFree(detailFields);
  }
};

uint16_t fillPairs(TABLELINK *master, TABLELINK *detail, const INDEXINFO &ix, const char *const *names,
                   uint16_t c, Pairs &p) {
  if (ix.expIdx) {
    p.masterFields[0] = FMFIELDNUMBER(master, names[0], 0);
    return p.masterFields[0] ? 0 : FMERR_BADFIELD;
  }
  for (uint16_t i = 0; i < c; ++i) {
    p.masterFields[i] = FMFIELDNUMBER(master, names[i], 0);
    p.detailFields[i] = ix.keyFields[i];
    if (!p.masterFields[i] ||
        !(FMfieldsCompatible(master, p.masterFields[i], detail, p.detailFields[i], FMLT_TESTTYPE) &
          FMLT_TESTTYPE))
      return FMERR_BADFIELD;
  }
  return 0;
}

// The pairs' arrays become the detail's (a shallow clone owns none of the
// arrays it replaces).
void installPairs(TABLELINK *detail, uint16_t c, Pairs &p) {
  if (!(detail->mode & LM_SHARED)) {
    SrvFree(detail->masterFields);
    SrvFree(detail->detailFields);
  }
  detail->masterFields = p.masterFields;
  detail->detailFields = p.detailFields;
  p.masterFields = p.detailFields = nullptr;
  detail->pairCount = uint8_t(c);
}

// The field names of a tie are looked up in the tables' descriptors: a link
// without them is opened for them.
uint16_t loadFieldInfo(TABLELINK *master, TABLELINK *detail) {
  for (TABLELINK *l : {master, detail})
    if (!(l->mode & LM_INFOLOADED) || !l->fields)
      if (uint16_t e = FMOPENTABLE(l, OT_NOINTERACTION)) return e;
  return 0;
}

// The field numbers of named pairs, master's and detail's: 0, or
// FMERR_BADFIELD with the first field missing in fault.
uint16_t namedPairs(TABLELINK *master, TABLELINK *detail, uint16_t c, const char *const *masterNames,
                    const char *const *detailNames, Pairs &p, FMTIEFAULT &fault) {
  for (uint16_t i = 0; i < c; ++i) {
    const struct {
      TABLELINK *link;
      const char *name;
      uint16_t *number;
    } sides[] = {{master, masterNames[i], &p.masterFields[i]}, {detail, detailNames[i], &p.detailFields[i]}};
    for (const auto &side : sides) {
      *side.number = side.name ? FMFIELDNUMBER(side.link, side.name, 0) : 0;
      if (!*side.number) {
        fault = FMTIEFAULT{i, side.link, side.name};
        return FMERR_BADFIELD;
      }
    }
  }
  return 0;
}

void install(FORMMGR *document, TABLELINK *master, TABLELINK *detail, uint16_t c, Pairs &p) {
  installPairs(detail, c, p);
  uint16_t kind = FMdetailLinkKind(c, detail);
  if (detail->master != master || (detail->linkFlags & (TL_ONETOONE | TL_ONETOMANY)) != kind) {
    FMcloseLinkModes(master, LM_REFRESH | LM_LINKMODE);
    FMcloseLinkModes(detail, LM_REFRESH | LM_LINKMODE);
    if (kind == TL_ONETOONE && detail->rowCount > 1) {
      master->rowCount = detail->rowCount;
      detail->rowCount = 1;
    }
    FMunlinkTableLink(rootHolder(document), detail);
    detail->next = nullptr;
    FMADDTABLELINK(detail, master, kind);
    FMmakeUniqueMoniker(document->dataModel, detail);
  }
  FMOPENALLTABLES(document); // its errors are the open's own
  notify(document, NP_AFTERREMOVAL, document->dataModel);
  if (document->runFlags & RF_LANGEVENTS) {
    notify(document, NP_LINKRETIED, master);
    FDMrereadLink(document, master, 1, 1, 1);
  }
}

} // namespace

extern "C" {

void FMcloseLinkModes(TABLELINK *link, uint16_t which) {
  if (!link) return;
  FMcloseLinkModes(link->oneToOne, which);
  FMcloseLinkModes(link->oneToMany, which);
  if (link->next && link->next->master) FMcloseLinkModes(link->next, which);
  if (!link->cursor) return;
  auto clear = [link](uint16_t bit) { link->mode &= static_cast<uint16_t>(~bit); };
  if ((which & LM_REFRESH) && (link->mode & LM_REFRESH)) {
    KVIENDREFRESH(&link->cursor);
    clear(LM_REFRESH);
  }
  if ((which & LM_LINKED) && (link->mode & LM_LINKED)) {
    EngUnlinkDetail(link->cursor);
    clear(LM_LINKED);
    if (link->mode & LM_LINKMODE) {
      EngLeaveLinkMode(&link->cursor);
      clear(LM_LINKMODE);
    }
  }
  if ((which & LM_LINKMODE) && (link->mode & LM_LINKMODE)) {
    if (link->mode & LM_LINKED) {
      EngUnlinkDetail(link->cursor);
      clear(LM_LINKED);
    }
    EngLeaveLinkMode(&link->cursor);
    clear(LM_LINKMODE);
  }
  if ((which & LM_COEDIT) && (link->mode & LM_COEDIT)) {
    KVIENDCOED(&link->cursor);
    clear(LM_COEDIT);
  }
  FMSWITCHINDEX(link, 0);
}

uint16_t FMunlinkDetail(FORMMGR *document, TABLELINK *master, TABLELINK *detail) {
  if (!document || !detail || !detail->master || detail->master == detail ||
      (master && master != detail->master))
    return FMERR_BADTABLE;
  FMcloseLinkModes(detail, LM_REFRESH | LM_LINKMODE);
  FMunlinkTableLink(rootHolder(document), detail);
  detail->linkFlags &= static_cast<uint16_t>(~(TL_ONETOONE | TL_ONETOMANY | TL_READONLY));
  detail->master = nullptr;
  detail->next = document->dataModel;
  document->dataModel = detail;
  if (!(detail->mode & LM_SHARED)) {
    SrvFree(detail->masterFields);
    SrvFree(detail->detailFields);
  }
  detail->masterFields = detail->detailFields = nullptr;
  detail->pairCount = 0;
  FMOPENALLTABLES(document);
  notify(document, NP_AFTERREMOVAL, document->dataModel);
  return 0;
}

const INDEXINFO *FMfindIndexByName(const INDEXLIST *list, const char *name) {
  if (!list || !name) return nullptr;
  for (uint16_t i = 0; i < list->count; ++i) {
    const INDEXINFO &ix = list->index[i];
    if (!*name) {
      if (ix.primary && ix.unique) return &ix;
      continue;
    }
    char text[ENG_NAMELEN + 128] = {};
    if (list->link && FMISXBASE(list->link) && list->link->ld) {
      std::snprintf(text, sizeof text, "%s", ix.tagName);
      EngNativeToAnsi(list->link->ld, text, text, std::strlen(text), nullptr);
    } else {
      std::snprintf(text, sizeof text, "%s", ix.name);
    }
    if (strcasecmp(text, name) == 0) return &ix;
  }
  return nullptr;
}

const INDEXINFO *FMfindIndexByFields(const INDEXLIST *list, const char *const *names, uint16_t n) {
  if (!list) return nullptr;
  const INDEXINFO *kept = nullptr;
  for (uint16_t i = 0; i < list->count; ++i) {
    const INDEXINFO &ix = list->index[i];
    if (ix.fldsInKey < n) continue;
    bool match = true;
    for (uint16_t j = 0; j < n && match; ++j)
      match = ix.keyFields[j] == FMFIELDNUMBER(list->link, names[j], 0);
    if (!match) continue;
    if (!kept) kept = &ix;
    if (kept != &ix && ix.fldsInKey == n) {
      kept = &ix;
      break;
    }
  }
  return kept;
}

uint16_t FMfieldsCompatible(TABLELINK *master, uint16_t masterField, TABLELINK *detail, uint16_t detailField,
                            uint16_t tests) {
  if ((detail && detail->index.expIdx) || masterField == FMLT_ANYFIELD) return tests;
  const FLDDESC *m = FMFLDDESC(master, masterField), *d = FMFLDDESC(detail, detailField);
  if ((tests & FMLT_TESTTYPE) && (!m || !d || m->length != d->length || m->type != d->type))
    tests &= static_cast<uint16_t>(~FMLT_TESTTYPE);
  if ((tests & FMLT_TESTNAME) && (!m || !d || strcasecmp(m->name, d->name) != 0))
    tests &= static_cast<uint16_t>(~FMLT_TESTNAME);
  return tests;
}

uint16_t FMdetailLinkKind(uint16_t count, TABLELINK *detail) {
  if (!count) return 0;
  if (detail && count >= detail->index.fldsInKey && detail->index.unique) return TL_ONETOONE;
  return TL_ONETOMANY;
}

uint16_t FMDMLINKTABLES(FORMMGR *document, const char *masterName, const char *detailName,
                        const char *const *masterFields, uint16_t c, const char *const *detailFields,
                        uint16_t d, const char *indexName, uint32_t, uint32_t) {
  if (!document) return FMERR_BADTABLE;
  if ((document->docFlags & DF_REPORT) && !(document->docFlags & DF_DESIGNMODE)) return FMERR_RUNMODEMODEL;
  TABLELINK *detail = FMTABLEFROMNAME(document, detailName, 1);
  TABLELINK *master = masterName ? FMTABLEFROMNAME(document, masterName, 1) : nullptr;
  if (!detail) return FMERR_BADTABLE;
  if (c == 0 || (d == 0 && !indexName)) {
    uint16_t e = FMunlinkDetail(document, master, detail);
    if (!e) FMDIRTYDESIGN(document);
    return e;
  }
  if (!master || master == detail) return FMERR_BADTABLE;
  if (uint16_t e = loadFieldInfo(master, detail)) return e;
  INDEXLIST *list = nullptr;
  if (uint16_t e = FMindexList(detail, &list)) return e;
  uint16_t result = 0;
  const INDEXINFO *chosen = nullptr;
  if (!list->count) {
    result = FMERR_NOKEYFIELD;
  } else {
    if (indexName) {
      chosen = FMfindIndexByName(list, indexName);
      if (chosen)
        d = chosen->fldsInKey;
      else
        result = FMERR_NOINDEX;
    }
    // A missing named index falls back to the index of the named detail
    // fields; without such names nothing is tied.
    if (!chosen && !(indexName && !d)) chosen = FMfindIndexByFields(list, detailFields, d);
    bool usable = chosen && (c <= chosen->fldsInKey || (chosen->expIdx && c <= 1));
    if (!usable) {
      if (!result) result = FMERR_BADFIELD;
      chosen = nullptr;
    } else {
      result = 0; // the tie is made on the index found
    }
  }
  if (chosen) {
    if (chosen->expIdx) d = 1;
    Pairs p;
    p.masterFields = static_cast<uint16_t *>(SrvAlloc(c * sizeof(uint16_t)));
    p.detailFields = static_cast<uint16_t *>(SrvAlloc((d ? d : 1) * sizeof(uint16_t)));
    if (!p.masterFields || !p.detailFields) {
      result = FMERR_NOMEM;
    } else {
      std::memset(p.masterFields, 0, c * sizeof(uint16_t));
      std::memset(p.detailFields, 0, (d ? d : 1) * sizeof(uint16_t));
      INDEXINFO saved = detail->index;
      uint16_t savedKeys = detail->keyCount;
      detail->index = *chosen;
      detail->keyCount = chosen->fldsInKey;
      result = fillPairs(master, detail, *chosen, masterFields, c, p);
      if (result) {
        detail->index = saved;
        detail->keyCount = savedKeys;
      } else {
        install(document, master, detail, c, p);
      }
    }
  }
  SrvFree(list);
  if (!result) FMDIRTYDESIGN(document);
  return result;
}

FMAPI uint16_t FMTIEDETAIL(TABLELINK *detail, uint16_t count, const char *const *masterFields,
                           const char *const *detailFields, FMTIEFAULT *fault) {
  if (!detail || !detail->master || detail->master == detail) return FMERR_BADTABLE;
  if (!count || count > UINT8_MAX || !masterFields || !detailFields) return FMERR_NOTHING;
  TABLELINK *master = detail->master;
  if (uint16_t e = loadFieldInfo(master, detail)) return e;
  Pairs p;
  p.masterFields = static_cast<uint16_t *>(SrvAlloc(count * sizeof(uint16_t)));
  p.detailFields = static_cast<uint16_t *>(SrvAlloc(count * sizeof(uint16_t)));
  if (!p.masterFields || !p.detailFields) return FMERR_NOMEM;
  FMTIEFAULT missing{};
  if (uint16_t e = namedPairs(master, detail, count, masterFields, detailFields, p, missing)) {
    if (fault) *fault = missing;
    return e;
  }
  installPairs(detail, count, p);
  return 0;
}

} // extern "C"
