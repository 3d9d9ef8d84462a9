// The ConfigStore against the engine: the recorded engine calls of load,
// modify and save, delete, merge; nodes read and written whole; the edits
// and queries with their case rules; OEM on the way to the engine; failed
// saves that keep the edits.
#include "cfgtest.h"

#include <kavrocfg/files.h>

namespace {

using namespace kavrocfg;
using cfgtest::ConfigTest;
using cfgtest::entries;
using cfgtest::Params;

// The tests change entries of the one store behind TheStore() through free functions, save them,
// and judge the result by the recorded engine calls, the entries in memory and a fresh load. The
// fixture writes a small file, loads it and keeps its name, so a test can save to and reload from
// the same place. New entries go in at a position in the store that a Seek call sets first. To
// prove that a value reached the file, a test calls FreeConfigStore and then LoadConfig again,
// since the store itself would still hold the edit.
class Store : public ConfigTest {
 protected:
  // The small file loaded into the store.
  void loadSmall() {
    std::string p = makeSmall("SMALL.CFG");
    // The name is kept in a member because p ends with this method, while the tests need the name
    // again to save and reload. strcpy checks no length, so the full path in the temporary
    // directory must fit the buffer.
    std::strcpy(file_, p.c_str());
    ASSERT_EQ(LoadConfig(file_), 0);
    // The calls of the load are dropped, so calls() in a test begins with what the test itself
    // caused.
    clearCalls();
  }
  // The recorder writes names in double quotes; this builds the same form for comparison.
  std::string quoted(const char *s) { return std::string("\"") + s + "\""; }
  char file_[kFileNameLen * 4] = {};
};

// Makes its own load instead of calling loadSmall, which would clear the very calls checked here.
TEST_F(Store, LoadWalksTheTreeDepthFirstAndReadsEachNodeOnce) {
  std::string p = makeSmall("SMALL.CFG");
  std::strcpy(file_, p.c_str());
  ASSERT_EQ(LoadConfig(file_), 0);
  const std::string f = quoted(file_);
  // After a child's subtree is done, the walk sets the parent again and steps over the children
  // already visited to reach the next one. After DB INFO, for example, it sets \DATABASES\DEMO,
  // gets DB INFO again and then DB OPEN. A node's parameters are read once its children have run
  // out, so \SYSTEM\INIT is read before \SYSTEM. The root is not read; its last NextChild ends the
  // walk with 0x2205, where the other nodes give 0x2C04.
  std::vector<std::string> expected = {
      "EngConfigOpen " + f + " -> 0x0",
      "EngConfigBegin 1 -> 0x0",
      "EngConfigSetNode 1 \"\\\" -> 0x0",
      "EngConfigNextChild 1 \"SYSTEM\" -> 0x0",
      "EngConfigSetNode 1 \"\\SYSTEM\" -> 0x0",
      "EngConfigNextChild 1 \"INIT\" -> 0x0",
      "EngConfigSetNode 1 \"\\SYSTEM\\INIT\" -> 0x0",
      "EngConfigNextChild 1 -> 0x2C04",
      "EngConfigReadNode 1 \"\\SYSTEM\\INIT\" 17 slots: 2 -> 0x0",
      "EngConfigSetNode 1 \"\\SYSTEM\" -> 0x0",
      "EngConfigNextChild 1 \"INIT\" -> 0x0",
      "EngConfigNextChild 1 -> 0x2C04",
      "EngConfigReadNode 1 \"\\SYSTEM\" 17 slots: 0 -> 0x0",
      "EngConfigSetNode 1 \"\\\" -> 0x0",
      "EngConfigNextChild 1 \"SYSTEM\" -> 0x0",
      "EngConfigNextChild 1 \"DATABASES\" -> 0x0",
      "EngConfigSetNode 1 \"\\DATABASES\" -> 0x0",
      "EngConfigNextChild 1 \"DEMO\" -> 0x0",
      "EngConfigSetNode 1 \"\\DATABASES\\DEMO\" -> 0x0",
      "EngConfigNextChild 1 \"DB INFO\" -> 0x0",
      "EngConfigSetNode 1 \"\\DATABASES\\DEMO\\DB INFO\" -> 0x0",
      "EngConfigNextChild 1 -> 0x2C04",
      "EngConfigReadNode 1 \"\\DATABASES\\DEMO\\DB INFO\" 17 slots: 2 -> 0x0",
      "EngConfigSetNode 1 \"\\DATABASES\\DEMO\" -> 0x0",
      "EngConfigNextChild 1 \"DB INFO\" -> 0x0",
      "EngConfigNextChild 1 \"DB OPEN\" -> 0x0",
      "EngConfigSetNode 1 \"\\DATABASES\\DEMO\\DB OPEN\" -> 0x0",
      "EngConfigNextChild 1 -> 0x2C04",
      "EngConfigReadNode 1 \"\\DATABASES\\DEMO\\DB OPEN\" 17 slots: 1 -> 0x0",
      "EngConfigSetNode 1 \"\\DATABASES\\DEMO\" -> 0x0",
      "EngConfigNextChild 1 \"DB INFO\" -> 0x0",
      "EngConfigNextChild 1 \"DB OPEN\" -> 0x0",
      "EngConfigNextChild 1 -> 0x2C04",
      "EngConfigReadNode 1 \"\\DATABASES\\DEMO\" 17 slots: 0 -> 0x0",
      "EngConfigSetNode 1 \"\\DATABASES\" -> 0x0",
      "EngConfigNextChild 1 \"DEMO\" -> 0x0",
      "EngConfigNextChild 1 -> 0x2C04",
      "EngConfigReadNode 1 \"\\DATABASES\" 17 slots: 0 -> 0x0",
      "EngConfigSetNode 1 \"\\\" -> 0x0",
      "EngConfigNextChild 1 \"SYSTEM\" -> 0x0",
      "EngConfigNextChild 1 \"DATABASES\" -> 0x0",
      "EngConfigNextChild 1 -> 0x2205",
  };
  std::vector<std::string> got = calls();
  // Handles count up within the process: compare with this run's handle.
  std::string h = std::to_string(TheStore().handle);
  // The first " 1 " in a line is the handle, and no other is replaced. The DB OPEN read also ends
  // in "slots: 1 -> 0x0", and that count has to stay. The line of EngConfigOpen carries no handle
  // and is left alone.
  for (std::string &line : expected) {
    size_t at = line.find(" 1 ");
    if (at != std::string::npos) line.replace(at, 3, " " + h + " ");
  }
  EXPECT_EQ(got, expected);
  // \SYSTEM, \DATABASES and \DATABASES\DEMO have no parameters of their own and so leave no entry:
  // 2 + 2 + 1 parameters make the count of 5. State 0 marks an entry unchanged since the load.
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "\\SYSTEM\\INIT|VERSION=2.0|0",
                           "\\SYSTEM\\INIT|LANGDRIVER=ANSIINTL|0",
                           "\\DATABASES\\DEMO\\DB INFO|TYPE=STANDARD|0",
                           "\\DATABASES\\DEMO\\DB INFO|PATH=/daten|0",
                           "\\DATABASES\\DEMO\\DB OPEN|OPEN MODE=READ/WRITE|0",
                       }));
  EXPECT_EQ(TheStore().count, 5);
}

