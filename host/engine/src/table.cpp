/*
 * table.cpp - shared open tables: one Table per file and process, its
 * orders, and the record and table locks shared between sessions (in this
 * process) and processes (byte-range locks on the table's lock file,
 * "<table>.LCK": byte 0 the table lock, byte 1 + n the lock of record n).
 */
#include "config_tree.h"
#include "engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace kavro {

namespace {

// Maps a path to its open table so that a second open in this process shares the same Table. The
// entry is weak and keeps nothing alive; the strong reference sits in liveTables until
// releaseTable sees the last user go. Paths are compared as plain text, so two spellings of one
// file would give two tables.
std::map<std::string, std::weak_ptr<Table>> &openTables() {
  static std::map<std::string, std::weak_ptr<Table>> m;
  return m;
}
/* Keeps tables alive while cursors use them. */
std::map<Table *, std::shared_ptr<Table>> &liveTables() {
  static std::map<Table *, std::shared_ptr<Table>> m;
  return m;
}

std::string upper(const std::string &s) {
  std::string r = s;
  // toupper is undefined for negative values, and a char above 127 may be negative, hence the step
  // through unsigned char.
  for (char &c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

/* A file in dir whose name equals name ignoring case, else name itself. */
std::string matchCase(const std::string &dir, const std::string &name) {
  std::error_code ec;
  // An exact match wins before the directory is scanned. If the directory cannot be read or
  // nothing matches, the name comes back as given, so it can still serve for a file that does not
  // exist yet.
  if (fs::exists(fs::path(dir) / name, ec)) return name;
  DIR *d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string want = upper(name), found = name;
  while (dirent *e = readdir(d)) {
    if (upper(e->d_name) == want) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// With test set, F_GETLK only asks and nothing is locked; otherwise F_SETLK takes or releases the
// byte at once, without waiting. A negative fd counts as success, which lets tables without a lock
// file pass. When the query itself fails, *conflict is left untouched, so callers must set it to
// false first.
bool fcntlLock(int fd, short type, off_t start, bool test, bool *conflict = nullptr) {
  if (fd < 0) return true;
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  if (test) {
    if (fcntl(fd, F_GETLK, &fl) != 0) return true;
    if (conflict) *conflict = fl.l_type != F_UNLCK;
    return fl.l_type == F_UNLCK;
  }
  return fcntl(fd, F_SETLK, &fl) == 0;
}

constexpr off_t kOpenByte = 0;   /* open mode of each process */
constexpr off_t kTableByte = 1;  /* table lock */
// Record bytes come last and are open-ended, because recordLockedElsewhere tests from here to the
// end of the range. Record 5, for example, is locked at byte 7. A new fixed byte would have to go
// below this base.
constexpr off_t kRecordBase = 2; /* lock of record n at kRecordBase + n */

/* Whether another process holds a record lock on the table. */
bool recordLockedElsewhere(int fd) {
  if (fd < 0) return false;
  struct flock fl {};
  // Asking for a write lock makes both read and write locks of other processes count as a
  // conflict.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kRecordBase;
  fl.l_len = 0; /* to the end of every record number */
  return fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

/* The lock file goes with the last process that has the table open: one
 * that gets byte 0 exclusively (nobody else holds it) removes the file
 * while it holds that lock. An opener checks, once it holds byte 0, that
 * its file is still the one on disk and takes a fresh one otherwise. */
void dropLockFile(int fd, const std::string &lck) {
  if (fd >= 0 && fcntlLock(fd, F_WRLCK, kOpenByte, false)) ::unlink(lck.c_str());
}

// Compares the open descriptor with whatever the path names now, by inode and device. If the path
// is gone, stat fails and the answer is false.
bool sameLockFile(int fd, const std::string &lck) {
  struct stat a {
  }, b{};
  return fstat(fd, &a) == 0 && ::stat(lck.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// Called once byte 0 is held. Between an opener's open and its lock, the last other process may
// have unlinked the file; a lock on that unlinked file would be invisible to processes that create
// a new one. The loop therefore reopens, locks and checks again. It returns false only when byte 0
// of a fresh file is refused, and t.lockFd may have changed on return.
bool keepCurrentLockFile(Table &t, bool exclusive) {
  std::string lck = t.path + ".LCK";
  for (int tries = 0; t.lockFd >= 0 && tries < 5; ++tries) {
    if (sameLockFile(t.lockFd, lck)) return true;
    ::close(t.lockFd);
    t.lockFd = ::open(lck.c_str(), (t.readOnly ? O_RDONLY : O_RDWR) | O_CREAT | O_CLOEXEC, 0666);
    if (t.lockFd >= 0 && !fcntlLock(t.lockFd, exclusive ? F_WRLCK : F_RDLCK, kOpenByte, false)) return false;
  }
  return true;
}

} // namespace

// Turns a table name into the path used as key by openTable. The driver is chosen by the named
// type first, then by the extension, and the native driver is the default only when no type was
// given. An unknown alias gives the name back unchanged with a null driver.
std::string resolveTablePath(const std::string &dir, const std::string &nameIn, const std::string &driverType,
                             TableDriver **driverOut) {
  std::string name;
  if (!cfg::expandAlias(nameIn, name)) { /* an alias the configuration does not know */
    if (driverOut) *driverOut = nullptr;
    return nameIn;
  }
  for (char &c : name)
    if (c == '\\') c = '/';
  fs::path p(nativeName(name));
  // A relative name is taken from dir; an absolute one ignores dir.
  if (p.is_relative()) p = fs::path(dir) / p;
  std::string ext = p.extension().string();
  if (!ext.empty()) ext = ext.substr(1);
  TableDriver *driver = nullptr;
  if (!driverType.empty()) driver = findDriverByName(driverType);
  if (!driver && !ext.empty()) driver = findDriverByExtension(ext);
  if (!driver && driverType.empty()) driver = findDriverByName(ENG_DRV_NATIVE);
  if (driverOut) *driverOut = driver;
  if (ext.empty() && driver) p += std::string(".") + driver->extension();
  std::string parent = p.parent_path().string();
  // Only the file name is matched without regard to case; the directories above it are used as
  // spelled.
  std::string file = matchCase(parent, p.filename().string());
  // Normalizing removes "." and ".." textually, so that "a/./t" and "a/t" meet in the same
  // openTables entry.
  return (fs::path(parent) / file).lexically_normal().string();
}

// Adds a fallback to resolveTablePath: a name with neither type nor extension, whose default file
// does not exist, is tried as a dBASE table. The driver and path switch only if that file exists;
// otherwise the default path is returned, existing or not.
std::string resolveExistingTablePath(const std::string &dir, const std::string &nameIn,
                                     const std::string &driverType, TableDriver **driverOut) {
  TableDriver *driver = nullptr;
  std::string path = resolveTablePath(dir, nameIn, driverType, &driver);
  if (driverOut) *driverOut = driver;
  std::string plain = nameIn;
  for (char &c : plain)
    if (c == '\\') c = '/';
  std::error_code ec;
  if (!driverType.empty() || !driver || fs::path(plain).has_extension() || fs::exists(path, ec)) return path;
  TableDriver *dbase = nullptr;
  std::string other = resolveTablePath(dir, nameIn, ENG_DRV_DBASE, &dbase);
  if (!dbase || !fs::exists(other, ec)) return path;
  if (driverOut) *driverOut = dbase;
  return other;
}

uint64_t Table::stamp() { return file ? file->changeStamp() : 0; }

// Batches nest by count and only the outermost one reaches the file. If the file refuses to begin,
// the depth stays 0 and no endBatch is owed.
ENGRESULT Table::beginBatch() {
  if (!file) return ENGERR_NONE;
  if (batchDepth == 0) {
    if (ENGRESULT r = file->beginBatch()) return r;
    batchDropped = false;
  }
  ++batchDepth;
  return ENGERR_NONE;
}

// Only the outermost end reaches the file, and one dropped inner batch drops the whole. At depth
// 2, endBatch(false) sets batchDropped and leaves depth 1; the following endBatch(true) reaches
// depth 0 but still rolls back.
ENGRESULT Table::endBatch(bool commit) {
  if (batchDepth == 0 || !file) return ENGERR_NONE;
  if (!commit) batchDropped = true;
  if (--batchDepth > 0) return ENGERR_NONE;
  // Taken before the file ends its batch, since that may move the stamp. An order whose stamp
  // equals this value has seen every write so far.
  uint64_t before = stamp();
  bool keep = !batchDropped;
  ++localWrites; /* records read inside a dropped batch never were */
  ENGRESULT r = file->endBatch(keep);
  uint64_t after = stamp();
  /* Orders that saw every write of the batch stay current across its
   * commit; after a rollback they hold writes that never happened. */
  for (auto &o : orders) {
    if (keep && !r && o->stamp == before && file->ownChangesOnly(before, after))
      o->stamp = after;
    else if (!keep || r)
      o->stamp = 0;
  }
  batchDropped = false;
  return r;
}

namespace {

int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Opens or renews the job batch that groups single writes. A shared table without a write group
// gets none. With a group, the batch is committed and begun anew once kGroupMs has passed; under
// an exclusive open it stays open with no time limit here. An error means the batch could not be
// committed or begun.
ENGRESULT Table::beforeWrite() {
  if (readOnly) return ENGERR_NONE;
  if (exclusiveOwner == 0) {
    if (writeGroups == 0) return ENGERR_NONE;
    if (jobBatch && steadyMs() - jobSinceMs < kGroupMs) return ENGERR_NONE;
    if (ENGRESULT r = commitJob()) return r; /* held long enough: another writer's turn */
    jobSinceMs = steadyMs();
  } else if (jobBatch) {
    return ENGERR_NONE;
  }
  if (ENGRESULT r = beginBatch()) return r;
  jobBatch = true;
  return ENGERR_NONE;
}

// Groups nest, and only the last "off" commits the job. The test for 0 comes before the decrement,
// so an unmatched "off" changes nothing. An exclusive table keeps its batch open past the group,
// until commitJob, dropJob or the last release.
ENGRESULT Table::setWriteGroup(bool on) {
  if (on) {
    ++writeGroups;
    return ENGERR_NONE;
  }
  if (writeGroups == 0 || --writeGroups > 0 || exclusiveOwner) return ENGERR_NONE;
  return commitJob();
}

ENGRESULT Table::commitJob() {
  if (!jobBatch) return ENGERR_NONE;
  // Cleared before the batch ends, so a failed commit is reported once and not tried again by the
  // next call.
  jobBatch = false;
  return endBatch(true);
}

ENGRESULT Table::dropJob() {
  if (!jobBatch) return ENGERR_NONE;
  jobBatch = false;
  return endBatch(false);
}

Row Table::keyOf(const OrderSpec &spec, const Row &row) const {
  Row key;
  key.reserve(spec.fields.size());
  // Field numbers count from 1, so field 3 reads row[2]. Number 0 or one past the row gives an
  // empty Value, which keeps the key's positions in step with the spec.
  for (uint16_t f : spec.fields) key.push_back(f >= 1 && f <= row.size() ? row[f - 1] : Value());
  return key;
}

// Compares the first `fields` key fields, or all of them for 0. A nonzero partialLen cuts the last
// compared field, if it is text, to that many bytes on both sides: with fields 2 and partialLen 3,
// the first field must match whole while "Smithson" equals "Smi" in the second.
int Table::compareKeys(const OrderSpec &spec, const Row &a, const Row &b, uint16_t fields,
                       uint16_t partialLen) const {
  size_t n = spec.fields.size();
  if (fields && fields < n) n = fields;
  for (size_t i = 0; i < n; ++i) {
    uint16_t f = spec.fields[i];
    uint16_t type = f >= 1 && f <= this->fields.size() ? this->fields[f - 1].type : 0;
    const Value empty;
    const Value &x = i < a.size() ? a[i] : empty;
    const Value &y = i < b.size() ? b[i] : empty;
    int r;
    if (partialLen && i + 1 == n && type == ENG_FLD_ZSTRING && !x.blank && !y.blank) {
      Value px = x, py = y;
      if (px.data.size() > partialLen) px.data.resize(partialLen);
      if (py.data.size() > partialLen) py.data.resize(partialLen);
      r = compareValues(type, px, py, spec.caseInsensitive, collation);
    } else {
      r = compareValues(type, x, y, spec.caseInsensitive, collation);
    }
    // The sign is turned for blanks too, so blanks come first in an ascending order and last in a
    // descending one.
    if (r) return spec.descending ? -r : r;
  }
  return 0;
}

// Finds the first entry not below the pair of key and record number. The record number breaks
// ties, so each record has one definite place among equal keys: with (A,2) and (A,7) present, A
// for record 5 gives index 1. Without key fields the record number alone decides. The sort in
// order() must use this same ordering or the binary search fails.
size_t Table::boundOf(const Order &o, const Row &key, uint32_t recNo) const {
  // The 0 is a dummy search value; the comparison uses the captured key and recNo instead.
  auto it = std::lower_bound(o.entries.begin(), o.entries.end(), 0, [&](const OrderEntry &e, int) {
    if (!o.spec.fields.empty()) {
      int r = compareKeys(o.spec, e.key, key, 0, 0);
      if (r) return r < 0;
    }
    return e.recNo < recNo;
  });
  return static_cast<size_t>(it - o.entries.begin());
}

// Brings a stale order up to date from the file's list of changed records. A false result tells
// order() to rebuild from a full scan.
bool Table::catchUp(Order &o, uint64_t now) {
  std::vector<uint32_t> changed;
  uint64_t mark = 0;
  if (!o.mark || !file->changesSince(o.mark, changed, mark)) return false;
  /* Many changes: one scan of the file is cheaper than reading each. */
  if (changed.size() > std::max<size_t>(64, o.entries.size() / 8)) return false;
  if (!changed.empty()) {
    /* Each changed record leaves its place, then comes back where its
     * present values put it (a deleted one stays away); own changes already
     * applied come round again and land where they are. */
    std::set<uint32_t> recs(changed.begin(), changed.end());
    // Runs from the back so that an erase does not shift the entries still to be visited.
    for (size_t i = o.entries.size(); i-- > 0;)
      if (recs.count(o.entries[i].recNo)) o.entries.erase(o.entries.begin() + static_cast<std::ptrdiff_t>(i));
    Row row;
    for (uint32_t recNo : recs) {
      bool deleted = false;
      ENGRESULT r = file->read(recNo, row, deleted);
      if (r == ENGERR_RECDELETED || r == ENGERR_RECNOTFOUND) continue;
      // Some entries have already moved by now, but mark and stamp are still the old ones, so the
      // order does not pass as current.
      if (r) return false;
      OrderEntry e;
      e.key = keyOf(o.spec, row);
      e.row = row;
      e.recNo = recNo;
      e.deleted = deleted;
      size_t at = boundOf(o, e.key, recNo);
      o.entries.insert(o.entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    }
  }
  o.mark = mark;
  // This stamp was read before the change list was fetched. A write arriving in between leaves the
  // order looking stale, which costs another catch-up instead of hiding the write.
  o.stamp = now;
  return true;
}

// Carries one write of this process into the orders already built. A null oldRow means an insert,
// a null newRow a removal, and both together a move to a new place. `before` must be the stamp
// read before the write; orders with another stamp were stale already and are left for order() to
// handle.
void Table::applyChange(uint64_t before, uint32_t recNo, const Row *oldRow, const Row *newRow, bool deleted) {
  uint64_t after = stamp();
  /* Another process wrote in between: the orders are rebuilt instead. */
  if (!file->ownChangesOnly(before, after)) return;
  for (auto &o : orders) {
    if (o->stamp != before) continue;
    auto bound = [&](const Row &key) {
      return o->entries.begin() + static_cast<std::ptrdiff_t>(boundOf(*o, key, recNo));
    };
    if (oldRow) {
      auto it = bound(keyOf(o->spec, *oldRow));
      // The bound is only the place where the entry belongs, so the record number must confirm
      // that it is really there.
      if (it != o->entries.end() && it->recNo == recNo)
        o->entries.erase(it);
      else {
        o->stamp = 0; /* not where it should be: rebuild */
        continue;
      }
    }
    if (newRow) {
      OrderEntry e;
      e.key = keyOf(o->spec, *newRow);
      e.row = *newRow;
      e.recNo = recNo;
      e.deleted = deleted;
      // Searched after the erase, which has shifted positions and made the earlier iterator
      // invalid.
      auto it = bound(e.key);
      o->entries.insert(it, std::move(e));
    }
    o->stamp = after;
  }
}

// Gives the shared order for a spec at the cheapest cost: as it stands if its stamp is current,
// else through catchUp, else by scanning and sorting the whole file. A failed scan returns null
// with err set.
std::shared_ptr<Order> Table::order(const OrderSpec &spec, ENGRESULT &err) {
  err = ENGERR_NONE;
  // Read before the scan, so a write during the scan leaves the finished order stale and not
  // wrongly current.
  uint64_t now = stamp();
  std::shared_ptr<Order> o;
  for (auto &x : orders)
    if (x->spec.fields == spec.fields && x->spec.caseInsensitive == spec.caseInsensitive &&
        x->spec.descending == spec.descending) {
      if (x->stamp == now) return x;
      o = x;
    }
  if (!o) {
    o = std::make_shared<Order>();
    o->spec = spec;
    orders.push_back(o);
  } else if (o->stamp != 0 && catchUp(*o, now)) {
    return o;
  }
  auto fresh = std::make_shared<Order>();
  fresh->spec = spec;
  std::vector<OrderEntry> all;
  err = file->scanEntriesMarked(
      [&](uint32_t recNo, const Row &row, bool deleted, ENGRESULT refused) {
        OrderEntry e;
        e.refused = refused;
        e.key = keyOf(spec, row);
        e.row = row;
        e.recNo = recNo;
        e.deleted = deleted;
        all.push_back(std::move(e));
        return ENGERR_NONE;
      },
      fresh->mark);
  if (err) return nullptr;
  // Without key fields the entries keep the order in which the scan delivered them.
  if (!spec.fields.empty()) {
    std::stable_sort(all.begin(), all.end(), [&](const OrderEntry &a, const OrderEntry &b) {
      int r = compareKeys(spec, a.key, b.key, 0, 0);
      if (r) return r < 0;
      return a.recNo < b.recNo;
    });
  }
  fresh->entries.assign(std::move(all));
  fresh->stamp = now;
  /* Replace in place so cursors holding the old order see the new one. */
  *o = std::move(*fresh);
  return o;
}

// Shares the Table already open for the path, or opens the file through its driver. Either way
// byte 0 of the lock file is settled before users is raised, and each successful open must be
// paired with one releaseTable.
std::shared_ptr<Table> openTable(const std::string &path, const std::string &driverType, bool readOnly,
                                 bool exclusive, ENGRESULT &err) {
  err = ENGERR_NONE;
  auto &m = openTables();
  auto it = m.find(path);
  if (it != m.end() && it->second.expired()) {
    m.erase(it);
    it = m.end();
  }
  std::shared_ptr<Table> t = it != m.end() ? it->second.lock() : nullptr;
  if (t) {
    // An exclusive table takes no second user, even in this process, and an exclusive open needs a
    // table with no users.
    if (t->exclusiveOwner > 0 || (exclusive && t->users > 0)) {
      err = ENGERR_FILELOCKED;
      return nullptr;
    }
    // The shared file was opened read-only and is not reopened for writing.
    if (!readOnly && t->readOnly) {
      err = ENGERR_ACCESSREFUSED;
      return nullptr;
    }
  } else {
    TableDriver *driver = nullptr;
    std::string dt = driverType;
    if (dt.empty()) {
      std::string ext = fs::path(path).extension().string();
      driver = ext.size() > 1 ? findDriverByExtension(ext.substr(1)) : nullptr;
    } else {
      driver = findDriverByName(dt);
    }
    if (!driver) {
      err = ENGERR_NOSUCHTABLE;
      return nullptr;
    }
    t = std::make_shared<Table>();
    t->path = path;
    t->driverType = dt.empty() ? driver->name() : dt;
    t->driver = driver;
    OpenOptions opt;
    opt.readOnly = readOnly;
    opt.exclusive = exclusive;
    opt.driverType = t->driverType;
    err = driver->open(path, opt, t->file);
    if (err) return nullptr;
    t->readOnly = readOnly;
    t->fields = t->file->fields();
    t->indexes = t->file->indexes();
    if (std::string(driver->name()) == ENG_DRV_DBASE) openProductionIndex(*t);
    t->ld = tableLd(t->file->ldName());
    t->collation = collationFor(t->ld);
    if (std::string(driver->name()) != ENG_DRV_ASCII) {
      std::string lck = path + ".LCK";
      t->lockFd = ::open(lck.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CREAT | O_CLOEXEC, 0666);
      // A second try without creating or writing, for a lock file that exists but may only be
      // read.
      if (t->lockFd < 0) t->lockFd = ::open(lck.c_str(), O_RDONLY | O_CLOEXEC);
    }
    m[path] = t;
  }
  /* Byte 0 of the lock file: shared while a process has the table open,
   * exclusive for an exclusive open; another process's hold refuses. */
  bool conflict = false;
  fcntlLock(t->lockFd, exclusive ? F_WRLCK : F_RDLCK, kOpenByte, true, &conflict);
  // fcntl locks belong to the process, so later shared users rely on the lock the first one took.
  // keepCurrentLockFile stands last because it needs byte 0 held.
  if (conflict ||
      ((t->users == 0 || exclusive) &&
       !fcntlLock(t->lockFd, exclusive ? F_WRLCK : F_RDLCK, kOpenByte, false)) ||
      (t->users == 0 && !keepCurrentLockFile(*t, exclusive))) {
    // Zero users means this call created the table, so its descriptor and map entry are undone; a
    // table in use keeps both.
    if (t->users == 0) {
      if (t->lockFd >= 0) ::close(t->lockFd);
      t->lockFd = -1;
      m.erase(path);
    }
    err = ENGERR_FILELOCKED;
    return nullptr;
  }
  if (exclusive) ++t->exclusiveOwner;
  ++t->users;
  liveTables()[t.get()] = t;
  return t;
}

void releaseTable(const std::shared_ptr<Table> &t) {
  if (!t) return;
  if (t->users > 0) --t->users;
  if (t->users == 0) {
    // The job is committed while the lock file is still held, before other processes can get in.
    t->commitJob(); /* mClose committed it already and reported the result */
    t->writeGroups = 0;
    // Must precede the close: the unlink relies on the exclusive hold of byte 0, which closing the
    // descriptor gives up.
    dropLockFile(t->lockFd, t->path + ".LCK");
    if (t->lockFd >= 0) ::close(t->lockFd);
    t->lockFd = -1;
    t->exclusiveOwner = 0;
    t->recordLocks.clear();
    t->tableLocks.clear();
    openTables().erase(t->path);
    if (t->temporary && t->driver) {
      // The file object goes first, so the driver removes a table that this process no longer has
      // open.
      t->file.reset();
      t->driver->remove(t->path);
    }
    liveTables().erase(t.get());
  }
}

// The map settles conflicts between sessions, which fcntl cannot see within one process; the byte
// lock then settles them between processes. Locking again by the holder succeeds but is not
// counted, so one unlock frees the record.
ENGRESULT lockRecord(Table &t, uint32_t recNo, uint32_t session) {
  auto it = t.recordLocks.find(recNo);
  if (it != t.recordLocks.end()) return it->second == session ? ENGERR_NONE : ENGERR_LOCKED;
  if (!fcntlLock(t.lockFd, F_WRLCK, kRecordBase + static_cast<off_t>(recNo), false)) return ENGERR_LOCKED;
  t.recordLocks[recNo] = session;
  return ENGERR_NONE;
}

void unlockRecord(Table &t, uint32_t recNo, uint32_t session) {
  auto it = t.recordLocks.find(recNo);
  if (it == t.recordLocks.end() || it->second != session) return;
  t.recordLocks.erase(it);
  fcntlLock(t.lockFd, F_UNLCK, kRecordBase + static_cast<off_t>(recNo), false);
}

bool recordLockedByOther(Table &t, uint32_t recNo, uint32_t session) {
  auto it = t.recordLocks.find(recNo);
  if (it != t.recordLocks.end()) return it->second != session;
  bool conflict = false;
  fcntlLock(t.lockFd, F_WRLCK, kRecordBase + static_cast<off_t>(recNo), true, &conflict);
  return conflict;
}

namespace {

/* Table locks are counted per session: low 16 bits read locks, high 16 bits write locks. */
int reads(int v) { return v & 0xFFFF; }
// Two write locks and one read lock are stored as 0x20001.
int writes(int v) { return v >> 16; }

// The process has a single lock on the table byte, so it takes the strongest kind any session
// needs. Must run after each change to tableLocks; a write lock given back beside a remaining read
// lock turns the byte into a read lock.
void applyFileLock(Table &t) {
  bool anyWrite = false, anyRead = false;
  for (auto &kv : t.tableLocks) {
    anyWrite = anyWrite || writes(kv.second) > 0;
    anyRead = anyRead || reads(kv.second) > 0;
  }
  fcntlLock(t.lockFd, anyWrite ? F_WRLCK : (anyRead ? F_RDLCK : F_UNLCK), kTableByte, false);
}

} // namespace

// Any kind but ENG_READLOCK counts as a write lock. A session's own locks do not stand in its way,
// so it can add a write lock to its read lock. Locks are counted, and each needs its own unlock.
ENGRESULT lockTableFile(Table &t, uint32_t session, uint16_t kind) {
  bool write = kind != ENG_READLOCK;
  for (auto &kv : t.tableLocks) {
    if (kv.first == session) continue;
    if (writes(kv.second) > 0 || (write && reads(kv.second) > 0)) return ENGERR_LOCKED;
  }
  if (write) {
    for (auto &kv : t.recordLocks)
      if (kv.second != session) return ENGERR_LOCKED;
  }
  /* Other processes (F_GETLK does not report this process's own locks). */
  bool conflict = false;
  fcntlLock(t.lockFd, write ? F_WRLCK : F_RDLCK, kTableByte, true, &conflict);
  if (conflict || (write && recordLockedElsewhere(t.lockFd))) return ENGERR_LOCKED;
  t.tableLocks[session] += write ? 0x10000 : 1;
  applyFileLock(t);
  return ENGERR_NONE;
}

ENGRESULT unlockTableFile(Table &t, uint32_t session, uint16_t kind) {
  auto it = t.tableLocks.find(session);
  bool write = kind != ENG_READLOCK;
  // Checked before subtracting: taking a read from 0x10000 would borrow from the write half and
  // leave 0xFFFF.
  if (it == t.tableLocks.end() || (write ? writes(it->second) : reads(it->second)) == 0)
    return ENGERR_NOTINSTATE;
  it->second -= write ? 0x10000 : 1;
  if (it->second == 0) t.tableLocks.erase(it);
  applyFileLock(t);
  return ENGERR_NONE;
}

void dropSessionLocks(Table &t, uint32_t session) {
  for (auto it = t.recordLocks.begin(); it != t.recordLocks.end();) {
    if (it->second == session) {
      fcntlLock(t.lockFd, F_UNLCK, kRecordBase + static_cast<off_t>(it->first), false);
      it = t.recordLocks.erase(it);
    } else {
      ++it;
    }
  }
  // Drops all counted locks of the session at once, whatever their number; applyFileLock then
  // recomputes the byte from the sessions that remain.
  t.tableLocks.erase(session);
  applyFileLock(t);
}

} // namespace kavro

namespace kavro {

// Only write locks held by others refuse a write here; their read locks do not. Record locks are a
// separate question, answered by recordLockedByOther.
ENGRESULT writeAllowed(Table &t, uint32_t session) {
  bool ownWriteLock = false;
  for (auto &kv : t.tableLocks) {
    if (kv.first != session && (kv.second >> 16) > 0) return ENGERR_LOCKED;
    if (kv.first == session && (kv.second >> 16) > 0) ownWriteLock = true;
  }
  /* Another process can hold no table lock while this session holds the
   * write lock, nor open a table this process has open exclusively: a bulk
   * write then asks the lock file nothing per record. */
  if (ownWriteLock || t.exclusiveOwner > 0) return ENGERR_NONE;
  if (t.lockFd >= 0) {
    struct flock fl {};
    // Asking for a read lock reports only a write lock as conflict.
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1; /* the table-lock byte */
    fl.l_len = 1;
    if (fcntl(t.lockFd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return ENGERR_LOCKED;
  }
  return ENGERR_NONE;
}

} // namespace kavro

namespace kavro {

namespace {

/* Rows kept in memory: one bytes field of the record size per row. */
class MemoryFile : public TableFile {
 public:
  MemoryFile(uint16_t size, std::vector<std::string> records) : records_(std::move(records)) {
    FieldSpec f;
    f.name = "RECORD";
    f.type = ENG_FLD_BYTES;
    f.size = size;
    fields_.push_back(f);
  }
  const std::vector<FieldSpec> &fields() const override { return fields_; }
  uint32_t recordCount() override { return static_cast<uint32_t>(records_.size()); }
  ENGRESULT read(uint32_t recNo, Row &row, bool &deleted) override {
    deleted = false;
    // Records count from 1; 0 and numbers past the end are reported as deleted.
    if (recNo < 1 || recNo > records_.size()) return ENGERR_RECDELETED;
    row.assign(1, Value());
    row[0].blank = false;
    row[0].data = records_[recNo - 1];
    // Short records are filled with zero bytes and long ones cut, so the value has exactly the
    // field's width.
    row[0].data.resize(fields_[0].size);
    return ENGERR_NONE;
  }
  ENGRESULT append(const Row &, uint32_t &) override { return ENGERR_NOTSUFFRIGHTS; }
  ENGRESULT write(uint32_t, const Row &) override { return ENGERR_NOTSUFFRIGHTS; }
  ENGRESULT remove(uint32_t) override { return ENGERR_NOTSUFFRIGHTS; }
  // The rows cannot change, since each write method refuses, so a constant stamp keeps a built
  // order current.
  uint64_t changeStamp() override { return 1; }

 private:
  std::vector<FieldSpec> fields_;
  std::vector<std::string> records_;
};

} // namespace

// The table enters liveTables but not openTables, so each call gives a separate one that no path
// can find. It starts with one user and is given up through releaseTable.
std::shared_ptr<Table> memoryTable(uint16_t recordSize, std::vector<std::string> records) {
  auto t = std::make_shared<Table>();
  t->file = std::make_unique<MemoryFile>(recordSize, std::move(records));
  t->fields = t->file->fields();
  t->readOnly = true;
  t->ld = defaultLd();
  t->collation = collationFor(t->ld);
  t->users = 1;
  liveTables()[t.get()] = t;
  return t;
}

} // namespace kavro
