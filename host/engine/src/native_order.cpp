/*
 * native_order.cpp - the orders of a native table read from the indexes of
 * its SQLite file (native_order.h): the language drivers' collations, the
 * index statements, and the reads and counts from a cut of an order.
 *
 * A read from a cut is a list of arms, each one range of the index that
 * SQLite seeks to directly: an equality on the first key fields and one
 * bound on the next (or on the row id), read in index order or against it.
 * Forward from after (K1, K2, rid R) in an ascending order of two fields:
 *   K1 = ? AND K2 = ? AND rid > ?     the equal keys after the record
 *   K1 = ? AND K2 > ?                 the rest of K1's group
 *   K1 > ?                            everything after
 * Blank values are NULL, which SQLite puts first: an arm toward smaller
 * values ends with the NULL group, an arm from a blank value toward larger
 * ones is "IS NOT NULL".  The arms of one read run inside the connection's
 * held read transaction (ReadHold), so a read sees one state of the file.
 *
 * A filtered order (filter_sql.h) adds its filter's condition to every
 * arm, so its reads and counts pass only the records the filter shows.
 *
 * Errors: ENGERR_LOCKED when a statement could not be prepared or stepped
 * (another process holds the file, a damaged file).
 */
#include "native_order.h"

#include "engine.h"
#include "filter_sql.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kavro {

namespace {

struct CollationArg {
  const ENGLDOBJ *ld = nullptr;
  bool ci = false;
};

int collate(void *arg, int an, const void *a, int bn, const void *b) {
  auto *c = static_cast<const CollationArg *>(arg);
  return compareLdText(c->ld, static_cast<const char *>(a), static_cast<size_t>(an),
                       static_cast<const char *>(b), static_cast<size_t>(bn), c->ci);
}

/* Each collation name once, with the driver that orders it. */
const std::map<std::string, CollationArg> &collations() {
  static const std::map<std::string, CollationArg> all = [] {
    std::map<std::string, CollationArg> m;
    for (const ENGLDOBJ *ld : allLds())
      for (bool ci : {false, true}) m.emplace(collationName(ld, ci), CollationArg{ld, ci});
    return m;
  }();
  return all;
}

bool orderedAsColumn(uint16_t type) {
  switch (type) {
  case ENG_FLD_INT16:
  case ENG_FLD_INT32:
  case ENG_FLD_BOOL:
  case ENG_FLD_DATE:
  case ENG_FLD_TIME:
  case ENG_FLD_UINT16:
  case ENG_FLD_UINT32:
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE:
  case ENG_FLD_TIMESTAMP:
  case ENG_FLD_BYTES: return true;
  default: return false;
  }
}

/* One arm of a read: a condition and the values bound to it in order. */
struct Arm {
  std::string where;
  std::vector<int> binds; /* per parameter: index into the cut's key, or -1: its record number */
  sqlite3_stmt *rows = nullptr, *keys = nullptr, *count = nullptr; /* prepared on first use */
  void add(const std::string &cond) { where += (where.empty() ? "" : " AND ") + cond; }
};

/* The arms of reads from one kind of cut: its kind, direction, key length
 * and which key values are blank. */
using PlanKey = uint64_t;
PlanKey planKey(const OrderCut &cut, const Row &key, bool forward) {
  PlanKey k = static_cast<PlanKey>(cut.kind) | (forward ? 8u : 0u) | (static_cast<PlanKey>(key.size()) << 4);
  for (size_t i = 0; i < key.size(); ++i)
    if (key[i].blank) k |= PlanKey{1} << (10 + i);
  return k;
}

class NativeOrder : public FileOrder {
 public:
  NativeOrder(sqlite3 *db, ReadHold &hold, const std::vector<FieldSpec> &fields, const KeyIndexDef *def,
              const SqlFilter *filter)
      : db_(db), hold_(hold), fields_(fields), columns_(fields) {
    if (def) def_ = *def;
    if (filter) {
      filterWhere_ = filter->where;
      filterParams_ = filter->params;
    }
    for (size_t i = 0; i < fields_.size(); ++i) cols_ += ", c" + std::to_string(i + 1);
    for (uint16_t f : def_.fields) keyCols_ += ", c" + std::to_string(f);
    from_ = " FROM kv_records" + (def ? " INDEXED BY " + def_.name : std::string());
  }
  ~NativeOrder() override {
    for (auto &s : stmts_) sqlite3_finalize(s.second);
  }

