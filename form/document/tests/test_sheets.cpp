// Style sheets: the registry and its five-block cache ring, eviction and
// reloading, refusals (bad index, failed load, wrong kind, a name that does
// not fit the caller's buffer), saving and copying prototypes, and objects
// created from prototypes.
#include "formloadsave.h"
#include "formtest.h"

#include <cstring>

using namespace formtest;

namespace {

// Builds sheet files by saving ordinary forms that hold a Box of a chosen width, registers their
// paths and fetches the sheets by index. The width of the Box prototype then tells which sheet,
// and which state of it, was answered. Tests of the document calls go through doc_, whose
// sheetIndex names the sheet that is saved, changed or used for new objects. A path has to be
// registered before its index can be fetched; the file itself is read later, when the sheet is
// loaded.
class Sheets : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    // Makes doc_ a screen document, which decides the kind of sheet FMLOADTOOLS accepts and the
    // .FT extension it adds to a bare name.
    doc_->viewFlags[0] |= VF_SCREEN;
  }
  // A sheet file whose Box prototype is w twips wide.
  std::string sheetFile(const std::string &name, int32_t w, OBJCLASS *extra = nullptr) {
    FORMMGR *d = makeDoc();
    add(d, &BoxClass, 0, 0, w, 100);
    if (extra) add(d, extra, 0, 0, 10, 10);
    std::string path = dir_.file(name);
    EXPECT_EQ(SAVEFORM(d, path.c_str(), 0), 1);
    return path;
  }
  int16_t registered(const std::string &path) {
    // A refused registration leaves the index untouched, so the helper then answers -1, an index
    // for which FMsessionSheet gives no sheet.
    int16_t index = -1;
    EXPECT_EQ(FMregisterSheetNameOf(0, path.c_str(), &index), 0);
    return index;
  }
  int32_t boxWidth(STYLESHEET *s) {
    void *p = FMprotoOfClass(s, CID_BOX);
    // No Box prototype answers -1, which cannot be mistaken for one of the widths the tests use.
    return p ? Rs2Head(p)->width : -1;
  }
  SHEETREGISTRY *registry() { return FMsheetRegistry(SrvDefaultSession()); }
  TempDir dir_;
  FORMMGR *doc_ = nullptr;
};

TEST_F(Sheets, RegisteringANameTwiceGivesOneEntry) {
  std::string p = sheetFile("A.FT", 1000);
  int16_t a = registered(p);
  EXPECT_EQ(registered(p), a);
  std::string upper = p;
  // The name "A.FT" has four characters, so size() - 4 is the position of its first letter; the
  // directory part stays as it was.
  upper[upper.size() - 4] = 'a'; // the same path, another case of the name
  EXPECT_EQ(registered(upper), a);
}

TEST_F(Sheets, APathLongerThanAnEntryIsRefused) {
  // 7 is only a marker: it must still be there after the refusal, showing that the output is not
  // written on failure.
  int16_t index = 7;
  std::string longName = dir_.file(std::string(150, 'X') + ".FT");
  EXPECT_EQ(FMregisterSheetNameOf(0, longName.c_str(), &index), SRVERR_BADNAME) << "never cut short";
  EXPECT_EQ(index, 7);
}

