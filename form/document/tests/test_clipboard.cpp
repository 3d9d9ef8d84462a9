// The clipboard: the container's writer and reader (one object, several
// objects, a Band's children), the reader against damaged and truncated
// input, whether cut, copy and paste are possible, a cut and paste between
// two documents, and AFTERCLONE's re-linking of copies.
#include "formtest.h"

#include "fmclipboard.h"
#include "fmdesignops.h"
#include "fmpages.h"
#include "tablelink.h"

#include <windows.h>

#include <cstring>

using namespace formtest;

namespace {

// Tests the container reader and writer directly through byte arrays, and the clipboard calls on
// top of them. The clipboard is emptied before each test, since content left by an earlier one
// could decide whether a paste is allowed.
struct Clip : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
  }
  // Gives a document with a page at index 1, where page() looks for it, and with nothing selected:
  // WhatCutCopyAndPasteAllow expects FMERR_NOSELECTION from a fresh one.
  FORMMGR *form() {
    FORMMGR *d = makeDoc();
    FORMPAGEADD(d);
    FOBSELECTALL(d, 0, 0);
    return d;
  }
  static FMPAGE *page(FORMMGR *d) { return FMpageByIndex(d, 1); }
  // Goes through the slot of the object's own class, so it serves boxes and pages alike. Calls add
  // up: selecting two boxes in turn leaves both selected.
  static void sel(void *o) { Rs2Slot<FO_SELECT>(Rs2Head(o)->cls, FO_select)(o, 1); }
  static Bytes container(FORMMGR *d, std::vector<void *> objects) {
    return written([&](SRVSTREAM *st) {
      // A failing ASSERT leaves just this lambda, so the calling test goes on with whatever bytes
      // were written.
      ASSERT_EQ(FMwriteClipContainer(d, st, uint16_t(objects.size()), objects.data()), 0);
    });
  }
  // Returns the reader's code, 0 for success. The object in top is then loose, and the caller must
  // paste or destroy it.
  static uint16_t read(FORMMGR *d, const Bytes &b, void **top) {
    SRVSTREAM *st = nullptr;
    SrvStreamOpenMemory(&st, b.data(), b.size(), SRVSTREAM_READ);
    uint16_t e = FMreadClipContainer(d, st, top);
    SrvStreamClose(st);
    return e;
  }
  // Words are stored low byte first: 3C 00 reads as 60. The caller must make sure that at + 1 lies
  // inside the container.
  static uint16_t word(const Bytes &b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
  // Where the first object record starts: after the class record, the
  // object tree (44 bytes and a name per entry) and the link count.
  static size_t firstObjectRecord(const Bytes &b) {
    // The length word behind a record's tag counts the whole record, its own four bytes included,
    // so adding it to the record's start gives the start of what follows.
    size_t at = CLIP_HEADER_SIZE + word(b, CLIP_HEADER_SIZE + 2);
    uint16_t n = word(b, at);
    at += 2;
    // The name length sits at offset 42 of an entry and the name follows at 44, so an entry with a
    // 7-byte name takes 51 bytes.
    for (uint16_t i = 0; i < n; ++i) at += 44 + word(b, at + 42);
    return at + 2;
  }
};

