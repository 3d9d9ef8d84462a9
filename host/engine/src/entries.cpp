/*
 * entries.cpp - the engine's entries, behind the ordinals of its export
 * table (exports.cpp): sessions, databases, tables, cursor calls (each goes
 * to the top layer's method slot), layers, link mode, change notices,
 * locks, copying records, dates, BCD, memory and language drivers.
 *
 * Entry functions have internal names (kv_<entry>) and hidden visibility;
 * they are reached only through the export table, so they never collide
 * with the binding's stubs of the same public names.
 */
#include "config_entries.h"
#include "config_tree.h"
#include "engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

namespace fs = std::filesystem;

namespace kavro {

/* ---- engine state ------------------------------------------------------ */

namespace {

struct State {
  std::set<ENGLAYERHEAD *> live;       /* every live cursor and layer record */
  std::vector<ENGLAYERHEAD *> records; /* every record ever made: kept, never freed */
  std::set<uint32_t> sessions{0};      /* 0: the default session */
  uint32_t nextSession = 1;
  uint32_t current = 0;
  std::map<ENGDB, std::string> databases; /* handle -> directory ("" = working directory) */
  ENGDB nextDb = 1;
  std::map<std::string, std::pair<ENGRESULT, uint16_t>> planned; /* test hook */
  std::map<std::pair<uint32_t, std::string>, std::shared_ptr<Table>> tableLockRefs;
  size_t ldEnum = 0;
  int clients = 0;
  int starts = 0;
  unsigned tempCounter = 0;
};

State &st() {
  static State *s = new State(); /* lives as long as the process */
  return *s;
}

} // namespace

std::recursive_mutex &engineMutex() {
  static std::recursive_mutex m;
  return m;
}

uint32_t currentSession() { return st().current; }
bool liveCursor(ENGCUR c) { return c && st().live.count(c) && c->self == c; }
void registerCursor(ENGLAYERHEAD *h) {
  if (st().live.insert(h).second) st().records.push_back(h);
}
void unregisterCursor(ENGLAYERHEAD *h) {
  st().live.erase(h);
  h->self = nullptr;
}

Cursor *baseOf(ENGCUR c) {
  int guard = 0;
  while (c && liveCursor(c) && c->kind != ENG_LAYER_BASE && guard++ < 64) c = c->lower;
  return c && liveCursor(c) && c->kind == ENG_LAYER_BASE ? static_cast<Cursor *>(c) : nullptr;
}

bool plannedFailure(const char *entry, ENGRESULT &code) {
  auto &p = st().planned;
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

std::string databaseDir(ENGDB db) {
  auto it = st().databases.find(db);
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
  c->seenStamp = c->table ? c->table->stamp() : 0;
  registerCursor(c);
  return c;
}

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
  c->seenStamp = s;
  c->inNotify = true;
  std::vector<NotifyReg> regs = c->notifies;
  for (const NotifyReg &r : regs)
    if (r.proc && r.kind == 5) r.proc(r.kind, r.clientData, nullptr);
  if (st().live.count(c)) c->inNotify = false;
}

void pollAll() {
  std::vector<Cursor *> cs;
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE) cs.push_back(static_cast<Cursor *>(h));
  for (Cursor *c : cs)
    if (st().live.count(c)) checkNotify(c);
}

/* ---- layers: pass-through of empty slots ------------------------------- */

namespace {

template <int N, class F> struct Pass;
template <int N, class... A> struct Pass<N, ENGRESULT (*)(ENGCUR, A...)> {
  static ENGRESULT fn(ENGCUR self, A... a) {
    ENGCUR lower = self ? self->lower : nullptr;
    if (!lower || !lower->methods || !lower->methods->slot[N]) return ENGERR_NOTSUPPORTED;
    return reinterpret_cast<ENGRESULT (*)(ENGCUR, A...)>(lower->methods->slot[N])(lower, a...);
  }
};

#define ENG_SLOT_TYPES(X)                                                                                    \
  X(ENGSLOT_GETPROPS, ENGM_GETPROPS)                                                                         \
  X(ENGSLOT_GETFIELDDESCS, ENGM_GETFIELDDESCS)                                                               \
  X(ENGSLOT_NEXT, ENGM_READ)                                                                                 \
  X(ENGSLOT_PRIOR, ENGM_READ)                                                                                \
  X(ENGSLOT_READ, ENGM_READ)                                                                                 \
  X(ENGSLOT_MOVEBY, ENGM_MOVEBY) X(ENGSLOT_BLANK, ENGM_BLANK) X(ENGSLOT_INSERT, ENGM_INSERT) X(              \
      ENGSLOT_DELETE, ENGM_DELETE) X(ENGSLOT_MODIFY, ENGM_MODIFY) X(ENGSLOT_TOSTART,                         \
                                                                    ENGM_VOID) X(ENGSLOT_TOEND, ENGM_VOID)   \
      X(ENGSLOT_TOCURSOR, ENGM_TOCURSOR) X(ENGSLOT_GETBOOKMARK, ENGM_GETBOOKMARK) X(                         \
          ENGSLOT_GOTOBOOKMARK, ENGM_GOTOBOOKMARK) X(ENGSLOT_CMPBOOKMARKS,                                   \
                                                     ENGM_CMPBOOKMARKS) X(ENGSLOT_CLONE, ENGM_CLONE)         \
          X(ENGSLOT_SWITCHINDEX, ENGM_SWITCHINDEX) X(ENGSLOT_GETINDEXINFO, ENGM_GETINDEXINFO) X(             \
              ENGSLOT_SETTOKEY, ENGM_SETTOKEY) X(ENGSLOT_EXTRACTKEY, ENGM_EXTRACTKEY) X(ENGSLOT_SETRANGE,    \
                                                                                        ENGM_SETRANGE)       \
              X(ENGSLOT_GETSEQNO, ENGM_GETU32) X(ENGSLOT_GOTOSEQNO, ENGM_SETU32) X(                          \
                  ENGSLOT_RECCOUNT, ENGM_GETU32) X(ENGSLOT_CLOSE, ENGM_VOID) X(ENGSLOT_GETFIELD,             \
                                                                               ENGM_GETFIELD)                \
                  X(ENGSLOT_PUTFIELD, ENGM_PUTFIELD) X(ENGSLOT_READMEMOINREC, ENGM_READMEMOINREC) X(         \
                      ENGSLOT_CHECKFIELD, ENGM_CHECKFIELD) X(ENGSLOT_UNDELETE, ENGM_VOID)                    \
                      X(ENGSLOT_ISRECLOCKED, ENGM_GETWORD) X(ENGSLOT_SETROWWINDOW, ENGM_SETROWWINDOW) X(     \
                          ENGSLOT_BEGINREFRESH, ENGM_BEGINREFRESH) X(ENGSLOT_ENDREFRESH, ENGM_ENDREFRESH)    \
                          X(ENGSLOT_GETROWWINDOW, ENGM_GETROWWINDOW) X(ENGSLOT_REFRESH, ENGM_VOID) X(        \
                              ENGSLOT_CURSORLD, ENGM_CURSORLD) X(ENGSLOT_SETPROPERTY, ENGM_SETPROPERTY)      \
                              X(ENGSLOT_OPENBLOB, ENGM_OPENBLOB) X(ENGSLOT_BLOBSIZE, ENGM_BLOBSIZE) X(       \
                                  ENGSLOT_READBLOB, ENGM_READBLOB) X(ENGSLOT_WRITEBLOB, ENGM_WRITEBLOB)      \
                                  X(ENGSLOT_TRUNCBLOB, ENGM_TRUNCBLOB) X(ENGSLOT_CLOSEBLOB, ENGM_CLOSEBLOB)  \
                                      X(ENGSLOT_GOTORECNO, ENGM_SETU32) X(ENGSLOT_GETRECNO, ENGM_GETU32)     \
                                          X(ENGSLOT_LOCKSTEP, ENGM_SETWORD) X(ENGSLOT_ENDEDIT, ENGM_SETWORD) \
                                              X(ENGSLOT_BLOBOP, ENGM_BLOBOP)                                 \
                                                  X(ENGSLOT_SETPOSSTATE, ENGM_SETWORD)                       \
                                                      X(ENGSLOT_GETPOSSTATE, ENGM_VOID)                      \
                                                          X(ENGSLOT_CMPKEYS, ENGM_CMPKEYS)                   \
                                                              X(ENGSLOT_SETFIELDLAYOUT, ENGM_SETFIELDLAYOUT) \
                                                                  X(ENGSLOT_RECORDOP, ENGM_VOID)             \
                                                                      X(ENGSLOT_FIELDLAYOUTOP,               \
                                                                        ENGM_FIELDLAYOUTOP)

ENGMETHODTABLE makePassThrough() {
  ENGMETHODTABLE t{};
#define SET_PASS(S_, T_) t.slot[S_] = reinterpret_cast<ENGMETHOD>(&Pass<S_, T_>::fn);
  ENG_SLOT_TYPES(SET_PASS)
#undef SET_PASS
  return t;
}

const ENGMETHODTABLE &passThrough() {
  static const ENGMETHODTABLE t = makePassThrough();
  return t;
}

template <class F> F slotOf(ENGCUR c, int n) { return reinterpret_cast<F>(c->methods->slot[n]); }

} // namespace

/* ---- entries ----------------------------------------------------------- */

