// The document container file: the save plan (object numbering and class
// table), the writer of the header, directory and sections, the reader's
// section loop with its checks, the load-version table of one load and the
// mapping of the reader's codes to what the user is shown. The byte layout
// is described in formfile.h.
#include "formfile.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "lebytes.h"

#include <cstring>
#include <vector>

namespace {

// Version table of the load in progress. While it is null, FMGETLOADVERSION answers with the
// classes' current versions instead of stored ones.
const FMLOADVERSIONS *g_loadTable = nullptr;

uint16_t lowByte(uint16_t v) { return v & 0x00FF; }

// Puts one record around whatever body writes. When body fails, its code is returned at once and
// the record stays open, so the callers write nothing more to the stream after an error.
template <class F> uint16_t inRecord(SRVSTREAM *st, uint16_t tag, F &&body) {
  SRVRECORD rec{};
  rec.tag = tag;
  if (uint16_t e = SrvStreamBeginRecord(st, &rec)) return e;
  if (uint16_t e = body()) return e;
  return SrvStreamEndRecord(st, &rec);
}

// The position found here becomes the low byte of an object record's tag, so the order of
// plan->classes must not change between planning and writing. Classes are compared by pointer; -1
// means the class is not in the plan.
int classIndex(const FMSAVEPLAN *plan, const OBJCLASS *cls) {
  for (uint16_t i = 0; i < plan->classCount; ++i)
    if (plan->classes[i] == cls) return i;
  return -1;
}

// The versions are zeroed first because the result of SrvFileSectionInfo is not looked at: a tag
// it does not fill in is written with zeros.
void descriptor(uint16_t tag, uint16_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  SrvFileSectionInfo(tag, out);
}

} // namespace

// ---- load versions -------------------------------------------------------------------

FmLoadVersionScope::FmLoadVersionScope(const FMLOADVERSIONS *table) : outer_(g_loadTable) {
  // The table that was active before is kept in outer_ and put back by the destructor, so scopes
  // can nest. Only the pointer is held, so the table must live at least as long as the scope.
  g_loadTable = table;
}
FmLoadVersionScope::~FmLoadVersionScope() { g_loadTable = outer_; }

// Tells a load procedure with which version its class was stored in the file being read. The
// answer is 0 for a class the file does not list and for one whose versions do not fit this
// program.
uint16_t FMGETLOADVERSION(void *, uint16_t id) {
  if (!g_loadTable) {
    OBJCLASS *cls = Rs2ClassById(id);
    return cls ? cls->curVersion : 0;
  }
  // The limit is tested first because id indexes the arrays of the table.
  if (id >= FMFILE_CLASSID_LIMIT || !g_loadTable->met[id]) return 0;
  const FMLOADVERSIONS &t = *g_loadTable;
  // Both sides must agree: the class still reads the stored version, and the file accepts a reader
  // as old as this one. With stored 5, storedReader 3, oldestRead 2 and current 4 the answer is 5;
  // with storedReader 5 it would be 0.
  return t.oldestRead[id] <= t.stored[id] && t.storedReader[id] <= t.current[id] ? t.stored[id] : 0;
}

// ---- the save plan -----------------------------------------------------------------------

bool FMisUnsaved(const void *o) {
  const RS2OBJECT *h = Rs2Head(o);
  // The kind is tested before selFlags is read, since FMobj may only be applied to form objects.
  // Documents and other kinds of object count as saved.
  if ((h->objFlags & OF_DOCUMENT) || !FOisFormObj(o)) return false;
  return (FMobj(const_cast<void *>(o))->selFlags & SEL_TEMPORARY) ||
         (h->stateFlags & (SF_RUNCOPY | SF_OUTPUTCOPY | SF_RECORDCOPY));
}