TEST_F(Clip, OneObjectTravelsAsItIs) {
  FORMMGR *d = form();
  FORMOBJ *box = add(page(d), &BoxClass, 300, 400, 1000, 500);
  setName(box, "Rahmen");
  Bytes b = container(d, {box});
  // Stops here if the header is incomplete, because the lines below index into it unchecked.
  ASSERT_GE(b.size(), CLIP_HEADER_SIZE);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.data())), "Vostrel Clipboard File");
  EXPECT_EQ(word(b, CLIP_HDR_LENGTH), 60);
  EXPECT_EQ(word(b, CLIP_HDR_COUNT), 1);
  EXPECT_EQ(word(b, CLIP_HEADER_SIZE), SECT_CLIPCLASSES);

  FORMMGR *other = form();
  void *top = nullptr;
  ASSERT_EQ(read(other, b, &top), 0);
  ASSERT_TRUE(FOisKind(top, CID_BOX));
  EXPECT_EQ(Rs2Head(top)->container, nullptr) << "not inserted anywhere yet";
  EXPECT_EQ(Rs2Head(top)->document, &other->head);
  EXPECT_STREQ(Rs2GetObjectName(top), "Rahmen");
  // Reading makes the object part of the other document but leaves it without a container; the
  // paste puts it on the page at its old position and selects it.
  ASSERT_EQ(FMpasteObjects(other, page(other), top), 0);
  EXPECT_EQ(Rs2Head(top)->container, &page(other)->obj.head);
  EXPECT_EQ(Rs2Head(top)->left, 300);
  EXPECT_EQ(Rs2Head(top)->height, 500);
  EXPECT_TRUE(FMobj(top)->selFlags & SEL_SELECTED);
}

TEST_F(Clip, SeveralObjectsTravelInATemporaryGroupAndComeBackInPlace) {
  FORMMGR *d = form();
  FORMOBJ *a = add(page(d), &BoxClass, 300, 400, 1000, 500);
  FORMOBJ *b = add(page(d), &EllipseClass, 2000, 100, 300, 300);
  FORMOBJ *inner = add(a, &LineClass, 10, 10, 50, 0);
  Bytes bytes = container(d, {a, b});
  EXPECT_EQ(word(bytes, CLIP_HDR_COUNT), 4) << "the group, both objects and the line inside";
  EXPECT_EQ(Rs2Head(page(d))->firstChild->next->next, nullptr) << "the temporary group is gone";
  FORMMGR *other = form();
  void *top = nullptr;
  ASSERT_EQ(read(other, bytes, &top), 0);
  ASSERT_TRUE(FOisKind(top, CID_GROUP));
  RS2RECT g;
  Rs2GetObjectRect(top, &g);
  // The box spans 300 to 1300 across and 400 to 900 down, the ellipse 2000 to 2300 and 100 to 400.
  // Their union is 300, 100, 2300, 900.
  EXPECT_EQ(g.left, 300) << "shrunk to the objects' bounding box";
  EXPECT_EQ(g.top, 100);
  EXPECT_EQ(g.right, 2300);
  EXPECT_EQ(g.bottom, 900);
  ASSERT_EQ(FMpasteObjects(other, page(other), top), 0);
  RS2OBJECT *first = Rs2Head(page(other))->firstChild;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  // The paste dissolves the group: its members are direct children of the page again, in their old
  // order and at their old page positions. The line keeps its position inside the box.
  EXPECT_EQ(first->left, 300);
  EXPECT_EQ(first->top, 400);
  EXPECT_EQ(first->next->left, 2000);
  EXPECT_TRUE(FOisKind(first->firstChild, CID_LINE));
  EXPECT_EQ(first->firstChild->left, inner->head.left);
}

TEST_F(Clip, ABandTravelsAsItsChildren) {
  FORMMGR *r = makeDoc(&ReportClass);
  r->docFlags |= DF_REPORT;
  FORMOBJ *band = add(r, &BandClass, 0, 1000, 12000, 3000);
  add(band, &BoxClass, 500, 200, 100, 100);
  add(band, &BoxClass, 900, 700, 100, 100);
  Bytes bytes = container(r, {band});
  FORMMGR *other = form();
  void *top = nullptr;
  ASSERT_EQ(read(other, bytes, &top), 0);
  ASSERT_TRUE(FOisKind(top, CID_GROUP));
  // The boxes cover 500 to 600 and 900 to 1000 across, 200 to 300 and 700 to 800 down. The group
  // is therefore 1000 - 500 = 500 wide and 800 - 200 = 600 high, whatever the band's own size.
  EXPECT_EQ(Rs2Head(top)->width, 500);
  EXPECT_EQ(Rs2Head(top)->height, 600);
  int children = 0;
  for (RS2OBJECT *c = Rs2Head(top)->firstChild; c; c = c->next) ++children;
  EXPECT_EQ(children, 2);
  // The group was not pasted, so no document tree holds it and the test must destroy it.
  Rs2DestroyObject(top);
}

