// Tests of the engine binding against a fake platform: a fake engine module
// whose entries, client init/exit and start/stop entries count their calls.
#include "engbind.h"
#include "engords.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts calls that reach the engine and lets a test choose what start and stop answer. The fake
// entries are plain functions without a context argument, so they share this one global, which
// SetUp replaces with a fresh value.
struct FakeEngine {
  int clientInits = 0, clientExits = 0, starts = 0, stops = 0;
  uint16_t startVersion = 0;
  ENGRESULT startResult = 0, stopResult = 0;
  std::string lastToken;
};
FakeEngine engine;

// The answer is neither 0 nor one of the binding's failure codes, so a test that sees 0x1234 knows
// the call went through the slot to this function.
ENGRESULT fakeCheckState() { return 0x1234; }
ENGRESULT fakeRecordCount(ENGCUR, uint32_t *n) {
  *n = 42;
  return 0;
}
// Runs inside EBcallClientInit while the first slot call is still resolving, so the expectations
// here check the client record exactly as the binding built it. The library name is fixed, which
// means a test that binds must do so under KAVRO01.DLL.
ENGRESULT fakeClientInit(const ENGCLIENTINFO *info) {
  ++engine.clientInits;
  engine.lastToken = info->clientToken;
  EXPECT_EQ(info->version, 1);
  EXPECT_STREQ(info->libraryName, "KAVRO01.DLL");
  return 0;
}
ENGRESULT fakeClientExit() {
  ++engine.clientExits;
  return 0;
}
ENGRESULT fakeStart(uint16_t version, const void *) {
  ++engine.starts;
  engine.startVersion = version;
  return engine.startResult;
}
ENGRESULT fakeStop() {
  ++engine.stops;
  return engine.stopResult;
}

// Must be above 32, because the binding takes any load result of 32 or less as an error code.
constexpr EBMODULE kModule = 0x4711;

// The fake platform: one engine module that may be "loaded" (usage count),
// files that exist, the DLLPATH value and a log of the calls.
struct Fake {
  int usage = 0;               // load count of the engine module
  bool loadablePlain = true;   // LoadLibrary by bare name succeeds
  uintptr_t plainError = 2;    // its error when not
  std::set<std::string> files; // existing files (full paths)
  std::string dllPath;         // WIN.INI [KAVRO] DLLPATH
  // Entries offered by ordinal and by name. Erasing one makes its lookup return null, which is how
  // the tests simulate an engine that lacks that entry.
  std::map<uint16_t, void *> ordinals;
  std::map<std::string, void *> names;
  std::vector<std::string> loads; // paths given to LoadLibrary
  int getModuleHandleCalls = 0, frees = 0, ordinalLookups = 0;
};
Fake fake;

// A slash tells the two kinds of load apart: DLLPATH candidates always contain one, since
// candidatePath turns backslashes into slashes and adds a separator, while the bare library name
// has none. A candidate loads only if it is in files; the bare name obeys loadablePlain. Each
// success raises the usage count, and each attempt is logged even when it fails.
EBMODULE fLoad(const char *path) {
  fake.loads.push_back(path);
  std::string p = path;
  bool plain = p.find('/') == std::string::npos;
  if (plain ? fake.loadablePlain : fake.files.count(p) != 0) {
    ++fake.usage;
    return kModule;
  }
  return plain ? fake.plainError : 2;
}
void fFree(EBMODULE m) {
  EXPECT_EQ(m, kModule);
  ++fake.frees;
  if (fake.usage > 0) --fake.usage;
}
// Reports the module only while its usage is above 0, so setting usage to 1 by hand looks to the
// binding like a host that loaded the engine first.
EBMODULE fGetModuleHandle(const char *name) {
  ++fake.getModuleHandleCalls;
  EXPECT_STREQ(name, "KAVRO01.DLL");
  return fake.usage > 0 ? kModule : 0;
}
// The binding asks for this before calling client init or exit and before stopping the engine; at
// 0 it skips those calls.
int fUsage(EBMODULE m) { return m == kModule ? fake.usage : 0; }
void *fByOrdinal(EBMODULE m, uint16_t ord) {
  ++fake.ordinalLookups;
  if (m != kModule || fake.usage == 0) return nullptr;
  auto it = fake.ordinals.find(ord);
  return it == fake.ordinals.end() ? nullptr : it->second;
}
void *fByName(EBMODULE m, const char *name) {
  if (m != kModule || fake.usage == 0) return nullptr;
  auto it = fake.names.find(name);
  return it == fake.names.end() ? nullptr : it->second;
}
size_t fProfile(const char *section, const char *key, const char *def, char *out, size_t size) {
  std::string v = (std::string(section) == "KAVRO" && std::string(key) == "DLLPATH") ? fake.dllPath : def;
  EBcopyBounded(out, v.c_str(), size);
  return v.size();
}
int fExists(const char *path) { return fake.files.count(path) ? 1 : 0; }
std::string fatalText;
// Keeps the text and returns, where the default platform would abort the test process.
void fFatal(const char *text) { fatalText = text; }

