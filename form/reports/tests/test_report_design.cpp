// The report design document: the five-band skeleton by label state,
// a skeleton that a report with bands keeps, group pairs next to the
// record band, page breaks and their refusals, label strips shown and
// hidden with the children that move, restacking, shrinking the page
// (asked, never silent), the restart options of a link tree, and the
// stored form of bands with its checks.
#include "formtest.h"

#include "fmpages.h"
#include "fmreport.h"
#include "formfile.h"
#include "formloadsave.h"
#include "tablelink.h"

#include <win/dialogs.h>

#include <cvtest/files.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace formtest;

namespace {

// The cast goes through void because the two types are unrelated to the compiler; it relies on the
// object head lying at the start of the band. Use it only on objects known to be bands, as bandsOf
// does after RMisBand.
FMBAND *bd(RS2OBJECT *o) { return static_cast<FMBAND *>(static_cast<void *>(o)); }

// Takes the bands in the order of the document's child list, which the tests expect to run from
// top to bottom, and skips children that are not bands.
std::vector<FMBAND *> bandsOf(FORMMGR *d) {
  std::vector<FMBAND *> v;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (RMisBand(o)) v.push_back(bd(o));
  return v;
}

std::vector<int32_t> heightsOf(FORMMGR *d) {
  std::vector<int32_t> v;
  for (FMBAND *b : bandsOf(d)) v.push_back(b->obj.head.height);
  return v;
}

// Kinds top to bottom, a group header as 'G', its footer as 'g'.
std::string kindsOf(FORMMGR *d) {
  // The kind is used as index into the letters: 0 is D, 1 is S, 2 is G and 3 is R. Header and
  // footer of page and report share a letter, so the plain skeleton reads RSDSR; only groups are
  // told apart, by BNF_HEADER.
  std::string s;
  for (FMBAND *b : bandsOf(d)) {
    const char *k = "DSGR";
    char c = k[b->kind];
    if (b->kind == BAND_KIND_GROUP && !(b->bandFlags & BNF_HEADER)) c = 'g';
    s += c;
  }
  return s;
}

// Each band must begin exactly where the one above ends, without gap or overlap. With heights 930,
// 930, 3090, 930, 930 the tops are 0, 930, 1860, 4950 and 5880. A document without bands counts as
// stacked.
bool stacked(FORMMGR *d) {
  int32_t y = 0;
  for (FMBAND *b : bandsOf(d)) {
    if (b->obj.head.top != y) return false;
    y += b->obj.head.height;
  }
  return true;
}

// Answers message boxes with one fixed button and keeps their texts, so a test can count the
// questions. The driver holds a pointer to this object, therefore the destructor removes it before
// the object is gone.
struct BoxAnswers {
  explicit BoxAnswers(int id) {
    CvDialogDriver dr;
    dr.messageBox = [this, id](const CvMessageBoxInfo &info) {
      texts.push_back(info.text);
      return id;
    };
    CvInstallDialogDriver(dr);
  }
  ~BoxAnswers() { CvRemoveDialogDriver(); }
  std::vector<std::string> texts;
};

class ReportDesign : public FormFixture {
 protected:
  // The margins are positions on the page, not widths: right 11520 is 12240 - 720 and bottom 15120
  // is 15840 - 720. Layout option, model and design type must be set before RMDESIGNMODE, since
  // that call builds the skeleton and decides from them whether it has label strips.
  FORMMGR *report(uint16_t layoutOption = 0, TABLELINK *model = nullptr, uint16_t designType = DT_REPORT) {
    FORMMGR *r = makeDoc(&ReportClass);
    r->docFlags |= DF_REPORT;
    r->designType = designType;
    r->viewFlags[1] = layoutOption;
    r->pageW = 12240, r->pageH = 15840;
    r->marginL = 720, r->marginT = 720, r->marginR = 11520, r->marginB = 15120;
    if (model) {
      r->dataModel = model;
      FMSETTABLESESSION(r, model);
    }
    EXPECT_EQ(RMDESIGNMODE(r), 0);
    return r;
  }
  // The documents let go of their models before the links are freed, so that destroying them in
  // the base class does not meet a freed link. The links belong to the fixture, not to the
  // reports.
  void TearDown() override {
    for (void *d : docs_) FMdoc(d)->dataModel = nullptr;
    for (TABLELINK *l : links_) FMFREETABLELINK(l);
    FormFixture::TearDown();
  }
  // The fixture keeps the link and frees it in TearDown; a test must not free it itself.
  TABLELINK *link(const char *name) {
    links_.push_back(FMCREATETABLELINK(session_, name));
    return links_.back();
  }
  std::vector<TABLELINK *> links_;
};

// The strips are missing in two cases only: an even option other than 0 together with a data
// model, or design type 3 whatever the option. Without strips the report bands and the page footer
// have height 0, the page header is 250 high with four objects, and the record band takes 15120 -
// 720 - 500 = 13900.
TEST_F(ReportDesign, TheSkeletonByLabelState) {
  struct Case {
    const char *what;
    uint16_t option;
    bool model;
    uint16_t designType;
    bool labels;
    std::vector<int32_t> heights;
    size_t pageHeaderObjects;
  } cases[] = {
      {"option 0: labels", 0, true, DT_REPORT, true, {930, 930, 3090, 930, 930}, 0},
      {"odd option: labels", 3, true, DT_REPORT, true, {930, 930, 3090, 930, 930}, 0},
      {"no data model: labels", 2, false, DT_REPORT, true, {930, 930, 3090, 930, 930}, 0},
      {"even option with a model: none", 2, true, DT_REPORT, false, {0, 250, 15120 - 720 - 500, 0, 0}, 4},
      {"design type 3 never", 0, true, 3, false, {0, 250, 15120 - 720 - 500, 0, 0}, 4},
  };
  for (const Case &c : cases) {
    FORMMGR *r = report(c.option, c.model ? link("KUNDEN") : nullptr, c.designType);
    EXPECT_EQ(bool(r->docFlags & DF_BANDLABELS), c.labels) << c.what;
    EXPECT_EQ(heightsOf(r), c.heights) << c.what;
    EXPECT_EQ(kindsOf(r), "RSDSR") << c.what;
    EXPECT_TRUE(stacked(r)) << c.what;
    std::vector<FMBAND *> b = bandsOf(r);
    size_t n = 0;
    for (RS2OBJECT *o = b[1]->obj.head.firstChild; o; o = o->next) ++n;
    EXPECT_EQ(n, c.pageHeaderObjects) << c.what;
    // Partners mirror each other around the middle: 0 with 4, 1 with 3, and the record band 2 with
    // itself.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b[size_t(i)]->partner, b[size_t(4 - i)]) << c.what << " band " << i;
  }
}

TEST_F(ReportDesign, BandsAreNamedAfterTheirLabels) {
  FORMMGR *r = report();
  std::vector<std::string> names;
  for (FMBAND *b : bandsOf(r)) names.push_back(Rs2GetObjectName(b));
  // The sharp s is given as its single byte DF. The literal is split behind it because a hex
  // escape takes in all hex digits that follow, and the b and e of the next word are hex digits.
  EXPECT_EQ(names,
            (std::vector<std::string>{"#Report Kopfbereich", "#Seite Kopfbereich", "#Datensatz Abschnitt",
                                      "#Seite Fu\xDF"
                                      "bereich",
                                      "#Report Fu\xDF"
                                      "bereich"}));
}

// Comparing pointers, not just kinds, shows that these are the same bands and not a rebuilt set;
// an object placed in the record band must survive too.
TEST_F(ReportDesign, AReportWithBandsKeepsThemInDesignMode) {
  FORMMGR *r = report();
  FORMOBJ *box = add(FMrecordBand(r), &BoxClass, 720, 300, 1000, 500);
  std::vector<FMBAND *> before = bandsOf(r);
  EXPECT_EQ(RMDESIGNMODE(r), 0);
  EXPECT_EQ(bandsOf(r), before) << "returning to design does not rebuild the skeleton";
  EXPECT_TRUE(Rs2IsLiveObject(box));
}

// Each new pair is put directly around the record band, so a later group lies inside the earlier
// ones. RMCREATEBAND returns the header; its footer is reached through partner. After two calls
// the nine bands are RSGGDggSR, with inner 3 and 5 and outer 2 and 6 as pairs.
TEST_F(ReportDesign, GroupPairsGoNextToTheRecordBand) {
  FORMMGR *r = report(0, link("KUNDEN"));
  FMBAND *outer = RMCREATEBAND(r, 1);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(kindsOf(r), "RSGDgSR");
  FMBAND *inner = RMCREATEBAND(r, 1);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(kindsOf(r), "RSGGDggSR");
  std::vector<FMBAND *> b = bandsOf(r);
  EXPECT_EQ(b[2], outer);
  EXPECT_EQ(b[3], inner) << "the second pair lies inside the first";
  EXPECT_EQ(inner->partner, b[5]);
  EXPECT_EQ(outer->partner, b[6]);
  EXPECT_EQ(inner->groupKind, GK_RECORDS);
  EXPECT_EQ(inner->value.records, 1);
  EXPECT_EQ(inner->obj.head.height, 930);
  EXPECT_TRUE(stacked(r));
  FORMMGR *none = report();
  EXPECT_EQ(RMCREATEBAND(none, 1), nullptr) << "no data model";
}

// The footer is destroyed twice, first in normal design work, then with the document marked as
// being destroyed. In the second case the header stays, but its partner must become null, as it
// would otherwise point to a destroyed band.
TEST_F(ReportDesign, DeletingOneBandOfAPairDeletesTheOtherInDesignOnly) {
  FORMMGR *r = report(0, link("KUNDEN"));
  FMBAND *h = RMCREATEBAND(r, 1);
  ASSERT_NE(h, nullptr);
  FMBAND *f = h->partner;
  Rs2DestroyObject(f);
  EXPECT_FALSE(Rs2IsLiveObject(h)) << "the header goes with its footer";
  EXPECT_EQ(kindsOf(r), "RSDSR");
  h = RMCREATEBAND(r, 1);
  f = h->partner;
  r->objectFlags |= DOF_DESTROYING;
  Rs2DestroyObject(f);
  // The mark was set just for this step; it is taken back so the fixture can destroy the document
  // in the usual way.
  r->objectFlags &= ~DOF_DESTROYING;
  EXPECT_TRUE(Rs2IsLiveObject(h)) << "not while the document is destroyed";
  EXPECT_EQ(h->partner, nullptr);
}

// The refused positions come first, as the successful row adds an object to the report. Each
// refusal must post its own error and leave the number of live objects unchanged.
TEST_F(ReportDesign, PageBreaksAndTheirRefusals) {
  FORMMGR *r = report();
  std::vector<FMBAND *> b = bandsOf(r);
  add(b[2], &BoxClass, 720, 1000, 2000, 500); // record band 1000..1500
  // Break positions are given in document coordinates, objects in those of their band. The record
  // band begins at 1860, so the box covers 2860 to 3360 of the document, and a break at 1860 +
  // 1200 = 3060 would cut it.
  int32_t rec = b[2]->obj.head.top;
  struct Case {
    const char *what;
    int32_t y;
    uint16_t error;
  } cases[] = {
      {"in the page footer", b[3]->obj.head.top + 400, FMERR_PAGEBANDBREAK},
      {"below the last band", b[4]->obj.head.top + b[4]->obj.head.height + 100, FMERR_NOBAND},
      {"through an object", rec + 1200, FMERR_PAGEBREAK},
      {"in the record band", rec + 2000, 0},
  };
  for (const Case &c : cases) {
    size_t live = Rs2LiveObjectCount();
    // Made anew for each row, so the list holds just the error of this one call.
    PostedErrors posted;
    void *brk = RMADDPAGEBREAK(r, c.y);
    if (c.error) {
      EXPECT_EQ(brk, nullptr) << c.what;
      EXPECT_EQ(posted.codes, std::vector<uint16_t>{c.error}) << c.what;
      EXPECT_EQ(Rs2LiveObjectCount(), live) << c.what << ": nothing left behind";
    } else {
      ASSERT_NE(brk, nullptr) << c.what;
      // The position was turned into one relative to the band: 3860 - 1860 = 2000.
      EXPECT_EQ(Rs2Head(brk)->container, &b[2]->obj.head);
      EXPECT_EQ(Rs2Head(brk)->top, 2000);
    }
  }
}

// A strip is 210 high: the page and report bands go from 930 to 720. The record band loses 420,
// twice as much, yet its children rise by 210 like those of the headers. Children of the footers
// keep their place, so only the height changes there. Toggling again must restore both heights and
// positions.
TEST_F(ReportDesign, HidingLabelsShrinksTheBandsAndMovesTheHeadersChildren) {
  FORMMGR *r = report();
  std::vector<FMBAND *> b = bandsOf(r);
  std::vector<FORMOBJ *> boxes;
  for (FMBAND *band : b) boxes.push_back(add(band, &BoxClass, 720, 300, 500, 100));
  TOGGLEBANDLABLES(r);
  EXPECT_FALSE(r->docFlags & DF_BANDLABELS);
  EXPECT_EQ(heightsOf(r), (std::vector<int32_t>{720, 720, 2670, 720, 720}));
  EXPECT_TRUE(stacked(r));
  const int32_t tops[] = {90, 90, 90, 300, 300}; // headers and the record band move up by 210
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->head.top, tops[i]) << i;
  TOGGLEBANDLABLES(r);
  EXPECT_EQ(heightsOf(r), (std::vector<int32_t>{930, 930, 3090, 930, 930}));
  for (FORMOBJ *box : boxes) EXPECT_EQ(box->head.top, 300);
}