namespace {
struct PlanWalk {
  FMSAVEPLAN *plan;
  bool ok = true;
};

// Enters a class and its whole parent chain, each class once. If C and D both derive from B, an
// object of C enters C and B, and a later one of D adds only D. False means the table is full or
// an id is out of range; entries made up to then stay, so the plan must be given up.
bool addClass(FMSAVEPLAN *plan, OBJCLASS *cls) {
  for (OBJCLASS *c = cls; c; c = c->parent) {
    if (classIndex(plan, c) >= 0) continue;
    if (plan->classCount >= FMFILE_MAX_CLASSES || c->id >= FMFILE_CLASSID_LIMIT) return false;
    plan->classes[plan->classCount++] = c;
  }
  return true;
}

// Numbers a subtree depth first, parents before children. The root is exempt from the unsaved
// test, because the clipboard's temporary group is itself marked SEL_TEMPORARY and would otherwise
// be left out with all its contents.
bool planObject(PlanWalk &w, RS2OBJECT *o, bool root = false) {
  if (!root && FMisUnsaved(o)) {
    // Not saved, and neither is anything inside it.
    Rs2WalkTree(
        o, 1,
        [](void *x, void *) -> int {
          // Removes numbers left from an earlier plan: FMwriteObjectRecords takes any number other
          // than 0 as a sign that the object is to be written.
          Rs2Head(x)->saveIndex = 0;
          return 0;
        },
        nullptr);
    return true;
  }
  if (w.plan->objectCount >= FMFILE_MAX_OBJECTS || !addClass(w.plan, o->cls)) return false;
  // Numbers start at 1, as 0 means not saved. A document with two pages, the first holding one
  // object, gives document 1, first page 2, its object 3, second page 4.
  o->saveIndex = ++w.plan->objectCount;
  for (RS2OBJECT *c = o->firstChild; c; c = c->next)
    if (!planObject(w, c)) return false;
  return true;
}
} // namespace

bool FMplanSave(FORMMGR *d, FMSAVEPLAN *plan) { return d && FMplanObjects(d, plan); }

// Fills the plan and leaves the numbers in the objects' saveIndex, so both belong together until
// the file is written. After false the plan and the numbers are incomplete and must not be used
// for writing.
bool FMplanObjects(void *root, FMSAVEPLAN *plan) {
  std::memset(plan, 0, sizeof *plan);
  if (!root) return false;
  PlanWalk w{plan};
  return planObject(w, Rs2Head(root), true);
}

// ---- writer ---------------------------------------------------------------------------------

namespace {

// Builds the fixed header that stands before the first record. The fields are written one after
// the other without offsets, so the order and the filler bytes have to match the FMHDR_ positions
// from which readHeader takes its values.
std::vector<uint8_t> header() {
  FmByteWriter w;
  char sig[FMFILE_SIGNATURE_SIZE] = {};
  std::memcpy(sig, FMFILE_SIGNATURE, sizeof FMFILE_SIGNATURE);
  w.bytes(sig, sizeof sig);
  w.u16(SECT_DIRECTORY);
  for (int i = 0; i < 8; ++i) w.u8(0);
  w.u16(FMFILE_DIRENTRIES);
  w.u32(FMFILE_HEADER_SIZE);
  w.u32(FMFILE_DIR_LENGTH);
  uint16_t file[3];
  descriptor(SECT_FILE, file);
  w.u16(file[0]);
  for (int i = 0; i < 10; ++i) w.u8(0);
  return w.take();
}

// The reader takes the sections in directory order and refuses a record whose tag differs from its
// entry, so FMwriteDocumentFile must write them in this same order. Classes come before objects
// because object records refer to the class table by index.
constexpr uint16_t kSectionOrder[FMFILE_DIRENTRIES] = {SECT_CLASSES,   SECT_OBJTREE, SECT_OBJECTS,
                                                       SECT_OBJSYSTEM, SECT_FONTS,   SECT_FORMATS};

// Writes 20 bytes for each section: tag, a zero word, three versions, a count and two 32-bit
// fields.
std::vector<uint8_t> directory(const FMSAVEPLAN *plan) {
  FmByteWriter w;
  for (uint16_t tag : kSectionOrder) {
    uint16_t d[3];
    descriptor(tag, d);
    w.u16(tag), w.u16(0), w.u16(d[0]), w.u16(d[1]), w.u16(d[2]);
    // The reader compares the class count with the class table and reads as many object records as
    // the object count says. The other sections store 0.
    w.u16(tag == SECT_CLASSES ? plan->classCount : tag == SECT_OBJECTS ? plan->objectCount : 0);
    w.u32(tag == SECT_CLASSES ? uint32_t(FMFILE_HEADER_SIZE) : 0u);
    w.u32(0);
  }
  return w.take();
}

// Each entry is the name with its closing zero and two version words, so a name of four letters
// takes 5 + 4 = 9 bytes. No count is stored here; the reader goes on to the end of the record and
// compares with the directory.
std::vector<uint8_t> classTable(const FMSAVEPLAN *plan) {
  FmByteWriter w;
  for (uint16_t i = 0; i < plan->classCount; ++i) {
    const OBJCLASS *c = plan->classes[i];
    w.bytes(c->name, std::strlen(c->name) + 1);
    w.u16(c->curVersion);
    w.u16(c->oldestReader);
  }
  return w.take();
}

} // namespace

