// The Bitmap's exchange: the drag-and-drop formats it describes and the
// drops it takes or refuses (a table of formats, data and modes), the
// requests answered only in design or edit mode, the clipboard kinds it
// offers by state, and the picture carried as GDI handles (the save and
// load slots' mode 2) with a short stream refused.
#include "fmbitmap.h"
#include "fmclipboard.h"
#include "formfield.h"
#include "formtest.h"

#include <cvtest/dib.h>
#include <win/le.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives a Bitmap through its class slots, mostly called directly with hand-set state, and judges
// the answers by return code, picture size and colour. The fixture puts one fresh Bitmap into a
// new document. Tests then set the document's mode flags or the object's own flags, call the
// exchange, clipboard, save or load slot, and look at what became of the picture. Pictures are
// told apart by their red value and width. Global blocks, GDI handles and the clipboard are shared
// with the system, so the tests that create or fill them also release them.
std::vector<uint8_t> makeDib(int w, int h, uint8_t red) {
  return cvtest::makeDib24(w, h, [red](int, int, uint8_t *p) { p[2] = red; });
}

// The bytes are copied while the movable block is locked, and the handle comes back unlocked. The
// caller owns it and must call GlobalFree.
HGLOBAL blockOf(const std::vector<uint8_t> &bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

class BitmapExchange : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    b_ = make();
  }
  // Inserts the object into the document before giving it a square of 1440 twips. The checks are
  // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value. Two
  // tests call this again for a second, still empty Bitmap.
  FORMBITMAP *make() {
    FORMBITMAP *b = BMbitmap(FMCREATEOBJECTOFCLASS(doc_, &BitmapClass));
    auto insert = Rs2Slot<RS2_INSERTCHILD>(doc_->head.cls, FO_insertChild);
    EXPECT_TRUE(insert && insert(doc_, b, 1, nullptr, 0) == 0);
    RS2RECT r{0, 0, 1440, 1440};
    Rs2SetObjectRect(b, &r);
    return b;
  }
  // What the two pointers mean depends on the request: FOX_DESCRIBEFORMAT takes a format index in
  // argument and fills record, while FOX_DROP reads its data from record.
  uint32_t exchange(uint16_t request, void *argument = nullptr, void *record = nullptr) {
    auto slot = Rs2Slot<FO_EXCHANGE>(&BitmapClass, FO_exchange);
    return slot(b_, request, argument, record);
  }
  // Writes straight into the picture field, so the content flag must be set by hand as well. A
  // failed ASSERT here leaves only this helper, not the calling test.
  void givePicture(uint8_t red) {
    auto dib = makeDib(4, 3, red);
    ASSERT_EQ(SrvBitmapSetDIB(&b_->picture, dib.data(), dib.size()), 0);
    b_->obj.foFlags |= BMF_HASCONTENT;
  }
  // The pixel is 0x00RRGGBB, so the shift leaves red alone: 0x00C80000 gives 200.
  uint32_t redAt00() const { return SrvBitmapPixel(&b_->picture, 0, 0) >> 16; }
  FORMMGR *doc_ = nullptr;
  FORMBITMAP *b_ = nullptr;
};

TEST_F(BitmapExchange, DescribesItsTwoDropFormats) {
  struct Case {
    uint16_t n;
    uint32_t answer;
    uint16_t format;
    const char *name, *result;
    uint16_t medium;
  } cases[] = {{0, 1, CF_DIB, "Dib", "dib", FOXM_GLOBAL},
               {1, 1, CF_BITMAP, "Bitmap", "bitmap", FOXM_GDI},
               {2, 0, 0, "", "", 0}};
  EXPECT_EQ(exchange(FOX_FORMATCOUNT), 2u);
  for (const Case &c : cases) {
    // Zeroed for each index, so index 2, one past the last format, must leave the record empty as
    // well as answer 0.
    FOXFORMAT f{};
    EXPECT_EQ(exchange(FOX_DESCRIBEFORMAT, reinterpret_cast<void *>(uintptr_t(c.n)), &f), c.answer) << c.n;
    EXPECT_EQ(f.format, c.format) << c.n;
    EXPECT_STREQ(f.name, c.name) << c.n;
    EXPECT_STREQ(f.resultName, c.result) << c.n;
    EXPECT_EQ(f.medium, c.medium) << c.n;
    EXPECT_EQ(f.last, 0) << c.n;
  }
}

