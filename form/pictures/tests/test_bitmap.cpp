// The Bitmap object: its stored record of every version (a table of
// records), the old device-bitmap record checked against its length, the
// value it takes from a graphic field, its zoom, drawing in a document,
// and the module cursor kept while any Bitmap still uses it.
#include "fmbitmap.h"
#include "fmneighbours.h"
#include "fmdesign.h"
#include "formtest.h"

#include <rs2value.h>
#include <cvtest/dib.h>
#include <win/le.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Blue follows the column and green the row, so a shifted or mirrored drawing shows up in a single
// pixel: column 1, row 1 holds blue 10, green 40, red 200. Green wraps past 255 from row 7 on (280
// becomes 24); the tests here stay at four rows or fewer.
std::vector<uint8_t> makeDib(int w, int h) {
  return cvtest::makeDib24(w, h, [](int x, int y, uint8_t *p) {
    p[0] = uint8_t(10 * x), p[1] = uint8_t(40 * y), p[2] = 200; // blue, green, red
  });
}

using Bytes = std::vector<uint8_t>;
// Low byte first, as the records store numbers: 250 becomes FA 00.
Bytes le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An old device bitmap of w x h at 24 bits, rows padded to 16 bits.
Bytes oldBitmap(uint16_t w, uint16_t h, uint16_t rowBytes, uint8_t planes, size_t bitsGiven) {
  // The header comes to 14 bytes. bitsGiven is independent of rowBytes times h, so a caller can
  // build a record whose header promises more bytes than follow.
  Bytes head = cat({le16(0), le16(w), le16(h), le16(rowBytes), {planes, 24}, le32(0)});
  head.resize(head.size() + bitsGiven, 0x7F);
  return head;
}

class BitmapObject : public formtest::FormFixture {
 protected:
  // The new object is not yet a child of the document; the tests that call this directly destroy
  // it themselves with Rs2DestroyObject.
  FORMBITMAP *make(FORMMGR *d) { return BMbitmap(FMCREATEOBJECTOFCLASS(d, &BitmapClass)); }
  // One placed in the document.
  FORMBITMAP *place(FORMMGR *d) {
    FORMBITMAP *b = make(d);
    // The insertion goes through the document's own class slot, so the Bitmap gets its place by
    // the same route as any other child.
    auto insert = Rs2Slot<RS2_INSERTCHILD>(d->head.cls, FO_insertChild);
    EXPECT_TRUE(insert && insert(d, b, 1, nullptr, 0) == 0);
    return b;
  }
};