const EBPLATFORM fakePlatform = {fLoad,   fFree,    fGetModuleHandle, fUsage, fByOrdinal,
                                 fByName, fProfile, fExists,          fFatal};

class Binding : public ::testing::Test {
 protected:
  // Several tests also call this between cases. It replaces the fakes but leaves the binding
  // record and the start count alone, since those live in the library, so a case that binds has to
  // unbind before the next one.
  void SetUp() override {
    fake = Fake();
    engine = FakeEngine();
    fake.ordinals[ENGORD_EngCheckState] = reinterpret_cast<void *>(&fakeCheckState);
    fake.ordinals[ENGORD_EngRecordCount] = reinterpret_cast<void *>(&fakeRecordCount);
    fake.names[ENG_EXPORT_CLIENTINIT] = reinterpret_cast<void *>(&fakeClientInit);
    fake.names[ENG_EXPORT_CLIENTEXIT] = reinterpret_cast<void *>(&fakeClientExit);
    fake.names[ENG_EXPORT_START] = reinterpret_cast<void *>(&fakeStart);
    fake.names[ENG_EXPORT_STOP] = reinterpret_cast<void *>(&fakeStop);
    EBsetPlatform(&fakePlatform);
  }
  void TearDown() override {
    // Stops what the test left started. The result is checked too, because a refused stop leaves
    // the count unchanged and the loop would never end.
    while (EBstartCount() > 0 && EBexitEngine() == 0) {}
    // Has to run before the platform is restored: unbinding calls client exit and may free the
    // module, and the fake handle means nothing to the real loader.
    EBunbindAll();
    EBsetPlatform(nullptr);
  }
};

TEST(SlotTable, HoldsTheOrdinalsInAscendingOrder) {
  ENGBINDING *b = EBgetBinding();
  ASSERT_EQ(b->stubCount, 553);
  EXPECT_EQ(b->slots[0].ordinal, 4);
  EXPECT_EQ(b->slots[552].ordinal, 1101);
  // Strictly ascending also rules out duplicates. With 553 slots between 4 and 1101 the ordinals
  // have gaps, so a slot's index cannot be computed from its ordinal.
  for (int i = 1; i < 553; ++i) EXPECT_LT(b->slots[i - 1].ordinal, b->slots[i].ordinal);
  EXPECT_STREQ(b->libraryName, "KAVRO01.DLL");
  // Every named entry has a slot; an ordinal the engine does not export has none.
#define CHECK_SLOT(ord, name, params, args) EXPECT_NE(EBslotOfOrdinal(ord), nullptr) << #name;
  ENG_ENTRIES(CHECK_SLOT)
#undef CHECK_SLOT
  EXPECT_EQ(EBslotOfOrdinal(3), nullptr);
  EXPECT_EQ(EBslotOfOrdinal(1102), nullptr);
}

