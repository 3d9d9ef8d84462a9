// The viewer's object list: the objects of the working directory that
// belong to the current view (or, in references-only mode, those the
// host's catalog references), kept as a ring of entries in sorted order
// with the names beginning with ":" (alias-qualified names) moved to the
// end, each with the object kind its extension gives.
//
// Order: names compare without regard to case (lstrcmpi). A new name goes
// before the first entry it does not sort after; an equal name goes before
// the existing entry, except in a list of one entry, where it goes after
// it. Appending after the last entry is checked first, so a directory read
// in order builds its list in linear time.
//
// The index array (entries in list order, for jumps of the scroll box)
// exists only up to FV_INDEXLIMIT entries; above 32767 entries one unit of
// the vertical scroll bar stands for several entries (the scroll scale).
// An allocation that fails while the list is built ends the build with the
// entries made so far and posts SRVERR_NOMEM.
#include "internal.h"

#include <cstring>

namespace fvw {

namespace {

// Kinds of the extension strings FVS_EXTFIRST.. in order.
const uint16_t kKindOfRow[FV_KINDROWS] = {
    FVKIND_TABLE,  FVKIND_TABLE,  FVKIND_FORM,    FVKIND_FORM,    FVKIND_QUERY, FVKIND_REPORT, FVKIND_REPORT,
    FVKIND_SCRIPT, FVKIND_SCRIPT, FVKIND_LIBRARY, FVKIND_LIBRARY, FVKIND_SQL,   FVKIND_TEXT,   FVKIND_SHEET,
    FVKIND_SHEET,  FVKIND_SHEET,  FVKIND_SHEET,   FVKIND_SHEET,   FVKIND_SHEET};

void linkBefore(FVOBJECTENTRY *entry, FVOBJECTENTRY *at) {
  entry->next = at;
  entry->previous = at->previous;
  at->previous->next = entry;
  at->previous = entry;
}

struct Saved {
  char *top = nullptr;
  char *current = nullptr;
  ~Saved() {
    SrvFree(top);
    SrvFree(current);
  }
};

int addFoundFile(void *record, const char *name) {
  auto *info = static_cast<TAGFILEVIEWINFO *>(record);
  return AddObjectEntry(info, name) ? 1 : 0;
}

// Entries of the host's catalog that the project references.
bool addCatalogEntries(TAGFILEVIEWINFO *info, uint16_t kindCode) {
  const HOSTCATALOGENTRY *entry = nullptr;
  while ((entry = reinterpret_cast<const HOSTCATALOGENTRY *>(
              SendMessage(info->hostFrame, HM_NEXTCATALOGENTRY, 0, reinterpret_cast<LPARAM>(entry))))) {
    if (!entry->words[HOSTCATALOG_REFERENCE]) continue;
    if (kindCode && entry->docType != kindCode) continue;
    char name[sizeof entry->name];
    size_t n = strnlen(entry->name, sizeof name - 1);
    std::memcpy(name, entry->name, n);
    name[n] = 0;
    if (!AddObjectEntry(info, name)) return false;
  }
  return true;
}

bool addDirectoryFiles(TAGFILEVIEWINFO *info, uint16_t kindCode) {
  SRVFILESEARCH search;
  if (SrvPrepareFileSearch(info->session, SrvWorkingAlias(info->session), kindCode, &search)) return true;
  bool ok = true;
  struct Ctx {
    TAGFILEVIEWINFO *info;
    bool *ok;
  } ctx{info, &ok};
  SrvEnumFiles(
      info->hostFrame,
      [](void *user, const char *name) -> int {
        auto *c = static_cast<Ctx *>(user);
        if (addFoundFile(c->info, name)) return 1;
        *c->ok = false;
        return 0;
      },
      &ctx, &search);
  return ok;
}

// Numbers, index array, widths and scroll ranges of a non-empty list.
void finishList(TAGFILEVIEWINFO *info, const Saved &saved) {
  MoveColonNamesToEnd(info);
  if (info->count <= FV_INDEXLIMIT)
    info->index = static_cast<FVOBJECTENTRY **>(SrvAlloc(size_t(info->count) * sizeof(FVOBJECTENTRY *)));
  HWND pane = info->filePane;
  HDC dc = GetDC(pane);
  HGDIOBJ oldFont = info->normalFont ? SelectObject(dc, info->normalFont) : nullptr;
  info->top = info->first;
  info->longestLine = 0;
  FVOBJECTENTRY *e = info->first;
  int32_t position = 0;
  do {
    e->position = ++position;
    SIZE size{};
    GetTextExtentPoint(dc, e->name, int(std::strlen(e->name)), &size);
    if (size.cx + 6 > info->longestLine) info->longestLine = size.cx + 6;
    if (info->index) info->index[position - 1] = e;
    if (saved.current && std::strcmp(e->name, saved.current) == 0) info->current = e;
    if (saved.top && std::strcmp(e->name, saved.top) == 0) info->top = e;
    e = e->next;
  } while (e && e != info->first);
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(pane, dc);
  info->scrollScale = info->count <= 32767 ? 1 : uint16_t(info->count / 32768 + 1);
  info->longestLine += info->iconSize;
  info->hScrollPos = 0;
  if (pane) {
    SetScrollRange(pane, SB_VERT, 0, info->count / info->scrollScale, FALSE);
    SetScrollPos(pane, SB_HORZ, 0, FALSE);
    UpdateVerticalScrollBox(info);
    RECT rc;
    GetClientRect(pane, &rc);
    LayoutFilePane(info, rc.right, rc.bottom);
  }
}

} // namespace

void FillKindsTable(TAGFILEVIEWINFO *info) {
  for (unsigned i = 0; i < FV_KINDROWS; ++i) {
    std::string ext = loadString(FVS_EXTFIRST + i);
    size_t n =
        ext.size() < sizeof info->kinds[i].extension ? ext.size() : sizeof info->kinds[i].extension - 1;
    std::memcpy(info->kinds[i].extension, ext.data(), n);
    info->kinds[i].extension[n] = 0;
    info->kinds[i].kind = kKindOfRow[i];
  }
}

uint16_t ObjectKindOf(const TAGFILEVIEWINFO *info, const char *name) {
  if (!name) return FVKIND_OTHER;
  const char *ext = SrvIsServerTableName(info->session, name) ? "DB" : SrvPathExtension(name);
  if (!ext || !*ext) return FVKIND_OTHER;
  for (const FVKINDROW &row : info->kinds)
    if (row.extension[0] && lstrcmpi(row.extension, ext) == 0) return row.kind;
  return FVKIND_OTHER;
}

FVOBJECTENTRY *lastEntry(const TAGFILEVIEWINFO *info) {
  if (!info->first) return nullptr;
  return info->first->previous ? info->first->previous : info->first;
}

bool AddObjectEntry(TAGFILEVIEWINFO *info, const char *name) {
  auto *entry = static_cast<FVOBJECTENTRY *>(SrvAlloc(sizeof(FVOBJECTENTRY)));
  char *copy = entry ? SrvStrDup(name ? name : "") : nullptr;
  if (!copy) {
    SrvFree(entry);
    return false;
  }
  entry->name = copy;
  FVOBJECTENTRY *first = info->first;
  if (!first) {
    info->first = entry;
    info->count = 1;
    info->longestLine = 0;
  } else {
    if (!first->previous) { // one entry: the two make a ring
      first->next = first->previous = entry;
      entry->next = entry->previous = first;
      if (lstrcmpi(copy, first->name) < 0) info->first = entry;
    } else {
      FVOBJECTENTRY *last = first->previous;
      FVOBJECTENTRY *at = first;
      if (lstrcmpi(copy, last->name) > 0) {
        at = nullptr; // after the last
      } else {
        while (lstrcmpi(copy, at->name) > 0 && at != last) at = at->next;
      }
      if (!at) {
        linkBefore(entry, first); // the ring's place before the first is after the last
      } else {
        linkBefore(entry, at);
        if (at == first) info->first = entry;
      }
    }
    ++info->count;
  }
  entry->kind = ObjectKindOf(info, copy);
  return true;
}

void MoveColonNamesToEnd(TAGFILEVIEWINFO *info) {
  FVOBJECTENTRY *first = info->first;
  if (!first || !first->previous) return;
  FVOBJECTENTRY *last = first->previous;
  FVOBJECTENTRY *from = nullptr, *to = nullptr;
  for (FVOBJECTENTRY *e = first;; e = e->next) {
    if (e->name[0] == ':') {
      from = e;
      break;
    }
    if (e == last) return;
  }
  for (FVOBJECTENTRY *e = last;; e = e->previous)
    if (e->name[0] == ':') {
      to = e;
      break;
    }
  if (from == first && to == last) return; // the whole list
  if (to == last) return;                  // already at the end
  FVOBJECTENTRY *before = from->previous, *after = to->next;
  before->next = after;
  after->previous = before;
  FVOBJECTENTRY *head = from == first ? after : first;
  FVOBJECTENTRY *tail = head->previous;
  tail->next = from;
  from->previous = tail;
  to->next = head;
  head->previous = to;
  info->first = head;
}

void FreeObjectList(FVOBJECTENTRY *first) {
  FVOBJECTENTRY *e = first;
  while (e) {
    FVOBJECTENTRY *next = e->next;
    SrvFree(e->name);
    SrvFree(e);
    e = next == first ? nullptr : next;
  }
}

void RefreshObjectList(TAGFILEVIEWINFO *info) {
  if (!info) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Saved saved;
  if (info->first) {
    if (info->current) {
      saved.top = SrvStrDup(info->top ? info->top->name : nullptr);
      saved.current = SrvStrDup(info->current->name);
    }
    FreeObjectList(info->first);
    SrvFree(info->index);
    info->index = nullptr;
    info->first = info->top = info->current = nullptr;
    info->count = 0;
  }
  uint16_t kindCode = info->viewKindCodes[info->currentView < FV_VIEWS ? info->currentView : 0];
  bool complete =
      info->referencesOnly ? addCatalogEntries(info, kindCode) : addDirectoryFiles(info, kindCode);
  if (!complete) SrvErrorPost(SrvErrorContextOf(info->hostFrame), SRVERR_NOMEM, 1);
  info->searchText[0] = 0;
  setStatus(info, nullptr);
  if (info->first) {
    finishList(info, saved);
  } else {
    info->longestLine = 0;
    info->hScrolling = info->vScrolling = 0;
    if (info->filePane) {
      SetScrollRange(info->filePane, SB_VERT, 0, 0, FALSE);
      SetScrollRange(info->filePane, SB_HORZ, 0, 0, FALSE);
    }
  }
  if (info->filePane) InvalidateRect(info->filePane, nullptr, TRUE);
  SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
}

void ViewerFilesChanged(void *record, uint16_t, uint16_t, const char *) {
  RefreshObjectList(static_cast<TAGFILEVIEWINFO *>(record));
}

} // namespace fvw
