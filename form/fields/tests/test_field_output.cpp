// Report output of a Field into a fake page: for each kind of field the
// result of slot 41 and the output objects it leaves in the page (class
// and rectangle, children indented), a table of cases. The fields' values
// come from a test class derived from Field whose value property answers
// a text. Also the picture size at magnification -1 and its zero guards,
// and the continuation block of a field that goes on on the next page.
#include "fieldservices.h"
#include "fmplace.h"
#include "formfield.h"
#include "formtest.h"
#include "tablelink.h"

#include <cstring>
#include <functional>
#include <string>

using namespace formtest;

namespace {

// A Field whose value (property 88) is the text of its name.
uint16_t namedValue(void *self, uint16_t id, uint16_t cat, void *out) {
  if (id != FFP_VALUE || cat)
    return Rs2ParentSlot<RS2_GETPROP>(Rs2Head(self)->cls, FO_getProperty)(self, id, cat, out);
  auto *v = static_cast<FIELDVALUE *>(out);
  std::memset(v, 0, sizeof *v);
  const char *name = Rs2GetObjectName(self);
  v->type = FV_TEXT;
  v->flags = static_cast<uint8_t>(FVF_OWNED | (*name ? 0 : FVF_BLANK));
  v->data.text = SrvStrDup(name);
  return 0;
}

class FieldOutput : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    valued_ = FieldClass;
    valued_.name = "WertFeld";
    valued_.id = 402;
    valued_.parent = &FieldClass;
    std::memset(valued_.slots, 0, sizeof valued_.slots);
    valued_.slots[FO_getProperty] = slotOf(namedValue);
    ASSERT_EQ(Rs2RegisterClass(&valued_, "WertFeld"), 0);
    design_ = makeDoc(&ReportClass);
    design_->docFlags |= DF_REPORT;
    output_ = makeDoc(&ReportClass);
    page_ = add(output_, &BoxClass, 0, 0, 12240, 15840);
    link_ = FMCREATETABLELINK(session_, "KUNDEN");
    design_->dataModel = link_;
    FMSETTABLESESSION(design_, link_);
  }
  void TearDown() override {
    FormFixture::TearDown();
    Rs2UnregisterClass(&valued_);
  }
  // A field of the valued class at (720, 720), 2880 x 360, no fit bits.
  FORMFIELD *field(const char *value, uint8_t kind, uint16_t display) {
    auto *f = FFfield(add(design_, &valued_, 720, 720, 2880, 360));
    f->obj.head.layoutFlags = 0;
    f->displayType = display;
    f->binding.kind = kind;
    if (kind == FR_FIELD || kind == FR_SPECIAL) f->binding.link = link_, f->binding.field = 1;
    if (value) setName(f, value);
    return f;
  }
  static std::string describe(void *o, int depth) {
    RS2RECT r;
    Rs2GetObjectRect(o, &r);
    std::string s = std::string(2 * depth, ' ') + Rs2Head(o)->cls->name + " " + std::to_string(r.left) + "," +
                    std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) +
                    "\n";
    for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) s += describe(c, depth + 1);
    return s;
  }
  std::string pageObjects() {
    std::string s;
    for (RS2OBJECT *c = page_->head.firstChild; c; c = c->next) s += describe(c, 0);
    return s;
  }
  uint16_t instantiate(FORMFIELD *f, int32_t avail, void **out, void **cont) {
    return Rs2Slot<FF_INSTANTIATE>(Rs2Head(f)->cls, FO_instantiate)(f, nullptr, avail, 1440, 2880, page_, out,
                                                                    cont);
  }
  void clearPage() {
    while (RS2OBJECT *c = page_->head.firstChild) Rs2DestroyObject(c);
  }
  OBJCLASS valued_{};
  FORMMGR *design_ = nullptr, *output_ = nullptr;
  FORMOBJ *page_ = nullptr;
  TABLELINK *link_ = nullptr;
};