TEST_F(Binding, FirstCallBindsAndInitialisesTheClientOnce) {
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngCheckState));
  // The slot still points at its resolver, so this call goes through EBresolveStub and
  // EBbindModule: no loaded module is found, the library is loaded, client init runs, the ordinal
  // is looked up and the slot is patched before the entry itself is called.
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_EQ(engine.clientInits, 1);
  EXPECT_EQ(engine.lastToken.size(), 3u);
  EXPECT_EQ(EBgetBinding()->module, kModule);
  EXPECT_EQ(EBgetBinding()->flags & EB_LOADED_BY_US, EB_LOADED_BY_US);
  EXPECT_TRUE(EBisSlotBound(ENGORD_EngCheckState));

  // The first call of another entry only resolves that entry's ordinal.
  int handles = fake.getModuleHandleCalls;
  size_t loads = fake.loads.size();
  uint32_t n = 0;
  EXPECT_EQ(EngRecordCount(nullptr, &n), 0);
  EXPECT_EQ(n, 42u);
  EXPECT_EQ(engine.clientInits, 1);
  // The record already holds a module, so EBresolveStub skips EBbindModule and goes straight to
  // the ordinal lookup.
  EXPECT_EQ(fake.getModuleHandleCalls, handles);
  EXPECT_EQ(fake.loads.size(), loads);

  // Bound slots call the entry directly: no further lookups.
  int lookups = fake.ordinalLookups;
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_EQ(EngRecordCount(nullptr, &n), 0);
  EXPECT_EQ(fake.ordinalLookups, lookups);
}

TEST_F(Binding, UsesAnEngineTheHostAlreadyLoaded) {
  fake.usage = 1; // the host loaded it
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_TRUE(fake.loads.empty());
  EXPECT_EQ(EBgetBinding()->flags & EB_LOADED_BY_US, 0);
  EBunbindAll();
  EXPECT_EQ(fake.frees, 0); // not ours to free
  // Client exit is called for whatever module the record is bound to; only the free depends on
  // EB_LOADED_BY_US.
  EXPECT_EQ(engine.clientExits, 1);
}

TEST_F(Binding, MissingOrdinalAnswers274FAndStaysUnbound) {
  fake.ordinals.erase(ENGORD_EngRecordCount);
  uint32_t n = 7;
  EXPECT_EQ(EngRecordCount(nullptr, &n), ENGERR_NOTSUPPORTED_ORD);
  // The resolver returns the error without calling anything, so the caller's output keeps its old
  // value.
  EXPECT_EQ(n, 7u);
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngRecordCount));
  EXPECT_EQ(EngCheckState(), 0x1234); // the others work
  // Its next call tries again and finds it once the engine offers it.
  fake.ordinals[ENGORD_EngRecordCount] = reinterpret_cast<void *>(&fakeRecordCount);
  EXPECT_EQ(EngRecordCount(nullptr, &n), 0);
  EXPECT_EQ(n, 42u);
}

TEST_F(Binding, UnloadableEngineAnswers210AAndRetriesLater) {
  fake.loadablePlain = false;
  EXPECT_EQ(EngCheckState(), ENGERR_NOENGINE);
  // The load answers 2, which is not above 32, so EBbindModule returns before it writes the
  // record. That is what lets the later call start over.
  EXPECT_EQ(EBgetBinding()->module, 0u);
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngCheckState));
  EXPECT_EQ(engine.clientInits, 0);
  fake.loadablePlain = true;
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_EQ(engine.clientInits, 1);
}

TEST_F(Binding, PlainNameIsLoadedWhenDllPathHasNoCandidate) {
  fake.dllPath = "/opt/none;/also/none\\";
  EXPECT_EQ(EngCheckState(), 0x1234);
  // Each candidate is checked for existence before it is loaded, so the two missing files cause no
  // load attempt and only the bare name is logged.
  ASSERT_EQ(fake.loads.size(), 1u);
  EXPECT_EQ(fake.loads[0], "KAVRO01.DLL");
}