// Every way a container from outside may be damaged is refused, and
// nothing of it stays behind.
TEST_F(Clip, TheReaderRefusesDamagedContainers) {
  FORMMGR *d = form();
  FORMOBJ *a = add(page(d), &BoxClass, 300, 400, 1000, 500);
  FORMOBJ *b = add(page(d), &BoxClass, 3000, 400, 1000, 500);
  const Bytes good = container(d, {a, b});
  size_t classes = CLIP_HEADER_SIZE;
  // Skips the tag and length words of the class record. The class count comes first in its data,
  // and the first class name starts two bytes later.
  size_t classData = classes + 4;
  struct Case {
    const char *what;
    std::function<void(Bytes &)> damage;
  } cases[] = {
      {"signature", [](Bytes &x) { x[0] = 'X'; }},
      {"header length", [](Bytes &x) { x[CLIP_HDR_LENGTH] = 64; }},
      {"no objects", [](Bytes &x) { x[CLIP_HDR_COUNT] = x[CLIP_HDR_COUNT + 1] = 0; }},
      {"more objects than written", [](Bytes &x) { x[CLIP_HDR_COUNT] = 9; }},
      {"class record tag", [=](Bytes &x) { x[classes] = 0x01; }},
      {"class count", [=](Bytes &x) { x[classData] = 200; }},
      {"unknown class", [=](Bytes &x) { x[classData + 2] = 'Q'; }},
      {"a document class",
       [](Bytes &x) {
         // "FormObj" becomes "Library": a document class on the clipboard.
         const char name[] = "FormObj";
         // Both names have seven letters, so the exchange leaves all lengths and offsets intact
         // and the class itself is the sole reason to refuse.
         auto at = std::search(x.begin(), x.end(), name, name + 7);
         ASSERT_NE(at, x.end());
         std::memcpy(&*at, "Library", 7);
       }},
      {"class index", [](Bytes &x) { x[firstObjectRecord(x)] = 0x30; }},
  };
  // Counted once the good container exists. A refused read must bring the count back to this
  // value, or part of the damaged container is still alive.
  size_t live = Rs2LiveObjectCount();
  for (const Case &c : cases) {
    Bytes bad = good;
    c.damage(bad);
    // Starts as a non-null value to prove that the reader itself clears top when it fails.
    void *top = reinterpret_cast<void *>(1);
    EXPECT_NE(read(d, bad, &top), 0) << c.what;
    EXPECT_EQ(top, nullptr) << c.what;
    EXPECT_EQ(Rs2LiveObjectCount(), live) << c.what;
  }
  // Tries each shorter length, from the empty container to one byte missing, so a cut inside any
  // field or record is covered.
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + n);
    void *top = nullptr;
    ASSERT_NE(read(d, cut, &top), 0) << "cut at " << n;
    ASSERT_EQ(Rs2LiveObjectCount(), live) << "cut at " << n;
  }
}

TEST_F(Clip, AFailedPasteLeavesTheDataModel) {
  FORMMGR *d = form();
  d->dataModel = FMNEWTABLELINK("KUNDEN.DB");
  FORMOBJ *a = add(page(d), &BoxClass, 300, 400, 1000, 500);
  Bytes bytes = container(d, {a});
  // The cut takes bytes from the end, so the parts ahead of the object records are still intact
  // when the read fails. The document's own table link must survive that.
  bytes.resize(bytes.size() - 6); // the object records are damaged
  void *top = nullptr;
  EXPECT_NE(read(d, bytes, &top), 0);
  ASSERT_NE(d->dataModel, nullptr);
  EXPECT_STREQ(d->dataModel->tableName, "KUNDEN.DB");
  EXPECT_EQ(FMNUMBERTABLELINKS(d->dataModel, d, 0), 1);
}