  ENGRESULT read(const std::vector<OrderRead> &parts, std::vector<std::vector<OrderRow>> &out) override {
    out.assign(parts.size(), {});
    hold_.preferMapping(!def_.exprs.empty());
    if (!hold_.begin()) return ENGERR_LOCKED;
    for (size_t p = 0; p < parts.size(); ++p) {
      const OrderRead &part = parts[p];
      Row resized;
      const Row &key = cutKey(part.cut, resized);
      uint64_t skip = part.skip;
      for (Arm &a : plan(part.cut, key, part.forward)) {
        if (out[p].size() >= part.limit) break;
        if (skip) {
          uint64_t n = 0;
          if (!countArm(a, key, part.cut.recNo, n)) return ENGERR_LOCKED;
          if (n <= skip) {
            skip -= n;
            continue;
          }
        }
        if (!readArm(a, key, part, skip, part.limit - out[p].size(), out[p])) return ENGERR_LOCKED;
        skip = 0;
      }
    }
    return ENGERR_NONE;
  }

  ENGRESULT count(const OrderCut &cut, bool forward, uint64_t &n) override {
    n = 0;
    hold_.preferMapping(!def_.exprs.empty());
    if (!hold_.begin()) return ENGERR_LOCKED;
    const bool whole = (cut.kind == OrderCut::Start && forward) || (cut.kind == OrderCut::End && !forward);
    CountStamp now;
    if (whole && stamp(now) && carryCount(now, n)) return ENGERR_NONE;
    if (ENGRESULT r = countArms(cut, forward, n)) return r;
    if (whole && now.known()) {
      wholeCount_ = n;
      wholeCountAt_ = now;
    }
    return ENGERR_NONE;
  }

 private:
  /* When the count of the whole order was taken: the file's contents as
   * other connections left them (data_version moves with each commit of
   * another connection) and this connection's own changes (ReadHold). A
   * status line or a scroll bar asks for the record count after every
   * step; while no other connection committed and no rollback came
   * between, the count is carried over the own inserts and deletes instead
   * of counting a large table again. A filtered order carries it only over
   * no change at all (an update can move a record in or out of it). */
  struct CountStamp {
    int64_t data = -1;
    ReadHold::OwnChanges own;
    bool known() const { return data >= 0; }
  };

  bool stamp(CountStamp &v) {
    sqlite3_stmt *s = statement("PRAGMA data_version");
    if (!s) return false;
    if (sqlite3_step(s) == SQLITE_ROW) v.data = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    v.own = hold_.ownChanges();
    return v.known();
  }

  bool carryCount(const CountStamp &now, uint64_t &n) const {
    const CountStamp &then = wholeCountAt_;
    if (!then.known() || now.data != then.data || now.own.epoch != then.own.epoch) return false;
    int64_t delta = now.own.rows - then.own.rows;
    if (!filterWhere_.empty() && (delta != 0 || now.own.updates != then.own.updates)) return false;
    int64_t carried = static_cast<int64_t>(wholeCount_) + delta;
    if (carried < 0) return false;
    n = static_cast<uint64_t>(carried);
    return true;
  }

  ENGRESULT countArms(const OrderCut &cut, bool forward, uint64_t &n) {
    Row resized;
    const Row &key = cutKey(cut, resized);
    for (Arm &a : plan(cut, key, forward)) {
      uint64_t k = 0;
      if (!countArm(a, key, cut.recNo, k)) return ENGERR_LOCKED;
      n += k;
    }
    return ENGERR_NONE;
  }

