// Field information of a table link: descriptors by number, names, types,
// lengths, rights and type texts, the field number of a name, key and
// index membership, the xBase and native tests, the current index
// descriptor, and the validity checks of the table as the engine reports
// them.
//
// Field numbers are 1-based. Without loaded descriptors a lookup falls
// back to the used-field block saved with the document (the descriptor
// whose offset word holds the saved field number). FMFIELDNAME answers
// FMERR_BADFIELD with an empty name for a field that does not exist. The
// catalog hook and the two menu appenders are kept as entries and do nothing.
#include "tablelink.h"

#include "srv.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kTypeLetters[] = "?ADBLSIN#YT@uUEVK"; // by field type 0..16
constexpr char kBlobLetters[] = "MBFOGOB";           // blob subtypes 22..28
// Applied to the stored names and to the searched name alike, so both sides are cut at the same
// place before they are compared.
constexpr uint16_t kNameMax = 31;

// A key part below 1 is no field number. The limit of 16 keeps the loop inside keyFields whatever
// fldsInKey says; a key without parts passes.
bool keyPartsAreFields(const INDEXINFO &ix) {
  for (uint16_t i = 0; i < ix.fldsInKey && i < 16; ++i)
    if (ix.keyFields[i] < 1) return false;
  return true;
}

bool keyHas(const INDEXINFO &ix, uint16_t n) {
  for (uint16_t i = 0; i < ix.fldsInKey && i < 16; ++i)
    if (ix.keyFields[i] == n) return true;
  return false;
}

// The records of an engine list (index or validity-check list) of the
// link's table, for a link without a cursor; fn answers true to stop.
// Answers the engine's error of opening the list.
template <class Rec, class Open, class F> uint16_t eachListRecord(TABLELINK *l, Open open, F fn) {
  char full[TL_FULLNAMEMAX];
  // Without an open database or a full name there is no list to ask for, and fn is not called.
  if (!l->database || FMFULLTABLENAME(l, full, 0) != 0) return FMERR_NOTHING;
  ENGCUR list = nullptr;
  if (uint16_t e = open(l->database, full, l->driverType[0] ? l->driverType : nullptr, &list)) return e;
  CURPROPS p{};
  EngGetCurProps(list, &p);
  // At least one whole Rec, so that the memcpy below stays inside the buffer even if the engine
  // reports a smaller record size.
  std::string buf(std::max<size_t>(p.recordSize, sizeof(Rec)), '\0');
  while (EngNextRecord(list, 0, buf.data(), nullptr) == 0) {
    Rec r;
    std::memcpy(&r, buf.data(), sizeof r);
    // Leaves the loop rather than the function, so that the list cursor is still closed. The end
    // of the list and a read error both end the loop, and the answer is 0 either way.
    if (fn(r)) break;
  }
  EngCloseCursor(&list);
  return 0;
}

// Every index descriptor of the table in the engine's order (from the
// cursor, numbers first..count, else from an index list); fn answers true to stop.
template <class F> uint16_t eachIndex(TABLELINK *l, uint16_t first, F fn) {
  // With a cursor, first sets the starting number; the list used without one ignores it. Any
  // engine error at a number is answered as ENGERR_NOSUCHINDEX.
  if (l->cursor) {
    for (uint16_t i = first; i <= l->props.indexCount; ++i) {
      INDEXINFO ix{};
      if (EngGetIndexInfo(l->cursor, i, &ix) != 0) return ENGERR_NOSUCHINDEX;
      if (fn(ix)) break;
    }
    return 0;
  }
  return eachListRecord<INDEXINFO>(
      l, [](ENGDB db, const char *t, const char *d, ENGCUR *c) { return EngOpenIndexList(db, t, d, c); }, fn);
}

} // namespace

