// Table names of links and their monikers: the full (alias-resolved) name
// cache, the normalised stored name, finding links by name, full name or
// moniker, matching a link of another model to this one, the unique
// moniker of every link, and retargeting a link to another table.
//
// Names compare case-blind. A full name that the runtime cannot resolve
// gives 0x812A. Monikers are at most 31 characters; a link without a
// moniker text is named by its derived moniker (the lower-case file part
// of its table name) followed by its number when that is non-zero.
#include "fmdatamode.h"
#include "tablelink.h"

#include "fmneighbours.h"
#include "srv.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The file part of a name: after the last ':', '\' or '/'.
const char *filePart(const char *name) {
  const char *p = name;
  // The result points into the argument and lives only as long as it does. ":WORK:sub/orders.db"
  // gives "orders.db", and a name ending in a separator gives an empty string.
  for (const char *s = name; *s; ++s)
    if (*s == ':' || *s == '\\' || *s == '/') p = s + 1;
  return p;
}

// Only the last extension goes, and only when its dot lies in the file part: "a.b.db" becomes
// "a.b", while "data.old/orders" stays whole.
std::string dropExtension(const std::string &s) {
  size_t slash = s.find_last_of(":\\/");
  size_t dot = s.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return s;
  return s.substr(0, dot);
}

TABLELINK *treeTop(TABLELINK *l) {
  while (l && l->master) l = l->master;
  return l;
}

// Depth-first search over a link, its details and its following siblings, giving the first match
// or null. A pasted link is never the answer, but its details are still searched.
template <class F> TABLELINK *findIn(TABLELINK *l, F match) {
  for (; l; l = l->next) {
    if (!(l->flags3 & TL3_PASTED) && match(l)) return l;
    if (TABLELINK *f = findIn(l->oneToOne, match)) return f;
    if (TABLELINK *f = findIn(l->oneToMany, match)) return f;
  }
  return nullptr;
}

// While homeTableName is set, tableName is only temporary: closing the link puts the home name
// back, so names shown or compared are taken from it.
const char *shownName(const TABLELINK *l) { return l->homeTableName ? l->homeTableName : l->tableName; }

} // namespace