  sqlite3_stmt *statement(const std::string &sql) {
    sqlite3_stmt *&s = stmts_[sql];
    if (!s && sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      s = nullptr;
      stmts_.erase(sql);
    }
    return s;
  }

  size_t keyCount() const { return def_.exprs.size(); }

  /* The cut's key: every key field for a record cut, at most all for a key
   * cut (in `resized` when it is not the cut's own). */
  const Row &cutKey(const OrderCut &cut, Row &resized) const {
    bool record = cut.kind == OrderCut::BeforeRecord || cut.kind == OrderCut::AfterRecord;
    if (record ? cut.key.size() == keyCount() : cut.key.size() <= keyCount()) return cut.key;
    resized = cut.key;
    resized.resize(keyCount());
    return resized;
  }

  std::vector<Arm> &plan(const OrderCut &cut, const Row &key, bool forward) {
    auto it = plans_.find(planKey(cut, key, forward));
    if (it != plans_.end()) return it->second;
    std::vector<Arm> &list = plans_[planKey(cut, key, forward)];
    arms(cut, key, forward, list);
    return list;
  }

  void equal(size_t i, const Row &key, Arm &a) const {
    if (key[i].blank) {
      a.add(def_.exprs[i] + " IS NULL");
    } else {
      a.add(def_.exprs[i] + " = ?");
      a.binds.push_back(static_cast<int>(i));
    }
  }

  /* The arms past key field i's value (at it too when inclusive), the
   * nearest first, after the equality of the fields before it. */
  void beyond(size_t i, const Row &key, bool forward, bool inclusive, std::vector<Arm> &out) const {
    bool larger = forward != def_.descending;
    const Value &v = key[i];
    Arm base;
    for (size_t k = 0; k < i; ++k) equal(k, key, base);
    if (v.blank) {
      /* Blank is the smallest value: larger ones are all others, none is smaller. */
      if (larger || inclusive) {
        Arm a = base;
        if (!(larger && inclusive)) a.add(def_.exprs[i] + (larger ? " IS NOT NULL" : " IS NULL"));
        out.push_back(std::move(a));
      }
      return;
    }
    Arm a = base;
    a.add(def_.exprs[i] + (larger ? (inclusive ? " >= ?" : " > ?") : (inclusive ? " <= ?" : " < ?")));
    a.binds.push_back(static_cast<int>(i));
    out.push_back(std::move(a));
    if (larger) return;
    Arm nulls = base;
    nulls.add(def_.exprs[i] + " IS NULL");
    out.push_back(std::move(nulls));
  }

  void arms(const OrderCut &cut, const Row &key, bool forward, std::vector<Arm> &out) const {
    size_t f = key.size();
    /* Past the fields from `from` down to the first. */
    auto rest = [&](size_t from) {
      for (size_t i = from; i-- > 0;) beyond(i, key, forward, false, out);
    };
    switch (cut.kind) {
    case OrderCut::Start:
      if (forward) out.emplace_back();
      return;
    case OrderCut::End:
      if (!forward) out.emplace_back();
      return;
    case OrderCut::BeforeKey:
    case OrderCut::AfterKey:
      if (f == 0) {
        if (forward == (cut.kind == OrderCut::BeforeKey)) out.emplace_back();
        return;
      }
      /* The records at the key lie on one side of the cut: there the last
       * field is passed inclusively. */
      beyond(f - 1, key, forward, forward == (cut.kind == OrderCut::BeforeKey), out);
      rest(f - 1);
      return;
    case OrderCut::BeforeRecord:
    case OrderCut::AfterRecord: {
      Arm a;
      for (size_t i = 0; i < f; ++i) equal(i, key, a);
      bool before = cut.kind == OrderCut::BeforeRecord;
      a.add(std::string("rid ") + (forward ? (before ? ">= ?" : "> ?") : (before ? "< ?" : "<= ?")));
      a.binds.push_back(-1);
      out.push_back(std::move(a));
      rest(f);
      return;
    }
    }
  }

  std::string orderBy(bool forward) const {
    std::string s;
    bool desc = forward == def_.descending;
    for (const std::string &e : def_.exprs) s += e + (desc ? " DESC, " : ", ");
    return s + (forward ? "rid" : "rid DESC");
  }