namespace {

#define LOCKED std::lock_guard<std::recursive_mutex> engineLock_(engineMutex())
#define HOOK(name)                                                                                           \
  do {                                                                                                       \
    ENGRESULT planned_;                                                                                      \
    if (plannedFailure(name, planned_)) return planned_;                                                     \
  } while (0)
#define ENTRY(name)                                                                                          \
  LOCKED;                                                                                                    \
  HOOK(#name)
/* Cursor entries: a live handle, pending notices fired, then the top slot. */
#define CURSOR_ENTRY(name, c)                                                                                \
  ENTRY(name);                                                                                               \
  if (!liveCursor(c)) return ENGERR_INVALIDHNDL;                                                             \
  checkNotify(baseOf(c))
/* An empty slot answers ENGERR_NOTSUPPORTED (as an ENGRESULT, so both arms
 * of the conditional have one type). */
#define CALL(c, S_, T_, ...)                                                                                 \
  (c->methods->slot[S_] ? slotOf<T_>(c, S_)(c, __VA_ARGS__) : ENGRESULT{ENGERR_NOTSUPPORTED})
#define CALL0(c, S_, T_) (c->methods->slot[S_] ? slotOf<T_>(c, S_)(c) : ENGRESULT{ENGERR_NOTSUPPORTED})

std::string str(const char *s) { return s ? std::string(s) : std::string(); }

bool writable(const std::string &path) { return access(path.c_str(), W_OK) == 0; }

ENGRESULT kv_EngOpenDatabase(const char *name, const char *type, uint16_t, uint16_t, const char *, uint16_t,
                             const FLDDESC *, const void *, ENGDB *db) {
  ENTRY(EngOpenDatabase);
  if (!db) return ENGERR_INVALIDPARAM;
  std::string dir = nativeName(str(name));
  if (!dir.empty()) {
    for (char &ch : dir)
      if (ch == '\\') ch = '/';
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return ENGERR_NOSUCHTABLE;
    dir = fs::absolute(dir, ec).string();
  }
  (void)type;
  ENGDB h = st().nextDb++;
  st().databases[h] = dir;
  *db = h;
  return ENGERR_NONE;
}

ENGRESULT kv_EngCloseDatabase(ENGDB *db) {
  ENTRY(EngCloseDatabase);
  if (!db || !st().databases.erase(*db)) return ENGERR_INVALIDHNDL;
  *db = 0;
  return ENGERR_NONE;
}

bool knownDb(ENGDB db) { return db == 0 || st().databases.count(db); }
bool isDbase(const Table &t) { return t.driver && std::string(t.driver->name()) == ENG_DRV_DBASE; }

ENGRESULT openCursor(ENGDB db, const char *table, const char *driverType, const char *indexName,
                     const char *indexTag, uint16_t indexId, uint16_t openMode, uint16_t shareMode,
                     uint16_t xltMode, ENGCUR *out) {
  if (!out || !table || !*table) return ENGERR_INVALIDPARAM;
  *out = nullptr;
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  TableDriver *driver = nullptr;
  std::string path = resolveTablePath(databaseDir(db), table, str(driverType), &driver);
  if (!driver) return ENGERR_NOSUCHTABLE;
  std::error_code ec;
  if (!fs::exists(path, ec)) return ENGERR_NOSUCHTABLE;
  bool readOnly = openMode == ENG_OPEN_READONLY;
  bool canWrite = writable(path);
  if (!readOnly && !canWrite) return ENGERR_FILELOCKED;
  ENGRESULT err;
  std::string dt = str(driverType).empty() ? driver->name() : str(driverType);
  auto t = openTable(path, dt, !canWrite, shareMode == ENG_SHARE_EXCLUSIVE, err);
  if (!t) return err;
  Cursor *c = newCursor(t, st().current);
  c->readOnly = readOnly;
  c->exclusive = shareMode == ENG_SHARE_EXCLUSIVE;
  c->xltMode = xltMode;
  c->fields = t->fields;
  ENGCUR h = c;
  /* A table whose records the engine's record buffer cannot hold. */
  if (ENGRESULT lr = computeLayout(c)) {
    slotOf<ENGM_VOID>(h, ENGSLOT_CLOSE)(h);
    return lr;
  }
  /* A dBASE index file named at open is opened with the table. */
  if (isDbase(*t) && indexName && *indexName) {
    ENGRESULT ir = openIndexFile(*t, indexName);
    if (ir && ir != ENGERR_INDEXOPEN) {
      slotOf<ENGM_VOID>(h, ENGSLOT_CLOSE)(h);
      return ir;
    }
  }
  ENGRESULT r = slotOf<ENGM_SWITCHINDEX>(h, ENGSLOT_SWITCHINDEX)(h, indexName, indexTag,
                                                                 indexId == 0xFFFF ? 0 : indexId, 0, nullptr);
  if (r) {
    slotOf<ENGM_VOID>(h, ENGSLOT_CLOSE)(h);
    return r;
  }
  *out = c;
  return ENGERR_NONE;
}

ENGRESULT kv_EngOpenTable(ENGDB db, const char *table, const char *driverType, const char *indexName,
                          const char *indexTag, uint16_t indexId, uint16_t openMode, uint16_t shareMode,
                          uint16_t xltMode, uint16_t, const void *, ENGCUR *cursor) {
  ENTRY(EngOpenTable);
  return openCursor(db, table, driverType, indexName, indexTag, indexId, openMode, shareMode, xltMode,
                    cursor);
}

ENGRESULT kv_EngGetCurProps(ENGCUR c, CURPROPS *p) {
  CURSOR_ENTRY(EngGetCurProps, c);
  return CALL(c, ENGSLOT_GETPROPS, ENGM_GETPROPS, p);
}
ENGRESULT kv_EngGetFieldDescs(ENGCUR c, FLDDESC *d) {
  CURSOR_ENTRY(EngGetFieldDescs, c);
  return CALL(c, ENGSLOT_GETFIELDDESCS, ENGM_GETFIELDDESCS, d);
}

ENGRESULT kv_EngCloseCursor(ENGCUR *pc) {
  ENTRY(EngCloseCursor);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  ENGCUR c = *pc;
  std::vector<ENGCUR> chain;
  for (ENGCUR x = c; x && liveCursor(x); x = x->lower) chain.push_back(x);
  ENGRESULT r = CALL0(c, ENGSLOT_CLOSE, ENGM_VOID);
  if (r) return r;
  for (ENGCUR x : chain)
    if (st().live.count(x)) unregisterCursor(x);
  *pc = nullptr;
  return ENGERR_NONE;
}

ENGRESULT kv_EngMoveToStart(ENGCUR c) {
  CURSOR_ENTRY(EngMoveToStart, c);
  return CALL0(c, ENGSLOT_TOSTART, ENGM_VOID);
}
ENGRESULT kv_EngMoveToEnd(ENGCUR c) {
  CURSOR_ENTRY(EngMoveToEnd, c);
  return CALL0(c, ENGSLOT_TOEND, ENGM_VOID);
}
ENGRESULT kv_EngMoveToCursor(ENGCUR c, ENGCUR src) {
  CURSOR_ENTRY(EngMoveToCursor, c);
  if (!liveCursor(src)) return ENGERR_INVALIDHNDL;
  return CALL(c, ENGSLOT_TOCURSOR, ENGM_TOCURSOR, src);
}
ENGRESULT kv_EngNextRecord(ENGCUR c, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CURSOR_ENTRY(EngNextRecord, c);
  return CALL(c, ENGSLOT_NEXT, ENGM_READ, lock, buf, props);
}
ENGRESULT kv_EngPriorRecord(ENGCUR c, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CURSOR_ENTRY(EngPriorRecord, c);
  return CALL(c, ENGSLOT_PRIOR, ENGM_READ, lock, buf, props);
}
ENGRESULT kv_EngReadRecord(ENGCUR c, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CURSOR_ENTRY(EngReadRecord, c);
  return CALL(c, ENGSLOT_READ, ENGM_READ, lock, buf, props);
}
ENGRESULT kv_EngMoveBy(ENGCUR c, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved) {
  CURSOR_ENTRY(EngMoveBy, c);
  return CALL(c, ENGSLOT_MOVEBY, ENGM_MOVEBY, n, lock, buf, props, moved);
}
ENGRESULT kv_EngRecordCount(ENGCUR c, uint32_t *n) {
  CURSOR_ENTRY(EngRecordCount, c);
  return CALL(c, ENGSLOT_RECCOUNT, ENGM_GETU32, n);
}
ENGRESULT kv_EngInsertRecord(ENGCUR c, uint16_t lock, void *buf) {
  CURSOR_ENTRY(EngInsertRecord, c);
  uint16_t out = 0;
  return CALL(c, ENGSLOT_INSERT, ENGM_INSERT, lock, buf, 0, &out);
}
ENGRESULT kv_EngWriteRecord(ENGCUR c, void *buf, uint16_t release) {
  CURSOR_ENTRY(EngWriteRecord, c);
  uint16_t out = 0;
  return CALL(c, ENGSLOT_MODIFY, ENGM_MODIFY, buf, 0, release, &out);
}
ENGRESULT kv_EngDeleteRecord(ENGCUR c, void *buf) {
  CURSOR_ENTRY(EngDeleteRecord, c);
  return CALL(c, ENGSLOT_DELETE, ENGM_DELETE, buf);
}
ENGRESULT kv_EngSetRange(ENGCUR c, uint16_t keySearch, uint16_t f1, uint16_t l1, const void *k1, uint16_t i1,
                         uint16_t f2, uint16_t l2, const void *k2, uint16_t i2) {
  CURSOR_ENTRY(EngSetRange, c);
  return CALL(c, ENGSLOT_SETRANGE, ENGM_SETRANGE, keySearch, f1, l1, k1, i1, f2, l2, k2, i2);
}

ENGRESULT listCursor(uint16_t recordSize, std::vector<std::string> records, ENGCUR *out) {
  auto t = memoryTable(recordSize, std::move(records));
  Cursor *c = newCursor(t, st().current);
  c->isList = true;
  c->readOnly = true;
  c->fields = t->fields;
  computeLayout(c); /* one raw field of at most 65535 bytes: always fits */
  *out = c;
  return ENGERR_NONE;
}

ENGRESULT kv_EngOpenIndexList(ENGDB db, const char *table, const char *driverType, ENGCUR *list) {
  ENTRY(EngOpenIndexList);
  if (!list) return ENGERR_INVALIDPARAM;
  ENGCUR c = nullptr;
  ENGRESULT r = openCursor(db, table, driverType, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                           ENG_XLT_FIELD, &c);
  if (r) return r;
  Cursor *base = static_cast<Cursor *>(c);
  std::vector<std::string> records;
  for (size_t i = 0; i < base->table->indexes.size(); ++i) {
    INDEXINFO info;
    fillIndexInfo(*base->table, static_cast<int>(i), &info);
    records.emplace_back(reinterpret_cast<const char *>(&info), sizeof info);
  }
  slotOf<ENGM_VOID>(c, ENGSLOT_CLOSE)(c);
  return listCursor(sizeof(INDEXINFO), std::move(records), list);
}

ENGRESULT kv_EngOpenLdList(ENGCUR *list) {
  ENTRY(EngOpenLdList);
  if (!list) return ENGERR_INVALIDPARAM;
  std::vector<std::string> records;
  for (const ENGLDOBJ *ld : allLds()) records.emplace_back(reinterpret_cast<const char *>(ld), sizeof *ld);
  return listCursor(sizeof(ENGLDOBJ), std::move(records), list);
}

ENGRESULT kv_EngOpenVchkList(ENGDB db, const char *table, const char *driverType, uint16_t, ENGCUR *list) {
  ENTRY(EngOpenVchkList);
  if (!list) return ENGERR_INVALIDPARAM;
  ENGCUR c = nullptr;
  ENGRESULT r = openCursor(db, table, driverType, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                           ENG_XLT_FIELD, &c);
  if (r) return r;
  slotOf<ENGM_VOID>(c, ENGSLOT_CLOSE)(c);
  return listCursor(sizeof(VCHKDESC), {}, list);
}

/* ---- link mode --------------------------------------------------------- */

ENGRESULT kv_EngEnterLinkMode(ENGCUR *pc) {
  ENTRY(EngEnterLinkMode);
  if (!pc) return ENGERR_INVALIDPARAM;
  Cursor *b = baseOf(*pc);
  if (!b) return ENGERR_INVALIDHNDL;
  b->linkMode = true;
  return ENGERR_NONE;
}

void unlink(Cursor *d) {
  if (d->master) d->master->details.erase(d);
  d->master = nullptr;
  d->masterFields.clear();
  d->detailFields.clear();
  d->linkExpr.clear();
  d->pos = Pos::Bof;
}

ENGRESULT kv_EngLeaveLinkMode(ENGCUR *pc) {
  ENTRY(EngLeaveLinkMode);
  if (!pc) return ENGERR_INVALIDPARAM;
  Cursor *b = baseOf(*pc);
  if (!b) return ENGERR_INVALIDHNDL;
  if (!b->linkMode) return ENGERR_NOTINSTATE;
  for (Cursor *d : std::vector<Cursor *>(b->details.begin(), b->details.end())) unlink(d);
  if (b->master) unlink(b);
  b->linkMode = false;
  return ENGERR_NONE;
}

ENGRESULT link(Cursor *m, Cursor *d, std::vector<uint16_t> mf, std::vector<uint16_t> df) {
  if (!m->linkMode || !d->linkMode) return ENGERR_NOTINSTATE;
  if (m == d || mf.empty() || mf.size() != df.size()) return ENGERR_INVALIDPARAM;
  for (uint16_t f : mf)
    if (f < 1 || f > m->fields.size()) return ENGERR_INVALIDPARAM;
  /* The detail's current index must lead with the detail fields. */
  if (d->orderSpec.fields.size() < df.size()) return ENGERR_NOSUCHINDEX;
  for (size_t i = 0; i < df.size(); ++i)
    if (d->orderSpec.fields[i] != df[i]) return ENGERR_NOSUCHINDEX;
  if (d->master) unlink(d);
  d->master = m;
  d->masterFields = std::move(mf);
  d->detailFields = std::move(df);
  m->details.insert(d);
  d->pos = Pos::Bof;
  return ENGERR_NONE;
}

ENGRESULT kv_EngLinkDetail(ENGCUR master, ENGCUR detail, uint16_t n, const uint16_t *mf, const uint16_t *df) {
  ENTRY(EngLinkDetail);
  Cursor *m = baseOf(master), *d = baseOf(detail);
  if (!m || !d) return ENGERR_INVALIDHNDL;
  if (!n || !mf || !df) return ENGERR_INVALIDPARAM;
  return link(m, d, std::vector<uint16_t>(mf, mf + n), std::vector<uint16_t>(df, df + n));
}

ENGRESULT kv_EngLinkDetailExpr(ENGCUR master, ENGCUR detail, uint16_t, const char *expr) {
  ENTRY(EngLinkDetailExpr);
  Cursor *m = baseOf(master), *d = baseOf(detail);
  if (!m || !d) return ENGERR_INVALIDHNDL;
  std::string e = str(expr);
  uint16_t mf = 0;
  for (size_t i = 0; i < m->fields.size(); ++i) {
    const std::string &n = m->fields[i].name;
    bool eq = n.size() == e.size();
    for (size_t k = 0; eq && k < n.size(); ++k)
      eq = upper1252(static_cast<unsigned char>(n[k])) == upper1252(static_cast<unsigned char>(e[k]));
    if (eq) mf = static_cast<uint16_t>(i + 1);
  }
  if (!mf) return ENGERR_INVALIDPARAM;
  if (d->orderSpec.fields.empty()) return ENGERR_NOSUCHINDEX;
  ENGRESULT r = link(m, d, {mf}, {d->orderSpec.fields[0]});
  if (r == ENGERR_NONE) d->linkExpr = e;
  return r;
}

ENGRESULT kv_EngUnlinkDetail(ENGCUR detail) {
  ENTRY(EngUnlinkDetail);
  Cursor *d = baseOf(detail);
  if (!d) return ENGERR_INVALIDHNDL;
  if (!d->master) return ENGERR_NOTINSTATE;
  unlink(d);
  return ENGERR_NONE;
}

ENGRESULT kv_EngIsRecordLocked(ENGCUR c, uint16_t *locked) {
  CURSOR_ENTRY(EngIsRecordLocked, c);
  return CALL(c, ENGSLOT_ISRECLOCKED, ENGM_GETWORD, locked);
}
ENGRESULT kv_EngCursorOp59(ENGCUR c) {
  CURSOR_ENTRY(EngCursorOp59, c);
  ENGRESULT r = CALL0(c, ENGSLOT_GETPOSSTATE, ENGM_VOID);
  return r == ENGERR_BOF || r == ENGERR_EOF ? ENGRESULT{ENGERR_NONE} : r;
}

/* ---- locks ------------------------------------------------------------- */

ENGRESULT tableForLock(ENGDB db, const char *table, const char *driverType, std::shared_ptr<Table> &t,
                       std::string &path) {
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (!table || !*table) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr;
  path = resolveTablePath(databaseDir(db), table, str(driverType), &driver);
  if (!driver) return ENGERR_NOSUCHTABLE;
  std::error_code ec;
  if (!fs::exists(path, ec)) return ENGERR_NOSUCHTABLE;
  ENGRESULT err;
  t = openTable(path, str(driverType).empty() ? driver->name() : str(driverType), !writable(path), false,
                err);
  return t ? ENGRESULT{ENGERR_NONE} : err;
}

ENGRESULT kv_EngLockTable(ENGDB db, const char *table, const char *driverType, uint16_t kind) {
  ENTRY(EngLockTable);
  std::shared_ptr<Table> t;
  std::string path;
  ENGRESULT r = tableForLock(db, table, driverType, t, path);
  if (r) return r;
  r = lockTableFile(*t, st().current, kind);
  if (r) {
    releaseTable(t);
    return r;
  }
  /* The table stays open while the lock is held. */
  st().tableLockRefs[{st().current, path + "#" + std::to_string(kind)}] = t;
  return ENGERR_NONE;
}

ENGRESULT kv_EngUnlockTable(ENGDB db, const char *table, const char *driverType, uint16_t kind) {
  ENTRY(EngUnlockTable);
  std::shared_ptr<Table> t;
  std::string path;
  ENGRESULT r = tableForLock(db, table, driverType, t, path);
  if (r) return r;
  r = unlockTableFile(*t, st().current, kind);
  releaseTable(t);
  if (r == ENGERR_NONE) {
    auto key = std::make_pair(st().current, path + "#" + std::to_string(kind));
    auto it = st().tableLockRefs.find(key);
    if (it != st().tableLockRefs.end()) {
      bool still = false;
      auto lk = t->tableLocks.find(st().current);
      if (lk != t->tableLocks.end())
        still = kind == ENG_READLOCK ? (lk->second & 0xFFFF) > 0 : (lk->second >> 16) > 0;
      if (!still) {
        releaseTable(it->second);
        st().tableLockRefs.erase(it);
      }
    }
  }
  return r;
}

ENGRESULT kv_EngCursorOp65(ENGCUR c, uint16_t word) {
  CURSOR_ENTRY(EngCursorOp65, c);
  return CALL(c, ENGSLOT_ENDEDIT, ENGM_SETWORD, word);
}
ENGRESULT kv_EngRefreshCursor(ENGCUR c) {
  CURSOR_ENTRY(EngRefreshCursor, c);
  return CALL0(c, ENGSLOT_REFRESH, ENGM_VOID);
}

/* ---- blobs ------------------------------------------------------------- */

ENGRESULT kv_EngOpenBlob(ENGCUR c, void *buf, uint16_t field, uint16_t mode) {
  CURSOR_ENTRY(EngOpenBlob, c);
  return CALL(c, ENGSLOT_OPENBLOB, ENGM_OPENBLOB, buf, field, mode);
}
ENGRESULT kv_EngBlobSize(ENGCUR c, void *buf, uint16_t field, uint32_t *size) {
  CURSOR_ENTRY(EngBlobSize, c);
  return CALL(c, ENGSLOT_BLOBSIZE, ENGM_BLOBSIZE, buf, field, size);
}
ENGRESULT kv_EngReadBlob(ENGCUR c, void *buf, uint16_t field, uint32_t start, uint32_t count, void *dst,
                         uint32_t *got) {
  CURSOR_ENTRY(EngReadBlob, c);
  return CALL(c, ENGSLOT_READBLOB, ENGM_READBLOB, buf, field, start, count, dst, got);
}
ENGRESULT kv_EngWriteBlob(ENGCUR c, void *buf, uint16_t field, uint32_t start, uint32_t count,
                          const void *src) {
  CURSOR_ENTRY(EngWriteBlob, c);
  return CALL(c, ENGSLOT_WRITEBLOB, ENGM_WRITEBLOB, buf, field, start, count, src);
}
ENGRESULT kv_EngTruncateBlob(ENGCUR c, void *buf, uint16_t field, uint32_t length) {
  CURSOR_ENTRY(EngTruncateBlob, c);
  return CALL(c, ENGSLOT_TRUNCBLOB, ENGM_TRUNCBLOB, buf, field, length);
}
ENGRESULT kv_EngCloseBlob(ENGCUR c, void *buf, uint16_t field) {
  CURSOR_ENTRY(EngCloseBlob, c);
  return CALL(c, ENGSLOT_CLOSEBLOB, ENGM_CLOSEBLOB, buf, field);
}
ENGRESULT kv_EngReadMemoInRecord(ENGCUR c, uint16_t field, const void *buf, void *out) {
  CURSOR_ENTRY(EngReadMemoInRecord, c);
  return CALL(c, ENGSLOT_READMEMOINREC, ENGM_READMEMOINREC, field, buf, out);
}

ENGRESULT kv_EngSystemInfo(ENGSYSINFO *info) {
  ENTRY(EngSystemInfo);
  if (!info) return ENGERR_INVALIDPARAM;
  std::memset(info, 0, sizeof *info);
  info->version = 0x0200;
  info->sessions = static_cast<uint16_t>(st().sessions.size());
  info->databases = static_cast<uint16_t>(st().databases.size());
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE) ++info->cursors;
  copyName(info->defaultLd, sizeof info->defaultLd, defaultLd()->name);
  copyName(info->configFile, sizeof info->configFile, cfg::active().path.c_str());
  std::string wd = workingDir();
  copyName(info->workDir, sizeof info->workDir, wd.c_str());
  return ENGERR_NONE;
}

ENGRESULT kv_EngSetNotify(ENGCUR c, uint16_t kind, uintptr_t clientData, uint16_t, void *,
                          ENGNOTIFYPROC proc) {
  CURSOR_ENTRY(EngSetNotify, c);
  Cursor *b = baseOf(c);
  if (!b) return ENGERR_INVALIDHNDL;
  auto &v = b->notifies;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const NotifyReg &r) { return r.kind == kind; }), v.end());
  if (proc) v.push_back(NotifyReg{kind, clientData, proc});
  b->seenStamp = b->table->stamp();
  return ENGERR_NONE;
}

