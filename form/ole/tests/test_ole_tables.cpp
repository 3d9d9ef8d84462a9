// The container and site classes as the OLE-support library sees them:
// their interface tables slot by slot, identity and reference counting
// through both interfaces, the caption while an object is open, and the
// site's sizes, extent and clipboard cache.
#include "fmole.h"

#include "windowtest.h"

#include <olestorage.h>
#include <srv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using VP = VOLEPROC;
// Slots hold methods of differing signatures, so each is cast to one pointer type for comparison.
// A pointer cast this way must not be called; calls go through VoleMethod with the real signature.
template <class F> VP P(F f) { return reinterpret_cast<VP>(f); }
const VP NI = P(OLEnotImplemented);

TEST(OleTables, ContainerSlotsInTheirOrder) {
  // Index i is slot i + 1, because VoleMethod counts positions from one. RESTOREUI stands at index
  // 12 and is therefore slot 13, the position the caption test calls.
  const VP primary[CTN_PRIMARY_SLOTS] = {P(CTNCRVNFORM::QUERYINTERFACE),
                                         P(CTNCRVNFORM::ADDREF),
                                         P(CTNCRVNFORM::RELEASE),
                                         P(CTNCRVNFORM::GETWINDOW),
                                         P(CTNCRVNFORM::GETWINDOWRECT),
                                         P(CTNCRVNFORM::GETWINDOWTITLE),
                                         P(CTNCRVNFORM::APPENDWINDOWTITLE),
                                         NI,
                                         NI,
                                         NI,
                                         NI,
                                         NI,
                                         P(CTNCRVNFORM::RESTOREUI),
                                         NI,
                                         NI,
                                         P(CTNCRVNFORM::FINDDROPDEST),
                                         P(CTNCRVNFORM::ALLOWINPLACE),
                                         P(CTNCRVNFORM::BRINGTOFRONT),
                                         P(CTNCRVNFORM::DROP),
                                         P(CTNCRVNFORM::DRAGFEEDBACK),
                                         NI,
                                         P(CTNCRVNFORM::GETSCROLLRECT),
                                         P(CTNCRVNFORM::COUNTFORMATS),
                                         P(CTNCRVNFORM::GETFORMAT)};
  for (int i = 0; i < CTN_PRIMARY_SLOTS; ++i)
    EXPECT_EQ(CTNCRVNFORM_primaryTable()[i], primary[i]) << "container slot " << i + 1;
  // The second table's slot 8 is the only one not implemented; the rest
  // are thunks onto the primary methods (checked by calling them below).
  for (int i = 0; i < CTN_SECOND_SLOTS; ++i)
    EXPECT_EQ(CTNCRVNFORM_secondTable()[i] == NI, i == 7) << "second container slot " << i + 1;
}

TEST(OleTables, SiteSlotsInTheirOrder) {
  // The address of t serves as an interface below, since an interface is a pointer to a record
  // that begins with its table pointer. No object stands behind it, so the two methods called
  // through it get null and must not touch their object.
  const VP *t = SITECRVNFORM_primaryTable();
  // Positions count from one here, hence the n.position - 1 in the loop. Slots 5 and 13 are left
  // out because they are checked by what they answer, not by address.
  const struct {
    int position;
    VP method;
  } named[] = {{1, P(SITECRVNFORM::QUERYINTERFACE)},
               {2, P(SITECRVNFORM::ADDREF)},
               {3, P(SITECRVNFORM::RELEASE)},
               {4, P(SITECRVNFORM::SITESHOW)},
               {6, P(SITECRVNFORM::GETSITERECT)},
               {7, P(SITECRVNFORM::SETSITERECT)},
               {8, P(SITECRVNFORM::SETSITEEXTENT)},
               {9, P(SITECRVNFORM::GETZOOM)},
               {10, P(SITECRVNFORM::INVALIDATE)},
               {11, P(SITECRVNFORM::ONSETFOCUS)},
               {12, NI},
               {14, P(SITECRVNFORM::GETFORMATDATA)},
               {15, NI},
               {16, NI},
               {17, NI},
               {18, P(SITECRVNFORM::COUNTFORMATS)},
               {19, P(SITECRVNFORM::GETFORMAT)}};
  for (const auto &n : named) EXPECT_EQ(t[n.position - 1], n.method) << "site slot " << n.position;
  // Slot 5 answers 0 and slot 13 does nothing: neither is a failure.
  EXPECT_EQ(VoleMethod<uint32_t (*)(void *)>(&t, 5)(nullptr), VOLE_OK);
  EXPECT_EQ(VoleMethod<uint32_t (*)(void *)>(&t, 13)(nullptr), VOLE_OK);
  // Slots 1 to 6 of the second table are implemented; from slot 7 (i = 6) on they must hold the
  // not-implemented entry.
  for (int i = 0; i < SITE_SECOND_SLOTS; ++i)
    EXPECT_EQ(SITECRVNFORM_secondTable()[i] == NI, i >= 6) << "second site slot " << i + 1;
}