  int bindArm(sqlite3_stmt *s, const Arm &a, const Row &key, uint32_t recNo) const {
    int n = 0;
    for (int k : a.binds) {
      ++n;
      if (k < 0) {
        sqlite3_bind_int64(s, n, recNo);
      } else if (def_.text[static_cast<size_t>(k)]) {
        /* Text against text: a BLOB would compare after every text. */
        const std::string &t = key[static_cast<size_t>(k)].data;
        sqlite3_bind_text(s, n, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      } else {
        bindNativeValue(s, n, fields_[def_.fields[static_cast<size_t>(k)] - 1], key[static_cast<size_t>(k)]);
      }
    }
    return bindSqlParams(s, n, filterParams_); /* the filter's condition follows the arm's */
  }

  /* The arm's condition and the filter's, if any. */
  std::string where(const Arm &a) const {
    std::string w = a.where;
    if (!filterWhere_.empty()) w += (w.empty() ? "(" : " AND (") + filterWhere_ + ")";
    return w.empty() ? std::string() : " WHERE " + w;
  }

  bool countArm(Arm &a, const Row &key, uint32_t recNo, uint64_t &n) {
    if (!a.count) a.count = statement("SELECT count(*)" + from_ + where(a));
    sqlite3_stmt *s = a.count;
    if (!s) return false;
    bindArm(s, a, key, recNo);
    int rc = sqlite3_step(s);
    n = rc == SQLITE_ROW ? static_cast<uint64_t>(sqlite3_column_int64(s, 0)) : 0;
    sqlite3_reset(s);
    return rc == SQLITE_ROW;
  }

  bool readArm(Arm &a, const Row &key, const OrderRead &part, uint64_t skip, size_t limit,
               std::vector<OrderRow> &out) {
    /* Keys only: the key columns, which an index of numbers holds itself. */
    sqlite3_stmt *&s = part.keysOnly ? a.keys : a.rows;
    if (!s)
      s = statement("SELECT rid" + (part.keysOnly ? keyCols_ : cols_) + from_ + where(a) + " ORDER BY " +
                    orderBy(part.forward) + " LIMIT ? OFFSET ?");
    if (!s) return false;
    int n = bindArm(s, a, key, part.cut.recNo);
    sqlite3_bind_int64(s, n + 1, static_cast<sqlite3_int64>(limit));
    sqlite3_bind_int64(s, n + 2, static_cast<sqlite3_int64>(skip));
    int rc;
    out.reserve(out.size() + std::min<size_t>(limit, 4096));
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      /* A row the caller dropped keeps the storage of its values. */
      OrderRow r;
      if (part.spare && !part.spare->empty()) {
        r = std::move(part.spare->back());
        part.spare->pop_back();
      }
      r.recNo = static_cast<uint32_t>(sqlite3_column_int64(s, 0));
      r.row.resize(fields_.size());
      r.keysOnly = part.keysOnly;
      if (part.keysOnly) {
        for (Value &v : r.row) {
          v.blank = true;
          v.data.clear();
        }
        for (size_t k = 0; k < def_.fields.size(); ++k) {
          size_t f = def_.fields[k] - 1u;
          nativeColumnValue(s, static_cast<int>(k + 1), fields_[f], r.row[f]);
        }
      } else {
        columns_.read(s, 1, r.row);
      }
      out.push_back(std::move(r));
    }
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

  sqlite3 *db_;
  ReadHold &hold_;
  std::vector<FieldSpec> fields_;
  NativeColumns columns_;
  KeyIndexDef def_; /* no expressions: physical order */
  std::string cols_, keyCols_, from_;
  std::map<std::string, sqlite3_stmt *> stmts_;
  uint64_t wholeCount_ = 0;                   /* the count of the whole order ... */
  CountStamp wholeCountAt_;                   /* ... and when it was taken */
  std::map<PlanKey, std::vector<Arm>> plans_; /* their statements are stmts_' */
  std::string filterWhere_;                   /* a filter's condition (filter_sql.h), empty: none */
  std::vector<SqlParam> filterParams_;        /* its parameters, bound by bindArm */
};

} // namespace

void registerCollations(sqlite3 *db) {
  for (const auto &kv : collations())
    sqlite3_create_collation_v2(db, kv.first.c_str(), SQLITE_UTF8, const_cast<CollationArg *>(&kv.second),
                                collate, nullptr);
}

bool keyIndexDef(const std::vector<FieldSpec> &fields, const std::vector<uint16_t> &key, bool caseInsensitive,
                 bool descending, const ENGLDOBJ *ld, KeyIndexDef &out) {
  out = KeyIndexDef();
  if (key.empty()) return false;
  std::string name = "kv_key", cols;
  bool anyText = false;
  for (uint16_t k : key) {
    if (k < 1 || k > fields.size()) return false;
    std::string col = "c" + std::to_string(k), expr;
    bool text = fields[k - 1].type == ENG_FLD_ZSTRING;
    if (text)
      expr = "CAST(" + col + " AS TEXT) COLLATE " + collationName(ld, caseInsensitive);
    else if (orderedAsColumn(fields[k - 1].type))
      expr = col;
    else
      return false;
    anyText = anyText || text;
    name += "_" + std::to_string(k);
    cols += (cols.empty() ? "" : ", ") + expr + (descending ? " DESC" : "");
    out.exprs.push_back(expr);
    out.text.push_back(text);
  }
  if (anyText && caseInsensitive) name += "_ci";
  if (descending) name += "_d";
  out.name = name;
  out.create = "CREATE INDEX " + name + " ON kv_records(" + cols + ")";
  out.fields = key;
  out.descending = descending;
  return true;
}

std::unique_ptr<FileOrder> makeNativeOrder(sqlite3 *db, ReadHold &hold, const std::vector<FieldSpec> &fields,
                                           const KeyIndexDef *def, const SqlFilter *filter) {
  return std::make_unique<NativeOrder>(db, hold, fields, def, filter);
}

/* ---- held reads ------------------------------------------------------------ */

namespace {

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/* Settling pending seeks (the engine's mutex held): their reads keep the
 * holds they find open, so that they see the state the seeks saw. */
bool g_settling = false;

/* Settles the pending seeks before a held read ends; m is the registry's
 * lock, released meanwhile (the settling reads take it). */
void settleBeforeEnd(std::unique_lock<std::mutex> *m) {
  if (g_settling || !seeksPending()) return;
  if (m) m->unlock();
  g_settling = true;
  settleAllSeeks();
  g_settling = false;
  if (m) m->lock();
}

} // namespace

/* Every hold of the process and the thread that ends idle ones.  Never
 * destroyed: the thread outlives the process's static objects.  Lock
 * order: the engine's mutex before this one; the thread, holding this one,
 * only tries the engine's. */
struct HoldRegistry {
  std::mutex m;
  std::condition_variable cv;
  std::set<ReadHold *> holds;
  bool threadStarted = false;

