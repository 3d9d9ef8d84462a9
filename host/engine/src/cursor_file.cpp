/*
 * cursor_file.cpp - cursors in an order the table file keeps itself
 * (cursor_file.h): native tables, whose every key is an index of the SQLite
 * file, are read through it from the cursor's position instead of being
 * held in memory.
 *
 * The position is the engine's usual (key, record number).  A step reads on
 * from the cut after (or before) it; the records read come in batches (8,
 * doubling up to 256) into the cursor's window (OrderWindow), which serves
 * the following steps while the table's stamp and this process's writes
 * stay as they were.  After any commit (this process's or another's) the
 * next step reads again from the position: only the records around it.
 * The window keeps at most kKeepRows records.
 *
 * Ranges and a linked detail's master records are tests on a record's key
 * (View): a walk from an end starts at the cut of the nearer bound and
 * passes the records a bound with a partial length leaves out.  Sequence
 * numbers count the records of the index before the position (and before
 * the view's first record), and follow the steps once known.
 *
 * Errors are those of the file's reads (ENGERR_LOCKED) and the codes of the
 * engine's own cursor methods (ENGERR_BOF, ENGERR_EOF, ENGERR_RECDELETED).
 */
#include "cursor_file.h"

#include "filter_sql.h"

#include <algorithm>
#include <cstring>

namespace kavro {

bool partialKeyCut(const Cursor *c, const Row &key, uint16_t fields, uint16_t len, Row &cut) {
  size_t n = c->orderSpec.fields.size();
  if (fields && fields < n) n = fields;
  n = std::min(n, key.size());
  cut.assign(key.begin(), key.begin() + n);
  if (!len || !n) return false;
  uint16_t f = c->orderSpec.fields[n - 1];
  bool text = f >= 1 && f <= c->table->fields.size() && c->table->fields[f - 1].type == ENG_FLD_ZSTRING;
  if (!text || cut.back().blank) return false;
  if (c->orderSpec.descending)
    cut.pop_back(); /* the texts that match follow the cut one, from the group's start */
  else if (cut.back().data.size() > len)
    cut.back().data.resize(len);
  return true;
}

namespace {

constexpr uint32_t kFirstBatch = 8;         /* records a first read asks for */
constexpr uint32_t kMaxBatch = 256;         /* and a long walk at most */
constexpr size_t kKeepRows = 2 * kMaxBatch; /* records a window keeps */

bool sameKey(const Row &a, const Row &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].blank != b[i].blank || a[i].data != b[i].data) return false;
  return true;
}

Row keyOfRow(const Cursor *c, const OrderRow &r) { return c->table->keyOf(c->orderSpec, r.row); }

OrderCut cutAt(OrderCut::Kind kind, Row key, uint32_t recNo = 0) {
  OrderCut cut;
  cut.kind = kind;
  cut.key = std::move(key);
  cut.recNo = recNo;
  return cut;
}

/* The range and the master's records of a cursor, as tests on keys. */
struct View {
  const Cursor *c;
  bool empty = false; /* a detail whose master stands on no record */
  Row master;         /* the master's key values */

  explicit View(Cursor *cur) : c(cur) {
    if (c->master && !masterKey(cur, master)) empty = true;
  }
  /* Whether the view is the whole order. */
  bool whole() const { return !c->master && !c->hasLow && !c->hasHigh; }
  int cmp(const Row &key, const Row &bound, uint16_t fields, uint16_t len) const {
    return c->table->compareKeys(c->orderSpec, key, bound, fields, len);
  }
  int cmpMaster(const Row &key) const { return cmp(key, master, static_cast<uint16_t>(master.size()), 0); }
  bool below(const Row &key) const {
    if (c->master && cmpMaster(key) < 0) return true;
    if (!c->hasLow) return false;
    int r = cmp(key, c->lowKey, c->lowFields, c->lowLen);
    return c->lowIncl ? r < 0 : r <= 0;
  }
  bool above(const Row &key) const {
    if (c->master && cmpMaster(key) > 0) return true;
    if (!c->hasHigh) return false;
    int r = cmp(key, c->highKey, c->highFields, c->highLen);
    return c->highIncl ? r > 0 : r >= 0;
  }
};

