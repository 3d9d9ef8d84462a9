// Random sequences of edits, inserts, posts, moves, undos, deletes and
// refresh passes through a coedit layer with a refresh layer on top, while
// a second session changes the same table, checked step by step against a
// small reference model of the table, the position, the pending image, the
// one-level undo and the row window.
#include "coedtest.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

using namespace coedtest;

namespace {

enum class At { Bof, On, Eof };
struct Pos {
  At at = At::Bof;
  int32_t key = 0; // with On: the record's key (the record may be gone)
};

enum class Last { None, EditPosted, Inserted, Deleted };

struct Model {
  std::map<int32_t, std::string> table;
  Pos pos;
  uint16_t mode = COED_MODE_BROWSE;
  int32_t imageKey = 0;
  std::string imageName;
  Pos insertAt; // where the cursor stood when a pending insert began
  Pos insertBm; // where the layer's pending bookmark was taken (the row the insert shows before)
  Last last = Last::None;
  int32_t lastKey = 0;
  std::string lastBefore, lastName;    // before image and posted (or deleted) name
  int before = 3, after = 4, size = 7; // the refresh window

  // Moves the window by delta rows; one pushed past an end is pinned there
  // and fitted to the rows the table has.
  void shift(int delta) {
    before += delta;
    after -= delta;
    if (before < 0) {
      before = 0;
      after = size;
      reapply();
    } else if (after < 0) {
      before = size;
      after = 0;
      reapply();
    }
  }
  // What the cursor below the refresh layer grants of a window b/a: each
  // count limited by the records before and after the engine's position
  // (between records, the record a next reads counts as after).  A pending
  // insert not at the end shows one row more below it than the table has.
  void grant(int &b, int &a) const {
    const Pos &p = mode == COED_MODE_INSERT ? insertAt : pos;
    int nb = 0, na = 0;
    for (auto &kv : table) {
      if (p.at == At::Eof || (p.at == At::On && kv.first < p.key))
        ++nb;
      else if (p.at == At::Bof || kv.first > p.key)
        ++na;
    }
    int wantA = a;
    b = std::min(b, nb);
    a = std::min(a, na);
    if (mode == COED_MODE_INSERT && a < wantA && insertAt.at != At::Eof) ++a;
  }
  // The refresh layer re-applies its window: rows missing after the
  // position move up before it, rows missing before it move down after it.
  void reapply() {
    int b = before, a = after;
    grant(b, a);
    if (after > a) {
      after = a;
      before = size - a;
      b = before;
      grant(b, a);
    }
    if (before > b) {
      before = b;
      after = size - b;
      a = after;
      grant(b, a);
      if (after > a) after = a;
    }
  }
  bool exists(int32_t k) const { return table.count(k) != 0; }
  std::optional<int32_t> nextAfter(const Pos &p) const {
    if (p.at == At::Eof) return std::nullopt;
    auto it = p.at == At::Bof ? table.begin() : table.upper_bound(p.key);
    if (it == table.end()) return std::nullopt;
    return it->first;
  }
  std::optional<int32_t> priorOf(const Pos &p) const {
    if (p.at == At::Bof) return std::nullopt;
    auto it = p.at == At::Eof ? table.end() : table.lower_bound(p.key);
    if (it == table.begin()) return std::nullopt;
    return std::prev(it)->first;
  }
  // Posts a pending change; false (with the engine's code) when refused.
  ENGRESULT post() {
    if (mode == COED_MODE_EDIT) {
      last = Last::EditPosted;
      lastKey = imageKey;
      lastBefore = table[imageKey];
      lastName = imageName;
      table[imageKey] = imageName;
    } else if (mode == COED_MODE_INSERT) {
      if (exists(imageKey)) return ENGERR_KEYVIOL;
      table[imageKey] = imageName;
      last = Last::Inserted;
      lastKey = imageKey;
      lastName = imageName;
      pos = {At::On, imageKey};
    }
    mode = COED_MODE_BROWSE;
    return 0;
  }
  // The pending change posted from its own record, then the move by dir
  // (+1, -1 or 0) from `from`: the result of the move, or of a refused post.
  ENGRESULT postPending(int dir) {
    Pos from = mode == COED_MODE_INSERT ? insertAt : pos;
    Pos to = from;
    ENGRESULT r = 0;
    if (dir > 0) {
      auto n = nextAfter(from);
      to = n ? Pos{At::On, *n} : Pos{At::Eof, 0};
      r = n ? 0 : ENGERR_EOF;
    } else if (dir < 0) {
      auto n = priorOf(from);
      to = n ? Pos{At::On, *n} : Pos{At::Bof, 0};
      r = n ? 0 : ENGERR_BOF;
    } else {
      r = from.at == At::Bof ? ENGERR_BOF : from.at == At::Eof ? ENGERR_EOF : 0;
    }
    ENGRESULT p = post();
    if (p) {
      pos = from;
      return p;
    }
    pos = to;
    return r;
  }
};

class CoeditModel : public Layered, public ::testing::WithParamInterface<int> {};

std::string describe(const std::vector<std::pair<int32_t, std::string>> &v) {
  std::ostringstream s;
  for (auto &kv : v) s << kv.first << "=" << kv.second << " ";
  return s.str();
}

TEST_P(CoeditModel, RandomSequencesMatchTheModel) {
  build(6, true);
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  Model m;
  for (int i = 1; i <= 6; ++i) m.table[i * 10] = "K" + std::to_string(i * 10);
  ASSERT_EQ(EngSetRowWindow(top_, 3, 4), 0);
  m.reapply(); // at the start of a table of 6: 0 rows before, 6 after

  // The second session and its cursor.
  ENGSESSION mine = 0, other = 0;
  ASSERT_EQ(EngGetCurrSession(&mine), 0);
  ASSERT_EQ(EngStartSession(&other), 0);
  ENGDB db2 = 0;
  ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db2), 0);
  ENGCUR c2 = nullptr;
  ASSERT_EQ(openTable(db2, "KUNDEN", &c2), 0);
  ASSERT_EQ(EngSelectSession(mine), 0);

  std::set<int32_t> edited; // keys this session locked: the other session leaves them alone
  int32_t nextKey = 1000, otherKey = 5000;
  int steps = 160;
  for (int step = 0; step < steps; ++step) {
    int op = static_cast<int>(rng() % 11);
    std::ostringstream what;
    Rec buf(top_);
    ENGRESULT got = 0, want = 0, anyOf = 0;
    Pos before = m.pos;
    switch (op) {
    case 0: { // edit the current record and change its name
      what << "edit";
      std::string name = "E" + std::to_string(step);
      if (m.pos.at == At::On && !m.exists(m.pos.key) && m.mode != 3) {
        if (m.mode == COED_MODE_EDIT) m.post();
        want = ENGERR_RECDELETED;
      } else {
        if (m.mode != 1) { want = m.post(); }
        if (!want) {
          if (m.pos.at != At::On)
            want = m.pos.at == At::Bof ? ENGERR_BOF : ENGERR_EOF;
          else if (!m.exists(m.pos.key))
            want = ENGERR_RECDELETED;
        }
      }
      got = KVIEDITCOEDRECORD(top_, buf.data());
      if (!want) {
        m.mode = COED_MODE_EDIT;
        m.imageKey = m.pos.key;
        m.imageName = name;
        edited.insert(m.pos.key);
        buf.setName(name.c_str());
        ASSERT_EQ(EngWriteRecord(top_, buf.data(), 1), 0);
        m.reapply();
      }
      break;
    }
    case 1: { // begin an insert (sometimes of a key that exists: its post is refused)
      if (m.pos.at == At::On && !m.exists(m.pos.key)) continue;
      bool clash = rng() % 5 == 0 && !m.table.empty();
      int32_t key = clash ? m.table.begin()->first : nextKey++;
      what << "insert " << key;
      std::string name = "I" + std::to_string(step);
      Rec r(base_, key,
            name.c_str()); // built on the plain cursor: puts through the layer would reach the pending image
      if (m.mode != 1) want = m.post();
      got = EngInsertRecord(top_, 0, r.data());
      if (!want) {
        m.insertBm = m.pos; // taken before an empty table moves the insert to the end
        if (m.pos.at == At::Bof && m.table.empty()) m.pos = {At::Eof, 0};
        m.mode = COED_MODE_INSERT;
        m.imageKey = key;
        m.imageName = name;
        m.insertAt = m.pos;
        m.last = Last::None;
        m.reapply();
      }
      break;
    }
    case 2: { // post
      what << "post";
      uint16_t out = 0;
      want = m.post();
      got = KVICOMMITCOEDRECORD(top_, 0, 0, &out);
      break;
    }
    case 3:
    case 4: { // next / prior
      bool forward = op == 3;
      what << (forward ? "next" : "prior");
      if (m.mode == COED_MODE_INSERT && m.insertAt.at == At::On && !m.exists(m.insertAt.key)) continue;
      Pos basePos = m.mode == COED_MODE_INSERT ? m.insertAt : m.pos;
      if (m.mode != 1) {
        want = m.postPending(forward ? (m.mode == COED_MODE_INSERT ? 0 : 1) : -1);
      } else if (forward) {
        auto n = m.nextAfter(m.pos);
        m.pos = n ? Pos{At::On, *n} : Pos{At::Eof, 0};
        want = n ? 0 : ENGERR_EOF;
      } else {
        auto n = m.priorOf(m.pos);
        m.pos = n ? Pos{At::On, *n} : Pos{At::Bof, 0};
        want = n ? 0 : ENGERR_BOF;
      }
      if (want == 0) m.shift(forward ? (basePos.at == At::On ? 1 : 0) : (basePos.at == At::Eof ? 0 : -1));
      got = forward ? EngNextRecord(top_, 0, buf.data(), nullptr)
                    : EngPriorRecord(top_, 0, buf.data(), nullptr);
      break;
    }
    case 5: { // undo
      what << "undo";
      if (m.mode == COED_MODE_EDIT) {
        m.mode = COED_MODE_BROWSE;
        m.last = Last::None;
      } else if (m.mode == COED_MODE_INSERT) {
        m.mode = COED_MODE_BROWSE;
        m.last = Last::None;
      } else if (m.last == Last::EditPosted) {
        m.table[m.lastKey] = m.lastBefore;
        m.pos = {At::On, m.lastKey};
        m.last = Last::None;
      } else if (m.last == Last::Inserted) {
        if (!m.exists(m.lastKey)) {
          // Gone meanwhile: refused, whether the engine finds no record at
          // the bookmark (0x2204) or another one in its place (0x3302).
          want = ENGERR_RECDELETED;
          anyOf = ENGERR_LOCKED;
        } else if (m.table[m.lastKey] != m.lastName) {
          want = ENGERR_LOCKED;
        } else {
          m.table.erase(m.lastKey);
          m.pos = {At::On, m.lastKey};
          m.last = Last::Deleted;
        }
      } else if (m.last == Last::Deleted) {
        m.table[m.lastKey] = m.lastName;
        m.pos = {At::On, m.lastKey};
        m.last = Last::Inserted;
      } else {
        want = ENGERR_NOTINSTATE;
      }
      got = KVIUNDOCOED(top_);
      break;
    }
    case 6: { // delete
      what << "delete";
      if (m.mode == COED_MODE_INSERT) {
        m.mode = COED_MODE_BROWSE;
        m.last = Last::None;
      } else if (m.pos.at != At::On) {
        want = m.pos.at == At::Bof ? ENGERR_BOF : ENGERR_EOF;
      } else if (!m.exists(m.pos.key)) {
        want = ENGERR_RECDELETED;
      } else {
        m.last = Last::Deleted;
        m.lastKey = m.pos.key;
        m.lastName = m.table[m.pos.key];
        m.table.erase(m.pos.key);
        m.mode = COED_MODE_BROWSE;
      }
      got = EngDeleteRecord(top_, nullptr);
      if (!want) m.reapply();
      break;
    }
    case 7: { // a refresh pass: the rows as the form re-reads them
      what << "pass";
      std::vector<std::pair<int32_t, std::string>> want_rows;
      bool placed = false;
      auto pendingRow = std::make_pair(m.imageKey, m.imageName);
      if (m.mode == COED_MODE_INSERT && m.insertBm.at == At::On && !m.exists(m.insertBm.key)) continue;
      if (m.mode == COED_MODE_INSERT && m.insertBm.at == At::Bof && !m.table.empty()) {
        want_rows.push_back(pendingRow);
        placed = true;
      }
      for (auto &kv : m.table) {
        if (m.mode == COED_MODE_INSERT && !placed && m.insertBm.at == At::On && kv.first == m.insertBm.key) {
          want_rows.push_back(pendingRow);
          placed = true;
        }
        if (m.mode == COED_MODE_EDIT && kv.first == m.imageKey)
          want_rows.push_back(pendingRow);
        else
          want_rows.push_back(kv);
      }
      if (m.mode == COED_MODE_INSERT && !placed) want_rows.push_back(pendingRow);
      // The form's passes stay where they are; others start at the top of the window.
      uint16_t stay = rng() % 2 ? 1 : 0;
      what << (stay ? "" : " from the top");
      ASSERT_EQ(EngSaveCursorState(top_, stay, buf.data()), 0) << "step " << step;
      std::vector<std::pair<int32_t, std::string>> seen;
      ASSERT_EQ(EngMoveToStart(top_), 0);
      Rec row(top_);
      while (EngNextRecord(top_, 0, row.data(), nullptr) == 0 && seen.size() < 100)
        seen.emplace_back(row.nr(), row.name());
      EXPECT_EQ(describe(seen), describe(want_rows)) << "step " << step << " mode " << m.mode;
      want = m.pos.at == At::On && !m.exists(m.pos.key) && m.mode != 2 ? ENGERR_RECDELETED : 0;
      got = EngRestoreCursorState(top_, buf.data());
      m.reapply(); // the pass puts the window back and fits it again
      break;
    }
    case 8: { // to the start or the end
      bool start = rng() % 2 == 0;
      what << (start ? "start" : "end");
      if (m.mode != 1) want = m.post();
      if (!want) {
        m.pos = {start ? At::Bof : At::Eof, 0};
        m.shift(start ? -16384 : 16384);
      }
      got = start ? EngMoveToStart(top_) : EngMoveToEnd(top_);
      break;
    }
    default: { // the other session changes, deletes or adds a record
      std::vector<int32_t> keys;
      for (auto &kv : m.table)
        if (!edited.count(kv.first) &&
            !(m.mode == COED_MODE_INSERT && m.insertAt.at == At::On && m.insertAt.key == kv.first))
          keys.push_back(kv.first);
      int kind = static_cast<int>(rng() % 3);
      Rec r(c2);
      // The engine gives a new record the number of a deleted last record,
      // so a cursor left on that deleted record would find the new one
      // there; while this cursor stands on a deleted record nothing is added.
      bool staleHere = m.pos.at == At::On && !m.exists(m.pos.key);
      if ((kind == 2 || keys.empty()) && staleHere) continue;
      if (kind == 2 || keys.empty()) {
        int32_t k = otherKey++;
        what << "other insert " << k;
        r.setNr(k);
        r.setName("O");
        ASSERT_EQ(EngInsertRecord(c2, 0, r.data()), 0);
        m.table[k] = "O";
        break;
      }
      int32_t k = keys[rng() % keys.size()];
      ASSERT_EQ(EngMoveToStart(c2), 0);
      while (EngNextRecord(c2, 0, r.data(), nullptr) == 0 && r.nr() != k) {}
      ASSERT_EQ(r.nr(), k);
      if (kind == 0) {
        what << "other change " << k;
        ASSERT_EQ(EngReadRecord(c2, ENG_WRITELOCK, r.data(), nullptr), 0);
        std::string name = "X" + std::to_string(step);
        r.setName(name.c_str());
        ASSERT_EQ(EngWriteRecord(c2, r.data(), 1), 0);
        m.table[k] = name;
      } else {
        what << "other delete " << k;
        ASSERT_EQ(EngDeleteRecord(c2, nullptr), 0);
        m.table.erase(k);
      }
      ASSERT_EQ(EngSelectSession(mine), 0);
      break;
    }
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what.str());
    (void)before;
    if (std::getenv("COEDIT_TRACE"))
      std::fprintf(stderr, "%d: %s -> %04X mode %u pos %d/%d\n", step, what.str().c_str(), got, m.mode,
                   (int)m.pos.at, m.pos.key);
    if (anyOf && got == anyOf) got = want;
    ASSERT_EQ(got, want);
    ASSERT_EQ(mode(), m.mode);
    ASSERT_EQ(describe(contents()), describe({m.table.begin(), m.table.end()}));
    Rec cur(top_);
    ENGRESULT rr = EngReadRecord(top_, 0, cur.data(), nullptr);
    if (m.mode != 1) {
      ASSERT_EQ(rr, 0);
      ASSERT_EQ(cur.nr(), m.imageKey);
      ASSERT_EQ(cur.name(), m.imageName);
    } else if (m.pos.at != At::On) {
      ASSERT_EQ(rr, m.pos.at == At::Bof ? ENGERR_BOF : ENGERR_EOF);
    } else if (!m.exists(m.pos.key)) {
      ASSERT_EQ(rr, ENGERR_RECDELETED);
    } else {
      ASSERT_EQ(rr, 0);
      ASSERT_EQ(cur.nr(), m.pos.key);
      ASSERT_EQ(cur.name(), m.table[m.pos.key]);
    }
    auto *rs = coedit::refreshOf(top_);
    ASSERT_EQ(rs->rowsBefore, m.before);
    ASSERT_EQ(rs->rowsAfter, m.after);
  }
  EngCloseCursor(&c2);
  EngSelectSession(other);
  EngCloseDatabase(&db2);
  EngCloseSession(other);
  EngSelectSession(mine);
}

INSTANTIATE_TEST_SUITE_P(CoeditSeeds, CoeditModel, ::testing::Range(1, 41));

} // namespace