extern "C" {

// Takes the link's cached name, then the clone source's, and only then asks the runtime. The out
// buffer must hold TL_FULLNAMEMAX bytes.
uint16_t FMFULLTABLENAME(TABLELINK *link, char *out, uint16_t convert) {
  (void)convert; // names reach the engine in the ANSI set here
  if (!link || !out) return FMERR_NOTHING;
  if (out != link->fullName) out[0] = 0;
  const char *cached = link->fullName;
  if (!cached && (link->mode & LM_SHARED) && link->cloneSource) cached = link->cloneSource->fullName;
  if (cached) {
    std::snprintf(out, TL_FULLNAMEMAX, "%s", cached);
    return 0;
  }
  if (!link->tableName) return FMERR_UNRESOLVED;
  char path[SRV_MAXPATH];
  std::string name = link->tableName;
  bool hasAlias = name.size() > 1 && name[0] == ':';
  bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
  // A relative name is taken from the folder of the document's file: "orders.db" in a document
  // "/forms/sales.x" becomes "/forms/orders.db". Names with an alias, a drive or a leading slash
  // go to the runtime unchanged.
  if (!hasAlias && !absolute && link->document && link->document->fileName) {
    std::string dir = link->document->fileName;
    size_t slash = dir.find_last_of("\\/");
    if (slash != std::string::npos) name = dir.substr(0, slash + 1) + name;
  }
  if (SrvFullPathName(link->session, name.c_str(), path) != 0) return FMERR_UNRESOLVED;
  // A name too long for the caller's buffer is refused, not cut, since a cut path could name
  // another file.
  if (std::strlen(path) >= TL_FULLNAMEMAX) return FMERR_UNRESOLVED;
  std::memcpy(out, path, std::strlen(path) + 1);
  // A shared clone keeps no cache of its own. If the copy fails the answer is still good, and the
  // next call resolves the name again.
  if (!(link->mode & LM_SHARED)) link->fullName = SrvStrDup(out);
  return 0;
}

// Adds the driver's default extension and upper-cases the name, replacing the string behind name.
// The old string is freed when the text changes, so pointers to it must not be kept. Query and
// server names stay as written.
const char *FMnormalizeTableName(TABLELINK *link, char **name) {
  if (!link || !name || !*name) return name ? *name : nullptr;
  if (!(link->linkFlags & TL_QUERY) && !(link->mode & LM_SERVER) &&
      !SrvIsServerTableName(link->session, *name)) {
    std::string s = *name;
    const char *ext = SrvPathExtension(s.c_str());
    // driverType has to be set before this call, as FMGETTABLEINFO does from the cursor
    // properties. "orders" becomes "ORDERS.DB" for the native driver; a driver without a default
    // extension only gets upper case.
    const char *def = strcasecmp(link->driverType, ENG_DRV_NATIVE) == 0  ? "DB"
                      : strcasecmp(link->driverType, ENG_DRV_DBASE) == 0 ? "DBF"
                                                                         : "";
    if (!*ext && *def) {
      if (s.empty() || s.back() != '.') s += '.';
      s += def;
    }
    s = upper(s);
    if (s != *name) {
      char *copy = SrvStrDup(s.c_str());
      if (copy) {
        SrvFree(*name);
        *name = copy;
      }
    }
  }
  return *name;
}

// A server link is compared by its stored name, which is not a path. For other links a name that
// cannot be resolved counts as different.
int FMsameTableName(TABLELINK *link, const char *fullName) {
  if (!link || !fullName) return 0;
  if (link->mode & LM_SERVER) return link->tableName && strcasecmp(link->tableName, fullName) == 0;
  char full[TL_FULLNAMEMAX];
  return FMFULLTABLENAME(link, full, 0) == 0 && strcasecmp(full, fullName) == 0;
}

void FMderiveMoniker(const TABLELINK *link, char *out) {
  out[0] = 0;
  if (!link) return;
  const char *name = shownName(link);
  if (!name) return;
  std::string s = filePart(name);
  if (!(link->mode & LM_SERVER)) {
    // The first dot ends the name here, so "orders.old.db" gives "orders". Server names keep their
    // dots.
    size_t dot = s.find('.');
    if (dot != std::string::npos) s.resize(dot);
  }
  if (s.size() > 28) s.resize(28);
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::memcpy(out, s.c_str(), s.size() + 1);
}

void FMGETTABLEMONICKER(const TABLELINK *link, char *out) {
  out[0] = 0;
  if (!link) return;
  if (link->monikerText) {
    std::snprintf(out, TL_MONIKERMAX + 1, "%s", link->monikerText);
    return;
  }
  // Without a text the moniker is worked out anew on each call, so it follows a change of table
  // while the number stays: "orders.db" with number 2 gives "orders2".
  char base[32];
  FMderiveMoniker(link, base);
  if (link->monikerNumber) {
    std::string m = base + std::to_string(link->monikerNumber);
    std::snprintf(out, TL_MONIKERMAX + 1, "%s", m.c_str());
  } else
    std::snprintf(out, TL_MONIKERMAX + 1, "%s", base);
}

// The tree argument may be a detail, as the search starts at its topmost master. The link itself
// and shared clones do not count as clashes.
int FMmonikerIsUnique(TABLELINK *tree, const TABLELINK *link, const char *text) {
  TABLELINK *top = treeTop(tree);
  char other[32];
  return findIn(top, [&](TABLELINK *l) {
           if (l == link || (l->mode & LM_SHARED)) return false;
           FMGETTABLEMONICKER(l, other);
           return strcasecmp(other, text) == 0;
         }) == nullptr;
}

// Makes the link's moniker unique in the tree: a text that is unique
// stays; otherwise the base (the text without its last run of digits, or
// the derived moniker) is tried bare and with the numbers 1, 2, ... until
// one is unique. The numbers go on past 100, so the answer is always unique.
void FMmakeUniqueMoniker(TABLELINK *tree, TABLELINK *link) {
  if (!link || (link->mode & LM_SHARED)) return;
  char current[32];
  FMGETTABLEMONICKER(link, current);
  if (link->monikerText && FMmonikerIsUnique(tree, link, current)) return;
  std::string base;
  if (link->monikerText) {
    base = link->monikerText;
    // For "orders12" end is 7 and start moves back to 6, so the base is "orders" and the numbering
    // starts over.
    size_t end = base.find_last_of("0123456789");
    if (end != std::string::npos) {
      size_t start = end;
      while (start > 0 && std::isdigit(static_cast<unsigned char>(base[start - 1]))) --start;
      base.erase(start);
    }
  } else {
    char derived[32];
    FMderiveMoniker(link, derived);
    base = derived;
  }
  if (base.size() > 26) base.resize(26);
  for (unsigned n = 0;; ++n) {
    std::string candidate = n ? base + std::to_string(n) : base;
    if (FMmonikerIsUnique(tree, link, candidate.c_str())) {
      // A link with its own text gets a new text, while a derived moniker only stores the number.
      // When the copy fails the present text stays.
      if (link->monikerText) {
        char *copy = SrvStrDup(candidate.c_str());
        if (!copy) return;
        SrvFree(link->monikerText);
        link->monikerText = copy;
      } else {
        link->monikerNumber = static_cast<uint16_t>(n);
      }
      return;
    }
  }
}

// A given text is stored without a test for form or uniqueness; only a null or empty text leads to
// a generated moniker. The text must not be the link's own monikerText, which is freed before the
// copy is made.
uint16_t FMPUTTABLEMONICKER(TABLELINK *tree, TABLELINK *link, const char *text) {
  if (!link) return 0;
  SrvFree(link->monikerText);
  link->monikerText = nullptr;
  link->monikerNumber = 0;
  if (text && *text)
    link->monikerText = SrvStrDup(text);
  else
    FMmakeUniqueMoniker(tree, link);
  return 0;
}

// Tests the form only; whether another link already uses the text is for FMmonikerIsUnique to
// tell.
int FMisValidMonikerText(const char *text) {
  // An object name: a letter or '_' first, then letters, digits and '_'.
  if (!text || !*text || std::strlen(text) >= 32) return 0;
  if (!std::isalpha(static_cast<unsigned char>(text[0])) && text[0] != '_') return 0;
  for (const char *p = text; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return 0;
  return 1;
}

// Mode bits: 0x10 compares monikers and ignores the rest; 0x20 passes over links with a moniker
// text; 0x04 compares full names instead of shown ones, with 0x08 taking them from
// FMlinkTableName; 0x01 drops extensions; 0x02 compares file parts only. With 0x03,
// "C:\data\orders.db" matches ":WORK:ORDERS".
TABLELINK *FMfindLinkByName(TABLELINK *tree, const char *text, uint16_t mode) {
  if (!text || !*text) return nullptr;
  std::string want = text;
  return findIn(tree, [&](TABLELINK *l) {
    char buf[TL_FULLNAMEMAX];
    std::string name;
    if (mode & 0x10) {
      FMGETTABLEMONICKER(l, buf);
      return strcasecmp(buf, text) == 0;
    }
    if ((mode & 0x20) && l->monikerText) return false;
    if (mode & 0x04) {
      if ((mode & 0x08) ? FMlinkTableName(l, buf, 0) : FMFULLTABLENAME(l, buf, 0)) return false;
      name = buf;
    } else {
      const char *n = shownName(l);
      if (!n) return false;
      name = n;
    }
    // The wanted name is copied for each link because the extension is dropped only for links that
    // are not on a server.
    std::string w = want;
    if ((mode & 0x01) && !(l->mode & LM_SERVER)) name = dropExtension(name), w = dropExtension(w);
    if (mode & 0x02) name = filePart(name.c_str()), w = filePart(w.c_str());
    return strcasecmp(name.c_str(), w.c_str()) == 0;
  });
}

TABLELINK *FMTABLEFROMNAME(FORMMGR *document, const char *name, uint16_t useMoniker) {
  if (!document || !name) return nullptr;
  TABLELINK *root = document->dataModel;
  if (useMoniker)
    if (TABLELINK *l = FMfindLinkByName(root, name, 0x10)) return l;
  // Each mode walks the whole tree before a looser one is tried, so a close match deep in the tree
  // beats a loose one near the top. For "orders" with links "OLD/ORDERS.DB" and "ORDERS.DB", mode
  // 0x01 finds the second; 0x03 alone would have taken the first.
  for (uint16_t mode : {0x20, 0x00, 0x02, 0x01, 0x03})
    if (TABLELINK *l = FMfindLinkByName(root, name, mode)) return l;
  char full[SRV_MAXPATH];
  SRVSESSION *session = root ? root->session : document->sessionRecord;
  if (SrvFullPathName(session, name, full) != 0) return nullptr;
  // The same order again on full names, which finds a table written once with an alias and once as
  // a path.
  for (uint16_t mode : {0x24, 0x04, 0x06, 0x05, 0x07})
    if (TABLELINK *l = FMfindLinkByName(root, full, mode)) return l;
  return nullptr;
}

// Prefers the link itself, then a link found by moniker, then one found by table name; null means
// that none was found.
TABLELINK *FMresolveObjectLink(TABLELINK *root, TABLELINK *link) {
  if (!link) return nullptr;
  if (FMisLinkInTree(root, link)) return link;
  if (TABLELINK *l = FMfindLinkByMoniker(root, link)) return l;
  return FMfindLinkByTableName(root, link);
}

// The link's names change only after the duplicate test, the copy and the closing have succeeded,
// so an error leaves it on its old table name.
uint16_t FMretargetTableLink(FORMMGR *document, TABLELINK *link, const char *newName) {
  if (!link || !newName) return FMERR_NOTHING;
  std::string name = newName;
  bool hasAlias = name.size() > 1 && name[0] == ':';
  bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':'));
  // Unlike in FMFULLTABLENAME, a relative name goes to the working alias, not the document's
  // folder: with alias WORK, "orders.db" is stored as ":WORK:orders.db".
  if (!hasAlias && !absolute) {
    const char *alias = SrvWorkingAlias(link->session);
    if (alias && *alias) name = std::string(":") + alias + ":" + name;
  }
  char newFull[SRV_MAXPATH];
  // A name the runtime cannot resolve does not stop the change; it is compared as written.
  if (SrvFullPathName(link->session, name.c_str(), newFull) != 0)
    std::snprintf(newFull, sizeof newFull, "%s", name.c_str());
  if (document) {
    char oldFull[TL_FULLNAMEMAX];
    if (FMFULLTABLENAME(link, oldFull, 0) != 0 || strcasecmp(oldFull, newFull) != 0)
      document->docFlags2 |= DF2_CHANGED;
    // A table may stand only once in the document's model. The link itself is left out, so it can
    // be pointed at its own table again. FMchooseOtherTable answers this error by offering another
    // choice.
    TABLELINK *other =
        findIn(document->dataModel, [&](TABLELINK *l) { return l != link && FMsameTableName(l, newFull); });
    if (other) return FMERR_LINKTABLE;
  }
  char *copy = SrvStrDup(name.c_str());
  if (!copy) return FMERR_NOMEM;
  // The fields in use are kept (used-field block) so that the next open
  // re-finds them in the new table; only this link and its details close.
  if (uint16_t e = FMdropTableInfo(link)) {
    SrvFree(copy);
    return e;
  }
  SrvFree(link->tableName);
  link->tableName = copy;
  SrvFree(link->fullName);
  // A cached name left here would be returned by FMFULLTABLENAME, and the next open would go to
  // the old table.
  link->fullName = nullptr;
  // With an empty driver type the next open passes no driver to the engine, and FMGETTABLEINFO
  // fills it from the opened cursor.
  link->driverType[0] = 0;
  SrvFree(link->fields);
  link->fields = nullptr;
  SrvFree(link->nameList);
  link->nameList = nullptr;
  SrvFree(link->record);
  link->record = nullptr;
  // Clearing LM_INFOLOADED also protects the used-field block: FMfreeUsedFieldBlocks frees it only
  // for links whose information is loaded.
  link->mode &= static_cast<uint16_t>(~(unsigned{LM_INFOLOADED} | LM_SERVER | LM_QUERYTEXT));
  if (strcasecmp(SrvPathExtension(name.c_str()), "qbe") == 0) {
    link->linkFlags |= TL_QUERY;
  } else {
    link->linkFlags &= static_cast<uint16_t>(~TL_QUERY);
    // A home name left here would replace the new table name when the link is closed.
    SrvFree(link->homeTableName);
    link->homeTableName = nullptr;
  }
  // A dBASE link that names an index file gets the one called after its new table:
  // "sales/orders.dbf" gives "orders.MDX".
  if (strcasecmp(SrvPathExtension(name.c_str()), "dbf") == 0 && link->index.name[0]) {
    std::string ix = dropExtension(filePart(name.c_str())) + ".MDX";
    std::snprintf(link->index.name, 128, "%s", ix.c_str());
  }
  return 0;
}

} // extern "C"

