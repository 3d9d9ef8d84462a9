// The parts of cvole through their interfaces: each kind made from a file,
// saved, loaded again and drawn; verbs; links updated from their file; the
// library's clipboard; and every reference given back.
#include "fakesite.h"
#include "olestorage.h"
#include "vole.h"

#include <cvtest/files.h>
#include <srvbitmap.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Gives each test its own service. A test must drop its parts and free its storages before it
// ends, because TearDown counts what is still alive.
class Parts : public ::testing::Test {
 protected:
  void SetUp() override { service = VoleServiceNew(); }
  void TearDown() override {
    // Counted before the service is freed, since the count is asked of the service.
    EXPECT_EQ(VoleLiveObjects(service), 0);
    VoleServiceFree(service);
    EXPECT_EQ(VoleStorageLive(), 0);
  }
  // A 2 x 2 picture file: red, green / blue, white.
  std::string pictureFile(const std::string &name) {
    SRVBITMAP *b = nullptr;
    SrvBitmapNew(&b);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(2, 2, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 1, 0, RGB(0, 255, 0));
    SetPixel(dc, 0, 1, RGB(0, 0, 255));
    SetPixel(dc, 1, 1, RGB(255, 255, 255));
    // The bitmap leaves the DC before it is read and deleted; GDI does not delete a bitmap that is
    // still selected.
    SelectObject(dc, old);
    SrvBitmapFromDDB(b, bm, nullptr);
    DeleteObject(bm);
    DeleteDC(dc);
    std::string path = dir.file(name);
    EXPECT_EQ(SrvBitmapSaveFile(b, path.c_str()), 0);
    SrvBitmapFree(b);
    return path;
  }
  // Initialises the site's part from a file as the insert dialog does.
  uint32_t insert(volefake::Site &site, const std::string &path, bool link, uint32_t storage) {
    EXPECT_TRUE(volefake::makePart(service, site));
    // The choice stands in for the user's input, so it has to be set before the dialog is called
    // to fill info.
    VoleSetInsertChoice(service, path.c_str(), link);
    VOLEINITINFO info{};
    auto dialog = VoleMethod<VOLE_INSERTDIALOG>(service->dialogs, VOLEDLG_INSERT);
    // On this early return the part is already made, and the caller's site still holds it.
    if (uint32_t e = dialog(service->dialogs, &info)) return e;
    // Set after the dialog, which fills info. Several tests pass 0 here, for no storage.
    info.storage = storage;
    uint32_t e = volefake::initPart(site, info);
    // The reference in info belongs to this caller and is given back whether or not the part could
    // be initialised.
    VoleRelease(info.data.iface);
    return e;
  }
  VOLESERVICE *service = nullptr;
  cvtest::TempDir dir{"cvole"};
};

// Draws the part into a w x h picture and answers the pixel at (x, y).
COLORREF drawnPixel(void *part, int w, int h, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(w, h, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, w, h};
  // A known white ground, so a pixel the part leaves unpainted reads as white rather than as
  // leftover memory.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  uint32_t e = VoleMethod<VOLE_PARTDRAW>(part, VOLEPART_DRAW)(part, dc, &all, &all, VOLEASPECT_CONTENT, 0);
  // CLR_INVALID reports a failed draw, as no real pixel has that value. The pixel is read while
  // the bitmap is still selected.
  COLORREF c = e ? CLR_INVALID : GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return c;
}