TEST_F(Binding, CurrentDirectoryIsNotSearched) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string planted = std::string(cwd) + "/libkavro01.so";
  fake.files.insert(planted);
  EXPECT_EQ(EngCheckState(), 0x1234);
  ASSERT_EQ(fake.loads.size(), 1u);
  EXPECT_EQ(fake.loads[0], "KAVRO01.DLL");
}

TEST_F(Binding, DllPathEntriesInOrderWithOrWithoutTrailingSeparator) {
  struct Case {
    const char *dllPath;
    const char *file;     // the file that exists
    const char *expected; // first LoadLibrary path
  } cases[] = {
      {"/opt/kv", "/opt/kv/libkavro01.so", "/opt/kv/libkavro01.so"},
      {"/opt/kv/", "/opt/kv/libkavro01.so", "/opt/kv/libkavro01.so"},
      {"/opt/kv\\", "/opt/kv/libkavro01.so", "/opt/kv/libkavro01.so"},
      {"\\opt\\kv", "/opt/kv/libkavro01.so", "/opt/kv/libkavro01.so"},
      {"/a;/b;/c", "/b/libkavro01.so", "/b/libkavro01.so"},
      {";;/b", "/b/libkavro01.so", "/b/libkavro01.so"},
      {"", "/b/libkavro01.so", "KAVRO01.DLL"}, // empty value skips the list
  };
  for (const Case &c : cases) {
    // Clears the load log and the file set of the previous case, so that loads[0] belongs to this
    // one.
    SetUp();
    fake.dllPath = c.dllPath;
    fake.files.insert(c.file);
    EXPECT_EQ(EngCheckState(), 0x1234) << c.dllPath;
    ASSERT_FALSE(fake.loads.empty()) << c.dllPath;
    EXPECT_EQ(fake.loads[0], c.expected) << c.dllPath;
    // Without this the slot would stay bound, the next case would load nothing and its log would
    // be empty.
    EBunbindAll();
  }
}

TEST_F(Binding, LongDllPathEntriesAreNotCut) {
  std::string dir = "/" + std::string(200, 'd');
  fake.dllPath = dir;
  fake.files.insert(dir + "/libkavro01.so");
  EXPECT_EQ(EngCheckState(), 0x1234);
  ASSERT_EQ(fake.loads.size(), 1u);
  // The path is 215 characters: 201 for the directory and 14 for the slash and file name.
  EXPECT_EQ(fake.loads[0], dir + "/libkavro01.so");
}

TEST_F(Binding, AfterUnbindAllTheNextCallBindsAgain) {
  EXPECT_EQ(EngCheckState(), 0x1234);
  EBunbindAll();
  EXPECT_EQ(engine.clientExits, 1);
  EXPECT_EQ(fake.frees, 1); // the binding had loaded it
  EXPECT_EQ(EBgetBinding()->module, 0u);
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngCheckState));
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_EQ(engine.clientInits, 2);
  // The free brought usage back to 0, so GetModuleHandle finds nothing and the library is loaded a
  // second time.
  EXPECT_EQ(fake.loads.size(), 2u);
}

TEST_F(Binding, UnbindModuleResetsWithoutExitOrFree) {
  EXPECT_EQ(EngCheckState(), 0x1234);
  EBunbindModule(0x9999); // not ours: nothing happens
  EXPECT_TRUE(EBisSlotBound(ENGORD_EngCheckState));
  EBunbindModule(kModule);
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngCheckState));
  EXPECT_EQ(EBgetBinding()->module, 0u);
  EXPECT_EQ(engine.clientExits, 0);
  // Usage therefore remains 1 after the unbind, and the next call finds the module without loading
  // it.
  EXPECT_EQ(fake.frees, 0);
  fake.usage = 1; // still loaded: found again by GetModuleHandle
  size_t loads = fake.loads.size();
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_EQ(fake.loads.size(), loads);
}

