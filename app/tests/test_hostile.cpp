// cvhost against a hostile world: the process killed at each rename, write
// and sync of a job that replaces or appends to a table, a full disk, a
// table locked by another process, and the temporary files a killed job
// leaves. The kills and the full disk are injected with strace's fault
// injection (skipped when strace cannot trace here).
#include <gtest/gtest.h>
#include <cvtest/files.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;        // exit code; -1 when killed by a signal
  bool killed = false;  // ended by a signal
  std::string out, err; // stdout; stderr
};

class Hostile : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    root = tmp_.path();
    work = root / "work";
    fs::create_directories(work);
    const char *build = std::getenv("CV_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    program = std::string(build) + "/bin/cvhost";
    ASSERT_TRUE(fs::exists(program));
  }

  // Runs cvhost in the work directory, under `prefix` (a tracer) if given.
  Result run(const std::string &args, const std::string &prefix = "") {
    std::string errFile = (root / "err.txt").string();
    std::string cmd = "cd '" + work.string() + "' && CV_WINDIR='" + (root / "win").string() + "' " + prefix +
                      " '" + program + "' --workdir . " + args + " 2>'" + errFile + "'";
    FILE *p = ::popen(cmd.c_str(), "r");
    Result r;
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = ::pclose(p);
    // strace passes a tracee's deadly signal on by dying of it, which the
    // shell reports as 128 + the signal.
    r.killed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
    r.code = WIFEXITED(status) && !r.killed ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
  }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(work / name, std::ios::binary) << text;
  }
  std::string dump(const std::string &table) {
    Result r = run("table dump " + table);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  // Copies the work directory's files aside and back (the state before a job).
  void save() {
    fs::remove_all(root / "saved");
    fs::copy(work, root / "saved", fs::copy_options::recursive);
  }
  void restore() {
    fs::remove_all(work);
    fs::copy(root / "saved", work, fs::copy_options::recursive);
  }
  static bool haveStrace() {
    return std::system("strace -qq -o /dev/null -e trace=getpid true >/dev/null 2>&1") == 0;
  }
  // A tracer that kills the program at the n-th call of the given calls.
  static std::string killAt(const std::string &calls, int n) {
    return "strace -f -qq -o /dev/null -e trace=" + calls + " -e inject=" + calls +
           ":signal=SIGKILL:when=" + std::to_string(n);
  }
  // A tracer that fails every call of the given calls from the n-th on.
  static std::string failFrom(const std::string &calls, const std::string &err, int n) {
    return "strace -f -qq -o /dev/null -e trace=" + calls + " -e inject=" + calls + ":error=" + err +
           ":when=" + std::to_string(n) + "+";
  }
  // The table's files and the visible names of the directory.
  std::set<std::string> visibleNames() {
    std::set<std::string> s;
    for (const auto &e : fs::directory_iterator(work))
      if (e.path().filename().string()[0] != '.') s.insert(e.path().filename().string());
    return s;
  }

  cvtest::TempDir tmp_{"hostile"}; // removed after TearDown
  fs::path root, work;
  std::string program;
};

// The system calls a job's kill points are taken from.
const char *const kCallGroups[] = {"rename,renameat,renameat2", "pwrite64,write", "fsync,fdatasync",
                                   "unlink,unlinkat,ftruncate"};

// Runs the job killed at each call of each group in turn, restoring the
// state before it every time, and calls check() after each kill. Answers
// how many kills there were.
template <class Check> int killEverywhere(Hostile &t, const std::string &job, Check check) {
  int kills = 0;
  for (const char *calls : kCallGroups) {
    for (int n = 1; n < 200; ++n) {
      SCOPED_TRACE(std::string(calls) + " #" + std::to_string(n));
      t.restore();
      Result r = t.run(job, Hostile::killAt(calls, n));
      if (!r.killed) break; // the job ran to its end before the n-th call
      ++kills;
      check();
      if (::testing::Test::HasFailure()) return kills;
    }
  }
  return kills;
}

} // namespace