extern "C" {

// The pointer leads into the link's own memory, so it must not be freed or kept beyond a reload.
// Once descriptors are loaded, a number beyond fieldCount gives null and the saved block is not
// searched.
const FLDDESC *FMFLDDESC(TABLELINK *link, uint16_t n) {
  if (!link || !n) return nullptr;
  if (link->fields) return n <= link->props.fieldCount ? &link->fields[n - 1] : nullptr;
  if (link->used)
    for (uint16_t i = 0; i < link->used->count; ++i)
      if (link->used->descs[i].offset == n) return &link->used->descs[i];
  return nullptr;
}

// The name as the driver stores it, not converted; FMFIELDNAME gives the ANSI form.
const char *FMNAMEOFFIELD(TABLELINK *link, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(link, n);
  return d ? d->name : nullptr;
}

// out must hold ENG_NAMELEN bytes. The name is copied and closed first, then converted in place;
// without a language driver the bytes stay as they are.
void FMnameToAnsi(ENGLD ld, const char *name, char *out) {
  if (!out) return;
  out[0] = 0;
  if (!name) return;
  size_t len = strnlen(name, ENG_NAMELEN - 1);
  std::memcpy(out, name, len);
  out[len] = 0;
  if (ld && len) EngNativeToAnsi(ld, out, out, static_cast<uint32_t>(len), nullptr);
}

uint16_t FMFIELDNAME(TABLELINK *link, uint16_t n, char *out) {
  if (out) out[0] = 0;
  const FLDDESC *d = FMFLDDESC(link, n);
  if (!d || !out) return FMERR_BADFIELD;
  FMnameToAnsi(link->ld, d->name, out);
  return 0;
}

uint16_t FMFIELDLENGTH(TABLELINK *link, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(link, n);
  return d ? d->length : 0;
}

// 0 for a missing field, which callers such as FMnewFieldRef store like any other type.
uint16_t FMFIELDTYPE(TABLELINK *link, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(link, n);
  return d ? d->type : 0;
}

uint16_t FMFIELDSUBTYPE(TABLELINK *link, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(link, n);
  return d ? d->subType : 0;
}

uint16_t FMFIELDTYPEANDSUB(TABLELINK *link, uint16_t n, uint16_t *type) {
  const FLDDESC *d = FMFLDDESC(link, n);
  if (type) *type = d ? d->type : 0;
  return d ? d->subType : 0;
}

// out must not be null and needs 8 bytes. A type or subtype without a letter leaves it empty.
void FMFIELDTYPESTRING(TABLELINK *link, uint16_t n, char *out) {
  out[0] = 0;
  const FLDDESC *d = FMFLDDESC(link, n);
  if (!d) return;
  switch (d->type) {
  case ENG_FLD_ZSTRING:
  case ENG_FLD_BYTES:
    // Prints the stored length less one: 21 gives 20. A length of 0 prints 0 rather than -1.
    std::snprintf(out, 8, "%c%d", kTypeLetters[d->type], d->length ? d->length - 1 : 0);
    return;
  case ENG_FLD_BLOB:
    if (d->subType >= 22 && d->subType <= 28) std::snprintf(out, 2, "%c", kBlobLetters[d->subType - 22]);
    return;
  case ENG_FLD_INT32: std::snprintf(out, 2, "%s", d->subType == ENG_SUB_AUTOINC ? "+" : "I"); return;
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD:
    if (d->subType == ENG_SUB_MONEY)
      std::snprintf(out, 2, "$");
    else
      std::snprintf(out, 2, "%c", kTypeLetters[d->type]);
    return;
  default:
    if (d->type <= 16) std::snprintf(out, 2, "%c", kTypeLetters[d->type]);
  }
}

// Answers the 1-based number, or 0 if the name is not found. The name list is built at the first
// call and kept in the link, so whoever replaces the descriptors must drop it too.
uint16_t FMFIELDNUMBER(TABLELINK *link, const char *name, uint16_t fromDriver) {
  if (!link || !name || !link->props.fieldCount) return 0;
  if (!link->nameList && link->fields) {
    // The names in the ANSI set, upper-cased, each behind its length.
    size_t size = 1;
    // One length byte and the characters for each name, plus the final zero. "Nr" and "Ort" take 3
    // + 4 + 1 = 8 bytes: 2 N R 3 O R T 0.
    for (uint16_t i = 0; i < link->props.fieldCount; ++i) size += 1 + std::strlen(link->fields[i].name);
    link->nameList = static_cast<uint8_t *>(SrvAlloc(size));
    if (!link->nameList) return 0;
    uint8_t *p = link->nameList;
    for (uint16_t i = 0; i < link->props.fieldCount; ++i) {
      char ansi[ENG_NAMELEN];
      FMnameToAnsi(link->ld, link->fields[i].name, ansi);
      size_t len = std::min<size_t>(std::strlen(ansi), kNameMax);
      *p++ = static_cast<uint8_t>(len);
      for (size_t k = 0; k < len; ++k)
        *p++ = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(ansi[k])));
    }
    *p = 0;
  }
  // Without loaded descriptors no list can be built; the saved used-field block is not searched by
  // name.
  if (!link->nameList) return 0;
  char ansi[ENG_NAMELEN];
  // A name from the driver is in the table's character set and must be converted like the list;
  // any other name is taken as ANSI already.
  if (fromDriver) {
    FMnameToAnsi(link->ld, name, ansi);
    name = ansi;
  }
  std::string want(name, std::min<size_t>(std::strlen(name), kNameMax));
  for (char &c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const uint8_t *p = link->nameList;
  // A zero length byte ends the list. The length is compared first, so "Ort" does not match the
  // start of "Ortsteil".
  for (uint16_t i = 1; *p; ++i) {
    uint8_t len = *p++;
    if (len == want.size() && std::memcmp(p, want.data(), len) == 0) return i;
    p += len;
  }
  return 0;
}