// The page header grows from 930 to the lower edge of the box, 300 + 2000 = 2300. The bands below
// move down by the 1370 gained, and the document's extent follows the end of the last band: 930 +
// 2300 + 3090 + 930 + 930 = 8180.
TEST_F(ReportDesign, BandsRestackAfterOneGrows) {
  FORMMGR *r = report();
  std::vector<FMBAND *> b = bandsOf(r);
  FORMOBJ *tall = add(b[1], &BoxClass, 720, 300, 500, 2000);
  RMgrowBandToChild(b[1], tall);
  EXPECT_EQ(b[1]->obj.head.height, 300 + 2000) << "a footer strip is not below a header";
  EXPECT_TRUE(stacked(r));
  EXPECT_EQ(r->head.extentH, b[4]->obj.head.top + b[4]->obj.head.height);
}

// The check shifts the objects by 200 before it compares them with the new right margin. The first
// then ends at 1200 + 1000 = 2200 and stays; the second at 9200 + 2400 = 11600, beyond 10000, so
// its fate depends on the answer. With No it is kept although it does not fit.
TEST_F(ReportDesign, ShrinkingThePageAsksBeforeDeletingWhatNoLongerFits) {
  for (int answer : {IDNO, IDYES}) {
    FORMMGR *r = report();
    FORMOBJ *fits = add(FMrecordBand(r), &BoxClass, 1000, 300, 1000, 100);
    FORMOBJ *wide = add(FMrecordBand(r), &BoxClass, 9000, 600, 2400, 100);
    r->marginR = 10000;
    // Must exist before the check runs, since the question is asked inside that call; each answer
    // gets its own.
    BoxAnswers box(answer);
    RMcheckObjectsFitPage(r, 200);
    EXPECT_EQ(box.texts.size(), 1u) << "one question, for the object that does not fit";
    EXPECT_EQ(fits->head.left, 1200) << "moved by the shift";
    EXPECT_EQ(Rs2IsLiveObject(wide), answer == IDNO) << answer;
  }
}

