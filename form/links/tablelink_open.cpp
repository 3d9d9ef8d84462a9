// Opening and closing the tables of table links through the engine: the
// database of the link's alias, the cursor with its read-only retry and
// its password question (the runtime's dialog; a refused or cancelled
// password ends the open with ENGERR_NOTSUFFRIGHTS), the recovery of a missing index
// (another index of the detail's link fields, else the question whether
// to open without it) and of a missing table (the question, then the
// runtime's file dialog; the chosen table replaces the link's),
// the table information (cursor properties, field descriptors, validity
// checks, index descriptor, language driver), the whole data model with
// its master/detail link modes, the coedit layer and the refresh layer on
// top of it, and the change callbacks that post commands 7459 and 7463 to
// the document window.
//
// Closing undoes the open in reverse: callbacks, refresh layer, tie, link
// mode, coedit layer, query, cursor. Errors of an open are posted into the
// document's error frame (FMERR_CANCELLED, the user's cancel, is never shown) and
// the link is closed again. Index recovery tries each candidate once; a
// failed open of one link closes that link only.
#include "fmquery.h"
#include "tablelink.h"
#include "fmfilter.h"

#include "cvcoedit.h"
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "srv.h"

#include <windows.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned kMaxDepth = 64; // recursion guard of the open walks
unsigned g_depth = 0;

struct DepthGuard {
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
};

uint16_t failedCode(const TABLELINK *l) {
  return (l->linkFlags & TL_QUERY) ? uint16_t{FMERR_QUERYNOTOPEN} : uint16_t{FMERR_TABLESNOTOPENED};
}

bool isIndexError(uint16_t e) {
  return e == ENGERR_NOSUCHINDEX || e == ENGERR_INDEXUNUSABLE || e == ENGERR_INDEXMISSING;
}
bool isAccessError(uint16_t e) {
  return e == ENGERR_FILELOCKED || e == ENGERR_DIRLOCKED || e == ENGERR_ACCESSREFUSED;
}

bool namesIndex(const TABLELINK *l) {
  return l->index.indexId || l->index.name[0] || l->index.tagName[0] || l->rangeLength;
}

// The alias of a ":ALIAS:name" text, or empty.
std::string aliasOf(const char *name) {
  if (!name || name[0] != ':') return {};
  const char *end = std::strchr(name + 1, ':');
  return end ? std::string(name + 1, end) : std::string();
}

HWND ownerOf(const TABLELINK *l) {
  return l->document ? reinterpret_cast<HWND>(l->document->window) : nullptr;
}

// The database handle goes back to the runtime and the engine, unless it
// is a clone source's (never closed here).
void closeDatabase(TABLELINK *l) {
  if (!l->database) return;
  if (!(l->flags3 & TL3_BORROWEDDB)) {
    SrvCloseDatabase(l->session, l->database);
    EngCloseDatabase(&l->database);
  }
  l->database = 0;
  l->flags3 &= static_cast<uint16_t>(~TL3_BORROWEDDB);
}

void markChanged(FORMMGR *d) {
  if (!d) return;
  if (d->docFlags & DF_DESIGNMODE)
    FMDIRTYDESIGN(d);
  else
    FMSETCHANGED(d, 1);
}