// Carries a picture from file to part, storage, bytes, second storage and second part, so saving
// and loading are both covered by the pixels drawn at the end.
TEST_F(Parts, PictureSavedLoadedAndDrawn) {
  std::string path = pictureFile("bild.png");
  uint32_t storage = VoleStorageNew();
  {
    volefake::Site site;
    ASSERT_EQ(insert(site, path, false, storage), VOLE_OK);
    // The site learns the extent from the part's own call during initialisation; here it is the
    // picture's size in pixels.
    EXPECT_EQ(site.extent.cx, 2);
    EXPECT_EQ(site.extent.cy, 2);
    EXPECT_EQ(VoleMethod<VOLE_PARTSAVE>(site.part, VOLEPART_SAVE)(site.part, storage, 1, 0), VOLE_OK);
    volefake::dropPart(site);
    // Only the site's own first reference is left once the part is dropped.
    EXPECT_EQ(site.refs, 1);
  }
  std::vector<uint8_t> bytes;
  ASSERT_EQ(VoleStorageBytes(storage, bytes), VOLE_OK);
  VoleStorageFree(storage);
  std::remove(path.c_str()); // embedded: the file is no longer needed

  uint32_t loaded = VoleStorageOpen(bytes.data(), bytes.size(), nullptr);
  ASSERT_NE(loaded, 0u);
  volefake::Site site;
  ASSERT_TRUE(volefake::makePart(service, site));
  VOLEINITINFO info{VOLEINIT_LOAD, VOLEWHERE_STORAGE, nullptr, 0, loaded, {}};
  ASSERT_EQ(volefake::initPart(site, info), VOLE_OK);
  // Stretched to 20 x 20, each source pixel covers 10 x 10. The points (4, 4), (15, 4) and (4, 15)
  // lie well inside the red, green and blue quarters, away from their borders.
  EXPECT_EQ(drawnPixel(site.part, 20, 20, 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(drawnPixel(site.part, 20, 20, 15, 4), RGB(0, 255, 0));
  EXPECT_EQ(drawnPixel(site.part, 20, 20, 4, 15), RGB(0, 0, 255));
  void *link = nullptr;
  // An embedded part has no link interface; the linked case is tested in
  // LinkedFileIsReadAgainOnUpdate.
  EXPECT_EQ(VoleQueryInterface(site.part, VOLEIID_LINK, &link), VOLE_E_NOINTERFACE);
  volefake::dropPart(site);
  VoleStorageFree(loaded);
  EXPECT_EQ(site.refs, 1);
}

TEST_F(Parts, KindsByContentsWithTheirExtentAndName) {
  struct Case {
    const char *file;
    uint16_t cls;
    const char *name;
  } cases[] = {
      {"notiz.txt", VOLECLASS_TEXT, "Text"},
      {"daten.bin", VOLECLASS_PACKAGE, "Paket"},
  };
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after one character.
  cvtest::spit(dir.file("daten.bin"), std::string("\x01\x00\x02", 3));
  cvtest::spit(dir.file("notiz.txt"), "Erste Zeile\nZweite Zeile\n");
  for (const auto &c : cases) {
    std::string path = dir.file(c.file);
    EXPECT_EQ(VoleClassOfFile(path.c_str()), c.cls) << c.file;
    volefake::Site site;
    ASSERT_EQ(insert(site, path, false, 0), VOLE_OK) << c.file;
    EXPECT_GT(site.extent.cx, 0) << c.file;
    EXPECT_STREQ(VoleMethod<VOLE_PARTNAME>(site.part, VOLEPART_NAME)(site.part, 2), c.name);
    // Checks only that drawing succeeds, not what the pixel shows.
    EXPECT_NE(drawnPixel(site.part, 200, 120, 0, 0), CLR_INVALID) << c.file;
    volefake::dropPart(site);
  }
  EXPECT_EQ(VoleClassOfFile(dir.file("missing").c_str()), VOLECLASS_NONE);
}

TEST_F(Parts, VerbsAreEnumeratedAndRecorded) {
  cvtest::spit(dir.file("a.txt"), "x\n");
  volefake::Site site;
  ASSERT_EQ(insert(site, dir.file("a.txt"), false, 0), VOLE_OK);
  auto next = VoleMethod<VOLE_PARTVERB>(site.part, VOLEPART_VERB);
  VOLEVERB v{};
  std::vector<std::pair<std::string, uint16_t>> verbs;
  while (next(site.part, &v) == VOLE_OK) verbs.emplace_back(v.text, v.dirty);
  // Must hold before verbs[0] and verbs[1] are read below.
  ASSERT_EQ(verbs.size(), 2u);
  EXPECT_EQ(verbs[0].first, "&Anzeigen");
  EXPECT_EQ(verbs[0].second, 0);
  EXPECT_EQ(verbs[1].second, 1);
  // The enumeration starts again after its end.
  EXPECT_EQ(next(site.part, &v), VOLE_OK);
  EXPECT_STREQ(v.text, "&Anzeigen");
  // Empties the journal so that the count below covers only the verbs run here.
  VoleJournalClear(service);
  auto run = VoleMethod<VOLE_PARTDOVERB>(site.part, VOLEPART_DOVERB);
  EXPECT_EQ(run(site.part, VOLEVERB_EDIT), VOLE_OK);
  // An unknown verb fails and adds no line, which is why the count below stays at 1.
  EXPECT_EQ(run(site.part, 7), VOLE_E_FAIL);
  ASSERT_EQ(VoleJournalCount(service), 1u);
  EXPECT_STREQ(VoleJournalLine(service, 0), "verb edit: Text a.txt");
  volefake::dropPart(site);
}

TEST_F(Parts, LinkedFileIsReadAgainOnUpdate) {
  std::string path = dir.file("link.txt");
  cvtest::spit(path, "alt\n");
  volefake::Site site;
  ASSERT_EQ(insert(site, path, true, 0), VOLE_OK);
  void *link = nullptr;
  ASSERT_EQ(VoleQueryInterface(site.part, VOLEIID_LINK, &link), VOLE_OK);
  // One reference is the site's own and one the link's. The part interface adds none, since
  // makePart releases it at once.
  EXPECT_EQ(site.refs, 2); // the link interface counts on the site
  auto update = VoleMethod<VOLE_LINKUPDATE>(link, VOLELINK_UPDATE);
  // The file changes after the insert, so the new text can reach the part only through the update.
  cvtest::spit(path, "neu\n");
  EXPECT_EQ(update(link), VOLE_OK);
  // One successful update asks the site for one redraw.
  EXPECT_EQ(site.invalidated, 1);
  uint32_t s = VoleStorageNew();
  // Saving is how the test looks at the part's contents: they land in a stream it can read.
  VoleMethod<VOLE_PARTSAVE>(site.part, VOLEPART_SAVE)(site.part, s, 1, 0);
  const auto *c = VoleStorageGet(s, VOLETAG_CONTENTS);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::string(c->begin(), c->end()), "neu\n");
  ASSERT_NE(VoleStorageGet(s, VOLETAG_LINK), nullptr);
  // A file gone keeps the last copy and reports the failure.
  std::remove(path.c_str());
  EXPECT_EQ(update(link), VOLE_E_FAIL);
  VoleMethod<VOLE_PARTSAVE>(site.part, VOLEPART_SAVE)(site.part, s, 1, 0);
  // Looked up again because the second save may have replaced the stream.
  c = VoleStorageGet(s, VOLETAG_CONTENTS);
  EXPECT_EQ(std::string(c->begin(), c->end()), "neu\n");
  VoleStorageFree(s);
  VoleRelease(link);
  EXPECT_EQ(site.refs, 1);
  auto flags = VoleMethod<VOLE_LINKFLAGS>(service->dialogs, VOLEDLG_LINKFLAGS);
  // The flag is there while the linked part lives and gone once it is dropped, as the last check
  // shows.
  EXPECT_EQ(flags(service->dialogs, 8, nullptr), VOLELINKS_HOLDSLINKS);
  volefake::dropPart(site);
  EXPECT_EQ(flags(service->dialogs, 8, nullptr), 0u);
}

TEST_F(Parts, ClipboardCopiesAnObjectAndPastesIt) {
  cvtest::spit(dir.file("a.txt"), "x\n");
  volefake::Site from;
  ASSERT_EQ(insert(from, dir.file("a.txt"), false, 0), VOLE_OK);
  auto copy = VoleMethod<VOLE_COPY>(service->dialogs, VOLEDLG_COPY);
  auto paste = VoleMethod<VOLE_PASTE>(service->dialogs, VOLEDLG_PASTE);
  // Copying no part succeeds but puts nothing on the clipboard, so the paste after it fails.
  EXPECT_EQ(copy(service->dialogs, nullptr, 0, 0, 0), VOLE_OK);
  EXPECT_FALSE(VoleClipboardHasData(service));
  VOLEINITINFO info{};
  EXPECT_EQ(paste(service->dialogs, &info), VOLE_E_FAIL);
  EXPECT_EQ(copy(service->dialogs, from.part, 0, 1, 1), VOLE_OK);
  // The source goes before the paste, so the clipboard has to hold the object by itself.
  volefake::dropPart(from);
  // A copied object cannot be pasted as a link; embedded it can.
  info = VOLEINITINFO{};
  info.link = 1;
  EXPECT_EQ(paste(service->dialogs, &info), VOLE_E_FAIL);
  info = VOLEINITINFO{};
  ASSERT_EQ(paste(service->dialogs, &info), VOLE_OK);
  volefake::Site to;
  ASSERT_TRUE(volefake::makePart(service, to));
  EXPECT_EQ(volefake::initPart(to, info), VOLE_OK);
  VoleRelease(info.data.iface);
  EXPECT_STREQ(VoleMethod<VOLE_PARTNAME>(to.part, VOLEPART_NAME)(to.part, 2), "Text");
  volefake::dropPart(to);
  // Empties the clipboard before TearDown expects no live objects and no live storages.
  VoleClipboardSetFile(service, nullptr);
}

// Lengths in screen pixels become HIMETRIC units, rounded.
TEST(Service, HimetricLengths) {
  VOLESERVICE *s = VoleServiceNew();
  auto himetric = VoleMethod<VOLE_HIMETRIC>(&s->own, VOLESVC_HIMETRIC);
  // An inch is 2540 units, so the result is pixels * 2540 / dpi: 48 at 96 dpi gives 1270, and 1 at
  // 300 dpi gives 8.47, rounded to 8.
  EXPECT_EQ(himetric(s, 96, 96), 2540);
  EXPECT_EQ(himetric(s, 48, 96), 1270);
  EXPECT_EQ(himetric(s, 1, 300), 8);
  VoleServiceFree(s);
}

} // namespace