/* The cut a search for a key bound starts at: before the first record not
 * before the key (after: not at or before it), on `fields` key fields.
 * exact: the cut is the bound itself; with a partial length on a text it is
 * the cut before the shortened text (partialKeyCut), and the records up to
 * the bound are passed by comparing. */
OrderCut boundCut(const Cursor *c, const Row &key, uint16_t fields, uint16_t len, bool after, bool &exact) {
  Row cutKey;
  exact = !partialKeyCut(c, key, fields, len, cutKey);
  if (cutKey.empty()) return cutAt(OrderCut::Start, Row());
  return cutAt(after && exact ? OrderCut::AfterKey : OrderCut::BeforeKey, std::move(cutKey));
}

/* ---- windows ------------------------------------------------------------ */

void resetWindow(Cursor *c, FileOrder &o, OrderWindow &w) {
  w.order = &o;
  w.stamp = c->table->stamp();
  w.writes = c->table->localWrites;
  w.rows.clear();
  w.cur = 0;
  w.toStart = w.toEnd = false;
  w.batch = kFirstBatch;
  w.seq = 0;
  w.seqMaster.clear();
}

/* Whether the cursor's window holds its record, as the table stands. */
bool onWindow(const Cursor *c, const FileOrder &o) {
  const OrderWindow &w = c->window;
  return c->pos == Pos::On && w.order == &o && w.stamp == c->table->stamp() &&
         w.writes == c->table->localWrites && w.cur < w.rows.size() && w.rows[w.cur].recNo == c->posRecNo;
}

uint32_t grow(OrderWindow &w) {
  uint32_t n = w.batch ? w.batch : kFirstBatch;
  w.batch = std::min(kMaxBatch, n * 2);
  return n;
}

/* Keeps rows a window drops for the storage of their values, up to a batch. */
void keepSpare(OrderWindow &w, OrderRow &&r) {
  if (w.spare.size() < kMaxBatch) w.spare.push_back(std::move(r));
}

ENGRESULT readCut(FileOrder &o, const OrderCut &cut, bool forward, uint32_t skip, uint32_t n,
                  std::vector<OrderRow> &out, std::vector<OrderRow> *spare = nullptr) {
  std::vector<std::vector<OrderRow>> got;
  OrderRead part;
  part.cut = cut;
  part.forward = forward;
  part.skip = skip;
  part.limit = n;
  part.spare = spare;
  ENGRESULT r = o.read({part}, got);
  if (!r) out = std::move(got[0]);
  return r;
}

/* Fills a window with records from a cut (the first `skip` left out);
 * i: the one nearest to the cut. */