// A container of a form in its window, the library's service in the session.
class Containers : public formtest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The service must be in the session before the form gets its window: the window makes the
    // container, and the tests expect an inner object counted by this service.
    service_ = VoleServiceNew();
    session_->oleService = service_;
    d_ = windowedForm(&w_, &frame_);
    // A failed ASSERT leaves SetUp before d_ is dereferenced. The test body is then skipped, but
    // TearDown still runs.
    ASSERT_NE(d_, nullptr);
    c_ = static_cast<CTNCRVNFORM *>(d_->oleContainer);
    ASSERT_NE(c_, nullptr) << "the window makes its container";
  }
  void TearDown() override {
    // The base teardown comes first because the form's container still holds an inner object until
    // then. The service is freed after its count was read, and the storage count is taken last.
    WindowFixture::TearDown();
    EXPECT_EQ(VoleLiveObjects(service_), 0) << "every inner object released";
    VoleServiceFree(service_);
    EXPECT_EQ(VoleStorageLive(), 0);
  }
  // Finds a method in the second table by its position from one. The call itself must also pass
  // &c_->second as its object, not c_, because the thunks expect the second interface.
  template <class F> F second(int position) { return VoleMethod<F>(&c_->second, position); }
  VOLESERVICE *service_ = nullptr;
  FORMMGR *d_ = nullptr;
  HWND w_ = nullptr, frame_ = nullptr;
  // Borrowed from the form's oleContainer, with no reference added. The count of 1 at the start of
  // a test is the form's, so a test must release exactly what it queried.
  CTNCRVNFORM *c_ = nullptr;
};

TEST_F(Containers, BothInterfacesAnswerTheSameRecord) {
  EXPECT_EQ(c_->refs, 1u);
  EXPECT_NE(c_->innerIface, nullptr) << "the inner container object was made";
  void *out = nullptr;
  VOLEGUID own = VoleIid(VOLEIID_CONTAINER);
  // A successful query adds a reference, whichever interface it goes through: this one takes the
  // count from 1 to 2, the next to 3.
  ASSERT_EQ(second<VOLE_QUERYINTERFACE>(1)(&c_->second, &own, &out), VOLE_OK);
  EXPECT_EQ(out, c_) << "the second interface answers the primary one";
  EXPECT_EQ(c_->refs, 2u);
  VOLEGUID drop = VoleIid(VOLEIID_DROPTARGET);
  ASSERT_EQ(CTNCRVNFORM::QUERYINTERFACE(c_, &drop, &out), VOLE_OK);
  EXPECT_EQ(out, &c_->second);
  // Both interfaces share one count, so this release takes 3 to 2 and the one through the primary
  // interface takes it to 1.
  EXPECT_EQ(second<VOLE_RELEASE>(3)(&c_->second), 2u);
  EXPECT_EQ(VoleRelease(c_), 1u);
  // An id the container does not know goes to the inner object.
  VOLEGUID inner = VoleIid(VOLEIID_INNERCTN);
  ASSERT_EQ(CTNCRVNFORM::QUERYINTERFACE(c_, &inner, &out), VOLE_OK);
  EXPECT_EQ(out, c_->innerIface);
  EXPECT_EQ(c_->refs, 2u) << "the inner object's interfaces count on the container";
  VoleRelease(out);
  VOLEGUID unknown = VoleIid(0x0002A1EE);
  // Neither object knows this id. The failed query must leave no reference behind, so the count
  // stays at 1.
  EXPECT_EQ(CTNCRVNFORM::QUERYINTERFACE(c_, &unknown, &out), VOLE_E_NOINTERFACE);
  EXPECT_EQ(c_->refs, 1u);
}

TEST_F(Containers, ReleasingTheLastReferenceFreesTheInnerObject) {
  EXPECT_EQ(VoleLiveObjects(service_), 1);
  void *container = d_->oleContainer;
  // The field is cleared first so that the fixture's teardown does not destroy the same container
  // again. c_ must not be used after this.
  d_->oleContainer = nullptr;
  FormOLE_destroyContainer(container);
  EXPECT_EQ(VoleLiveObjects(service_), 0);
}

