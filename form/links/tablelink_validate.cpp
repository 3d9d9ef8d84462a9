// Revalidation of a data model whose tables may have changed since its
// document was saved (or since the host held a table): every field the
// objects, the link fields and the stored filters use is re-found in the
// table as it is now, by its saved name (and, in native tables of level 4
// or more, by its saved number, type and subtype), from the used-field
// block of each link (USEDFIELDS).
//
// Objects learn of a field that moved (notification 22, new number in the
// value word), changed type (20) or is missing (12, NP_GIVEUP: the object
// becomes undefined; the user is told once per field and may cancel the
// load). A link field that cannot be re-found, or a pair of link fields
// of different type or length, unties the detail (LM_LINKBROKEN: it
// becomes an independent root link) after a question; a table that cannot
// be opened ends the validation with FMERR_CANCELLED and the document's
// load-cancelled bit.
//
// Internal results: 31 something was repaired or dropped, 32 nothing to
// check (no used-field block). FMERR_CANCELLED the user cancelled. Questions go
// only to a document with a window; without one the validation is silent
// (nothing asked, repairs made).
#include "datamodel.h"
#include "fmfilter.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"
#include "srv.h"

#include <windows.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : uint16_t { kRepaired = 31, kNothing = 32 };
enum : uint8_t {
  kFieldMoved = NP_FIELDMOVED,
  kFieldRetyped = NP_FIELDRETYPED,
  kLinksRemoved = NP_LINKSREMOVED,
  kAfterRemoval = NP_AFTERREMOVAL
};

uint16_t merge(uint16_t a, uint16_t b) {
  if (a == FMERR_CANCELLED || b == FMERR_CANCELLED) return FMERR_CANCELLED;
  if (a == kRepaired || b == kRepaired) return kRepaired;
  return a ? a : b;
}

bool silent(const FORMMGR *d) { return !d || !d->window; }

// The block's names are in the table's character set when they were saved
// under the driver the table has now (or the block names none).
bool sameLdName(const USEDFIELDS *b, const TABLELINK *l) {
  return !b->ldName[0] || strcasecmp(b->ldName, l->props.ldName) == 0;
}