// A class of the test that offers the formats it is told.
uint16_t g_offers[CLIP_OFFER_WORDS];
// Fills the whole offer list, so the caller's buffer must hold CLIP_OFFER_WORDS words. Unused
// words are zero.
uint16_t offerSlot(void *, uint16_t *list, uint16_t) {
  std::memcpy(list, g_offers, sizeof g_offers);
  return 0;
}

TEST_F(Clip, WhatCutCopyAndPasteAllow) {
  FORMMGR *d = form();
  EXPECT_EQ(FMCUTCOPYPASTE(d, CLIPOP_PASTE), FMERR_NOPASTE) << "no current object";
  EXPECT_EQ(FMCUTCOPYPASTE(d, CLIPOP_COPY), FMERR_NOSELECTION);
  // A copy of BoxClass with its own id and name, so the clipboard slot can be replaced without
  // touching the real class. It lives on the stack, hence its object and its registration must be
  // gone before the test ends.
  OBJCLASS offering = BoxClass;
  offering.name = "Offering";
  offering.id = 48;
  offering.parent = &FormObjClass;
  offering.slots[FO_clipboard] = slotOf(offerSlot);
  ASSERT_EQ(Rs2RegisterClass(&offering, "Offering"), 0);
  FORMOBJ *o = add(page(d), &offering, 0, 0, 100, 100);
  d->activeObject = o;
  d->docFlags &= ~DF_DESIGNMODE; // the class's own offers alone
  // Offer 1 alone allows both operations. FOF_UNGROUPABLE then forbids both, unless offer 2 is
  // there as well. Without FOF_DEFAULT1000 the object can still be copied but not cut.
  struct Case {
    const char *what;
    std::vector<uint16_t> offers;
    uint16_t flags;
    uint16_t cut, copy;
  } cases[] = {
      {"nothing offered", {}, FOF_CREATED, FMERR_NOCUT, FMERR_NOCOPY},
      {"its own copy", {1}, FOF_CREATED, 0, 0},
      {"its own copy, not to be taken apart", {1}, FOF_CREATED | FOF_UNGROUPABLE, FMERR_NOCUT, FMERR_NOCOPY},
      {"a picture, not to be taken apart", {2, 1}, FOF_CREATED | FOF_UNGROUPABLE, 0, 0},
      {"its own copy, fixed in place", {1}, FOF_CREATED & ~FOF_DEFAULT1000, FMERR_NOCUT, 0},
  };
  for (const Case &c : cases) {
    // Clears words of the previous case: after {2, 1}, a list of just {1} would otherwise keep a
    // second entry.
    std::memset(g_offers, 0, sizeof g_offers);
    std::copy(c.offers.begin(), c.offers.end(), g_offers);
    o->foFlags = c.flags;
    EXPECT_EQ(FMCUTCOPYPASTE(d, CLIPOP_CUT), c.cut) << c.what;
    EXPECT_EQ(FMCUTCOPYPASTE(d, CLIPOP_COPY), c.copy) << c.what;
  }
  // Paste: CF_OEMTEXT counts as text when asking, but the paste needs CF_TEXT.
  std::memset(g_offers, 0, sizeof g_offers);
  // The object now takes text, but SetUp left the clipboard empty, so asking still gives
  // FMERR_NOPASTE.
  g_offers[0] = CLIPCODE_TEXT;
  EXPECT_EQ(FMCUTCOPYPASTE(d, CLIPOP_PASTE), FMERR_NOPASTE);
  OpenClipboard(nullptr);
  EmptyClipboard();
  // The format's presence is enough for the question, so the block gets no content. The clipboard
  // owns the handle afterwards, and the test must not free it.
  SetClipboardData(CF_OEMTEXT, GlobalAlloc(GMEM_MOVEABLE, 4));
  CloseClipboard();
  EXPECT_EQ(FMCUTCOPYPASTE(d, CLIPOP_PASTE), 0);
  // Must exist before the paste to catch the error that the paste posts besides returning it.
  PostedErrors posted;
  EXPECT_EQ(FMpasteFromClipboard(d, nullptr), FMERR_EMBEDCONTAINER);
  EXPECT_EQ(posted.codes, std::vector<uint16_t>{FMERR_EMBEDCONTAINER});
  Rs2DestroyObject(o);
  d->activeObject = nullptr;
  Rs2UnregisterClass(&offering);
}