TEST_F(Store, ModifyAndSaveSendsTheWholeNodeOnceAndReloadsClean) {
  loadSmall();
  // The node and the name are given in lower case but must find the upper-case entries; the engine
  // is later sent the stored spelling.
  ASSERT_EQ(SetParamValue("\\databases\\demo\\db info", "path", "/neu"), 0);
  EXPECT_TRUE(HasUnsavedChanges());
  ASSERT_EQ(SaveConfig(file_, nullptr), 0);
  std::vector<std::string> got = calls();
  // An ASSERT, because the lines below index got up to 4 and must not run on a shorter list.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "EngSystemInfo -> 0x0");
  // The handle number differs from run to run, so the start of the line and its ending are checked
  // apart. The load's handle is closed with discard before the file is opened afresh for writing.
  EXPECT_EQ(got[1].rfind("EngConfigClose ", 0), 0u) << got[1]; // the handle of the load
  EXPECT_NE(got[1].find("discard"), std::string::npos);
  EXPECT_EQ(got[2], "EngConfigOpen " + quoted(file_) + " -> 0x0");
  EXPECT_NE(got[3].find("EngConfigModifyNode"), std::string::npos);
  // Both parameters are sent although PATH alone was changed: a modify carries the complete node.
  EXPECT_NE(got[3].find("\"\\DATABASES\\DEMO\\DB INFO\" 2 [TYPE,PATH] -> 0x0"), std::string::npos) << got[3];
  EXPECT_NE(got[4].find(" write -> 0x0"), std::string::npos) << got[4];
  EXPECT_FALSE(HasUnsavedChanges());
  // Without a fresh load, GetParamValue would answer from the edited entries and prove nothing
  // about the file.
  FreeConfigStore();
  ASSERT_EQ(LoadConfig(file_), 0);
  char value[kValueLen];
  ASSERT_EQ(GetParamValue("\\DATABASES\\DEMO\\DB INFO", "PATH", value), 0);
  EXPECT_STREQ(value, "/neu");
}

