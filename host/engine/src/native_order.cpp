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
 * ones is "IS NOT NULL".  The arms of one read run inside one read
 * transaction (when no transaction of the connection is open), so a read
 * sees one state of the file and takes the file's lock once.
 *
 * Errors: ENGERR_LOCKED when a statement could not be prepared or stepped
 * (another process holds the file, a damaged file).
 */
#include "native_order.h"

#include "engine.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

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
  struct Bind {
    int keyField = -1; /* index into the key, or -1: the row id */
    const Value *value = nullptr;
    int64_t rid = 0;
  };
  std::vector<Bind> binds;
  void add(const std::string &cond) { where += (where.empty() ? "" : " AND ") + cond; }
};

class NativeOrder : public FileOrder {
 public:
  NativeOrder(sqlite3 *db, const std::vector<FieldSpec> &fields, const KeyIndexDef *def)
      : db_(db), fields_(fields) {
    if (def) def_ = *def;
    for (size_t i = 0; i < fields_.size(); ++i) cols_ += ", c" + std::to_string(i + 1);
    from_ = " FROM kv_records" + (def ? " INDEXED BY " + def_.name : std::string());
  }
  ~NativeOrder() override {
    for (auto &s : stmts_) sqlite3_finalize(s.second);
  }

  ENGRESULT read(const std::vector<OrderRead> &parts, std::vector<std::vector<OrderRow>> &out) override {
    out.assign(parts.size(), {});
    Transaction txn(*this);
    if (!txn.ok) return ENGERR_LOCKED;
    for (size_t p = 0; p < parts.size(); ++p) {
      const OrderRead &part = parts[p];
      Row key = cutKey(part.cut);
      std::vector<Arm> list;
      arms(part.cut, key, part.forward, list);
      uint64_t skip = part.skip;
      for (const Arm &a : list) {
        if (out[p].size() >= part.limit) break;
        if (skip) {
          uint64_t n = 0;
          if (!countArm(a, key, n)) return ENGERR_LOCKED;
          if (n <= skip) {
            skip -= n;
            continue;
          }
        }
        if (!readArm(a, key, part.forward, skip, part.limit - out[p].size(), out[p])) return ENGERR_LOCKED;
        skip = 0;
      }
    }
    return ENGERR_NONE;
  }

  ENGRESULT count(const OrderCut &cut, bool forward, uint64_t &n) override {
    n = 0;
    Transaction txn(*this);
    if (!txn.ok) return ENGERR_LOCKED;
    Row key = cutKey(cut);
    std::vector<Arm> list;
    arms(cut, key, forward, list);
    for (const Arm &a : list) {
      uint64_t k = 0;
      if (!countArm(a, key, k)) return ENGERR_LOCKED;
      n += k;
    }
    return ENGERR_NONE;
  }

 private:
  /* One read transaction around the statements of a read, unless the
   * connection has one open (a batch). */
  struct Transaction {
    NativeOrder &o;
    bool began = false, ok = true;
    explicit Transaction(NativeOrder &order) : o(order) {
      if (!sqlite3_get_autocommit(o.db_)) return;
      ok = o.run("BEGIN");
      began = ok;
    }
    ~Transaction() {
      if (began) o.run("COMMIT");
    }
  };