int askYesNo(TABLELINK *l, uint16_t error, const char *question) {
  if (l->document) FMpostError(l->document, error, 1);
  char text[300];
  std::snprintf(text, sizeof text,
                "Fehler beim \xD6"
                "ffnen von %s.\n%s",
                l->tableName ? l->tableName : "", question);
  return MessageBox(ownerOf(l), text, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// An index of a detail whose key fields hold every detail field of the
// link; the descriptor replaces the link's index and the range goes.
uint16_t findDetailIndex(TABLELINK *l, ENGCUR probe) {
  if (!(l->linkFlags & (TL_ONETOONE | TL_ONETOMANY))) {
    l->index = INDEXINFO{};
    SrvFree(l->rangeTexts);
    l->rangeTexts = nullptr;
    l->rangeLength = 0;
    return 0;
  }
  if (!probe) return ENGERR_EOF;
  for (uint16_t i = 0; i <= 100; ++i) {
    INDEXINFO ix{};
    if (EngGetIndexInfo(probe, i, &ix) != 0) break;
    bool usable = ix.fldsInKey > 0;
    for (uint16_t k = 0; k < ix.fldsInKey && k < 16; ++k)
      if (ix.keyFields[k] < 1) usable = false;
    for (uint8_t p = 0; usable && p < l->pairCount; ++p) {
      uint16_t f = l->detailFields ? l->detailFields[p] : 0;
      if (f && !FMwordInList(f, ix.keyFields, ix.fldsInKey)) usable = false;
    }
    if (!usable) continue;
    if (std::memcmp(&ix, &l->index, sizeof ix) == 0) continue; // the one that failed
    l->index = ix;
    SrvFree(l->rangeTexts);
    l->rangeTexts = nullptr;
    l->rangeLength = 0;
    return 0;
  }
  return ENGERR_EOF;
}

// The question for a table that does not open, and the choice of another:
// 1 restarts the open on the chosen table; a refusal or a cancel fails the
// link (and, for a table, cancels the document's load).
uint16_t otherTable(TABLELINK *l, uint16_t error, bool cancelLoad) {
  if (!askYesNo(l, error,
                "M\xF6"
                "chten Sie eine andere Tabelle w\xE4"
                "hlen?")) {
    l->mode |= LM_OPENFAILED;
    if (cancelLoad) l->document->docFlags2 |= DF2_LOADCANCELLED;
    return failedCode(l);
  }
  if (!FMchooseOtherTable(l)) {
    l->mode |= LM_OPENFAILED;
    if (cancelLoad) l->document->docFlags2 |= DF2_LOADCANCELLED;
    return FMERR_CANCELLED;
  }
  closeDatabase(l);
  markChanged(l->document);
  return 1;
}

uint16_t openCursor(TABLELINK *l, const char *name, uint16_t readOnly, uint16_t exclusive, uint16_t uni) {
  return EngOpenTable(l->database, name, l->driverType[0] ? l->driverType : nullptr, l->index.name,
                      l->index.tagName, l->index.indexId, readOnly ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE,
                      exclusive ? ENG_SHARE_EXCLUSIVE : ENG_SHARE_SHARED, ENG_XLT_FIELD, uni, nullptr,
                      &l->cursor);
}

uint16_t openOne(TABLELINK *l, uint16_t flags);

uint16_t openList(TABLELINK *l, uint16_t flags) {
  for (; l; l = l->next)
    if (uint16_t e = openOne(l, flags & ~OT_RECURSE)) return e;
  return 0;
}

// One attempt of the table open; answers 0, an error, or 1 to restart.
uint16_t tryOpen(TABLELINK *l, uint16_t flags, bool &indexTried) {
  bool readOnly = !(flags & OT_DATA) || (l->linkFlags & TL_READONLY) ||
                  (l->document && (l->document->docFlags & DF_REPORT));
  bool exclusive = (flags & OT_DATA) && (l->linkFlags & TL_EXCLUSIVE);
  char name[TL_FULLNAMEMAX];
  if (uint16_t e = FMFULLTABLENAME(l, name, 1)) return e;
  if (FMISXBASE(l) && l->index.name[0]) FMindexPathOfTable(name, l->index.name);
  for (;;) {
    uint16_t e = openCursor(l, name, readOnly, exclusive, (flags & OT_UNIDIRECTIONAL) ? 1 : 0);
    if (!e) return 0;
    l->cursor = nullptr;
    if (isAccessError(e) && !readOnly) {
      readOnly = true;
      continue;
    }
    if (flags & OT_NOINTERACTION) return e;
    if (e == ENGERR_NOTSUFFRIGHTS) {
      // The runtime asks; a password it gave the engine is tried at once.
      if (SrvAskTablePassword(l->session, l->tableName)) continue;
      return e;
    }
    if (!l->document) return e;
    if (isIndexError(e) && namesIndex(l)) {
      if (!indexTried) {
        indexTried = true;
        // Probe the table without index to read its index list.
        ENGCUR probe = nullptr;
        INDEXINFO keep = l->index;
        uint16_t pe =
            EngOpenTable(l->database, name, l->driverType[0] ? l->driverType : nullptr, nullptr, nullptr, 0,
                         ENG_OPEN_READONLY, ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &probe);
        uint16_t found = pe ? pe : findDetailIndex(l, probe);
        if (probe) EngCloseCursor(&probe);
        if (found == 0 && std::memcmp(&keep, &l->index, sizeof keep) != 0) return 1;
        l->index = keep;
      }
      if (askYesNo(l, e,
                   "M\xF6"
                   "chten Sie sie ohne diesen Index \xF6"
                   "ffnen?")) {
        l->index = INDEXINFO{};
        SrvFree(l->rangeTexts);
        l->rangeTexts = nullptr;
        l->rangeLength = 0;
        return 1;
      }
      l->mode |= LM_OPENFAILED;
      return FMERR_CANCELLED;
    }
    if (!l->used && !(l->mode & LM_INFOLOADED)) return e;
    return otherTable(l, e, true);
  }
}

uint16_t openDatabase(TABLELINK *l) {
  if (l->database) return 0;
  std::string alias = aliasOf(l->tableName);
  const char *dir =
      alias.empty() ? SrvWorkingDirectory(l->session) : SrvAliasDirectory(l->session, alias.c_str());
  l->ld = nullptr;
  l->flags3 &= static_cast<uint16_t>(~TL3_BORROWEDDB);
  uint16_t e = EngOpenDatabase(dir, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &l->database);
  if (!e && (l->mode & LM_SERVER)) {
    // The runtime learns that a form's tables use its server database.
    SRVDBINFO *info = SrvServerDatabaseInfo(l->session, l->database);
    if (info && info->use == 1) {
      info->flags |= SRVDB_FORMTABLES;
      info->use = 2;
    }
  }
  return e;
}

// A named link of a query file's extension is a query link.
void markQueryLink(TABLELINK *l) {
  if (!l->tableName || l->query || (l->linkFlags & TL_QUERY) || (l->mode & LM_SERVER)) return;
  const char *ext = SrvPathExtension(l->tableName);
  if (*ext && SrvIsExtensionOfKind(SRVKIND_QUERY, ext)) l->linkFlags |= TL_QUERY;
}

// A query link's answer: the query runs into a private answer table
// (FLopenQueryAnswer, query_links.cpp); a query that does not run fails
// with FMERR_QUERYNOTOPEN, and a link that had table information may be pointed at
// another table (without cancelling the document's load).
uint16_t tryOpenQuery(TABLELINK *l, uint16_t flags) {
  if (FLopenQueryAnswer(l) == 0) return 0;
  uint16_t e = FMERR_QUERYNOTOPEN;
  if ((flags & OT_NOINTERACTION) || !l->document || (!l->used && !(l->mode & LM_INFOLOADED))) return e;
  return otherTable(l, e, false);
}

uint16_t fillDescriptors(TABLELINK *l) {
  if (l->fields || !l->cursor || !l->props.fieldCount) return 0;
  l->fields = static_cast<FLDDESC *>(SrvAlloc(sizeof(FLDDESC) * l->props.fieldCount));
  if (!l->fields) return FMERR_NOMEM;
  return EngGetFieldDescs(l->cursor, l->fields);
}

uint16_t openOne(TABLELINK *l, uint16_t flags) {
  if (!l) return 0;
  if (g_depth >= kMaxDepth) return 0x8804;
  DepthGuard guard;
  if (!l->session && l->document) l->session = l->document->sessionRecord;
  if (!l->session) return FMERR_NODBINFO;
  if (l->mode & LM_OPENFAILED) return failedCode(l);
  if (l->document) FMerrorFrameBegin(l->document);
  uint16_t e = 0;
  if (l->database && l->cursor) {
    e = fillDescriptors(l);
  } else {
    std::string alias = aliasOf(l->tableName);
    // A table of a server alias is named as given, never made a path.
    if (SrvIsServerAlias(l->session, alias.c_str()))
      l->mode |= LM_SERVER;
    else
      l->mode &= static_cast<uint16_t>(~LM_SERVER);
    markQueryLink(l);
    if (!alias.empty() && !SrvAliasDirectory(l->session, alias.c_str())) {
      e = FMERR_UNKNOWNALIAS;
    } else {
      if (l->master)
        l->mode |= LM_HASMASTER;
      else if (l->document)
        l->mode &= static_cast<uint16_t>(~LM_HASMASTER);
      bool indexTried = false;
      for (unsigned attempt = 0; attempt < 8; ++attempt) {
        e = openDatabase(l);
        if (!e) {
          l->regionRow = 0;
          e = (l->linkFlags & TL_QUERY) ? tryOpenQuery(l, flags) : tryOpen(l, flags, indexTried);
        }
        if (e != 1) break;
      }
      if (e == 1) e = FMERR_TABLESNOTOPENED;
      if (!e) e = FMGETTABLEINFO(l, l->cursor, 0);
      if (!e && (flags & OT_DATA)) e = FMSETRANGECURSOR(l);
      if (!e && (flags & OT_DATA)) e = FLopenLinkFilters(l);
      if (!e && (flags & OT_DATA) && !l->record && l->props.recordSize) {
        l->record = SrvAlloc(l->props.recordSize);
        if (!l->record) e = FMERR_NOMEM;
      }
      if (!e) FMsetLinkState(l, RS_BOF, RS_VALID | RS_SNAPSHOT);
      if (!e) l->openFlags = flags;
    }
  }
  if (!e && (flags & OT_RECURSE)) {
    e = openList(l->oneToOne, flags | OT_RECURSE);
    if (!e) e = openList(l->oneToMany, flags | OT_RECURSE);
  }
  if (e) {
    if (l->document) {
      if (e != FMERR_CANCELLED) FMpostError(l->document, e, 0);
    } else if (l->session && e != FMERR_CANCELLED) {
      SrvErrorPost(l->session, e, 0);
    }
  }
  if (l->document) FMerrorFrameEnd(l->document);
  if (e) {
    // Only this link (and what it opened below) closes; siblings stay.
    TABLELINK *next = l->next;
    l->next = nullptr;
    FMCLOSETABLE(l);
    l->next = next;
  } else {
    l->mode &= static_cast<uint16_t>(~LM_OPENFAILED);
  }
  return e;
}

void closeOne(TABLELINK *l) {
  FMsetChangeCallbacks(l, 0);
  SrvFree(l->record);
  l->record = nullptr;
  SrvFree(l->scrollCache);
  l->scrollCache = nullptr;
  l->flags2 &= static_cast<uint16_t>(~TL2_SCROLLCACHE);
  if (l->cursor) {
    if (l->mode & LM_REFRESH) KVIENDREFRESH(&l->cursor);
    if (l->mode & LM_LINKED) EngUnlinkDetail(l->cursor);
    if (l->mode & LM_LINKMODE) EngLeaveLinkMode(&l->cursor);
    if (l->mode & LM_COEDIT) KVIENDCOED(&l->cursor);
  }
  l->mode &= static_cast<uint16_t>(~(LM_REFRESH | LM_LINKED | LM_LINKMODE | LM_COEDIT));
  bool temporary = l->flags3 & TL3_TEMPTABLE;
  if (l->query && !(l->mode & LM_SHARED)) {
    ENGQUERY q = static_cast<ENGQUERY>(l->query);
    EngFreeQuery(&q);
  }
  l->query = 0;
  FMreleaseLinkLd(l);
  if (l->cursor) EngCloseCursor(&l->cursor);
  l->cursor = nullptr;
  l->flags3 &= static_cast<uint16_t>(~(TL3_NOSEQNOS | TL3_TEMPTABLE));
  if (l->homeTableName) {
    // A temporary table is deleted only when it is one of the working
    // alias's temporary names ("__" prefixes), never a user table.
    char full[TL_FULLNAMEMAX];
    if (temporary && l->database && FMFULLTABLENAME(l, full, 0) == 0) {
      const char *file = std::strrchr(full, '/');
      file = file ? file + 1 : full;
      if (std::strncmp(file, "__", 2) == 0) EngDeleteTable(l->database, full, ENG_DRV_NATIVE);
    }
    SrvFree(l->tableName);
    l->tableName = l->homeTableName;
    l->homeTableName = nullptr;
    SrvFree(l->fullName);
    l->fullName = nullptr;
  }
}

ENGRESULT tableChanged(uint16_t, uintptr_t client, void *) {
  auto *l = reinterpret_cast<TABLELINK *>(client);
  if (!(l->flags2 & TL2_CHANGEPOSTED)) {
    l->flags2 |= TL2_CHANGEPOSTED;
    l->mode |= LM_CHANGEDNOTICE;
    if (l->document)
      SrvPostMessage(reinterpret_cast<HWND>(l->document->window), WM_COMMAND, CMD_TABLECHANGED,
                     reinterpret_cast<intptr_t>(l));
  }
  return 0;
}

ENGRESULT otherNotice(uint16_t, uintptr_t client, void *) {
  auto *l = reinterpret_cast<TABLELINK *>(client);
  if (!(l->flags2 & (TL2_CHANGEPOSTED | TL2_OTHERPOSTED))) {
    l->flags2 |= TL2_OTHERPOSTED;
    l->mode |= LM_OTHERNOTICE;
    if (l->document)
      SrvPostMessage(reinterpret_cast<HWND>(l->document->window), WM_COMMAND, CMD_OTHERNOTICE,
                     reinterpret_cast<intptr_t>(l));
  }
  return 0;
}

uint16_t tieOne(TABLELINK *l) {
  TABLELINK *m = l->master;
  if (!m || !m->cursor || !l->cursor) return 0;
  uint16_t e = 0;
  if (!(m->mode & LM_LINKMODE)) {
    e = EngEnterLinkMode(&m->cursor);
    if (!e) m->mode |= LM_LINKMODE;
  }
  if (!e && !(l->mode & LM_LINKMODE)) {
    e = EngEnterLinkMode(&l->cursor);
    if (!e) l->mode |= LM_LINKMODE;
  }
  if (!e && !(l->mode & LM_LINKED)) {
    if (l->masterExpr || l->index.expIdx) {
      const char *text =
          l->masterExpr ? l->masterExpr : FMNAMEOFFIELD(m, l->masterFields ? l->masterFields[0] : 0);
      if (text)
        e = EngLinkDetailExpr(m->cursor, l->cursor, 0, text);
      else
        return 0;
    } else {
      e = EngLinkDetail(m->cursor, l->cursor, l->pairCount, l->masterFields, l->detailFields);
    }
    if (!e) l->mode |= LM_LINKED;
  }
  if (e) {
    if (l->document) {
      FMpostError(l->document, e, 1);
      FMpostError(l->document, FMERR_LINKINDEX, 0);
    }
    return FMERR_LINKINDEX;
  }
  return 0;
}

template <class F> uint16_t walkTree(TABLELINK *l, F f) {
  for (; l; l = l->next) {
    if (uint16_t e = f(l)) return e;
    if (uint16_t e = walkTree(l->oneToOne, f)) return e;
    if (uint16_t e = walkTree(l->oneToMany, f)) return e;
  }
  return 0;
}

void dropFailed(FORMMGR *d, TABLELINK *l) {
  while (l) {
    TABLELINK *next = l->next;
    dropFailed(d, l->oneToOne);
    dropFailed(d, l->oneToMany);
    if (l->mode & LM_OPENFAILED) {
      FMunlinkTableLink(&d->dataModel, l);
      FMNUMBERTABLELINKS(d->dataModel, d, 0);
      // The objects let go of the link before it goes.
      for (uint8_t type : {NP_LINKSREMOVED, NP_AFTERREMOVAL}) {
        NOTIFYPACKET p{};
        p.type = type;
        p.answer = l;
        FMNOTIFY(d, &p);
      }
      FMFREETABLELINK(l);
    }
    l = next;
  }
}

} // namespace

extern "C" {

uint16_t FMOPENTABLE(TABLELINK *link, uint16_t flags) {
  if (!link) return 0;
  if (!(flags & OT_RECURSE)) return openOne(link, flags);
  for (TABLELINK *l = link; l; l = l->next)
    if (uint16_t e = openOne(l, flags)) return e;
  return 0;
}

uint16_t FMCLOSETABLE(TABLELINK *link) {
  for (TABLELINK *l = link; l; l = l->next) {
    FMCLOSETABLE(l->oneToOne);
    FMCLOSETABLE(l->oneToMany);
  }
  for (TABLELINK *l = link; l; l = l->next) closeOne(l);
  return 0;
}

uint16_t FMGETTABLEINFO(TABLELINK *link, ENGCUR cursor, uint16_t wantBuffer) {
  if (!link) return FMERR_NOTHING;
  link->cursor = cursor;
  if ((link->mode & LM_SHARED) && link->cloneSource) {
    TABLELINK *s = link->cloneSource;
    link->props = s->props;
    link->fields = s->fields;
    link->vchks = s->vchks;
    link->vchkSlots = s->vchkSlots;
    link->index = s->index;
    link->mode |= LM_INFOLOADED;
  } else {
    CURPROPS now{};
    if (uint16_t e = EngGetCurProps(cursor, &now)) return e;
    if (link->fields &&
        (now.restructVersion != link->props.restructVersion || now.fieldCount != link->props.fieldCount)) {
      // The table changed since its descriptors were read: they would
      // misread the record buffer. The fields in use are kept for the
      // revalidation, then the descriptors are read anew.
      if (link->document && FMbuildUsedFields(link->document, link) == 0)
        link->document->heldFlags |= RF_HELD;
      SrvFree(link->fields);
      link->fields = nullptr;
      FMfreeVchkDescs(link);
    }
    link->props = now;
    if (link->record) {
      void *r = SrvRealloc(link->record, link->props.recordSize);
      if (!r) return FMERR_NOMEM;
      link->record = r;
    }
    if (strcasecmp(link->props.driverType, ENG_DRV_ASCII) == 0) return FMERR_ASCIITABLE;
    std::snprintf(link->driverType, sizeof link->driverType, "%s", link->props.driverType);
    FMnormalizeTableName(link, &link->tableName);
    // The full name is made again from the normalised name: the runtime
    // spells it as on disk (a case-blind upper-casing would break paths).
    SrvFree(link->fullName);
    link->fullName = nullptr;
    if (!link->fields) {
      SrvFree(link->nameList);
      link->nameList = nullptr;
      if (uint16_t e = fillDescriptors(link)) return e;
    }
    link->flags3 &= static_cast<uint16_t>(~TL3_NOSEQNOS);
    link->mode |= LM_INFOLOADED;
    if (!link->vchks)
      if (uint16_t e = FMloadVchkDescs(link)) return e;
    if (uint16_t e = FMGETINDEXINFO(link)) return e;
  }
  if (link->props.openMode == ENG_OPEN_READONLY) link->flags2 |= TL2_READONLY;
  FMloadLinkLd(link);
  if (link->ld && link->ld->kind == 2) link->linkFlags |= TL_LDKIND2;
  if (wantBuffer && !link->record && link->props.recordSize) {
    link->record = SrvAlloc(link->props.recordSize);
    if (!link->record) return FMERR_NOMEM;
  }
  return 0;
}

void FMloadLinkLd(TABLELINK *link) {
  if (!link) return;
  FMreleaseLinkLd(link);
  if (link->cursor && EngCursorLd(link->cursor, &link->ld) == 0 && link->ld) return;
  link->ld = nullptr;
  if (link->query) {
    // A query names its answer's driver; one got by name is the link's to release.
    char name[ENG_NAMELEN] = {0};
    if (EngGetQueryOption(static_cast<ENGQUERY>(link->query), ENG_QUERYOPT_LDNAME, name) == 0 && name[0] &&
        EngLdByName(name, &link->ld) == 0 && link->ld) {
      link->flags3 |= TL3_LDBYNAME;
      return;
    }
    link->ld = nullptr;
  }
  // The database's driver: the engine's default for the tables of this runtime.
  link->ld = static_cast<ENGLD>(SrvDefaultLangDriver());
}

void FMreleaseLinkLd(TABLELINK *link) {
  if (!link) return;
  if ((link->flags3 & TL3_LDBYNAME) && link->ld) EngReleaseLd(link->ld);
  link->ld = nullptr;
  link->flags3 &= static_cast<uint16_t>(~TL3_LDBYNAME);
}

uint16_t FMchooseOtherTable(TABLELINK *link) {
  if (!link || !link->document) return 0;
  HWND owner = ownerOf(link);
  SRVFILEDIALOG *dialog =
      SrvNewFileDialogRecord(owner, SRV_FILEDLG_TABLES, link->master ? FD_FURTHERTABLE : FD_FIRSTTABLE, 0, 0);
  if (!dialog) return 0;
  uint16_t applied = 0;
  while (SrvOpenFileDialog(link->session, dialog)) {
    uint16_t e = FMretargetTableLink(link->document, link, dialog->name);
    if (e == 0) {
      applied = 1;
      break;
    }
    if (e == FMERR_LINKTABLE) {
      if (MessageBox(owner,
                     "Verbindung mit ausgew\xE4"
                     "hlter Tabelle nicht m\xF6"
                     "glich. M\xF6"
                     "chten Sie eine andere Tabelle w\xE4"
                     "hlen?",
                     nullptr, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        continue;
      break;
    }
    FMpostError(link->document, e == FMERR_NOTHING ? uint16_t{FMERR_LINKTABLE} : e, 1);
    break;
  }
  SrvFreeFileDialogRecord(dialog);
  return applied;
}

uint16_t FMsetChangeCallbacks(TABLELINK *link, uint16_t on) {
  if (!link || !link->cursor) return 0;
  if (!on && (link->flags2 & TL2_NOCALLBACKS)) return 0;
  auto client = reinterpret_cast<uintptr_t>(link);
  EngSetNotify(link->cursor, NOTICE_OTHER, client, 0, nullptr, on ? otherNotice : nullptr);
  EngSetNotify(link->cursor, NOTICE_TABLECHANGED, client, 0, nullptr, on ? tableChanged : nullptr);
  if (on)
    link->flags2 &= static_cast<uint16_t>(~TL2_NOCALLBACKS);
  else
    link->flags2 |= TL2_NOCALLBACKS;
  return 0;
}

uint16_t FMtieLinks(TABLELINK *link) { return walkTree(link, tieOne); }

uint16_t FMbeginCoedit(TABLELINK *link) {
  return walkTree(link, [](TABLELINK *l) -> uint16_t {
    if ((l->mode & LM_COEDIT) || (l->linkFlags & TL_INTERNAL) || !l->cursor) return 0;
    uint16_t e = KVIBEGINCOED(&l->cursor);
    if (e) {
      if (l->document) FMpostError(l->document, e, 1);
      return e;
    }
    l->mode |= LM_COEDIT;
    return 0;
  });
}

uint16_t FMbeginRefresh(FORMMGR *document, TABLELINK *link) {
  return walkTree(link, [document](TABLELINK *l) -> uint16_t {
    if ((l->mode & LM_REFRESH) || !l->cursor) return 0;
    l->document = document;
    // A document that shows deleted records shows them in every table that
    // keeps them (a refused property leaves the table as it was).
    if (document && (document->docFlags & DF_SHOWDELETED) && l->props.softDeletes &&
        EngSetProperty(l->cursor, ENG_PROP_SOFTDELETEON, 1) == 0)
      l->props.deletedOn = 1;
    if (uint16_t e = KVIBEGINREFRESH(&l->cursor)) return e;
    l->mode |= LM_REFRESH;
    EngMoveToStart(l->cursor);
    if (!(l->linkFlags & TL_INTERNAL)) FMsetChangeCallbacks(l, 1);
    return 0;
  });
}

uint16_t FMOPENALLTABLES(FORMMGR *document) {
  if (!document) return FMERR_NOTHING;
  if (document->docFlags2 & DF2_LOADCANCELLED) return FMERR_CANCELLED;
  bool design = document->docFlags & DF_DESIGNMODE;
  bool report = document->docFlags & DF_REPORT;
  // Full while the data is opened for data mode: the open event is being
  // delivered or the tables are opened for data mode (run-mode flags).
  bool forData = document->runModeFlags & (RMF_OPENING | RMF_TABLESOPENED);
  bool full = !design && ((document->runFlags & RF_LANGEVENTS) || report || forData);
  TABLELINK *root = document->dataModel;
  FmErrorFrame frame(document);
  FMSETTABLESESSION(document, root);
  if (root && (root->linkFlags & TL_SHOWDELETED)) document->docFlags |= DF_SHOWDELETED;
  if (report && root) {
    SrvFree(root->rangeTexts);
    root->rangeTexts = nullptr;
    root->rangeLength = 0;
    root->index = INDEXINFO{};
  }
  FMNUMBERTABLELINKS(root, document, 0);
  uint16_t e = FMOPENTABLE(root, full ? (OT_RECURSE | OT_DATA) : OT_RECURSE);
  bool layers = true;
  if (!e && (document->heldFlags & RF_HELD)) {
    // The links are revalidated against their tables as they are now; a
    // validation that repaired the model has reopened it itself.
    e = FMvalidateDataModel(document, document->tableName);
    // The validation itself marks the load cancelled when the user cancels;
    // a table that could not be opened this time leaves a later open free.
    SrvFree(document->tableName);
    document->tableName = nullptr;
    if (document->heldFlags & RF_HELD)
      document->heldFlags &= static_cast<uint16_t>(~RF_HELD);
    else
      layers = false;
    root = document->dataModel;
  }
  // The filters saved with the document, now that their fields are re-found.
  if (full && !e)
    e = walkTree(root, [](TABLELINK *l) -> uint16_t { return l->cursor ? FLopenLinkFilters(l) : 0; });
  if (layers && !design && !e) {
    if (full) e = FMbeginCoedit(root);
    if (!e && root && root->cursor) e = FMtieLinks(root);
  }
  if (layers && !e && full && !report) e = FMbeginRefresh(document, root);
  if (layers && e) FMCLOSETABLE(document->dataModel);
  frame.close();
  if (e) dropFailed(document, document->dataModel);
  FMfreeUsedFieldBlocks(document->dataModel);
  return e;
}

void FMfreeUsedFieldBlocks(TABLELINK *link) {
  walkTree(link, [](TABLELINK *l) -> uint16_t {
    if (l->mode & LM_INFOLOADED) {
      FMfreeUsedFields(l->used);
      l->used = nullptr;
    }
    return 0;
  });
}

uint16_t FMOPENALLLINKS(TABLELINK *link) {
  if (!link) return 0;
  if (uint16_t e = FMOPENTABLE(link, OT_RECURSE | OT_DATA)) return e;
  // Only this link's subtree is tied, not its following siblings.
  TABLELINK *next = link->next;
  link->next = nullptr;
  uint16_t e = FMtieLinks(link);
  link->next = next;
  return e ? e : FMFIRSTRECORD(link);
}

uint16_t FMCLOSEALLTABLES(FORMMGR *document) {
  if (!document) return 0;
  FMdropSharedLinks(document);
  return FMCLOSETABLE(document->dataModel);
}

} // extern "C"