TEST_F(Store, NodeOfEighteenParametersRoundTripsWhole) {
  // Eighteen is one more than the 17 slots a first read offers, the smallest node that needs a
  // second read.
  std::string p = makeConfig("BIG.CFG", [](uint32_t h) {
    Params big;
    for (int i = 0; i < 18; ++i) big.add("P" + std::to_string(i), "Wert " + std::to_string(i));
    EXPECT_EQ(EngConfigAddNode(h, "\\DRIVERS\\BIG\\INIT", big.count(), big.descs.data(), big.slots.data()),
              0);
  });
  std::strcpy(file_, p.c_str());
  ASSERT_EQ(LoadConfig(file_), 0);
  int reads = 0;
  // Both reads must report 18: the first learns from that count that 17 slots were too few, and
  // the second fetches the node with enough room.
  for (const std::string &c : calls())
    if (c.find("ReadNode") != std::string::npos && c.find("BIG\\INIT") != std::string::npos) {
      ++reads;
      EXPECT_NE(c.find("slots: 18"), std::string::npos) << c;
    }
  EXPECT_EQ(reads, 2); // 17 slots, then the whole node
  // P17 is the eighteenth parameter, the one that a load stopping at 17 slots would lose.
  ASSERT_EQ(SetParamValue("\\DRIVERS\\BIG\\INIT", "P17", "geaendert"), 0);
  clearCalls();
  ASSERT_EQ(SaveConfig(file_, nullptr), 0);
  int modifies = 0;
  for (const std::string &c : calls())
    if (c.find("EngConfigModifyNode") != std::string::npos) {
      ++modifies;
      // A count of 17 here would mean that the save had dropped a parameter; the node must go out
      // in one call, not in portions.
      EXPECT_NE(c.find("\"\\DRIVERS\\BIG\\INIT\" 18 ["), std::string::npos) << c;
    }
  EXPECT_EQ(modifies, 1);
  FreeConfigStore();
  ASSERT_EQ(LoadConfig(file_), 0);
  char value[kValueLen];
  // Stops before P17, whose new value is checked separately below.
  for (int i = 0; i < 17; ++i) {
    ASSERT_EQ(GetParamValue("\\DRIVERS\\BIG\\INIT", ("P" + std::to_string(i)).c_str(), value), 0) << i;
    EXPECT_EQ(std::string(value), "Wert " + std::to_string(i));
  }
  ASSERT_EQ(GetParamValue("\\DRIVERS\\BIG\\INIT", "P17", value), 0);
  EXPECT_STREQ(value, "geaendert");
}