ENGRESULT seed(Cursor *c, FileOrder &o, OrderWindow &w, const OrderCut &cut, bool forward, uint32_t skip,
               size_t &i, bool &found) {
  resetWindow(c, o, w);
  std::vector<OrderRow> got;
  uint32_t n = grow(w);
  if (ENGRESULT r = readCut(o, cut, forward, skip, n, got)) return r;
  bool all = got.size() < n;
  if (forward) {
    w.rows.assign(std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    w.toEnd = all;
    w.toStart = cut.kind == OrderCut::Start && !skip;
    i = 0;
  } else {
    w.rows.assign(std::make_move_iterator(got.rbegin()), std::make_move_iterator(got.rend()));
    w.toStart = all;
    w.toEnd = cut.kind == OrderCut::End;
    i = w.rows.empty() ? 0 : w.rows.size() - 1;
  }
  found = !w.rows.empty();
  return ENGERR_NONE;
}

/* Moves i to the next record of the order, reading on when the window ends. */
ENGRESULT next(Cursor *c, FileOrder &o, OrderWindow &w, size_t &i, bool &found) {
  found = false;
  if (i + 1 < w.rows.size()) {
    ++i;
    found = true;
    return ENGERR_NONE;
  }
  if (w.toEnd || w.rows.empty()) return ENGERR_NONE;
  const OrderRow &last = w.rows.back();
  std::vector<OrderRow> got;
  uint32_t n = grow(w);
  if (ENGRESULT r =
          readCut(o, cutAt(OrderCut::AfterRecord, keyOfRow(c, last), last.recNo), true, 0, n, got, &w.spare))
    return r;
  w.toEnd = got.size() < n;
  if (got.empty()) return ENGERR_NONE;
  for (OrderRow &r : got) w.rows.push_back(std::move(r));
  ++i;
  found = true;
  size_t drop = std::min(w.rows.size() > kKeepRows ? w.rows.size() - kKeepRows : 0, i);
  if (drop) {
    for (size_t k = 0; k < drop; ++k) keepSpare(w, std::move(w.rows[k]));
    w.rows.erase(w.rows.begin(), w.rows.begin() + static_cast<std::ptrdiff_t>(drop));
    i -= drop;
    w.cur = w.cur >= drop ? w.cur - drop : w.rows.size();
    w.toStart = false;
  }
  return ENGERR_NONE;
}

/* Moves i to the record before, reading back when the window begins. */
ENGRESULT prev(Cursor *c, FileOrder &o, OrderWindow &w, size_t &i, bool &found) {
  found = false;
  if (i > 0 && i <= w.rows.size()) {
    --i;
    found = true;
    return ENGERR_NONE;
  }
  if (w.toStart || w.rows.empty()) return ENGERR_NONE;
  const OrderRow &first = w.rows.front();
  std::vector<OrderRow> got;
  uint32_t n = grow(w);
  if (ENGRESULT r = readCut(o, cutAt(OrderCut::BeforeRecord, keyOfRow(c, first), first.recNo), false, 0, n,
                            got, &w.spare))
    return r;
  w.toStart = got.size() < n;
  if (got.empty()) return ENGERR_NONE;
  for (OrderRow &r : got) w.rows.push_front(std::move(r));
  i += got.size() - 1;
  w.cur += got.size();
  found = true;
  if (w.rows.size() > kKeepRows) {
    size_t keep = std::max(kKeepRows, i + 1);
    if (w.cur >= keep) w.cur = w.rows.size() + 1; /* trimmed away */
    for (size_t k = keep; k < w.rows.size(); ++k) keepSpare(w, std::move(w.rows[k]));
    w.rows.resize(keep);
    w.toEnd = false;
    if (w.cur > w.rows.size()) w.cur = w.rows.size();
  }
  return ENGERR_NONE;
}

/* ---- the view's ends ------------------------------------------------------ */

/* The first record of the view, into w at i. */
ENGRESULT firstInView(Cursor *c, FileOrder &o, const View &v, OrderWindow &w, size_t &i, bool &found) {
  found = false;
  if (v.empty) return ENGERR_NONE;
  OrderCut cut; /* Start */
  if (c->master) cut = cutAt(OrderCut::BeforeKey, v.master);
  if (c->hasLow) {
    bool exact;
    OrderCut low = boundCut(c, c->lowKey, c->lowFields, c->lowLen, !c->lowIncl, exact);
    uint16_t common = static_cast<uint16_t>(std::min(low.key.size(), v.master.size()));
    if (!c->master || (common && v.cmp(low.key, v.master, common, 0) > 0)) cut = low;
  }
  if (ENGRESULT r = seed(c, o, w, cut, true, 0, i, found)) return r;
  while (found && v.below(keyOfRow(c, w.rows[i])))
    if (ENGRESULT r = next(c, o, w, i, found)) return r;
  if (found && v.above(keyOfRow(c, w.rows[i]))) found = false;
  return ENGERR_NONE;
}

/* The last record of the view, into w at i. */
ENGRESULT lastInView(Cursor *c, FileOrder &o, const View &v, OrderWindow &w, size_t &i, bool &found) {
  found = false;
  if (v.empty) return ENGERR_NONE;
  OrderCut cut = cutAt(OrderCut::End, {});
  bool exact = true;
  if (c->master) cut = cutAt(OrderCut::AfterKey, v.master);
  if (c->hasHigh) {
    bool highExact;
    OrderCut high = boundCut(c, c->highKey, c->highFields, c->highLen, c->highIncl, highExact);
    uint16_t common = static_cast<uint16_t>(std::min(high.key.size(), v.master.size()));
    if (!c->master || (common && v.cmp(high.key, v.master, common, 0) < 0)) {
      cut = high;
      exact = highExact;
    }
  }
  ENGRESULT r = ENGERR_NONE;
  if (!exact) {
    /* A partial bound: on from the shortened text to the first record past it. */
    if ((r = seed(c, o, w, cut, true, 0, i, found))) return r;
    bool any = found;
    while (found && !v.above(keyOfRow(c, w.rows[i])))
      if ((r = next(c, o, w, i, found))) return r;
    if (found)
      r = prev(c, o, w, i, found);
    else if (any)
      found = true; /* the order ended inside the bound: i is its last record */
    else
      r = seed(c, o, w, cut, false, 0, i, found);
  } else {
    r = seed(c, o, w, cut, false, 0, i, found);
  }
  if (r) return r;
  while (found && v.above(keyOfRow(c, w.rows[i])))
    if ((r = prev(c, o, w, i, found))) return r;
  if (found && v.below(keyOfRow(c, w.rows[i]))) found = false;
  return ENGERR_NONE;
}

/* Records of the view from i on (forward) or back, up to cap. */
ENGRESULT countRun(Cursor *c, FileOrder &o, const View &v, OrderWindow &w, size_t i, bool found, bool forward,
                   uint16_t cap, uint16_t &n) {
  n = 0;
  while (found && n < cap) {
    Row key = keyOfRow(c, w.rows[i]);
    if (forward ? v.above(key) : v.below(key)) break;
    ++n;
    if (ENGRESULT r = forward ? next(c, o, w, i, found) : prev(c, o, w, i, found)) return r;
  }
  return ENGERR_NONE;
}

/* ---- positions ------------------------------------------------------------ */

bool seqValid(const OrderWindow &w, const View &v) { return w.seq && sameKey(w.seqMaster, v.master); }

/* A copy of a value into storage of the same size, as most steps of a walk
 * find it: in place, without the string's own checks. */
void copyValue(Value &to, const Value &from) {
  to.blank = from.blank;
  size_t n = from.data.size();
  if (to.data.size() != n) {
    to.data = from.data;
    return;
  }
  char *d = to.data.data();
  const char *s = from.data.data();
  switch (n) {
  case 0: return;
  case 2: std::memcpy(d, s, 2); return;
  case 4: std::memcpy(d, s, 4); return;
  case 8: std::memcpy(d, s, 8); return;
  default: std::memcpy(d, s, n); return;
  }
}

void standOn(Cursor *c, OrderWindow &w, size_t i, uint32_t seq, const View &v) {
  const OrderRow &row = w.rows[i];
  w.cur = i;
  w.seq = seq;
  if (!(w.seqMaster.empty() && v.master.empty()) && !sameKey(w.seqMaster, v.master)) w.seqMaster = v.master;
  c->pos = Pos::On;
  c->beforeCurrent = false;
  /* In place: a walk reuses the key's storage. */
  const std::vector<uint16_t> &fields = c->orderSpec.fields;
  if (c->posKey.size() != fields.size()) c->posKey.resize(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    uint16_t f = fields[k];
    if (f >= 1 && f <= row.row.size())
      copyValue(c->posKey[k], row.row[f - 1]);
    else
      c->posKey[k] = Value();
  }
  c->posRecNo = row.recNo;
  c->posHint = SIZE_MAX;
}

/* The sequence number of the position: the view's records before it, plus one. */
ENGRESULT countSeq(Cursor *c, FileOrder &o, const View &v, uint32_t &seq) {
  uint64_t before = 0, lo = 0;
  if (ENGRESULT r = o.count(cutAt(OrderCut::BeforeRecord, c->posKey, c->posRecNo), false, before)) return r;
  if (c->master || c->hasLow) {
    OrderWindow s;
    size_t i = 0;
    bool found = false;
    if (ENGRESULT r = firstInView(c, o, v, s, i, found)) return r;
    if (found) {
      const OrderRow &f = s.rows[i];
      if (ENGRESULT r = o.count(cutAt(OrderCut::BeforeRecord, keyOfRow(c, f), f.recNo), false, lo)) return r;
    }
  }
  seq = static_cast<uint32_t>(before - lo + 1);
  return ENGERR_NONE;
}

/* The record at the position, read again: RECDELETED when it has gone or
 * no longer stands at its key. */
ENGRESULT positionRecord(Cursor *c, Row &row) {
  bool deleted = false;
  ENGRESULT r = c->table->file->read(c->posRecNo, row, deleted);
  if (r == ENGERR_RECNOTFOUND) r = ENGERR_RECDELETED;
  if (r) return r;
  if (c->table->compareKeys(c->orderSpec, c->table->keyOf(c->orderSpec, row), c->posKey, 0, 0) != 0)
    return ENGERR_RECDELETED;
  return ENGERR_NONE;
}

/* A record read with its key only is read whole before it is handed out. */
ENGRESULT complete(Cursor *c, OrderRow &r) {
  if (!r.keysOnly) return ENGERR_NONE;
  bool deleted = false;
  ENGRESULT e = c->table->file->read(r.recNo, r.row, deleted);
  if (e == ENGERR_RECNOTFOUND) e = ENGERR_RECDELETED;
  if (!e) r.keysOnly = false;
  return e;
}

ENGRESULT deliver(Cursor *c, FileOrder &o, const View &v, uint32_t recNo, const Row &row, uint16_t lock,
                  void *buf, ENGRECPROPS *props) {
  if (ENGRESULT r = loadRecord(c, recNo, row, lock, buf)) return r;
  if (!props) return ENGERR_NONE;
  uint32_t seq = 0;
  OrderWindow &w = c->window;
  bool on = onWindow(c, o);
  if (on && seqValid(w, v)) {
    seq = w.seq;
  } else {
    if (ENGRESULT r = countSeq(c, o, v, seq)) return r;
    if (on) {
      w.seq = seq;
      w.seqMaster = v.master;
    }
  }
  fillRecProps(c, recNo, seq, false, props);
  return ENGERR_NONE;
}

/* ---- seeks ------------------------------------------------------------------ */

/* The seek as a whole: the record found and the one before it, in one read
 * of two parts, the cursor standing on the record before (or at the start
 * when there is none or it lies before the view). */
ENGRESULT seekNow(Cursor *c, FileOrder &o, const Row &key, uint16_t fields, uint16_t len, bool after) {
  bool exact;
  OrderCut cut = boundCut(c, key, fields, len, after, exact);
  OrderWindow &w = c->window;
  resetWindow(c, o, w);
  std::vector<OrderRead> parts(2);
  parts[0].cut = parts[1].cut = cut;
  parts[0].forward = false;
  parts[0].limit = 1;
  parts[0].keysOnly = true; /* the record before: its place; read whole when it is read */
  parts[1].limit = 1;       /* a lookup reads one record; a walk from it reads on */
  std::vector<std::vector<OrderRow>> got;
  if (ENGRESULT r = o.read(parts, got)) return r;
  w.toStart = got[0].empty();
  w.toEnd = got[1].size() < parts[1].limit;
  for (OrderRow &r : got[0]) w.rows.push_back(std::move(r));
  size_t i = w.rows.size();
  for (OrderRow &r : got[1]) w.rows.push_back(std::move(r));
  bool found = i < w.rows.size();
  while (found && !exact) {
    int r = c->table->compareKeys(c->orderSpec, keyOfRow(c, w.rows[i]), key, fields, len);
    if (after ? r > 0 : r >= 0) break;
    if (ENGRESULT e = next(c, o, w, i, found)) return e;
  }
  if (!found) {
    c->pos = Pos::Eof;
    return ENGERR_NONE;
  }
  View v(c);
  bool hasPrev = false;
  if (ENGRESULT e = prev(c, o, w, i, hasPrev)) return e;
  if (v.empty || !hasPrev || (!v.whole() && v.below(keyOfRow(c, w.rows[i])))) {
    c->pos = Pos::Bof;
    return ENGERR_NONE;
  }
  standOn(c, w, i, 0, v);
  return ENGERR_NONE;
}

/* Whether the window still holds a pending seek's record as the table stands. */
bool seekWindowValid(const Cursor *c, const FileOrder &o) {
  const OrderWindow &w = c->window;
  return c->seek.active && w.order == &o && w.stamp == c->table->stamp() &&
         w.writes == c->table->localWrites && w.cur < w.rows.size();
}

} // namespace