// The values are those of GETFLDRIGHTSSTRING: 3 (unknown) for a missing field, 2 (none) for the
// types that are closed whatever the engine reports.
uint16_t FMFIELDRIGHTS(TABLELINK *link, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(link, n);
  if (!d) return 3;
  if ((d->type == ENG_FLD_BLOB && (d->subType == 23 || d->subType == 28)) || d->type == ENG_FLD_BYTES ||
      d->type == ENG_FLD_VARBYTES || d->type == ENG_FLD_LOCKINFO)
    return 2;
  // The engine's full rights on an autoincrement field are lowered to read-only; a stricter value
  // is passed on below.
  if (d->type == ENG_FLD_INT32 && d->subType == ENG_SUB_AUTOINC && d->rights == 0) return 1;
  return d->rights;
}

const char *GETFLDRIGHTSSTRING(uint16_t value) {
  static const char *const texts[] = {"LesenSchreiben", "NurLesen", "Keine", "Unbekannt"};
  return value < 4 ? texts[value] : "";
}

const char *GETLKUPTYPESTRING(uint16_t value) {
  static const char *const texts[] = {"Keine", "Privat", "AlleEntsprechenden", "HilfeUndEinlesen",
                                      "HilfeUndAlleEntsprechenden"};
  return value < 5 ? texts[value] : "";
}

// Kinds outside 2 to 4 leave the buffer as it was, so the caller must have filled it. Its size is
// taken as 256.
void FFVCHKDATETIME(char *buffer, uint16_t kind) {
  static const char *const texts[] = {"Heutiges Datum", "Jetzt", "Datum/Zeit"};
  if (buffer && kind >= 2 && kind <= 4) std::snprintf(buffer, 256, "%s", texts[kind - 2]);
}

int FMISINDEXFIELD(TABLELINK *link, uint16_t n) { return link && n && keyHas(link->index, n); }

// If the current index is the primary one, its key decides. Otherwise the first index made of
// plain fields does: the callback stops there, whether or not n is in it. An engine error counts
// as no.
int FMISKEYFIELD(TABLELINK *link, uint16_t n) {
  if (!link || !n) return 0;
  if (link->index.primary) return keyHas(link->index, n);
  int answer = 0;
  uint16_t e = eachIndex(link, 1, [&](const INDEXINFO &ix) {
    if (!keyPartsAreFields(ix)) return false;
    answer = keyHas(ix, n);
    return true;
  });
  return e ? 0 : answer;
}

