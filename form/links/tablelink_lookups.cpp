// Finding links for objects and the host: a link of another model (a
// paste, an object's stored reference) matched to this one by moniker or
// table name, the name a link is known by to the engine, whether objects
// of a document use a link (a table in use may not be closed), the host's
// question whether a table is in use, and the link of a new report.
//
// All lookups accept null and answer null (or 0) then.
#include "tablelink.h"

#include "fmobject.h"
#include "fmservices.h"
#include "srv.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char *shownName(const TABLELINK *l) { return l->homeTableName ? l->homeTableName : l->tableName; }

TABLELINK *byTableName(TABLELINK *root, const TABLELINK *link) {
  const char *name = shownName(link);
  if (!name) return nullptr;
  for (uint16_t mode : {0x20, 0x00, 0x02, 0x01, 0x03})
    if (TABLELINK *l = FMfindLinkByName(root, name, mode)) return l;
  return nullptr;
}

// Whether an object of the document (or one below it) shows link or a
// link below it; documents embedded in the document are not asked.
bool usesLink(RS2OBJECT *o, TABLELINK *link) {
  for (; o; o = o->next) {
    if (o->objFlags & OF_DOCUMENT) continue;
    NOTIFYPACKET p{};
    p.type = NP_DATAMODEL;
    FOnotify(o, &p);
    auto *l = static_cast<TABLELINK *>(p.answer);
    if (l && (l == link || FMlinkRelation(l, link) != 0)) return true;
    if (usesLink(o->firstChild, link)) return true;
  }
  return false;
}

} // namespace

extern "C" {

uint16_t FMlinkTableName(TABLELINK *link, char *out, uint16_t convert) {
  if (!link || !out) return FMERR_NOTHING;
  if (!(link->mode & LM_SERVER)) return FMFULLTABLENAME(link, out, convert);
  std::snprintf(out, TL_FULLNAMEMAX, "%s", link->tableName ? link->tableName : "");
  if (convert && link->ld) EngAnsiToNative(link->ld, out, out, std::strlen(out), nullptr);
  return 0;
}

TABLELINK *FMfindLinkByMoniker(TABLELINK *root, TABLELINK *link) {
  if (!root || !link) return nullptr;
  char moniker[TL_MONIKERMAX + 1];
  FMGETTABLEMONICKER(link, moniker);
  return moniker[0] ? FMfindLinkByName(root, moniker, 0x10) : nullptr;
}

TABLELINK *FMfindLinkByTableName(TABLELINK *root, TABLELINK *link) {
  return root && link ? byTableName(root, link) : nullptr;
}

TABLELINK *FMfindLinkLike(TABLELINK *root, TABLELINK *link) {
  TABLELINK *l = FMresolveObjectLink(root, link);
  return l ? l : link;
}

int FMwalkObjectsForLink(FORMMGR *document, TABLELINK *link) {
  if (!document || !link) return 0;
  return usesLink(document->head.firstChild, link) ? 1 : 0;
}

uint16_t FMtableInUseQuery(FORMMGR *document, uintptr_t, intptr_t lParam) {
  auto *request = reinterpret_cast<const FMTABLEREQUEST *>(lParam);
  if (!document || !request || !request->table) return 0;
  char full[SRV_MAXPATH];
  if (SrvIsServerTableName(request->session, request->table) ||
      SrvFullPathName(request->session, request->table, full) != 0)
    std::snprintf(full, sizeof full, "%s", request->table);
  return FMfindLinkByName(document->dataModel, full, 0x0C) ? FMTR_INUSE : 0;
}

TABLELINK *FMcreateTableLinkForReport(SRVSESSION *session, const char *name) {
  return FMCREATETABLELINK(session, name);
}

} // extern "C"