// The rows show how the layout grew. Version 7 starts with the raster operation, 6 with the frame,
// 5 with the picture marker; 4 and older start with a presence word, and 0 there ends the record.
// Versions 1 to 3 carry a word 999 that must not become the zoom, which stays at its default;
// version 1 has it before the marker, 2 and 3 after the picture.
TEST_F(BitmapObject, StoredRecordsOfEveryVersionLoad) {
  auto dib = makeDib(3, 2);
  // Seven bytes: style 2, colour 0x00332211, thickness 30.
  Bytes frame = {2, 0x11, 0x22, 0x33, 0x00, 30, 0};
  // Three pixels at 24 bits need 9 bytes, padded to 10; two rows make the 20 bytes given.
  Bytes old = oldBitmap(3, 2, 10, 1, 20);
  struct Case {
    uint16_t version;
    Bytes record;
    uint16_t code;
    int16_t zoom;
    uint32_t rop;
    int width; // of the picture, 0: none
  } cases[] = {
      {7, cat({le32(0x00660046), frame, le16(0), dib, le16(250)}), 0, 250, 0x00660046, 3},
      {7, cat({le32(0x00660046), frame, le16(0xFFFF), le16(250)}), 0, 250, 0x00660046, 0},
      {7, cat({le32(0x00660046), frame, le16(5), le16(250)}), 0, 250, 0x00660046, 0}, // a marker of its own
      {6, cat({frame, le16(0), dib, le16(50)}), 0, 50, BM_SRCCOPY, 3},
      {5, cat({le16(0), dib, le16(75)}), 0, 75, BM_SRCCOPY, 3},
      {4, cat({le16(1), le16(0), dib, le16(80)}), 0, 80, BM_SRCCOPY, 3},
      {4, cat({le16(0)}), 0, BM_ZOOMDEFAULT, BM_SRCCOPY, 0}, // absent: nothing more
      {3, cat({le16(1), le16(0), dib, le16(999)}), 0, BM_ZOOMDEFAULT, BM_SRCCOPY, 3},
      {2, cat({le16(1), le16(0), old, le16(999)}), 0, BM_ZOOMDEFAULT, BM_SRCCOPY, 3},
      {1, cat({le16(1), le16(999), le16(0), old}), 0, BM_ZOOMDEFAULT, BM_SRCCOPY, 3},
      {7, cat({le32(0), frame, le16(0), Bytes(dib.begin(), dib.end() - 1)}), FMERR_READ, 0, 0, 0},
      {5, cat({le16(0), dib}), FMERR_READ, 0, 0, 0}, // the zoom is missing
  };
  FORMMGR *d = makeDoc();
  for (const Case &c : cases) {
    // A fresh object for each row, so that an expected default comes from creation and not from
    // the record read before.
    FORMBITMAP *b = make(d);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BMreadRecord(b, c.record.data(), c.record.size(), c.version), c.code) << c.version;
    // Zoom and raster operation are compared only after a successful read; the zeros in the
    // failing rows are fillers.
    if (!c.code) {
      EXPECT_EQ(b->zoom, c.zoom) << c.version;
      EXPECT_EQ(b->rop, c.rop) << c.version;
      EXPECT_EQ(SrvBitmapIsEmpty(&b->picture), c.width == 0) << c.version;
      if (c.width) { EXPECT_EQ(b->picture.width, c.width) << c.version; }
    } else {
      EXPECT_TRUE(SrvBitmapIsEmpty(&b->picture)) << c.version << ": nothing half-read";
    }
    Rs2DestroyObject(b);
  }
}

TEST_F(BitmapObject, TheCurrentRecordRoundTrips) {
  FORMMGR *d = makeDoc();
  FORMBITMAP *b = make(d);
  auto dib = makeDib(5, 4);
  ASSERT_EQ(SrvBitmapSetDIB(&b->picture, dib.data(), dib.size()), 0);
  // Zoom and raster operation differ from the defaults of a new object, so a field lost on writing
  // or reading cannot pass by chance.
  b->zoom = 150;
  b->rop = 0x008800C6;
  b->frame = FRAMEVALUE{1, 0x00123456, 45};
  SRVSTREAM *s = nullptr;
  SrvStreamOpenMemory(&s, nullptr, 0, SRVSTREAM_WRITE);
  ASSERT_EQ(BMwriteRecord(b, s), 0);
  // The bytes are fetched from the stream without a copy being made here, so the stream is closed
  // only after the second object has read them.
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(s, &data, &size);
  FORMBITMAP *c = make(d);
  // The record's content follows its 4-byte header.
  ASSERT_EQ(BMreadRecord(c, static_cast<const uint8_t *>(data) + 4, size - 4, BM_VERSION), 0);
  SrvStreamClose(s);
  EXPECT_EQ(c->zoom, 150);
  EXPECT_EQ(c->rop, 0x008800C6u);
  EXPECT_EQ(c->frame.colour, 0x00123456u);
  EXPECT_EQ(c->frame.thickness, 45);
  EXPECT_EQ(Bytes(c->picture.dib, c->picture.dib + c->picture.dibSize), dib);
  Rs2DestroyObject(b);
  Rs2DestroyObject(c);
}