// Drops by format, data and mode: what is taken replaces the picture,
// what is refused leaves the old one (red 10) as it was.
TEST_F(BitmapExchange, DropsAreTakenOrRefused) {
  enum Data { GOODDIB, SHORTDIB, DEVICEBITMAP, NOHANDLE };
  // DATA and EDIT both switch design mode off; only EDIT also sets RF_EDITMODE.
  enum Mode { DESIGN, DATA, EDIT };
  struct Case {
    const char *what;
    Mode mode;
    uint16_t where, format;
    Data data;
    uint32_t taken;
  } cases[] = {
      {"a DIB in design mode", DESIGN, FOXW_DROPPED, CF_DIB, GOODDIB, 1},
      {"a device bitmap", DESIGN, FOXW_DROPPED, CF_BITMAP, DEVICEBITMAP, 1},
      {"a DIB in edit mode", EDIT, FOXW_DROPPED, CF_DIB, GOODDIB, 1},
      {"a DIB in data mode outside edit mode", DATA, FOXW_DROPPED, CF_DIB, GOODDIB, 0},
      {"text", DESIGN, FOXW_DROPPED, CF_TEXT, GOODDIB, 0},
      {"a DIB that claims more rows than it brings", DESIGN, FOXW_DROPPED, CF_DIB, SHORTDIB, 0},
      {"a device bitmap that is none", DESIGN, FOXW_DROPPED, CF_BITMAP, NOHANDLE, 0},
      {"an interface instead of data", DESIGN, FOXW_INTERFACE, CF_DIB, GOODDIB, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // An accepted drop replaces the picture, so each case starts again from 4 x 3 pixels with red
    // 10.
    givePicture(10);
    doc_->docFlags = c.mode == DESIGN ? uint16_t(doc_->docFlags | DF_DESIGNMODE)
                                      : uint16_t(doc_->docFlags & ~DF_DESIGNMODE);
    doc_->runFlags = c.mode == EDIT ? RF_EDITMODE : 0;
    auto dib = makeDib(6, 5, 200);
    // A row of 6 pixels takes 18 bytes, padded to 20. Cutting 10 bytes removes half of the last
    // row while the header still claims 5 rows.
    if (c.data == SHORTDIB) dib.resize(dib.size() - 10);
    HGLOBAL block = blockOf(dib);
    SRVBITMAP source;
    SrvBitmapInit(&source);
    // The device bitmap is made from an uncut copy, because the shortened DIB would fail the
    // ASSERT below before the drop is tried.
    auto full = makeDib(6, 5, 200);
    ASSERT_EQ(SrvBitmapSetDIB(&source, full.data(), full.size()), 0);
    HBITMAP ddb = nullptr;
    HPALETTE palette = nullptr;
    ASSERT_EQ(SrvBitmapDuplicate(&source, &ddb, &palette), 0);
    uintptr_t data = c.data == DEVICEBITMAP ? reinterpret_cast<uintptr_t>(ddb)
                     : c.data == NOHANDLE   ? uintptr_t(0x7777)
                                            : reinterpret_cast<uintptr_t>(block);
    FOXDROPINFO info{};
    info.where = c.where;
    info.data = data;
    info.format = c.format;
    EXPECT_EQ(exchange(FOX_DROP, nullptr, &info), c.taken);
    // Width and red together show which picture is there: 6 and 200 after a taken drop, 4 and 10
    // after a refused one.
    EXPECT_EQ(b_->picture.width, c.taken ? 6 : 4);
    EXPECT_EQ(redAt00(), c.taken ? 200u : 10u);
    EXPECT_TRUE(b_->obj.foFlags & BMF_HASCONTENT);
    // The test keeps ownership of the dropped data in both outcomes, so a taken drop must not hold
    // on to the block or the device bitmap.
    GlobalFree(block);
    DeleteObject(ddb);
    if (palette) DeleteObject(palette);
    SrvBitmapClear(&source);
  }
}

TEST_F(BitmapExchange, RequestsAreAnsweredOnlyInDesignOrEditMode) {
  struct Case {
    bool design;
    uint16_t runFlags;
    uint32_t count;
  } cases[] = {{true, 0, 2}, {false, 0, 0}, {false, RF_EDITMODE, 2}};
  for (const Case &c : cases) {
    doc_->docFlags =
        c.design ? uint16_t(doc_->docFlags | DF_DESIGNMODE) : uint16_t(doc_->docFlags & ~DF_DESIGNMODE);
    doc_->runFlags = c.runFlags;
    EXPECT_EQ(exchange(FOX_FORMATCOUNT), c.count) << c.design << " " << c.runFlags;
  }
  // The last case left design mode off, so it is switched on again before the remaining requests.
  doc_->docFlags |= DF_DESIGNMODE;
  // Requests of the OLE object are not the Bitmap's.
  for (uint16_t r : {FOX_CANPASTEOLE, FOX_PASTEOLE, FOX_MAYINSERTOLE, FOX_ISINPLACE, FOX_ISLINKED})
    EXPECT_EQ(exchange(r), 0u) << r;
  POINT at{48, 48};
  EXPECT_EQ(exchange(FOX_DRAGFEEDBACK, nullptr, &at), 1u);
}

TEST_F(BitmapExchange, OffersClipboardKindsByItsState) {
  // The kinds are compared in order, so {2, 1} does not match {1, 2}. Operation 0 is cut, 1 is
  // copy and 2 is paste.
  struct Case {
    const char *what;
    uint16_t operation, selFlags, foFlags;
    bool picture;
    std::vector<uint16_t> kinds;
  } cases[] = {
      {"copy of a picture", 1, 0, 0, true, {2}},
      {"cut of a picture", 0, 0, 0, true, {2}},
      {"copy without picture", 1, 0, 0, false, {}},
      {"paste into the object being edited", 2, SEL_CURRENT, 0, false, {2}},
      {"paste into a field's value object", 2, SEL_VALUEOBJECT, 0, true, {2}},
      {"paste into an edited container", 2, SEL_CURRENT, FOF_CONTAINER, false, {2, 1}},
      {"paste into a container not edited", 2, 0, FOF_CONTAINER, false, {1}},
      {"paste into a plain picture", 2, 0, 0, true, {}},
  };
  auto slot = Rs2Slot<FO_CLIPBOARD>(&BitmapClass, FO_clipboard);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SrvBitmapClear(&b_->picture);
    if (c.picture) givePicture(10);
    b_->obj.selFlags = c.selFlags;
    // Only the container bit is replaced. BMF_HASCONTENT, once set by givePicture, is not reset
    // here, so the copy without picture must go by the picture itself.
    b_->obj.foFlags = uint16_t((b_->obj.foFlags & ~FOF_CONTAINER) | c.foFlags);
    uint16_t list[13];
    // The filler is not zero, so the slot has to write the terminating 0 itself; otherwise the
    // loop below would collect 0xEEEE as a kind.
    std::fill(std::begin(list), std::end(list), 0xEEEE);
    EXPECT_EQ(slot(b_, list, c.operation), 0);
    std::vector<uint16_t> got;
    for (int i = 0; i < 13 && list[i]; ++i) got.push_back(list[i]);
    EXPECT_EQ(got, c.kinds);
  }
}

