// The OLE object on a form: embedding files of each kind, drawing them,
// storing and reading its record in every version, the faults a damaged
// record or an unreachable part meet, paste and link updates, and the
// formats it offers in drag and drop.
#include "fmole.h"

#include "fmerrors.h"
#include "painttest.h"

#include <cvtest/files.h>
#include <olestorage.h>
#include <srv.h>
#include <srvbitmap.h>
#include <win/le.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs OLE objects on a form through embedding, storing, reading back, drawing, pasting and link
// updates, on a 120 x 120 pixel surface. Each test gets its own OLE service, which the session,
// the document's container and the sites all lean on. A typical path embeds a file, takes the
// record's bytes with stored(), reads them into a second object and checks its pixels or storage.
// Containers have to go before the service they were made with, so a test that swaps or removes
// the service calls dropContainer() first.
class OleObjects : public formtest::PaintFixture {
 protected:
  OleObjects() : PaintFixture(120, 120) {}
  void SetUp() override {
    PaintFixture::SetUp();
    service_ = VoleServiceNew();
    session_->oleService = service_;
  }
  // The base class goes first so that what the document still holds is released before the parts
  // are counted, and the service must still exist for that count. Storages are counted last, once
  // the service can no longer hold one.
  void TearDown() override {
    PaintFixture::TearDown();
    EXPECT_EQ(VoleLiveObjects(service_), 0) << "every part and container released";
    VoleServiceFree(service_);
    EXPECT_EQ(VoleStorageLive(), 0) << "every storage freed";
  }
  // An OLE object of 100 x 100 pixels at the document's top-left corner.
  FORMOLE *object() { return FormOLE_of(add(doc_, &OLEClass, 0, 0, 1500, 1500)); }
  // A 2 x 2 picture file: red, green / blue, white.
  std::string pictureFile() {
    SRVBITMAP *b = nullptr;
    SrvBitmapNew(&b);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(2, 2, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 1, 0, RGB(0, 255, 0));
    SetPixel(dc, 0, 1, RGB(0, 0, 255));
    SetPixel(dc, 1, 1, RGB(255, 255, 255));
    // The bitmap has to leave the device context before its bits are read and before it is
    // deleted; GDI does not allow either reliably while it is selected.
    SelectObject(dc, old);
    SrvBitmapFromDDB(b, bm, nullptr);
    DeleteObject(bm);
    DeleteDC(dc);
    std::string path = dir_.file("bild.png");
    EXPECT_EQ(SrvBitmapSaveFile(b, path.c_str()), 0);
    SrvBitmapFree(b);
    return path;
  }
  // Goes through the class's draw slot, not a direct call, so the tests also cover the slot's
  // entry. The cast has to match the slot's real signature, since the compiler cannot check it.
  static void draw(FORMOLE *o) {
    Rs2Slot<uint16_t (*)(void *, const RS2RECT *)>(&OLEClass, FO_draw)(o, nullptr);
  }
  // Sets the zoom through the property slot, which takes the address of a 16-bit value. A failed
  // ASSERT here leaves only this helper; the calling test goes on.
  static void fit(FORMOLE *o) {
    int16_t zoom = OLE_ZOOMFIT;
    ASSERT_EQ(Rs2Slot<RS2_SETPROP>(&OLEClass, FO_setProperty)(o, OLEP_ZOOM, 0, &zoom), 0);
  }
  // The object's stored part (the record's data, without its header).
  static Bytes stored(FORMOLE *o) {
    SRVSTREAM *st = nullptr;
    EXPECT_EQ(SrvStreamOpenMemory(&st, nullptr, 0, SRVSTREAM_WRITE), 0);
    EXPECT_EQ(FormOLE_writeRecord(o, st), 0);
    const void *data = nullptr;
    size_t size = 0;
    SrvStreamMemoryData(st, &data, &size);
    const auto *p = static_cast<const uint8_t *>(data);
    // Skips the 4 header bytes, because FormOLE_readRecord expects the data that follows them. The
    // copy is made before the stream is closed, as the pointer refers to the stream's own memory.
    Bytes b(p + 4, p + size);
    SrvStreamClose(st);
    return b;
  }
  // Releases the document's container (made on demand with the service).
  void dropContainer() {
    if (doc_->oleContainer) FormOLE_destroyContainer(doc_->oleContainer);
    // Cleared so that the next request makes a new container with the session's service at that
    // time, instead of using the destroyed one.
    doc_->oleContainer = nullptr;
  }
  VOLESERVICE *service_ = nullptr;
  cvtest::TempDir dir_{"cvole"};
};