TEST_F(FieldOutput, TheOutputObjectsOfEachKindOfField) {
  struct Case {
    const char *what;
    const char *value;
    uint8_t kind;
    uint16_t display;
    std::function<void(FORMFIELD *)> setup;
    uint16_t result;
    const char *objects;
  } cases[] = {
      {"an unbound plain field prints nothing", nullptr, FR_UNBOUND, FDT_PLAIN, nullptr, FMERR_NOOUTPUT, ""},
      {"an unbound labeled field prints its frame", nullptr, FR_UNBOUND, FDT_LABELED, nullptr, 0,
       "Box 1440,2880,4320,3240\n"},
      {"a table field prints its value", "Anna", FR_FIELD, FDT_PLAIN, nullptr, 0,
       "FastText 1440,2880,4320,3240\n"},
      {"a blank table field prints its frame", nullptr, FR_FIELD, FDT_PLAIN, nullptr, 0,
       "Box 1440,2880,4320,3240\n"},
      {"a blank table field that suppresses blanks prints nothing", nullptr, FR_FIELD, FDT_PLAIN,
       [](FORMFIELD *f) { f->fieldFlags |= FFF_SUPPRESSBLANK; }, FMERR_NOOUTPUT, ""},
      {"a special field prints its value", "17", FR_SPECIAL, FDT_PLAIN, nullptr, 0,
       "FastText 1440,2880,4320,3240\n"},
      {"a screen-only field is not for the printer", "Anna", FR_FIELD, FDT_PLAIN,
       [](FORMFIELD *f) {
         f->obj.foFlags |= FOF_NOPRINTDEVICE;
         FOdocumentOf(f)->runFlags |= RPF_PRINTDEVICE; // this run goes to the printer
       },
       FMERR_NOTHERE, ""},
      {"a labeled field wraps label and value into a box", "Anna", FR_FIELD, FDT_LABELED,
       [this](FORMFIELD *f) {
         auto *label = add(f, Rs2TextClass(nullptr), 0, 0, 900, 360);
         f->child = label;
         add(f, &EditRegionClass, 960, 0, 1920, 360);
       },
       0, "Box 1440,2880,4320,3240\n  FastText 0,0,900,360\n  FastText 960,0,2880,360\n"},
      {"radio buttons place a copy of their button box", "1", FR_FIELD, FDT_RADIO,
       [this](FORMFIELD *f) {
         // Both inside the box's frame: the box's inner rectangle holds them.
         add(f, &ButtonClass, 0, 0, 1440, 160);
         add(f, &ButtonClass, 0, 160, 1440, 160);
       },
       0, "Box 1440,2880,4320,3240\n  Button 0,0,1440,160\n  Button 0,160,1440,320\n"},
      {"a list field places a box with a copy of its list", "Anna", FR_FIELD, FDT_LIST,
       [this](FORMFIELD *f) { f->child = add(f, &ListClass, 0, 0, 2880, 360); }, 0,
       "Box 1440,2880,4320,3240\n  List 0,0,2880,360\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMFIELD *f = field(c.value, c.kind, c.display);
    if (c.setup) c.setup(f);
    void *out = nullptr, *cont = nullptr;
    EXPECT_EQ(instantiate(f, 12960, &out, &cont), c.result);
    EXPECT_EQ(pageObjects(), c.objects);
    EXPECT_EQ(cont, nullptr);
    EXPECT_EQ(out != nullptr, c.result == 0);
    clearPage();
    FOdocumentOf(f)->runFlags &= ~RPF_PRINTDEVICE;
  }
}

TEST_F(FieldOutput, WithoutDataOnlySpecialFieldsPrintTheirValue) {
  design_->reportOptions[0] |= FF_REPORT_NODATA;
  FORMFIELD *special = field("3", FR_SPECIAL, FDT_PLAIN), *table = field("Anna", FR_FIELD, FDT_PLAIN);
  void *out = nullptr, *cont = nullptr;
  EXPECT_EQ(instantiate(special, 12960, &out, &cont), 0);
  EXPECT_EQ(pageObjects(), "FastText 1440,2880,4320,3240\n");
  clearPage();
  EXPECT_EQ(instantiate(table, 12960, &out, &cont), 0);
  EXPECT_EQ(pageObjects(), "Box 1440,2880,4320,3240\n");
}

TEST_F(FieldOutput, AFieldTooHighForTheRestOfThePage) {
  page_->head.layoutFlags |= OUT_FITHEIGHT; // a page that grows: nothing is clipped by it
  FORMFIELD *f = field("Anna", FR_FIELD, FDT_PLAIN);
  f->obj.head.height = 2000;
  f->obj.head.layoutFlags = OUT_FITHEIGHT;
  void *out = nullptr, *cont = nullptr;
  EXPECT_EQ(instantiate(f, 1000, &out, &cont), FMERR_NOFIT) << "a fitting text may not be clipped";
  EXPECT_EQ(pageObjects(), "");
  // A memo that may break and is longer than the rest of the page goes on on the next page.
  std::string memo;
  for (int i = 0; i < 60; ++i) memo += "Anna";
  setName(f, memo.c_str());
  f->fieldFlags |= FFF_MEMO;
  f->obj.head.layoutFlags = OUT_FITHEIGHT | OUT_MAYBREAK;
  f->binding.kind = FR_FIELD;
  EXPECT_EQ(instantiate(f, 1000, &out, &cont), 0);
  EXPECT_EQ(pageObjects(), "FastText 1440,2880,4320,3880\n") << "cut to the page";
  ASSERT_NE(design_->outputHoldBox, nullptr);
  EXPECT_NE(Rs2Head(design_->outputHoldBox)->firstChild, nullptr) << "the skeleton is parked";
  // The block that goes on is the caller's: it frees it through the field.
  ASSERT_NE(cont, nullptr);
  typedef void (*FREECONT)(void *, void *, uint16_t);
  Rs2Slot<FREECONT>(&FieldClass, FO_freeContinuations)(f, cont, 0);
}

TEST_F(FieldOutput, APictureFitsTheSmallerScale) {
  struct Case {
    int32_t dw, dh, bw, bh;
    int16_t m;
    int32_t w, h;
  } cases[] = {
      {96, 48, 200, 50, FF_MAGNIFY_FIT, 96, 24}, // the width decides
      {96, 48, 50, 100, FF_MAGNIFY_FIT, 24, 48}, // the height decides
      {96, 48, 100, 100, 200, 200, 200},         // a fixed magnification
      {96, 48, 0, 100, FF_MAGNIFY_FIT, 0, 0},    // an empty bitmap: no division
      {0, 0, 100, 100, FF_MAGNIFY_FIT, 0, 0},    // an empty field
  };
  for (const Case &c : cases) {
    int32_t out[2];
    FFpictureSize(c.dw, c.dh, c.bw, c.bh, c.m, out);
    EXPECT_EQ(out[0], c.w);
    EXPECT_EQ(out[1], c.h);
  }
}

} // namespace