TEST_F(Store, DeletingASavedAliasSendsOneDeleteOfTheAliasNode) {
  loadSmall();
  DeleteNodeEntries("\\DATABASES\\DEMO");
  char name[32];
  // The result 1 means that there is no such child; the deleted entries no longer count, although
  // the save has yet to send the deletion.
  EXPECT_EQ(NthChildName("\\DATABASES", 0, name), 1); // all its entries deleted
  EXPECT_TRUE(HasUnsavedChanges());
  ASSERT_EQ(SaveConfig(file_, nullptr), 0);
  // Each matching call is cut down to its function name and the text from the blank before the
  // first quote, which removes the varying handle. The list must then hold a single line: DB INFO
  // and DB OPEN go with their parent \DATABASES\DEMO, without deletes of their own.
  std::vector<std::string> deletes;
  for (const std::string &c : calls())
    if (c.find("Delete") != std::string::npos || c.find("Modify") != std::string::npos ||
        c.find("Add") != std::string::npos)
      deletes.push_back(c.substr(0, c.find(' ')) + c.substr(c.find('"') - 1));
  EXPECT_EQ(deletes, (std::vector<std::string>{"EngConfigDeleteNode \"\\DATABASES\\DEMO\" -> 0x0"}));
  FreeConfigStore();
  ASSERT_EQ(LoadConfig(file_), 0);
  // What remains are the two parameters of \SYSTEM\INIT.
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Store, AnAddedAliasDeletedBeforeSavingLeavesNoTrace) {
  loadSmall();
  Params info{{"TYPE", "STANDARD"}, {"PATH", ""}};
  // AppendNodeParams takes no position, so the store has to be set to its end first.
  SeekLastEntry();
  AppendNodeParams("\\DATABASES\\NEU\\DB INFO", 2, info.descs.data(), info.slots.data(), CES_ADDED);
  EXPECT_EQ(TheStore().count, 7);
  DeleteNodeEntries("\\DATABASES\\NEU");
  // Entries the engine has never seen are taken out of the list at once, not marked for a later
  // delete: 5 + 2 = 7, then 5 again. The check of last below makes sure that the end of the list
  // was moved back with them.
  EXPECT_EQ(TheStore().count, 5);
  EXPECT_EQ(TheStore().last->next, nullptr);
  EXPECT_FALSE(HasUnsavedChanges());
  ASSERT_EQ(SaveConfig(file_, nullptr), 0);
  // "Node " with its blank matches the add, modify and delete calls, whose function names end in
  // Node and are followed by the handle.
  for (const std::string &c : calls())
    EXPECT_EQ(c.find("Node "), std::string::npos) << c; // no node call at all
}

TEST_F(Store, AddedDriverStandsBeforeTheAliasesAndIsAddedOnSave) {
  loadSmall();
  Params init{{"VERSION", "1.0"}, {"DLL", "KVODBC01.DLL"}};
  // Sets the insert position ahead of the first \DATABASES entry; appending at the end would put
  // the driver after the aliases.
  SeekBeforeAliases();
  InsertNodeParams("\\DRIVERS\\ODBC_X\\INIT", 2, init.descs.data(), init.slots.data(), CES_ADDED);
  std::vector<std::string> e = entries();
  ASSERT_EQ(e.size(), 7u);
  // Entries 0 and 1 are those of \SYSTEM\INIT, 2 and 3 the new driver, 4 the first alias. The
  // final 2 is the state given as CES_ADDED.
  EXPECT_EQ(e[2], "\\DRIVERS\\ODBC_X\\INIT|VERSION=1.0|2");
  EXPECT_EQ(e[4].substr(0, 10), "\\DATABASES");
  EXPECT_TRUE(IsOdbcDriver("odbc_x"));
  RebuildDriverTable();
  // makeSmall removed \DRIVERS from the file, so the inserted driver is the single one in the
  // table.
  EXPECT_EQ(TheDriverTable().count, 1);
  EXPECT_STREQ(TheDriverTable().names[0], "ODBC_X");
  ASSERT_EQ(SaveConfig(file_, nullptr), 0);
  bool added = false;
  for (const std::string &c : calls())
    added = added || (c.find("EngConfigAddNode") != std::string::npos &&
                      c.find("\"\\DRIVERS\\ODBC_X\\INIT\" 2 [VERSION,DLL] -> 0x0") != std::string::npos);
  EXPECT_TRUE(added);
}

TEST_F(Store, MergeCopiesTheSourceIntoAFileTarget) {
  std::string target = makeSmall("ZIEL.CFG");
  std::string source = makeConfig("QUELLE.CFG", [](uint32_t h) {
    Params info{{"TYPE", "STANDARD"}, {"PATH", "/lager"}};
    EngConfigAddNode(h, "\\DATABASES\\LAGER\\DB INFO", 2, info.descs.data(), info.slots.data());
  });
  char t[kFileNameLen * 4], s[kFileNameLen * 4];
  std::strcpy(t, target.c_str());
  std::strcpy(s, source.c_str());
  // Works on the two files directly, with nothing loaded into the store. The source is opened
  // before the target; one handle is closed with write, the other with discard. No clearCalls is
  // needed before it, since makeConfig ends by clearing the record.
  MergeConfig(t, s);
  std::vector<std::string> got = calls();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], "EngSystemInfo -> 0x0");
  EXPECT_EQ(got[1], "EngConfigOpen " + quoted(s) + " -> 0x0");
  EXPECT_EQ(got[2], "EngConfigOpen " + quoted(t) + " -> 0x0");
  EXPECT_EQ(got[3].rfind("EngConfigMerge ", 0), 0u);
  EXPECT_NE(got[4].find(" write -> 0x0"), std::string::npos) << got[4];
  EXPECT_NE(got[5].find(" discard -> 0x0"), std::string::npos) << got[5];
  ASSERT_EQ(LoadConfig(t), 0);
  char value[kValueLen];
  ASSERT_EQ(GetParamValue("\\DATABASES\\LAGER\\DB INFO", "PATH", value), 0);
  EXPECT_STREQ(value, "/lager");
  // The alias the target had before must survive the merge.
  EXPECT_EQ(GetParamValue("\\DATABASES\\DEMO\\DB INFO", "PATH", value), 0);
}