TEST_F(Containers, CaptionIsBuiltOnceAndRestored) {
  SetWindowText(frame_, "Kunden");
  struct Step {
    const char *text; // null: RESTOREUI
    const char *caption;
  } steps[] = {
      {"Bild", "Kunden (Bild)"},
      {"Bild", "Kunden (Bild)"},          // a second call does not append again
      {"Kunden (Bild)", "Kunden (Bild)"}, // a text holding the caption replaces it
      {nullptr, "Kunden"},
      {"Ein sehr langer Objekttitel, der den Puffer der Titelzeile weit ueberschreitet, ganz sicher",
       nullptr},
  };
  // The steps share one window and run in order, each starting from the caption the previous one
  // left. The restore in the fourth step gives the last one a plain "Kunden" to build on.
  for (const auto &s : steps) {
    if (s.text)
      CTNCRVNFORM::APPENDWINDOWTITLE(c_, s.text);
    else
      VoleMethod<uint32_t (*)(void *)>(c_, 13)(c_);
    // Larger than the longest caption built here, so a cut must come from the container's title
    // buffer and not from this read.
    char caption[256];
    GetWindowText(frame_, caption, sizeof caption);
    if (s.caption)
      EXPECT_STREQ(caption, s.caption) << (s.text ? s.text : "restore");
    else
      EXPECT_LT(std::strlen(caption), sizeof c_->title) << "bounded to the title buffer";
  }
  // Relies on the long text being the last step. One byte of the title buffer is the terminator,
  // so sizeof title - 1 characters of the built caption remain.
  std::string built = std::string("Kunden (") + steps[4].text + ")";
  EXPECT_EQ(CTNCRVNFORM::GETWINDOWTITLE(c_), built.substr(0, sizeof c_->title - 1));
}

TEST_F(Containers, NoDocumentNoAnswers) {
  RECT r{1, 2, 3, 4};
  // Starts non-null, so the null found after FINDDROPDEST shows that the failing call clears its
  // result.
  void *out = &r;
  CTNCRVNFORM::WMDESTROY(c_);
  EXPECT_EQ(CTNCRVNFORM::GETWINDOWRECT(c_, &r), VOLE_E_FAIL);
  EXPECT_EQ(CTNCRVNFORM::FINDDROPDEST(c_, POINT{0, 0}, &out), VOLE_E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CTNCRVNFORM::COUNTFORMATS(c_), 0u);
  // Without a document this slot still succeeds and hands back an empty rectangle, unlike
  // GETWINDOWRECT, which fails.
  EXPECT_EQ(second<uint32_t (*)(void *, RECT *)>(9)(&c_->second, &r), VOLE_OK);
  EXPECT_TRUE(IsRectEmpty(&r));
  c_->document = d_; // back for the teardown's destroy
}

// ---- the site ------------------------------------------------------------------------

TEST(OleSite, SizesScaleAndGuardAnEmptyExtent) {
  VOLESERVICE *service = VoleServiceNew();
  SITECRVNFORM *s = SITECRVNFORM::construct(nullptr, nullptr, service, nullptr);
  ASSERT_NE(s, nullptr);
  struct Case {
    int16_t w, h, zoom;
    int32_t boxW, boxH;
    // Width in the low word, height in the high word. Fitting 200 x 100 into 100 x 100 takes the
    // smaller ratio, 50 %, which gives 100 x 50.
    uint32_t size;
  } cases[] = {
      {200, 100, OLE_ZOOMFIT, 100, 100, 100u | (50u << 16)}, // zoom 50
      {200, 100, 100, 0, 0, 200u | (100u << 16)},
      {200, 100, 150, 0, 0, 300u | (150u << 16)},
      {0, 0, OLE_ZOOMFIT, 100, 100, 0u}, // an empty extent: 100 %, no division by zero
      {0, 50, OLE_ZOOMFIT, 100, 100, 50u << 16},
  };
  // In the last case the height alone would allow 200 %, but one empty side is enough to fall back
  // to 100 %, so the height stays 50.
  for (const auto &c : cases) {
    SIZE size{c.w, c.h};
    SITECRVNFORM::SETSITEEXTENT(s, &size);
    EXPECT_EQ(SITECRVNFORM::GETSIZE(s, nullptr, c.zoom, c.boxW, c.boxH), c.size)
        << c.w << "x" << c.h << " at " << c.zoom;
  }
  // A negative side is stored as 0 while the other side is kept.
  SIZE negative{40, -5};
  SITECRVNFORM::SETSITEEXTENT(s, &negative);
  EXPECT_EQ(s->extentW, 40);
  EXPECT_EQ(s->extentH, 0);
  // The site was built on the service, so it is released before the service is freed.
  SITECRVNFORM::RELEASE(s);
  VoleServiceFree(service);
}

