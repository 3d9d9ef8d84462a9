/*
 * cursor.cpp - the engine's own cursor: the methods behind the slots of the
 * base method table (eng.h ENGSLOT_*): moves, reads and writes, fields,
 * keys and ranges, bookmarks, blobs, row windows and states.
 *
 * A cursor moves in the order of its current index (or in physical order),
 * inside its range and, for a linked detail, inside the records that match
 * the master's current record.  Its position is (key, record number) or one
 * of the two ends; a position whose record has gone lies between records.
 *
 * The record buffer's layout and its conversions are in record_buffer.cpp;
 * a blob field's whole value is reached through the blob methods here.
 */
#include "cursor_file.h"
#include "engine.h"
#include "native_security.h"
#include "structure_version.h"

#include "asciidrv/ascii_driver.h"

#include <algorithm>
#include <cstring>

namespace kavro {

namespace {

// The cast is unchecked: the slot methods must be handed the engine's own cursor, not the handle
// of a layer above it. Where a foreign handle can come in, as in mToCursor, baseOf is used
// instead.
Cursor *cur(ENGCUR c) { return static_cast<Cursor *>(c); }

/* ---- order and position ------------------------------------------------ */

struct View {
  // Holding the order by shared pointer keeps its entries alive while a method works with indexes
  // into them.
  std::shared_ptr<Order> order;
  // Half-open range of entry indexes, lo included and hi excluded. It covers master link and key
  // range but not filters or deleted records, so walks over it still have to ask visible() for
  // each entry.
  size_t lo = 0, hi = 0;
};

// Says nothing about the range: an entry can be visible here and still lie outside lo and hi.
bool visible(const Cursor *c, const OrderEntry &e) {
  return (c->showDeleted || !e.deleted) && passesFilters(c, e.row);
}

/* First entry not before (key, recNo). */
size_t lowerBound(const Cursor *c, const Order &o, const Row &key, uint32_t recNo) {
  const Table &t = *c->table;
  // An order without key fields is the physical order, which is sorted by record number alone.
  if (o.spec.fields.empty()) {
    auto it = std::lower_bound(o.entries.begin(), o.entries.end(), recNo,
                               [](const OrderEntry &e, uint32_t r) { return e.recNo < r; });
    return static_cast<size_t>(it - o.entries.begin());
  }
  // Equal keys are ordered by record number, which makes each position unique. With entries (A,3),
  // (A,7), (B,1), a search for (A,5) gives index 1, so a vanished record 5 still has its place
  // between its neighbours.
  auto it = std::lower_bound(o.entries.begin(), o.entries.end(), 0, [&](const OrderEntry &e, int) {
    int r = t.compareKeys(o.spec, e.key, key, 0, 0);
    if (r) return r < 0;
    return e.recNo < recNo;
  });
  return static_cast<size_t>(it - o.entries.begin());
}

/* First entry whose key compares >= key (or > key when strict) on the first
 * `fields` key fields with the partial length. */
size_t keyBound(const Cursor *c, const Order &o, const Row &key, uint16_t fields, uint16_t len, bool strict) {
  // Both bounds of a group come from this one search. With keys 10, 20, 20, 30 and key 20, the
  // plain bound is 1 and the strict bound 3, so the entries 1 and 2 are those with key 20. A
  // result equal to the entry count means no such entry.
  const Table &t = *c->table;
  auto it = std::partition_point(o.entries.begin(), o.entries.end(), [&](const OrderEntry &e) {
    int r = t.compareKeys(o.spec, e.key, key, fields, len);
    return strict ? r <= 0 : r < 0;
  });
  return static_cast<size_t>(it - o.entries.begin());
}

/* The entry a seek finds: the first whose key compares >= key (> key when
 * strict) on the first `fields` key fields with the partial length, as a
 * scan of the order would find it.  A search halves only over the whole
 * keys; with a cut text it finds the cut key and compares on from there
 * (partialKeyCut) over the records the cursor shows, as a seek in a file's
 * order does: a record the filters hide does not stop the scan, since the
 * records after it need not match. */
size_t seekBound(const Cursor *c, const Order &o, const Row &key, uint16_t fields, uint16_t len,
                 bool strict) {
  Row cut;
  if (!partialKeyCut(c, key, fields, len, cut)) return keyBound(c, o, key, fields, len, strict);
  const Table &t = *c->table;
  // An empty cut key gives no starting point for a halving search, so the scan begins at the first
  // entry. Otherwise it begins at the first entry not before the cut key.
  size_t i = cut.empty() ? 0 : keyBound(c, o, cut, static_cast<uint16_t>(cut.size()), 0, false);
  for (; i < o.entries.size(); ++i) {
    if (!visible(c, o.entries[i])) continue; /* the next step would pass it, and so the ones after */
    int r = t.compareKeys(o.spec, o.entries[i].key, key, fields, len);
    if (strict ? r > 0 : r >= 0) break;
  }
  return i;
}

// Folds "not found" into "deleted", so callers meet one code for a record that has gone, whichever
// way the driver reports it. The deleted flag is separate: a soft-deleted record is read
// successfully with the flag set.
ENGRESULT readRow(Cursor *c, uint32_t recNo, Row &row, bool &deleted) {
  ENGRESULT r = c->table->file->read(recNo, row, deleted);
  if (r == ENGERR_RECNOTFOUND) r = ENGERR_RECDELETED;
  return r;
}

} // namespace

// Gives false when the link has no usable current record: no master, a closed one, one standing at
// an end, or a record that cannot be read. The master's pending seek is settled first, since its
// position would otherwise be out of date.
bool masterKey(Cursor *c, Row &key) {
  Cursor *m = c->master;
  if (!m || !m->self || settlePosition(m) || m->pos != Pos::On) return false;
  Row row;
  bool deleted = false;
  if (readRow(m, m->posRecNo, row, deleted)) return false;
  key.clear();
  // A field number outside the row yields a blank value, so the key keeps as many parts as the
  // link has fields.
  for (uint16_t f : c->masterFields) key.push_back(f >= 1 && f <= row.size() ? row[f - 1] : Value());
  return true;
}

namespace {

// Every position method on an in-memory order starts here: it fetches the order for the cursor's
// specification and narrows it by intersection, first with the master's key and then with the set
// range. The indexes hold only for the order returned with them.
ENGRESULT view(Cursor *c, View &v) {
  ENGRESULT err;
  v.order = c->table->order(c->orderSpec, err);
  if (!v.order) return err ? err : ENGRESULT{ENGERR_NOMEMORY};
  const Order &o = *v.order;
  v.lo = 0;
  v.hi = o.entries.size();
  if (c->master) {
    Row key;
    // A detail whose master has no current record shows nothing. That is an empty view and not an
    // error, so a step in it reports the end in the normal way.
    if (!masterKey(c, key)) {
      v.lo = v.hi = 0;
      return ENGERR_NONE;
    }
    uint16_t n = static_cast<uint16_t>(key.size());
    // The plain and the strict bound of the same key enclose the entries equal to the master's
    // values on the first n key fields, however many key fields follow.
    v.lo = std::max(v.lo, keyBound(c, o, key, n, 0, false));
    v.hi = std::min(v.hi, keyBound(c, o, key, n, 0, true));
  }
  // An inclusive low bound starts at the first key not below it, an exclusive one behind the last
  // equal key. For keys 10, 20, 20, 30 and low 20 that is index 1 or 3. The high bound uses the
  // opposite choice, since hi is excluded.
  if (c->hasLow) v.lo = std::max(v.lo, keyBound(c, o, c->lowKey, c->lowFields, c->lowLen, !c->lowIncl));
  if (c->hasHigh) v.hi = std::min(v.hi, keyBound(c, o, c->highKey, c->highFields, c->highLen, c->highIncl));
  // Contradictory bounds become an empty view. With keys 10, 20, 30, low 30 and high 10, lo is 2
  // and hi would be 1; raising hi to 2 keeps lo not above hi, which the loops and clamps rely on.
  if (v.hi < v.lo) v.hi = v.lo;
  return ENGERR_NONE;
}

/* Index of the position in the order; exact when the record is there. */
size_t locate(const Cursor *c, const Order &o, bool &exact) {
  // The remembered index is just a guess, as the order may have changed since. It is accepted when
  // the entry there still has the position's record number, which saves the search during plain
  // stepping.
  if (c->posHint < o.entries.size() && o.entries[c->posHint].recNo == c->posRecNo) {
    exact = true;
    return c->posHint;
  }
  size_t i = lowerBound(c, o, c->posKey, c->posRecNo);
  // When the record has left the order, i is the place where it would stand, so the entry at i is
  // the next one and i - 1 the previous one.
  exact = i < o.entries.size() && o.entries[i].recNo == c->posRecNo;
  return i;
}

// Keeps key and record number besides the index: the index speeds up locate, while the other two
// find the place again after the order has been rebuilt.
void setOn(Cursor *c, const Order &o, size_t i) {
  const OrderEntry &e = o.entries[i];
  c->pos = Pos::On;
  c->beforeCurrent = false;
  c->posKey = e.key;
  c->posRecNo = e.recNo;
  c->posHint = i;
}

size_t seqOf(const Cursor *c, const View &v, size_t i) {
  bool anyDeleted = !c->showDeleted && c->table->file->softDeletes();
  // When nothing can be hidden the number follows from the index: with lo 4 and i 6 it is 3.
  // Otherwise the visible entries up to i have to be counted, which costs time in proportion to
  // the distance from lo.
  if (!anyDeleted && !c->filtered) return i - v.lo + 1;
  size_t n = 0;
  for (size_t k = v.lo; k <= i && k < v.hi; ++k)
    if (visible(c, v.order->entries[k])) ++n;
  return n;
}

/* The cursor took the lock of a record. */
void holdLock(Cursor *c, uint32_t recNo) {
  // The set holds every record this cursor has locked; lockedRecNo names the latest one.
  c->lockedRecs.insert(recNo);
  c->lockedRecNo = recNo;
}

/* Releases the cursor's lock of a record, if it holds one. */
void dropLock(Cursor *c, uint32_t recNo) {
  // Does nothing for a record this cursor did not lock, so callers may ask without checking and
  // the locks of another cursor in the same session stay in place.
  auto it = c->lockedRecs.find(recNo);
  if (it == c->lockedRecs.end()) return;
  c->lockedRecs.erase(it);
  unlockRecord(*c->table, recNo, c->session);
  // If the latest lock was the one released, the last record number left in the set takes its
  // place, or 0 when none is left.
  if (c->lockedRecNo == recNo) c->lockedRecNo = c->lockedRecs.empty() ? 0 : *c->lockedRecs.rbegin();
}

/* Loads the current record into buf and props. */
ENGRESULT deliver(Cursor *c, const View &v, size_t i, uint16_t lock, void *buf, ENGRECPROPS *props) {
  const OrderEntry &e = v.order->entries[i];
  /* The cursor stands on a record the driver could not read: the caller
   * learns why and may step on past it. */
  if (e.refused) return e.refused;
  // The lock is taken before the buffer is filled, so a refused lock leaves the caller's buffer
  // untouched. The callers have already moved the position, so the cursor stands on the record it
  // could not lock.
  if (lock == ENG_WRITELOCK) {
    ENGRESULT r = lockRecord(*c->table, e.recNo, c->session);
    if (r) return r;
    holdLock(c, e.recNo);
  }
  if (buf) {
    /* The order holds the record as of its stamp, which view() checked. */
    rowToBuffer(c, e.row, buf);
    // Remembers which record the buffer was filled from. mOpenBlob and rowFromBuffer use it to
    // find the stored blobs, whose full values are not in the buffer.
    c->bufRec[buf] = e.recNo;
    // Blob states are tied to the buffer's address. Once the buffer holds another record they
    // would be posted to the wrong one, so they are dropped, unposted changes included.
    if (!c->blobs.empty())
      for (auto it = c->blobs.begin(); it != c->blobs.end();)
        it = it->first.first == buf ? c->blobs.erase(it) : std::next(it);
  }
  // The sequence number may need a count over the range, so it is worked out only for callers that
  // ask for the properties.
  if (props) fillRecProps(c, e.recNo, static_cast<uint32_t>(seqOf(c, v, i)), e.deleted, props);
  return ENGERR_NONE;
}

/* ---- slot methods ------------------------------------------------------ */

ENGRESULT mToStart(ENGCUR h) {
  // A pending seek is dropped, not settled, because the move to an end replaces whatever position
  // it would have given.
  cur(h)->seek.active = false;
  cur(h)->pos = Pos::Bof;
  return ENGERR_NONE;
}
ENGRESULT mToEnd(ENGCUR h) {
  cur(h)->seek.active = false;
  cur(h)->pos = Pos::Eof;
  return ENGERR_NONE;
}

} // namespace

// The same steps as deliver, in the same order, for a row the caller already has in hand and not
// an entry of an order. Position and record properties are left to the caller.
ENGRESULT loadRecord(Cursor *c, uint32_t recNo, const Row &row, uint16_t lock, void *buf) {
  if (lock == ENG_WRITELOCK) {
    ENGRESULT r = lockRecord(*c->table, recNo, c->session);
    if (r) return r;
    holdLock(c, recNo);
  }
  if (buf) {
    rowToBuffer(c, row, buf);
    c->bufRec[buf] = recNo;
    if (!c->blobs.empty())
      for (auto it = c->blobs.begin(); it != c->blobs.end();)
        it = it->first.first == buf ? c->blobs.erase(it) : std::next(it);
  }
  return ENGERR_NONE;
}

void fillRecProps(Cursor *c, uint32_t recNo, uint32_t seq, bool deleted, ENGRECPROPS *props) {
  std::memset(props, 0, sizeof *props);
  props->seqNum = seq;
  // In tables without soft deletes the sequence number also serves as record number; mGotoRecNo
  // and mGetRecNo make the same choice, so the number given here can be used to return.
  props->recNum = c->table->file->softDeletes() ? recNo : seq;
  props->deleted = deleted ? 1 : 0;
  auto lk = c->table->recordLocks.find(recNo);
  // Reports a lock of this session. A record locked by another session shows 0 here.
  props->locked = lk != c->table->recordLocks.end() && lk->second == c->session ? 1 : 0;
}

namespace {

// Moves to the nearest visible entry inside the range, sets the position and then delivers. An
// error from deliver, such as a refused lock, comes after the move, so a repeated call continues
// from the new record and does not retry the old one.
ENGRESULT step(Cursor *c, bool forward, uint16_t lock, void *buf, ENGRECPROPS *props) {
  if (FileOrder *fo = fileOrderOf(c)) return fileStep(c, *fo, forward, lock, buf, props);
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  const Order &o = *v.order;
  if (forward) {
    size_t i;
    if (c->pos == Pos::Eof) return ENGERR_EOF;
    if (c->pos == Pos::Bof) {
      i = v.lo;
    } else {
      bool exact;
      i = locate(c, o, exact);
      // Steps off the current record only if it is still in the order and was already read. If it
      // has gone, i already points at its successor; with beforeCurrent set, the record itself is
      // still to be read.
      if (exact && !c->beforeCurrent) ++i;
    }
    // The position may lie before the range, for example after the master moved; the walk then
    // begins at the first entry of the range.
    if (i < v.lo) i = v.lo;
    while (i < v.hi && !visible(c, o.entries[i])) ++i;
    if (i >= v.hi) {
      // Running out of entries moves the cursor to the end, so a following prior starts from hi
      // and returns the last visible record.
      c->pos = Pos::Eof;
      return ENGERR_EOF;
    }
    setOn(c, o, i);
    return deliver(c, v, i, lock, buf, props);
  }
  size_t i;
  if (c->pos == Pos::Bof) return ENGERR_BOF;
  if (c->pos == Pos::Eof) {
    // Going back, i is the excluded upper end and i - 1 the candidate. That works unchanged for a
    // vanished record and for beforeCurrent, since in both cases the entry before i is the one
    // wanted.
    i = v.hi;
  } else {
    bool exact;
    i = locate(c, o, exact);
  }
  if (i > v.hi) i = v.hi;
  while (i > v.lo && !visible(c, o.entries[i - 1])) --i;
  if (i <= v.lo) {
    c->pos = Pos::Bof;
    return ENGERR_BOF;
  }
  setOn(c, o, i - 1);
  return deliver(c, v, i - 1, lock, buf, props);
}

ENGRESULT mNext(ENGCUR h, uint16_t lock, void *buf, ENGRECPROPS *props) {
  return step(cur(h), true, lock, buf, props);
}
ENGRESULT mPrior(ENGCUR h, uint16_t lock, void *buf, ENGRECPROPS *props) {
  return step(cur(h), false, lock, buf, props);
}

// Reads without moving. A record that has left the order or that the filters now hide answers as
// deleted, and the cursor keeps its place so that a step can go on from there.
ENGRESULT mRead(ENGCUR h, uint16_t lock, void *buf, ENGRECPROPS *props) {
  Cursor *c = cur(h);
  if (c->pos == Pos::Bof) return ENGERR_BOF;
  if (c->pos == Pos::Eof) return ENGERR_EOF;
  if (FileOrder *fo = fileOrderOf(c)) return fileRead(c, *fo, lock, buf, props);
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  bool exact;
  size_t i = locate(c, *v.order, exact);
  if (!exact || !visible(c, v.order->entries[i])) return ENGERR_RECDELETED;
  return deliver(c, v, i, lock, buf, props);
}

// Repeats single steps, so filters and hidden records count just as they do for next and prior.
// Asking for -5 with three records before the cursor makes three steps, then gives ENGERR_BOF with
// *moved at -3.
ENGRESULT mMoveBy(ENGCUR h, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved) {
  Cursor *c = cur(h);
  int32_t done = 0;
  ENGRESULT r = ENGERR_NONE;
  if (moved) *moved = 0;
  if (n == 0) return mRead(h, lock, buf, props);
  int32_t steps = n > 0 ? n : -n;
  for (int32_t k = 0; k < steps; ++k) {
    // Intermediate records are neither locked nor copied; lock, buffer and properties apply to the
    // record the move ends on.
    bool last = k + 1 == steps;
    r = step(c, n > 0, last ? lock : 0, last ? buf : nullptr, last ? props : nullptr);
    if (r) break;
    ++done;
  }
  if (moved) *moved = n > 0 ? done : -done;
  return r;
}

// In the null byte of a field 1 means blank. List cursors have no null bytes, so for them zeroed
// memory is all there is.
void blankBuffer(const Cursor *c, void *buf) {
  std::memset(buf, 0, c->recordSize);
  if (c->isList) return;
  for (const FieldSlot &s : c->slots) static_cast<uint8_t *>(buf)[s.nullOffset] = 1;
}

ENGRESULT mBlank(ENGCUR h, void *buf) {
  if (!buf) return ENGERR_INVALIDPARAM;
  Cursor *c = cur(h);
  blankBuffer(c, buf);
  // The buffer no longer stands for a stored record. Without forgetting it, a blob opened through
  // the blanked buffer could be filled from the record read into it before.
  c->bufRec.erase(buf);
  for (auto it = c->blobs.begin(); it != c->blobs.end();)
    it = it->first.first == buf ? c->blobs.erase(it) : std::next(it);
  return ENGERR_NONE;
}

/* The row a buffer stands for: its fields, with blob fields taken from the
 * blobs written through the buffer, else from the stored record. */
ENGRESULT rowFromBuffer(Cursor *c, const void *buf, uint32_t storedRecNo, Row &row) {
  // A blob field's value comes from the first of these that applies: data written through this
  // buffer, a blank null byte, the record the buffer was read from. Text and numbers come straight
  // from the buffer.
  bufferToRow(c, buf, row);
  Row stored;
  bool haveStored = false;
  for (size_t i = 0; i < c->fields.size(); ++i) {
    if (c->fields[i].type != ENG_FLD_BLOB) continue;
    auto it = c->blobs.find({buf, static_cast<uint16_t>(i + 1)});
    // The written data counts even if the blob has been closed since, because mCloseBlob keeps
    // changed data for the post.
    if (it != c->blobs.end() && it->second.dirty) {
      row[i].blank = it->second.data.empty();
      row[i].data = it->second.data;
      continue;
    }
    const uint8_t *b = static_cast<const uint8_t *>(buf);
    if (b[c->slots[i].nullOffset]) continue; /* put blank */
    auto rec = c->bufRec.find(buf);
    // The record noted for the buffer goes before the one being posted, since the buffer may have
    // been read at another position. Zero means there is no source, and no stored record is read.
    uint32_t from = rec != c->bufRec.end() ? rec->second : storedRecNo;
    if (from && !haveStored) {
      bool deleted;
      haveStored = readRow(c, from, stored, deleted) == ENGERR_NONE;
    }
    if (haveStored && i < stored.size()) row[i] = stored[i];
  }
  // Gives empty blobs one form, a blank value, whether they were never set, cleared or cut to
  // nothing.
  for (size_t i = 0; i < c->fields.size(); ++i)
    if (c->fields[i].type == ENG_FLD_BLOB && row[i].data.empty()) row[i] = Value();
  return ENGERR_NONE;
}

/* A record with the same key exists in a unique index (other than recNo). */
bool keyTaken(Cursor *c, const Row &row, uint32_t recNo) {
  // Checks each primary or unique index with the new row's key. recNo is the record being changed,
  // so saving it with an unchanged key does not collide with itself; an insert passes 0.
  Table &t = *c->table;
  for (const IndexSpec &ix : t.indexes) {
    if (!ix.primary && !ix.unique) continue;
    OrderSpec spec;
    spec.fields = ix.fields;
    spec.caseInsensitive = ix.caseInsensitive;
    spec.descending = ix.descending;
    Row key = t.keyOf(spec, row);
    // An order kept in the file answers the question itself, which avoids building the whole order
    // in memory for one key.
    if (FileOrder *fo =
            c->isList ? nullptr : t.file->fileOrder(spec.fields, spec.caseInsensitive, spec.descending)) {
      bool taken = false;
      if (fileKeyTaken(c, *fo, spec, key, recNo, taken) == ENGERR_NONE && taken) return true;
      continue;
    }
    ENGRESULT err;
    auto o = t.order(spec, err);
    if (!o) continue;
    // Equal keys stand next to each other, so the scan starts at the first and ends at the first
    // key that differs. Records marked deleted do not occupy their key.
    size_t i = keyBound(c, *o, key, 0, 0, false);
    for (; i < o->entries.size(); ++i) {
      const OrderEntry &e = o->entries[i];
      if (t.compareKeys(spec, e.key, key, 0, 0) != 0) break;
      if (e.recNo != recNo && !e.deleted) return true;
    }
  }
  return false;
}

void noteOwnWrite(Cursor *c);

// All refusals come before beforeWrite and the append, so a rejected insert changes neither the
// file nor the position. Afterwards the cursor stands on the new record and the buffer holds it as
// stored.
ENGRESULT mInsert(ENGCUR h, uint16_t lock, void *buf, uint16_t, uint16_t *out) {
  Cursor *c = cur(h);
  if (out) *out = 0;
  if (!buf) return ENGERR_INVALIDPARAM;
  if (c->readOnly) return ENGERR_NOTSUFFRIGHTS;
  ENGRESULT r = writeAllowed(*c->table, c->session);
  if (r) return r;
  Row row;
  // The buffer may have been read from an existing record. Forgetting that link before the row is
  // built keeps that record's blobs from being copied into the new one.
  c->bufRec.erase(buf);
  rowFromBuffer(c, buf, 0, row);
  if (keyTaken(c, row, 0)) return ENGERR_KEYVIOL;
  // Taken before the write, since applyChange is told the state of the table that preceded the
  // change.
  uint64_t before = c->table->stamp();
  uint32_t recNo = 0;
  if ((r = c->table->beforeWrite())) return r;
  r = c->table->file->append(row, recNo);
  if (r) return r;
  Row stored;
  bool deleted = false;
  // If the file keeps rows just as given, the row is moved and used as the stored one. Otherwise
  // the record is read back, because the driver may have changed values when storing it.
  bool asGiven = c->table->file->appendsAsGiven();
  if (asGiven) stored = std::move(row);
  if (asGiven || readRow(c, recNo, stored, deleted) == ENGERR_NONE) {
    c->table->applyChange(before, recNo, nullptr, &stored, deleted);
    c->posKey = c->table->keyOf(c->orderSpec, stored);
    rowToBuffer(c, stored, buf);
  }
  noteOwnWrite(c);
  c->pos = Pos::On;
  c->beforeCurrent = false;
  c->posRecNo = recNo;
  c->bufRec[buf] = recNo;
  for (auto it = c->blobs.begin(); it != c->blobs.end();)
    it = it->first.first == buf ? c->blobs.erase(it) : std::next(it);
  // The record is already in the table at this point, so a lock that cannot be had does not turn
  // the insert into a failure; the cursor merely holds no lock then.
  if (lock == ENG_WRITELOCK && lockRecord(*c->table, recNo, c->session) == ENGERR_NONE) holdLock(c, recNo);
  return ENGERR_NONE;
}

// Asks whether the record is still in the order and not whether the filters show it, so the answer
// can differ from mRead for a record that is hidden.
ENGRESULT currentRecNo(Cursor *c, uint32_t &recNo) {
  if (c->pos == Pos::Bof) return ENGERR_BOF;
  if (c->pos == Pos::Eof) return ENGERR_EOF;
  if (FileOrder *fo = fileOrderOf(c)) return fileCurrentRecNo(c, *fo, recNo);
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  bool exact;
  locate(c, *v.order, exact);
  if (!exact) return ENGERR_RECDELETED;
  recNo = c->posRecNo;
  return ENGERR_NONE;
}

// The checks run from cheap to costly: handle rights, position, foreign record lock, table rights,
// key. Each failure returns before the file is touched and leaves a held lock in place, so the
// caller can correct the buffer and post again.
ENGRESULT mModify(ENGCUR h, void *buf, uint16_t, uint16_t release, uint16_t *out) {
  Cursor *c = cur(h);
  if (out) *out = 0;
  if (!buf) return ENGERR_INVALIDPARAM;
  if (c->readOnly) return ENGERR_NOTSUFFRIGHTS;
  uint32_t recNo;
  ENGRESULT r = currentRecNo(c, recNo);
  if (r) return r;
  if (recordLockedByOther(*c->table, recNo, c->session)) return ENGERR_LOCKED;
  r = writeAllowed(*c->table, c->session);
  if (r) return r;
  Row row;
  rowFromBuffer(c, buf, recNo, row);
  if (keyTaken(c, row, recNo)) return ENGERR_KEYVIOL;
  Row old;
  bool wasDeleted = false;
  // The old row has to be read before the write; applyChange needs it to find the record under its
  // former key.
  bool haveOld = readRow(c, recNo, old, wasDeleted) == ENGERR_NONE;
  uint64_t before = c->table->stamp();
  if ((r = c->table->beforeWrite())) return r;
  r = c->table->file->write(recNo, row);
  if (r) return r;
  if (haveOld) c->table->applyChange(before, recNo, &old, &row, wasDeleted);
  noteOwnWrite(c);
  // The position follows the record to its new key. If 10 was changed to 50, a next goes on behind
  // 50 and not at the records after 10.
  c->posKey = c->table->keyOf(c->orderSpec, row);
  c->bufRec[buf] = recNo;
  for (auto it = c->blobs.begin(); it != c->blobs.end();)
    it = it->first.first == buf ? c->blobs.erase(it) : std::next(it);
  // The lock is given up only after a successful write, and only when the caller asks for it.
  if (release) dropLock(c, recNo);
  return ENGERR_NONE;
}

// The position is kept after the delete. Where the record leaves the order, the cursor then stands
// between its neighbours, and the next step forward reads the successor without skipping one.
ENGRESULT mDelete(ENGCUR h, void *buf) {
  Cursor *c = cur(h);
  if (c->readOnly) return ENGERR_NOTSUFFRIGHTS;
  uint32_t recNo;
  ENGRESULT r = currentRecNo(c, recNo);
  if (r) return r;
  if (recordLockedByOther(*c->table, recNo, c->session)) return ENGERR_LOCKED;
  r = writeAllowed(*c->table, c->session);
  if (r) return r;
  Row old;
  bool wasDeleted = false;
  bool haveOld = readRow(c, recNo, old, wasDeleted) == ENGERR_NONE;
  // Hands the caller the record as it was, read before the removal.
  if (buf && haveOld) rowToBuffer(c, old, buf);
  uint64_t before = c->table->stamp();
  if ((r = c->table->beforeWrite())) return r;
  r = c->table->file->remove(recNo);
  if (r) return r;
  // With soft deletes the row stays in the orders, marked deleted, so cursors that show deleted
  // records still find it. Otherwise a null new row tells applyChange that the record has gone.
  if (haveOld)
    c->table->applyChange(before, recNo, &old, c->table->file->softDeletes() ? &old : nullptr, true);
  noteOwnWrite(c);
  dropLock(c, recNo);
  return ENGERR_NONE;
}

ENGRESULT mUndelete(ENGCUR h) {
  Cursor *c = cur(h);
  // Uses the stored record number directly and does not look the record up in the order.
  if (c->pos != Pos::On) return c->pos == Pos::Bof ? ENGERR_BOF : ENGERR_EOF;
  Row old;
  bool wasDeleted = false;
  bool haveOld = readRow(c, c->posRecNo, old, wasDeleted) == ENGERR_NONE;
  uint64_t before = c->table->stamp();
  ENGRESULT r = c->table->beforeWrite();
  if (!r) r = c->table->file->undelete(c->posRecNo);
  if (r == ENGERR_NONE) {
    // The row is the same before and after; what changes is the deleted flag, now false.
    if (haveOld) c->table->applyChange(before, c->posRecNo, &old, &old, false);
    noteOwnWrite(c);
  }
  return r;
}

ENGRESULT mToCursor(ENGCUR h, ENGCUR srcH) {
  Cursor *c = cur(h);
  Cursor *s = baseOf(srcH);
  if (!s) return ENGERR_INVALIDHNDL;
  // Both cursors must share the same Table object, since a record number means nothing in another
  // table.
  if (s->table != c->table) return ENGERR_INVALIDPARAM;
  // The wrapper settles only this cursor's pending seek; the source's has to be settled here
  // before its position is copied.
  if (ENGRESULT r = settlePosition(s)) return r;
  c->pos = s->pos;
  c->beforeCurrent = false;
  c->posRecNo = s->posRecNo;
  if (s->pos == Pos::On) {
    Row row;
    bool deleted;
    if (readRow(c, s->posRecNo, row, deleted)) return ENGERR_RECDELETED;
    // The source may run in another index, so its key cannot be taken over; the key is formed anew
    // for this cursor's order.
    c->posKey = c->table->keyOf(c->orderSpec, row);
  }
  return ENGERR_NONE;
}

/* Bookmark: kind (0 before first, 1 on a record, 2 after last), record number, table tag. */
struct Bookmark {
  uint32_t kind;
  uint32_t recNo;
  // Ties the bookmark to the table object it was taken from, so that mGotoBookmark can refuse one
  // from another table.
  uint32_t tag;
  uint32_t reserved;
};
// fillCurProps reports 16 as the bookmark size and callers allocate by that, so the struct may not
// grow without changing both.
static_assert(sizeof(Bookmark) == 16, "bookmark size");

// Derived from the object's address with the low four bits dropped, so it fits cursors sharing the
// open table but has no meaning after the table was closed or in another process.
uint32_t tagOf(const Table *t) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t) >> 4); }

