// The document container file: the golden bytes of a small document,
// save-load-save identity, the class limit, the reader's refusals of
// damaged files with the codes the user sees, the load-version table of
// one load, and the exports LOADFORM, SAVEFORM and SAVEDESIGN on files.
#include "formfile.h"
#include "formloadsave.h"
#include "formtest.h"

#include <chrono>
#include <cstring>
#include <windows.h>
#include <fstream>
#include <optional>
#include <sstream>

using namespace formtest;

namespace {

// Saves documents to memory or to a temporary directory, reads them back, and checks the result
// together with the error codes posted on the way.
class Container : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // Starts catching errors after the base class is set up. TearDown ends it before the base
    // class cleans up; left to the member's destructor, it would outlast that.
    posted_.emplace();
  }
  void TearDown() override {
    posted_.reset();
    FormFixture::TearDown();
  }
  // The small document of the golden file: a form with one named box.
  FORMMGR *smallForm() {
    // The box hangs directly below the document, which makes two objects in all. The golden file
    // and the counts in the damage cases depend on this exact content.
    FORMMGR *d = makeDoc();
    FORMOBJ *box = add(d, &BoxClass, 720, 720, 2880, 1440);
    setName(box, "Rahmen");
    return d;
  }
  Bytes save(FORMMGR *d) {
    // The plan settles which objects are saved and must be made before writing, because the writer
    // works from it.
    FMSAVEPLAN plan;
    EXPECT_TRUE(FMplanSave(d, &plan));
    return written([&](SRVSTREAM *st) { EXPECT_EQ(FMwriteDocumentFile(st, d, &plan), 0); });
  }
  // Leaves the reader's raw code in error, before FMmapReadError turns it into the one shown to
  // the user. A document that was read joins docs_, the fixture's list; a failed read adds
  // nothing.
  FORMMGR *read(const Bytes &file, uint16_t *error) {
    SRVSTREAM *st = nullptr;
    SrvStreamOpenMemory(&st, file.data(), file.size(), SRVSTREAM_READ);
    FORMMGR *d = FMreadDocumentFile(st, 0, session_, error);
    SrvStreamClose(st);
    if (d) docs_.push_back(d);
    return d;
  }
  static bool replaceName(FORMMGR *d, const char *name) {
    // The document owns its name, so the old string is freed and the new one allocated with the
    // matching Srv calls.
    SrvFree(d->fileName);
    d->fileName = SrvStrDup(name);
    return d->fileName != nullptr;
  }
  std::optional<PostedErrors> posted_; // the errors posted while a test runs
};

// Reads what toHex writes. Text from a # to the end of the line is dropped, so an offset line
// gives no bytes, while "56 6F" gives 0x56 and 0x6F. A word that is not hexadecimal makes stoul
// throw.
Bytes fromHex(const std::string &text) {
  Bytes b;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string w;
    while (words >> w) b.push_back(static_cast<uint8_t>(std::stoul(w, nullptr, 16)));
  }
  return b;
}

std::string fixturePath(const char *name) {
  // Without CV_SOURCE_DIR the test expects to run in a directory directly below the source root.
  const char *src = std::getenv("CV_SOURCE_DIR");
  return std::string(src ? src : "..") + "/form/document/tests/data/" + name;
}
std::string fixture(const char *name) {
  // A file that cannot be opened gives an empty string, which the golden test reports through its
  // check for empty bytes.
  std::ifstream in(fixturePath(name));
  return {std::istreambuf_iterator<char>(in), {}};
}
// The hex text of a file's bytes, 16 a line, with the offset as a comment.
std::string toHex(const Bytes &b) {
  std::string out = "# Document container of a form holding one Box \"Rahmen\" at (720, 720), 2880 x 1440\n"
                    "# twips: header, directory, classes, tree, objects, object system, fonts, formats.\n";
  char buf[24];
  for (size_t i = 0; i < b.size(); ++i) {
    // Starts a new row at offsets 0, 16, 32 and so on, with the offset on a comment line of its
    // own. The first row needs no line break before it, as the heading already ends with one.
    if (i % 16 == 0) {
      std::snprintf(buf, sizeof buf, "%04zX", i);
      out += std::string(i ? "\n" : "") + "# " + buf + "\n";
    }
    std::snprintf(buf, sizeof buf, "%02X ", b[i]);
    out += buf;
  }
  return out + "\n";
}