TEST_F(Hostile, KilledReplaceOfADbaseTableLeavesTheOldOrTheNewTable) {
  if (!haveStrace()) GTEST_SKIP() << "strace cannot trace here";
  ASSERT_EQ(run("table create T.DBF NAME:A20 NOTIZ:M --kind dbase").code, 0);
  write("old.txt", "NAME\tNOTIZ\nalt1\tmemo alt 1\nalt2\tmemo alt 2\n");
  ASSERT_EQ(run("table load T.DBF old.txt").code, 0);
  write("new.csv", "neu1,x\nneu2,y\nneu3,z\n");
  const std::string before = dump("T.DBF");
  save();
  ASSERT_EQ(run("import --silent new.csv T.DBF").code, 0);
  const std::string after = dump("T.DBF");
  ASSERT_NE(before, after);

  int kills = killEverywhere(*this, "import --silent new.csv T.DBF", [&] {
    std::string now = dump("T.DBF");
    EXPECT_TRUE(now == before || now == after) << now;
    std::set<std::string> names = visibleNames();
    EXPECT_EQ(names.count("T.DBF"), 1u);
    Result list = run("table list");
    EXPECT_EQ(list.out.find(".~"), std::string::npos) << list.out; // no build table shown
  });
  EXPECT_GT(kills, 5);
}