TEST_F(Store, HelpAtTheRootEndsTheWalkInAnyCase) {
  std::string p = makeConfig("HELP.CFG", [](uint32_t h) {
    // \DATABASES is deleted and added again after \help so that it follows \help at the root. Left
    // in its old place, it would be walked first and NACH would be loaded.
    EngConfigDeleteNode(h, "\\DATABASES");
    Params text{{"TEXT", "x"}};
    EngConfigAddNode(h, "\\help\\TOPICS", 1, text.descs.data(), text.slots.data());
    Params info{{"TYPE", "STANDARD"}};
    EngConfigAddNode(h, "\\DATABASES\\NACH\\DB INFO", 1, info.descs.data(), info.slots.data());
  });
  std::strcpy(file_, p.c_str());
  ASSERT_EQ(LoadConfig(file_), 0);
  for (const std::string &e : entries()) {
    EXPECT_EQ(e.find("TOPICS"), std::string::npos) << e;
    EXPECT_EQ(e.find("NACH"), std::string::npos) << e;
  }
  char value[kValueLen];
  // \DRIVERS stands before \help, so its entries are still loaded.
  EXPECT_EQ(GetParamValue("\\DRIVERS\\CORVANE\\INIT", "TYPE", value), 0);
}

TEST_F(Store, SettingAValueObeysTheCaseRulesAndTheLanguageDriverNames) {
  loadSmall();
  // Success is 1 here, unlike the 0 of LoadConfig and SaveConfig.
  ASSERT_EQ(LoadLangDrivers(), 1);
  std::string ansiDescription, asciiDescription;
  for (uint16_t i = 0; i < TheLangDrivers().count; ++i) {
    const LangDriverInfo &ld = TheLangDrivers().entries[i];
    if (SameText(ld.name, "ANSIINTL")) ansiDescription = ld.description;
    if (SameText(ld.name, "ascii")) asciiDescription = ld.description;
  }
  ASSERT_FALSE(ansiDescription.empty());
  ASSERT_FALSE(asciiDescription.empty());
  struct Case {
    const char *node, *name, *value;
    uint16_t result, state;
  } cases[] = {
      {"\\DATABASES\\DEMO\\DB INFO", "TYPE", "standard", 1, CES_LOADED}, // same text in other case
      {"\\DATABASES\\DEMO\\DB INFO", "PATH", "/DATEN", 0, CES_MODIFIED}, // a path: case is a change
      {"\\DATABASES\\DEMO\\DB INFO", "NONE", "x", 1, CES_LOADED},        // no such parameter
      {"\\SYSTEM\\INIT", "LANGDRIVER", ansiDescription.c_str(), 0,
       CES_LOADED}, // the description of its driver
      {"\\SYSTEM\\INIT", "LANGDRIVER", asciiDescription.c_str(), 0, CES_MODIFIED}, // another driver
  };
  // The cases share one store and run in order, so the fourth sees LANGDRIVER as loaded and the
  // fifth then changes it. Result 0 means that the value was accepted, which need not change the
  // state: the description of the current driver gives 0 and leaves CES_LOADED.
  for (const Case &c : cases) {
    EXPECT_EQ(SetParamValue(c.node, c.name, c.value), c.result) << c.value;
    ConfigEntry *e = nullptr;
    for (unsigned i = 0; (e = NthNodeEntry(c.node, i)); ++i)
      if (SameText(e->name, c.name)) break;
    // For the name NONE the search runs off the end and leaves e null, so there is no state to
    // compare.
    if (e) { EXPECT_EQ(e->state, c.state) << c.value; }
  }
  clearCalls();
  ASSERT_EQ(SaveConfig(file_, nullptr), 0);
  FreeConfigStore();
  ASSERT_EQ(LoadConfig(file_), 0);
  char value[kValueLen];
  ASSERT_EQ(GetParamValue("\\SYSTEM\\INIT", "LANGDRIVER", value), 0);
  EXPECT_STREQ(value, "ascii"); // the description went back to the name
}