TEST_F(OleObjects, EmbeddedPictureIsStoredReadAgainAndDrawn) {
  FORMOLE *o = object();
  ASSERT_EQ(FormOLE_insertFile(o, pictureFile().c_str(), 0), 1);
  fit(o);
  Bytes record = stored(o);
  Rs2DestroyObject(o);
  // As another process would: a new library, no storage of the old one.
  dropContainer();
  VoleServiceFree(service_);
  EXPECT_EQ(VoleStorageLive(), 0);
  // Both pointers are set: the session's for the objects made from here on, the fixture's so that
  // TearDown counts and frees the new service.
  session_->oleService = service_ = VoleServiceNew();

  FORMOLE *back = object();
  ASSERT_EQ(FormOLE_readRecord(back, record.data(), record.size(), OLE_VERSION), 0);
  EXPECT_EQ(back->zoom, OLE_ZOOMFIT);
  EXPECT_EQ(back->site, nullptr) << "a loaded object makes no site before it is needed";
  draw(back);
  ASSERT_NE(back->site, nullptr);
  // The fitted picture stretches 2 x 2 pixels over 100 x 100, so each source pixel covers 50 x 50.
  // The four points are the middles of those quarters, away from the blended or framed edges.
  EXPECT_EQ(at(25, 25), RGB(255, 0, 0));
  EXPECT_EQ(at(75, 25), RGB(0, 255, 0));
  EXPECT_EQ(at(25, 75), RGB(0, 0, 255));
  EXPECT_EQ(at(75, 75), RGB(255, 255, 255));
}

TEST_F(OleObjects, TextAndPackageObjectsKeepTheirKind) {
  struct Case {
    const char *file;
    // A std::string and not a char pointer, since the package's three bytes contain a zero that
    // would end a C string early.
    std::string contents;
    const char *name;
  } cases[] = {{"notiz.txt", "Erste Zeile\nZweite Zeile\n", "Text"},
               {"daten.bin", std::string("\x01\x00\x02", 3), "Paket"}};
  for (const auto &c : cases) {
    std::string path = dir_.file(c.file);
    cvtest::spit(path, c.contents);
    FORMOLE *o = object();
    ASSERT_EQ(FormOLE_insertFile(o, path.c_str(), 0), 1) << c.file;
    Bytes record = stored(o);
    Rs2DestroyObject(o);
    // With the source file gone, what is drawn below can come only from the record.
    std::remove(path.c_str());
    FORMOLE *back = object();
    ASSERT_EQ(FormOLE_readRecord(back, record.data(), record.size(), OLE_VERSION), 0) << c.file;
    paint(RGB(255, 255, 255));
    draw(back);
    ASSERT_NE(back->site, nullptr) << c.file;
    EXPECT_STREQ(back->site->name, c.name);
    EXPECT_EQ(back->site->verbCount, 2);
    // One pure black pixel is enough: the surface was painted white just before, so it must come
    // from the object's text.
    bool drawn = false;
    for (COLORREF px : pixels()) drawn |= px == RGB(0, 0, 0);
    EXPECT_TRUE(drawn) << c.file << " shows its text";
    Rs2DestroyObject(back);
  }
}