FileOrder *fileOrderOf(const Cursor *c) {
  if (c->isList || !c->table || !c->table->file) return nullptr;
  /* A filtered cursor: the file's order under the filters' condition, or
   * the engine's own order (filter_sql.h). */
  if (c->filtered) return filteredFileOrder(c);
  return c->table->file->fileOrder(c->orderSpec.fields, c->orderSpec.caseInsensitive,
                                   c->orderSpec.descending);
}

ENGRESULT fileStep(Cursor *c, FileOrder &o, bool forward, uint16_t lock, void *buf, ENGRECPROPS *props) {
  /* A walk's usual step: on to the window's next record, in the whole
   * order, no seek pending (what the steps below come to then). */
  if (forward && !c->seek.active && !c->beforeCurrent && !c->master && !c->hasLow && !c->hasHigh &&
      onWindow(c, o) && c->window.cur + 1 < c->window.rows.size()) {
    OrderWindow &w = c->window;
    size_t i = w.cur + 1;
    uint32_t seq = w.seq && w.seqMaster.empty() ? w.seq + 1 : 0;
    View v(c);
    standOn(c, w, i, seq, v);
    if (ENGRESULT e = complete(c, w.rows[i])) return e;
    const OrderRow &row = w.rows[i];
    return deliver(c, o, v, row.recNo, row.row, lock, buf, props);
  }
  /* After a seek the next step takes the record found, as it was read. */
  bool seekRecord = forward && seekWindowValid(c, o);
  if (!seekRecord)
    if (ENGRESULT e = settlePosition(c)) return e;
  c->seek.active = false;
  if (!seekRecord && forward && c->pos == Pos::Eof) return ENGERR_EOF;
  if (!forward && c->pos == Pos::Bof) return ENGERR_BOF;
  View v(c);
  OrderWindow &w = c->window;
  size_t i = 0;
  bool found = false;
  uint32_t seq = 0;
  ENGRESULT r = ENGERR_NONE;
  if (seekRecord) {
    i = w.cur;
    found = true;
  } else if (v.empty) {
  } else if (c->pos != Pos::On) {
    r = forward ? firstInView(c, o, v, w, i, found) : lastInView(c, o, v, w, i, found);
    seq = forward ? 1 : 0;
  } else {
    if (onWindow(c, o)) {
      i = w.cur;
      uint32_t was = seqValid(w, v) ? w.seq : 0;
      if (forward && c->beforeCurrent) {
        found = true;
        seq = was;
      } else {
        r = forward ? next(c, o, w, i, found) : prev(c, o, w, i, found);
        seq = was ? (forward ? was + 1 : was - 1) : 0;
      }
    } else {
      bool after = forward && !c->beforeCurrent;
      r = seed(c, o, w, cutAt(after ? OrderCut::AfterRecord : OrderCut::BeforeRecord, c->posKey, c->posRecNo),
               forward, 0, i, found);
    }
    if (!r && found && !v.whole()) {
      Row key = keyOfRow(c, w.rows[i]);
      if (forward ? v.below(key) : v.above(key)) { /* the position lay outside the view */
        r = forward ? firstInView(c, o, v, w, i, found) : lastInView(c, o, v, w, i, found);
        seq = forward ? 1 : 0;
      } else if (forward ? v.above(key) : v.below(key)) {
        found = false;
      }
    }
  }
  if (r) return r;
  if (!found) {
    c->pos = forward ? Pos::Eof : Pos::Bof;
    return forward ? ENGERR_EOF : ENGERR_BOF;
  }
  standOn(c, w, i, seq, v);
  if (ENGRESULT e = complete(c, w.rows[i])) return e;
  const OrderRow &row = w.rows[i]; /* deliver reads the window, never changes its records */
  return deliver(c, o, v, row.recNo, row.row, lock, buf, props);
}

