// The engine's configuration: the file format (round trip and refusals),
// the configuration entries through the binding (walk, read, add, modify,
// delete, merge, open and close), and what the engine takes from its active
// configuration (aliases in table names, the default language driver, the
// default table level, the file named at start).
#include "config_file.h"
#include "config_tree.h"
#include "cfgparams.h"
#include "engtest.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace {

using kavro::cfg::Node;

using cvtest::slurp;
using cvtest::spit;
using engtest::Params;

// Reads a node whole: name=value lines.
std::string readNode(uint32_t h, const std::string &path, uint16_t slots = 64) {
  // Both arrays are sized from the same slot count because they run in parallel: the value for
  // descs[i] starts at byte i * ENG_CFG_VALUESLOT of values.
  std::vector<FLDDESC> descs(slots);
  std::vector<char> values(slots * ENG_CFG_VALUESLOT);
  uint16_t count = slots;
  // count goes in as the number of slots and comes back as the number of parameters in the node.
  // With too few slots it comes back larger than slots, so the early return on an error also keeps
  // the loop below from reading behind both arrays.
  ENGRESULT r = EngConfigReadNode(h, path.c_str(), &count, descs.data(), values.data());
  if (r) return "error " + std::to_string(r);
  std::string out;
  for (uint16_t i = 0; i < count; ++i)
    out += std::string(descs[i].name) + "=" + (values.data() + i * ENG_CFG_VALUESLOT) + ";";
  return out;
}

// Sets the walk of the handle to path and takes names until EngConfigNextChild answers something
// other than 0. That last result goes out through end, since the reason for stopping differs
// between the root and deeper nodes. Handle 0 stands for the active configuration.
std::vector<std::string> children(uint32_t h, const std::string &path, ENGRESULT &end) {
  std::vector<std::string> v;
  // A non-fatal check, because the fatal ASSERT macros return without a value and so cannot be
  // used in a function that returns a vector.
  EXPECT_EQ(EngConfigSetNode(h, path.c_str()), 0);
  char name[ENG_NAMELEN];
  while ((end = EngConfigNextChild(h, name)) == 0) v.push_back(name);
  return v;
}

// ---- the file format ---------------------------------------------------

TEST(ConfigFile, DefaultTreeRoundTripsByteForByte) {
  Node tree = kavro::cfg::defaultTree();
  std::string bytes = kavro::cfg::serializeConfig(tree);
  Node back;
  ASSERT_EQ(kavro::cfg::parseConfig(bytes, back), 0);
  // Comparing the bytes of a second serialization, not the two trees, also covers the order of
  // nodes and parameters and the exact spelling of their names.
  EXPECT_EQ(kavro::cfg::serializeConfig(back), bytes);
  ASSERT_NE(kavro::cfg::findNode(back, "\\system\\formats\\date"), nullptr);
}

TEST(ConfigFile, EveryShortenedFileIsRefused) {
  std::string bytes = kavro::cfg::serializeConfig(kavro::cfg::defaultTree());
  // Takes each proper prefix of a good file, from the empty one up to one byte short. The loop
  // stops before n == bytes.size(), since that would be the complete and valid file.
  for (size_t n = 0; n < bytes.size(); ++n) {
    Node t;
    ASSERT_EQ(kavro::cfg::parseConfig(bytes.substr(0, n), t), ENGERR_CFGINVALID) << n;
  }
}