ENGRESULT mGetBookmark(ENGCUR h, void *bm) {
  Cursor *c = cur(h);
  if (!bm) return ENGERR_INVALIDPARAM;
  // Stores the record number and not the key, so the bookmark survives a change of index or of the
  // record's key values.
  Bookmark b{c->pos == Pos::Bof  ? 0u
             : c->pos == Pos::On ? 1u
                                 : 2u,
             c->pos == Pos::On ? c->posRecNo : 0, tagOf(c->table.get()), 0};
  std::memcpy(bm, &b, sizeof b);
  return ENGERR_NONE;
}

ENGRESULT mGotoBookmark(ENGCUR h, const void *bm) {
  Cursor *c = cur(h);
  if (!bm) return ENGERR_INVALIDPARAM;
  Bookmark b;
  std::memcpy(&b, bm, sizeof b);
  if (b.tag != tagOf(c->table.get()) || b.kind > 2) return ENGERR_INVALIDPARAM;
  if (b.kind == 0) return mToStart(h);
  if (b.kind == 2) return mToEnd(h);
  Row row;
  bool deleted;
  // Reads the record before touching the position, so a bookmark to a vanished record fails and
  // leaves the cursor where it was.
  ENGRESULT r = readRow(c, b.recNo, row, deleted);
  if (r) return r;
  c->pos = Pos::On;
  c->beforeCurrent = false;
  c->posRecNo = b.recNo;
  c->posKey = c->table->keyOf(c->orderSpec, row);
  return ENGERR_NONE;
}