ENGRESULT kv_EngGetFieldValue(ENGCUR c, uint16_t field, const void *buf, void *value, uint16_t *blank) {
  CURSOR_ENTRY(EngGetFieldValue, c);
  return CALL(c, ENGSLOT_GETFIELD, ENGM_GETFIELD, field, buf, value, blank);
}
ENGRESULT kv_EngPutFieldValue(ENGCUR c, uint16_t field, void *buf, const void *value) {
  CURSOR_ENTRY(EngPutFieldValue, c);
  return CALL(c, ENGSLOT_PUTFIELD, ENGM_PUTFIELD, field, buf, value);
}

/* ---- dates and times --------------------------------------------------- */

ENGRESULT kv_EngEncodeDate(uint16_t month, uint16_t day, int16_t year, ENGDATE *date) {
  ENTRY(EngEncodeDate);
  if (!date) return ENGERR_INVALIDPARAM;
  if (!validYmd(year, month, day)) return ENGERR_INVALIDPARAM;
  *date = dateFromYmd(year, month, day);
  return ENGERR_NONE;
}
ENGRESULT kv_EngDecodeDate(ENGDATE date, uint16_t *month, uint16_t *day, int16_t *year) {
  ENTRY(EngDecodeDate);
  int y, m, d;
  if (!ymdFromDate(date, y, m, d)) return ENGERR_INVALIDPARAM;
  if (month) *month = static_cast<uint16_t>(m);
  if (day) *day = static_cast<uint16_t>(d);
  if (year) *year = static_cast<int16_t>(y);
  return ENGERR_NONE;
}
ENGRESULT kv_EngEncodeTime(uint16_t hour, uint16_t minute, uint16_t second, ENGTIME *time) {
  ENTRY(EngEncodeTime);
  if (!time || hour > 23 || minute > 59 || second > 59) return ENGERR_INVALIDPARAM;
  *time = (hour * 3600u + minute * 60u + second) * 1000u;
  return ENGERR_NONE;
}
ENGRESULT kv_EngDecodeTime(ENGTIME time, uint16_t *hour, uint16_t *minute, uint16_t *second) {
  ENTRY(EngDecodeTime);
  if (time >= 86400000u) return ENGERR_INVALIDPARAM;
  uint32_t s = time / 1000;
  if (hour) *hour = static_cast<uint16_t>(s / 3600);
  if (minute) *minute = static_cast<uint16_t>(s / 60 % 60);
  if (second) *second = static_cast<uint16_t>(s % 60);
  return ENGERR_NONE;
}
ENGRESULT kv_EngEncodeTimestamp(ENGDATE date, ENGTIME time, ENGTIMESTAMP *ts) {
  ENTRY(EngEncodeTimestamp);
  if (!ts || time >= 86400000u) return ENGERR_INVALIDPARAM;
  *ts = static_cast<double>(date) * 86400000.0 + time;
  return ENGERR_NONE;
}
ENGRESULT kv_EngDecodeTimestamp(ENGTIMESTAMP ts, ENGDATE *date, ENGTIME *time) {
  ENTRY(EngDecodeTimestamp);
  ENGDATE d = 0;
  ENGTIME t = 0;
  if (!splitTimestamp(ts, d, t)) return ENGERR_INVALIDPARAM;
  if (date) *date = d;
  if (time) *time = t;
  return ENGERR_NONE;
}