  bool run(const char *sql) {
    sqlite3_stmt *s = statement(sql);
    if (!s) return false;
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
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

  /* The cut's key: every key field for a record cut, at most all for a key cut. */
  Row cutKey(const OrderCut &cut) const {
    Row key = cut.key;
    if (cut.kind == OrderCut::BeforeRecord || cut.kind == OrderCut::AfterRecord || key.size() > keyCount())
      key.resize(keyCount());
    return key;
  }

  void equal(size_t i, const Row &key, Arm &a) const {
    if (key[i].blank) {
      a.add(def_.exprs[i] + " IS NULL");
    } else {
      a.add(def_.exprs[i] + " = ?");
      a.binds.push_back({static_cast<int>(i), &key[i], 0});
    }
  }

  /* The arms past key field i's value, the nearest first, after the
   * equality of the fields before it. */
  void beyond(size_t i, const Row &key, bool forward, std::vector<Arm> &out) const {
    bool larger = forward != def_.descending;
    const Value &v = key[i];
    Arm base;
    for (size_t k = 0; k < i; ++k) equal(k, key, base);
    if (larger) {
      Arm a = base;
      if (v.blank) {
        a.add(def_.exprs[i] + " IS NOT NULL");
      } else {
        a.add(def_.exprs[i] + " > ?");
        a.binds.push_back({static_cast<int>(i), &v, 0});
      }
      out.push_back(std::move(a));
      return;
    }
    if (v.blank) return; /* nothing is smaller than blank */
    Arm a = base;
    a.add(def_.exprs[i] + " < ?");
    a.binds.push_back({static_cast<int>(i), &v, 0});
    out.push_back(std::move(a));
    Arm nulls = base;
    nulls.add(def_.exprs[i] + " IS NULL");
    out.push_back(std::move(nulls));
  }

  void arms(const OrderCut &cut, const Row &key, bool forward, std::vector<Arm> &out) const {
    size_t f = key.size();
    auto prefix = [&] {
      Arm a;
      for (size_t i = 0; i < f; ++i) equal(i, key, a);
      return a;
    };
    auto rest = [&] {
      for (size_t i = f; i-- > 0;) beyond(i, key, forward, out);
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
      if (forward == (cut.kind == OrderCut::BeforeKey)) out.push_back(prefix());
      rest();
      return;
    case OrderCut::BeforeRecord:
    case OrderCut::AfterRecord: {
      Arm a = prefix();
      bool before = cut.kind == OrderCut::BeforeRecord;
      a.add(std::string("rid ") + (forward ? (before ? ">= ?" : "> ?") : (before ? "< ?" : "<= ?")));
      a.binds.push_back({-1, nullptr, static_cast<int64_t>(cut.recNo)});
      out.push_back(std::move(a));
      rest();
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

  int bindArm(sqlite3_stmt *s, const Arm &a, const Row &key) const {
    int n = 0;
    for (const Arm::Bind &b : a.binds) {
      ++n;
      if (b.keyField < 0) {
        sqlite3_bind_int64(s, n, b.rid);
      } else if (def_.text[static_cast<size_t>(b.keyField)]) {
        /* Text against text: a BLOB would compare after every text. */
        sqlite3_bind_text(s, n, b.value->data.data(), static_cast<int>(b.value->data.size()),
                          SQLITE_TRANSIENT);
      } else {
        bindNativeValue(s, n, fields_[def_.fields[static_cast<size_t>(b.keyField)] - 1], *b.value);
      }
    }
    (void)key;
    return n;
  }

  std::string where(const Arm &a) const { return a.where.empty() ? std::string() : " WHERE " + a.where; }

  bool countArm(const Arm &a, const Row &key, uint64_t &n) {
    sqlite3_stmt *s = statement("SELECT count(*)" + from_ + where(a));
    if (!s) return false;
    bindArm(s, a, key);
    int rc = sqlite3_step(s);
    n = rc == SQLITE_ROW ? static_cast<uint64_t>(sqlite3_column_int64(s, 0)) : 0;
    sqlite3_reset(s);
    return rc == SQLITE_ROW;
  }

  bool readArm(const Arm &a, const Row &key, bool forward, uint64_t skip, size_t limit,
               std::vector<OrderRow> &out) {
    sqlite3_stmt *s = statement("SELECT rid" + cols_ + from_ + where(a) + " ORDER BY " + orderBy(forward) +
                                " LIMIT ? OFFSET ?");
    if (!s) return false;
    int n = bindArm(s, a, key);
    sqlite3_bind_int64(s, n + 1, static_cast<sqlite3_int64>(limit));
    sqlite3_bind_int64(s, n + 2, static_cast<sqlite3_int64>(skip));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      OrderRow r;
      r.recNo = static_cast<uint32_t>(sqlite3_column_int64(s, 0));
      r.row.resize(fields_.size());
      for (size_t i = 0; i < fields_.size(); ++i)
        nativeColumnValue(s, static_cast<int>(i + 1), fields_[i], r.row[i]);
      out.push_back(std::move(r));
    }
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

  sqlite3 *db_;
  std::vector<FieldSpec> fields_;
  KeyIndexDef def_; /* no expressions: physical order */
  std::string cols_, from_;
  std::map<std::string, sqlite3_stmt *> stmts_;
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

std::unique_ptr<FileOrder> makeNativeOrder(sqlite3 *db, const std::vector<FieldSpec> &fields,
                                           const KeyIndexDef *def) {
  return std::make_unique<NativeOrder>(db, fields, def);
}

} // namespace kavro
