// The host's table protocol: while the host restructures, renames or
// replaces a table, it asks each document to hold the table (its links of
// that table close their cursors and count the hold) and afterwards to
// release it (a rename gives the links the new name; the links reopen when
// their hold count returns to 0).
//
// A held link ends its layers before its cursor closes, so the coedit
// layer settles the record being edited first; a link reopens with the
// open flags, layers and ties it had, never read-only by accident.
#include "tablelink.h"

#include "srv.h"

#include <strings.h>

#include <cctype>
#include <string>

namespace {

std::string fullOf(SRVSESSION *session, const char *name) {
  char full[SRV_MAXPATH];
  if (!name || SrvFullPathName(session, name, full) != 0) return name ? name : "";
  return full;
}

template <class F> void eachLink(TABLELINK *l, F f) {
  for (; l; l = l->next) {
    f(l);
    eachLink(l->oneToOne, f);
    eachLink(l->oneToMany, f);
  }
}

bool namesTable(TABLELINK *l, const std::string &full) {
  char mine[TL_FULLNAMEMAX];
  if (l->mode & LM_SERVER) return l->tableName && strcasecmp(l->tableName, full.c_str()) == 0;
  return FMFULLTABLENAME(l, mine, 0) == 0 && strcasecmp(mine, full.c_str()) == 0;
}

// Closes one link (and what hangs below it), keeping its siblings open.
void closeAlone(TABLELINK *l) {
  TABLELINK *next = l->next;
  l->next = nullptr;
  FMCLOSETABLE(l);
  l->next = next;
}

void reopen(TABLELINK *l) {
  uint16_t layers = l->heldMode;
  if (FMOPENTABLE(l, static_cast<uint16_t>(l->openFlags & ~OT_RECURSE)) != 0) return;
  if (l->master && (layers & LM_LINKED)) {
    TABLELINK *next = l->next;
    l->next = nullptr;
    FMtieLinks(l);
    l->next = next;
  }
  if (layers & LM_COEDIT) {
    TABLELINK *next = l->next;
    l->next = nullptr;
    FMbeginCoedit(l);
    l->next = next;
  }
  if ((layers & LM_REFRESH) && l->document) {
    TABLELINK *next = l->next;
    l->next = nullptr;
    FMbeginRefresh(l->document, l);
    l->next = next;
  }
}

std::string directoryOf(const std::string &path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

extern "C" {

uint16_t FMholdTableForHost(FORMMGR *document, const FMTABLEREQUEST *request) {
  if (!document || !request || !request->table) return FMERR_NOTHING;
  std::string full = fullOf(request->session, request->table);
  bool any = false;
  eachLink(document->dataModel, [&](TABLELINK *l) {
    if (!namesTable(l, full)) return;
    if (l->cursor && !l->holdCount) l->heldMode = l->mode & (LM_COEDIT | LM_REFRESH | LM_LINKED);
    if (l->cursor) closeAlone(l);
    ++l->holdCount;
    any = true;
  });
  if (any) ++document->holdCount;
  return 0;
}

uint16_t FMreleaseTableFromHost(FORMMGR *document, const FMTABLEREQUEST *request) {
  if (!document || !request || !request->table) return FMERR_NOTHING;
  std::string full = fullOf(request->session, request->table);
  std::string newName;
  if (request->kind == FMTR_RENAME && request->newName) {
    newName = request->newName;
    for (char &c : newName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::string newFull = newName.empty() ? std::string() : fullOf(request->session, newName.c_str());
  bool restructured = request->kind == FMTR_STRUCTURE;
  if (restructured) {
    // The fields in use are kept so that the reopen re-finds them.
    FMbuildAllUsedFields(document);
    document->heldFlags |= RF_HELD;
  }
  bool any = false;
  eachLink(document->dataModel, [&](TABLELINK *l) {
    l->document = document;
    if (!l->holdCount || !namesTable(l, full)) return;
    any = true;
    if (!newName.empty()) {
      std::string name = newName;
      if (!(l->mode & LM_SERVER) && l->tableName && directoryOf(full) == directoryOf(newFull)) {
        // The directory stays: keep the link's alias or directory prefix.
        std::string old = l->tableName;
        size_t cut = old.find_last_of(":\\/");
        size_t fileStart = newFull.find_last_of("\\/");
        name = (cut == std::string::npos ? std::string() : old.substr(0, cut + 1)) +
               newFull.substr(fileStart == std::string::npos ? 0 : fileStart + 1);
      }
      char *copy = SrvStrDup(name.c_str());
      char *fullCopy = SrvStrDup((l->mode & LM_SERVER) ? name.c_str() : newFull.c_str());
      if (copy && fullCopy) {
        SrvFree(l->tableName);
        l->tableName = copy;
        SrvFree(l->fullName);
        l->fullName = fullCopy;
      } else {
        SrvFree(copy);
        SrvFree(fullCopy);
      }
    }
    if (restructured && !(l->mode & LM_SHARED)) {
      SrvFree(l->nameList);
      l->nameList = nullptr;
      SrvFree(l->fields);
      l->fields = nullptr;
      FMfreeVchkDescs(l);
      SrvFree(l->record);
      l->record = nullptr;
      l->mode &= static_cast<uint16_t>(~LM_INFOLOADED);
    }
    if (--l->holdCount == 0) reopen(l);
  });
  if (any && document->holdCount) --document->holdCount;
  if (!document->holdCount && (document->heldFlags & RF_HELD)) return FMOPENALLTABLES(document);
  return 0;
}

} // extern "C"
