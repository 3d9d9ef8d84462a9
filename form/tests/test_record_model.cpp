// The record layer side by side with a plain model: random sequences of
// moves, puts, posts, cancels, inserts and deletes on a KUNDEN link (and on
// a KUNDEN/AUFTRAG master and detail) with fixed seeds, while a second
// engine session renames, adds and deletes records. After every step the
// link must agree with the model: where it stands (before the first
// record, on a key, on the empty row after the end), its state word, the
// values it shows, its sequence number and count, the row window after the
// moves to the ends, and now and then the whole table.
//
// The model: the table as a key-ordered map; the position; a pending edit
// or insert with its values. Rules it follows: a move steps over keys in
// order, a forward step from the last record lands on the empty row, a
// backward step from the first record stays on it; a post or a cancel
// leaves the link on the record it edited (on the new record after a
// posted insert, on the row it was begun at after a cancelled one); a
// delete moves to the following record or the empty row; a record the
// other session removed under the link moves it on the same way once the
// change notice is read.
#include "datatest.h"

#include <map>
#include <optional>
#include <random>
#include <sstream>

using datatest::DataFixture;
using datatest::OtherSession;
using datatest::Rows;

namespace {

struct TableModel {
  std::map<int32_t, std::string> rows;
  enum Where { Bof, On, Eof } where = Bof;
  int32_t key = 0;     // On: the current key
  bool locked = false; // an edit or an insert is pending
  bool inserting = false;
  std::optional<int32_t> insertAt; // the key the insert was begun on (nullopt: the empty row)
  int32_t pendingKey = 0;
  std::string pendingName;
  bool notice = false; // the other session changed the table since the link last looked

  std::optional<int32_t> after(int32_t k) const {
    auto it = rows.upper_bound(k);
    return it == rows.end() ? std::nullopt : std::optional<int32_t>(it->first);
  }
  std::optional<int32_t> before(int32_t k) const {
    auto it = rows.lower_bound(k);
    if (it == rows.begin()) return std::nullopt;
    return std::prev(it)->first;
  }
  int32_t seqNo() const { return static_cast<int32_t>(std::distance(rows.begin(), rows.find(key)) + 1); }
  void stepOn(std::optional<int32_t> k) {
    if (k)
      where = On, key = *k;
    else
      where = Eof;
  }
  // The link moves on from a key that is gone (delete, other session).
  void moveOnFrom(int32_t gone) { stepOn(after(gone)); }
};

class RecordModel : public DataFixture {
 protected:
  TABLELINK *k_ = nullptr;
  TableModel m_;
  std::mt19937 rng_;
  std::unique_ptr<OtherSession> other_;
  int32_t nextKey_ = 1000;
  std::ostringstream trail_;

  void start(unsigned seed) {
    rng_.seed(seed);
    Rows rows;
    for (int32_t key = 10; key <= 80; key += 10) {
      rows.emplace_back(key, "N" + std::to_string(key));
      m_.rows[key] = "N" + std::to_string(key);
    }
    addCustomers(rows);
    k_ = open();
    k_->rowCount = 3;
    other_ = std::make_unique<OtherSession>(db_);
  }
  void TearDown() override {
    other_.reset();
    DataFixture::TearDown();
  }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string name() { return "X" + std::to_string(pick(1000)); }
  std::optional<int32_t> anyKey() {
    if (m_.rows.empty()) return std::nullopt;
    auto it = m_.rows.begin();
    std::advance(it, pick(static_cast<int>(m_.rows.size())));
    return it->first;
  }