ENGRESULT mCmpBookmarks(ENGCUR h, const void *a, const void *b, int16_t *result) {
  Cursor *c = cur(h);
  if (!a || !b || !result) return ENGERR_INVALIDPARAM;
  Bookmark x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  auto rank = [](const Bookmark &k) { return k.kind == 0 ? 0 : k.kind == 2 ? 2 : 1; };
  // The two ends are settled by rank alone: before-first comes ahead of every record and
  // after-last behind, and two bookmarks at the same end are equal.
  if (rank(x) != rank(y) || rank(x) != 1) {
    *result = static_cast<int16_t>(rank(x) < rank(y)   ? ENG_CMP_BEFORE
                                   : rank(x) > rank(y) ? ENG_CMP_AFTER
                                                       : ENG_CMP_EQUAL);
    return ENGERR_NONE;
  }
  if (x.recNo == y.recNo) {
    *result = ENG_CMP_EQUAL;
    return ENGERR_NONE;
  }
  Row rx, ry;
  bool d;
  Row kx, ky;
  if (readRow(c, x.recNo, rx, d) == ENGERR_NONE) kx = c->table->keyOf(c->orderSpec, rx);
  if (readRow(c, y.recNo, ry, d) == ENGERR_NONE) ky = c->table->keyOf(c->orderSpec, ry);
  // Compares in the cursor's current order, so the answer for the same two bookmarks can change
  // with the index. In physical order r stays 0 and the record numbers decide.
  int r = c->orderSpec.fields.empty() ? 0 : c->table->compareKeys(c->orderSpec, kx, ky, 0, 0);
  if (r == 0) r = x.recNo < y.recNo ? -1 : 1;
  *result = static_cast<int16_t>(r < 0 ? ENG_CMP_BEFORE : ENG_CMP_AFTER);
  return ENGERR_NONE;
}