// The modes are bits, and 0x1F0 has five of them from 0x10 to 0x100. An xBase detail takes away
// 0x40 and 0x100, a detail of another kind 0x80 as well. Setting the driver names is enough; no
// table is opened.
TEST_F(ReportDesign, RestartOptionsOfALinkTree) {
  TABLELINK *m = link("KUNDEN"), *x = link("ORT.DBF"), *a = link("AUFTRAG.TXT");
  std::strcpy(m->driverType, ENG_DRV_NATIVE);
  std::strcpy(x->driverType, ENG_DRV_DBASE);
  std::strcpy(a->driverType, "ASCIIDRV");
  EXPECT_EQ(RMtreeOpenModes(nullptr), 0x1F0);
  EXPECT_EQ(RMtreeOpenModes(m), 0x1F0);
  m->oneToMany = x;
  EXPECT_EQ(RMtreeOpenModes(m), 0x10 | 0x20 | 0x80) << "an xBase detail";
  m->oneToMany = a;
  EXPECT_EQ(RMtreeOpenModes(m), 0x10 | 0x20) << "neither native nor xBase";
  // The detail is unhooked before the same tables are used as lookup, so that RMlookupTreeHasXBase
  // finds the xBase table through oneToOne alone.
  m->oneToMany = nullptr;
  m->oneToOne = x;
  EXPECT_EQ(RMlookupTreeHasXBase(m), 1);
  m->oneToOne = nullptr;
}