TEST_F(Container, GoldenBytesOfASmallForm) {
  Bytes b = save(smallForm());
  // CV_WRITE_GOLDEN=1 writes the fixture anew (after a deliberate change
  // of the format).
  if (std::getenv("CV_WRITE_GOLDEN")) std::ofstream(fixturePath("small_form.hex")) << toHex(b);
  // Read after any rewrite, whose temporary stream is closed by then. A run that writes the
  // fixture therefore compares the bytes with what it has just stored.
  Bytes golden = fromHex(fixture("small_form.hex"));
  ASSERT_FALSE(golden.empty()) << "form/document/tests/data/small_form.hex";
  EXPECT_EQ(b, golden);
  // The text has 21 characters; comparing 22 bytes includes its terminating zero.
  EXPECT_EQ(std::memcmp(b.data(), "Vostrel Standard File", 22), 0);
}

TEST_F(Container, SaveLoadSaveIsByteIdentical) {
  FORMMGR *d = smallForm();
  FORMOBJ *box = FMobj(d->head.firstChild);
  FORMOBJ *inner = add(box, &EllipseClass, 100, 100, 500, 300);
  inner->foFlags |= FOF_FOCUSOBJECT;
  box->foFlags |= FOF_FOCUSOBJECT;
  // The property takes the address of the pointer, not the pointer itself. Setting it also gives
  // the inner object its way back, which the check of tabPrev relies on after loading.
  ASSERT_EQ(Rs2Slot<RS2_SETPROP>(box->head.cls, FO_setProperty)(box, FOP_TABNEXT, 0, &inner), 0);
  inner->ownerObj = box;
  Bytes first = save(d);
  uint16_t e = 1;
  FORMMGR *back = read(first, &e);
  ASSERT_NE(back, nullptr) << std::hex << e;
  // Equal bytes alone would not reveal a field that the writer leaves out both times, so the
  // fields and links are checked one by one below.
  EXPECT_EQ(save(back), first);
  auto *b2 = FMobj(back->head.firstChild);
  ASSERT_NE(b2, nullptr);
  EXPECT_STREQ(Rs2GetObjectName(b2), "Rahmen");
  EXPECT_EQ(b2->head.left, 720);
  EXPECT_EQ(b2->head.width, 2880);
  auto *i2 = FMobj(b2->head.firstChild);
  ASSERT_NE(i2, nullptr);
  EXPECT_EQ(b2->tabNext, i2);
  EXPECT_EQ(i2->tabPrev, b2);
  EXPECT_EQ(i2->ownerObj, b2);
  // Objects must point to the newly loaded document, not to the one they were saved from.
  EXPECT_EQ(i2->head.document, &back->head);
}

TEST_F(Container, UnsavedObjectsLeaveOutTheirSubtree) {
  FORMMGR *d = smallForm();
  FORMOBJ *viewer = add(d, &BitmapClass, 0, 0, 100, 100);
  // The flag is on the viewer alone. The box inside carries none, yet it is left out too, so two
  // of the four objects are planned.
  viewer->selFlags |= SEL_TEMPORARY;
  add(viewer, &BoxClass, 0, 0, 10, 10);
  FMSAVEPLAN plan;
  ASSERT_TRUE(FMplanSave(d, &plan));
  EXPECT_EQ(plan.objectCount, 2) << "the document and the box";
  uint16_t e = 1;
  FORMMGR *back = read(save(d), &e);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->head.firstChild->next, nullptr);
}