TEST_F(Binding, RenameModule) {
  EXPECT_EQ(EBrenameModule("SAME", "SAME"), 1);
  EXPECT_EQ(EBrenameModule("OTHER.DLL", "X.DLL"), 0);
  EXPECT_EQ(EBrenameModule("KAVRO01.DLL", "KVTEST.DLL"), 1);
  EXPECT_STREQ(EBgetBinding()->libraryName, "KVTEST.DLL");
  EXPECT_EQ(EBrenameModule("KVTEST.DLL", std::string(40, 'N').c_str()), 1);
  // The copy is bounded by the size of the name field and keeps one byte for the terminator, so 40
  // characters are cut to 31.
  EXPECT_EQ(std::string(EBgetBinding()->libraryName), std::string(31, 'N'));
  // The name is global and TearDown does not restore it. It must be put back here, both for the
  // bind below and for the tests that follow.
  EXPECT_EQ(EBrenameModule(std::string(31, 'N').c_str(), "KAVRO01.DLL"), 1);
  // A bound record is not renamed.
  EXPECT_EQ(EngCheckState(), 0x1234);
  EXPECT_EQ(EBrenameModule("KAVRO01.DLL", "OTHER.DLL"), 0);
  EXPECT_STREQ(EBgetBinding()->libraryName, "KAVRO01.DLL");
}

TEST_F(Binding, TwoStartsAndTwoStops) {
  EXPECT_EQ(EBinitEngine(0x77, nullptr), 0);
  EXPECT_EQ(engine.startVersion, 0x77);
  EXPECT_EQ(EBinitEngine(0x77, nullptr), 0);
  EXPECT_EQ(EBstartCount(), 2);
  EXPECT_EQ(fake.loads.size(), 1u); // the second start reuses the module
  EXPECT_EQ(EngCheckState(), 0x1234);
  // EBinitEngine loads the library without touching the record, so the first slot call finds it by
  // GetModuleHandle and does not claim it. The final stop can then free it exactly once.
  EXPECT_EQ(EBgetBinding()->flags & EB_LOADED_BY_US, 0); // found loaded

  EXPECT_EQ(EBexitEngine(), 0);
  EXPECT_EQ(engine.stops, 1);
  // The first stop only lowers the count from 2 to 1; the module stays loaded and the slots stay
  // bound.
  EXPECT_GT(fake.usage, 0);
  EXPECT_TRUE(EBisSlotBound(ENGORD_EngCheckState));
  EXPECT_EQ(EBexitEngine(), 0);
  EXPECT_EQ(engine.stops, 2);
  EXPECT_EQ(fake.usage, 0);
  EXPECT_FALSE(EBisSlotBound(ENGORD_EngCheckState));
  EXPECT_EQ(EBstartedModule(), 0u);
}

TEST_F(Binding, StopWithoutStartIsRefused) {
  fake.usage = 1; // loaded by the host, not started by this client
  EXPECT_EQ(EBexitEngine(), ENGERR_NOTINUSE);
  EXPECT_EQ(engine.stops, 0);
}

TEST_F(Binding, StartFailures) {
  struct Case {
    uintptr_t loadError;
    ENGRESULT expected;
  } loadCases[] = {{0, 0x2501}, {8, 0x2501}, {2, 0x2108}, {3, 0x2108}, {11, 0x2109}, {20, 0x2109}};
  for (const Case &c : loadCases) {
    SetUp();
    fake.loadablePlain = false;
    fake.plainError = c.loadError;
    EXPECT_EQ(EBinitEngine(0x77, nullptr), c.expected) << c.loadError;
    EXPECT_EQ(EBstartCount(), 0);
  }

  SetUp();
  fake.names.erase(ENG_EXPORT_START);
  EXPECT_EQ(EBinitEngine(0x77, nullptr), ENGERR_NOTINUSE);
  // Usage went from 0 to 1 with the load and back to 0 when the missing start entry was noticed.
  EXPECT_EQ(fake.usage, 0); // the library this call loaded is freed again
  EXPECT_EQ(EBstartCount(), 0);

  SetUp();
  engine.startResult = 0x2C09;
  // The engine's own start error is passed on unchanged.
  EXPECT_EQ(EBinitEngine(0x77, nullptr), 0x2C09);
  EXPECT_EQ(fake.usage, 0);
  EXPECT_EQ(EBstartCount(), 0);
}