TEST(OleSite, PrinterResolutionScalesTheScreenExtent) {
  VOLESERVICE *service = VoleServiceNew();
  service->pixelsX = service->pixelsY = 96;
  SITECRVNFORM *s = SITECRVNFORM::construct(nullptr, nullptr, service, nullptr);
  SIZE size{96, 48};
  SITECRVNFORM::SETSITEEXTENT(s, &size);
  HDC dc = CreateCompatibleDC(nullptr);
  // Asked at run time so the test holds at any resolution: 96 pixels at 96 per inch are one inch,
  // which is 120 device pixels at 120 dpi.
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  uint32_t got = SITECRVNFORM::GETSIZE(s, dc, 100, 0, 0);
  EXPECT_EQ(got & 0xFFFF, uint32_t(dpi)) << "one inch stays one inch";
  DeleteDC(dc);
  SITECRVNFORM::RELEASE(s);
  VoleServiceFree(service);
}

TEST(OleSite, ClipboardCacheHandsDataOutOnceAndKeepsItsEntries) {
  SITECRVNFORM *s = SITECRVNFORM::construct(nullptr, nullptr, nullptr, nullptr);
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 8), b = GlobalAlloc(GMEM_MOVEABLE, 8),
          c = GlobalAlloc(GMEM_MOVEABLE, 8);
  auto h = [](HGLOBAL g) { return reinterpret_cast<uintptr_t>(g); };
  // Saving hands the handle to the site, which answers it on success and 0 on failure. The test
  // therefore never frees a or c itself.
  EXPECT_EQ(SITECRVNFORM::SAVECLIPBOARDDATA(s, CF_TEXT, h(a)), h(a));
  EXPECT_EQ(SITECRVNFORM::SAVECLIPBOARDDATA(s, CF_TEXT, h(b)), h(b)) << "the old handle is freed";
  EXPECT_EQ(SITECRVNFORM::COUNTFORMATS(s), 1u);
  // Growing fails: the entry there stays, the new handle is freed.
  SrvTestFailAllocations(1);
  // A second format needs a new entry, whereas the second CF_TEXT replaced the handle in the
  // existing one.
  EXPECT_EQ(SITECRVNFORM::SAVECLIPBOARDDATA(s, CF_OEMTEXT, h(c)), 0u);
  SrvTestFailAllocations(0);
  EXPECT_EQ(SITECRVNFORM::COUNTFORMATS(s), 1u);
  VOLEFORMAT f{};
  f.format = CF_TEXT;
  // Ownership passes to the caller here, which is why the test frees b below.
  EXPECT_EQ(SITECRVNFORM::GETFORMATDATA(s, &f), 1u);
  EXPECT_EQ(f.handle, h(b));
  EXPECT_EQ(SITECRVNFORM::GETFORMATDATA(s, &f), 0u) << "handed out only once";
  GlobalFree(b);
  // The entry is still listed after its handle was taken. Indexes start at 0, so with one entry
  // index 1 fails.
  EXPECT_EQ(SITECRVNFORM::GETFORMAT(s, 0, &f), VOLE_OK);
  EXPECT_EQ(f.medium, VOLEMEDIUM_GLOBAL);
  EXPECT_EQ(SITECRVNFORM::GETFORMAT(s, 1, &f), VOLE_E_FAIL);
  SITECRVNFORM::RELEASE(s);
}

TEST(OleSite, SecondInterfaceAnswersTheSite) {
  SITECRVNFORM *s = SITECRVNFORM::construct(nullptr, nullptr, nullptr, nullptr);
  void *out = nullptr;
  VOLEGUID site = VoleIid(VOLEIID_SITE), data = VoleIid(VOLEIID_SITEDATA), part = VoleIid(VOLEIID_PART);
  ASSERT_EQ(VoleMethod<VOLE_QUERYINTERFACE>(&s->second, 1)(&s->second, &site, &out), VOLE_OK);
  EXPECT_EQ(out, s);
  ASSERT_EQ(SITECRVNFORM::QUERYINTERFACE(s, &data, &out), VOLE_OK);
  EXPECT_EQ(out, &s->second);
  // One reference from construct and one from each successful query make 3; the refused query for
  // the part adds none.
  EXPECT_EQ(s->refs, 3u);
  EXPECT_EQ(SITECRVNFORM::QUERYINTERFACE(s, &part, &out), VOLE_E_NOINTERFACE) << "no part yet";
  EXPECT_EQ(VoleMethod<VOLE_RELEASE>(&s->second, 3)(&s->second), 2u);
  EXPECT_EQ(VoleRelease(s), 1u);
  VOLESCALEFACTOR z{};
  EXPECT_EQ(SITECRVNFORM::GETZOOM(s, &z), VOLE_OK);
  // A factor of 1/1 on both axes adds up to 4. z starts zeroed, so the sum comes from GETZOOM.
  EXPECT_EQ(z.xNum + z.xDen + z.yNum + z.yDen, 4);
  SITECRVNFORM::RELEASE(s);
}

} // namespace