// OK (1) or Cancel (0) of a validation question.
bool askOk(FORMMGR *d, const std::string &text) {
  HWND owner = reinterpret_cast<HWND>(d->window);
  if (!IsWindow(owner)) owner = nullptr;
  return MessageBox(owner, text.c_str(), nullptr, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

template <class F> uint16_t walkAll(TABLELINK *l, F f) {
  uint16_t result = 0;
  for (; l; l = l->next) {
    result = merge(result, f(l));
    if (result == FMERR_CANCELLED) return result;
    result = merge(result, walkAll(l->oneToOne, f));
    if (result == FMERR_CANCELLED) return result;
    result = merge(result, walkAll(l->oneToMany, f));
    if (result == FMERR_CANCELLED) return result;
  }
  return result;
}

// The saved descriptor of an old field number, or -1.
int blockIndexOf(const USEDFIELDS *b, uint16_t n) {
  if (!b) return -1;
  for (uint16_t i = 0; i < b->count; ++i)
    if (b->descs[i].offset == n) return i;
  return -1;
}

// The language driver the block's names are written in: the one it names
// (got by name once, released with the block), else the link's.
ENGLD blockLd(USEDFIELDS *b, TABLELINK *l) {
  if (!b->ld && b->ldName[0] && !sameLdName(b, l)) {
    ENGLD ld = nullptr;
    if (EngLdByName(b->ldName, &ld) == 0) b->ld = ld;
  }
  return b->ld && !sameLdName(b, l) ? b->ld : l->ld;
}

// The field of a saved descriptor in the link as it is now, or 0.
uint16_t refind(TABLELINK *l, USEDFIELDS *b, const FLDDESC &saved) {
  char name[ENG_NAMELEN];
  TABLELINK *was = b->checked;
  b->checked = l;
  FMblockFieldName(b, saved.name, name);
  b->checked = was;
  uint16_t n = FMFIELDNUMBER(l, name, 1);
  if (!n && b->byNumber) {
    const FLDDESC *d = FMFLDDESC(l, saved.offset);
    if (d && d->type == saved.type && d->subType == saved.subType) n = saved.offset;
  }
  if (n && FMFIELDRIGHTS(l, n) == 2) n = 0;
  return n;
}

bool matchesByNumber(TABLELINK *l) {
  return FMisNativeTable(l) && l->props.tableLevel >= 4 && !(l->linkFlags & TL_QUERY) &&
         !(l->mode & LM_QUERYTEXT) && !(l->flags3 & TL3_REFOUND);
}

void notifyObject(void *object, uint8_t type, uint16_t word) {
  NOTIFYPACKET p{};
  p.type = type;
  p.valueWord = word;
  FOnotify(object, &p);
}

void notifyDocument(FORMMGR *d, uint8_t type, TABLELINK *root) {
  NOTIFYPACKET p{};
  p.type = type;
  p.answer = root;
  FMNOTIFY(d, &p);
}

std::string tableText(const TABLELINK *l) { return l->tableName ? l->tableName : ""; }

// ---- the field pass ---------------------------------------------------------------------------------------

struct FieldPass {
  FORMMGR *doc;
  TABLELINK *link;
  uint16_t result = 0;
};

void checkReference(void *data, void *object, TABLELINK *link, uint16_t field) {
  auto *p = static_cast<FieldPass *>(data);
  TABLELINK *l = p->link;
  if (p->result == FMERR_CANCELLED || !field || (link != l && (!link || link != l->cloneSource))) return;
  USEDFIELDS *b = l->used;
  int i = blockIndexOf(b, field);
  if (i < 0) return; // not saved: left alone
  const FLDDESC &saved = b->descs[i];
  uint16_t now = refind(l, b, saved);
  if (now) {
    if (now != field) notifyObject(object, kFieldMoved, now), p->result = kRepaired;
    const FLDDESC *d = FMFLDDESC(l, now);
    if (d && (d->type != saved.type || d->subType != saved.subType))
      notifyObject(object, kFieldRetyped, now), p->result = kRepaired;
    return;
  }
  if (!silent(p->doc) && !b->told[i]) {
    char ansi[ENG_NAMELEN];
    FMnameToAnsi(blockLd(b, l), saved.name, ansi);
    char text[400];
    std::snprintf(text, sizeof text,
                  "Feld %s in Tabelle %s fehlt. Wenn Sie OK w\xE4hlen sind alle davon abh\xE4ngigen Objekte "
                  "undefiniert.",
                  ansi, tableText(l).c_str());
    if (!askOk(p->doc, text)) {
      p->doc->docFlags2 |= DF2_LOADCANCELLED;
      p->result = FMERR_CANCELLED;
      return;
    }
  }
  b->told[i] = 1;
  notifyObject(object, NP_GIVEUP, 0);
  p->result = kRepaired;
}

// Stored filters follow their fields; a filter of a missing field goes.
uint16_t remapFilters(TABLELINK *l) {
  struct Entry {
    uint16_t count, field;
    std::string text;
  };
  std::vector<Entry> entries;
  FMenumStoredFilters(
      l,
      [](void *v, uint16_t count, uint16_t field, const char *text) {
        static_cast<std::vector<Entry> *>(v)->push_back({count, field, text});
        return 0;
      },
      &entries);
  if (entries.empty()) return 0;
  uint16_t result = 0;
  SrvFree(l->filterRecords);
  l->filterRecords = nullptr;
  l->filterRecordsSize = 0;
  for (const Entry &e : entries) {
    int i = blockIndexOf(l->used, e.field);
    uint16_t now = i < 0 ? e.field : refind(l, l->used, l->used->descs[i]);
    if (now != e.field) result = kRepaired;
    if (now) FMsetStoredFilterText(l, l->props.fieldCount, now, e.text.c_str());
  }
  return result;
}

// A table that does not open stops the validation. Only the user's cancel
// (of the open's questions) ends the document's load for good; another
// failure (a table locked or missing this time) leaves a later open free.
uint16_t stopForOpen(FORMMGR *d, uint16_t e) {
  if (e == FMERR_CANCELLED) d->docFlags2 |= DF2_LOADCANCELLED;
  return FMERR_CANCELLED;
}

uint16_t fieldPassOne(FORMMGR *d, TABLELINK *l, const char *argument) {
  if (l->linkFlags & TL_INTERNAL) return 0;
  if (l->mode & LM_OPENFAILED) return stopForOpen(d, FMERR_TABLESNOTOPENED);
  if (!l->cursor)
    if (uint16_t e = FMOPENTABLE(l, 0)) return stopForOpen(d, e);
  USEDFIELDS *b = l->used;
  if (!b) return kNothing;
  b->checked = l;
  b->argument = argument ? 1 : 0;
  b->byNumber = matchesByNumber(l) ? 1 : 0;
  FieldPass pass{d, l};
  if (argument || !b->byNumber || l->props.restructVersion != b->restructVersion) {
    if (b->told && b->count) std::memset(b->told, 0, b->count);
    FMcollectDataRefs(d, checkReference, &pass);
    l->flags3 &= static_cast<uint16_t>(~TL3_REFOUND);
    FMpurgeDeletedObjects(d);
    if (pass.result == FMERR_CANCELLED) return FMERR_CANCELLED;
  }
  return merge(pass.result, remapFilters(l));
}

// ---- the link-field pass -------------------------------------------------------------------------------------

// A field of a pair re-found in its table; false when it is gone.
bool refindPairField(TABLELINK *in, uint16_t &field) {
  int i = blockIndexOf(in->used, field);
  if (i < 0) return false;
  uint16_t now = refind(in, in->used, in->used->descs[i]);
  if (!now) return false;
  field = now;
  return true;
}

uint16_t breakLink(FORMMGR *d, TABLELINK *l, const std::string &reason, bool ask) {
  if (ask && !silent(d) &&
      !askOk(d, reason + "  Wenn Sie nicht abbrechen, wird die Verbindung aufgehoben.")) {
    d->docFlags2 |= DF2_LOADCANCELLED;
    return FMERR_CANCELLED;
  }
  l->mode |= LM_LINKBROKEN;
  return kRepaired;
}

uint16_t linkPassOne(FORMMGR *d, TABLELINK *l, bool ask) {
  TABLELINK *m = l->master;
  if (!m) return 0;
  if (m->used) m->used->checked = m;
  if (l->mode & LM_TABLEMISSING) return kRepaired;
  if (!l->cursor)
    if (uint16_t e = FMOPENTABLE(l, 0)) return stopForOpen(d, e);
  if (!m->used || !l->used) return kNothing;
  if (!l->masterFields || !l->detailFields) return 0;
  for (uint8_t i = 0; i < l->pairCount; ++i) {
    uint16_t &mf = l->masterFields[i], &df = l->detailFields[i];
    if (!mf || !df) continue;
    if (blockIndexOf(m->used, mf) < 0 || blockIndexOf(l->used, df) < 0) {
      l->mode |= LM_TABLEMISSING;
      return kRepaired;
    }
    for (auto [in, field] : {std::pair<TABLELINK *, uint16_t *>{m, &mf}, {l, &df}}) {
      std::string saved = in->used->descs[blockIndexOf(in->used, *field)].name;
      if (refindPairField(in, *field)) continue;
      char text[300];
      std::snprintf(text, sizeof text, "Verbindung bezieht sich auf Feld %s. Feld %s in %s nicht gefunden.",
                    saved.c_str(), saved.c_str(), tableText(in).c_str());
      return breakLink(d, l, text, ask);
    }
    const FLDDESC *a = FMFLDDESC(m, mf), *b = FMFLDDESC(l, df);
    if (!a || !b || a->type != b->type || a->length != b->length) {
      char text[300];
      std::snprintf(text, sizeof text,
                    "Verbindungsfelder %s : %s und %s : %s haben nicht mehr denselben Typ.",
                    tableText(m).c_str(), a ? a->name : "", tableText(l).c_str(), b ? b->name : "");
      return breakLink(d, l, text, ask);
    }
  }
  return 0;
}

uint16_t linkPass(FORMMGR *d, TABLELINK *l, bool ask) {
  uint16_t result = 0;
  for (; l; l = l->next) {
    result = merge(result, linkPassOne(d, l, ask));
    if (result == FMERR_CANCELLED) return result;
    result = merge(result, linkPass(d, l->oneToOne, ask));
    if (result == FMERR_CANCELLED) return result;
    result = merge(result, linkPass(d, l->oneToMany, ask));
    if (result == FMERR_CANCELLED) return result;
  }
  return result;
}

// ---- repair -------------------------------------------------------------------------------------------------

void makeRoot(TABLELINK *l) {
  l->master = nullptr;
  l->linkFlags &= static_cast<uint16_t>(~(TL_ONETOONE | TL_ONETOMANY));
  if (!(l->mode & LM_SHARED)) {
    SrvFree(l->masterFields);
    SrvFree(l->detailFields);
  }
  l->masterFields = l->detailFields = nullptr;
  l->pairCount = 0;
  l->mode &= static_cast<uint16_t>(~LM_LINKBROKEN);
}

void appendRoot(TABLELINK **root, TABLELINK *l) {
  TABLELINK **tail = root;
  while (*tail) tail = &(*tail)->next;
  l->next = nullptr;
  *tail = l;
}

// Takes broken and missing links out of the list at head; their details
// (and untied links) go to the root chain, missing tables to `removed`.
void repairList(TABLELINK **root, TABLELINK **head, std::vector<TABLELINK *> &removed) {
  for (TABLELINK **at = head; *at;) {
    TABLELINK *l = *at;
    if (l->mode & (LM_LINKBROKEN | LM_TABLEMISSING)) {
      *at = l->next;
      l->next = nullptr;
      if (l->mode & LM_TABLEMISSING) {
        for (TABLELINK **list : {&l->oneToOne, &l->oneToMany}) {
          while (TABLELINK *c = *list) {
            *list = c->next;
            makeRoot(c);
            appendRoot(root, c);
          }
        }
        l->master = nullptr;
        removed.push_back(l);
      } else {
        makeRoot(l);
        appendRoot(root, l);
      }
      continue;
    }
    repairList(root, &l->oneToOne, removed);
    repairList(root, &l->oneToMany, removed);
    at = &l->next;
  }
}

uint16_t repair(FORMMGR *d, bool reopen) {
  std::vector<TABLELINK *> removed;
  if (d->dataModel) d->dataModel->mode &= static_cast<uint16_t>(~LM_LINKBROKEN);
  for (TABLELINK *r = d->dataModel; r; r = r->next)
    if (!r->master) r->mode &= static_cast<uint16_t>(~LM_LINKBROKEN);
  repairList(&d->dataModel, &d->dataModel, removed);
  for (TABLELINK *r = d->dataModel; r; r = r->next)
    if (r->master || r->pairCount) makeRoot(r);
  notifyDocument(d, kLinksRemoved, d->dataModel);
  for (TABLELINK *l : removed) FMFREETABLELINK(l);
  FMNUMBERTABLELINKS(d->dataModel, d, 0);
  uint16_t e = 0;
  if (reopen && !(d->docFlags & DF_DESIGNMODE)) {
    FMCLOSEALLTABLES(d);
    d->heldFlags &= static_cast<uint16_t>(~RF_HELD);
    e = FMOPENALLTABLES(d);
  }
  notifyDocument(d, kAfterRemoval, d->dataModel);
  return e;
}

// Marks the fields a link's details use as their master fields.
void markMasterFieldsOfDetails(TABLELINK *l, std::vector<uint8_t> &map) {
  for (TABLELINK *list : {l->oneToOne, l->oneToMany})
    for (TABLELINK *c = list; c; c = c->next)
      for (uint8_t i = 0; i < c->pairCount; ++i) {
        uint16_t f = c->masterFields ? c->masterFields[i] : 0;
        if (f >= 1 && f <= map.size()) map[f - 1] = 1;
      }
}

} // namespace

// The field of a saved descriptor of the link's used-field block in the
// table as it is now, or 0 (fmfilter.h).
extern "C" uint16_t FMrefindSavedField(TABLELINK *link, const FLDDESC *saved) {
  return link && link->used && saved ? refind(link, link->used, *saved) : 0;
}

extern "C" {

uint16_t FMblockFieldName(USEDFIELDS *block, const char *name, char *out) {
  if (out) out[0] = 0;
  if (!block || !block->checked || !name || !out) return FMERR_NOTHING;
  TABLELINK *l = block->checked;
  ENGLD from = blockLd(block, l);
  size_t len = strnlen(name, ENG_NAMELEN - 1);
  std::memcpy(out, name, len);
  out[len] = 0;
  if (from != l->ld && from && len) {
    // Through the ANSI set into the table's character set.
    EngNativeToAnsi(from, out, out, static_cast<uint32_t>(len), nullptr);
    if (l->ld) EngAnsiToNative(l->ld, out, out, static_cast<uint32_t>(std::strlen(out)), nullptr);
  }
  return 0;
}

uint16_t FMbuildUsedFields(FORMMGR *document, TABLELINK *link) {
  if (!link) return FMERR_NOTHING;
  if (link->used) return 0;
  if (!document || !FMisLinkInTree(document->dataModel, link) || !(link->mode & LM_INFOLOADED) ||
      !link->fields)
    return FMERR_NOTHING;
  std::vector<uint8_t> map(link->props.fieldCount, 0);
  auto mark = [&map](uint16_t f) {
    if (f >= 1 && f <= map.size()) map[f - 1] = 1;
  };
  struct Ctx {
    TABLELINK *link;
    std::vector<uint8_t> *map;
  } ctx{link, &map};
  FMcollectDataRefs(
      document,
      [](void *c, void *, TABLELINK *l, uint16_t f) {
        auto *x = static_cast<Ctx *>(c);
        if ((l == x->link || (l && l == x->link->cloneSource)) && f >= 1 && f <= x->map->size())
          (*x->map)[f - 1] = 1;
      },
      &ctx);
  if (link->master)
    for (uint8_t i = 0; i < link->pairCount; ++i) mark(link->detailFields ? link->detailFields[i] : 0);
  markMasterFieldsOfDetails(link, map);
  FMenumStoredFilters(
      link,
      [](void *m, uint16_t, uint16_t f, const char *) {
        auto *v = static_cast<std::vector<uint8_t> *>(m);
        if (f >= 1 && f <= v->size()) (*v)[f - 1] = 1;
        return 0;
      },
      &map);
  uint16_t count = 0;
  for (uint8_t b : map) count = static_cast<uint16_t>(count + b);
  auto *u = static_cast<USEDFIELDS *>(SrvAlloc(sizeof(USEDFIELDS)));
  if (!u) return FMERR_NOMEM;
  std::memset(u, 0, sizeof *u);
  u->descs = static_cast<FLDDESC *>(SrvAlloc(sizeof(FLDDESC) * (count ? count : 1)));
  u->told = static_cast<uint8_t *>(SrvAlloc(count ? count : 1));
  if (!u->descs || !u->told) {
    FMfreeUsedFields(u);
    return FMERR_NOMEM;
  }
  u->restructVersion = link->props.restructVersion;
  for (uint16_t i = 0; i < map.size(); ++i)
    if (map[i]) {
      u->descs[u->count] = link->fields[i];
      u->descs[u->count].offset = static_cast<uint16_t>(i + 1);
      u->told[u->count++] = 0;
    }
  std::snprintf(u->ldName, sizeof u->ldName, "%s", link->props.ldName);
  link->used = u;
  return 0;
}

uint16_t FMbuildAllUsedFields(FORMMGR *document) {
  if (!document) return FMERR_NOTHING;
  return walkAll(document->dataModel, [document](TABLELINK *l) -> uint16_t {
    if (l->used || (l->mode & LM_SHARED)) return 0;
    return FMbuildUsedFields(document, l);
  });
}

uint16_t FMdropTableInfo(TABLELINK *link) {
  if (!link) return FMERR_NOTHING;
  FORMMGR *d = link->document;
  uint16_t e = d ? FMbuildUsedFields(d, link) : uint16_t{FMERR_NOTHING};
  if (d) d->heldFlags |= RF_HELD; // the next open re-finds the fields in the table as it is
  // The link and its details close; its siblings stay open.
  TABLELINK *next = link->next;
  link->next = nullptr;
  FMCLOSETABLE(link);
  link->next = next;
  if (!(link->mode & LM_SHARED)) {
    SrvFree(link->fields);
    SrvFree(link->nameList);
    FMfreeVchkDescs(link);
  }
  link->fields = nullptr;
  link->nameList = nullptr;
  SrvFree(link->record);
  link->record = nullptr;
  link->mode &= static_cast<uint16_t>(~LM_INFOLOADED);
  return e == FMERR_NOTHING ? 0 : e;
}

uint16_t FMcheckPastedLinks(FORMMGR *document) {
  if (!document) return FMERR_NOTHING;
  // No questions after a paste: the document is asked as one without a window.
  uintptr_t window = document->window;
  document->window = 0;
  uint16_t fields =
      walkAll(document->dataModel, [document](TABLELINK *l) { return fieldPassOne(document, l, nullptr); });
  document->window = window;
  if (fields == kRepaired) repair(document, false);
  return FMOPENALLTABLES(document);
}

uint16_t FMvalidateDataModel(FORMMGR *document, const char *argument) {
  if (!document) return FMERR_NOTHING;
  uint16_t fields = walkAll(document->dataModel, [document, argument](TABLELINK *l) {
    return fieldPassOne(document, l, argument);
  });
  uint16_t result = fields == FMERR_CANCELLED ? fields : 0;
  if (!result) {
    uint16_t links = linkPass(document, document->dataModel, true);
    if (links == FMERR_CANCELLED)
      result = links;
    else if (fields == kRepaired || links == kRepaired)
      result = repair(document, true);
  }
  FMfreeUsedFieldBlocks(document->dataModel);
  return result;
}

} // extern "C"