// Writes the objects in the order in which planObject numbered them, so the record at position n
// belongs to the object with number n. An object with number 0 is passed over with everything
// inside it. The class of every numbered object must be in the plan.
uint16_t FMwriteObjectRecords(SRVSTREAM *st, RS2OBJECT *o, const FMSAVEPLAN *plan) {
  if (!o->saveIndex) return 0;
  uint16_t tag = static_cast<uint16_t>(REC_OBJECT + classIndex(plan, o->cls));
  // The parent's record is ended before its children are written, so the records lie side by side
  // and the nesting is found only in the object tree. A class without a save procedure still gets
  // an empty record, which keeps the count right.
  uint16_t e = inRecord(st, tag, [&]() -> uint16_t {
    auto save = Rs2Slot<RS2_SAVE>(o->cls, FO_save);
    return save ? save(o, st, 1) : 0;
  });
  if (e) return e;
  for (RS2OBJECT *c = o->firstChild; c; c = c->next)
    if (uint16_t e2 = FMwriteObjectRecords(st, c, plan)) return e2;
  return 0;
}

// The plan must have been made for this document in its present state, as the object numbers are
// read from the objects themselves. The first error ends the writing and is returned; what was
// already written stays in the stream.
uint16_t FMwriteDocumentFile(SRVSTREAM *st, FORMMGR *d, const FMSAVEPLAN *plan) {
  std::vector<uint8_t> h = header();
  if (uint16_t e = SrvStreamWrite(st, h.data(), h.size())) return e;
  if (uint16_t e = SrvStreamWriteRecord(st, SECT_DIRECTORY, directory(plan))) return e;
  if (uint16_t e = SrvStreamWriteRecord(st, SECT_CLASSES, classTable(plan))) return e;
  if (uint16_t e = inRecord(st, SECT_OBJTREE, [&] { return Rs2WriteObjectTree(st, d, plan->objectCount); }))
    return e;
  // The font, object and format sections are begun before the objects are saved and written after
  // them, so that they can take in what the save procedures enter. The early returns above come
  // before this point and have nothing to end.
  SrvFontTableBeginSave();
  Rs2BeginObjectSectionWrite(d);
  SrvFormatTableBeginSave();
  uint16_t e = inRecord(st, SECT_OBJECTS, [&] { return FMwriteObjectRecords(st, &d->head, plan); });
  // This call and the two EndSave calls below run after an error too, so that what was begun for
  // this save does not stay open for the next one.
  Rs2EndObjectTreeWrite(d);
  if (!e) e = inRecord(st, SECT_OBJSYSTEM, [&] { return Rs2WriteObjectSection(st, d); });
  if (!e) e = inRecord(st, SECT_FONTS, [&] { return SrvFontTableWrite(st); });
  SrvFontTableEndSave();
  if (!e) e = inRecord(st, SECT_FORMATS, [&] { return SrvFormatTableWrite(st); });
  SrvFormatTableEndSave();
  return e;
}

// ---- reader ------------------------------------------------------------------------------------