TEST(ConfigFile, BrokenFilesAreRefused) {
  std::string good = kavro::cfg::serializeConfig(kavro::cfg::defaultTree());
  // Works on a fresh copy of the good file, so a patched case differs from a valid file in exactly
  // one byte.
  auto patched = [&](size_t at, char c) {
    std::string s = good;
    s[at] = c;
    return s;
  };
  // A root with one parameter whose name holds a backslash / value too long / depth 9.
  auto oneParam = [](const std::string &name, size_t valueLen) {
    // A root with a single parameter and no children keeps the layout fixed, so the bytes to patch
    // can be found by counting from kHeaderSize.
    Node root;
    root.params.push_back({name, std::string(valueLen, 'v')});
    std::string s = kavro::cfg::serializeConfig(root);
    return s;
  };
  std::string backslash = oneParam("AB", 1);
  // Three bytes follow the header before the parameter starts. Then come the name's length byte at
  // +3, 'A' at +4 and 'B' at +5, which is 1 + 2 + 1 + 1. The backslash is put into the finished
  // bytes so that the parser is what meets it.
  backslash[kavro::cfg::kHeaderSize + 1 + 2 + 1 + 1] = '\\'; // second name byte
  std::string longValue = oneParam("A", 127);
  // The name "A" takes its length byte at +3 and one character at +4, so the value's length byte
  // is at +5. It goes from 127, the longest value allowed, to 128; the cast is needed where char
  // is signed and ends at 127.
  longValue[kavro::cfg::kHeaderSize + 1 + 2 + 2] = static_cast<char>(128); // value length byte
  Node deep;
  // n follows the newest node down the chain. The pointer stays valid because each children vector
  // receives a single push_back, and the address is taken after it, so no later growth moves the
  // node.
  Node *n = &deep;
  // i runs from 0 to 8, which puts N0 to N8 below the unnamed root: nine levels.
  for (int i = 0; i < 9; ++i) {
    n->children.push_back(Node{"N" + std::to_string(i), {}, {}});
    n = &n->children.back();
  }
  // Siblings whose names differ only in case: the engine would see one.
  Node twinParams;
  twinParams.params = {{"PATH", "/a"}, {"Path", "/b"}};
  Node twinNodes;
  twinNodes.children = {Node{"DATABASES", {}, {}}, Node{"databases", {}, {}}};
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"parameters differing in case", kavro::cfg::serializeConfig(twinParams)},
      {"nodes differing in case", kavro::cfg::serializeConfig(twinNodes)},
      {"wrong signature", patched(0, 'X')},
      {"wrong version", patched(8, 2)},
      {"length beyond the file", patched(12, static_cast<char>(good[12] + 1))},
      {"a byte behind the records", good + "x"},
      {"backslash in a name", backslash},
      {"value longer than 127", longValue},
      {"nine levels", kavro::cfg::serializeConfig(deep)},
  };
  for (const Case &c : cases) {
    Node t;
    // A non-fatal check lets the remaining cases run after one fails, and c.what names the failing
    // one in the output.
    EXPECT_EQ(kavro::cfg::parseConfig(c.bytes, t), ENGERR_CFGINVALID) << c.what;
  }
}

TEST(ConfigFile, FailedWriteLeavesNoFileAndReadMissingIsNotFound) {
  Node t;
  // The directory does not exist, so the file cannot be created. Reading the same path next has
  // its own result, distinct from ENGERR_CFGINVALID, so a caller can tell an absent file from a
  // broken one.
  EXPECT_EQ(kavro::cfg::writeConfigFile("/nonexistent-dir/x/KAVRO.CFG", kavro::cfg::defaultTree()),
            ENGERR_CFGWRITE);
  EXPECT_EQ(kavro::cfg::readConfigFile("/nonexistent-dir/x/KAVRO.CFG", t), ENGERR_CFGNOTFOUND);
}

TEST(ConfigTree, PathsAndMerge) {
  Node root = kavro::cfg::defaultTree();
  EXPECT_EQ(kavro::cfg::findNode(root, "SYSTEM"), nullptr); // no leading backslash
  // An empty name in the middle of a path finds nothing, whereas the single trailing backslash in
  // the next check is accepted.
  EXPECT_EQ(kavro::cfg::findNode(root, "\\SYSTEM\\\\INIT"), nullptr);
  EXPECT_NE(kavro::cfg::findNode(root, "\\DRIVERS\\"), nullptr);
  EXPECT_EQ(kavro::cfg::findNode(root, "\\" + std::string(130, 'A')), nullptr);
  Node other;
  // makeNode also creates the parents that are missing: other starts as an empty root, so SYSTEM
  // and INIT both come into being here. The lower-case langdriver is deliberate and has to meet
  // the LANGDRIVER of the defaults during the merge.
  kavro::cfg::makeNode(other, "\\SYSTEM\\INIT", nullptr)->params = {{"langdriver", "ascii"}, {"NEW", "1"}};
  kavro::cfg::makeNode(other, "\\DATABASES\\DEMO\\DB INFO", nullptr)->params = {{"PATH", "/d"}};
  kavro::cfg::mergeInto(root, other);
  Node *init = kavro::cfg::findNode(root, "\\SYSTEM\\INIT");
  ASSERT_NE(init, nullptr);
  // The merged value replaces the one in the target although the case of the names differs. NEW
  // has no counterpart there and is appended behind the existing parameters.
  EXPECT_EQ(init->param("LANGDRIVER")->value, "ascii");
  EXPECT_EQ(init->params.back().name, "NEW");
  EXPECT_NE(kavro::cfg::findNode(root, "\\databases\\demo\\db info"), nullptr);
  // Removing DEMO takes DB INFO below it along. A second removal finds nothing and answers false,
  // and the root itself cannot be removed.
  EXPECT_TRUE(kavro::cfg::removeNode(root, "\\DATABASES\\DEMO"));
  EXPECT_FALSE(kavro::cfg::removeNode(root, "\\DATABASES\\DEMO"));
  EXPECT_FALSE(kavro::cfg::removeNode(root, "\\"));
}