/* ---- indexes ----------------------------------------------------------- */

ENGRESULT kv_EngOpenIndexFile(ENGCUR c, const char *name, uint16_t) {
  CURSOR_ENTRY(EngOpenIndexFile, c);
  Cursor *b = baseOf(c);
  if (!b || !b->table) return ENGERR_INVALIDHNDL;
  if (!name || !*name) return ENGERR_INVALIDPARAM;
  if (!isDbase(*b->table)) return ENGERR_NOTSUPPORTED;
  return openIndexFile(*b->table, name);
}
ENGRESULT kv_EngCloseIndexFile(ENGCUR c, const char *name, uint16_t) {
  CURSOR_ENTRY(EngCloseIndexFile, c);
  Cursor *b = baseOf(c);
  if (!b || !b->table) return ENGERR_INVALIDHNDL;
  if (!name || !*name) return ENGERR_INVALIDPARAM;
  Table &t = *b->table;
  /* An index file in use by a cursor stays open. */
  for (ENGLAYERHEAD *h : st().live) {
    if (h->kind != ENG_LAYER_BASE) continue;
    Cursor *x = static_cast<Cursor *>(h);
    if (x->table.get() != &t || x->indexNo < 0) continue;
    for (size_t i = static_cast<size_t>(x->indexNo); i < t.indexes.size(); ++i)
      if (sameIndexName(t.indexes[i].name, name)) return ENGERR_NOTINSTATE;
  }
  return closeIndexFile(t, name);
}

ENGRESULT kv_EngSwitchIndex(ENGCUR *pc, const char *name, const char *tag, uint16_t id, uint16_t keep) {
  ENTRY(EngSwitchIndex);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  ENGCUR c = *pc;
  ENGCUR out = nullptr;
  ENGRESULT r = CALL(c, ENGSLOT_SWITCHINDEX, ENGM_SWITCHINDEX, name, tag, id, keep, &out);
  if (r == ENGERR_NONE && out) *pc = out;
  return r;
}