namespace {

// Everything one read gathers. The header fills dir, the class section fills classes and versions,
// and the object section needs both to fill objects. The objects belong to this state until the
// finished document is handed to the caller.
struct ReadState {
  SRVSTREAM *st;
  uintptr_t window;
  SRVSESSION *session;
  std::vector<FORMFILEDIRENTRY> dir;
  std::vector<OBJCLASS *> classes;
  FMLOADVERSIONS versions{};
  std::vector<void *> objects;
  bool treeRead = false;
  bool objectsRead = false;
};

uint16_t readHeader(ReadState &s) {
  uint8_t h[FMFILE_HEADER_SIZE];
  if (uint16_t e = SrvStreamRead(s.st, h, sizeof h)) return e;
  FmByteReader r(h + FMHDR_DIRTAG, 2);
  if (r.u16() != SECT_DIRECTORY) return FMERR_BADFILE;
  FmByteReader n(h + FMHDR_ENTRIES, 2), v(h + FMHDR_VERSION, 2);
  uint16_t count = n.u16();
  // Set before the first record is begun, so that it holds for the directory and everything after
  // it.
  SrvStreamSetFormatVersion(s.st, v.u16());
  SRVRECORD rec{};
  if (uint16_t e = SrvStreamBeginRecord(s.st, &rec)) return e;
  // The directory must have exactly the length its count asks for: six entries of 20 bytes need
  // 120. The product is formed in 32 bits, since 16 would overflow with a large count.
  if (rec.tag != SECT_DIRECTORY || rec.dataLength != uint32_t(count) * FMFILE_DIRENTRY_SIZE)
    return FMERR_BADFILE;
  const void *raw = nullptr;
  if (rec.dataLength)
    if (uint16_t e = SrvStreamRecordData(s.st, rec.dataLength, &raw)) return e;
  FmByteReader d(static_cast<const uint8_t *>(raw), rec.dataLength);
  for (uint16_t i = 0; i < count; ++i) {
    FORMFILEDIRENTRY e{};
    e.tag = d.u16();
    d.u16();
    for (uint16_t &w : e.versions) w = d.u16();
    e.count = d.u16();
    d.u32(), d.u32();
    s.dir.push_back(e);
  }
  if (d.failed()) return FMERR_BADFILE;
  return SrvStreamEndRecord(s.st, &rec);
}

// Reads entries until the record is used up. The position of a class in s.classes is the index the
// object records use, so entries are kept in file order.
uint16_t readClasses(ReadState &s, const FORMFILEDIRENTRY &entry, uint32_t size) {
  const void *raw = nullptr;
  if (size)
    if (uint16_t e = SrvStreamRecordData(s.st, size, &raw)) return e;
  auto *p = static_cast<const uint8_t *>(raw);
  uint32_t at = 0;
  s.versions = FMLOADVERSIONS{};
  s.classes.clear();
  while (at < size) {
    const void *end = std::memchr(p + at, 0, size - at);
    if (!end) return FMERR_BADCLASS;
    auto *name = reinterpret_cast<const char *>(p + at);
    at = static_cast<uint32_t>(static_cast<const uint8_t *>(end) - p) + 1;
    // The closing zero was found inside the record, so at is at most size and the subtraction
    // cannot wrap. With size 9 and a name of four letters, at is 5 and exactly the 4 version bytes
    // are left.
    if (size - at < 4) return FMERR_BADCLASS;
    FmByteReader r(p + at, 4);
    // Only the low byte of each version counts: a stored 0x0105 is taken as 5.
    uint16_t version = lowByte(r.u16()), reader = lowByte(r.u16());
    at += 4;
    OBJCLASS *cls = Rs2ClassByName(name);
    // The id must be within the limit before it is used below as an index into the version arrays.
    if (!cls || cls->id >= FMFILE_CLASSID_LIMIT || s.classes.size() >= FMFILE_MAX_CLASSES)
      return FMERR_BADCLASS;
    s.classes.push_back(cls);
    s.versions.met[cls->id] = true;
    s.versions.stored[cls->id] = version;
    s.versions.storedReader[cls->id] = reader;
    s.versions.oldestRead[cls->id] = cls->oldestRead;
    s.versions.current[cls->id] = cls->curVersion;
  }
  // The directory's count and the record must agree.
  return s.classes.size() == entry.count ? 0 : FMERR_BADCLASS;
}

uint16_t readObjects(ReadState &s, const FORMFILEDIRENTRY &entry) {
  // No classes means that the class section has not been read, and the indexes in the object
  // records would refer to nothing.
  if (s.classes.empty()) return FMERR_BADFILE;
  s.objects.clear();
  s.objects.reserve(entry.count);
  for (uint16_t i = 0; i < entry.count; ++i) {
    if (SrvStreamRecordRemaining(s.st) == 0) return FMERR_BADFILE; // fewer records than counted
    SRVRECORD rec{};
    if (uint16_t e = SrvStreamBeginRecord(s.st, &rec)) return e;
    // The high byte of the tag marks an object record and the low byte is the class index. With
    // two classes known, index 1 is accepted and index 2 refused.
    uint16_t index = rec.tag & 0x00FF;
    if ((rec.tag & 0xFF00) != REC_OBJECT || index >= s.classes.size()) return FMERR_BADFILE;
    OBJCLASS *cls = s.classes[index];
    // The first object is the document; no other object may be one.
    bool isDocument = Rs2IsKindOf(cls, &FormClass);
    if ((i == 0) != isDocument) return FMERR_BADFILE;
    void *o = Rs2CreateObject(nullptr, cls);
    if (!o) return SRVERR_NOMEM;
    // Entered before loading, so that an object whose load fails is still found and destroyed by
    // discard.
    s.objects.push_back(o);
    if (i == 0) {
      FORMMGR *d = FMdoc(o);
      // The document gets its window and session before its own load procedure runs, so both are
      // in place for it and for the objects loaded after it.
      d->window = d->hostWindow = s.window;
      d->sessionRecord = s.session;
    }
    auto load = Rs2Slot<RS2_LOAD>(cls, FO_load);
    uint16_t e = load ? load(o, s.st, 1) : 0;
    // SRVERR_OLDVERSION is not treated as a failure; the object is kept and reading goes on.
    if (e && e != SRVERR_OLDVERSION) return e;
    if (uint16_t e2 = SrvStreamEndRecord(s.st, &rec)) return e2;
  }
  // Records beyond the count are damage, not data.
  if (SrvStreamRecordRemaining(s.st) != 0) return FMERR_BADFILE;
  // Set only when all counted records were read and nothing is left over. FMreadDocumentFile
  // builds the tree and returns a document only with this flag set.
  s.objectsRead = true;
  return 0;
}

// Reads the section that the directory announces next. A tag the runtime does not know gives
// FMERR_BADSECTION, a known one in the wrong place FMERR_BADFILE.
uint16_t readSection(ReadState &s, const FORMFILEDIRENTRY &entry) {
  SRVRECORD rec{};
  if (uint16_t e = SrvStreamBeginRecord(s.st, &rec)) return e;
  uint16_t desc[3];
  if (!SrvFileSectionInfo(rec.tag, desc)) return FMERR_BADSECTION;
  if (rec.tag != entry.tag) return FMERR_BADFILE;
  // desc[1] is the lowest stored version accepted for this section: if it is 3, a section stored
  // with version 2 is refused.
  if (desc[1] > entry.versions[0]) return FMERR_VERSION;
  uint16_t e = 0;
  switch (rec.tag) {
  case SECT_CLASSES: e = readClasses(s, entry, rec.dataLength); break;
  case SECT_OBJTREE:
    e = Rs2ReadObjectTree(s.st, entry.count) ? FMERR_BADTREE : 0;
    s.treeRead = !e;
    break;
  case SECT_OBJECTS: {
    // The file's version table is active only while objects are loaded. The class section must
    // have filled it before this.
    FmLoadVersionScope scope(&s.versions);
    e = readObjects(s, entry);
    break;
  }
  case SECT_OBJSYSTEM: e = Rs2ReadObjectSection(s.st, entry.versions[0]); break;
  case SECT_FONTS: e = SrvFontTableRead(s.st, entry.versions[0]); break;
  case SECT_FORMATS: e = SrvFormatTableRead(s.st, entry.versions[0]); break;
  case SECT_SKIPPED: {
    SRVRECORD inner{};
    if (!(e = SrvStreamBeginRecord(s.st, &inner))) e = SrvStreamEndRecord(s.st, &inner);
    break;
  }
  default: break; // a section the runtime knows and this reader does not read
  }
  if (e) return e;
  return SrvStreamEndRecord(s.st, &rec);
}

// Goes backwards and destroys only objects that are still live and have no container. Once the
// tree is built, the contained objects are left to the destruction of their container, so none is
// destroyed twice.
void discard(ReadState &s) {
  // Nothing of a partly read document survives. Before the tree is built
  // the objects stand alone, each destroyed by itself.
  for (auto it = s.objects.rbegin(); it != s.objects.rend(); ++it)
    if (Rs2IsLiveObject(*it) && !Rs2Head(*it)->container) Rs2DestroyObject(*it);
  s.objects.clear();
}

} // namespace