// ---- the entries -----------------------------------------------------

class Config : public engtest::EngineTest {
 protected:
  // The base class prepares the test's directory first, because the engine looks for its
  // configuration at the moment it starts.
  void SetUp() override {
    engtest::EngineTest::SetUp();
    ASSERT_EQ(EBinitEngine(0x77, nullptr), 0); // finds the active configuration in this CV_WINDIR
  }
  // The base class tears down while the engine is still running; the engine is shut down last.
  void TearDown() override {
    engtest::EngineTest::TearDown();
    EBexitEngine();
  }
  // A configuration file holding the defaults and `extra` merged in.
  std::string writeFile(const std::string &name, const Node &extra = Node()) {
    // The defaults form the base and extra is merged over them, so a parameter named in both ends
    // up with the value from extra.
    Node t = kavro::cfg::defaultTree();
    kavro::cfg::mergeInto(t, extra);
    EXPECT_EQ(kavro::cfg::writeConfigFile(path(name), t), 0);
    return path(name);
  }
  // Starts the engine anew so that it reads its configuration again. Passing an expected result
  // lets a test demand a refused start. The ASSERT leaves this helper, not the calling test.
  void restart(const void *record = nullptr, ENGRESULT expected = 0) {
    EBexitEngine();
    ASSERT_EQ(EBinitEngine(0x77, record), expected);
  }
};

TEST_F(Config, WalkAnswersChildrenInOrderAndEndsAtTheRoot) {
  char root[ENG_CFG_PATHLEN] = {};
  ASSERT_EQ(EngConfigBegin(0, 0, 0, 0, 0, 0, 0, root), 0);
  EXPECT_STREQ(root, "\\");
  ENGRESULT end;
  // The order is that of the tree, not the alphabet: SYSTEM comes before DRIVERS and DATABASES.
  EXPECT_EQ(children(0, "\\", end), (std::vector<std::string>{"SYSTEM", "DRIVERS", "DATABASES"}));
  // Running out of children at the root answers ENGERR_POSSTATE, while deeper nodes answer
  // ENGERR_CFGNOCHILD. Code that walks the whole tree has to take both as a normal end.
  EXPECT_EQ(end, ENGERR_POSSTATE);
  EXPECT_EQ(children(0, "\\SYSTEM", end), (std::vector<std::string>{"INIT", "FORMATS"}));
  EXPECT_EQ(end, ENGERR_CFGNOCHILD);
  EXPECT_TRUE(children(0, "\\SYSTEM\\INIT", end).empty());
  EXPECT_EQ(end, ENGERR_CFGNOCHILD);
  EXPECT_EQ(EngConfigSetNode(0, "\\NOWHERE"), ENGERR_CFGNOSUCHNODE);
  // 77 is not an open handle. That is reported apart from an unknown path, although the path given
  // here is valid.
  EXPECT_EQ(EngConfigSetNode(77, "\\"), ENGERR_INVALIDHNDL);
}

TEST_F(Config, NodeOfEighteenParametersIsReadWhole) {
  Params p;
  for (int i = 0; i < 18; ++i) p.add("P" + std::to_string(i), "value " + std::to_string(i));
  ASSERT_EQ(EngConfigAddNode(0, "\\DRIVERS\\BIG\\INIT", p.count(), p.descs.data(), p.slots.data()), 0);
  // Room for 17 parameters where the node has 18, so exactly one does not fit.
  std::vector<FLDDESC> descs(17);
  std::vector<char> values(17 * ENG_CFG_VALUESLOT);
  uint16_t count = 0; // 0: the traditional 17 slots
  EXPECT_EQ(EngConfigReadNode(0, "\\DRIVERS\\BIG\\INIT", &count, descs.data(), values.data()),
            ENGERR_BUFFTOOSMALL);
  // Despite the error, count reports the number needed and the slots that exist are filled, up to
  // P16 in the last one. A caller can therefore enlarge its buffers to count and read again, as
  // the next call does with 18.
  EXPECT_EQ(count, 18);
  EXPECT_STREQ(descs[16].name, "P16");
  std::string whole = readNode(0, "\\DRIVERS\\BIG\\INIT", 18);
  EXPECT_NE(whole.find("P17=value 17;"), std::string::npos) << whole;
  EXPECT_EQ(whole.find("P0=value 0;"), 0u);
}

