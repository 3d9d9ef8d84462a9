/*
 * entries.cpp - the engine's state and handles, change notices, the
 * pass-through method table of layers, the per-client and start entries,
 * and the binding of every entry to its ordinal (entryOf, for the export
 * table in exports.cpp).  The entries themselves live in entries_*.cpp by
 * concern: cursors, lists, links and layers, locks, tables, values, record
 * copies, sessions, and the ones not built.
 */
#include "config_entries.h"
#include "cursor_file.h"
#include "entries_internal.h"

#include <cstdlib>

namespace kavro {

/* ---- engine state ------------------------------------------------------ */

EngineState &st() {
  static EngineState *s = new EngineState(); /* lives as long as the process */
  return *s;
}

std::recursive_mutex &engineMutex() {
  static auto *m = new std::recursive_mutex(); /* never destroyed: the engine's thread may take it at exit */
  return *m;
}

// The set lookup comes before c->self is read, so a pointer that was never registered is not
// dereferenced.
bool liveCursor(ENGCUR c) { return c && st().live.count(c) && c->self == c; }
// The insert result keeps a handle registered twice from entering records twice.
void registerCursor(ENGLAYERHEAD *h) {
  if (st().live.insert(h).second) st().records.push_back(h);
}
// Only the live entry goes; h stays in records and its memory is kept, so a stale handle can still
// be tested.
void unregisterCursor(ENGLAYERHEAD *h) {
  st().live.erase(h);
  h->self = nullptr;
}

// Walks down the lower links to the base cursor. The guard ends the walk after 64 steps even if
// the links form a loop, and the final test repeats the conditions because the walk may also have
// stopped at a dead handle or at a layer. In those cases the result is null.
Cursor *baseOf(ENGCUR c) {
  int guard = 0;
  while (c && liveCursor(c) && c->kind != ENG_LAYER_BASE && guard++ < 64) c = c->lower;
  return c && liveCursor(c) && c->kind == ENG_LAYER_BASE ? static_cast<Cursor *>(c) : nullptr;
}

// Each call uses up one planned failure: with a count of 2 the next two calls return true and the
// second removes the plan. The code is written only when the result is true.
bool plannedFailure(const char *entry, ENGRESULT &code) {
  auto &p = st().planned;
  if (p.empty()) return false; /* the usual case, asked at every entry: no name made */
  auto it = p.find(entry);
  if (it == p.end()) return false;
  code = it->second.first;
  if (--it->second.second == 0) p.erase(it);
  return true;
}

std::string workingDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string temporaryDir() {
  const char *tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return tmp && *tmp ? tmp : "/tmp";
}

std::string databaseDir(ENGDB db) {
  auto it = st().databases.find(db);
  // An unknown handle and a database with an empty directory both fall back to the working
  // directory.
  if (it == st().databases.end() || it->second.empty()) return workingDir();
  return it->second;
}

Cursor *newCursor(std::shared_ptr<Table> table, uint32_t session) {
  Cursor *c = new Cursor();
  c->methods = baseMethods();
  c->self = c;
  c->kind = ENG_LAYER_BASE;
  c->session = session;
  c->lower = nullptr;
  c->table = std::move(table);
  // Starting at the current stamp means changes made before the cursor existed raise no notice on
  // it.
  c->seenStamp = c->table ? c->table->stamp() : 0;
  registerCursor(c);
  return c;
}

// Cursors of other sessions keep their old seenStamp, so their next checkNotify still reports the
// change.
void markSeen(Table *t, uint32_t session) {
  uint64_t s = t->stamp();
  for (ENGLAYERHEAD *h : st().live) {
    if (h->kind != ENG_LAYER_BASE) continue;
    Cursor *c = static_cast<Cursor *>(h);
    if (c->table.get() == t && c->session == session) c->seenStamp = s;
  }
}

void checkNotify(Cursor *c) {
  if (!c || c->inNotify || !c->table || c->notifies.empty()) return;
  uint64_t s = c->table->stamp();
  if (s == c->seenStamp) return;
  // The stamp is stored before the callbacks run, so one move is reported once. If it goes from 5
  // to 8 between two checks, each matching registration is called once, not three times.
  c->seenStamp = s;
  c->inNotify = true;
  // The loop runs over a copy because a callback may add or remove registrations on this cursor.
  std::vector<NotifyReg> regs = c->notifies;
  for (const NotifyReg &r : regs)
    if (r.proc && r.kind == 5) r.proc(r.kind, r.clientData, nullptr);
  // A callback may have closed the cursor, so the flag is cleared only while it is still live.
  if (st().live.count(c)) c->inNotify = false;
}

bool seeksPending() {
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE && static_cast<Cursor *>(h)->seek.active) return true;
  return false;
}