// A known driver type decides alone. Without one the file extension is tested, ignoring case,
// except for server tables, whose names are not file names.
int FMISXBASE(TABLELINK *link) {
  if (!link) return 0;
  if (link->driverType[0]) return strcasecmp(link->driverType, ENG_DRV_DBASE) == 0;
  if (link->mode & LM_SERVER || !link->tableName) return 0;
  return strcasecmp(SrvPathExtension(link->tableName), "DBF") == 0;
}

int FMisNativeTable(TABLELINK *link) {
  if (!link) return 0;
  if (link->driverType[0]) return strcasecmp(link->driverType, ENG_DRV_NATIVE) == 0;
  if (link->mode & LM_SERVER || !link->tableName) return 0;
  return strcasecmp(SrvPathExtension(link->tableName), "DB") == 0;
}

// Refreshes the link's index descriptor, starting from the names already in it. For xBase the
// engine is asked by name; otherwise the table's indexes are searched.
uint16_t FMGETINDEXINFO(TABLELINK *link) {
  if (!link) return 0;
  if (FMISXBASE(link) && link->cursor) {
    // Neither name nor tag means that no index is in use; the rest of the descriptor is cleared to
    // match.
    if (!link->index.name[0] && !link->index.tagName[0]) {
      link->index = INDEXINFO{};
      link->keyCount = 0;
      return 0;
    }
    // An index without a tag is a file of its own and has to be open before its number can be
    // asked. One that is open already is no error.
    if (!link->index.tagName[0]) {
      ENGRESULT e = EngOpenIndexFile(link->cursor, link->index.name, link->index.indexId);
      if (e && e != ENGERR_INDEXOPEN) return e;
    }
    uint16_t number = 0;
    if (ENGRESULT e =
            EngIndexNumber(link->cursor, link->index.name, link->index.tagName, link->index.indexId, &number))
      return e;
    if (ENGRESULT e = EngGetIndexInfo(link->cursor, number, &link->index)) return e;
    link->keyCount = link->index.fldsInKey;
    // The properties are read again so that they include an index file opened above.
    return EngGetCurProps(link->cursor, &link->props);
  }
  if (!link->props.indexCount) {
    link->index = INDEXINFO{};
    link->keyCount = 0;
    return 0;
  }
  bool found = false;
  INDEXINFO wanted = link->index;
  // Name and tag must both match, ignoring case; if both are empty, they match an index that has
  // neither. The result is not checked: an engine error leaves found false.
  eachIndex(link, 0, [&](const INDEXINFO &ix) {
    if (!keyPartsAreFields(ix) || strcasecmp(ix.name, wanted.name) != 0 ||
        strcasecmp(ix.tagName, wanted.tagName) != 0)
      return false;
    link->index = ix;
    link->keyCount = ix.fldsInKey;
    found = true;
    return true;
  });
  // An index that is gone is not an error: the link falls back to no index and 0 is answered.
  if (!found) {
    link->index = INDEXINFO{};
    link->keyCount = 0;
  }
  return 0;
}

// Empty slots are passed to SrvFree as well. Pointer and slot count are reset together, so a
// second call does nothing.
void FMfreeVchkDescs(TABLELINK *link) {
  if (!link || !link->vchks) return;
  for (uint16_t i = 0; i < link->vchkSlots; ++i) SrvFree(link->vchks[i]);
  SrvFree(link->vchks);
  link->vchks = nullptr;
  link->vchkSlots = 0;
}