ENGRESULT fileRead(Cursor *c, FileOrder &o, uint16_t lock, void *buf, ENGRECPROPS *props) {
  if (c->pos == Pos::Bof) return ENGERR_BOF;
  if (c->pos == Pos::Eof) return ENGERR_EOF;
  View v(c);
  if (onWindow(c, o)) {
    if (ENGRESULT e = complete(c, c->window.rows[c->window.cur])) return e;
    const OrderRow &row = c->window.rows[c->window.cur];
    return deliver(c, o, v, row.recNo, row.row, lock, buf, props);
  }
  Row row;
  if (ENGRESULT r = positionRecord(c, row)) return r;
  if (!passesFilters(c, row)) return ENGERR_RECDELETED; /* changed out of the filtered view */
  return deliver(c, o, v, c->posRecNo, row, lock, buf, props);
}

ENGRESULT fileCurrentRecNo(Cursor *c, FileOrder &o, uint32_t &recNo) {
  if (c->pos == Pos::Bof) return ENGERR_BOF;
  if (c->pos == Pos::Eof) return ENGERR_EOF;
  if (!onWindow(c, o)) {
    Row row;
    if (ENGRESULT r = positionRecord(c, row)) return r;
  }
  recNo = c->posRecNo;
  return ENGERR_NONE;
}