void settleAllSeeks() {
  // The cursors are collected first so that the live set is not being iterated while
  // settlePosition runs.
  std::vector<Cursor *> cs;
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE && static_cast<Cursor *>(h)->seek.active)
      cs.push_back(static_cast<Cursor *>(h));
  for (Cursor *c : cs) settlePosition(c); /* a failed read leaves it at the start */
}

// Notices run client code that can open or close cursors and so change the live set. The loop
// therefore works on a snapshot and checks again that each cursor is live, since an earlier
// callback may have closed it.
void pollAll() {
  std::vector<Cursor *> cs;
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE) cs.push_back(static_cast<Cursor *>(h));
  for (Cursor *c : cs)
    if (st().live.count(c)) checkNotify(c);
}

/* ---- layers: pass-through of empty slots ------------------------------- */

namespace {

// Takes the argument types from the slot's function type, so one template serves every signature.
template <int N, class F> struct Pass;
template <int N, class... A> struct Pass<N, ENGRESULT (*)(ENGCUR, A...)> {
  static ENGRESULT fn(ENGCUR self, A... a) {
    ENGCUR lower = self ? self->lower : nullptr;
    if (!lower || !lower->methods || !lower->methods->slot[N]) return ENGERR_NOTSUPPORTED;
    // The lower layer receives its own handle as self. If its slot is a pass-through too, the call
    // goes on down until a layer with its own method answers. The cast must name the slot's real
    // function type, as a call through any other type is undefined.
    return reinterpret_cast<ENGRESULT (*)(ENGCUR, A...)>(lower->methods->slot[N])(lower, a...);
  }
};

// clang-format off
#define ENG_SLOT_TYPES(X) \
  X(ENGSLOT_GETPROPS, ENGM_GETPROPS) \
  X(ENGSLOT_GETFIELDDESCS, ENGM_GETFIELDDESCS) \
  X(ENGSLOT_NEXT, ENGM_READ) \
  X(ENGSLOT_PRIOR, ENGM_READ) \
  X(ENGSLOT_READ, ENGM_READ) \
  X(ENGSLOT_MOVEBY, ENGM_MOVEBY) \
  X(ENGSLOT_BLANK, ENGM_BLANK) \
  X(ENGSLOT_INSERT, ENGM_INSERT) \
  X(ENGSLOT_DELETE, ENGM_DELETE) \
  X(ENGSLOT_MODIFY, ENGM_MODIFY) \
  X(ENGSLOT_TOSTART, ENGM_VOID) \
  X(ENGSLOT_TOEND, ENGM_VOID) \
  X(ENGSLOT_TOCURSOR, ENGM_TOCURSOR) \
  X(ENGSLOT_GETBOOKMARK, ENGM_GETBOOKMARK) \
  X(ENGSLOT_GOTOBOOKMARK, ENGM_GOTOBOOKMARK) \
  X(ENGSLOT_CMPBOOKMARKS, ENGM_CMPBOOKMARKS) \
  X(ENGSLOT_CLONE, ENGM_CLONE) \
  X(ENGSLOT_SWITCHINDEX, ENGM_SWITCHINDEX) \
  X(ENGSLOT_GETINDEXINFO, ENGM_GETINDEXINFO) \
  X(ENGSLOT_SETTOKEY, ENGM_SETTOKEY) \
  X(ENGSLOT_EXTRACTKEY, ENGM_EXTRACTKEY) \
  X(ENGSLOT_SETRANGE, ENGM_SETRANGE) \
  X(ENGSLOT_GETSEQNO, ENGM_GETU32) \
  X(ENGSLOT_GOTOSEQNO, ENGM_SETU32) \
  X(ENGSLOT_RECCOUNT, ENGM_GETU32) \
  X(ENGSLOT_CLOSE, ENGM_VOID) \
  X(ENGSLOT_GETFIELD, ENGM_GETFIELD) \
  X(ENGSLOT_PUTFIELD, ENGM_PUTFIELD) \
  X(ENGSLOT_READMEMOINREC, ENGM_READMEMOINREC) \
  X(ENGSLOT_CHECKFIELD, ENGM_CHECKFIELD) \
  X(ENGSLOT_UNDELETE, ENGM_VOID) \
  X(ENGSLOT_ISRECLOCKED, ENGM_GETWORD) \
  X(ENGSLOT_SETROWWINDOW, ENGM_SETROWWINDOW) \
  X(ENGSLOT_BEGINREFRESH, ENGM_BEGINREFRESH) \
  X(ENGSLOT_ENDREFRESH, ENGM_ENDREFRESH) \
  X(ENGSLOT_GETROWWINDOW, ENGM_GETROWWINDOW) \
  X(ENGSLOT_REFRESH, ENGM_VOID) \
  X(ENGSLOT_CURSORLD, ENGM_CURSORLD) \
  X(ENGSLOT_SETPROPERTY, ENGM_SETPROPERTY) \
  X(ENGSLOT_OPENBLOB, ENGM_OPENBLOB) \
  X(ENGSLOT_BLOBSIZE, ENGM_BLOBSIZE) \
  X(ENGSLOT_READBLOB, ENGM_READBLOB) \
  X(ENGSLOT_WRITEBLOB, ENGM_WRITEBLOB) \
  X(ENGSLOT_TRUNCBLOB, ENGM_TRUNCBLOB) \
  X(ENGSLOT_CLOSEBLOB, ENGM_CLOSEBLOB) \
  X(ENGSLOT_GOTORECNO, ENGM_SETU32) \
  X(ENGSLOT_GETRECNO, ENGM_GETU32) \
  X(ENGSLOT_LOCKSTEP, ENGM_SETWORD) \
  X(ENGSLOT_ENDEDIT, ENGM_SETWORD) \
  X(ENGSLOT_BLOBOP, ENGM_BLOBOP) \
  X(ENGSLOT_SETPOSSTATE, ENGM_SETWORD) \
  X(ENGSLOT_GETPOSSTATE, ENGM_VOID) \
  X(ENGSLOT_CMPKEYS, ENGM_CMPKEYS) \
  X(ENGSLOT_SETFIELDLAYOUT, ENGM_SETFIELDLAYOUT) \
  X(ENGSLOT_RECORDOP, ENGM_VOID) \
  X(ENGSLOT_FIELDLAYOUTOP, ENGM_FIELDLAYOUTOP)
// clang-format on

ENGMETHODTABLE makePassThrough() {
  // Zero initialisation leaves slots missing from ENG_SLOT_TYPES null, and a pass-through above
  // such a slot answers ENGERR_NOTSUPPORTED.
  ENGMETHODTABLE t{};
#define SET_PASS(S_, T_) t.slot[S_] = reinterpret_cast<ENGMETHOD>(&Pass<S_, T_>::fn);
  ENG_SLOT_TYPES(SET_PASS)
#undef SET_PASS
  return t;
}

} // namespace