// The stored part of every version, from a storage of the sample.
TEST_F(OleObjects, RecordVersionsAreRead) {
  uint32_t s = VoleStorageNew();
  VoleStoragePut(s, VOLETAG_NAME, "x", 1);
  Bytes storage;
  VoleStorageBytes(s, storage);
  VoleStorageFree(s);
  Bytes rec;
  // The storage is preceded by its length as 32 bits, low byte first; every version below ends
  // with this pair.
  CvAppendLe32(rec, uint32_t(storage.size()));
  rec.insert(rec.end(), storage.begin(), storage.end());
  Bytes frame = {3, 1, 2, 3, 0, 30, 0}; // style 3, colour, 30 twips
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const auto &p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  // Version 5 is the frame (7 bytes), the zoom as 16 bits and the storage; {150, 0} reads as 150.
  // Version 4 has two more bytes in front, version 2 has no frame and so gives style 0. Version 1
  // starts with a 16-bit switch, where 1 becomes OLE_ZOOMFIT and 0 becomes 100, followed by four
  // bytes that affect neither checked value. Version 9 here carries the storage alone and gets
  // zoom 100 and style 0.
  struct Case {
    uint16_t version;
    Bytes data;
    int16_t zoom;
    uint8_t style;
  } cases[] = {
      {5, cat({frame, {150, 0}, rec}), 150, 3},
      {4, cat({{9, 9}, frame, {150, 0}, rec}), 150, 3},
      {3, cat({frame, {75, 0}, rec}), 75, 3},
      {2, cat({{75, 0}, rec}), 75, 0},
      {1, cat({{1, 0}, {0, 0, 0, 0}, rec}), OLE_ZOOMFIT, 0},
      {1, cat({{0, 0}, {0, 0, 0, 0}, rec}), 100, 0},
      {9, rec, 100, 0},
  };
  for (const auto &c : cases) {
    FORMOLE *o = object();
    ASSERT_EQ(FormOLE_readRecord(o, c.data.data(), c.data.size(), c.version), 0) << "version " << c.version;
    EXPECT_EQ(o->zoom, c.zoom) << "version " << c.version;
    EXPECT_EQ(o->frame.style, c.style) << "version " << c.version;
    ASSERT_NE(o->storage, nullptr) << "version " << c.version;
    EXPECT_EQ(Bytes(o->storage->bytes, o->storage->bytes + o->storage->size), storage);
    Rs2DestroyObject(o);
  }
}

TEST_F(OleObjects, DamagedRecordsAreReportedAndLeaveTheObject) {
  FORMOLE *o = object();
  ASSERT_EQ(FormOLE_insertFile(o, pictureFile().c_str(), 0), 1);
  Bytes good = stored(o);
  // Puts the live part into o->storage, so that there are bytes to compare after each failed read.
  FormOLE_storeSite(o);
  ASSERT_NE(o->storage, nullptr);
  // A copy, because a read that wrongly replaced the storage would also change or free the bytes
  // compared against.
  Bytes kept(o->storage->bytes, o->storage->bytes + o->storage->size);
  // The cuts follow from the layout: the frame takes bytes 0 to 6, the zoom 7 and 8, the length 9
  // to 12, and the storage starts at 13. Five bytes end inside the frame, ten leave one byte of
  // the length, and dropping the last byte makes the length larger than what remains.
  struct Case {
    const char *what;
    Bytes data;
  } cases[] = {
      {"frame cut", Bytes(good.begin(), good.begin() + 5)},
      {"no storage length", Bytes(good.begin(), good.begin() + 10)},
      {"storage cut", Bytes(good.begin(), good.end() - 1)},
      {"storage damaged",
       [&] {
         Bytes b = good;
         b[13] ^= 0xFF; // inside the storage's signature
         return b;
       }()},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FormOLE_readRecord(o, c.data.data(), c.data.size(), OLE_VERSION), FMERR_READ) << c.what;
    ASSERT_NE(o->storage, nullptr) << c.what;
    EXPECT_EQ(Bytes(o->storage->bytes, o->storage->bytes + o->storage->size), kept) << c.what;
  }
}