// Builds an array with one slot per field, where field n lies at n - 1 and null means no check.
// Earlier descriptors are freed first, so it can be called again after a reopen.
uint16_t FMloadVchkDescs(TABLELINK *link) {
  if (!link) return 0;
  FMfreeVchkDescs(link);
  if (!link->props.vchkCount || !link->props.fieldCount) return 0;
  link->vchks = static_cast<VCHKDESC **>(SrvAlloc(sizeof(VCHKDESC *) * link->props.fieldCount));
  if (!link->vchks) return FMERR_NOMEM;
  // Must come before any check is stored: keep takes null for a free slot, and FMfreeVchkDescs
  // walks all slots.
  std::memset(link->vchks, 0, sizeof(VCHKDESC *) * link->props.fieldCount);
  link->vchkSlots = link->props.fieldCount;
  bool stored = false, noMemory = false;
  auto keep = [&](const VCHKDESC &v) {
    // The first check for a field wins; later ones and numbers outside the table are passed over.
    if (v.fieldNum < 1 || v.fieldNum > link->props.fieldCount || link->vchks[v.fieldNum - 1]) return false;
    auto *copy = static_cast<VCHKDESC *>(SrvAlloc(sizeof(VCHKDESC)));
    // True stops eachListRecord; the cursor loop below ignores the answer and tests noMemory
    // itself.
    if (!copy) return noMemory = true;
    *copy = v;
    link->vchks[v.fieldNum - 1] = copy;
    stored = true;
    return false;
  };
  if (link->cursor) {
    for (uint16_t i = 1; i <= link->props.vchkCount && !noMemory; ++i) {
      VCHKDESC v{};
      if (EngGetVchkDesc(link->cursor, i, &v) == 0) keep(v);
    }
  } else {
    eachListRecord<VCHKDESC>(
        link,
        [](ENGDB db, const char *t, const char *d, ENGCUR *c) { return EngOpenVchkList(db, t, d, 0, c); },
        keep);
  }
  if (noMemory) {
    FMfreeVchkDescs(link);
    return FMERR_NOMEM;
  }
  // An array without a single check is dropped, so that vchks is null for a table without checks;
  // the resolving below then has nothing to do.
  if (!stored) FMfreeVchkDescs(link);
  // Checks whose lookup names cannot be resolved are not kept: the next
  // open reads them again and refuses them again.
  uint16_t e = FMresolveLookupTables(link);
  if (e) FMfreeVchkDescs(link);
  return e;
}

// Rewrites the lookup names in place. For a table "/daten/kunden.db" the lookup "orte.db" becomes
// "/daten/orte.db". If the table's own full name cannot be had, the names stay as they are and 0
// is answered.
uint16_t FMresolveLookupTables(TABLELINK *link) {
  if (!link || !link->vchks) return 0;
  char full[TL_FULLNAMEMAX];
  if (FMFULLTABLENAME(link, full, 0) != 0) return 0;
  std::string dir = full;
  size_t slash = dir.find_last_of("/\\");
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  for (uint16_t i = 0; i < link->vchkSlots; ++i) {
    VCHKDESC *v = link->vchks[i];
    if (!v || !v->lookupTable[0]) continue;
    // The name is read inside its field: one that fills it without its
    // zero is no name.
    size_t length = strnlen(v->lookupTable, sizeof v->lookupTable);
    // One such name fails the whole table: FMloadVchkDescs then frees every check.
    if (length == sizeof v->lookupTable) return FMERR_UNRESOLVED;
    std::string name(v->lookupTable, length);
    // A lookup table lies beside the table unless it names its own place.
    if (name[0] == ':' || name[0] == '/' || name[0] == '\\' || dir.empty()) continue;
    std::string path = dir + name;
    // A joined path that does not fit the field with its zero is not stored; the bare name stays.
    if (path.size() < sizeof v->lookupTable) std::memcpy(v->lookupTable, path.c_str(), path.size() + 1);
  }
  return 0;
}

// Tested against vchkSlots, the size the array was allocated with, not the current fieldCount. The
// descriptor stays the link's and is gone after FMfreeVchkDescs.
const VCHKDESC *FMvchkDesc(TABLELINK *link, uint16_t n) {
  if (!link || !link->vchks || !n || n > link->vchkSlots) return nullptr;
  return link->vchks[n - 1];
}

uint16_t FMCATALOGVTREE(TABLELINK *, uint16_t) { return 0; }

uint16_t FBAPPENDFIELDMENU(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }

uint16_t FBAPPENDTABLEMENU(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }

} // extern "C"