TEST_F(Sheets, TheSixthSheetEvictsTheLeastRecentlyLoaded) {
  std::vector<int16_t> index;
  // Sheet i gets width 1000 + i, so a block filled from the wrong file shows at once.
  for (int i = 0; i < 6; ++i)
    index.push_back(registered(sheetFile("S" + std::to_string(i) + ".FT", 1000 + i)));
  std::vector<void *> firstProtos;
  for (int i = 0; i < 5; ++i) {
    STYLESHEET *s = FMsessionSheet(0, index[i]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(boxWidth(s), 1000 + i);
    firstProtos.push_back(FMprotoOfClass(s, CID_BOX));
  }
  // Sheet 0 is fetched again while still cached, yet the sixth load evicts it: a hit does not
  // renew a sheet's place, the order of loading alone counts. Reloading sheet 0 then takes the
  // block of sheet 1.
  void *evicted = FMprotoOfClass(FMsessionSheet(0, index[0]), CID_BOX);
  STYLESHEET *sixth = FMsessionSheet(0, index[5]);
  ASSERT_NE(sixth, nullptr);
  EXPECT_EQ(boxWidth(sixth), 1005);
  // The old pointer is only asked whether it is live; reading through it after the eviction would
  // touch a destroyed object.
  EXPECT_FALSE(Rs2IsLiveObject(evicted)) << "the evicted sheet's prototypes are destroyed";
  EXPECT_EQ(registry()->entries[index[0]].block, -1);
  STYLESHEET *again = FMsessionSheet(0, index[0]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(boxWidth(again), 1000) << "reloaded from its file";
  EXPECT_EQ(registry()->entries[index[1]].block, -1) << "the next in the ring went";
}

TEST_F(Sheets, BadIndexOrFailedLoadAnswersNoSheet) {
  EXPECT_EQ(FMsessionSheet(0, 99), nullptr);
  EXPECT_EQ(FMsessionSheet(0, -1), nullptr);
  int16_t group = registered(sheetFile("G.FT", 1000, &GroupClass));
  EXPECT_EQ(FMsessionSheet(0, group), nullptr) << "a Group has no prototype slot";
  EXPECT_EQ(registry()->entries[group].block, -1) << "not cached";
  STYLESHEET s{};
  EXPECT_EQ(FMloadSheetFile(0, dir_.file("G.FT").c_str(), &s), SRVERR_FAILED);
  // The block belongs to the caller, who destroys it after a failed load too.
  FMDESTROYSTYLESHEET(&s);
  // Registering does not need the file to exist; its absence shows only when the sheet is loaded.
  int16_t missing = registered(dir_.file("FEHLT.FT"));
  EXPECT_EQ(FMsessionSheet(0, missing), nullptr);
  EXPECT_EQ(FMloadSheetEntry(0, registry(), missing), FMERR_SHEETREAD);
}

TEST_F(Sheets, LoadToolsChecksTheKind) {
  sheetFile("Druck.FP", 1000);
  sheetFile("Schirm.FT", 1000);
  EXPECT_EQ(FMLOADTOOLS(doc_, dir_.file("Druck.FP").c_str()), SRVERR_WRONGKIND);
  EXPECT_EQ(FMLOADTOOLS(doc_, dir_.file("Fehlt.FT").c_str()), FMERR_NOTFOUND);
  EXPECT_EQ(FMLOADTOOLS(doc_, dir_.file("Druck").c_str()), FMERR_NOTFOUND)
      << "without extension a screen document looks for a screen sheet";
  EXPECT_EQ(FMLOADTOOLS(doc_, dir_.file("Schirm").c_str()), 0);
  char name[SRV_MAXPATH];
  FMsheetFileName(0, doc_->sheetIndex, name, sizeof name);
  EXPECT_EQ(std::string(name), dir_.file("Schirm.FT"));
}

TEST_F(Sheets, SaveToolsAppendsTheExtensionWithinTheBuffer) {
  doc_->sheetIndex = registered(sheetFile("Quelle.FT", 1500));
  std::string base = dir_.file("Neu");
  // Room for the base name and its terminator only, so the three characters of ".FT" cannot fit.
  std::vector<char> exact(base.size() + 1);
  std::memcpy(exact.data(), base.c_str(), base.size() + 1);
  EXPECT_EQ(FMSAVETOOLS(doc_, exact.data(), exact.size()), SRVERR_FAILED) << "no room for the extension";
  EXPECT_EQ(std::string(exact.data()), base) << "the buffer is left as it was";
  char buf[SRV_MAXPATH];
  std::snprintf(buf, sizeof buf, "%s", base.c_str());
  ASSERT_EQ(FMSAVETOOLS(doc_, buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf), base + ".FT");
  STYLESHEET *saved = FMsessionSheet(0, doc_->sheetIndex);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(boxWidth(saved), 1500);
  char bad[SRV_MAXPATH];
  std::snprintf(bad, sizeof bad, "%s", dir_.file("nirgends/X.FT").c_str());
  EXPECT_EQ(FMSAVETOOLS(doc_, bad, sizeof bad), FMERR_SHEETWRITE) << "a failed write is reported";
}

TEST_F(Sheets, CopyObjectToPrototypeAndEvictionKeepsTheChange) {
  std::string first = sheetFile("Erst.FT", 1000);
  doc_->sheetIndex = registered(first);
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 4321, 100);
  ASSERT_EQ(FMCOPYOBJECTTOPROTO(box), 0);
  // The change is made in the cached sheet, while the file was saved with width 1000.
  EXPECT_EQ(boxWidth(FMsessionSheet(0, doc_->sheetIndex)), 4321);
  FORMOBJ *group = add(doc_, &GroupClass, 0, 0, 10, 10);
  EXPECT_EQ(FMCOPYOBJECTTOPROTO(group), SRVERR_FAILED) << "nothing stored is an error";
  // Five other sheets push the changed one out: it is written back first.
  for (int i = 0; i < 5; ++i)
    ASSERT_NE(FMsessionSheet(0, registered(sheetFile("O" + std::to_string(i) + ".FT", 7))), nullptr);
  // Block -1 proves the sheet has left the cache, so the 4321 read next must come from the file.
  EXPECT_EQ(registry()->entries[doc_->sheetIndex].block, -1);
  EXPECT_EQ(boxWidth(FMsessionSheet(0, doc_->sheetIndex)), 4321) << "the change survived the eviction";
}

TEST_F(Sheets, ObjectsComeFromPrototypes) {
  doc_->sheetIndex = registered(sheetFile("Vorlage.FT", 2222));
  auto *box = FMobj(FMCREATEOBJECTOFCLASS(doc_, &BoxClass));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->head.width, 2222);
  EXPECT_FALSE(box->head.objFlags & OF_DETACHED) << "an ordinary object, not a prototype";
  // The prototype stays in the cache for later objects, so it must keep no link to the one just
  // created from it.
  EXPECT_EQ(FMobj(FMprotoOfClass(FMsessionSheet(0, doc_->sheetIndex), CID_BOX))->cloneLink, nullptr);
  auto *list = FMobj(FMCREATEOBJECTOFCLASS(doc_, &ListClass));
  ASSERT_NE(list, nullptr) << "no List prototype: the class's own create";
  // The List's create: no outline, not a container, a focus object and a generated child.
  EXPECT_EQ(list->foFlags, uint16_t((FOF_CREATED & ~0x0029) | 0x2080));
  FORMOBJ *container = add(doc_, &BoxClass, 0, 0, 5000, 5000);
  ASSERT_EQ(Rs2InsertChild(doc_, box, nullptr), 0);
  auto *embedded = FMobj(FMCREATEEMBEDPROTO(container, box));
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(Rs2Head(embedded)->container, &container->head);
  EXPECT_EQ(embedded->head.width, 2222);
  // The list was never inserted into a document, so the test has to destroy it itself; box was
  // inserted into doc_ above.
  Rs2DestroyObject(list);
}

} // namespace