TEST_F(Hostile, KilledAppendLeavesTheTableAsItWasOrComplete) {
  if (!haveStrace()) GTEST_SKIP() << "strace cannot trace here";
  struct Case {
    const char *what, *create, *job, *added;
  } cases[] = {
      {"dBASE import append", "table create T.DBF NAME:A20 NOTIZ:M --kind dbase",
       "import --silent --append new.csv T.DBF", "neu1,x\nneu2,y\nneu3,z\n"},
      {"dBASE table load", "table create T.DBF NAME:A20 NOTIZ:M --kind dbase", "table load T.DBF new.txt",
       "NAME\tNOTIZ\nneu1\tx\nneu2\ty\nneu3\tz\n"},
      {"native table load", "table create T NAME:A20 NOTIZ:M", "table load T new.txt",
       "NAME\tNOTIZ\nneu1\tx\nneu2\ty\nneu3\tz\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    fs::create_directories(work);
    ASSERT_EQ(run(c.create).code, 0);
    std::string table = std::string(c.create).find("T.DBF") != std::string::npos ? "T.DBF" : "T";
    write("old.txt", "NAME\tNOTIZ\nalt1\tmemo alt 1\nalt2\tmemo alt 2\n");
    ASSERT_EQ(run("table load " + table + " old.txt").code, 0);
    write("new.csv", c.added);
    write("new.txt", c.added);
    const std::string before = dump(table);
    save();
    ASSERT_EQ(run(c.job).code, 0);
    const std::string after = dump(table);
    ASSERT_NE(before, after);
    int kills = killEverywhere(*this, c.job, [&] {
      std::string now = dump(table);
      EXPECT_TRUE(now == before || now == after) << now;
    });
    EXPECT_GT(kills, 0);
  }
}

TEST_F(Hostile, FullDiskIsReportedAsSuchAndLeavesTheTable) {
  if (!haveStrace()) GTEST_SKIP() << "strace cannot trace here";
  struct Case {
    const char *what, *create, *table, *job;
  } cases[] = {
      {"native table load", "table create T NAME:A20 NOTIZ:M", "T", "table load T new.txt"},
      {"dBASE table load", "table create T.DBF NAME:A20 NOTIZ:M --kind dbase", "T.DBF",
       "table load T.DBF new.txt"},
      {"dBASE import", "table create T.DBF NAME:A20 NOTIZ:M --kind dbase", "T.DBF",
       "import --silent new.csv T.DBF"},
      {"dBASE import append", "table create T.DBF NAME:A20 NOTIZ:M --kind dbase", "T.DBF",
       "import --silent --append new.csv T.DBF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    fs::create_directories(work);
    ASSERT_EQ(run(c.create).code, 0);
    write("old.txt", "NAME\tNOTIZ\nalt1\tmemo alt 1\n");
    ASSERT_EQ(run(std::string("table load ") + c.table + " old.txt").code, 0);
    write("new.txt", "NAME\tNOTIZ\nneu1\tx\nneu2\ty\n");
    write("new.csv", "neu1,x\nneu2,y\n");
    const std::string before = dump(c.table);
    // Every write of file data fails from the first on, as on a full disk
    // (the terminal's writes go on, so the messages are seen).
    Result r = run(c.job, failFrom("pwrite64,fsync,fdatasync,fallocate", "ENOSPC", 1));
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("0x2101"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Nicht genügend Platz auf dem Datenträger"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("0x2904"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("0x2A0B"), std::string::npos) << r.err;
    EXPECT_EQ(dump(c.table), before);
  }
}

TEST_F(Hostile, ReplacingATableAnotherProcessHoldsALockOnFailsWithTheLockCode) {
  ASSERT_EQ(run("table create T NR:I NAME:A20 --key 1").code, 0);
  write("old.txt", "NR\tNAME\n1\talt\n");
  ASSERT_EQ(run("table load T old.txt").code, 0);
  write("new.csv", "7,neu\n");
  // The holder locks record 1, waits, then posts its change.
  std::string cmd = "cd '" + work.string() + "' && CV_WINDIR='" + (root / "win").string() + "' '" + program +
                    "' --workdir . table edit T --key 1 --set NAME=gehalten --hold 3 2>&1";
  FILE *holder = ::popen(cmd.c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char line[256] = {0};
  ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr);
  EXPECT_STREQ(line, "Datensatz gesperrt.\n");
  Result r = run("import --silent new.csv T.DB");
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("0x3302"), std::string::npos) << r.err;
  std::string rest;
  while (std::fgets(line, sizeof line, holder)) rest += line;
  EXPECT_EQ(::pclose(holder), 0) << rest;
  EXPECT_EQ(dump("T"), "NR\tNAME\n1\tgehalten\n");
  // Without the lock the same import replaces the table.
  EXPECT_EQ(run("import --silent new.csv T.DB").code, 0);
  EXPECT_EQ(dump("T"), "FELD001\tFELD002\n7\tneu\n");
}

TEST_F(Hostile, BuildFilesOfAGoneProcessAreHiddenAndRemovedByTheNextJob) {
  ASSERT_EQ(run("table create T NAME:A20").code, 0);
  fs::copy_file(work / "T.DB", work / ".~T.999999999.1.DB"); // no such process
  fs::copy_file(work / "T.DB", work / ".~U.999999999.2.DB");
  write(".~U.999999999.2.DB.LCK", "");
  write(".~T.DBF.999999999.3", "half a table");                     // the engine's own temporary file
  std::string live = ".~T." + std::to_string(::getpid()) + ".1.DB"; // this process lives
  fs::copy_file(work / "T.DB", work / live);
  Result list = run("table list");
  EXPECT_EQ(list.out, "T.DB\tCORVANE\t0\n");
  write("new.csv", "a\n");
  ASSERT_EQ(run("import --silent new.csv N.DB").code, 0);
  EXPECT_FALSE(fs::exists(work / ".~T.999999999.1.DB"));
  EXPECT_FALSE(fs::exists(work / ".~U.999999999.2.DB"));
  EXPECT_FALSE(fs::exists(work / ".~U.999999999.2.DB.LCK"));
  EXPECT_FALSE(fs::exists(work / ".~T.DBF.999999999.3"));
  EXPECT_TRUE(fs::exists(work / live));
}

TEST_F(Hostile, ExportsOntoAFullDiskSayTheDiskIsFull) {
  // A small file system of its own, filled up (needs the right to mount).
  fs::path small = root / "small";
  fs::create_directories(small);
  std::string mount = "mount -t tmpfs -o size=64k tmpfs '" + small.string() + "' 2>/dev/null";
  if (::geteuid() != 0 || std::system(mount.c_str()) != 0) GTEST_SKIP() << "no tmpfs to fill here";
  struct Unmount {
    std::string dir;
    ~Unmount() { std::system(("umount '" + dir + "'").c_str()); }
  } unmount{small.string()};
  ASSERT_EQ(run("table create T NAME:A20").code, 0);
  write("in.txt", "NAME\nabc\ndef\n");
  ASSERT_EQ(run("table load T in.txt").code, 0);
  std::system(
      ("dd if=/dev/zero of='" + (small / "filler").string() + "' bs=1k count=100 2>/dev/null").c_str());
  for (const char *file : {"out.csv", "out.txt", "out.xls", "out.wk1", "out.wks"}) {
    SCOPED_TRACE(file);
    Result r = run("export --silent T '" + (small / file).string() + "'");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("0x2101"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("0x2A0B"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(small / file));
  }
}