// Returns the finished document, which then belongs to the caller, or null with everything read
// destroyed. The result itself must be tested: a directory without an object section gives null
// with code 0.
FORMMGR *FMreadDocumentFile(SRVSTREAM *st, uintptr_t window, SRVSESSION *session, uint16_t *error) {
  ReadState s{st, window, session, {}, {}, {}, {}};
  uint16_t e = readHeader(s);
  Rs2BeginObjectTreeRead(window, st);
  for (size_t i = 0; !e && i < s.dir.size(); ++i) e = readSection(s, s.dir[i]);
  if (!e && s.objectsRead) {
    // The tree can only be built now, when all objects exist. Whatever code the runtime gives here
    // is reported as FMERR_BADTREE.
    e = Rs2ReadObjectRecord(s.objects.data(), static_cast<uint16_t>(s.objects.size()));
    if (e) e = FMERR_BADTREE;
  }
  if (!e && s.objectsRead) {
    // Fixups come after the tree is built, so that a procedure can reach any object of the file
    // through the table, including those loaded after its own. The first failure ends the loop and
    // the whole document is discarded.
    FOFIXUPTABLE table{s.objects.data(), static_cast<uint16_t>(s.objects.size())};
    for (void *o : s.objects) {
      auto fixup = Rs2Slot<RS2_FIXUP>(Rs2Head(o)->cls, FO_fixup);
      if (fixup && (e = fixup(o, &table))) break;
    }
  }
  if (!e && s.objectsRead) Rs2EndObjectSectionRead(s.objects[0]);
  // Both tables end their load on success and failure alike, before a failed document is
  // discarded.
  SrvFontTableEndLoad();
  SrvFormatTableEndLoad();
  if (error) *error = e;
  if (e || !s.objectsRead) {
    discard(s);
    return nullptr;
  }
  return FMdoc(s.objects[0]);
}

// Reduces the many reader codes to the few the user is told about. Different kinds of damage
// become FMERR_CORRUPT; a code without a case of its own, such as FMERR_BADCLASS, becomes
// FMERR_READ.
uint16_t FMmapReadError(uint16_t code) {
  switch (code) {
  case 0: return 0;
  case 0x001E: return FMERR_TABLESNOTOPENED;
  case SRVERR_NOMEM: return SRVERR_NOMEM;
  case SRVERR_BADRECORD:
  case SRVERR_TRUNCATED:
  case FMERR_BADFILE:
  case FMERR_BADTREE: return FMERR_CORRUPT;
  case SRVERR_ACCESS:
  case SRVERR_READONLY: return FMERR_ACCESS;
  case SRVERR_WRITE: return FMERR_WRITE;
  case FMERR_LINKTABLE: return FMERR_LINKTABLE;
  case FMERR_VERSION: return FMERR_VERSION;
  default: return FMERR_READ;
  }
}