ENGRESULT mClone(ENGCUR h, uint16_t readOnly, uint16_t, ENGCUR *out) {
  Cursor *c = cur(h);
  if (!out) return ENGERR_INVALIDPARAM;
  Table &t = *c->table;
  // The clone counts as a user of the table from the start. mClose treats a count of 1 as the last
  // cursor, so without this the first close would already flush and release for both.
  ++t.users;
  Cursor *n = newCursor(c->table, c->session);
  n->xltMode = c->xltMode;
  n->readOnly = c->readOnly || readOnly;
  n->showDeleted = c->showDeleted;
  n->fields = c->fields;
  n->isList = c->isList;
  // The fields and the list flag must be copied before this call, because the layout is computed
  // from them.
  computeLayout(n); /* the source's layout, which fits */
  n->indexNo = c->indexNo;
  n->orderSpec = c->orderSpec;
  // The position is copied as key and record number. Locks, open blobs and the master link stay
  // with the source.
  n->pos = c->pos;
  n->posKey = c->posKey;
  n->posRecNo = c->posRecNo;
  n->hasLow = c->hasLow;
  n->hasHigh = c->hasHigh;
  n->lowKey = c->lowKey;
  n->highKey = c->highKey;
  n->lowFields = c->lowFields;
  n->highFields = c->highFields;
  n->lowLen = c->lowLen;
  n->highLen = c->highLen;
  n->lowIncl = c->lowIncl;
  n->highIncl = c->highIncl;
  n->seenStamp = c->seenStamp;
  /* The clone sees the source's view: its filters, active or not, under
   * the same handles; dropping one on either cursor leaves the other's. */
  n->filters = c->filters;
  n->filtered = c->filtered;
  n->sqlFilter = c->sqlFilter;
  *out = n;
  return ENGERR_NONE;
}

bool equalNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper1252(static_cast<unsigned char>(a[i])) != upper1252(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Gives the position in the table's index list, not the id, or -1. A tag outranks a name and a
// name outranks the id: once a tag or name is given, an index that fails it is passed over without
// looking at the id.
int findIndex(const Table &t, const char *name, const char *tag, uint16_t id) {
  std::string n = name ? name : "", g = tag ? tag : "";
  for (size_t i = 0; i < t.indexes.size(); ++i) {
    const IndexSpec &ix = t.indexes[i];
    if (!g.empty()) {
      if (equalNoCase(ix.tag, g) && (n.empty() || sameIndexName(ix.name, n))) return static_cast<int>(i);
      continue;
    }
    if (!n.empty()) {
      if (equalNoCase(ix.name, n) || (ix.tag.empty() && sameIndexName(ix.name, n)))
        return static_cast<int>(i);
      /* A secondary index may also be named by its first key field. */
      if (ix.fields.size() == 1 && !ix.primary && ix.fields[0] <= t.fields.size() &&
          equalNoCase(t.fields[ix.fields[0] - 1].name, n))
        return static_cast<int>(i);
      continue;
    }
    // Id 0 stands for the primary index, so another index that happens to have id 0 is not
    // returned for it.
    if (ix.id == id && (id != 0 || ix.primary)) return static_cast<int>(i);
  }
  return -1;
}

ENGRESULT mSwitchIndex(ENGCUR h, const char *name, const char *tag, uint16_t id, uint16_t keep, ENGCUR *out) {
  Cursor *c = cur(h);
  int ix = -1;
  // With no name, tag or id the table goes back to its primary index. If it has none, findIndex
  // gives -1, which means physical order and is not an error here.
  bool none = (!name || !*name) && (!tag || !*tag) && id == 0;
  if (!none) {
    ix = findIndex(*c->table, name, tag, id);
    if (ix < 0) return ENGERR_NOSUCHINDEX;
  } else {
    ix = findIndex(*c->table, nullptr, nullptr, 0); /* the primary index, if any */
  }
  c->indexNo = ix;
  // Starting from an empty specification matters for the case without an index: no fields is what
  // the other methods take as physical order.
  c->orderSpec = OrderSpec();
  if (ix >= 0) {
    const IndexSpec &s = c->table->indexes[ix];
    c->orderSpec.fields = s.fields;
    c->orderSpec.caseInsensitive = s.caseInsensitive;
    c->orderSpec.descending = s.descending;
  }
  // The range keys were made of the old index's fields and would be compared against the wrong
  // ones.
  c->hasLow = c->hasHigh = false;
  // On request the cursor stays on its record, with the key formed again for the new order. If the
  // record cannot be read, there is no place to keep and the cursor goes to the start.
  if (keep && c->pos == Pos::On) {
    Row row;
    bool deleted;
    if (readRow(c, c->posRecNo, row, deleted) == ENGERR_NONE)
      c->posKey = c->table->keyOf(c->orderSpec, row);
    else
      c->pos = Pos::Bof;
  } else {
    c->pos = Pos::Bof;
  }
  if (out) *out = h;
  return ENGERR_NONE;
}

} // namespace

void fillIndexInfo(const Table &t, int ix, INDEXINFO *info) {
  std::memset(info, 0, sizeof *info);
  // An index number out of range, as for a cursor in physical order, leaves the description all
  // zero. The copies below fill one byte less than each field, so the cleared memory also supplies
  // the terminators.
  if (ix < 0 || ix >= static_cast<int>(t.indexes.size())) return;
  const IndexSpec &s = t.indexes[ix];
  std::strncpy(info->name, s.name.c_str(), sizeof info->name - 1);
  std::strncpy(info->tagName, s.tag.c_str(), sizeof info->tagName - 1);
  bool dbase = t.driver && std::string(t.driver->name()) == ENG_DRV_DBASE;
  std::strncpy(info->format, dbase ? (s.tag.empty() ? "NDX" : "MDX") : (s.primary ? "PRIMARY" : "SECONDARY"),
               sizeof info->format - 1);
  info->indexId = s.id;
  info->primary = s.primary;
  info->unique = s.primary || s.unique;
  info->descending = s.descending;
  info->maintained = s.maintained;
  info->expIdx = s.expression.empty() ? 0 : 1;
  // The description has room for 16 key fields; further ones are left out of the list.
  info->fldsInKey = static_cast<uint16_t>(std::min<size_t>(s.fields.size(), 16));
  for (size_t i = 0; i < info->fldsInKey; ++i) info->keyFields[i] = s.fields[i];
  std::strncpy(info->keyExp, s.expression.c_str(), sizeof info->keyExp - 1);
  info->caseInsensitive = s.caseInsensitive;
  // Sums the bytes the key fields take in the record buffer. Key fields of 11 and 4 bytes give 15,
  // while the packed key read by keyFromArg also has one blank byte for each and takes 17.
  uint32_t len = 0;
  for (uint16_t f : s.fields)
    if (f >= 1 && f <= t.fields.size()) len += bufferLength(t.fields[f - 1]);
  info->keyLen = static_cast<uint16_t>(std::min<uint32_t>(len, 0xFFFF));
}