const ENGMETHODTABLE &passThrough() {
  static const ENGMETHODTABLE t = makePassThrough();
  return t;
}

/* ---- per-client and start entries (by name) ---------------------------- */

ENGRESULT engClientInit(const ENGCLIENTINFO *info) {
  LOCKED;
  if (!info || info->version != 1) return ENGERR_INVALIDPARAM;
  ++st().clients;
  return ENGERR_NONE;
}
ENGRESULT engClientExit() {
  LOCKED;
  // An exit without a matching init leaves the count at zero and still succeeds, whereas engStop
  // reports an error in that case.
  if (st().clients > 0) --st().clients;
  return ENGERR_NONE;
}
ENGRESULT engStart(uint16_t, const void *startup) {
  LOCKED;
  // A failed configuration returns before the count moves, so only a successful start needs an
  // engStop.
  if (ENGRESULT r = startConfiguration(startup)) return r;
  ++st().starts;
  return ENGERR_NONE;
}
ENGRESULT engStop() {
  LOCKED;
  if (st().starts == 0) return ENGERR_NOTINITIALIZED;
  --st().starts;
  return ENGERR_NONE;
}

/* The entry of every named ordinal. */
void *entryOf(uint16_t ordinal) {
  switch (ordinal) {
// Assigning to the typed pointer first makes the compiler reject an entry whose signature differs;
// a direct cast to void pointer would hide the mismatch. An ordinal listed twice also fails to
// compile, as a duplicate case label.
#define CASE_ENTRY(ord, name, params, args)                                                                  \
  case ord: {                                                                                                \
    ENGFN_##name *fn = &kv_##name; /* the entry has the public signature */                                  \
    return reinterpret_cast<void *>(fn);                                                                     \
  }
    ENG_ENTRIES(CASE_ENTRY)
#undef CASE_ENTRY
  default: return nullptr;
  }
}

} // namespace kavro