TEST_F(Container, DamagedFilesAreRefusedWithTheirCodes) {
  const Bytes good = save(smallForm());
  // Offsets inside the good file: header, directory record, then the
  // class record.
  const size_t dir = FMFILE_HEADER_SIZE, classes = dir + FMFILE_DIR_LENGTH;
  // Overwrites bytes in a copy of the good file without changing its length, so lengths and
  // offsets elsewhere still hold.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    size_t i = at;
    for (uint8_t v : bytes) b[i++] = v;
    return b;
  };
  // Skips the directory record's four leading bytes and the entries before this one; an entry's
  // count is at its offset 10. Entry 0 describes the classes and entry 2 the objects.
  auto entryCount = [&](int entry) { return dir + 4 + entry * FMFILE_DIRENTRY_SIZE + 10; };
  // The object records begin after the tree record.
  size_t tree = classes + (good[classes + 2] | (good[classes + 3] << 8));
  // As with the class record, the stored length covers the whole record, so the next one starts
  // right behind it.
  size_t objects = tree + (good[tree + 2] | (good[tree + 3] << 8));
  struct Case {
    const char *what;
    Bytes file;
    // The reader's own code and the code FMmapReadError makes of it. Truncation and FMERR_BADFILE
    // become FMERR_CORRUPT, a bad class or section becomes FMERR_READ, and FMERR_VERSION stays as
    // it is.
    uint16_t raw, shown;
  };
  // The good file stores two objects, so a count of 3 and a count of 1 are both wrong and both
  // refused. Words are low byte first: {0x02, 0xFE} stands for 0xFE02.
  const Case cases[] = {
      {"truncated in the header", Bytes(good.begin(), good.begin() + 40), SRVERR_TRUNCATED, FMERR_CORRUPT},
      {"truncated in the objects", Bytes(good.begin(), good.begin() + objects + 30), SRVERR_TRUNCATED,
       FMERR_CORRUPT},
      {"not a directory tag", patched(FMHDR_DIRTAG, {0x02, 0xFE}), FMERR_BADFILE, FMERR_CORRUPT},
      {"more directory entries than the record", patched(FMHDR_ENTRIES, {7, 0}), FMERR_BADFILE,
       FMERR_CORRUPT},
      {"a class count the table does not hold", patched(entryCount(0), {9, 0}), FMERR_BADCLASS, FMERR_READ},
      {"more objects counted than stored", patched(entryCount(2), {3, 0}), FMERR_BADFILE, FMERR_CORRUPT},
      {"fewer objects counted than stored", patched(entryCount(2), {1, 0}), FMERR_BADFILE, FMERR_CORRUPT},
      {"an unknown class name", patched(classes + 4, {'X'}), FMERR_BADCLASS, FMERR_READ},
      {"a class index outside the table", patched(objects + 4, {0x3F, 0xFF}), FMERR_BADFILE, FMERR_CORRUPT},
      {"the first object is no document", patched(objects + 4, {2, 0xFF}), FMERR_BADFILE, FMERR_CORRUPT},
      {"a section tag the runtime does not know", patched(classes, {0x02, 0xFE}), FMERR_BADSECTION,
       FMERR_READ},
      {"a section version below what is read", patched(dir + 4 + 4, {0, 0}), FMERR_VERSION, FMERR_VERSION},
  };
  for (const Case &c : cases) {
    uint16_t e = 0;
    // Taken anew for each case, so an object left over by one case is not blamed on the next.
    size_t live = Rs2LiveObjectCount();
    EXPECT_EQ(read(c.file, &e), nullptr) << c.what;
    EXPECT_EQ(e, c.raw) << c.what << " " << std::hex << e;
    EXPECT_EQ(FMmapReadError(e), c.shown) << c.what;
    EXPECT_EQ(Rs2LiveObjectCount(), live) << c.what << ": nothing of it survives";
  }
}