TEST_F(BitmapObject, OldDeviceBitmapsAreCheckedAgainstTheirLength) {
  // Each refused row breaks one rule. Rows of 8 bytes are too short for 3 pixels (9 bytes),
  // although all 16 promised bytes are there; two planes come with their full 2 x 10 x 2 = 40
  // bytes; height 65535 promises 655350 bytes where 20 follow; the last is shorter than the
  // 14-byte header.
  struct Case {
    const char *what;
    Bytes record;
    uint16_t code;
  } cases[] = {
      {"whole", oldBitmap(3, 2, 10, 1, 20), 0},
      {"bits one byte short", oldBitmap(3, 2, 10, 1, 19), FMERR_READ},
      {"rows shorter than the width needs", oldBitmap(3, 2, 8, 1, 16), FMERR_READ},
      {"two planes", oldBitmap(3, 2, 10, 2, 40), FMERR_READ},
      {"height 65535", oldBitmap(3, 65535, 10, 1, 20), FMERR_READ},
      {"header only", Bytes(10, 0), FMERR_READ},
  };
  for (const Case &c : cases) {
    SRVBITMAP p;
    SrvBitmapInit(&p);
    size_t used = 0;
    EXPECT_EQ(BMreadOldBitmap(c.record.data(), c.record.size(), &used, &p), c.code) << c.what;
    // A good record is consumed to its end, here 14 + 20 = 34 bytes; a reader of a larger record
    // needs this count to find what follows the bitmap.
    if (!c.code) { EXPECT_EQ(used, c.record.size()) << c.what; }
    EXPECT_EQ(SrvBitmapIsEmpty(&p), c.code != 0) << c.what;
    SrvBitmapClear(&p);
  }
}

