// index_lists.cpp - the description of a table's index (one line, as the
// filter dialogs list it) and the comparison of two index descriptors by
// their descriptions.
//
// Native tables: "*" for the primary index, the index name or else the
// names of its key fields joined by "-", then, for a primary, unique,
// descending or case-sensitive index, its properties in parentheses.
// dBASE tables: the tag name with the index file's name in parentheses
// (none for a production index), or the file name alone. A missing or empty
// descriptor is "KEIN INDEX".
#include "fmfilter.h"

#include "cvwform.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : uint16_t {
  IDS_IDX_NONE = 380,       // "KEIN INDEX"
  IDS_IDX_CASE = 341,       // "Groß-/Kleinschreibung beachten"
  IDS_IDX_DESCENDING = 342, // "Absteigend"
  IDS_IDX_UNIQUE = 343,     // "Nur einmal"
  IDS_IDX_PRIMARY = 394,    // "Primär"
};

std::string text(uint16_t id) {
  char buf[128] = {};
  FMloadString(id, buf, sizeof buf - 1);
  return buf;
}

bool isEmpty(const INDEXINFO *i) {
  return !i || (!i->name[0] && !i->tagName[0] && !i->fldsInKey && !i->primary);
}

std::string fileNamePart(const char *path) {
  std::string s(path);
  size_t slash = s.find_last_of("/\\:");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string describe(TABLELINK *link, const INDEXINFO *i) {
  if (isEmpty(i)) return text(IDS_IDX_NONE);
  std::string d;
  if (link && FMISXBASE(link)) {
    bool production = std::string(i->format) == "MDX" && i->name[0] == 0;
    if (i->tagName[0]) {
      d = i->tagName;
      if (!production && i->name[0]) d += " (" + fileNamePart(i->name) + ")";
    } else {
      d = fileNamePart(i->name);
    }
  } else {
    if (i->primary == 1) d = "*";
    if (i->name[0]) {
      d += i->name;
    } else {
      for (uint16_t k = 0; k < i->fldsInKey && k < 16; ++k) {
        const char *n = link ? FMNAMEOFFIELD(link, i->keyFields[k]) : nullptr;
        if (k) d += "-";
        d += n ? n : std::to_string(i->keyFields[k]);
      }
    }
  }
  if (d.empty() || d == "*") return text(IDS_IDX_NONE);
  std::vector<std::string> parts;
  if (i->primary == 1)
    parts.push_back(text(IDS_IDX_PRIMARY));
  else if (i->unique)
    parts.push_back(text(IDS_IDX_UNIQUE));
  if (i->descending) parts.push_back(text(IDS_IDX_DESCENDING));
  if (!i->caseInsensitive) parts.push_back(text(IDS_IDX_CASE));
  if (!parts.empty()) {
    d += " (";
    for (size_t k = 0; k < parts.size(); ++k) d += (k ? ", " : "") + parts[k];
    d += ")";
  }
  return d;
}

} // namespace

extern "C" {

void FMindexDescription(TABLELINK *link, const INDEXINFO *index, char *out, uint16_t size) {
  if (!out || !size) return;
  std::string d = describe(link, index);
  if (d.size() >= size) d.resize(size - 1u);
  std::memcpy(out, d.c_str(), d.size() + 1);
}

int FMsameIndex(TABLELINK *link, const INDEXINFO *a, const INDEXINFO *b) {
  return describe(link, a) == describe(link, b) ? 1 : 0;
}

void FMselectListIndex(INDEXLIST *list, const INDEXINFO *index) {
  if (!list) return;
  list->position = 0;
  for (uint16_t i = 0; i < list->count; ++i)
    if (FMsameIndex(list->link, &list->index[i], index)) {
      list->position = i;
      return;
    }
}

} // extern "C"

extern "C" uint16_t FMindexList(TABLELINK *link, INDEXLIST **out) {
  if (!out) return FMERR_NOTHING;
  *out = nullptr;
  if (!link) return FMERR_NOTHING;
  bool opened = false;
  if (!(link->mode & LM_INFOLOADED) || !link->cursor) {
    if (uint16_t e = FMOPENTABLE(link, OT_NOINTERACTION)) return e;
    opened = true;
  }
  bool noIndexEntry =
      FMISXBASE(link) || ((link->mode & LM_SERVER) && !link->index.indexId && !link->index.name[0]);
  uint32_t count = link->props.indexCount + (noIndexEntry ? 1u : 0u);
  uint16_t e = 0;
  INDEXLIST *list = nullptr;
  if (count > FL_MAXINDEXES) {
    e = FMERR_TOOMANYINDEXES;
  } else {
    size_t size = offsetof(INDEXLIST, index) + (count ? count : 1) * sizeof(INDEXINFO);
    list = static_cast<INDEXLIST *>(SrvAlloc(size));
    if (!list) e = FMERR_NOMEM;
  }
  if (list) {
    std::memset(list, 0, offsetof(INDEXLIST, index) + sizeof(INDEXINFO));
    list->link = link;
    if (noIndexEntry) list->index[list->count++] = INDEXINFO{};
    for (uint16_t i = 1; !e && i <= link->props.indexCount; ++i) {
      INDEXINFO ix{};
      if ((e = EngGetIndexInfo(link->cursor, i, &ix))) break;
      bool expressionPart = false;
      for (uint16_t k = 0; k < ix.fldsInKey && k < 16; ++k)
        expressionPart = expressionPart || ix.keyFields[k] < 1;
      if (expressionPart || (ix.outOfDate && !ix.maintained)) continue;
      list->index[list->count++] = ix;
    }
    for (uint16_t i = 0; !e && i < list->count; ++i)
      if (FMsameIndex(link, &list->index[i], &link->index)) {
        list->position = i;
        break;
      }
  }
  if (opened) FMCLOSETABLE(link);
  if (e) {
    SrvFree(list);
    return e;
  }
  *out = list;
  return 0;
}