ENGRESULT kv_EngGetIndexInfo(ENGCUR c, uint16_t n, INDEXINFO *info) {
  CURSOR_ENTRY(EngGetIndexInfo, c);
  return CALL(c, ENGSLOT_GETINDEXINFO, ENGM_GETINDEXINFO, n, info);
}
ENGRESULT kv_EngSetToKey(ENGCUR c, uint16_t cond, uint16_t fields, uint16_t len, const void *key) {
  CURSOR_ENTRY(EngSetToKey, c);
  return CALL(c, ENGSLOT_SETTOKEY, ENGM_SETTOKEY, cond, fields, len, key, 0);
}
ENGRESULT kv_EngGetBookmark(ENGCUR c, void *bm) {
  CURSOR_ENTRY(EngGetBookmark, c);
  return CALL(c, ENGSLOT_GETBOOKMARK, ENGM_GETBOOKMARK, bm);
}
ENGRESULT kv_EngGotoBookmark(ENGCUR c, const void *bm) {
  CURSOR_ENTRY(EngGotoBookmark, c);
  return CALL(c, ENGSLOT_GOTOBOOKMARK, ENGM_GOTOBOOKMARK, bm);
}
ENGRESULT kv_EngCompareBookmarks(ENGCUR c, const void *a, const void *b, int16_t *result) {
  CURSOR_ENTRY(EngCompareBookmarks, c);
  return CALL(c, ENGSLOT_CMPBOOKMARKS, ENGM_CMPBOOKMARKS, a, b, result);
}
ENGRESULT kv_EngCloneCursor(ENGCUR c, uint16_t readOnly, uint16_t flags, ENGCUR *clone) {
  CURSOR_ENTRY(EngCloneCursor, c);
  Cursor *b = baseOf(c);
  if (!b) return ENGERR_INVALIDHNDL;
  /* A clone is a new engine cursor on the same table, position and index. */
  ENGCUR bh = b;
  return slotOf<ENGM_CLONE>(bh, ENGSLOT_CLONE)(bh, readOnly, flags, clone);
}
ENGRESULT kv_EngBlankRecord(ENGCUR c, void *buf) {
  CURSOR_ENTRY(EngBlankRecord, c);
  return CALL(c, ENGSLOT_BLANK, ENGM_BLANK, buf);
}
ENGRESULT kv_EngGotoSeqNo(ENGCUR c, uint32_t n) {
  CURSOR_ENTRY(EngGotoSeqNo, c);
  return CALL(c, ENGSLOT_GOTOSEQNO, ENGM_SETU32, n);
}
ENGRESULT kv_EngGetSeqNo(ENGCUR c, uint32_t *n) {
  CURSOR_ENTRY(EngGetSeqNo, c);
  return CALL(c, ENGSLOT_GETSEQNO, ENGM_GETU32, n);
}
ENGRESULT kv_EngCheckFieldValue(ENGCUR c, uint16_t field, const void *value, uint16_t *ok) {
  CURSOR_ENTRY(EngCheckFieldValue, c);
  return CALL(c, ENGSLOT_CHECKFIELD, ENGM_CHECKFIELD, field, value, ok);
}

/* ---- creating and deleting tables --------------------------------------- */

bool tableOpenHere(const std::string &path) {
  for (ENGLAYERHEAD *h : st().live) {
    if (h->kind != ENG_LAYER_BASE) continue;
    Cursor *c = static_cast<Cursor *>(h);
    if (c->table && c->table->path == path) return true;
  }
  return false;
}

ENGRESULT specFromDesc(const ENGTABLEDESC *desc, TableSpec &spec) {
  /* No fields at all is checked against the driver by createTable. */
  if (!desc || (desc->fieldCount != 0 && !desc->fields)) return ENGERR_INVALIDPARAM;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    if (desc->fieldOps && desc->fieldOps[i] != 1 && desc->fieldOps[i] != 0) return ENGERR_INVALIDPARAM;
    const FLDDESC &d = desc->fields[i];
    FieldSpec f;
    f.name.assign(d.name, strnlen(d.name, sizeof d.name));
    f.type = d.type;
    f.subType = d.subType;
    f.size = d.units1;
    f.decimals = d.units2;
    if (f.type == ENG_FLD_BCD && f.size == 0) f.size = 32;
    spec.fields.push_back(f);
  }
  for (uint16_t i = 0; desc->indexes && i < desc->indexCount; ++i) {
    const INDEXINFO &x = desc->indexes[i];
    IndexSpec ix;
    ix.name.assign(x.name, strnlen(x.name, sizeof x.name));
    ix.tag.assign(x.tagName, strnlen(x.tagName, sizeof x.tagName));
    ix.id = x.indexId;
    ix.primary = x.primary != 0;
    ix.unique = x.unique != 0;
    ix.descending = x.descending != 0;
    ix.caseInsensitive = x.caseInsensitive != 0;
    for (uint16_t k = 0; k < x.fldsInKey && k < 16; ++k) ix.fields.push_back(x.keyFields[k]);
    ix.expression.assign(x.keyExp, strnlen(x.keyExp, sizeof x.keyExp));
    if (ix.fields.empty() && ix.expression.empty()) return ENGERR_INVALIDPARAM;
    spec.indexes.push_back(ix);
  }
  const char *values = static_cast<const char *>(desc->optParamValues);
  for (uint16_t i = 0; desc->optParamDescs && i < desc->optParamCount; ++i) {
    const FLDDESC &o = desc->optParamDescs[i];
    std::string name(o.name, strnlen(o.name, sizeof o.name));
    std::string value =
        values ? std::string(values + o.offset, strnlen(values + o.offset, o.length ? o.length : 32))
               : std::string();
    std::string up;
    for (unsigned char ch : name) up += static_cast<char>(upper1252(ch));
    if (up == ENG_OPT_LEVEL)
      spec.level = static_cast<uint16_t>(std::atoi(value.c_str()));
    else if (up == ENG_OPT_LANGDRIVER)
      spec.ldName = value;
    else
      return ENGERR_INVALIDOPTION;
  }
  if (!spec.ldName.empty() && !ldByName(spec.ldName)) return ENGERR_INVALIDOPTION;
  return ENGERR_NONE;
}

ENGRESULT createTable(ENGDB db, bool overwrite, const ENGTABLEDESC *desc, const std::string &dir,
                      std::string &pathOut, TableDriver *&driverOut) {
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  TableSpec spec;
  ENGRESULT r = specFromDesc(desc, spec);
  if (r) return r;
  std::string name(desc->tableName, strnlen(desc->tableName, sizeof desc->tableName));
  std::string dtype(desc->driverType, strnlen(desc->driverType, sizeof desc->driverType));
  if (name.empty()) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr;
  std::string path = resolveTablePath(dir, name, dtype, &driver);
  if (!driver) return ENGERR_INVALIDPARAM;
  /* A text file may start without fields: its layout is set on a cursor. */
  if (spec.fields.empty() && std::string(driver->name()) != ENG_DRV_ASCII) return ENGERR_INVALIDPARAM;
  if (tableOpenHere(path)) return ENGERR_FILELOCKED;
  spec.path = path;
  spec.driverType = dtype.empty() ? driver->name() : dtype;
  r = driver->create(spec, overwrite);
  if (r) return r;
  if (std::string(driver->name()) == ENG_DRV_DBASE) {
    std::error_code ec;
    fs::remove(productionIndexPath(path), ec);
    r = createProductionIndex(path, spec.fields, spec.indexes);
    if (r) {
      driver->remove(path);
      return r;
    }
  }
  pathOut = path;
  driverOut = driver;
  return ENGERR_NONE;
}

ENGRESULT kv_EngCreateTable(ENGDB db, uint16_t overwrite, const ENGTABLEDESC *desc) {
  ENTRY(EngCreateTable);
  std::string path;
  TableDriver *driver = nullptr;
  return createTable(db, overwrite != 0, desc, databaseDir(db), path, driver);
}

ENGRESULT kv_EngDeleteTable(ENGDB db, const char *table, const char *driverType) {
  ENTRY(EngDeleteTable);
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (!table || !*table) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr;
  std::string path = resolveTablePath(databaseDir(db), table, str(driverType), &driver);
  if (!driver) return ENGERR_NOSUCHTABLE;
  if (tableOpenHere(path)) return ENGERR_FILELOCKED;
  ENGRESULT r = driver->remove(path);
  if (r == ENGERR_NONE && std::string(driver->name()) == ENG_DRV_DBASE) {
    std::error_code ec;
    fs::remove(productionIndexPath(path), ec);
    fs::remove(path + ".LCK", ec);
  }
  return r;
}

ENGRESULT kv_EngReplaceTable(ENGDB db, const char *table, const char *source, const char *driverType) {
  ENTRY(EngReplaceTable);
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (!table || !*table || !source || !*source) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr, *sourceDriver = nullptr;
  std::string path = resolveTablePath(databaseDir(db), table, str(driverType), &driver);
  std::string from = resolveTablePath(databaseDir(db), source, str(driverType), &sourceDriver);
  if (!driver || driver != sourceDriver) return ENGERR_NOSUCHTABLE;
  if (tableOpenHere(from)) return ENGERR_FILELOCKED;
  return replaceTable(*driver, path, from, st().current, tableOpenHere(path));
}

ENGRESULT kv_EngCreateTempTable(ENGDB db, const ENGTABLEDESC *desc, ENGCUR *cur) {
  ENTRY(EngCreateTempTable);
  if (!desc || !cur) return ENGERR_INVALIDPARAM;
  ENGTABLEDESC d = *desc;
  const char *tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  std::string base(desc->tableName, strnlen(desc->tableName, sizeof desc->tableName));
  base = fs::path(base.empty() ? "TEMP" : base).stem().string();
  std::string name = "kv" + std::to_string(getpid()) + "_" + std::to_string(++st().tempCounter) + "_" + base;
  std::memset(d.tableName, 0, sizeof d.tableName);
  std::strncpy(d.tableName, name.c_str(), sizeof d.tableName - 1);
  std::string path;
  TableDriver *driver = nullptr;
  ENGRESULT r = createTable(db, true, &d, dir, path, driver);
  if (r) return r;
  ENGRESULT err;
  auto t = openTable(path, driver->name(), false, true, err);
  if (!t) {
    driver->remove(path);
    return err;
  }
  t->temporary = true;
  Cursor *c = newCursor(t, st().current);
  c->exclusive = true;
  c->fields = t->fields;
  ENGCUR h = c;
  if (ENGRESULT lr = computeLayout(c)) {
    slotOf<ENGM_VOID>(h, ENGSLOT_CLOSE)(h);
    return lr;
  }
  slotOf<ENGM_SWITCHINDEX>(h, ENGSLOT_SWITCHINDEX)(h, nullptr, nullptr, 0, 0, nullptr);
  *cur = c;
  return ENGERR_NONE;
}