ENGRESULT fileKeyTaken(Cursor *c, FileOrder &o, const OrderSpec &spec, const Row &key, uint32_t recNo,
                       bool &taken) {
  taken = false;
  std::vector<OrderRow> got;
  if (ENGRESULT r = readCut(o, cutAt(OrderCut::BeforeKey, key), true, 0, 2, got)) return r;
  const Table &t = *c->table;
  for (const OrderRow &row : got)
    if (row.recNo != recNo && t.compareKeys(spec, t.keyOf(spec, row.row), key, 0, 0) == 0) taken = true;
  return ENGERR_NONE;
}

ENGRESULT fileSetToKey(Cursor *c, FileOrder &o, const Row &key, uint16_t fields, uint16_t len, bool after) {
  c->seek.active = false;
  if (!View(c).whole()) return seekNow(c, o, key, fields, len, after);
  bool exact;
  OrderCut cut = boundCut(c, key, fields, len, after, exact);
  OrderWindow &w = c->window;
  resetWindow(c, o, w);
  /* The record found only (a lookup reads one record; a walk from it reads
   * on): the record before waits for settlePosition. */
  std::vector<OrderRow> got;
  if (ENGRESULT r = readCut(o, cut, true, 0, 1, got)) return r;
  w.toEnd = got.empty();
  for (OrderRow &r : got) w.rows.push_back(std::move(r));
  size_t i = 0;
  bool found = !w.rows.empty();
  while (found && !exact) {
    int r = c->table->compareKeys(c->orderSpec, keyOfRow(c, w.rows[i]), key, fields, len);
    if (after ? r > 0 : r >= 0) break;
    if (ENGRESULT e = next(c, o, w, i, found)) return e;
  }
  if (!found) {
    c->pos = Pos::Eof;
    return ENGERR_NONE;
  }
  w.cur = i;
  c->pos = Pos::Bof; /* not the position until settled */
  c->beforeCurrent = false;
  c->seek.active = true;
  c->seek.key = key;
  c->seek.fields = fields;
  c->seek.len = len;
  c->seek.after = after;
  return ENGERR_NONE;
}