TEST_F(OleObjects, AnObjectWhosePartIsOutOfReachKeepsItsStorage) {
  FORMOLE *o = object();
  ASSERT_EQ(FormOLE_insertFile(o, pictureFile().c_str(), 0), 1);
  Bytes record = stored(o);
  Rs2DestroyObject(o);
  // The library is gone: no site can be made.
  dropContainer();
  session_->oleService = nullptr;
  FORMOLE *back = object();
  ASSERT_EQ(FormOLE_readRecord(back, record.data(), record.size(), OLE_VERSION), 0);
  // Drawing asks for a site and gets none; the attempt must not cost the object its unread
  // storage, which the next store writes out again.
  draw(back);
  EXPECT_EQ(back->site, nullptr);
  EXPECT_EQ(stored(back), record) << "stored as it came, never as an empty record";
  Rs2DestroyObject(back);
  // Put back so that the fixture's teardown finds the session as SetUp left it.
  session_->oleService = service_;
}

TEST_F(OleObjects, FailedPasteKeepsThePartAndPostsItsError) {
  FORMOLE *o = object();
  ASSERT_EQ(FormOLE_insertFile(o, pictureFile().c_str(), 0), 1);
  // The address is kept, so the checks below prove that the very same site survives and not a
  // rebuilt one.
  SITECRVNFORM *site = o->site;
  formtest::PostedErrors errors;
  ASSERT_NE(FormOLE_getContainer(doc_), nullptr);
  EXPECT_EQ(FormOLE_paste(o, 0), 0) << "the library's clipboard is empty";
  EXPECT_EQ(o->site, site);
  EXPECT_EQ(errors.codes, (std::vector<uint16_t>{FMERR_OLEPASTE}));
  // A file that cannot be read fails too, and keeps the part.
  VoleClipboardSetFile(service_, dir_.file("missing.png").c_str());
  // The second argument asks for a link, which is why this failure posts a different code from the
  // one above.
  EXPECT_EQ(FormOLE_paste(o, 1), 0);
  EXPECT_EQ(o->site, site);
  EXPECT_EQ(errors.codes.back(), FMERR_OLEPASTELINK);
  // The part copied to the library's clipboard pastes into a second object.
  ASSERT_EQ(SITECRVNFORM::COPY(o->site), 1);
  FORMOLE *other = object();
  EXPECT_EQ(FormOLE_paste(other, 0), 1);
  ASSERT_NE(other->site, nullptr);
  EXPECT_STREQ(other->site->name, "Bild");
}

TEST_F(OleObjects, EmbeddedOffersEmbedSourceFirstLinkedLinkSource) {
  std::string text = dir_.file("a.txt");
  cvtest::spit(text, "x\n");
  struct Case {
    uint16_t link;
    const char *first, *second;
  } cases[] = {{0, OLE_FMT_EMBEDSOURCE, OLE_FMT_LINKSOURCE}, {1, OLE_FMT_LINKSOURCE, OLE_FMT_EMBEDSOURCE}};
  for (const auto &c : cases) {
    FORMOLE *o = object();
    ASSERT_EQ(FormOLE_insertFile(o, text.c_str(), c.link), 1);
    EXPECT_EQ(FormOLE_exchange(o, OLEX_COUNTFMT, 0, nullptr), 2u);
    VOLEFORMAT f{};
    ASSERT_EQ(FormOLE_exchange(o, OLEX_GETFMT, 0, &f), 1u);
    // Registering the same name again returns the same number, so this compares the formats by
    // name.
    EXPECT_EQ(f.format, RegisterClipboardFormat(c.first));
    EXPECT_EQ(f.medium, VOLEMEDIUM_STORAGE);
    ASSERT_EQ(FormOLE_exchange(o, OLEX_GETFMT, 1, &f), 1u);
    EXPECT_EQ(f.format, RegisterClipboardFormat(c.second));
    // Two formats have the indexes 0 and 1; the first index past them answers 0.
    EXPECT_EQ(FormOLE_exchange(o, OLEX_GETFMT, 2, &f), 0u);
    EXPECT_EQ(FormOLE_exchange(o, OLEX_ISLINKED, 0, nullptr), c.link);
    Rs2DestroyObject(o);
  }
}