ENGRESULT kv_EngIndexNumber(ENGCUR c, const char *name, const char *tag, uint16_t id, uint16_t *number) {
  CURSOR_ENTRY(EngIndexNumber, c);
  Cursor *b = baseOf(c);
  if (!b || !number) return ENGERR_INVALIDPARAM;
  const auto &ix = b->table->indexes;
  std::string n = str(name), g = str(tag);
  for (size_t i = 0; i < ix.size(); ++i) {
    auto eq = [](const std::string &a, const std::string &x) {
      if (a.size() != x.size()) return false;
      for (size_t k = 0; k < a.size(); ++k)
        if (upper1252(static_cast<unsigned char>(a[k])) != upper1252(static_cast<unsigned char>(x[k])))
          return false;
      return true;
    };
    bool match = !g.empty()   ? eq(ix[i].tag, g) && (n.empty() || sameIndexName(ix[i].name, n))
                 : !n.empty() ? eq(ix[i].name, n) || (ix[i].tag.empty() && sameIndexName(ix[i].name, n))
                              : (ix[i].id == id);
    if (match) {
      *number = static_cast<uint16_t>(i + 1);
      return ENGERR_NONE;
    }
  }
  return ENGERR_NOSUCHINDEX;
}

ENGRESULT kv_EngGotoRecNo(ENGCUR c, uint32_t n) {
  CURSOR_ENTRY(EngGotoRecNo, c);
  return CALL(c, ENGSLOT_GOTORECNO, ENGM_SETU32, n);
}

ENGRESULT kv_EngSetFieldLayout(ENGCUR c, uint16_t count, const FLDDESC *descs) {
  CURSOR_ENTRY(EngSetFieldLayout, c);
  return CALL(c, ENGSLOT_SETFIELDLAYOUT, ENGM_SETFIELDLAYOUT, count, descs);
}
ENGRESULT kv_EngCursorLd(ENGCUR c, ENGLD *ld) {
  CURSOR_ENTRY(EngCursorLd, c);
  return CALL(c, ENGSLOT_CURSORLD, ENGM_CURSORLD, ld);
}
ENGRESULT kv_EngSetRowWindow(ENGCUR c, uint16_t before, uint16_t after) {
  CURSOR_ENTRY(EngSetRowWindow, c);
  return CALL(c, ENGSLOT_SETROWWINDOW, ENGM_SETROWWINDOW, &before, &after);
}
ENGRESULT kv_EngSaveCursorState(ENGCUR c, uint16_t word, void *buf) {
  CURSOR_ENTRY(EngSaveCursorState, c);
  return CALL(c, ENGSLOT_BEGINREFRESH, ENGM_BEGINREFRESH, word, buf);
}
ENGRESULT kv_EngRestoreCursorState(ENGCUR c, void *buf) {
  CURSOR_ENTRY(EngRestoreCursorState, c);
  return CALL(c, ENGSLOT_ENDREFRESH, ENGM_ENDREFRESH, buf);
}

/* ---- memory ------------------------------------------------------------ */

ENGRESULT kv_EngMemAlloc(uint32_t size, void **block) {
  ENTRY(EngMemAlloc);
  if (!block) return ENGERR_INVALIDPARAM;
  *block = std::calloc(size ? size : 1, 1);
  return *block ? ENGERR_NONE : ENGERR_NOMEMORY;
}
ENGRESULT kv_EngMemAllocArray(uint16_t count, const uint32_t *sizes, void **blocks) {
  ENTRY(EngMemAllocArray);
  if (!blocks || (count && !sizes)) return ENGERR_INVALIDPARAM;
  for (uint16_t i = 0; i < count; ++i) {
    blocks[i] = std::calloc(sizes[i] ? sizes[i] : 1, 1);
    if (!blocks[i]) {
      for (uint16_t k = 0; k < i; ++k) {
        std::free(blocks[k]);
        blocks[k] = nullptr;
      }
      return ENGERR_NOMEMORY;
    }
  }
  return ENGERR_NONE;
}
ENGRESULT kv_EngMemFree(void *block) {
  ENTRY(EngMemFree);
  std::free(block);
  return ENGERR_NONE;
}

/* ---- language drivers ------------------------------------------------- */

bool knownLd(ENGLD ld) {
  for (const ENGLDOBJ *x : allLds())
    if (x == ld) return true;
  return false;
}

ENGRESULT kv_EngDefaultLd(ENGLD *ld) {
  ENTRY(EngDefaultLd);
  if (!ld) return ENGERR_INVALIDPARAM;
  *ld = defaultLd();
  return ENGERR_NONE;
}
ENGRESULT kv_EngLdByName(const char *name, ENGLD *ld) {
  ENTRY(EngLdByName);
  if (!name || !ld) return ENGERR_INVALIDPARAM;
  *ld = ldByName(name);
  return *ld ? ENGERR_NONE : ENGERR_INVALIDPARAM;
}
ENGRESULT kv_EngLdStringOp797(ENGLD ld, uint16_t mode, char *text, uint16_t length) {
  ENTRY(EngLdStringOp797);
  if (!text || (ld && !knownLd(ld))) return ENGERR_INVALIDPARAM;
  if (mode != 1) return ENGERR_NOTSUPPORTED;
  size_t n = length ? strnlen(text, length) : std::strlen(text);
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(upper1252(static_cast<unsigned char>(text[i])));
  return ENGERR_NONE;
}
ENGRESULT convertText(ENGLD ld, bool toNative, char *dst, const char *src, uint32_t length, uint16_t *lossy) {
  if (!dst || !src || (ld && !knownLd(ld))) return ENGERR_INVALIDPARAM;
  size_t n = length ? length : std::strlen(src);
  if (n > 0xFFFF) return ENGERR_INVALIDPARAM;
  ENGRESULT r = convertLdText(ld, toNative, dst, src, n, lossy);
  if (!length) dst[n] = 0;
  return r;
}
ENGRESULT kv_EngAnsiToNative(ENGLD ld, char *dst, const char *src, uint32_t length, uint16_t *lossy) {
  ENTRY(EngAnsiToNative);
  return convertText(ld, true, dst, src, length, lossy);
}
ENGRESULT kv_EngNativeToAnsi(ENGLD ld, char *dst, const char *src, uint32_t length, uint16_t *lossy) {
  ENTRY(EngNativeToAnsi);
  return convertText(ld, false, dst, src, length, lossy);
}
ENGRESULT kv_EngReleaseLd(ENGLD ld) {
  ENTRY(EngReleaseLd);
  return !ld || knownLd(ld) ? ENGERR_NONE : ENGERR_INVALIDHNDL;
}
ENGRESULT kv_EngLdEnumStart(void) {
  ENTRY(EngLdEnumStart);
  st().ldEnum = 0;
  return ENGERR_NONE;
}
ENGRESULT kv_EngLdEnumNext(ENGLD *ld) {
  ENTRY(EngLdEnumNext);
  if (!ld) return ENGERR_INVALIDPARAM;
  auto all = allLds();
  if (st().ldEnum >= all.size()) return ENGERR_EOF;
  *ld = all[st().ldEnum++];
  return ENGERR_NONE;
}

ENGRESULT kv_EngUndeleteRecord(ENGCUR c) {
  CURSOR_ENTRY(EngUndeleteRecord, c);
  return CALL0(c, ENGSLOT_UNDELETE, ENGM_VOID);
}

/* ---- filters and queries are not offered yet ------------------------- */