ENGRESULT settlePosition(Cursor *c) {
  if (!c || !c->seek.active) return ENGERR_NONE;
  FileOrder *o = fileOrderOf(c);
  bool valid = o && seekWindowValid(c, *o);
  PendingSeek s = std::move(c->seek);
  c->seek = PendingSeek();
  if (!o) return ENGERR_NONE;
  if (!valid) return seekNow(c, *o, s.key, s.fields, s.len, s.after); /* the table changed: seek again */
  OrderWindow &w = c->window;
  size_t i = w.cur;
  bool hasPrev = false;
  if (ENGRESULT e = prev(c, *o, w, i, hasPrev)) return e;
  if (hasPrev) standOn(c, w, i, 0, View(c));
  return ENGERR_NONE; /* without a record before: at the start (pos is Bof) */
}

ENGRESULT fileSeqNo(Cursor *c, FileOrder &o, uint32_t &seq) {
  View v(c);
  OrderWindow &w = c->window;
  if (onWindow(c, o) && seqValid(w, v)) {
    seq = w.seq;
    return ENGERR_NONE;
  }
  uint32_t recNo = 0;
  if (ENGRESULT r = fileCurrentRecNo(c, o, recNo)) return r;
  if (ENGRESULT r = countSeq(c, o, v, seq)) return r;
  if (onWindow(c, o)) {
    w.seq = seq;
    w.seqMaster = v.master;
  }
  return ENGERR_NONE;
}