namespace {

ENGRESULT mGetIndexInfo(ENGCUR h, uint16_t n, INDEXINFO *info) {
  Cursor *c = cur(h);
  if (!info) return ENGERR_INVALIDPARAM;
  // Number 0 asks for the index in use, numbers from 1 for the table's indexes in their order.
  if (n == 0) {
    fillIndexInfo(*c->table, c->indexNo, info);
    return ENGERR_NONE;
  }
  if (n > c->table->indexes.size()) return ENGERR_NOSUCHINDEX;
  fillIndexInfo(*c->table, n - 1, info);
  return ENGERR_NONE;
}

/* Key buffer: per key field one blank byte and the field's buffer bytes. */
ENGRESULT keyFromArg(Cursor *c, uint16_t keySearch, const void *key, Row &out) {
  out.clear();
  const uint8_t *p = static_cast<const uint8_t *>(key);
  // With keySearch 0 the argument is a whole record buffer, and the key fields are picked out of
  // it. Otherwise it is the packed form, read field by field below.
  if (keySearch == 0) {
    Row row;
    bufferToRow(c, key, row);
    out = c->table->keyOf(c->orderSpec, row);
    return ENGERR_NONE;
  }
  for (uint16_t f : c->orderSpec.fields) {
    const FieldSpec &fs = c->fields[f - 1];
    Value v;
    // For key fields of 11 and 4 bytes the blank bytes are at offsets 0 and 12 and the values at 1
    // and 13. A blank field still takes its full width, so p moves on by the same amount either
    // way.
    bool blank = *p++ != 0;
    valueFromField(fs, p, v);
    if (blank) v = Value();
    out.push_back(v);
    p += bufferLength(fs);
  }
  return ENGERR_NONE;
}

ENGRESULT mExtractKey(ENGCUR h, const void *buf, void *key) {
  Cursor *c = cur(h);
  if (!buf || !key) return ENGERR_INVALIDPARAM;
  Row row;
  bufferToRow(c, buf, row);
  uint8_t *p = static_cast<uint8_t *>(key);
  for (uint16_t f : c->orderSpec.fields) {
    const FieldSpec &fs = c->fields[f - 1];
    const Value &v = row[f - 1];
    *p++ = v.blank ? 1 : 0;
    // Cleared first, so that blank fields and unused text bytes are zero and do not carry over old
    // memory. The caller's area must hold one byte plus the buffer length for each key field.
    std::memset(p, 0, bufferLength(fs));
    if (!v.blank) valueToField(fs, v, p);
    p += bufferLength(fs);
  }
  return ENGERR_NONE;
}

ENGRESULT mCmpKeys(ENGCUR h, const void *k1, const void *k2, uint16_t fields, uint16_t len, int16_t *result) {
  Cursor *c = cur(h);
  if (!k1 || !k2 || !result) return ENGERR_INVALIDPARAM;
  Row a, b;
  // Both arguments are in the packed form, as mExtractKey writes it; a record buffer is not
  // accepted here.
  keyFromArg(c, 1, k1, a);
  keyFromArg(c, 1, k2, b);
  int r = c->table->compareKeys(c->orderSpec, a, b, fields, len);
  *result = static_cast<int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
  return ENGERR_NONE;
}

// Leaves the cursor just before the found entry, so the following next reads it. With keys 10, 20,
// 30 and key 20, condition 0 stands on 10 and next gives 20; condition 1 stands on 20 and next
// gives 30.
ENGRESULT mSetToKey(ENGCUR h, uint16_t searchCond, uint16_t fields, uint16_t len, const void *key, uint16_t) {
  Cursor *c = cur(h);
  if (c->orderSpec.fields.empty()) return ENGERR_NOSUCHINDEX;
  if (!key) return ENGERR_INVALIDPARAM;
  Row k;
  keyFromArg(c, 0, key, k);
  if (FileOrder *fo = fileOrderOf(c)) return fileSetToKey(c, *fo, k, fields, len, searchCond == 1);
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  /* searchCond: 0 at or after the key, 1 after the key. */
  size_t i = seekBound(c, *v.order, k, fields, len, searchCond == 1);
  // No key qualifies: the cursor goes to the end and the call still succeeds, so the caller learns
  // it from the next step.
  if (i >= v.order->entries.size()) {
    c->pos = Pos::Eof;
    return ENGERR_NONE;
  }
  /* Stand just before entry i. */
  const OrderEntry &e = v.order->entries[i];
  c->pos = Pos::On;
  c->beforeCurrent = false;
  c->posKey = e.key;
  c->posRecNo = e.recNo;
  /* A position before e: move one back unless at the start of the range. */
  if (i <= v.lo)
    c->pos = Pos::Bof;
  else
    setOn(c, *v.order, i - 1);
  return ENGERR_NONE;
}

ENGRESULT mSetRange(ENGCUR h, uint16_t keySearch, uint16_t f1, uint16_t len1, const void *key1,
                    uint16_t incl1, uint16_t f2, uint16_t len2, const void *key2, uint16_t incl2) {
  Cursor *c = cur(h);
  // A null key leaves its side open. Two null keys remove the range, and that is allowed in
  // physical order as well; a bound needs key fields to compare.
  if (c->orderSpec.fields.empty() && (key1 || key2)) return ENGERR_NOSUCHINDEX;
  c->hasLow = key1 != nullptr;
  c->hasHigh = key2 != nullptr;
  if (key1) keyFromArg(c, keySearch, key1, c->lowKey);
  if (key2) keyFromArg(c, keySearch, key2, c->highKey);
  c->lowFields = f1;
  c->highFields = f2;
  c->lowLen = len1;
  c->highLen = len2;
  c->lowIncl = incl1 != 0;
  c->highIncl = incl2 != 0;
  // The new range starts before its first record, so a seek not yet carried out has lost its
  // meaning.
  c->seek.active = false;
  c->pos = Pos::Bof;
  return ENGERR_NONE;
}

ENGRESULT mGetSeqNo(ENGCUR h, uint32_t *out) {
  Cursor *c = cur(h);
  if (!out) return ENGERR_INVALIDPARAM;
  if (c->pos != Pos::On) return c->pos == Pos::Bof ? ENGERR_BOF : ENGERR_EOF;
  if (FileOrder *fo = fileOrderOf(c)) return fileSeqNo(c, *fo, *out);
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  bool exact;
  size_t i = locate(c, *v.order, exact);
  if (!exact) return ENGERR_RECDELETED;
  *out = static_cast<uint32_t>(seqOf(c, v, i));
  return ENGERR_NONE;
}

// Counts visible records from 1 at the start of the range, the numbering seqOf gives, and takes
// time in proportion to n. If the range has fewer, the result is ENGERR_EOF and the position is
// unchanged.
ENGRESULT mGotoSeqNo(ENGCUR h, uint32_t n) {
  Cursor *c = cur(h);
  if (FileOrder *fo = fileOrderOf(c)) return fileGotoSeqNo(c, *fo, n);
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  if (n == 0) return ENGERR_BOF;
  uint32_t k = 0;
  for (size_t i = v.lo; i < v.hi; ++i) {
    if (!visible(c, v.order->entries[i])) continue;
    if (++k == n) {
      setOn(c, *v.order, i);
      return ENGERR_NONE;
    }
  }
  return ENGERR_EOF;
}

// Counts what the cursor shows, after range, master link, filters and deleted marks, so it can be
// lower than the number of records in the table.
ENGRESULT mRecCount(ENGCUR h, uint32_t *out) {
  Cursor *c = cur(h);
  if (!out) return ENGERR_INVALIDPARAM;
  if (FileOrder *fo = fileOrderOf(c)) return fileRecCount(c, *fo, *out);
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  uint32_t n = 0;
  for (size_t i = v.lo; i < v.hi; ++i)
    if (visible(c, v.order->entries[i])) ++n;
  *out = n;
  return ENGERR_NONE;
}

ENGRESULT mGotoRecNo(ENGCUR h, uint32_t n) {
  Cursor *c = cur(h);
  // Without soft deletes fillRecProps gives the sequence number as record number, so the jump has
  // to go the same way.
  if (!c->table->file->softDeletes()) return mGotoSeqNo(h, n);
  Row row;
  bool deleted;
  ENGRESULT r = readRow(c, n, row, deleted);
  // A number without a record is reported as the end, as for a sequence number beyond the count.
  // The position is set only after all checks have passed.
  if (r) return r == ENGERR_RECDELETED ? ENGRESULT{ENGERR_EOF} : r;
  if (!passesFilters(c, row)) return ENGERR_EOF; /* not in the filtered view */
  c->pos = Pos::On;
  c->beforeCurrent = false;
  c->posRecNo = n;
  c->posKey = c->table->keyOf(c->orderSpec, row);
  return ENGERR_NONE;
}

ENGRESULT mGetRecNo(ENGCUR h, uint32_t *out) {
  Cursor *c = cur(h);
  if (!out) return ENGERR_INVALIDPARAM;
  if (!c->table->file->softDeletes()) return mGetSeqNo(h, out);
  if (c->pos != Pos::On) return c->pos == Pos::Bof ? ENGERR_BOF : ENGERR_EOF;
  *out = c->posRecNo;
  return ENGERR_NONE;
}

// The order matters: locks and links go first while the table is still there, then the final
// flush, then the table itself, and the registration last. A failed flush is reported, but the
// cursor is closed all the same.
ENGRESULT mClose(ENGCUR h) {
  Cursor *c = cur(h);
  for (uint32_t recNo : c->lockedRecs) unlockRecord(*c->table, recNo, c->session);
  c->lockedRecs.clear();
  c->lockedRecNo = 0;
  // Details lose their master pointer, so none of them follows a closed cursor. From then on
  // view() no longer limits them to a master's key.
  for (Cursor *d : c->details) d->master = nullptr;
  if (c->master) c->master->details.erase(c);
  /* The file keeps a filtered order while some cursor holds its filter. */
  c->filters.clear();
  c->filtered = false;
  c->sqlFilter.reset();
  /* The last cursor of a table commits a job's batch and makes the file's
   * pending writes durable (a text file is written once, here); the close
   * reports when that fails. */
  ENGRESULT result = ENGERR_NONE;
  if (c->table && c->table->users == 1 && c->table->file) {
    result = c->table->commitJob();
    // The flush runs even if the commit failed, and the first of the two errors is the one
    // returned.
    if (ENGRESULT r = c->table->file->flush(); r && !result) result = r;
  }
  releaseTable(c->table);
  c->table.reset();
  /* The record stays (stale handles read its cleared self); its contents go. */
  std::vector<FieldSpec>().swap(c->fields);
  // Swapping with an empty vector gives the memory back, which clear() need not do; that counts
  // here because the cursor record itself remains.
  std::vector<FieldSlot>().swap(c->slots);
  c->blobs.clear();
  c->bufRec.clear();
  c->notifies.clear();
  c->details.clear();
  Row().swap(c->posKey);
  Row().swap(c->savedKey);
  Row().swap(c->lowKey);
  Row().swap(c->highKey);
  c->window = OrderWindow();
  unregisterCursor(c);
  return result;
}

ENGRESULT mGetField(ENGCUR h, uint16_t field, const void *buf, void *value, uint16_t *blank) {
  Cursor *c = cur(h);
  if (!buf || field < 1 || field > c->fields.size()) return ENGERR_INVALIDPARAM;
  const FieldSlot &s = c->slots[field - 1];
  const uint8_t *b = static_cast<const uint8_t *>(buf);
  bool isBlank = c->isList ? false : b[s.nullOffset] != 0;
  if (blank) *blank = isBlank ? 1 : 0;
  if (value) {
    // A blank field is delivered as zero bytes, so value is written over its full length in both
    // cases and needs room for s.length bytes.
    if (isBlank)
      std::memset(value, 0, s.length);
    else
      std::memcpy(value, b + s.offset, s.length);
  }
  return ENGERR_NONE;
}

ENGRESULT mPutField(ENGCUR h, uint16_t field, void *buf, const void *value) {
  Cursor *c = cur(h);
  if (!buf || field < 1 || field > c->fields.size()) return ENGERR_INVALIDPARAM;
  const FieldSpec &f = c->fields[field - 1];
  const FieldSlot &s = c->slots[field - 1];
  uint8_t *b = static_cast<uint8_t *>(buf);
  // A null value sets the field blank. For a blob an empty, changed state is recorded as well, so
  // that the post clears the stored value and does not take it over from the record.
  if (!value) {
    std::memset(b + s.offset, 0, s.length);
    if (!c->isList) b[s.nullOffset] = 1;
    if (f.type == ENG_FLD_BLOB) {
      BlobState &st = c->blobs[{buf, field}];
      st.data.clear();
      st.dirty = true;
    }
    return ENGERR_NONE;
  }
  if (f.type == ENG_FLD_ZSTRING) {
    const char *t = static_cast<const char *>(value);
    // Looks at no more than one byte beyond the limit. With size 10, a text of 10 characters
    // passes and one of 11 is refused before the buffer is changed.
    size_t n = strnlen(t, f.size + 1u);
    if (n > f.size) return ENGERR_INVALIDPARAM;
    std::memset(b + s.offset, 0, s.length);
    std::memcpy(b + s.offset, t, n);
  } else if (f.type == ENG_FLD_BLOB) {
    return ENGERR_NOTSUPPORTED; /* blob values go through the blob entries */
  } else {
    std::memcpy(b + s.offset, value, s.length);
  }
  // Reached only after the value was stored, so a refused value leaves the field's blank state as
  // it was.
  if (!c->isList) b[s.nullOffset] = 0;
  return ENGERR_NONE;
}

ENGRESULT mReadMemoInRec(ENGCUR h, uint16_t field, const void *buf, void *out) {
  Cursor *c = cur(h);
  if (!buf || !out || field < 1 || field > c->fields.size()) return ENGERR_INVALIDPARAM;
  const FieldSpec &f = c->fields[field - 1];
  if (f.type != ENG_FLD_BLOB) return ENGERR_INVALIDFIELDTYPE;
  const FieldSlot &s = c->slots[field - 1];
  const uint8_t *b = static_cast<const uint8_t *>(buf);
  uint32_t total = 0;
  // In the record buffer the first f.size bytes of a blob are followed by its total length in four
  // bytes, copied out because the place need not be aligned.
  std::memcpy(&total, b + s.offset + f.size, 4);
  uint32_t n = std::min<uint32_t>(total, f.size);
  std::memcpy(out, b + s.offset, n);
  static_cast<char *>(out)[n] = 0;
  // A longer blob still delivers its beginning. With size 20 and a total of 50, 20 bytes and a
  // zero are written and ENGERR_BUFFTOOSMALL tells the caller to use the blob methods. The output
  // needs f.size + 1 bytes.
  return total > f.size ? ENGERR_BUFFTOOSMALL : ENGERR_NONE;
}

ENGRESULT mCheckField(ENGCUR h, uint16_t field, const void *value, uint16_t *ok) {
  Cursor *c = cur(h);
  if (field < 1 || field > c->fields.size()) return ENGERR_INVALIDPARAM;
  if (ok) *ok = 1;
  // Null stands for blank, which this check accepts for every field type.
  if (!value) return ENGERR_NONE;
  const FieldSpec &f = c->fields[field - 1];
  bool good = true;
  if (f.type == ENG_FLD_ZSTRING) {
    good = strnlen(static_cast<const char *>(value), f.size + 1u) <= f.size;
  } else if (f.type == ENG_FLD_DATE) {
    ENGDATE d;
    std::memcpy(&d, value, 4);
    int y, m, dd;
    good = ymdFromDate(d, y, m, dd);
  } else if (f.type == ENG_FLD_TIME) {
    uint32_t t;
    std::memcpy(&t, value, 4);
    // 86400000 is 24 x 60 x 60 x 1000, the milliseconds of a day, so the last valid time is
    // 86399999.
    good = t < 86400000u;
  }
  if (ok) *ok = good ? 1 : 0;
  return good ? ENGERR_NONE : ENGERR_INVALIDPARAM;
}

ENGRESULT mIsRecLocked(ENGCUR h, uint16_t *locked) {
  Cursor *c = cur(h);
  if (!locked) return ENGERR_INVALIDPARAM;
  *locked = 0;
  if (c->pos != Pos::On) return ENGERR_NONE;
  // Looks the record up in the table's locks, so a lock taken through another cursor of the same
  // session counts too, and a foreign one does not.
  auto it = c->table->recordLocks.find(c->posRecNo);
  *locked = it != c->table->recordLocks.end() && it->second == c->session ? 1 : 0;
  return ENGERR_NONE;
}

/* Visible records in [from, to) of the view, counted up to `cap`. */
uint16_t countVisible(const Cursor *c, const View &v, size_t from, size_t to, uint16_t cap) {
  // Stops as soon as the cap is reached, so a small window costs little in a large table.
  uint16_t n = 0;
  for (size_t k = from; k < to && n < cap; ++k)
    if (visible(c, v.order->entries[k])) ++n;
  return n;
}

/* The row window around the position: each count is lowered to the rows the
 * cursor really has before and after it (inside its range and its master's
 * records), so a window near an end of the table can be shifted by the
 * caller.  Between records, the record a next would read counts as after. */
ENGRESULT mSetRowWindow(ENGCUR h, uint16_t *before, uint16_t *after) {
  // A null pointer keeps the stored count as the wish. On the third of five visible rows, a wish
  // of 4 and 4 becomes 2 and 2. Stored and returned counts are the lowered ones.
  Cursor *c = cur(h);
  uint16_t b = before ? *before : c->rowsBefore;
  uint16_t a = after ? *after : c->rowsAfter;
  if (FileOrder *fo = fileOrderOf(c)) {
    if (ENGRESULT r = fileRowWindow(c, *fo, b, a)) return r;
    c->rowsBefore = b;
    c->rowsAfter = a;
    if (before) *before = b;
    if (after) *after = a;
    return ENGERR_NONE;
  }
  View v;
  ENGRESULT r = view(c, v);
  if (r) return r;
  size_t lo = v.lo, hi = std::max(v.lo, v.hi);
  if (c->pos == Pos::Bof) {
    b = 0;
    a = countVisible(c, v, lo, hi, a);
  } else if (c->pos == Pos::Eof) {
    b = countVisible(c, v, lo, hi, b);
    a = 0;
  } else {
    bool exact;
    // The position can lie outside the range; it is then treated as standing at the nearer edge.
    size_t i = std::clamp(locate(c, *v.order, exact), lo, hi);
    // At the upper edge there is no current row inside the range to leave out, so counting starts
    // at i and not behind it.
    if (exact && i >= hi) exact = false;
    b = countVisible(c, v, lo, i, b);
    a = countVisible(c, v, exact ? i + 1 : i, hi, a);
  }
  c->rowsBefore = b;
  c->rowsAfter = a;
  if (before) *before = b;
  if (after) *after = a;
  return ENGERR_NONE;
}

ENGRESULT mGetRowWindow(ENGCUR h, uint16_t, uint16_t *before, uint16_t *after) {
  Cursor *c = cur(h);
  if (before) *before = c->rowsBefore;
  if (after) *after = c->rowsAfter;
  return ENGERR_NONE;
}

ENGRESULT mBeginRefresh(ENGCUR h, uint16_t, void *) {
  Cursor *c = cur(h);
  // There is room for one saved position: a second begin before the end replaces the first.
  c->savedValid = true;
  c->savedPos = c->pos;
  c->savedKey = c->posKey;
  c->savedRecNo = c->posRecNo;
  return ENGERR_NONE;
}

ENGRESULT mEndRefresh(ENGCUR h, void *buf) {
  Cursor *c = cur(h);
  if (!c->savedValid) return ENGERR_NOTINSTATE;
  // Cleared at once, so each saved position is used one time, even if the record turns out to have
  // gone.
  c->savedValid = false;
  c->pos = c->savedPos;
  c->beforeCurrent = false;
  c->posKey = c->savedKey;
  c->posRecNo = c->savedRecNo;
  if (c->pos != Pos::On) return ENGERR_NONE;
  /* The record may have gone meanwhile. */
  Row row;
  bool deleted;
  ENGRESULT r = readRow(c, c->posRecNo, row, deleted);
  if (r) return ENGERR_RECDELETED;
  // The record may have been changed during the refresh; the position takes the key it has now,
  // not the saved one.
  c->posKey = c->table->keyOf(c->orderSpec, row);
  if (buf) {
    rowToBuffer(c, row, buf);
    c->bufRec[buf] = c->posRecNo;
  }
  return ENGERR_NONE;
}

ENGRESULT mRefresh(ENGCUR h) {
  Cursor *c = cur(h);
  // A stamp of all ones marks each order as out of date, so the next use does not rely on what it
  // holds.
  for (auto &o : c->table->orders) o->stamp = ~0ull;
  ++c->table->localWrites;
  checkNotify(c);
  return ENGERR_NONE;
}

ENGRESULT mCursorLd(ENGCUR h, ENGLD *out) {
  if (!out) return ENGERR_INVALIDPARAM;
  *out = cur(h)->table->ld;
  return ENGERR_NONE;
}

ENGRESULT mSetProperty(ENGCUR h, uint32_t prop, uint32_t value) {
  Cursor *c = cur(h);
  if (prop == ENG_PROP_SOFTDELETEON) {
    // Showing deleted records makes sense only where the file keeps them; other tables refuse the
    // property.
    if (!c->table->file->softDeletes()) return ENGERR_NOTSUPPORTED;
    c->showDeleted = value != 0;
    return ENGERR_NONE;
  }
  if (prop == ENG_PROP_XLTMODE) {
    c->xltMode = static_cast<uint16_t>(value);
    return ENGERR_NONE;
  }
  /* Properties of text files belong to the text driver. */
  if (c->table->driver && std::string(c->table->driver->name()) == ENG_DRV_ASCII)
    return text::set_text_property(c->table->file.get(), prop, value);
  return ENGERR_NOTSUPPORTED;
}

/* ---- blobs ------------------------------------------------------------ */

ENGRESULT blobField(Cursor *c, void *buf, uint16_t field) {
  if (!buf || field < 1 || field > c->fields.size()) return ENGERR_INVALIDPARAM;
  if (c->fields[field - 1].type != ENG_FLD_BLOB) return ENGERR_INVALIDFIELDTYPE;
  return ENGERR_NONE;
}

ENGRESULT mOpenBlob(ENGCUR h, void *buf, uint16_t field, uint16_t mode) {
  Cursor *c = cur(h);
  ENGRESULT r = blobField(c, buf, field);
  if (r) return r;
  auto key = std::make_pair(static_cast<const void *>(buf), field);
  auto it = c->blobs.find(key);
  // The mode 0xFFFF marks a state that was closed but still holds unposted data. Such a blob may
  // be opened again; one that is still open may not.
  if (it != c->blobs.end() && it->second.mode != 0xFFFF) return ENGERR_BLOBOPENED;
  BlobState st;
  // Reopening continues with the data written through this buffer. Reading the record again would
  // lose those changes before the post.
  if (it != c->blobs.end() && it->second.dirty)
    st = it->second; /* written, not yet posted */
  else {
    auto rec = c->bufRec.find(buf);
    const uint8_t *b = static_cast<const uint8_t *>(buf);
    // Without a source record, or with the field blank, the blob opens empty; this is how the
    // first value of a new record is written.
    if (rec != c->bufRec.end() && !b[c->slots[field - 1].nullOffset]) {
      r = c->table->file->readBlob(rec->second, field, st.data);
      if (r) return r == ENGERR_RECNOTFOUND ? ENGRESULT{ENGERR_RECDELETED} : r;
    }
  }
  st.mode = mode;
  c->blobs[key] = st;
  return ENGERR_NONE;
}

// Gives null both for a blob never opened and for one closed with its data waiting. The pointer is
// good until the entry is erased from the map.
BlobState *openBlob(Cursor *c, void *buf, uint16_t field) {
  auto it = c->blobs.find({buf, field});
  return it == c->blobs.end() || it->second.mode == 0xFFFF ? nullptr : &it->second;
}

ENGRESULT mBlobSize(ENGCUR h, void *buf, uint16_t field, uint32_t *size) {
  Cursor *c = cur(h);
  BlobState *b = openBlob(c, buf, field);
  if (!b) return ENGERR_NOTINSTATE;
  if (size) *size = static_cast<uint32_t>(b->data.size());
  return ENGERR_NONE;
}

ENGRESULT mReadBlob(ENGCUR h, void *buf, uint16_t field, uint32_t start, uint32_t count, void *dst,
                    uint32_t *got) {
  Cursor *c = cur(h);
  BlobState *b = openBlob(c, buf, field);
  if (got) *got = 0;
  if (!b) return ENGERR_NOTINSTATE;
  if (!dst && count) return ENGERR_INVALIDPARAM;
  if (start >= b->data.size()) return count ? ENGERR_ENDOFBLOB : ENGERR_NONE;
  // Reads are cut at the end of the data. From a blob of 10 bytes, start 8 and count 5 give 2
  // bytes and success; a read that starts at or past the end gives ENGERR_ENDOFBLOB.
  uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(b->data.size() - start));
  std::memcpy(dst, b->data.data() + start, n);
  if (got) *got = n;
  return ENGERR_NONE;
}