TEST_F(BitmapObject, ValueZoomAndDrawing) {
  FORMMGR *d = makeDoc();
  FORMBITMAP *b = place(d);
  auto dib = makeDib(4, 2);
  VALUEREC v;
  Rs2InitValue(&v);
  ASSERT_EQ(Rs2SetBlobValue(&v, RS2VT_GRAPHIC, dib.data(), uint32_t(dib.size())), 0);
  // Called through the class slots, as for any object, so the test also covers the slot entries
  // themselves.
  auto set = Rs2Slot<RS2_SETPROP>(&BitmapClass, FO_setProperty);
  auto get = Rs2Slot<RS2_GETPROP>(&BitmapClass, FO_getProperty);
  ASSERT_EQ(set(b, BMP_VALUE, 0, &v), 0);
  EXPECT_TRUE(b->obj.foFlags & BMF_HASCONTENT);
  VALUEREC back;
  ASSERT_EQ(get(b, BMP_VALUE, 0, &back), 0);
  EXPECT_EQ(Bytes(back.data.blob->bytes, back.data.blob->bytes + back.data.blob->size), dib);
  Rs2FreeValue(&back);
  // A blank value empties the picture.
  VALUEREC blank;
  // Blank is told by the flag alone; no block is attached to this value.
  Rs2InitValue(&blank);
  blank.type = RS2VT_GRAPHIC;
  blank.flags = RS2VF_BLANK;
  EXPECT_EQ(BMsetFromValue(&b->obj, &blank), 0);
  EXPECT_TRUE(SrvBitmapIsEmpty(&b->picture));
  EXPECT_FALSE(b->obj.foFlags & BMF_HASCONTENT);
  // A block that is no DIB is refused and changes nothing.
  VALUEREC bad;
  Rs2InitValue(&bad);
  Rs2SetBlobValue(&bad, RS2VT_GRAPHIC, "xyz", 3);
  EXPECT_EQ(BMsetFromValue(&b->obj, &bad), SRVERR_BADPICTURE);
  Rs2FreeValue(&bad);
  Rs2FreeValue(&v);

  // Zoom: setting it resets the scroll; fit makes the picture fill the frame.
  SrvBitmapSetDIB(&b->picture, dib.data(), dib.size());
  // Without a frame the inner size equals the object's size, so the rectangle below, three times
  // the 4 x 2 picture each way, must give a fitted zoom of exactly 300.
  b->frame = FRAMEVALUE{FS_NONE, FM_NOCOLOUR, 0};
  RS2RECT r{0, 0, 4 * BM_TWIPS_PER_PIXEL * 3, 2 * BM_TWIPS_PER_PIXEL * 3};
  Rs2SetObjectRect(b, &r);
  b->scrollX = 30;
  int16_t zoom = 200;
  ASSERT_EQ(set(b, BMP_ZOOM, 0, &zoom), 0);
  EXPECT_EQ(b->scrollX, 0);
  EXPECT_EQ(b->obj.head.extentW, 4 * BM_TWIPS_PER_PIXEL * 2);
  EXPECT_EQ(b->obj.head.width, 4 * BM_TWIPS_PER_PIXEL * 2) << "in design the frame fits the picture";
  // The zoom of 200 has just shrunk the object to the picture, so the large rectangle must be set
  // again before fitting is tried.
  Rs2SetObjectRect(b, &r);
  zoom = BM_ZOOMFIT;
  ASSERT_EQ(set(b, BMP_ZOOM, 0, &zoom), 0);
  EXPECT_EQ(b->fitZoom, 300);
  EXPECT_EQ(b->obj.head.extentW, r.right);
  zoom = 0;
  EXPECT_EQ(set(b, BMP_ZOOM, 0, &zoom), FMERR_BADVALUE);

  // Drawn into the document's DC at 100 %: the picture's pixels at its place.
  zoom = 100;
  set(b, BMP_ZOOM, 0, &zoom);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(200, 200, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(mem, target);
  RECT all{0, 0, 200, 200};
  // White differs from every colour makeDib produces, since its red is always 200; a pixel that
  // was never drawn therefore fails the comparison.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The document borrows the memory DC: handle, nesting count and mapping are set by hand before
  // the draw slot runs, and count and handle are put back before the DC is deleted.
  d->dc = reinterpret_cast<uintptr_t>(mem);
  ++d->dcNesting;
  Rs2SetDeviceMapping(d, d->dc, FMdeviceScale(d));
  ASSERT_EQ(Rs2Slot<uint16_t (*)(void *, const RS2RECT *)>(&BitmapClass, FO_draw)(b, nullptr), 0);
  int32_t at[2] = {0, 0}, dev[2];
  Rs2FormToDevice(d, dev, at, 1);
  // The picture pixel has red in the high byte, while a COLORREF has it in the low one, so the
  // channels are swapped: 0x00C8280A is compared as 0x000A28C8.
  uint32_t c = SrvBitmapPixel(&b->picture, 1, 1); // one device pixel in: picture pixel (1, 1) at 100 %
  EXPECT_EQ(GetPixel(mem, dev[0] + 1, dev[1] + 1) & 0xFFFFFF, RGB(c >> 16 & 255, c >> 8 & 255, c & 255));
  --d->dcNesting;
  d->dc = 0;
  // A bitmap cannot be deleted while it is selected into a DC, so the former one goes back in
  // first.
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteDC(mem);
}

TEST_F(BitmapObject, TheModuleCursorStaysWhileAnotherObjectUsesIt) {
  FORMMGR *d = makeDoc();
  // Users are counted for the whole module, so the test compares with the count found at the start
  // and does not assume zero.
  int before = BMcursorUsers();
  FORMBITMAP *a = make(d), *b = make(d);
  EXPECT_EQ(BMcursorUsers(), before + 2);
  // The cursor is loaded on first need; without this call there might be none whose survival could
  // be checked below.
  ASSERT_NE(BMmoduleCursor(), 0u);
  Rs2DestroyObject(a);
  EXPECT_EQ(BMcursorUsers(), before + 1);
  EXPECT_TRUE(BMcursorLoaded()) << "b still uses the cursor: it is not destroyed";
  Rs2DestroyObject(b);
  EXPECT_EQ(BMcursorUsers(), before);
  EXPECT_EQ(BMcursorLoaded(), before > 0);
}

} // namespace