TEST_F(Config, AddModifyDeleteAndTheirRefusals) {
  Params info({{"TYPE", "STANDARD"}, {"PATH", "/daten"}});
  const char *node = "\\DATABASES\\DEMO\\DB INFO";
  ASSERT_EQ(EngConfigAddNode(0, node, info.count(), info.descs.data(), info.slots.data()), 0);
  // Adding does not replace: a node that exists is refused even with identical parameters, and
  // changing it is the job of EngConfigModifyNode.
  EXPECT_EQ(EngConfigAddNode(0, node, info.count(), info.descs.data(), info.slots.data()),
            ENGERR_CFGNODEEXISTS);
  Params changed({{"TYPE", "STANDARD"}, {"PATH", "/anders"}});
  ASSERT_EQ(
      EngConfigModifyNode(0, "\\databases\\demo\\db info", 2, changed.descs.data(), changed.slots.data()), 0);
  EXPECT_EQ(readNode(0, node), "TYPE=STANDARD;PATH=/anders;");
  // The reverse of adding: modifying does not create a node that is missing.
  EXPECT_EQ(
      EngConfigModifyNode(0, "\\DATABASES\\NONE\\DB INFO", 2, changed.descs.data(), changed.slots.data()),
      ENGERR_CFGNOSUCHNODE);
  // The backslash separates the names in a path, so the entries refuse it in a parameter name just
  // as the file parser does.
  Params badName({{"A\\B", "x"}});
  EXPECT_EQ(EngConfigAddNode(0, "\\DATABASES\\X\\DB INFO", 1, badName.descs.data(), badName.slots.data()),
            ENGERR_INVALIDPARAM);
  // The root is there from the start, so adding it counts as a duplicate.
  EXPECT_EQ(EngConfigAddNode(0, "\\", 0, nullptr, nullptr), ENGERR_CFGNODEEXISTS);
  // Deleting the alias node removes its DB INFO child too, which the read below shows.
  ASSERT_EQ(EngConfigDeleteNode(0, "\\DATABASES\\DEMO"), 0);
  EXPECT_EQ(readNode(0, node), "error " + std::to_string(ENGERR_CFGNOSUCHNODE));
  EXPECT_EQ(EngConfigDeleteNode(0, "\\DATABASES\\DEMO"), ENGERR_CFGNOSUCHNODE);
}