TEST_F(Binding, StopFailures) {
  EXPECT_EQ(EBinitEngine(0x77, nullptr), 0);
  fake.names.erase(ENG_EXPORT_STOP);
  EXPECT_EQ(EBexitEngine(), ENGERR_NOTSUPPORTED_ORD);
  // The count drops only after the engine's stop has succeeded, so a failed stop can be tried
  // again, as the last call here does.
  EXPECT_EQ(EBstartCount(), 1);
  fake.names[ENG_EXPORT_STOP] = reinterpret_cast<void *>(&fakeStop);
  engine.stopResult = 0x2A07;
  EXPECT_EQ(EBexitEngine(), 0x2A07);
  EXPECT_EQ(EBstartCount(), 1);
  engine.stopResult = 0;
  EXPECT_EQ(EBexitEngine(), 0);
  EXPECT_EQ(EBstartCount(), 0);
}

TEST(LoadErrors, MapToEngineCodes) {
  struct Case {
    uintptr_t error;
    ENGRESULT code;
  } cases[] = {{0, 0x2501}, {8, 0x2501}, {2, 0x2108}, {3, 0x2108}, {1, 0x2109}, {11, 0x2109}, {31, 0x2109}};
  for (const Case &c : cases) EXPECT_EQ(EBmapLoadError(c.error), c.code) << c.error;
}

TEST(SmallOperations, StrEqual) {
  struct Case {
    const char *a, *b;
    int equal;
  } cases[] = {{"abc", "abc", 1}, {"abc", "ABC", 0}, {"abc", "abcd", 0}, {"", "", 1}, {"a", "", 0}};
  // The comparison is exact and case-sensitive: "abc" and "ABC" differ.
  for (const Case &c : cases) EXPECT_EQ(EBstrEqual(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

TEST(SmallOperations, CopyBounded) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // The size includes the terminator, so 5 leaves room for four characters.
  EBcopyBounded(buf, "abcdefghij", 5);
  EXPECT_STREQ(buf, "abcd");
  EBcopyBounded(buf, "ab", 8);
  EXPECT_STREQ(buf, "ab");
  buf[0] = 'q';
  EBcopyBounded(buf, "zz", 0); // n = 0 copies nothing
  EXPECT_EQ(buf[0], 'q');
  EBcopyBounded(buf, "zz", 1);
  EXPECT_STREQ(buf, "");
}

TEST(SmallOperations, JoinPath) {
  struct Case {
    const char *dir, *name, *out;
  } cases[] = {{"C:\\KAVRO", "X.DLL", "C:\\KAVRO\\X.DLL"},
               {"C:\\KAVRO\\", "X.DLL", "C:\\KAVRO\\X.DLL"},
               {"", "X.DLL", "X.DLL"}};
  // A backslash is added only when the directory is not empty and does not already end in one.
  for (const Case &c : cases) {
    char out[64];
    EBjoinPath(out, sizeof out, c.dir, c.name);
    EXPECT_STREQ(out, c.out);
  }
}

TEST(SmallOperations, CwdPathAndAlloc) {
  char buf[4096];
  ASSERT_NE(EBgetCwdPath(buf, sizeof buf), nullptr);
  EXPECT_EQ(buf[0], EBgetDrive());
  EXPECT_EQ(std::string(buf).substr(1, 2), ":\\");
  // Four bytes are the least that can hold the drive, colon, backslash and terminator.
  EXPECT_EQ(EBgetCwdPath(buf, 3), nullptr);
  unsigned char *p = static_cast<unsigned char *>(EBallocZeroed(64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  // The block comes from calloc, so it is released with free.
  std::free(p);
}

} // namespace