TEST_F(BitmapExchange, ThePictureTravelsAsHandles) {
  givePicture(90);
  auto save = Rs2Slot<RS2_SAVE>(&BitmapClass, FO_save);
  auto load = Rs2Slot<RS2_LOAD>(&BitmapClass, FO_load);
  formtest::Bytes handles =
      formtest::written([&](SRVSTREAM *s) { EXPECT_EQ(save(b_, s, BM_HANDLEMODE), 0); });
  // Exactly two handles are written, the bitmap first and then the palette, which may be null.
  ASSERT_EQ(handles.size(), 2 * sizeof(uintptr_t));
  FORMBITMAP *other = make();
  SRVSTREAM *in = nullptr;
  SrvStreamOpenMemory(&in, handles.data(), handles.size(), SRVSTREAM_READ);
  EXPECT_EQ(load(other, in, BM_HANDLEMODE), 0);
  SrvStreamClose(in);
  EXPECT_EQ(other->picture.width, 4);
  // Column 3, row 2 is the far corner of the 4 x 3 picture, so the whole picture must have
  // arrived.
  EXPECT_EQ(SrvBitmapPixel(&other->picture, 3, 2) >> 16, 90u);
  EXPECT_TRUE(other->obj.foFlags & BMF_HASCONTENT);
  // The handles are the reader's.
  uintptr_t h[2];
  // Copied out with memcpy because a byte buffer need not be aligned for uintptr_t.
  std::memcpy(h, handles.data(), sizeof h);
  DeleteObject(reinterpret_cast<HBITMAP>(h[0]));
  if (h[1]) DeleteObject(reinterpret_cast<HPALETTE>(h[1]));
  // A stream shorter than two handles is refused; the picture stays.
  SrvStreamOpenMemory(&in, handles.data(), sizeof(uintptr_t), SRVSTREAM_READ);
  EXPECT_EQ(load(other, in, BM_HANDLEMODE), FMERR_READ);
  SrvStreamClose(in);
  EXPECT_EQ(other->picture.width, 4);
  // Without picture there are no handles to give.
  SrvBitmapClear(&b_->picture);
  formtest::written([&](SRVSTREAM *s) { EXPECT_EQ(save(b_, s, BM_HANDLEMODE), FMERR_NOCOPY); });
}

// The document's cut, copy and paste carry a picture as a device bitmap:
// copied from one Bitmap, pasted into another that is being edited.
TEST_F(BitmapExchange, TheDocumentsClipboardCarriesThePicture) {
  givePicture(150);
  ASSERT_EQ(FMcopyToClipboard(doc_, b_), 0);
  EXPECT_TRUE(SrvClipboardHasBitmap());
  FORMBITMAP *other = make();
  // Without SEL_CURRENT a plain Bitmap offers no kind for pasting, as the last row of the table
  // above shows.
  other->obj.selFlags |= SEL_CURRENT;
  ASSERT_EQ(FMpasteFromClipboard(doc_, other), 0);
  EXPECT_EQ(other->picture.width, 4);
  EXPECT_EQ(SrvBitmapPixel(&other->picture, 0, 0) >> 16, 150u);
  // The clipboard outlives the test, so the picture is removed before another test can find it.
  if (OpenClipboard(nullptr)) EmptyClipboard(), CloseClipboard();
}

} // namespace