  static HoldRegistry &get() {
    static HoldRegistry *r = [] {
      auto *x = new HoldRegistry();
      /* A fork while the thread ends a hold would leave the child's locks
       * held; the child starts a thread of its own. */
      pthread_atfork([] { get().m.lock(); }, [] { get().m.unlock(); },
                     [] {
                       get().m.unlock();
                       get().threadStarted = false;
                     });
      return x;
    }();
    return *r;
  }
  void startThread() {
    if (threadStarted) return;
    threadStarted = true;
    std::thread([this] { run(); }).detach();
  }
  void run() {
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
      bool any = false;
      for (ReadHold *h : holds) any = any || h->held_;
      if (!any) {
        cv.wait(lk);
        continue;
      }
      cv.wait_for(lk, std::chrono::milliseconds(1));
      int64_t now = nowMs();
      std::vector<ReadHold *> idle;
      for (ReadHold *h : holds)
        if (h->held_ && now - h->last_ >= ReadHold::kIdleMs) idle.push_back(h);
      for (ReadHold *h : idle) {
        std::unique_lock<std::recursive_mutex> engine(engineMutex(), std::try_to_lock);
        if (!engine.owns_lock()) continue;
        settleBeforeEnd(&lk); /* holds change only under the engine's mutex */
        if (holds.count(h)) commit(*h);
      }
    }
  }
  /* Ends a hold (this mutex held). */
  static void commit(ReadHold &h) {
    if (!h.held_) return;
    h.held_ = false;
    if (!sqlite3_get_autocommit(h.db_)) sqlite3_exec(h.db_, "COMMIT", nullptr, nullptr, nullptr);
  }
};