extern "C" {

// Passes each field pair as detail name, master name and master table. A non-zero answer of the
// callback ends the walk and is returned; 0 also covers an unknown table or one without a master.
int FMENUMTABLELINKFIELDS(FORMMGR *document, const char *table, FMLINKFIELDSPROC callback, void *data) {
  TABLELINK *l = FMTABLEFROMNAME(document, table, 1);
  if (!l || !l->master || !callback) return 0;
  for (uint8_t i = 0; i < l->pairCount; ++i) {
    uint16_t mf = l->masterFields ? l->masterFields[i] : 0, df = l->detailFields ? l->detailFields[i] : 0;
    // Field number 0 means that this side of the pair is not set.
    if (!mf || !df) continue;
    char dn[ENG_NAMELEN], mn[ENG_NAMELEN];
    FMFIELDNAME(l, df, dn);
    FMFIELDNAME(l->master, mf, mn);
    if (int r = callback(data, dn, mn, l->master->tableName ? l->master->tableName : "")) return r;
  }
  return 0;
}

// Finds the table's link or adds and opens a new one; out is null whenever an error is returned.
uint16_t FMensureTableLink(FORMMGR *document, const char *name, TABLELINK **out) {
  if (!out) return FMERR_NOTHING;
  *out = FMTABLEFROMNAME(document, name, 1);
  if (*out) return 0;
  TABLELINK *l = FMCREATETABLELINK(document->sessionRecord, name);
  if (!l) return FMERR_NOMEM;
  if (!document->dataModel) {
    document->dataModel = l;
    l->linkFlags |= TL_PRIMARY;
    FMmakeUniqueMoniker(l, l);
  } else {
    FMADDTABLELINK(l, document->dataModel, 0);
  }
  uint16_t e = FMOPENALLTABLES(document);
  if (e) {
    FMunlinkTableLink(&document->dataModel, l);
    FMFREETABLELINK(l);
    // A failed open can leave the other links closed too, so the model is opened again without the
    // new link. The caller gets the first error.
    FMOPENALLTABLES(document);
    return e;
  }
  *out = l;
  return 0;
}

} // extern "C"

extern "C" {

void FMsetLinkEditable(void *object, TABLELINK *link, uint16_t editable) {
  if (!link) return;
  if (editable) {
    link->linkFlags &= static_cast<uint16_t>(~TL_NOEDIT);
    // Allowing edits lifts the read-only flag only where TL2_MAYEDIT permits it; otherwise the
    // link stays read-only.
    if (link->flags2 & TL2_MAYEDIT) link->flags2 &= static_cast<uint16_t>(~TL2_READONLY);
    return;
  }
  link->linkFlags |= TL_NOEDIT;
  link->flags2 |= TL2_READONLY;
  if (!link->document || !(link->state & RS_EOF)) return;
  // A read-only link cannot stand on the blank record after its end.
  void *target = object;
  if (!target) {
    // One-to-one details move with their master, so the step back goes to the region bound to the
    // topmost link of that chain, or to the document when there is none.
    TABLELINK *top = link;
    while (top->master && (top->linkFlags & TL_ONETOONE)) top = top->master;
    target = top->boundRegion;
  }
  FDMDOACTION(link->document, target ? target : link->document, ACT_PREV_RECORD);
}

} // extern "C"
