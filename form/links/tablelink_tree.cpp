// The tree of table links: creating and freeing links, hanging them under
// masters and taking them out, numbering the model into the document's
// link array, relations between links, the record-state change that passes
// on to the links below, and cloning (deep copies that own every buffer,
// shallow ones that share their source's).
//
// Allocation failures give null links; every walk accepts null. Freeing a
// link frees its details and following siblings after closing its table;
// a shallow clone (LM_SHARED) frees none of the buffers it shares and must
// be freed before its source. A database handle is reference-counted by
// the runtime (SrvCloseDatabase per holder): a clone that copied it closes
// its own share only, never its source's.
#include "tablelink.h"
#include "fmfilter.h"

#include "cvwform.h"
#include "datamodel.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmsummary.h"
#include "srv.h"

#include <cstring>

namespace {

char *dupText(const char *s) { return s ? SrvStrDup(s) : nullptr; }

// A null source or a zero count gives null, the same answer as a failed allocation, so a caller
// that needs to know which must look at the source again, as the end of cloneOwnedBuffers does.
template <class T> T *dupBlock(const T *src, size_t count) {
  if (!src || !count) return nullptr;
  auto *p = static_cast<T *>(SrvAlloc(sizeof(T) * count));
  if (p) std::memcpy(p, src, sizeof(T) * count);
  return p;
}

// The end of a list whose first link is *head.
TABLELINK **listTail(TABLELINK **head) {
  while (*head) head = &(*head)->next;
  return head;
}

// The pointers are not cleared, so the link struct itself must be freed without using them again.
// The scroll cache and the database are not handled here: FMFREETABLELINK deals with them for
// shared links as well.
void freeOwned(TABLELINK *l) {
  SrvFree(l->tableName);
  SrvFree(l->fullName);
  SrvFree(l->monikerText);
  SrvFree(l->masterFields);
  SrvFree(l->detailFields);
  SrvFree(l->usedMap);
  SrvFree(l->fields);
  FMfreeVchkDescs(l);
  SrvFree(l->rangeTexts);
  SrvFree(l->queryText);
  FMfreeUsedFields(l->used);
  SrvFree(l->masterExpr);
  SrvFree(l->firstBookmark);
  SrvFree(l->lastBookmark);
  SrvFree(l->regionBookmark);
  SrvFree(l->nameList);
  SrvFree(l->homeTableName);
  SrvFree(l->record);
  SrvFree(l->filterRecords);
  FLFREEFILTERSTRUCT(l->filter);
}

// Preorder: a link, its one-to-one details, its one-to-many details, then its next sibling. n is
// the last number given, and the result is the new last number. For a root A with one-to-one B,
// one-to-many C and sibling D this gives 1, 2, 3, 4, stored at array[0] to array[3]. With a null
// array the links are numbered and counted only. A shared link ends the list it stands in.
uint16_t numberTree(TABLELINK *l, uint16_t n, TABLELINK **array) {
  for (; l && !(l->mode & LM_SHARED); l = l->next) {
    l->number = ++n;
    if (array) array[n - 1] = l;
    n = numberTree(l->oneToOne, n, array);
    n = numberTree(l->oneToMany, n, array);
  }
  return n;
}

// Goes through shared links too, which numberTree does not number, so they are left at 0 and not
// at a number from an earlier model.
void clearNumbers(TABLELINK *l) {
  for (; l; l = l->next) {
    l->number = 0;
    clearNumbers(l->oneToOne);
    clearNumbers(l->oneToMany);
  }
}

// Marks one field in a link's used-field map.
void markUsed(TABLELINK *l, uint16_t field) {
  // Field numbers start at 1 and the map at 0: with a field count of 5, fields 1 to 5 go to bytes
  // 0 to 4. Field 0, which markLinkFields passes when a field list is absent, is ignored, and so
  // is a link without a map.
  if (l && l->usedMap && field >= 1 && field <= l->props.fieldCount) l->usedMap[field - 1] = 1;
}

// One byte per field. The old map is freed first, as the field count may have changed since; a
// link with no fields gets a null map, which markUsed accepts.
void buildUsedMaps(TABLELINK *l) {
  for (; l && !(l->mode & LM_SHARED); l = l->next) {
    SrvFree(l->usedMap);
    l->usedMap = l->props.fieldCount ? static_cast<uint8_t *>(SrvAlloc(l->props.fieldCount)) : nullptr;
    buildUsedMaps(l->oneToOne);
    buildUsedMaps(l->oneToMany);
  }
}

// The fields that tie a detail to its master count as used on both sides, even if no object shows
// them. The master's map is written from the detail's turn, so the maps of the whole tree must
// exist before this walk starts.
void markLinkFields(TABLELINK *l) {
  for (; l && !(l->mode & LM_SHARED); l = l->next) {
    if (l->master)
      for (uint8_t i = 0; i < l->pairCount; ++i) {
        markUsed(l, l->detailFields ? l->detailFields[i] : 0);
        markUsed(l->master, l->masterFields ? l->masterFields[i] : 0);
      }
    markLinkFields(l->oneToOne);
    markLinkFields(l->oneToMany);
  }
}

TABLELINK *findNumber(TABLELINK *l, uint16_t number) {
  for (; l; l = l->next) {
    if (l->number == number) return l;
    if (TABLELINK *f = findNumber(l->oneToOne, number)) return f;
    if (TABLELINK *f = findNumber(l->oneToMany, number)) return f;
  }
  return nullptr;
}

void propagateState(TABLELINK *l, uint16_t set, uint16_t clear);

// Bits in clear win over the same bits in set, because they are masked off last. The lock test
// wants set to be exactly RS_BOF: with a further bit in set, the state of a locked record changes
// as well.
void applyState(TABLELINK *l, uint16_t set, uint16_t clear) {
  if ((l->state & (RS_LOCKED | RS_SNAPSHOT)) == RS_LOCKED && set == RS_BOF) {
    // A locked record stays where it is.
  } else {
    l->state = static_cast<uint16_t>((l->state | set) & ~clear);
  }
  // Row numbers and counts kept from the earlier position no longer hold, so they return to the -1
  // that FMNEWTABLELINK starts with. The scroll cache and its flag go together, so that the flag
  // does not announce a freed block.
  if (set & RS_BOF) {
    l->state &= uint16_t(~(RS_EOF | RS_ATSTART | RS_WINDOWSET | RS_NOREC));
    l->currentRow = -1;
    l->reposition = -1;
    l->cachedCount = l->cachedPos = -1;
    if (l->flags2 & TL2_SCROLLCACHE) {
      SrvFree(l->scrollCache);
      l->scrollCache = nullptr;
      l->flags2 &= ~TL2_SCROLLCACHE;
    }
  }
  // The details get the same set and clear, down to the lowest level. The siblings of l are not
  // touched here; propagateState walks them for the lists below.
  propagateState(l->oneToOne, set, clear);
  propagateState(l->oneToMany, set, clear);
}

void propagateState(TABLELINK *l, uint16_t set, uint16_t clear) {
  for (; l; l = l->next) applyState(l, set, clear);
}

// The clone comes in as a plain struct copy whose pointers still name the source's buffers; each
// is replaced by a block of the clone's own. False means that an allocation failed, and cloneOne
// then gives up the clone.
bool cloneOwnedBuffers(TABLELINK *c, const TABLELINK *s) {
  c->tableName = dupText(s->tableName);
  c->fullName = dupText(s->fullName);
  c->monikerText = dupText(s->monikerText);
  c->masterFields = dupBlock(s->masterFields, s->pairCount);
  c->detailFields = dupBlock(s->detailFields, s->pairCount);
  c->fields = s->fields ? dupBlock(s->fields, s->props.fieldCount) : nullptr;
  c->rangeTexts = dupBlock(s->rangeTexts, s->rangeLength);
  c->masterExpr = dupText(s->masterExpr);
  c->queryText = dupText(s->queryText);
  c->filterRecords = dupBlock(s->filterRecords, s->filterRecordsSize);
  if (s->used) {
    // The used fields go along (a new flag array; the driver object is got anew by name).
    c->used = static_cast<USEDFIELDS *>(SrvAlloc(sizeof(USEDFIELDS)));
    if (!c->used) return false;
    *c->used = *s->used;
    // FMfreeUsedFields releases ld, so a copied pointer would be released once for the source and
    // once for the clone.
    c->used->ld = nullptr;
    c->used->checked = nullptr;
    c->used->descs = s->used->count ? dupBlock(s->used->descs, s->used->count) : nullptr;
    // At least one byte is asked for, so that a null result means failure even when the count is
    // 0.
    c->used->told = static_cast<uint8_t *>(SrvAlloc(s->used->count ? s->used->count : 1));
    if (c->used->told) std::memset(c->used->told, 0, s->used->count);
    if ((s->used->count && !c->used->descs) || !c->used->told) return false;
  }
  c->vchks = nullptr;
  if (s->vchks && s->vchkSlots) {
    c->vchks = static_cast<VCHKDESC **>(SrvAlloc(sizeof(VCHKDESC *) * s->vchkSlots));
    if (!c->vchks) return false;
    for (uint16_t i = 0; i < s->vchkSlots; ++i)
      if (s->vchks[i] && !(c->vchks[i] = dupBlock(s->vchks[i], 1))) return false;
  }
  // A null copy counts as a failure only where the source had something to copy: masterFields with
  // a pair count of 0 gives null and still passes.
  return (!s->tableName || c->tableName) && (!s->fullName || c->fullName) &&
         (!s->monikerText || c->monikerText) && (!s->masterFields || !s->pairCount || c->masterFields) &&
         (!s->detailFields || !s->pairCount || c->detailFields) &&
         (!s->fields || !s->props.fieldCount || c->fields) &&
         (!s->rangeTexts || !s->rangeLength || c->rangeTexts) && (!s->masterExpr || c->masterExpr) &&
         (!s->queryText || c->queryText) && (!s->filterRecords || !s->filterRecordsSize || c->filterRecords);
}

// One link of a clone (steps 1-8); its details and siblings are the caller's.
TABLELINK *cloneOne(TABLELINK *src, TABLELINK *master, uint16_t options) {
  // Only the memory of the new link matters, since the struct copy overwrites its starting values.
  // Whatever the clone must not take from the source therefore has to be reset below; a pointer
  // field added to TABLELINK needs a decision here too.
  TABLELINK *c = FMNEWTABLELINK(nullptr);
  if (!c) return nullptr;
  *c = *src;
  if (options & CL_NODOCUMENT) c->document = nullptr;
  c->cloneSource = src;
  c->state &= static_cast<uint16_t>(~(RS_LOCKED | RS_INSERTING));
  c->mode &= 0x727F;
  c->flags3 &= static_cast<uint16_t>(~(TL3_LDBYNAME | TL3_BORROWEDDB));
  // Read-only comes from the option, from the source, or from a document with RF_LANGEVENTS whose
  // source link has open mode 1. A clone without a document drops the last two reasons: only
  // CL_READONLY itself makes it read-only, even if its source is.
  bool readOnly = (options & CL_READONLY) || (src->linkFlags & TL_READONLY) ||
                  (src->document && (src->document->runFlags & RF_LANGEVENTS) && src->props.openMode == 1);
  if ((options & CL_NODOCUMENT) && !(options & CL_READONLY)) readOnly = false;
  if (readOnly) {
    c->linkFlags |= TL_READONLY;
    c->flags2 |= TL2_READONLY;
  } else {
    c->linkFlags &= static_cast<uint16_t>(~TL_READONLY);
  }
  // With the copied tree pointers left in, freeing the clone would walk on into the source's
  // siblings and details and free those.
  c->next = c->master = c->oneToOne = c->oneToMany = nullptr;
  c->database = 0;
  c->cursor = nullptr;
  c->summaries = nullptr;
  c->summaryCount = 0;
  c->usedMap = nullptr;
  c->record = c->scrollCache = nullptr;
  c->firstBookmark = c->lastBookmark = nullptr;
  c->used = nullptr;
  c->nameList = nullptr;
  c->homeTableName = nullptr;
  c->executor = nullptr;
  c->ld = nullptr;
  c->regionBookmark = nullptr;
  c->filter = nullptr; // filters are copied by the filter layer
  if (options & CL_DEEP) {
    // A shared source can be cloned deep: the copy owns its buffers, and without the bit
    // FMFREETABLELINK frees them through freeOwned.
    c->mode &= static_cast<uint16_t>(~LM_SHARED);
    if (!cloneOwnedBuffers(c, src)) {
      freeOwned(c);
      SrvFree(c);
      return nullptr;
    }
  } else {
    // The bit makes FMFREETABLELINK leave the text and field buffers alone, as they are still the
    // source's, and makes walks such as numberTree stop at this link.
    c->mode |= LM_SHARED;
    c->query = src->query; // shared: freed by the source only
  }
  if (options & CL_DEEP) c->query = 0; // a deep clone runs its own query
  // The record buffer and the database go along only when both bits are given. The buffer is the
  // clone's own, sized by the source's record, and is freed with the clone even when the clone is
  // shared.
  if ((options & (CL_BUFFER | CL_CURSOR)) == (CL_BUFFER | CL_CURSOR)) {
    c->record = src->props.recordSize ? SrvAlloc(src->props.recordSize) : nullptr;
    c->database = src->database;
    c->flags3 |= TL3_BORROWEDDB; // the source's database: never closed by the clone
  }
  if (options & CL_CURSOR) {
    // A source without an open cursor fails the clone. The clone is not yet in any list at this
    // point, so it can be freed without leaving a pointer to it in a master.
    if (!src->cursor ||
        EngCloneCursor(src->cursor, readOnly ? 1 : 0, (options & 0x0004) ? 1 : 0, &c->cursor) != 0) {
      c->cursor = nullptr;
      FMFREETABLELINK(c);
      return nullptr;
    }
    // The props copied from the source are replaced by those of the clone's own cursor.
    EngGetCurProps(c->cursor, &c->props);
  }
  FMloadLinkLd(c);
  // The relation to the master is taken from the source's flags. A source with neither flag ends
  // up as a last sibling of master, with a null master of its own. Links are added at the end, so
  // clones keep the order of their sources.
  if (master) { FMADDTABLELINK(c, master, src->linkFlags & (TL_ONETOONE | TL_ONETOMANY)); }
  return c;
}

TABLELINK *cloneList(TABLELINK *src, TABLELINK *master, uint16_t options, TABLELINK *origin);

// A link with the details and siblings the options ask for.
TABLELINK *cloneTree(TABLELINK *src, TABLELINK *master, uint16_t options, TABLELINK *origin) {
  TABLELINK *c = cloneOne(src, master, options);
  if (!c) return nullptr;
  // CL_DETAILS takes both kinds of details, CL_ONETOONE only the first. CL_SIBLINGS is added for
  // the lists below so that each is cloned whole, even when the caller asked for a single link at
  // the top.
  if (options & (CL_ONETOONE | CL_DETAILS)) {
    if (src->oneToOne && !cloneList(src->oneToOne, c, options | CL_SIBLINGS, origin)) {
      FMFREETABLELINK(c);
      return nullptr;
    }
    if ((options & CL_DETAILS) && src->oneToMany &&
        !cloneList(src->oneToMany, c, options | CL_SIBLINGS, origin)) {
      FMFREETABLELINK(c);
      return nullptr;
    }
  }
  return c;
}

// The links of a list from src on; details are hung under master.
TABLELINK *cloneList(TABLELINK *src, TABLELINK *master, uint16_t options, TABLELINK *origin) {
  TABLELINK *first = nullptr, *last = nullptr;
  for (TABLELINK *s = src; s; s = s->next) {
    if (s != src) {
      uint16_t mask = (options & (CL_DETAILS | CL_SIBLINGS)) ? 0x0006 : 0x0002;
      bool take = (options & CL_SIBLINGS) || ((options & (CL_ONETOONE | CL_DETAILS)) &&
                                              s->cloneSource != origin && (s->linkFlags & mask));
      if (!take) break;
    }
    TABLELINK *c = cloneTree(s, master, options, origin);
    if (!c) {
      // Without a master nothing else holds the links cloned so far, so they are freed here.
      if (!master) FMFREETABLELINK(first);
      return nullptr;
    }
    // Only a list without a master is chained here. Under a master cloneOne has already hung the
    // link, and first merely tells the caller that the list was cloned.
    if (!master) {
      if (last)
        last->next = c;
      else
        first = c;
      last = c;
    } else if (!first) {
      first = c;
    }
  }
  return first;
}

} // namespace