TEST_F(Container, AFileWithoutObjectsSectionYieldsNothingQuietly) {
  Bytes good = save(smallForm());
  Bytes two = good;
  // The header now announces two entries.
  two[FMHDR_ENTRIES] = 2; // classes and tree only
  // The directory record must still match its count: rebuild it.
  Bytes file(two.begin(), two.begin() + FMFILE_HEADER_SIZE);
  // Takes the first two directory entries without the record's leading bytes, which record()
  // writes anew with the shorter length.
  Bytes dirData(good.begin() + FMFILE_HEADER_SIZE + 4,
                good.begin() + FMFILE_HEADER_SIZE + 4 + 2 * FMFILE_DIRENTRY_SIZE);
  // The object records and later sections stay in the file, but no directory entry names them any
  // more.
  Bytes rest(good.begin() + FMFILE_HEADER_SIZE + FMFILE_DIR_LENGTH, good.end());
  file = cat({file, record(SECT_DIRECTORY, dirData), rest});
  // Starts at 1, so the 0 below shows that the reader set the code itself.
  uint16_t e = 1;
  EXPECT_EQ(read(file, &e), nullptr);
  EXPECT_EQ(e, 0) << "no error: there is simply no document";
}

TEST_F(Container, LoadVersionsBelongToTheirLoad) {
  EXPECT_EQ(FMGETLOADVERSION(nullptr, CID_FORMOBJ), FormObjClass.curVersion) << "outside a load";
  // Both tables are declared before the scopes that point to them and so outlive them.
  FMLOADVERSIONS outer{}, inner{};
  outer.met[CID_BOX] = true;
  outer.stored[CID_BOX] = 1, outer.oldestRead[CID_BOX] = 1, outer.current[CID_BOX] = 1;
  inner.met[CID_BOX] = true;
  // The stored version 0 is below the oldest readable version 1, so the lookup gives 0. In the
  // outer table the stored version 1 is readable and is returned.
  inner.stored[CID_BOX] = 0, inner.oldestRead[CID_BOX] = 1, inner.current[CID_BOX] = 1;
  FmLoadVersionScope a(&outer);
  EXPECT_EQ(FMGETLOADVERSION(nullptr, CID_BOX), 1);
  {
    FmLoadVersionScope b(&inner);
    EXPECT_EQ(FMGETLOADVERSION(nullptr, CID_BOX), 0) << "stored below the oldest readable";
  }
  // The inner scope ended with its block, which made the outer table current again.
  EXPECT_EQ(FMGETLOADVERSION(nullptr, CID_BOX), 1) << "a nested load does not overwrite the outer table";
  EXPECT_EQ(FMGETLOADVERSION(nullptr, CID_LINE), 0) << "a class the file does not list";
}

TEST_F(Container, SaveFormReplacesOnlyWhenComplete) {
  TempDir dir;
  std::string path = dir.file("Kunden.fsv");
  FORMMGR *d = smallForm();
  ASSERT_EQ(SAVEFORM(d, path.c_str(), 1), 1);
  EXPECT_STREQ(d->fileName, path.c_str());
  std::ifstream in(path, std::ios::binary);
  Bytes onDisk{std::istreambuf_iterator<char>(in), {}};
  // SAVEFORM has just changed the document's file name, so equal bytes also show that the name is
  // not part of the file.
  EXPECT_EQ(onDisk, save(d));
  // A class whose save fails midway: the old file stays.
  OBJCLASS failing = BoxClass;
  failing.name = "Failing";
  failing.id = 49;
  failing.parent = &FormObjClass;
  // The plus sign turns the lambda into a plain function pointer, as a class slot needs one.
  failing.slots[FO_save] = slotOf(+[](void *, void *, uint16_t) -> uint16_t { return SRVERR_FAILED; });
  ASSERT_EQ(Rs2RegisterClass(&failing, "Failing"), 0);
  add(d, &failing, 0, 0, 10, 10);
  // The slot's SRVERR_FAILED ends the save with result 0 and reaches the user as FMERR_WRITE. The
  // file on disk must still hold the earlier, complete save.
  EXPECT_EQ(SAVEFORM(d, path.c_str(), 1), 0);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(again), {}), onDisk);
  EXPECT_EQ(posted_->codes, std::vector<uint16_t>{FMERR_WRITE});
  // The failing class is a local variable, so its object has to go first, then the registration,
  // before the variable itself disappears.
  Rs2DestroyObject(Rs2Head(d)->firstChild->next);
  Rs2UnregisterClass(&failing);
}