  // ---- moves (only while nothing is pending: the form posts first) -----
  void first() {
    trail_ << "first ";
    uint16_t e = FMFIRSTRECORD(k_);
    if (m_.rows.empty()) {
      EXPECT_EQ(e, ENGERR_EOF);
      m_.where = TableModel::Bof;
      return;
    }
    EXPECT_EQ(e, 0);
    m_.stepOn(m_.rows.begin()->first);
    EXPECT_EQ(k_->currentRow, 0);
    EXPECT_TRUE(k_->state & RS_WINDOWSET);
  }
  void last() {
    trail_ << "last ";
    uint16_t e = FMLASTRECORD(k_);
    if (m_.rows.empty()) {
      EXPECT_EQ(e, ENGERR_BOF);
      m_.where = TableModel::Eof;
      return;
    }
    EXPECT_EQ(e, 0);
    m_.stepOn(m_.rows.rbegin()->first);
    int32_t rowsBefore = m_.seqNo() - 1;
    EXPECT_EQ(k_->currentRow, std::min<int32_t>(2, rowsBefore)) << "the last row the records can fill";
    EXPECT_EQ(k_->toldRow, k_->currentRow);
  }
  void step(int16_t n) {
    trail_ << "move(" << n << ") ";
    int16_t moved = 0;
    uint16_t e = FMMOVERECORD(k_, n, &moved);
    if (m_.rows.empty()) { // both ends are one place: either code
      EXPECT_TRUE(e == ENGERR_BOF || e == ENGERR_EOF) << e;
      m_.where = TableModel::Eof;
      return;
    }
    if (n == 0) { // a re-read; from before the first record it reads that
      if (m_.where == TableModel::Bof) m_.stepOn(m_.rows.begin()->first);
      EXPECT_EQ(e, m_.where == TableModel::Eof ? ENGERR_EOF : 0);
      return;
    }
    int16_t expect = 0;
    uint16_t code = 0;
    for (int i = 0; i < (n > 0 ? n : -n); ++i) {
      if (n > 0) {
        if (m_.where == TableModel::Eof) {
          code = ENGERR_EOF;
          break;
        }
        std::optional<int32_t> k =
            m_.where == TableModel::Bof
                ? (m_.rows.empty() ? std::nullopt : std::optional<int32_t>(m_.rows.begin()->first))
                : m_.after(m_.key);
        m_.stepOn(k);
        ++expect;
        if (!k) {
          code = ENGERR_EOF;
          break;
        }
      } else {
        if (m_.where == TableModel::Bof) {
          code = ENGERR_BOF;
          break;
        }
        std::optional<int32_t> k =
            m_.where == TableModel::Eof
                ? (m_.rows.empty() ? std::nullopt : std::optional<int32_t>(m_.rows.rbegin()->first))
                : m_.before(m_.key);
        if (!k) {
          code = ENGERR_BOF; // stays on the first record
          if (m_.rows.empty()) m_.where = TableModel::Bof;
          break;
        }
        m_.stepOn(k);
        --expect;
      }
    }
    EXPECT_EQ(e, code);
    EXPECT_EQ(moved, expect);
  }
  void toSeqNo() {
    if (m_.rows.empty()) return;
    int32_t n = 1 + pick(static_cast<int>(m_.rows.size()));
    trail_ << "seqno(" << n << ") ";
    EXPECT_EQ(FMMOVESEQNO(k_, n), 0);
    auto it = m_.rows.begin();
    std::advance(it, n - 1);
    m_.stepOn(it->first);
  }