TEST_F(OleObjects, LinkedFileChangedOnDiskIsUpdated) {
  std::string path = dir_.file("link.txt");
  cvtest::spit(path, "alt\n");
  FORMOLE *o = object();
  ASSERT_EQ(FormOLE_insertFile(o, path.c_str(), 1), 1);
  cvtest::spit(path, "neu\n");
  EXPECT_EQ(FormOLE_updateLink(o), 1);
  RS2VALUEBLOB *saved = SITECRVNFORM::SAVE(o->site);
  ASSERT_NE(saved, nullptr);
  uint32_t s = VoleStorageOpen(saved->bytes, saved->size, nullptr);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(VoleStorageKind(s), VOLESTG_LINKED);
  const auto *contents = VoleStorageGet(s, VOLETAG_CONTENTS);
  ASSERT_NE(contents, nullptr);
  // A linked storage carries a copy of the file's contents too, and the update has replaced "alt"
  // in it.
  EXPECT_EQ(std::string(contents->begin(), contents->end()), "neu\n");
  // The opened storage belongs to the test; left open, it would fail the storage count in
  // TearDown.
  VoleStorageFree(s);
  std::remove(path.c_str());
  EXPECT_EQ(FormOLE_updateLink(o), 0) << "a file gone fails the update";
}

TEST_F(OleObjects, ALiveSiteMovesToAnotherObjectWithoutStoring) {
  FORMOLE *from = object(), *to = object();
  ASSERT_EQ(FormOLE_insertFile(from, pictureFile().c_str(), 0), 1);
  SITECRVNFORM *site = nullptr;
  // Hands the site over through the pointer without saving it; until it is attached again, only
  // this variable holds it.
  FormOLE_detachSite(from, &site);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(from->site, nullptr);
  EXPECT_EQ(site->object, nullptr) << "bound to no object while handed on";
  FormOLE_attachSite(to, &site);
  EXPECT_EQ(site, nullptr) << "the caller's pointer is taken";
  ASSERT_NE(to->site, nullptr);
  EXPECT_EQ(to->site->object, to);
  EXPECT_TRUE(to->obj.selFlags & 0x0040) << "marked as a field value being edited";
}

TEST_F(OleObjects, LinksCanBeEditedWhereTheDocumentHoldsALink) {
  std::string text = dir_.file("a.txt");
  cvtest::spit(text, "x\n");
  FORMOLE *embedded = object(), *linked = object();
  ASSERT_EQ(FormOLE_insertFile(embedded, text.c_str(), 0), 1);
  doc_->activeObject = embedded;
  EXPECT_EQ(FormOLE_canEditLinks(doc_), 0);
  ASSERT_EQ(FormOLE_insertFile(linked, text.c_str(), 1), 1);
  // The embedded object is still the active one, so the answer depends on the whole document and
  // not on the current object.
  EXPECT_EQ(FormOLE_canEditLinks(doc_), 1) << "the library knows of a link in the window";
  doc_->activeObject = linked;
  EXPECT_EQ(FormOLE_canEditLinks(doc_), 1);
  // Empties the journal of the earlier steps, so that the one line counted below comes from the
  // dialog.
  VoleJournalClear(service_);
  FormOLE_editLinks(doc_);
  ASSERT_EQ(VoleJournalCount(service_), 1u);
  EXPECT_STREQ(VoleJournalLine(service_, 0), "dialog links");
  doc_->activeObject = nullptr;
}

TEST_F(OleObjects, WithoutPartDesignShowsItsTextDataModeItsFrameOnly) {
  FORMOLE *o = object();
  for (bool designMode : {true, false}) {
    if (designMode)
      doc_->docFlags |= DF_DESIGNMODE;
    else
      doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
    // Wipes the previous pass; otherwise the text drawn in design mode would still be found in
    // data mode.
    paint(RGB(255, 255, 255));
    draw(o);
    bool text = false;
    // Leaves out the outer 5 pixels on each side of the 100, so that a frame drawn there does not
    // count as text.
    for (int y = 5; y < 95; ++y)
      for (int x = 5; x < 95; ++x) text |= at(x, y) != RGB(255, 255, 255);
    EXPECT_EQ(text, designMode);
  }
}

} // namespace