extern "C" {

// A null name gives a link without a name, and a name longer than TL_NAMEMAX is cut. The struct is
// zeroed so that every pointer starts as null, which the freeing code relies on for links that
// were never opened.
TABLELINK *FMNEWTABLELINK(const char *name) {
  auto *l = static_cast<TABLELINK *>(SrvAlloc(sizeof(TABLELINK)));
  if (!l) return nullptr;
  std::memset(l, 0, sizeof *l);
  if (name) {
    size_t n = std::strlen(name);
    if (n > TL_NAMEMAX) n = TL_NAMEMAX;
    l->tableName = static_cast<char *>(SrvAlloc(n + 1));
    if (!l->tableName) {
      SrvFree(l);
      return nullptr;
    }
    std::memcpy(l->tableName, name, n);
    l->tableName[n] = 0;
  }
  l->rowCount = 1;
  l->recWords[0] = 1;
  l->recWords[1] = 0;
  l->currentRow = -1;
  l->cachedCount = l->cachedPos = -1;
  l->linkFlags = TL_KEYPUT;
  return l;
}

TABLELINK *FMCREATETABLELINK(SRVSESSION *session, const char *name) {
  TABLELINK *l = FMNEWTABLELINK(name);
  if (!l) return nullptr;
  l->session = session;
  // The server check needs both a session and a name; without either the link counts as not on a
  // server.
  if (session && name && SrvIsServerTableName(session, name)) l->mode |= LM_SERVER;
  return l;
}

// Siblings are freed by the loop and details by recursion, so next is read before the link goes.
// To free one link out of a list, take it out and clear its next first, as FMdropSharedLinks does.
uint16_t FMFREETABLELINK(TABLELINK *link) {
  while (link) {
    TABLELINK *next = link->next;
    FMCLOSETABLE(link);
    FMFREETABLELINK(link->oneToOne);
    FMFREETABLELINK(link->oneToMany);
    if (!(link->mode & LM_SHARED))
      freeOwned(link);
    else
      SrvFree(link->record);
    SrvFree(link->scrollCache);
    FMsumFreeList(link); // the summaries kept on the link go with it
    if (link->database && !(link->flags3 & TL3_BORROWEDDB)) {
      SrvCloseDatabase(link->session, link->database);
      EngCloseDatabase(&link->database);
    }
    SrvFree(link);
    link = next;
  }
  return 0;
}

// Cutting next hangs this one link with its details; FMADDTABLESUBTREE takes the siblings after it
// along. A link still in another list must be taken out of it beforehand, or the rest of that list
// is cut off.
void FMADDTABLELINK(TABLELINK *link, TABLELINK *where, uint16_t kind) {
  if (!link || !where) return;
  link->next = nullptr;
  FMADDTABLESUBTREE(link, where, kind);
}

// One-to-one is tested first and wins if both bits are given. With neither bit the link becomes a
// last sibling of where and has no master.
void FMADDTABLESUBTREE(TABLELINK *link, TABLELINK *where, uint16_t kind) {
  if (!link || !where) return;
  link->linkFlags &= static_cast<uint16_t>(~(TL_ONETOONE | TL_ONETOMANY));
  TABLELINK *tree = where;
  if (kind & TL_ONETOONE) {
    *listTail(&where->oneToOne) = link;
    link->linkFlags |= TL_ONETOONE;
    link->master = where;
  } else if (kind & TL_ONETOMANY) {
    *listTail(&where->oneToMany) = link;
    link->linkFlags |= TL_ONETOMANY;
    link->master = where;
  } else {
    *listTail(&where->next) = link;
    link->master = nullptr;
  }
  // The siblings that came along already hang in the list through next; they still need the first
  // link's master and relation bits. Their own details keep theirs.
  for (TABLELINK *l = link->next; l; l = l->next) {
    l->master = link->master;
    l->linkFlags = static_cast<uint16_t>((l->linkFlags & ~(TL_ONETOONE | TL_ONETOMANY)) |
                                         (link->linkFlags & (TL_ONETOONE | TL_ONETOMANY)));
  }
  for (TABLELINK *l = link; l; l = l->next) FMmakeUniqueMoniker(tree, l);
}

// The relation bit decides which of the master's lists is searched, so it must match the list the
// link hangs in. rootHolder is used only for a link without a master. The link keeps its details
// and its relation bits; next and master are cleared even if it was not found.
void FMunlinkTableLink(TABLELINK **rootHolder, TABLELINK *link) {
  if (!link) return;
  TABLELINK **head = nullptr;
  if (link->master)
    head = (link->linkFlags & TL_ONETOONE) ? &link->master->oneToOne : &link->master->oneToMany;
  else
    head = rootHolder;
  for (; head && *head; head = &(*head)->next)
    if (*head == link) {
      *head = link->next;
      break;
    }
  link->next = nullptr;
  link->master = nullptr;
}

// The first numbering finds the count, the second fills the array once it has that size, so that
// link number n stands at links[n - 1]. With no links only the count becomes 0, and the array
// stays for the next call to resize.
uint16_t FMNUMBERTABLELINKS(TABLELINK *root, FORMMGR *document, uint16_t markUsed) {
  clearNumbers(root);
  uint16_t count = numberTree(root, 0, nullptr);
  if (document && count) {
    auto **array = static_cast<TABLELINK **>(SrvRealloc(document->links, sizeof(TABLELINK *) * count));
    if (array) {
      document->links = array;
      document->linkCount = count;
      numberTree(root, 0, array);
    }
  } else if (document) {
    document->linkCount = 0;
  }
  // The maps come first, because markUsed passes over a link without one. Then the linking fields
  // are marked, then the fields that objects and stored filters use.
  if (markUsed && document) {
    buildUsedMaps(root);
    markLinkFields(root);
    FMmarkUsedFields(document);
  }
  return count;
}

// Links already in the array keep their numbers: with a count of 3, the new link goes to links[3]
// as number 4 and its first one-to-one detail becomes 5. Unlike numberTree, this takes in shared
// links too. The array is read from the document again for each link, since the recursion may have
// moved it.
void FMappendToLinkArray(FORMMGR *document, TABLELINK *link) {
  if (!document) return;
  for (; link; link = link->next) {
    auto **array = static_cast<TABLELINK **>(
        SrvRealloc(document->links, sizeof(TABLELINK *) * (document->linkCount + 1u)));
    if (!array) return;
    document->links = array;
    array[document->linkCount++] = link;
    link->number = document->linkCount;
    FMappendToLinkArray(document, link->oneToOne);
    FMappendToLinkArray(document, link->oneToMany);
  }
}

// The numbers are set before the objects are told, so they already find the new ones. A non-zero
// answer from the objects becomes FMERR_NOTHING.
uint16_t FMrenumberForDataMode(FORMMGR *document) {
  if (!document) return FMERR_NOTHING;
  FMNUMBERTABLELINKS(document->dataModel, document, 0);
  NOTIFYPACKET p{};
  p.type = NP_MODELRENUMBERED;
  return FOnotify(document, &p) ? FMERR_NOTHING : 0;
}

void FMSETTABLESESSION(FORMMGR *document, TABLELINK *root) {
  if (!document) return;
  // The session is looked up from the host window once and kept in the document, so the recursive
  // calls find it set.
  if (!document->sessionRecord)
    document->sessionRecord = SrvSessionOfWindow(reinterpret_cast<HWND>(document->hostWindow));
  for (TABLELINK *l = root; l; l = l->next) {
    l->session = document->sessionRecord;
    l->document = document;
    FMSETTABLESESSION(document, l->oneToOne);
    FMSETTABLESESSION(document, l->oneToMany);
  }
}

TABLELINK *FMTABLEFROMID(FORMMGR *document, uint16_t number) {
  // Number 0 is refused because links left out of the numbering hold 0, and the search would
  // return the first of them.
  if (!document || !number) return nullptr;
  return findNumber(document->dataModel, number);
}

// Only addresses are compared and link is never read, so a link from another model can be asked
// about. A null link gives 0.
int FMisLinkInTree(TABLELINK *root, TABLELINK *link) {
  for (TABLELINK *l = root; l; l = l->next)
    if (l == link || FMisLinkInTree(l->oneToOne, link) || FMisLinkInTree(l->oneToMany, link)) return 1;
  return 0;
}

// Climbs from link to ancestor: 0 means not below it, 1 that each step is one-to-one, 2 that at
// least one step is one-to-many. With C one-to-one under B and B one-to-many under A, C to B gives
// 1, C to A gives 2 and A to C gives 0.
uint16_t FMlinkRelation(TABLELINK *link, TABLELINK *ancestor) {
  if (!link || !ancestor || link == ancestor) return 0;
  uint16_t rel = 1;
  for (TABLELINK *l = link; l && l != ancestor; l = l->master) {
    if (!l->master) return 0;
    if (l->linkFlags & TL_ONETOMANY) rel = 2;
  }
  return rel;
}

int FMsameVtuple(TABLELINK *a, TABLELINK *b) { return a && b && FOlinkTop(a) == FOlinkTop(b); }

// level is the level of the root list. One-to-one details share their master's level and
// one-to-many details are one deeper, up to 3: starting at 1, a chain of one-to-many links gives
// 1, 2, 3, 3. As 0 means not found, the starting level must not be 0.
uint16_t FMlinkNestingLevel(TABLELINK *link, TABLELINK *root, uint16_t level) {
  for (TABLELINK *l = root; l; l = l->next) {
    if (l == link) return level;
    if (uint16_t n = FMlinkNestingLevel(link, l->oneToOne, level)) return n;
    if (uint16_t n = FMlinkNestingLevel(link, l->oneToMany, level < 3 ? level + 1 : 3)) return n;
  }
  return 0;
}

TABLELINK *FMlinkMaster(TABLELINK *link) { return link ? link->master : nullptr; }
TABLELINK *FMlinkNextSibling(TABLELINK *link) { return link ? link->next : nullptr; }
TABLELINK *FMlinkFirstOneToOne(TABLELINK *link) { return link ? link->oneToOne : nullptr; }
TABLELINK *FMlinkFirstOneToMany(TABLELINK *link) { return link ? link->oneToMany : nullptr; }
void *FMlinkBoundRegion(TABLELINK *link) { return link ? link->boundRegion : nullptr; }
void FMsetLinkBoundRegion(TABLELINK *link, void *region) {
  if (link) link->boundRegion = region;
}
uint16_t FMtableFlags(TABLELINK *link) { return link ? link->linkFlags : 0; }
// Replaces the whole word, including the relation bits by which FMunlinkTableLink and
// FMlinkRelation work, so callers should start from the flags FMtableFlags gives.
void FMsetTableFlags(TABLELINK *link, uint16_t flags) {
  if (link) link->linkFlags = flags;
}

// The list ends after n words or at its first 0. In 5, 7, 0, 9 the value 7 is found and 9 is not;
// the value 0 is found, as the comparison comes before the end test.
int FMwordInList(uint16_t value, const uint16_t *list, uint16_t n) {
  for (uint16_t i = 0; list && i < n; ++i) {
    if (list[i] == value) return 1;
    if (!list[i]) break;
  }
  return 0;
}

namespace {
// A master is reported before its details. The first non-zero callback result ends the whole walk
// and is handed back, and a missing name is passed as an empty string, not as null.
int enumTables(TABLELINK *l, FMENUMTABLESPROC callback, void *data) {
  for (; l && !(l->mode & LM_SHARED); l = l->next) {
    const char *master = l->master && l->master->tableName ? l->master->tableName : "";
    if (int r = callback(data, l->tableName ? l->tableName : "", master)) return r;
    if (int r = enumTables(l->oneToOne, callback, data)) return r;
    if (int r = enumTables(l->oneToMany, callback, data)) return r;
  }
  return 0;
}
} // namespace

int FMENUMTABLES(FORMMGR *document, FMENUMTABLESPROC callback, void *data) {
  return document && callback ? enumTables(document->dataModel, callback, data) : 0;
}

void FMsetLinkState(TABLELINK *link, uint16_t set, uint16_t clear) {
  if (link) applyState(link, set, clear);
}

TABLELINK *CLONETABLELINK(TABLELINK *link, TABLELINK *master, uint16_t options) {
  if (!link) return nullptr;
  if (options & CL_SIBLINGS) return cloneList(link, master, options, link);
  return cloneTree(link, master, options, link);
}

// With a document given, its link array is rebuilt from the clone's links, but its dataModel is
// not changed here.
TABLELINK *FMCLONETABLELINK(TABLELINK *link, FORMMGR *document) {
  TABLELINK *c = CLONETABLELINK(link, nullptr, CL_MODEL);
  if (c && document) {
    FMSETTABLESESSION(document, c);
    FMNUMBERTABLELINKS(c, document, 0);
  }
  return c;
}

TABLELINK *FMCREATECLONEDCURSOR(TABLELINK *link, uint16_t options) {
  TABLELINK *c = CLONETABLELINK(link, nullptr, options);
  if (!c) return nullptr;
  // The clone is opened only if it has both a buffer and a cursor. The steps depend on each other,
  // so each runs only while there is no error; after one the whole clone is freed, and the caller
  // sees null without the error code.
  if ((options & (CL_BUFFER | CL_CURSOR)) == (CL_BUFFER | CL_CURSOR)) {
    uint16_t e = FMOPENTABLE(c, OT_RECURSE | OT_DATA);
    if (!e && (options & CL_COEDIT)) e = FMbeginCoedit(c);
    if (!e) e = FMtieLinks(c);
    if (!e && (options & CL_REFRESH) && c->document) e = FMbeginRefresh(c->document, c);
    if (e) {
      FMFREETABLELINK(c);
      return nullptr;
    }
  }
  return c;
}

uint16_t FMDELETECLONEDCURSOR(TABLELINK *clone) { return FMFREETABLELINK(clone); }

uint16_t FMCREATETABLELINKFROMCURSOR(uintptr_t window, ENGDB database, ENGCUR cursor, const char *name,
                                     TABLELINK **out) {
  if (!out) return FMERR_NOTHING;
  *out = FMCREATETABLELINK(SrvSessionOfWindow(reinterpret_cast<HWND>(window)), name);
  if (!*out) return FMERR_NOMEM;
  (*out)->database = database;
  (*out)->mode &= static_cast<uint16_t>(~LM_SHARED);
  // If this fails, *out stays set and the caller still has to free the link. FMFREETABLELINK would
  // close the database passed in, whereas FMDESTROYTABLELINK leaves it open.
  return FMGETTABLEINFO(*out, cursor, 0);
}

uint16_t FMDESTROYTABLELINK(TABLELINK *link) {
  if (!link) return 0;
  // The handles are dropped first so that freeing the link does not close them; they stay the
  // caller's. This covers the given link only: its siblings and details are freed with whatever
  // handles they hold.
  link->database = 0;
  link->cursor = nullptr;
  link->query = 0;
  return FMFREETABLELINK(link);
}

void FMdropSharedLinks(FORMMGR *document) {
  if (!document) return;
  struct Walk {
    static void drop(FORMMGR *doc, TABLELINK **head) {
      // Details are handled before their link. A shared link is taken out with next cleared, so
      // that freeing it spares the siblings after it; head stays where it is then, as it already
      // names the next link.
      while (*head) {
        TABLELINK *l = *head;
        drop(doc, &l->oneToOne);
        drop(doc, &l->oneToMany);
        if (l->mode & LM_SHARED) {
          *head = l->next;
          l->next = nullptr;
          l->master = nullptr;
          FMFREETABLELINK(l);
        } else {
          head = &l->next;
        }
      }
    }
  };
  struct Any {
    static bool shared(const TABLELINK *l) {
      for (; l; l = l->next)
        if ((l->mode & LM_SHARED) || shared(l->oneToOne) || shared(l->oneToMany)) return true;
      return false;
    }
  };
  // Without a shared link nothing is announced or renumbered.
  if (!Any::shared(document->dataModel)) return;
  NOTIFYPACKET p{};
  p.type = NP_LINKADDED;
  p.answer = document->dataModel;
  // Sent while the shared links still hang in the model, before any of them is freed.
  FOnotify(document, &p);
  Walk::drop(document, &document->dataModel);
  // The link array held the shared links cloned into the model: it holds
  // the remaining ones again, at the numbers they had.
  FMNUMBERTABLELINKS(document->dataModel, document, 0);
}

// Tables are closed while the links still exist. The link array only points at links, so it is
// freed on its own, and the cleared fields leave a document with an empty model.
void FMfreeDataModel(FORMMGR *document) {
  if (!document) return;
  FMCLOSEALLTABLES(document);
  FMFREETABLELINK(document->dataModel);
  document->dataModel = nullptr;
  SrvFree(document->links);
  document->links = nullptr;
  document->linkCount = 0;
}

void FMfreeUsedFields(USEDFIELDS *used) {
  if (!used) return;
  if (used->ld) EngReleaseLd(used->ld); // got by name for the block's own names
  SrvFree(used->descs);
  SrvFree(used->told);
  SrvFree(used);
}

} // extern "C"