TEST_F(Container, LoadFormFindsKindsAndRefusesDamage) {
  TempDir dir;
  FORMMGR *d = smallForm();
  std::string plain = dir.file("Plain.fsv");
  ASSERT_EQ(SAVEFORM(d, plain.c_str(), 0), 1);
  auto *back = FMdoc(LOADFORM(0, plain.c_str(), FMKIND_UNKNOWN, DT_FORM, nullptr));
  ASSERT_NE(back, nullptr);
  docs_.push_back(back);
  EXPECT_STREQ(Rs2GetObjectName(back->head.firstChild), "Rahmen");
  // SAVEDESIGN adds the kind-1 extension and writes a code file; a name
  // without extension finds it.
  ASSERT_EQ(replaceName(d, dir.file("Kunden").c_str()), true);
  ASSERT_EQ(SAVEDESIGN(d, 1), 1);
  EXPECT_EQ(std::string(d->fileName), dir.file("Kunden.fsl"));
  auto *coded = FMdoc(LOADFORM(0, dir.file("Kunden").c_str(), FMKIND_UNKNOWN, DT_FORM, nullptr));
  ASSERT_NE(coded, nullptr);
  docs_.push_back(coded);
  // Cuts off the directory part, which differs from run to run, and compares the bare name.
  EXPECT_STREQ(std::string(coded->fileName).substr(dir.file("").size()).c_str(), "Kunden.fsl");
  posted_->codes.clear();
  EXPECT_EQ(LOADFORM(0, dir.file("Fehlt").c_str(), FMKIND_UNKNOWN, DT_FORM, nullptr), nullptr);
  EXPECT_EQ(posted_->codes, std::vector<uint16_t>{FMERR_NOTFOUND});
  posted_->codes.clear();
  EXPECT_EQ(LOADFORM(0, plain.c_str(), FMKIND_NONE, DT_FORM, nullptr), nullptr);
  EXPECT_TRUE(posted_->codes.empty()) << "kind 3 reads nothing and says nothing";
  // Writes the 21 characters of the signature and nothing else. That is shorter than the header,
  // so the read ends as truncated and is shown as FMERR_CORRUPT.
  std::ofstream(dir.file("Kaputt.fsv"), std::ios::binary) << "Vostrel Standard File";
  EXPECT_EQ(LOADFORM(0, dir.file("Kaputt.fsv").c_str(), FMKIND_CONTAINER, DT_FORM, nullptr), nullptr);
  EXPECT_EQ(posted_->codes, std::vector<uint16_t>{FMERR_CORRUPT});
}

uint16_t failingRunMode(void *, uint16_t) { return SRVERR_NOMEM; }

TEST_F(Container, ALoadedDocumentThatCannotEnterRunModeIsNotKept) {
  TempDir dir;
  std::string plain = dir.file("Plain.fsv");
  ASSERT_EQ(SAVEFORM(smallForm(), plain.c_str(), 0), 1);
  // Counted while the source document is alive, so the number includes it and just the failed load
  // can change it.
  size_t live = Rs2LiveObjectCount();
  RS2PROC saved = FormClass.slots[FO_setRunMode];
  FormClass.slots[FO_setRunMode] = slotOf(failingRunMode);
  void *d = LOADFORM(0, plain.c_str(), FMKIND_CONTAINER, DT_FORM, nullptr);
  // FormClass is shared by all forms, so the slot is restored right after the load, before any
  // check.
  FormClass.slots[FO_setRunMode] = saved;
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(posted_->codes, std::vector<uint16_t>{SRVERR_NOMEM});
  EXPECT_EQ(Rs2LiveObjectCount(), live) << "no half document";
}