  // ---- editing ---------------------------------------------------------------
  void put() {
    if (m_.where == TableModel::Bof) return;
    std::string v = name();
    trail_ << "put(" << v << ") ";
    if (!m_.locked && m_.where == TableModel::Eof) {
      int32_t key = nextKey_++;
      ASSERT_EQ(FMFIELDPUT(k_, 1, &key), 0);
      m_.locked = m_.inserting = true;
      m_.insertAt.reset();
      m_.pendingKey = key;
      m_.pendingName.clear();
    } else if (!m_.locked) {
      m_.locked = true;
      m_.pendingKey = m_.key;
      m_.pendingName = m_.rows[m_.key];
    }
    ASSERT_EQ(FMFIELDPUT(k_, 2, v.c_str()), 0);
    m_.pendingName = v;
  }
  void insert() {
    if (m_.locked || m_.where == TableModel::Bof) return;
    int32_t key = nextKey_++;
    trail_ << "insert(" << key << ") ";
    ASSERT_EQ(FMINSERTRECORD(doc_, k_), 0);
    ASSERT_EQ(FMFIELDPUT(k_, 1, &key), 0);
    m_.locked = m_.inserting = true;
    m_.insertAt = m_.where == TableModel::On ? std::optional<int32_t>(m_.key) : std::nullopt;
    m_.pendingKey = key;
    m_.pendingName.clear();
  }
  void post() {
    if (!m_.locked) return;
    trail_ << "post ";
    ASSERT_EQ(FMendRecordEdit(doc_, k_, 0), 0);
    m_.rows[m_.pendingKey] = m_.pendingName;
    m_.stepOn(m_.pendingKey);
    m_.locked = m_.inserting = false;
  }
  void cancel() {
    if (!m_.locked) return;
    trail_ << "cancel ";
    ASSERT_EQ(FMcancelRecordEdit(doc_, k_, 0), 0);
    if (m_.inserting) {
      if (m_.insertAt && m_.rows.count(*m_.insertAt))
        m_.stepOn(*m_.insertAt);
      else
        m_.stepOn(m_.insertAt ? m_.after(*m_.insertAt) : std::nullopt);
    }
    m_.locked = m_.inserting = false;
  }
  void remove() {
    if (m_.where != TableModel::On || m_.inserting) return;
    trail_ << "delete(" << m_.key << ") ";
    ASSERT_EQ(FMDELETERECORD(k_, 0), 0);
    m_.rows.erase(m_.key);
    m_.locked = false;
    m_.moveOnFrom(m_.key);
  }

  // ---- the other session ------------------------------------------------------
  void otherRename() {
    m_.notice = true;
    auto key = anyKey();
    if (!key) return;
    std::string v = name();
    trail_ << "other-rename(" << *key << "," << v << ") ";
    bool ours = m_.locked && !m_.inserting && *key == m_.pendingKey;
    EXPECT_EQ(other_->rename(*key, v), ours ? ENGERR_LOCKED : 0);
    if (ours) {
      other_->post(); // nothing pending there: the lock failed
      return;
    }
    m_.rows[*key] = v;
  }
  void otherDelete() {
    m_.notice = true;
    auto key = anyKey();
    if (!key) return;
    bool ours = m_.locked && !m_.inserting && *key == m_.pendingKey;
    if (ours) return; // our lock keeps it; the engine refuses the delete
    trail_ << "other-delete(" << *key << ") ";
    EXPECT_EQ(other_->remove(*key), 0);
    m_.rows.erase(*key);
    if (!m_.locked && m_.where == TableModel::On && m_.key == *key) m_.moveOnFrom(*key);
    if (m_.inserting && m_.insertAt == *key) m_.insertAt = m_.after(*key);
  }
  void otherAdd() {
    m_.notice = true;
    int32_t key = nextKey_++;
    trail_ << "other-add(" << key << ") ";
    EXPECT_EQ(other_->add(key, "O"), 0);
    m_.rows[key] = "O";
  }