TEST_F(Config, OpenedFileIsWrittenOnlyWhenClosedWithWrite) {
  std::string file = writeFile("A.CFG");
  std::string before = slurp(file);
  uint32_t h = 0;
  ASSERT_EQ(EngConfigOpen(file.c_str(), 0, &h), 0);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(EngConfigDeleteNode(h, "\\SYSTEM\\FORMATS"), 0);
  // The second argument decides about writing: with 0 the deletion made through this handle is
  // dropped. The handle variable is set to 0 as well.
  ASSERT_EQ(EngConfigClose(&h, 0, 0), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(slurp(file), before);
  ASSERT_EQ(EngConfigOpen(file.c_str(), 0, &h), 0);
  ASSERT_EQ(EngConfigDeleteNode(h, "\\SYSTEM\\FORMATS"), 0);
  // The same change again, this time closed with 1, so it reaches the file and shows after
  // reopening.
  ASSERT_EQ(EngConfigClose(&h, 1, 0), 0);
  ASSERT_EQ(EngConfigOpen(file.c_str(), 0, &h), 0);
  ENGRESULT end;
  EXPECT_EQ(children(h, "\\SYSTEM", end), (std::vector<std::string>{"INIT"}));
  EngConfigClose(&h, 0, 0);
  // The close before has set h to 0. Zero means the active configuration to the other entries, but
  // it cannot be closed.
  EXPECT_EQ(EngConfigClose(&h, 0, 0), ENGERR_INVALIDHNDL);
}

TEST_F(Config, OpenRefusesMissingAndForeignFiles) {
  // Starts with a value other than 0, so the check below proves that a failed open clears the
  // handle.
  uint32_t h = 5;
  EXPECT_EQ(EngConfigOpen(path("NONE.CFG").c_str(), 0, &h), ENGERR_CFGNOTFOUND);
  EXPECT_EQ(h, 0u);
  spit(path("TEXT.CFG"), "[KAVRO]\nnot a configuration\n");
  EXPECT_EQ(EngConfigOpen(path("TEXT.CFG").c_str(), 0, &h), ENGERR_CFGINVALID);
}

TEST_F(Config, MergeCopiesParametersOfTheSourceIntoTheTarget) {
  Node extra;
  kavro::cfg::makeNode(extra, "\\DATABASES\\LAGER\\DB INFO", nullptr)->params = {{"TYPE", "STANDARD"},
                                                                                 {"PATH", "/lager"}};
  std::string source = writeFile("SRC.CFG", extra);
  std::string target = writeFile("DST.CFG");
  uint32_t s = 0, t = 0;
  ASSERT_EQ(EngConfigOpen(source.c_str(), 0, &s), 0);
  ASSERT_EQ(EngConfigOpen(target.c_str(), 0, &t), 0);
  // The target comes first and the source second. Giving the same handle for both, as in the next
  // call, is refused as an invalid handle.
  ASSERT_EQ(EngConfigMerge(t, s, 0, 0), 0);
  EXPECT_EQ(EngConfigMerge(t, t, 0, 0), ENGERR_INVALIDHNDL);
  // The source is closed before the target is written, so the merged parameters must not depend on
  // the source still being open.
  EngConfigClose(&s, 0, 0);
  ASSERT_EQ(EngConfigClose(&t, 1, 0), 0);
  ASSERT_EQ(EngConfigOpen(target.c_str(), 0, &t), 0);
  EXPECT_EQ(readNode(t, "\\DATABASES\\LAGER\\DB INFO"), "TYPE=STANDARD;PATH=/lager;");
  EngConfigClose(&t, 0, 0);
}

TEST_F(Config, DescriptionsComeInOem) {
  char text[ENG_CFG_HELPLEN];
  ASSERT_EQ(EngConfigParamHelp(0, "\\SYSTEM\\INIT", "MAXBUFSIZE", text), 0);
  char ansi[ENG_CFG_HELPLEN];
  // The text is converted before comparing, so that the expected string can be given in ANSI,
  // where 0xF6 is ö and 0xDF is ß.
  OemToAnsi(text, ansi);
  EXPECT_STREQ(ansi, "Gr\xF6\xDF"
                     "ter Pufferspeicher in KByte (32 bis 65535).");
  // An empty parameter name asks for the description of the node itself.
  ASSERT_EQ(EngConfigParamHelp(0, "\\DRIVERS\\DBASE", "", text), 0);
  EXPECT_NE(std::string(text).find("dBASE"), std::string::npos);
  EXPECT_EQ(EngConfigParamHelp(0, "\\NOWHERE", "", text), ENGERR_CFGNOSUCHNODE);
  // text still held the dBASE description from the call before, so a failing call has to empty the
  // buffer.
  EXPECT_STREQ(text, "");
}

// ---- what the engine takes from its configuration ---------------------

TEST_F(Config, AliasInTableNameResolvesToItsPath) {
  std::filesystem::create_directory(path("daten"));
  Params info({{"TYPE", "STANDARD"}, {"PATH", path("daten")}});
  ASSERT_EQ(EngConfigAddNode(0, "\\DATABASES\\DEMO\\DB INFO", 2, info.descs.data(), info.slots.data()), 0);
  // The alias between the colons is replaced by its PATH, so :DEMO:KUNDEN becomes KUNDEN.DB in the
  // daten directory.
  ASSERT_EQ(engtest::createTable(db_, {":DEMO:KUNDEN", ENG_DRV_NATIVE, {{"Name", ENG_FLD_ZSTRING, 20}}}), 0);
  EXPECT_TRUE(std::filesystem::exists(path("daten/KUNDEN.DB")));
  ENGCUR c = nullptr;
  // Opening accepts the alias in lower case and with a backslash after the closing colon; both
  // spellings lead to the same file.
  ASSERT_EQ(engtest::openTable(db_, ":demo:\\KUNDEN", &c), 0);
  EngCloseCursor(&c);
  EXPECT_EQ(engtest::openTable(db_, ":NOPE:KUNDEN", &c), ENGERR_NOSUCHTABLE);
  EXPECT_EQ(engtest::createTable(db_, {":NOPE:X", ENG_DRV_NATIVE, {{"Name", ENG_FLD_ZSTRING, 20}}}),
            ENGERR_INVALIDPARAM);
  // An unknown alias must not end up as part of a file name, which a file system that permits
  // colons would accept.
  EXPECT_FALSE(std::filesystem::exists(path(":NOPE:X.DB")));
}

TEST_F(Config, StartTakesTheFileOfWinIniWithItsLanguageDriverAndLevel) {
  Node extra;
  kavro::cfg::makeNode(extra, "\\SYSTEM\\INIT", nullptr)->params = {{"LANGDRIVER", "ascii"}};
  kavro::cfg::makeNode(extra, "\\DRIVERS\\CORVANE\\TABLE CREATE", nullptr)->params = {{"LEVEL", "4"}};
  std::string file = writeFile("MEIN.CFG", extra);
  // The engine reads this entry when it starts, so the restart has to come after it is written.
  ASSERT_TRUE(WriteProfileString("KAVRO", "CONFIGFILE01", file.c_str()));
  restart();
  ENGSYSINFO info{};
  ASSERT_EQ(EngSystemInfo(&info), 0);
  EXPECT_EQ(std::string(info.configFile), file);
  EXPECT_STREQ(info.defaultLd, "ascii");
  // Neither a language driver nor a level is given here, so the new table has to take both from
  // the configuration: "ascii", and the text "4" as level 4.
  ASSERT_EQ(engtest::createTable(db_, {"T", ENG_DRV_NATIVE, {{"Name", ENG_FLD_ZSTRING, 20}}}), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "T", &c), 0);
  CURPROPS p{};
  ASSERT_EQ(EngGetCurProps(c, &p), 0);
  EXPECT_STREQ(p.ldName, "ascii");
  EXPECT_EQ(p.tableLevel, 4);
  EngCloseCursor(&c);
}