TEST_F(Container, AFileChangedSinceLoadingIsKeptUnlessTheUserSaysYes) {
  TempDir dir;
  FORMMGR *d = smallForm();
  ASSERT_TRUE(replaceName(d, dir.file("Kunden.fsl").c_str()));
  ASSERT_EQ(SAVEDESIGN(d, 0), 1);
  namespace fs = std::filesystem;
  // Moves the file's time five seconds ahead, as if another program had written it since this
  // document saved it.
  fs::last_write_time(d->fileName, fs::last_write_time(d->fileName) + std::chrono::seconds(5));
  auto bytes = [&] {
    std::ifstream in(d->fileName, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  const Bytes before = bytes();
  // Without a change the last save could write the same bytes again, and the final comparison
  // would prove nothing.
  FMobj(d->head.firstChild)->head.left = 1440; // a change to save
  posted_->codes.clear();
  int asked = 0;
  CvDialogDriver driver;
  // Answers No and counts the questions: the user must be asked once, and a refusal must not be
  // followed by a write error.
  driver.messageBox = [&](const CvMessageBoxInfo &) {
    ++asked;
    return IDNO;
  };
  CvInstallDialogDriver(driver);
  EXPECT_EQ(SAVEDESIGN(d, 0), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(posted_->codes, std::vector<uint16_t>{FMERR_FILECHANGED}) << "no write error after No";
  EXPECT_EQ(bytes(), before);
  CvRemoveDialogDriver();
  EXPECT_EQ(SAVEDESIGN(d, 0), 0) << "without an answer the changed file is kept";
  EXPECT_EQ(bytes(), before);
  driver.messageBox = [](const CvMessageBoxInfo &) { return IDYES; };
  CvInstallDialogDriver(driver);
  EXPECT_EQ(SAVEDESIGN(d, 0), 1);
  CvRemoveDialogDriver();
  EXPECT_NE(bytes(), before);
}

TEST_F(Container, DeliveryStopsWhenItsOwnLoadFailed) {
  TempDir dir;
  posted_->codes.clear();
  // With no document given, delivery loads the named file itself. The failed load has already
  // posted its message, so delivery just returns FMERR_READ.
  EXPECT_EQ(FMDELIVERTODLL(0, nullptr, dir.file("Fehlt.fsl").c_str()), FMERR_READ);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Fehlt.fdl"))) << "nothing delivered";
  EXPECT_EQ(posted_->codes, std::vector<uint16_t>{FMERR_NOTFOUND}) << "only the load's own message";
  FORMMGR *d = smallForm();
  ASSERT_TRUE(replaceName(d, dir.file("Kunden.fsl").c_str()));
  // Kunden.fsl was not saved before this. Delivery works from the document in memory and takes the
  // target's name from it, with the extension changed to fdl.
  EXPECT_EQ(FMDELIVERTODLL(0, d, nullptr), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Kunden.fdl")));
  // Outside design mode the same document is refused.
  d->docFlags &= ~DF_DESIGNMODE;
  posted_->codes.clear();
  EXPECT_EQ(FMDELIVERTODLL(0, d, nullptr), FMERR_READONLYDOC);
}

// The first letter tells the document type, r or f here, and the other two the kind: sl, sv or dl.
// An unknown kind gives an empty extension. The way back ignores upper and lower case.
TEST(FormFileKinds, ExtensionsAndKinds) {
  char ext[16];
  FMEXTENSIONFROMTYPE(DT_REPORT, FMKIND_CODEFILE, ext);
  EXPECT_STREQ(ext, "rsl");
  FMEXTENSIONFROMTYPE(DT_FORM, FMKIND_CONTAINER, ext);
  EXPECT_STREQ(ext, "fsv");
  FMEXTENSIONFROMTYPE(DT_FORM, 9, ext);
  EXPECT_STREQ(ext, "");
  EXPECT_EQ(FMTYPEFROMEXTENSION("FSL"), FMKIND_CODEFILE);
  EXPECT_EQ(FMTYPEFROMEXTENSION("rsl"), FMKIND_CODEFILE) << "the first letter does not count";
  EXPECT_EQ(FMTYPEFROMEXTENSION("xdl"), FMKIND_DELIVERED);
  EXPECT_EQ(FMTYPEFROMEXTENSION("txt"), FMKIND_UNKNOWN);
}

} // namespace