ENGRESULT mWriteBlob(ENGCUR h, void *buf, uint16_t field, uint32_t start, uint32_t count, const void *src) {
  Cursor *c = cur(h);
  BlobState *b = openBlob(c, buf, field);
  if (!b) return ENGERR_NOTINSTATE;
  if (b->mode == ENG_OPEN_READONLY || c->readOnly) return ENGERR_NOTSUFFRIGHTS;
  if (!src && count) return ENGERR_INVALIDPARAM;
  // A gap before the start is filled with zeros. Writing 2 bytes at 5 into 3 bytes of data grows
  // it to 5 and then to 7. The change stays in memory until the record is posted.
  if (start > b->data.size()) b->data.resize(start, '\0');
  if (b->data.size() < static_cast<size_t>(start) + count) b->data.resize(static_cast<size_t>(start) + count);
  if (count) std::memcpy(&b->data[start], src, count);
  b->dirty = true;
  uint8_t *p = static_cast<uint8_t *>(buf);
  // Keeps the record buffer in step, so that mGetField shows the field as set before the post.
  p[c->slots[field - 1].nullOffset] = b->data.empty() ? 1 : 0;
  return ENGERR_NONE;
}

ENGRESULT mTruncBlob(ENGCUR h, void *buf, uint16_t field, uint32_t length) {
  Cursor *c = cur(h);
  BlobState *b = openBlob(c, buf, field);
  if (!b) return ENGERR_NOTINSTATE;
  if (b->mode == ENG_OPEN_READONLY || c->readOnly) return ENGERR_NOTSUFFRIGHTS;
  // Shortens only; a length at or beyond the present size leaves the data alone, yet the blob is
  // still marked changed.
  if (length < b->data.size()) b->data.resize(length);
  b->dirty = true;
  return ENGERR_NONE;
}