TEST_F(Store, QueriesSkipDeletedEntries) {
  loadSmall();
  Params info{{"TYPE", "ODBC_X"}, {"PATH", ""}};
  SeekLastEntry();
  AppendNodeParams("\\DATABASES\\ZWEI\\DB INFO", 2, info.descs.data(), info.slots.data(), CES_ADDED);
  char name[32];
  // Children are counted by name, not by entry: DEMO has two nodes with three entries but is one
  // child, so ZWEI has index 1.
  ASSERT_EQ(NthChildName("\\DATABASES", 1, name), 0);
  EXPECT_STREQ(name, "ZWEI");
  EXPECT_EQ(NthChildName("\\DATABASES", 2, name), 1);
  // A failed query also empties the buffer, so no name from the call before is left in it.
  EXPECT_STREQ(name, "");
  ASSERT_EQ(NthChildName("\\", 1, name), 0);
  EXPECT_STREQ(name, "DATABASES");
  ASSERT_NE(NthNodeEntry("\\DATABASES\\DEMO\\DB INFO", 1), nullptr);
  EXPECT_EQ(NthNodeEntry("\\DATABASES\\DEMO\\DB INFO", 2), nullptr);
  char type[kValueLen];
  ASSERT_EQ(AliasType("zwei", type), 0);
  EXPECT_STREQ(type, "ODBC_X");
  DeleteNodeEntries("\\DATABASES\\DEMO");
  // With DEMO deleted, ZWEI moves up to index 0, so an index must not be kept across a deletion.
  ASSERT_EQ(NthChildName("\\DATABASES", 0, name), 0);
  EXPECT_STREQ(name, "ZWEI");
  EXPECT_EQ(NthNodeEntry("\\DATABASES\\DEMO\\DB INFO", 0), nullptr);
  EXPECT_EQ(AliasType("DEMO", type), 0); // deleted entries keep their names, not their values
  EXPECT_STREQ(type, "");
}

TEST_F(Store, AliasWithNationalLettersGoesToTheEngineInOem) {
  loadSmall();
  const char ansiName[] = "\\DATABASES\\M\xDC"
                          "LLER\\DB INFO"; // MÜLLER in 1252
  Params info{{"TYPE", "STANDARD"}, {"PATH", "/m\xFC"}};
  SeekLastEntry();
  AppendNodeParams(ansiName, 2, info.descs.data(), info.slots.data(), CES_ADDED);
  ASSERT_EQ(SaveConfig(file_, nullptr), 0);
  EXPECT_STREQ(TheStore().last->node, ansiName); // the store is ANSI again
  uint32_t h = 0;
  // Reads the file through the engine itself, past the store, to see the bytes as they were
  // stored.
  ASSERT_EQ(EngConfigOpen(file_, 0, &h), 0);
  char oem[64];
  AnsiToOem(ansiName, oem);
  std::vector<FLDDESC> d(17);
  std::vector<char> v(17 * ENG_CFG_VALUESLOT);
  // Goes in as the number of slots that d and v provide; both buffers are sized for 17 to match.
  uint16_t count = 17;
  ASSERT_EQ(EngConfigReadNode(h, oem, &count, d.data(), v.data()), 0);
  EXPECT_STREQ(d[0].name, "TYPE"); // names unconverted
  char path[8];
  AnsiToOem("/m\xFC", path);
  // Values lie at fixed distances of ENG_CFG_VALUESLOT bytes; PATH is the second parameter, so its
  // value starts one slot in.
  EXPECT_STREQ(v.data() + ENG_CFG_VALUESLOT, path);
  EngConfigClose(&h, 0, 0);
}