TEST_F(Clip, CutInOneDocumentPasteInAnother) {
  FORMMGR *d = form();
  FORMOBJ *a = add(page(d), &BoxClass, 300, 400, 1000, 500);
  FORMOBJ *b = add(page(d), &BoxClass, 3000, 400, 1000, 500);
  setName(a, "Links");
  sel(a), sel(b);
  EXPECT_EQ(FMCUTCOPYPASTE(d, CLIPOP_CUT), 0);
  ASSERT_EQ(FMcutToClipboard(d, nullptr), 0);
  EXPECT_EQ(Rs2Head(page(d))->firstChild, nullptr) << "the cut objects are gone";
  OpenClipboard(nullptr);
  // Registering a name again yields the same format number, so this finds the format the cut used.
  EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormat("Vostrel Form Object")));
  CloseClipboard();

  FORMMGR *other = form();
  FMPAGE *target = page(other);
  sel(target);
  // The paste goes into the current object, here the page of the second document.
  other->activeObject = target;
  EXPECT_EQ(FMCUTCOPYPASTE(other, CLIPOP_PASTE), 0);
  ASSERT_EQ(FMpasteFromClipboard(other, nullptr), 0);
  RS2OBJECT *first = Rs2Head(target)->firstChild;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(Rs2GetObjectName(first), "Links");
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->left, 3000);
  EXPECT_TRUE(FMobj(first->next)->selFlags & SEL_SELECTED);
  other->activeObject = nullptr;
}

TEST_F(Clip, AfterCloneLinksCopiesToCopies) {
  FORMMGR *d = form();
  FORMOBJ *a = add(page(d), &BoxClass, 0, 0, 100, 100);
  FORMOBJ *b = add(page(d), &BoxClass, 200, 0, 100, 100);
  FORMOBJ *outside = add(page(d), &BoxClass, 400, 0, 100, 100);
  // Sets both directions between a and b, but just the forward one to the third box, which lies on
  // the same page and is cloned with them.
  a->tabNext = b, b->tabPrev = a;
  b->tabNext = outside;
  a->recordObj = b;
  void *copy = Rs2Slot<RS2_CLONE>(&PageClass, FO_clone)(page(d), 0x0040, nullptr);
  ASSERT_NE(copy, nullptr);
  // The copies stand in the order of the originals, so the first two children match a and b.
  FORMOBJ *ca = FMobj(Rs2Head(copy)->firstChild), *cb = FMobj(ca->head.next);
  // Has to run after the whole page is cloned, since a link can be redirected only once the copy
  // of its target exists. It also clears cloneLink on originals and copies.
  ASSERT_EQ(AFTERCLONE(copy, 1), 0);
  EXPECT_EQ(ca->tabNext, cb) << "a copy's successor is the copy of the successor";
  EXPECT_EQ(cb->tabPrev, ca);
  EXPECT_EQ(ca->recordObj, cb);
  EXPECT_NE(cb->tabNext, outside) << "the outside object was copied too, so its copy follows";
  EXPECT_EQ(ca->cloneLink, nullptr) << "unlinked";
  EXPECT_EQ(a->cloneLink, nullptr);
  EXPECT_EQ(AFTERCLONE(nullptr, 0), SRVERR_NOMEM);
  Rs2DestroyObject(copy);
}

} // namespace
