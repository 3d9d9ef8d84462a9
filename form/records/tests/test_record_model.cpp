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

#include <algorithm>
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
  TableModel own_;
  TableModel *cur_ = &own_; // the model of the link driven now (k_)
  uint16_t keyField_ = 1, valueField_ = 2;
  TABLELINK *postVia_ = nullptr; // the link whose tree a post or cancel finishes (null: k_)
  std::mt19937 rng_;
  std::unique_ptr<OtherSession> other_;
  int32_t nextKey_ = 1000;
  std::ostringstream trail_;

  void start(unsigned seed) {
    rng_.seed(seed);
    Rows rows;
    for (int32_t key = 10; key <= 80; key += 10) {
      rows.emplace_back(key, "N" + std::to_string(key));
      cur_->rows[key] = "N" + std::to_string(key);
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
    if (cur_->rows.empty()) return std::nullopt;
    auto it = cur_->rows.begin();
    std::advance(it, pick(static_cast<int>(cur_->rows.size())));
    return it->first;
  }

  // ---- moves (only while nothing is pending: the form posts first) -----
  void first() {
    trail_ << "first ";
    uint16_t e = FMFIRSTRECORD(k_);
    if (cur_->rows.empty()) {
      EXPECT_EQ(e, ENGERR_EOF);
      cur_->where = TableModel::Bof;
      return;
    }
    EXPECT_EQ(e, 0);
    cur_->stepOn(cur_->rows.begin()->first);
    EXPECT_EQ(k_->currentRow, 0);
    EXPECT_TRUE(k_->state & RS_WINDOWSET);
  }
  void last() {
    trail_ << "last ";
    uint16_t e = FMLASTRECORD(k_);
    if (cur_->rows.empty()) {
      EXPECT_EQ(e, ENGERR_BOF);
      cur_->where = TableModel::Eof;
      return;
    }
    EXPECT_EQ(e, 0);
    cur_->stepOn(cur_->rows.rbegin()->first);
    int32_t rowsBefore = cur_->seqNo() - 1;
    EXPECT_EQ(k_->currentRow, std::min<int32_t>(2, rowsBefore)) << "the last row the records can fill";
    EXPECT_EQ(k_->toldRow, k_->currentRow);
  }
  void step(int16_t n) {
    trail_ << "move(" << n << ") ";
    int16_t moved = 0;
    uint16_t e = FMMOVERECORD(k_, n, &moved);
    if (cur_->rows.empty()) { // both ends are one place: either code
      EXPECT_TRUE(e == ENGERR_BOF || e == ENGERR_EOF) << e;
      cur_->where = TableModel::Eof;
      return;
    }
    if (n == 0) { // a re-read; from before the first record it reads that
      if (cur_->where == TableModel::Bof) cur_->stepOn(cur_->rows.begin()->first);
      EXPECT_EQ(e, cur_->where == TableModel::Eof ? ENGERR_EOF : 0);
      return;
    }
    int16_t expect = 0;
    uint16_t code = 0;
    for (int i = 0; i < (n > 0 ? n : -n); ++i) {
      if (n > 0) {
        if (cur_->where == TableModel::Eof) {
          code = ENGERR_EOF;
          break;
        }
        std::optional<int32_t> k =
            cur_->where == TableModel::Bof
                ? (cur_->rows.empty() ? std::nullopt : std::optional<int32_t>(cur_->rows.begin()->first))
                : cur_->after(cur_->key);
        cur_->stepOn(k);
        ++expect;
        if (!k) {
          code = ENGERR_EOF;
          break;
        }
      } else {
        if (cur_->where == TableModel::Bof) {
          code = ENGERR_BOF;
          break;
        }
        std::optional<int32_t> k =
            cur_->where == TableModel::Eof
                ? (cur_->rows.empty() ? std::nullopt : std::optional<int32_t>(cur_->rows.rbegin()->first))
                : cur_->before(cur_->key);
        if (!k) {
          code = ENGERR_BOF; // stays on the first record
          if (cur_->rows.empty()) cur_->where = TableModel::Bof;
          break;
        }
        cur_->stepOn(k);
        --expect;
      }
    }
    EXPECT_EQ(e, code);
    EXPECT_EQ(moved, expect);
  }
  void toSeqNo() {
    if (cur_->rows.empty()) return;
    int32_t n = 1 + pick(static_cast<int>(cur_->rows.size()));
    trail_ << "seqno(" << n << ") ";
    EXPECT_EQ(FMMOVESEQNO(k_, n), 0);
    auto it = cur_->rows.begin();
    std::advance(it, n - 1);
    cur_->stepOn(it->first);
  }

  // ---- editing ---------------------------------------------------------------
  void put() {
    if (cur_->where == TableModel::Bof) return;
    std::string v = name();
    trail_ << "put(" << v << ") ";
    if (!cur_->locked && cur_->where == TableModel::Eof) {
      int32_t key = nextKey_++;
      ASSERT_EQ(FMFIELDPUT(k_, keyField_, &key), 0);
      cur_->locked = cur_->inserting = true;
      cur_->insertAt.reset();
      cur_->pendingKey = key;
      cur_->pendingName.clear();
    } else if (!cur_->locked) {
      cur_->locked = true;
      cur_->pendingKey = cur_->key;
      cur_->pendingName = cur_->rows[cur_->key];
    }
    ASSERT_EQ(FMFIELDPUT(k_, valueField_, v.c_str()), 0);
    cur_->pendingName = v;
  }
  void insert() {
    if (cur_->locked || cur_->where == TableModel::Bof) return;
    int32_t key = nextKey_++;
    trail_ << "insert(" << key << ") ";
    ASSERT_EQ(FMINSERTRECORD(doc_, k_), 0);
    ASSERT_EQ(FMFIELDPUT(k_, keyField_, &key), 0);
    cur_->locked = cur_->inserting = true;
    cur_->insertAt = cur_->where == TableModel::On ? std::optional<int32_t>(cur_->key) : std::nullopt;
    cur_->pendingKey = key;
    cur_->pendingName.clear();
  }
  void post() {
    if (!cur_->locked) return;
    trail_ << "post ";
    ASSERT_EQ(FMendRecordEdit(doc_, postVia_ ? postVia_ : k_, 0), 0);
    cur_->rows[cur_->pendingKey] = cur_->pendingName;
    cur_->stepOn(cur_->pendingKey);
    cur_->locked = cur_->inserting = false;
  }
  void cancel() {
    if (!cur_->locked) return;
    trail_ << "cancel ";
    ASSERT_EQ(FMcancelRecordEdit(doc_, postVia_ ? postVia_ : k_, 0), 0);
    if (cur_->inserting) {
      if (cur_->insertAt && cur_->rows.count(*cur_->insertAt))
        cur_->stepOn(*cur_->insertAt);
      else
        cur_->stepOn(cur_->insertAt ? cur_->after(*cur_->insertAt) : std::nullopt);
    }
    cur_->locked = cur_->inserting = false;
  }
  void remove() {
    if (cur_->where != TableModel::On || cur_->inserting) return;
    trail_ << "delete(" << cur_->key << ") ";
    ASSERT_EQ(FMDELETERECORD(k_, 0), 0);
    cur_->rows.erase(cur_->key);
    cur_->locked = false;
    cur_->moveOnFrom(cur_->key);
  }

  // ---- the other session ------------------------------------------------------
  void otherRename() {
    cur_->notice = true;
    auto key = anyKey();
    if (!key) return;
    std::string v = name();
    trail_ << "other-rename(" << *key << "," << v << ") ";
    bool ours = cur_->locked && !cur_->inserting && *key == cur_->pendingKey;
    EXPECT_EQ(other_->rename(*key, v), ours ? ENGERR_LOCKED : 0);
    if (ours) {
      other_->post(); // nothing pending there: the lock failed
      return;
    }
    cur_->rows[*key] = v;
  }
  void otherDelete() {
    cur_->notice = true;
    auto key = anyKey();
    if (!key) return;
    bool ours = cur_->locked && !cur_->inserting && *key == cur_->pendingKey;
    if (ours) return; // our lock keeps it; the engine refuses the delete
    trail_ << "other-delete(" << *key << ") ";
    EXPECT_EQ(other_->remove(*key), 0);
    cur_->rows.erase(*key);
    if (!cur_->locked && cur_->where == TableModel::On && cur_->key == *key) cur_->moveOnFrom(*key);
    if (cur_->inserting && cur_->insertAt == *key) cur_->insertAt = cur_->after(*key);
  }
  void otherAdd() {
    cur_->notice = true;
    int32_t key = nextKey_++;
    trail_ << "other-add(" << key << ") ";
    EXPECT_EQ(other_->add(key, "O"), 0);
    cur_->rows[key] = "O";
  }

  // ---- the comparison ---------------------------------------------------------
  std::string describe() const {
    const char *w[] = {"before first", "on ", "after last"};
    std::string d = w[cur_->where];
    if (cur_->where == TableModel::On) d += std::to_string(cur_->key);
    if (cur_->locked)
      d += cur_->inserting ? ", inserting " : ", editing ", d += std::to_string(cur_->pendingKey);
    return d + ", state " + std::to_string(k_->state);
  }
  void check() {
    EngPollNotify(); // the other session's changes reach the link's notices
    SCOPED_TRACE(trail_.str() + "| model " + describe());
    uint16_t s = k_->state;
    EXPECT_EQ((s & RS_LOCKED) != 0, cur_->locked);
    EXPECT_EQ((s & RS_INSERTING) != 0, cur_->inserting);
    int32_t count = static_cast<int32_t>(cur_->rows.size()) + (cur_->inserting ? 1 : 0);
    if (cur_->locked) {
      cur_->notice = false;
      EXPECT_EQ(number(k_, keyField_), cur_->pendingKey);
      EXPECT_EQ(text(k_, valueField_), cur_->pendingName);
      EXPECT_EQ(FMNUMBERRECORDS(k_), count);
      return;
    }
    // Reading a value consumes the change notice: the link is re-read at
    // its position, and from before the first record that reads the first.
    bool notice = cur_->notice;
    if (notice && cur_->where == TableModel::Bof && !cur_->rows.empty())
      cur_->stepOn(cur_->rows.begin()->first);
    cur_->notice = false;
    std::string shown = text(k_, valueField_);
    if (cur_->rows.empty()) {
      EXPECT_FALSE(k_->state & RS_VALID);
      EXPECT_TRUE(k_->state & (RS_BOF | RS_EOF));
      EXPECT_EQ(FMNUMBERRECORDS(k_), 0);
      return;
    }
    // On the empty row after the end, the refresh layer may show a record
    // added meanwhile in that row: then the link stands on the last one.
    if (notice && cur_->where == TableModel::Eof && (k_->state & RS_VALID) && !cur_->rows.empty())
      cur_->stepOn(cur_->rows.rbegin()->first);
    s = k_->state;
    EXPECT_EQ(FMNUMBERRECORDS(k_), count);
    switch (cur_->where) {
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
      EXPECT_EQ(number(k_, keyField_), cur_->key);
      EXPECT_EQ(shown, cur_->rows[cur_->key]);
      EXPECT_EQ(FMSEQNO(k_), cur_->seqNo());
      EXPECT_GE(k_->currentRow, 0);
      break;
    }
  }
  void checkTable() {
    Rows want(cur_->rows.begin(), cur_->rows.end());
    EXPECT_EQ(stored("KUNDEN"), want) << trail_.str();
  }

  void run(unsigned seed, int steps) {
    start(seed);
    for (int i = 0; i < steps && !HasFatalFailure() && !HasFailure(); ++i) {
      int op = pick(16);
      bool moving = op <= 5;
      if (moving && cur_->locked) (pick(2) ? (void)post() : (void)cancel());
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
      if (i % 25 == 24 && !cur_->locked) checkTable();
    }
    post();
    checkTable();
  }
};