TEST_F(Config, StartRefusesAnUnreadableFileAndTakesTheRecordsPath) {
  // This is the name under which the engine finds its active configuration in the test's
  // directory, so the start meets the broken content.
  spit(path("KAVRO.CFG"), "kaputt");
  restart(nullptr, ENGERR_CFGINVALID);
  // The fallback start: a record naming a file that does not exist gives the defaults.
  std::vector<char> record(ENG_STARTREC_SIZE, 0);
  std::string missing = path("fehlt/nie.kol");
  // The record is zeroed and this path is the one thing set in it. It takes precedence over the
  // broken KAVRO.CFG, which is still in place.
  std::strcpy(record.data() + ENG_STARTREC_CFGPATH, missing.c_str());
  EBexitEngine();
  ASSERT_EQ(EBinitEngine(0x77, record.data()), 0);
  ENGSYSINFO info{};
  ASSERT_EQ(EngSystemInfo(&info), 0);
  // The path is kept although there is no file behind it, and the values come from the defaults.
  EXPECT_EQ(std::string(info.configFile), missing);
  EXPECT_STREQ(info.defaultLd, "ANSIINTL");
}

TEST_F(Config, SavingTheActiveConfigurationCreatesItsFileButNeverOverwritesAnUnreadableOne) {
  Params info({{"TYPE", "STANDARD"}, {"PATH", "/x"}});
  ASSERT_EQ(EngConfigAddNode(0, "\\DATABASES\\X\\DB INFO", 2, info.descs.data(), info.slots.data()), 0);
  // The null pointer makes the configuration go to its own file, KAVRO.CFG, which did not exist
  // until now. The node added above was in memory until this call.
  ASSERT_EQ(EngSaveActiveConfig(nullptr), 0);
  uint32_t h = 0;
  // Opening the file under a handle of its own reads what is on disk, not the active configuration
  // in memory.
  ASSERT_EQ(EngConfigOpen(path("KAVRO.CFG").c_str(), 0, &h), 0);
  EXPECT_EQ(readNode(h, "\\DATABASES\\X\\DB INFO"), "TYPE=STANDARD;PATH=/x;");
  EngConfigClose(&h, 0, 0);

  spit(path("KAVRO.CFG"), "kaputt");
  restart(nullptr, ENGERR_CFGINVALID);
  // After a refused start, saving is refused with the same result, so the content of the broken
  // file is still there for someone to repair.
  EXPECT_EQ(EngSaveActiveConfig(nullptr), ENGERR_CFGINVALID);
  EXPECT_EQ(slurp(path("KAVRO.CFG")), "kaputt");
}

} // namespace