ENGRESULT mCloseBlob(ENGCUR h, void *buf, uint16_t field) {
  Cursor *c = cur(h);
  for (auto it = c->blobs.begin(); it != c->blobs.end();) {
    // Field 0 closes every blob of the buffer.
    bool match = it->first.first == buf && (field == 0 || it->first.second == field);
    if (!match) {
      ++it;
      continue;
    }
    // Changed data outlives the close and goes with the next insert or modify from this buffer. It
    // is dropped when the buffer is blanked or filled with another record.
    if (it->second.dirty) {
      it->second.mode = 0xFFFF; /* closed; its data waits for the post */
      ++it;
    } else {
      it = c->blobs.erase(it);
    }
  }
  return ENGERR_NONE;
}

/* Record-lock step: releases the cursor's lock of the record it stands on
 * (a cancelled edit, a record shown after its delete, a record reached by a
 * locking move whose edit could not be posted).  Nothing to release is no
 * fault: the word does not change what is released. */
ENGRESULT mLockStep(ENGCUR h, uint16_t) {
  Cursor *c = cur(h);
  if (c->pos == Pos::On) dropLock(c, c->posRecNo);
  return ENGERR_NONE;
}

/* End-of-edit step: every post is written through at once, so the step only
 * makes the table's changes durable and visible to other processes (the
 * cursor properties say so: noEndEditStep).  Locks stay as they are. */
ENGRESULT mEndEdit(ENGCUR h, uint16_t) {
  Cursor *c = cur(h);
  if (!c->table || !c->table->file) return ENGERR_NONE;
  /* Inside a write group the group's commit makes the posts durable. */
  if (c->table->writeGroups > 0 && !c->table->exclusiveOwner) return ENGERR_NONE;
  // The commit comes before the flush, so that the flush also covers what the job's batch wrote;
  // if the commit fails, the flush is not tried.
  if (ENGRESULT r = c->table->commitJob()) return r;
  return c->table->file->flush();
}

ENGRESULT mGetPosState(ENGCUR h) {
  Cursor *c = cur(h);
  // Asked first, because a cursor just before its record also has the position On and would
  // otherwise answer as standing on it.
  if (c->pos == Pos::On && c->beforeCurrent) return ENGERR_POSSTATE;
  return c->pos == Pos::Bof ? ENGERR_BOF : c->pos == Pos::Eof ? ENGERR_EOF : ENGERR_NONE;
}

/* Sets the position state: 0 on the record, ENGERR_BOF / ENGERR_EOF the two
 * ends, ENGERR_POSSTATE just before the current record (a refresh pass that
 * starts at the top row of its window then reads that row with its first
 * next).  ENGERR_POSSTATE off a record changes nothing. */
ENGRESULT mSetPosState(ENGCUR h, uint16_t state) {
  Cursor *c = cur(h);
  switch (state) {
  case ENGERR_NONE: c->beforeCurrent = false; return ENGERR_NONE;
  case ENGERR_BOF: return mToStart(h);
  case ENGERR_EOF: return mToEnd(h);
  case ENGERR_POSSTATE:
    if (c->pos == Pos::On) c->beforeCurrent = true;
    return ENGERR_NONE;
  default: return ENGERR_INVALIDPARAM;
  }
}

ENGRESULT mSetFieldLayout(ENGCUR h, uint16_t count, const FLDDESC *descs) {
  Cursor *c = cur(h);
  std::vector<FieldSpec> layout;
  if (count && !descs) return ENGERR_INVALIDPARAM;
  for (uint16_t i = 0; i < count; ++i) {
    FieldSpec f;
    // The name field may be filled to its last byte without a terminator, so the length is limited
    // by the array's size.
    f.name.assign(descs[i].name, strnlen(descs[i].name, sizeof descs[i].name));
    f.type = descs[i].type;
    f.subType = descs[i].subType;
    f.size = descs[i].units1;
    f.decimals = descs[i].units2;
    /* A text layout names each field's width in characters and its column
     * in the line where the record buffer has its length and offset. */
    f.physType = descs[i].type;
    f.physSize = descs[i].length;
    f.offset = descs[i].offset;
    layout.push_back(f);
  }
  // The size is checked before the file is given the layout, so a record that would be too long
  // leaves table and cursor unchanged.
  if (recordBytes(layout, c->isList) > kMaxRecordBytes) return ENGERR_TOOMANYFIELDS;
  ENGRESULT r = c->table->file->setLayout(layout);
  if (r) return r;
  // The fields are taken back from the file and not from the request, so table and cursor describe
  // what the file really uses.
  c->table->fields = c->table->file->fields();
  // Rows and keys held in the orders were read with the old layout and must not be used any more.
  for (auto &o : c->table->orders) o->stamp = ~0ull;
  ++c->table->localWrites;
  c->fields = c->table->fields;
  if (ENGRESULT lr = computeLayout(c)) return lr;
  ++c->table->restructVersion;
  // The old position's key belongs to the former fields, so the cursor starts over.
  c->pos = Pos::Bof;
  return ENGERR_NONE;
}

ENGRESULT mNotOffered0(ENGCUR) { return ENGERR_NOTSUPPORTED; }
ENGRESULT mFieldLayoutOp(ENGCUR, uint16_t, const FLDDESC *, uint16_t, uint16_t) {
  return ENGERR_NOTSUPPORTED;
}
ENGRESULT mBlobOp(ENGCUR, void *, uint16_t, uint16_t, uint16_t) { return ENGERR_NOTSUPPORTED; }

// Declared ahead because makeBase takes their addresses, while their bodies stand below the
// helpers they call.
ENGRESULT mGetPropsStub(ENGCUR h, CURPROPS *p);
ENGRESULT mGetFieldDescs(ENGCUR h, FLDDESC *d);

/* Every method of the base table runs under the engine's mutex.  Layers
 * of other libraries (the coedit and refresh layers) call the slots of the
 * cursor below them directly, outside any engine entry; without the mutex
 * such a call would run beside the engine's thread that ends idle read
 * transactions and settles pending seeks of every cursor of the process. */
template <auto F> struct Locked;
// Derives the parameters from the method itself, so fn has the same signature and can stand in a
// slot without any context of its own.
template <class... A, ENGRESULT (*F)(ENGCUR, A...)> struct Locked<F> {
  static ENGRESULT fn(ENGCUR h, A... a) {
    // The mutex is recursive because an engine entry that already holds it reaches the same slots
    // on the same thread.
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return F(h, a...);
  }
};

/* A method that first settles a pending seek (settlePosition): every one
 * that reads or moves the position.  Left as they are: the next step (which
 * takes the record a seek found), the seek, the moves to the ends and a new
 * range (which drop it), and the methods on record buffers, properties and
 * index descriptions only. */