ENGRESULT kv_EngAddFilter(ENGCUR, uint32_t, uint16_t, uint16_t, const void *, void *, ENGFILTER *) {
  ENTRY(EngAddFilter);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngDropFilter(ENGCUR, ENGFILTER) {
  ENTRY(EngDropFilter);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngActivateFilter(ENGCUR, ENGFILTER) {
  ENTRY(EngActivateFilter);
  return ENGERR_NOTSUPPORTED;
}

/* ---- copying records --------------------------------------------------- */

/* A value of one logical type in another (through its text form where the
 * types differ); false when it cannot be taken over. */
bool convertValue(const FieldSpec &from, const FieldSpec &to, const Value &in, Value &out) {
  out = Value();
  if (in.blank) return true;
  if (from.type == to.type) {
    out = in;
    if (to.type == ENG_FLD_ZSTRING && out.data.size() > to.size) out.data.resize(to.size);
    return true;
  }
  auto asDouble = [&](double &d) {
    switch (from.type) {
    case ENG_FLD_INT16:
    case ENG_FLD_BOOL: {
      int16_t x;
      std::memcpy(&x, in.data.data(), 2);
      d = x;
      return true;
    }
    case ENG_FLD_INT32: {
      int32_t x;
      std::memcpy(&x, in.data.data(), 4);
      d = x;
      return true;
    }
    case ENG_FLD_FLOAT: {
      std::memcpy(&d, in.data.data(), 8);
      return true;
    }
    case ENG_FLD_BCD: {
      ENGBCD b;
      std::memcpy(&b, in.data.data(), sizeof b);
      d = bcdToDouble(b);
      return true;
    }
    case ENG_FLD_ZSTRING: {
      char *end = nullptr;
      std::string s = in.data;
      d = std::strtod(s.c_str(), &end);
      return end && end != s.c_str();
    }
    default: return false;
    }
  };
  double d = 0;
  switch (to.type) {
  case ENG_FLD_INT16:
  case ENG_FLD_INT32:
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD:
  case ENG_FLD_BOOL: {
    if (!asDouble(d)) return false;
    out.blank = false;
    if (to.type == ENG_FLD_INT16 || to.type == ENG_FLD_BOOL) {
      if (!(d > -32768.5 && d < 32767.5)) return false; /* NaN included */
      int16_t x = static_cast<int16_t>(std::llround(d));
      out.data.assign(reinterpret_cast<char *>(&x), 2);
    } else if (to.type == ENG_FLD_INT32) {
      if (!(d > -2147483648.5 && d < 2147483647.5)) return false;
      int32_t x = static_cast<int32_t>(std::llround(d));
      out.data.assign(reinterpret_cast<char *>(&x), 4);
    } else if (to.type == ENG_FLD_FLOAT) {
      out.data.assign(reinterpret_cast<char *>(&d), 8);
    } else {
      ENGBCD b;
      if (!bcdFromDouble(d, to.size ? to.size : 32, to.decimals, b)) return false;
      out.data.assign(reinterpret_cast<char *>(&b), sizeof b);
    }
    return true;
  }
  case ENG_FLD_ZSTRING: {
    char text[64];
    if (!asDouble(d)) return false;
    std::snprintf(text, sizeof text, "%.15g", d);
    out.blank = false;
    out.data = text;
    if (out.data.size() > to.size) return false;
    return true;
  }
  case ENG_FLD_TIMESTAMP:
    if (from.type == ENG_FLD_DATE) {
      int32_t dd;
      std::memcpy(&dd, in.data.data(), 4);
      double ts = dd * 86400000.0;
      out.blank = false;
      out.data.assign(reinterpret_cast<char *>(&ts), 8);
      return true;
    }
    return false;
  case ENG_FLD_DATE:
    if (from.type == ENG_FLD_TIMESTAMP) {
      double ts = 0;
      std::memcpy(&ts, in.data.data(), std::min<size_t>(8, in.data.size()));
      ENGDATE dd = 0;
      ENGTIME tt = 0;
      if (!splitTimestamp(ts, dd, tt)) return false;
      out.blank = false;
      out.data.assign(reinterpret_cast<char *>(&dd), 4);
      return true;
    }
    return false;
  case ENG_FLD_BLOB:
    if (from.type == ENG_FLD_ZSTRING || from.type == ENG_FLD_BYTES) {
      out = in;
      return true;
    }
    return false;
  default: return false;
  }
}

/* A copy from the first record of a bare cursor in physical order, with no
 * range and no master, reads the source file in one pass (streaming: no
 * order of the source is built, each record is parsed once). */
bool streamable(ENGCUR source, const Cursor *s, const Cursor *t) {
  return source == s && s->orderSpec.fields.empty() && !s->hasLow && !s->hasHigh && !s->master &&
         !s->linkMode && s->table != t->table && !s->isList;
}

template <class CopyRow>
void copyStream(Cursor *s, uint32_t maxRecords, uint32_t &n, uint32_t &bad, ENGRESULT &result,
                CopyRow &copyRow) {
  bool stopped = false;
  ENGRESULT r =
      s->table->file->scanEntries([&](uint32_t recNo, const Row &row, bool deleted, ENGRESULT refused) {
        if (maxRecords && n + bad >= maxRecords) {
          stopped = true;
          return ENGRESULT{ENGERR_EOF}; /* ends the walk */
        }
        if (deleted && !s->showDeleted) return ENGRESULT{ENGERR_NONE};
        /* The source stands on each record as it is copied. */
        s->pos = Pos::On;
        s->beforeCurrent = false;
        s->posKey.clear();
        s->posRecNo = recNo;
        s->posHint = SIZE_MAX;
        if (refused) {
          ++bad;
          return ENGRESULT{ENGERR_NONE};
        }
        if (!copyRow(row)) {
          stopped = true;
          return ENGRESULT{ENGERR_EOF};
        }
        return ENGRESULT{ENGERR_NONE};
      });
  if (r && !stopped) result = r;
  if (!stopped && !r) s->pos = Pos::Eof;
}

template <class CopyRow>
void copyByCursor(ENGCUR sh, Cursor *s, uint32_t maxRecords, uint32_t &n, uint32_t &bad, ENGRESULT &result,
                  CopyRow &copyRow) {
  for (;;) {
    if (maxRecords && n + bad >= maxRecords) break;
    const bool wasOn = s->pos == Pos::On;
    const uint32_t wasRecNo = s->posRecNo;
    ENGRESULT r = CALL(sh, ENGSLOT_NEXT, ENGM_READ, 0, nullptr, nullptr);
    if (r == ENGERR_EOF) break;
    /* A record whose values the source refuses fails alone: the cursor
     * stands on it now, and the copy goes on with the next one. */
    if (r == ENGERR_INVALIDPARAM && s->pos == Pos::On && (!wasOn || s->posRecNo != wasRecNo)) {
      ++bad;
      continue;
    }
    if (r) {
      result = r;
      break;
    }
    Row srow;
    bool deleted;
    r = s->table->file->read(s->posRecNo, srow, deleted);
    if (r) {
      ++bad;
      continue;
    }
    if (!copyRow(srow)) break;
  }
}

ENGRESULT kv_EngCopyRecords(ENGCUR source, ENGCUR target, uint16_t mapCount, const uint16_t *sourceFields,
                            const uint16_t *targetFields, uint32_t maxRecords, uint32_t *copied,
                            uint32_t *failed, uint16_t all) {
  ENTRY(EngCopyRecords);
  if (copied) *copied = 0;
  if (failed) *failed = 0;
  Cursor *s = baseOf(source), *t = baseOf(target);
  if (!s || !t) return ENGERR_INVALIDHNDL;
  if (mapCount && (!sourceFields || !targetFields)) return ENGERR_INVALIDPARAM;
  std::vector<std::pair<uint16_t, uint16_t>> map;
  if (mapCount) {
    for (uint16_t i = 0; i < mapCount; ++i) {
      if (sourceFields[i] < 1 || sourceFields[i] > s->fields.size() || targetFields[i] < 1 ||
          targetFields[i] > t->fields.size())
        return ENGERR_INVALIDPARAM;
      map.emplace_back(sourceFields[i], targetFields[i]);
    }
  } else {
    size_t n = std::min(s->fields.size(), t->fields.size());
    for (size_t i = 1; i <= n; ++i) map.emplace_back(static_cast<uint16_t>(i), static_cast<uint16_t>(i));
  }
  ENGCUR sh = source;
  if (all) CALL0(sh, ENGSLOT_TOSTART, ENGM_VOID);
  std::vector<uint8_t> tbuf(t->recordSize + 1);
  uint32_t n = 0, bad = 0;
  ENGRESULT result = ENGERR_NONE;
  /* One source record into the target: false when the copy must stop
   * (result says why); a record the target refuses only counts as failed. */
  auto copyRow = [&](const Row &srow) {
    Row trow(t->fields.size());
    bool ok = true;
    for (auto &m : map)
      ok = convertValue(s->fields[m.first - 1], t->fields[m.second - 1], srow[m.first - 1],
                        trow[m.second - 1]) &&
           ok;
    if (!ok) {
      ++bad;
      return true;
    }
    rowToBuffer(t, trow, tbuf.data());
    for (size_t i = 0; i < t->fields.size(); ++i) {
      if (t->fields[i].type != ENG_FLD_BLOB || trow[i].blank) continue;
      BlobState &b = t->blobs[{tbuf.data(), static_cast<uint16_t>(i + 1)}];
      b.data = trow[i].data;
      b.dirty = true;
      b.mode = 0xFFFF;
    }
    ENGCUR th = target;
    uint16_t out = 0;
    ENGRESULT r = CALL(th, ENGSLOT_INSERT, ENGM_INSERT, 0, tbuf.data(), 0, &out);
    if (r == ENGERR_KEYVIOL || r == ENGERR_INVALIDPARAM) {
      ++bad;
      return true;
    }
    if (r) {
      result = r;
      return false;
    }
    ++n;
    return true;
  };
  /* The whole copy is one commit of the target: a bulk copy then costs one
   * sync of the file, not one per record. */
  if (ENGRESULT r = t->table->beginBatch()) return r;
  if (all && streamable(source, s, t))
    copyStream(s, maxRecords, n, bad, result, copyRow);
  else
    copyByCursor(sh, s, maxRecords, n, bad, result, copyRow);
  if (ENGRESULT r = t->table->endBatch(true)) {
    /* Nothing of the copy reached the file. */
    if (!result) result = r;
    bad += n;
    n = 0;
  }
  if (copied) *copied = n;
  if (failed) *failed = bad;
  return result;
}

ENGRESULT kv_EngTransactionInfo(ENGDB db, uint16_t, uint16_t, ENGXINFO *info) {
  ENTRY(EngTransactionInfo);
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (info) std::memset(info, 0, sizeof *info);
  return ENGERR_NONE;
}

/* ---- cursor layers ----------------------------------------------------- */

ENGRESULT kv_EngPushCursorLayer(ENGCUR *pc, uint16_t kind, uint16_t id, const ENGMETHOD *methods,
                                uint16_t privateSize) {
  ENTRY(EngPushCursorLayer);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  if (!methods || kind == ENG_LAYER_BASE) return ENGERR_INVALIDPARAM;
  size_t size = sizeof(ENGLAYERHEAD) + privateSize;
  void *mem = std::calloc(1, size);
  auto *table = static_cast<ENGMETHODTABLE *>(std::calloc(1, sizeof(ENGMETHODTABLE)));
  if (!mem || !table) {
    std::free(mem);
    std::free(table);
    return ENGERR_NOMEMORY;
  }
  for (int i = 0; i < ENG_METHOD_SLOTS; ++i) table->slot[i] = methods[i] ? methods[i] : passThrough().slot[i];
  auto *h = static_cast<ENGLAYERHEAD *>(mem);
  h->methods = table;
  h->self = h;
  h->id = id;
  h->kind = kind;
  h->session = (*pc)->session;
  h->lower = *pc;
  h->privateSize = privateSize;
  registerCursor(h);
  *pc = h;
  return ENGERR_NONE;
}

ENGRESULT kv_EngPopCursorLayer(ENGCUR *pc) {
  ENTRY(EngPopCursorLayer);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  ENGCUR h = *pc;
  if (h->kind == ENG_LAYER_BASE) return ENGERR_NOTINSTATE;
  *pc = h->lower;
  /* The record stays allocated so a stale handle reads a cleared self. */
  unregisterCursor(h);
  return ENGERR_NONE;
}

/* ---- queries ----------------------------------------------------------- */

ENGRESULT kv_EngNewQuery(ENGDB, const char *, ENGQUERY *) {
  ENTRY(EngNewQuery);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngAddQueryLine(ENGQUERY, const char *, uint16_t, uint16_t, const char *, uint16_t, uint16_t,
                             const char *) {
  ENTRY(EngAddQueryLine);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngPrepareQuery(ENGQUERY) {
  ENTRY(EngPrepareQuery);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngFreeQuery(ENGQUERY *) {
  ENTRY(EngFreeQuery);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngQueryAnswerProps(ENGQUERY, uint16_t, uint16_t, CURPROPS *) {
  ENTRY(EngQueryAnswerProps);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngQueryAnswerFields(ENGQUERY, FLDDESC *) {
  ENTRY(EngQueryAnswerFields);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngRunQuery(ENGQUERY) {
  ENTRY(EngRunQuery);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngQueryTextLength(ENGQUERY, uint16_t, uint16_t, uint32_t *) {
  ENTRY(EngQueryTextLength);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngGetQueryText(ENGQUERY, char *) {
  ENTRY(EngGetQueryText);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngSetQueryAnswer(ENGQUERY, const char *, uint16_t, const uint16_t *) {
  ENTRY(EngSetQueryAnswer);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngRunQueryCursor(ENGQUERY, ENGCUR *) {
  ENTRY(EngRunQueryCursor);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngSetQueryOption(ENGQUERY, uint16_t, const void *) {
  ENTRY(EngSetQueryOption);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngGetQueryOption(ENGQUERY, uint16_t, void *) {
  ENTRY(EngGetQueryOption);
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT kv_EngAnswerToTable(ENGQUERY, ENGDB, const char *) {
  ENTRY(EngAnswerToTable);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngLogicalFieldDesc(FLDDESC *desc, const char *driverType) {
  ENTRY(EngLogicalFieldDesc);
  if (!desc) return ENGERR_INVALIDPARAM;
  TableDriver *d = findDriverByName(str(driverType).empty() ? ENG_DRV_NATIVE : str(driverType));
  if (!d) return ENGERR_INVALIDPARAM;
  FLDDESC out;
  ENGRESULT r = d->toLogical(*desc, out);
  if (r) return r;
  *desc = out;
  return ENGERR_NONE;
}

/* ---- sessions ---------------------------------------------------------- */

ENGRESULT kv_EngSelectSession(ENGSESSION s) {
  ENTRY(EngSelectSession);
  if (!st().sessions.count(s)) return ENGERR_INVALIDHNDL;
  st().current = s;
  return ENGERR_NONE;
}
ENGRESULT kv_EngStartSession(ENGSESSION *s) {
  ENTRY(EngStartSession);
  if (!s) return ENGERR_INVALIDPARAM;
  *s = st().nextSession++;
  st().sessions.insert(*s);
  st().current = *s;
  return ENGERR_NONE;
}
ENGRESULT kv_EngCloseSession(ENGSESSION s) {
  ENTRY(EngCloseSession);
  if (s == 0 || !st().sessions.count(s)) return ENGERR_INVALIDHNDL;
  std::vector<ENGCUR> mine;
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE && h->session == s) mine.push_back(h);
  for (ENGCUR c : mine) {
    if (!liveCursor(c)) continue;
    slotOf<ENGM_VOID>(c, ENGSLOT_CLOSE)(c);
  }
  for (auto it = st().tableLockRefs.begin(); it != st().tableLockRefs.end();) {
    if (it->first.first == s) {
      dropSessionLocks(*it->second, s);
      releaseTable(it->second);
      it = st().tableLockRefs.erase(it);
    } else {
      ++it;
    }
  }
  st().sessions.erase(s);
  if (st().current == s) st().current = 0;
  return ENGERR_NONE;
}
ENGRESULT kv_EngGetCurrSession(ENGSESSION *s) {
  ENTRY(EngGetCurrSession);
  if (!s) return ENGERR_INVALIDPARAM;
  *s = st().current;
  return ENGERR_NONE;
}
ENGRESULT kv_EngCheckState(void) {
  ENTRY(EngCheckState);
  pollAll();
  return ENGERR_NONE;
}

ENGRESULT kv_EngSetProperty(ENGCUR c, uint32_t prop, uint32_t value) {
  CURSOR_ENTRY(EngSetProperty, c);
  return CALL(c, ENGSLOT_SETPROPERTY, ENGM_SETPROPERTY, prop, value);
}

ENGRESULT kv_EngBcdToDouble(const ENGBCD *bcd, double *value) {
  ENTRY(EngBcdToDouble);
  if (!bcd || !value) return ENGERR_INVALIDPARAM;
  if (bcd->precision == 0 || bcd->precision > 64) return ENGERR_INVALIDPARAM;
  *value = bcdToDouble(*bcd);
  return ENGERR_NONE;
}
ENGRESULT kv_EngDoubleToBcd(double value, uint16_t precision, uint16_t places, ENGBCD *bcd) {
  ENTRY(EngDoubleToBcd);
  if (!bcd) return ENGERR_INVALIDPARAM;
  return bcdFromDouble(value, precision, places, *bcd) ? ENGERR_NONE : ENGERR_INVALIDPARAM;
}

ENGRESULT kv_EngConvertFieldDescs(const char *fromDriver, const char *toDriver, uint16_t count,
                                  const FLDDESC *from, FLDDESC *to) {
  ENTRY(EngConvertFieldDescs);
  if (count && (!from || !to)) return ENGERR_INVALIDPARAM;
  TableDriver *fd = str(fromDriver).empty() ? nullptr : findDriverByName(str(fromDriver));
  TableDriver *td = str(toDriver).empty() ? nullptr : findDriverByName(str(toDriver));
  if ((!str(fromDriver).empty() && !fd) || (!str(toDriver).empty() && !td)) return ENGERR_INVALIDPARAM;
  /* Into a text layout the offset is the field's column in the line: the
   * fields follow one another, each as wide as its text. */
  const bool textColumns = td && std::string(td->name()) == ENG_DRV_ASCII;
  uint32_t column = 0;
  for (uint16_t i = 0; i < count; ++i) {
    FLDDESC logical = from[i];
    if (fd) {
      ENGRESULT r = fd->toLogical(from[i], logical);
      if (r) return r;
    }
    FLDDESC out = logical;
    if (td) {
      ENGRESULT r = td->toPhysical(logical, out);
      if (r) return r;
    }
    if (textColumns) {
      out.offset = static_cast<uint16_t>(std::min<uint32_t>(column, 0xFFFF));
      column += out.length;
    }
    to[i] = out;
  }
  return ENGERR_NONE;
}

ENGRESULT kv_EngGetVchkDesc(ENGCUR c, uint16_t, VCHKDESC *) {
  CURSOR_ENTRY(EngGetVchkDesc, c);
  return ENGERR_INVALIDPARAM; /* tables carry no validity checks */
}
ENGRESULT kv_EngGetRefIntegrity(ENGCUR c, uint16_t, void *) {
  CURSOR_ENTRY(EngGetRefIntegrity, c);
  return ENGERR_INVALIDPARAM;
}

ENGRESULT kv_EngTestFailNext(const char *entry, uint16_t code, uint16_t times) {
  LOCKED;
  if (!entry || !*entry) return ENGERR_INVALIDPARAM;
  if (times == 0)
    st().planned.erase(entry);
  else
    st().planned[entry] = {code, times};
  return ENGERR_NONE;
}

ENGRESULT kv_EngPollNotify(void) {
  LOCKED;
  pollAll();
  return ENGERR_NONE;
}

} // namespace

/* ---- per-client and start entries (by name) ---------------------------- */

ENGRESULT engClientInit(const ENGCLIENTINFO *info) {
  LOCKED;
  if (!info || info->version != 1) return ENGERR_INVALIDPARAM;
  ++st().clients;
  return ENGERR_NONE;
}
ENGRESULT engClientExit() {
  LOCKED;
  if (st().clients > 0) --st().clients;
  return ENGERR_NONE;
}
ENGRESULT engStart(uint16_t, const void *startup) {
  LOCKED;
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