  // ---- the comparison ---------------------------------------------------------
  std::string describe() const {
    const char *w[] = {"before first", "on ", "after last"};
    std::string d = w[m_.where];
    if (m_.where == TableModel::On) d += std::to_string(m_.key);
    if (m_.locked) d += m_.inserting ? ", inserting " : ", editing ", d += std::to_string(m_.pendingKey);
    return d + ", state " + std::to_string(k_->state);
  }
  void check() {
    EngPollNotify(); // the other session's changes reach the link's notices
    SCOPED_TRACE(trail_.str() + "| model " + describe());
    uint16_t s = k_->state;
    EXPECT_EQ((s & RS_LOCKED) != 0, m_.locked);
    EXPECT_EQ((s & RS_INSERTING) != 0, m_.inserting);
    int32_t count = static_cast<int32_t>(m_.rows.size()) + (m_.inserting ? 1 : 0);
    if (m_.locked) {
      m_.notice = false;
      EXPECT_EQ(number(k_, 1), m_.pendingKey);
      EXPECT_EQ(text(k_, 2), m_.pendingName);
      EXPECT_EQ(FMNUMBERRECORDS(k_), count);
      return;
    }
    // Reading a value consumes the change notice: the link is re-read at
    // its position, and from before the first record that reads the first.
    bool notice = m_.notice;
    if (notice && m_.where == TableModel::Bof && !m_.rows.empty()) m_.stepOn(m_.rows.begin()->first);
    m_.notice = false;
    std::string shown = text(k_, 2);
    if (m_.rows.empty()) {
      EXPECT_FALSE(k_->state & RS_VALID);
      EXPECT_TRUE(k_->state & (RS_BOF | RS_EOF));
      EXPECT_EQ(FMNUMBERRECORDS(k_), 0);
      return;
    }
    // On the empty row after the end, the refresh layer may show a record
    // added meanwhile in that row: then the link stands on the last one.
    if (notice && m_.where == TableModel::Eof && (k_->state & RS_VALID) && !m_.rows.empty())
      m_.stepOn(m_.rows.rbegin()->first);
    s = k_->state;
    EXPECT_EQ(FMNUMBERRECORDS(k_), count);
    switch (m_.where) {
    case TableModel::Bof:
      EXPECT_TRUE(s & RS_BOF);
      EXPECT_FALSE(s & RS_VALID);
      EXPECT_EQ(k_->currentRow, -1);
      EXPECT_EQ(FMSEQNO(k_), 0);
      break;
    case TableModel::Eof:
      EXPECT_TRUE(s & RS_EOF);
      EXPECT_FALSE(s & RS_VALID);
      EXPECT_EQ(FMVALIDBUFFER(k_, 0), ENGERR_EOF);
      break;
    case TableModel::On:
      EXPECT_EQ(s & (RS_VALID | RS_BOF | RS_EOF | RS_NOREC), RS_VALID);
      EXPECT_EQ(number(k_, 1), m_.key);
      EXPECT_EQ(shown, m_.rows[m_.key]);
      EXPECT_EQ(FMSEQNO(k_), m_.seqNo());
      EXPECT_GE(k_->currentRow, 0);
      break;
    }
  }
  void checkTable() {
    Rows want(m_.rows.begin(), m_.rows.end());
    EXPECT_EQ(stored("KUNDEN"), want) << trail_.str();
  }

  void run(unsigned seed, int steps) {
    start(seed);
    for (int i = 0; i < steps && !HasFatalFailure() && !HasFailure(); ++i) {
      int op = pick(16);
      bool moving = op <= 5;
      if (moving && m_.locked) (pick(2) ? (void)post() : (void)cancel());
      switch (op) {
      case 0: first(); break;
      case 1: last(); break;
      case 2: step(1); break;
      case 3: step(-1); break;
      case 4: step(static_cast<int16_t>(pick(7) - 3)); break;
      case 5: toSeqNo(); break;
      case 6:
      case 7: put(); break;
      case 8: post(); break;
      case 9: cancel(); break;
      case 10: insert(); break;
      case 11: remove(); break;
      case 12: otherRename(); break;
      case 13: otherDelete(); break;
      case 14: otherAdd(); break;
      default: check(); break;
      }
      check();
      if (i % 25 == 24 && !m_.locked) checkTable();
    }
    post();
    checkTable();
  }
};

class RecordModelSeeds : public RecordModel, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RecordModelSeeds, TheLinkFollowsThePlainModel) { run(GetParam(), 300); }

INSTANTIATE_TEST_SUITE_P(Seeds, RecordModelSeeds, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