// ---- the stored form -------------------------------------------------------------------------------

class BandFile : public ReportDesign {
 protected:
  void SetUp() override {
    ReportDesign::SetUp();
    dir_ = std::make_unique<cvtest::TempDir>("bandfile");
  }
  // Saves the report and loads the file as a second document. The copy is entered in two lists:
  // docs_, so the fixture destroys it, and loaded_, so its own data model is freed. A failed load
  // returns null and is entered in neither.
  FORMMGR *reload(FORMMGR *r) {
    std::string path = dir_->path() + "/bericht.rsl";
    EXPECT_EQ(SAVEFORM(r, path.c_str(), 1), 1);
    auto *back = static_cast<FORMMGR *>(LOADFORM(0, path.c_str(), FMKIND_CONTAINER, DT_REPORT, nullptr));
    if (back) docs_.push_back(back), loaded_.push_back(back);
    return back;
  }
  // The order matters: the base TearDown sets the dataModel of every document to null, after which
  // the models of the loaded ones could no longer be found.
  void TearDown() override {
    for (FORMMGR *d : loaded_) FMfreeDataModel(d); // a loaded document's model is its own
    ReportDesign::TearDown();
  }
  std::vector<FORMMGR *> loaded_;
  std::unique_ptr<cvtest::TempDir> dir_;
};

// The group gets 7 records instead of the default 1, so that a value lost in the file cannot pass
// for a stored one. It must come back in header 2 and in footer 4, and the pairs must mirror each
// other over all seven bands, with the record band as its own partner.
TEST_F(BandFile, BandsComeBackWithTheirPairsKindsAndValues) {
  FORMMGR *r = report(0, link("KUNDEN"));
  FMBAND *g = RMCREATEBAND(r, 1);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(RMsetRecordsPerGroup(g, 7), 0);
  FORMMGR *back = reload(r);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(kindsOf(back), "RSGDgSR");
  std::vector<FMBAND *> b = bandsOf(back);
  for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[b.size() - 1 - i]->partner, b[i]) << i;
  EXPECT_EQ(b[2]->groupKind, GK_RECORDS);
  EXPECT_EQ(b[2]->value.records, 7);
  EXPECT_EQ(b[4]->value.records, 7);
  EXPECT_EQ(heightsOf(back), heightsOf(r));
}

} // namespace