// The same on a detail: AUFTRAG under KUNDEN. The link driven is the
// detail (key Auftragsnr, value Artikel, posted and cancelled through its
// master's tree); the master moves between customers, and each move
// re-ties the detail to that customer's orders. The other session adds
// and deletes orders of any customer.
class MasterDetailModel : public RecordModel {
 protected:
  TABLELINK *master_ = nullptr;
  std::vector<int32_t> customers_;
  size_t at_ = 0; // the master's customer
  std::map<std::pair<int32_t, int32_t>, std::string> orders_;
  std::unique_ptr<OtherSession> otherOrders_;
  // The master stays locked after the detail's edit ended by a delete: the
  // master's tree is finished (as the form does before a move) to free it.
  bool masterHeld_ = false;

  void TearDown() override {
    otherOrders_.reset();
    RecordModel::TearDown();
  }
  int32_t customer() const { return customers_[at_]; }
  void startPair(unsigned seed) {
    rng_.seed(seed);
    customers_ = {1, 2, 3, 4};
    addCustomers({{1, "K1"}, {2, "K2"}, {3, "K3"}, {4, "K4"}});
    addOrders({{1, 1}, {1, 2}, {1, 3}, {3, 4}, {4, 5}, {4, 6}});
    for (auto [c, o] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}, {1, 3}, {3, 4}, {4, 5}, {4, 6}})
      orders_[{c, o}] = "A" + std::to_string(o);
    master_ = open(true);
    k_ = master_->oneToMany;
    keyField_ = 2;
    valueField_ = 3;
    postVia_ = master_;
    otherOrders_ = std::make_unique<OtherSession>(db_, "AUFTRAG");
    loadDetailRows();
    moveMaster(0);
  }
  // The detail's model rows are the orders of the master's customer.
  void loadDetailRows() {
    own_.rows.clear();
    for (auto &[key, article] : orders_)
      if (key.first == customer()) own_.rows[key.second] = article;
  }
  void keepOrders() {
    for (auto it = orders_.begin(); it != orders_.end();)
      it = it->first.first == customer() ? orders_.erase(it) : std::next(it);
    for (auto &[order, article] : own_.rows) orders_[{customer(), order}] = article;
  }
  void moveMaster(int how) { // 0 first, 1 next, -1 prior
    if (how == 1 && at_ + 1 >= customers_.size()) return;
    if (how == -1 && at_ == 0) return;
    finishTree(pick(2));
    keepOrders();
    trail_ << "master(" << how << ") ";
    EXPECT_EQ(how ? FMMOVERECORD(master_, static_cast<int16_t>(how), nullptr) : FMFIRSTRECORD(master_), 0);
    at_ = how ? at_ + how : 0;
    EXPECT_TRUE(k_->state & RS_BOF) << "the detail was invalidated";
    EXPECT_EQ(FMSYNCHDETAILS(master_), 0);
    loadDetailRows();
    own_.stepOn(own_.rows.empty() ? std::nullopt : std::optional<int32_t>(own_.rows.begin()->first));
  }
  void finishTree(bool posting) {
    if (own_.locked) {
      posting ? post() : cancel();
    } else if (masterHeld_) {
      EXPECT_EQ(FMcancelRecordEdit(doc_, master_, 0), 0) << trail_.str();
    }
    masterHeld_ = false;
  }
  void otherAddOrder() {
    int32_t c = customers_[pick(static_cast<int>(customers_.size()))], o = nextKey_++;
    trail_ << "other-add(" << c << "/" << o << ") ";
    EXPECT_EQ(otherOrders_->addOrder(c, o, "O"), 0);
    orders_[{c, o}] = "O";
    if (c == customer()) own_.rows[o] = "O";
    own_.notice = true;
  }
  void otherDeleteOrder() {
    keepOrders();
    if (orders_.empty()) return;
    auto it = orders_.begin();
    std::advance(it, pick(static_cast<int>(orders_.size())));
    auto [c, o] = it->first;
    if (own_.locked && !own_.inserting && c == customer() && o == own_.pendingKey) return; // locked here
    trail_ << "other-delete(" << c << "/" << o << ") ";
    EXPECT_EQ(otherOrders_->remove(c, o), 0);
    orders_.erase(it);
    own_.notice = true;
    if (c != customer()) return;
    own_.rows.erase(o);
    if (!own_.locked && own_.where == TableModel::On && own_.key == o) own_.moveOnFrom(o);
    if (own_.inserting && own_.insertAt == o) own_.insertAt = own_.after(o);
  }
  void checkPair() {
    check();
    EXPECT_EQ((master_->state & RS_LOCKED) != 0, own_.locked || masterHeld_)
        << "the master is locked with its detail " << trail_.str();
    EXPECT_EQ(number(master_, 1), customer());
    if (own_.locked || own_.where == TableModel::On) { EXPECT_EQ(number(k_, 1), customer()) << trail_.str(); }
  }
  void checkOrders() {
    keepOrders();
    Rows want;
    for (auto &[key, article] : orders_) want.emplace_back(key.first, std::to_string(key.second));
    Rows got = stored("AUFTRAG");
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << trail_.str();
  }
  void runPair(unsigned seed, int steps) {
    startPair(seed);
    for (int i = 0; i < steps && !HasFatalFailure() && !HasFailure(); ++i) {
      int op = pick(15);
      if (op >= 3 && op <= 5) finishTree(pick(2));
      switch (op) {
      case 0: moveMaster(0); break;
      case 1: moveMaster(1); break;
      case 2: moveMaster(-1); break;
      case 3: step(1); break;
      case 4: step(-1); break;
      case 5: first(); break;
      case 6:
      case 7: put(); break;
      case 8: finishTree(true); break;
      case 9: finishTree(false); break;
      case 10: insert(); break;
      case 11: remove(); break;
      case 12: otherAddOrder(); break;
      case 13: otherDeleteOrder(); break;
      default: break;
      }
      if (own_.locked) masterHeld_ = true;
      checkPair();
      if (i % 20 == 19 && !own_.locked) checkOrders();
    }
    finishTree(true);
    checkOrders();
  }
};

class MasterDetailSeeds : public MasterDetailModel, public ::testing::WithParamInterface<unsigned> {};

TEST_P(MasterDetailSeeds, TheDetailFollowsThePlainModel) { runPair(GetParam(), 250); }

INSTANTIATE_TEST_SUITE_P(Seeds, MasterDetailSeeds, ::testing::Values(11u, 12u, 13u, 14u));

class RecordModelSeeds : public RecordModel, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RecordModelSeeds, TheLinkFollowsThePlainModel) { run(GetParam(), 300); }

INSTANTIATE_TEST_SUITE_P(Seeds, RecordModelSeeds, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