ENGRESULT fileGotoSeqNo(Cursor *c, FileOrder &o, uint32_t n) {
  if (n == 0) return ENGERR_BOF;
  View v(c);
  if (v.empty) return ENGERR_EOF;
  OrderCut from; /* Start */
  if (c->master || c->hasLow) {
    OrderWindow s;
    size_t i = 0;
    bool found = false;
    if (ENGRESULT r = firstInView(c, o, v, s, i, found)) return r;
    if (!found) return ENGERR_EOF;
    from = cutAt(OrderCut::BeforeRecord, keyOfRow(c, s.rows[i]), s.rows[i].recNo);
  }
  OrderWindow &w = c->window;
  size_t i = 0;
  bool found = false;
  if (ENGRESULT r = seed(c, o, w, from, true, n - 1, i, found)) return r;
  if (!found || v.above(keyOfRow(c, w.rows[i]))) return ENGERR_EOF;
  standOn(c, w, i, n, v);
  return ENGERR_NONE;
}

ENGRESULT fileRecCount(Cursor *c, FileOrder &o, uint32_t &n) {
  n = 0;
  View v(c);
  if (v.empty) return ENGERR_NONE;
  uint64_t k = 0;
  if (!c->master && !c->hasLow && !c->hasHigh) {
    if (ENGRESULT r = o.count(OrderCut(), true, k)) return r;
    n = static_cast<uint32_t>(k);
    return ENGERR_NONE;
  }
  OrderWindow first, last;
  size_t fi = 0, li = 0;
  bool haveFirst = false, haveLast = false;
  if (ENGRESULT r = firstInView(c, o, v, first, fi, haveFirst)) return r;
  if (!haveFirst) return ENGERR_NONE;
  if (ENGRESULT r = lastInView(c, o, v, last, li, haveLast)) return r;
  if (!haveLast) return ENGERR_NONE;
  uint64_t lo = 0, hi = 0;
  const OrderRow &f = first.rows[fi], &l = last.rows[li];
  if (ENGRESULT r = o.count(cutAt(OrderCut::BeforeRecord, keyOfRow(c, f), f.recNo), false, lo)) return r;
  if (ENGRESULT r = o.count(cutAt(OrderCut::AfterRecord, keyOfRow(c, l), l.recNo), false, hi)) return r;
  n = hi > lo ? static_cast<uint32_t>(hi - lo) : 0;
  return ENGERR_NONE;
}

ENGRESULT fileRowWindow(Cursor *c, FileOrder &o, uint16_t &before, uint16_t &after) {
  View v(c);
  OrderWindow s;
  size_t i = 0;
  bool found = false;
  if (v.empty) {
    before = after = 0;
    return ENGERR_NONE;
  }
  if (c->pos == Pos::Bof) {
    before = 0;
    if (ENGRESULT r = firstInView(c, o, v, s, i, found)) return r;
    return countRun(c, o, v, s, i, found, true, after, after);
  }
  if (c->pos == Pos::Eof) {
    after = 0;
    if (ENGRESULT r = lastInView(c, o, v, s, i, found)) return r;
    return countRun(c, o, v, s, i, found, false, before, before);
  }
  /* Before: back from the position, past records after the view. */
  if (ENGRESULT r = seed(c, o, s, cutAt(OrderCut::BeforeRecord, c->posKey, c->posRecNo), false, 0, i, found))
    return r;
  while (found && v.above(keyOfRow(c, s.rows[i])))
    if (ENGRESULT r = prev(c, o, s, i, found)) return r;
  if (ENGRESULT r = countRun(c, o, v, s, i, found, false, before, before)) return r;
  /* After: on from the position (its record not counted), past records before the view. */
  if (ENGRESULT r = seed(c, o, s, cutAt(OrderCut::AfterRecord, c->posKey, c->posRecNo), true, 0, i, found))
    return r;
  while (found && v.below(keyOfRow(c, s.rows[i])))
    if (ENGRESULT r = next(c, o, s, i, found)) return r;
  return countRun(c, o, v, s, i, found, true, after, after);
}

} // namespace kavro