TEST_F(Store, FailedNodeKeepsItsEditsWhileTheOthersAreWritten) {
  loadSmall();
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "VERSION", "9.9"), 0);
  ASSERT_EQ(SetParamValue("\\DATABASES\\DEMO\\DB INFO", "PATH", "/neu"), 0);
  // The failure must be armed after the edits and just before the save. \SYSTEM\INIT stands first
  // in the store, so its modify call is the one that fails.
  ASSERT_EQ(EngTestFailNext("EngConfigModifyNode", ENGERR_CFGWRITE, 1), 0); // the first node fails
  EXPECT_EQ(SaveConfig(file_, nullptr), ENGERR_CFGWRITE);
  EXPECT_TRUE(HasUnsavedChanges());
  // Checks just the entries with a pending change; VERSION was edited, its neighbour LANGDRIVER
  // was not.
  for (unsigned i = 0; ConfigEntry *e = NthNodeEntry("\\SYSTEM\\INIT", i); ++i)
    if (e->state) { EXPECT_EQ(e->written, 0); }
  ConfigEntry *path = NthNodeEntry("\\DATABASES\\DEMO\\DB INFO", 1);
  ASSERT_NE(path, nullptr);
  // The save went on after the error and marked this entry as written, while its result still
  // reports the failure.
  EXPECT_EQ(path->written, 1);
  ASSERT_EQ(SaveConfig(file_, nullptr), 0); // a second save takes the rest
  EXPECT_FALSE(HasUnsavedChanges());
}

TEST_F(Store, SaveAsCopiesFirstAndNeverEmptiesTheTargetOnAnUnreadableSource) {
  loadSmall();
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "VERSION", "3.0"), 0);
  std::string copyName = path("KOPIE.CFG");
  char target[kFileNameLen * 4];
  std::strcpy(target, copyName.c_str());
  // The second name is the file to copy from; the target does not exist yet, so it can be opened
  // below only if the save created it.
  ASSERT_EQ(SaveConfig(target, file_), 0);
  uint32_t h = 0;
  ASSERT_EQ(EngConfigOpen(target, 0, &h), 0);
  EngConfigClose(&h, 0, 0);

  std::string before = makeSmall("ALT.CFG");
  char keep[kFileNameLen * 4], missing[kFileNameLen * 4];
  std::strcpy(keep, before.c_str());
  std::strcpy(missing, path("FEHLT.CFG").c_str());
  auto size = std::filesystem::file_size(before);
  // The copy fails with 1 before the target is touched, which the unchanged file size shows.
  EXPECT_EQ(SaveConfig(keep, missing), 1);
  EXPECT_EQ(std::filesystem::file_size(before), size);
}

TEST_F(Store, SaveWithoutNamesGoesToTheActiveConfiguration) {
  ASSERT_EQ(LoadConfig(nullptr), 0);
  // A null name loads the active configuration, which has handle 0 and no file of its own to open
  // or close.
  EXPECT_EQ(TheStore().handle, 0u);
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "MAXFILEHANDLES", "99"), 0);
  clearCalls();
  ASSERT_EQ(SaveConfig(nullptr, nullptr), 0);
  std::vector<std::string> got = calls();
  ASSERT_EQ(got.size(), 3u);
  // The modify goes to handle 0, and EngSaveActiveConfig then writes the result to disk in place
  // of a close with write.
  EXPECT_NE(got[1].find("EngConfigModifyNode 0 \"\\SYSTEM\\INIT\""), std::string::npos) << got[1];
  EXPECT_EQ(got[2], "EngSaveActiveConfig -> 0x0");
  EXPECT_TRUE(std::filesystem::exists(path("KAVRO.CFG")));
}

TEST_F(Store, ForeignFileIsRefusedAndTheStoreStays) {
  loadSmall();
  FILE *f = fopen(path("TEXT.CFG").c_str(), "w");
  fputs("[nicht]\n", f);
  // Closing flushes the text to disk, so the load meets a file with foreign content and not an
  // empty one.
  fclose(f);
  char other[kFileNameLen * 4];
  std::strcpy(other, path("TEXT.CFG").c_str());
  EXPECT_EQ(LoadConfig(other), CFGERR_NOTCONFIG);
  // The file is refused before the store is cleared, so the five entries loaded earlier are still
  // there.
  EXPECT_EQ(TheStore().count, 5);
  EXPECT_EQ(entries().size(), 5u);
  // IsConfigFile answers 0 for a configuration file and nonzero otherwise, the reverse of what a
  // plain truth test would suggest.
  EXPECT_NE(IsConfigFile(other), 0);
  EXPECT_EQ(IsConfigFile(file_), 0);
}

} // namespace