ReadHold::ReadHold(sqlite3 *db) : db_(db) {
  applyMapping();
  sqlite3_update_hook(db_, &ReadHold::updateHook, this);
  sqlite3_rollback_hook(db_, &ReadHold::rollbackHook, this);
  HoldRegistry &reg = HoldRegistry::get();
  std::lock_guard<std::mutex> lk(reg.m);
  reg.holds.insert(this);
}

void ReadHold::updateHook(void *hold, int op, const char *, const char *table, sqlite3_int64) {
  auto *h = static_cast<ReadHold *>(hold);
  if (std::strcmp(table, "kv_records") != 0) return;
  if (op == SQLITE_INSERT)
    ++h->rows_;
  else if (op == SQLITE_DELETE)
    --h->rows_;
  else
    ++h->updates_;
}

void ReadHold::rollbackHook(void *hold) { ++static_cast<ReadHold *>(hold)->epoch_; }

ReadHold::OwnChanges ReadHold::ownChanges() const { return {rows_.load(), updates_.load(), epoch_.load()}; }

void ReadHold::applyMapping() {
  std::string sql = "PRAGMA mmap_size=" + std::to_string(mapWanted_ ? kMapBytes : 0);
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) mapped_ = mapWanted_;
}

void ReadHold::preferMapping(bool on) {
  HoldRegistry &reg = HoldRegistry::get();
  std::lock_guard<std::mutex> lk(reg.m);
  mapWanted_ = on;
  if (mapWanted_ != mapped_ && !held_ && sqlite3_get_autocommit(db_)) applyMapping();
}

ReadHold::~ReadHold() {
  sqlite3_update_hook(db_, nullptr, nullptr);
  sqlite3_rollback_hook(db_, nullptr, nullptr);
  HoldRegistry &reg = HoldRegistry::get();
  std::lock_guard<std::mutex> lk(reg.m);
  HoldRegistry::commit(*this);
  reg.holds.erase(this);
}

bool ReadHold::begin() {
  HoldRegistry &reg = HoldRegistry::get();
  std::unique_lock<std::mutex> lk(reg.m);
  int64_t now = nowMs();
  if (held_ && sqlite3_get_autocommit(db_)) held_ = false; /* it ended (an error rolled it back) */
  if (held_ && (now - since_ < kMaxHoldMs || g_settling)) {
    last_ = now;
    return true;
  }
  if (held_) {
    settleBeforeEnd(&lk);
    now = nowMs();
  }
  HoldRegistry::commit(*this);                   /* held long enough: a waiting writer's turn */
  if (!sqlite3_get_autocommit(db_)) return true; /* inside the connection's own transaction */
  if (mapWanted_ != mapped_) applyMapping();
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  held_ = true;
  since_ = last_ = now;
  reg.startThread();
  reg.cv.notify_all();
  return true;
}

void ReadHold::end() {
  HoldRegistry &reg = HoldRegistry::get();
  std::lock_guard<std::mutex> lk(reg.m);
  HoldRegistry::commit(*this);
}

void endAllReads() {
  settleBeforeEnd(nullptr);
  HoldRegistry &reg = HoldRegistry::get();
  std::lock_guard<std::mutex> lk(reg.m);
  for (ReadHold *h : reg.holds) HoldRegistry::commit(*h);
}

} // namespace kavro