template <auto F> struct Settled;
template <class... A, ENGRESULT (*F)(ENGCUR, A...)> struct Settled<F> {
  static ENGRESULT fn(ENGCUR h, A... a) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    // Runs under the same lock as the method, so no other thread can move the cursor in between.
    // If settling fails, the method is not called and the seek's error is returned.
    if (ENGRESULT r = settlePosition(cur(h))) return r;
    return F(h, a...);
  }
};

ENGMETHODTABLE makeBase() {
  ENGMETHODTABLE t{};
  // The cast erases the signature, so the compiler cannot check a slot against its method. Each
  // function has to match the type its callers cast that slot back to. Slots not set here stay
  // null.
  auto set = [&](int slot, auto fn) { t.slot[slot] = reinterpret_cast<ENGMETHOD>(fn); };
  set(ENGSLOT_GETPROPS, &Locked<&mGetPropsStub>::fn);
  set(ENGSLOT_GETFIELDDESCS, &Locked<&mGetFieldDescs>::fn);
  set(ENGSLOT_NEXT, &Locked<&mNext>::fn);
  set(ENGSLOT_PRIOR, &Settled<&mPrior>::fn);
  set(ENGSLOT_READ, &Settled<&mRead>::fn);
  set(ENGSLOT_MOVEBY, &Settled<&mMoveBy>::fn);
  set(ENGSLOT_BLANK, &Locked<&mBlank>::fn);
  set(ENGSLOT_INSERT, &Settled<&mInsert>::fn);
  set(ENGSLOT_DELETE, &Settled<&mDelete>::fn);
  set(ENGSLOT_MODIFY, &Settled<&mModify>::fn);
  set(ENGSLOT_TOSTART, &Locked<&mToStart>::fn);
  set(ENGSLOT_TOEND, &Locked<&mToEnd>::fn);
  set(ENGSLOT_TOCURSOR, &Settled<&mToCursor>::fn);
  set(ENGSLOT_GETBOOKMARK, &Settled<&mGetBookmark>::fn);
  set(ENGSLOT_GOTOBOOKMARK, &Settled<&mGotoBookmark>::fn);
  set(ENGSLOT_CMPBOOKMARKS, &Settled<&mCmpBookmarks>::fn);
  set(ENGSLOT_CLONE, &Settled<&mClone>::fn);
  set(ENGSLOT_SWITCHINDEX, &Settled<&mSwitchIndex>::fn);
  set(ENGSLOT_GETINDEXINFO, &Locked<&mGetIndexInfo>::fn);
  set(ENGSLOT_SETTOKEY, &Locked<&mSetToKey>::fn);
  set(ENGSLOT_EXTRACTKEY, &Locked<&mExtractKey>::fn);
  set(ENGSLOT_SETRANGE, &Locked<&mSetRange>::fn);
  set(ENGSLOT_GETSEQNO, &Settled<&mGetSeqNo>::fn);
  set(ENGSLOT_GOTOSEQNO, &Settled<&mGotoSeqNo>::fn);
  set(ENGSLOT_RECCOUNT, &Settled<&mRecCount>::fn);
  set(ENGSLOT_CLOSE, &Locked<&mClose>::fn);
  set(ENGSLOT_GETFIELD, &Locked<&mGetField>::fn);
  set(ENGSLOT_PUTFIELD, &Locked<&mPutField>::fn);
  set(ENGSLOT_READMEMOINREC, &Settled<&mReadMemoInRec>::fn);
  set(ENGSLOT_CHECKFIELD, &Locked<&mCheckField>::fn);
  set(ENGSLOT_UNDELETE, &Settled<&mUndelete>::fn);
  set(ENGSLOT_ISRECLOCKED, &Settled<&mIsRecLocked>::fn);
  set(ENGSLOT_SETROWWINDOW, &Settled<&mSetRowWindow>::fn);
  set(ENGSLOT_BEGINREFRESH, &Settled<&mBeginRefresh>::fn);
  set(ENGSLOT_ENDREFRESH, &Settled<&mEndRefresh>::fn);
  set(ENGSLOT_GETROWWINDOW, &Settled<&mGetRowWindow>::fn);
  set(ENGSLOT_REFRESH, &Settled<&mRefresh>::fn);
  set(ENGSLOT_CURSORLD, &Locked<&mCursorLd>::fn);
  set(ENGSLOT_SETPROPERTY, &Settled<&mSetProperty>::fn);
  set(ENGSLOT_OPENBLOB, &Settled<&mOpenBlob>::fn);
  set(ENGSLOT_BLOBSIZE, &Settled<&mBlobSize>::fn);
  set(ENGSLOT_READBLOB, &Settled<&mReadBlob>::fn);
  set(ENGSLOT_WRITEBLOB, &Settled<&mWriteBlob>::fn);
  set(ENGSLOT_TRUNCBLOB, &Settled<&mTruncBlob>::fn);
  set(ENGSLOT_CLOSEBLOB, &Settled<&mCloseBlob>::fn);
  set(ENGSLOT_GOTORECNO, &Settled<&mGotoRecNo>::fn);
  set(ENGSLOT_GETRECNO, &Settled<&mGetRecNo>::fn);
  set(ENGSLOT_LOCKSTEP, &Settled<&mLockStep>::fn);
  set(ENGSLOT_ENDEDIT, &Settled<&mEndEdit>::fn);
  set(ENGSLOT_BLOBOP, &Locked<&mBlobOp>::fn);
  set(ENGSLOT_SETPOSSTATE, &Settled<&mSetPosState>::fn);
  set(ENGSLOT_GETPOSSTATE, &Settled<&mGetPosState>::fn);
  set(ENGSLOT_CMPKEYS, &Locked<&mCmpKeys>::fn);
  set(ENGSLOT_SETFIELDLAYOUT, &Settled<&mSetFieldLayout>::fn);
  set(ENGSLOT_RECORDOP, &Locked<&mNotOffered0>::fn);
  set(ENGSLOT_FIELDLAYOUTOP, &Locked<&mFieldLayoutOp>::fn);
  return t;
}

void noteOwnWrite(Cursor *c) {
  // Counts the write and then marks the table seen for this session, in that order, so the mark
  // includes the session's own change.
  ++c->table->localWrites;
  markSeen(c->table.get(), c->session);
}

} // namespace

/* CURPROPS of a cursor. */
void fillCurProps(Cursor *c, CURPROPS *p) {
  std::memset(p, 0, sizeof *p);
  Table &t = *c->table;
  std::string base = t.path;
  // Paths use "/" inside the engine; just the part after the last one is reported as the table
  // name.
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::strncpy(p->tableName, ansiName(base).c_str(), sizeof p->tableName - 1);
  std::strncpy(p->driverType, t.driver ? t.driver->name() : "", sizeof p->driverType - 1);
  p->fieldCount = static_cast<uint16_t>(c->fields.size());
  for (const IndexSpec &ix : t.indexes)
    if (ix.primary) p->keyFieldCount = static_cast<uint16_t>(ix.fields.size());
  p->recordSize = c->recordSize;
  p->indexCount = static_cast<uint16_t>(t.indexes.size());
  p->vchkCount = static_cast<uint16_t>(tableChecks(t).size());
  // The size of the Bookmark struct, which the assertion beside it holds at 16.
  p->bookmarkSize = 16;
  p->stableBookmarks = 1;
  p->openMode = c->readOnly ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE;
  p->shareMode = c->exclusive ? ENG_SHARE_EXCLUSIVE : ENG_SHARE_SHARED;
  p->indexed = c->indexNo >= 0 ? 1 : 0;
  bool native = t.driver && std::string(t.driver->name()) == ENG_DRV_NATIVE;
  p->seqNums = native ? 1 : 0;
  p->softDeletes = t.file && t.file->softDeletes() ? 1 : 0;
  p->deletedOn = c->showDeleted ? 1 : 0;
  p->refRange = c->hasLow || c->hasHigh ? 1 : 0;
  p->xltMode = c->xltMode;
  p->restructVersion = structureVersion(t);
  for (const FieldSpec &f : c->fields)
    if (f.type == ENG_FLD_BLOB) ++p->blobCount;
  p->rightsLevel = c->readOnly ? 3 : 15;
  p->tableLevel = t.file ? t.file->level() : 0;
  copyName(p->ldName, sizeof p->ldName, t.ld ? t.ld->name : "");
  /* Posts are written through at once, except into a job's private table,
   * whose batch the end-of-edit step commits. */
  p->noEndEditStep = c->table && c->table->exclusiveOwner > 0 ? 0 : 1;
  p->tableType = c->isList                                                      ? ENG_TT_LIST
                 : native                                                       ? ENG_TT_NATIVE
                 : (t.driver && std::string(t.driver->name()) == ENG_DRV_DBASE) ? ENG_TT_DBASE
                                                                                : ENG_TT_ASCII;
}

void fillFieldDescs(Cursor *c, FLDDESC *d) {
  // The caller's array must have one element for each field of the cursor.
  for (size_t i = 0; i < c->fields.size(); ++i) {
    const FieldSpec &f = c->fields[i];
    FLDDESC &x = d[i];
    std::memset(&x, 0, sizeof x);
    x.fieldNum = static_cast<uint16_t>(i + 1);
    std::strncpy(x.name, f.name.c_str(), sizeof x.name - 1);
    x.type = f.type;
    x.subType = f.subType;
    x.units1 = f.size;
    x.units2 = f.decimals;
    // Offsets and lengths come from the cursor's slots, so they describe the record buffer and not
    // the file.
    x.offset = c->slots[i].offset;
    x.length = c->slots[i].length;
    x.nullOffset = c->slots[i].nullOffset;
    x.rights = c->readOnly ? 1 : 0;
    x.validity = fieldHasChecks(*c->table, x.fieldNum) ? 1 : 0;
    // With translation switched off the caller gets the driver's physical description. If the
    // driver cannot give one, the logical description filled in above remains.
    if (c->xltMode == ENG_XLT_NONE && c->table->driver) {
      FLDDESC phys;
      if (c->table->driver->toPhysical(x, phys) == ENGERR_NONE) x = phys;
    }
  }
}

namespace {
ENGRESULT mGetPropsStub(ENGCUR h, CURPROPS *p) {
  if (!p) return ENGERR_INVALIDPARAM;
  fillCurProps(cur(h), p);
  return ENGERR_NONE;
}
ENGRESULT mGetFieldDescs(ENGCUR h, FLDDESC *d) {
  if (!d) return ENGERR_INVALIDPARAM;
  fillFieldDescs(cur(h), d);
  return ENGERR_NONE;
}
} // namespace

const ENGMETHODTABLE *baseMethods() {
  // Built at the first call and shared by all later ones; the language makes the first
  // construction of a local static safe between threads.
  static const ENGMETHODTABLE t = makeBase();
  return &t;
}

} // namespace kavro
