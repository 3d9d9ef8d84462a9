// The default layout of new forms and reports on real engine tables: the
// rectangles it makes for a few table shapes (golden tables), what it does
// with too little room, that it never writes into the caller's field list,
// and the geometry helpers (text fitting, margins, link depth, next origin,
// multi-record sizing, table-frame rows) against their rules.
#include "layouttest.h"
#include "fmregion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engtest::Field;
using layouttest::Layout;

constexpr uint16_t kForm = DL_SINGLE | DL_MASTERFIRST | DL_LABELED | DL_FRESH | DL_DETAILS | DL_DETAILTABLES;

const std::vector<Field> kKunden = {
    {"Kundennr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Ort", ENG_FLD_ZSTRING, 12}};
const std::vector<Field> kAuftrag = {
    {"Kundennr", ENG_FLD_INT32}, {"Auftragsnr", ENG_FLD_INT32}, {"Artikel", ENG_FLD_ZSTRING, 25}};

// ---- golden tables ------------------------------------------------------------------------

// n alphanumeric fields "Feld01".."FeldNN" of the size.
std::vector<Field> numbered(int n, uint16_t size) {
  static char names[99][8];
  std::vector<Field> fields;
  for (int i = 0; i < n && i < 99; ++i) {
    std::snprintf(names[i], sizeof names[i], "Feld%02d", i + 1);
    fields.push_back({names[i], ENG_FLD_ZSTRING, size});
  }
  return fields;
}

// The Fields of every top-level object (page or band), one line each:
// page number, left, top, width, height.
std::string placed(FORMMGR *d) {
  std::ostringstream out;
  int page = 0;
  for (RS2OBJECT *p = d->head.firstChild; p; p = p->next) {
    ++page;
    for (RS2OBJECT *c = p->firstChild; c; c = c->next)
      out << 'p' << page << ' ' << c->cls->name << ' ' << c->left << ',' << c->top << ' ' << c->width << 'x'
          << c->height << '\n';
  }
  return out.str();
}

TEST_F(Layout, FewFieldsInLinesAndInColumns) {
  table("KUNDEN", kKunden);
  struct Case {
    uint16_t options;
    const char *golden;
  } cases[] = {
      {kForm, "Page 0,0 12240x15840\n"
              "  Field 360,360 1590x632\n"
              "    EditRegion 15,377 1560x240\n"
              "    Text 15,15 1560x240\n"
              "  Field 1997,360 2670x632\n"
              "    EditRegion 15,377 2640x240\n"
              "    Text 15,15 2640x240\n"
              "  Field 4714,360 1710x632\n"
              "    EditRegion 15,377 1680x240\n"
              "    Text 15,15 1680x240\n"},
      {kForm | DL_COLUMNS, "Page 0,0 12240x15840\n"
                           "  Field 360,360 3045x270\n"
                           "    EditRegion 1470,15 1560x240\n"
                           "    Text 15,15 1440x240\n"
                           "  Field 360,691 4157x270\n"
                           "    EditRegion 1470,15 2640x240\n"
                           "    Text 15,15 960x240\n"
                           "  Field 360,1022 3197x270\n"
                           "    EditRegion 1470,15 1680x240\n"
                           "    Text 15,15 840x240\n"},
      {DL_SINGLE | DL_FRESH, "Page 0,0 12240x15840\n"
                             "  Field 360,360 1560x240\n"
                             "  Field 1967,360 2640x240\n"
                             "  Field 4654,360 1680x240\n"},
  };
  for (const Case &c : cases) {
    FORMMGR *d = form();
    model(d, {"KUNDEN"});
    layout(d, c.options);
    EXPECT_EQ(tree(d), c.golden) << "options " << c.options;
    freeEntries();
  }
}

// 24 fields on a small page: lines fill the page and go on on a second
// page; columns fill a column, start the next and then the next page.
TEST_F(Layout, ManyFieldsNeedASecondColumnOrPage) {
  table("VIELE", numbered(24, 16));
  struct Case {
    uint16_t options;
    int32_t pages;
    const char *golden;
  } cases[] = {
      {kForm, 3,
       "p1 Field 360,360 2190x542\n"
       "p1 Field 2578,360 2190x542\n"
       "p1 Field 4796,360 1230x782\n"
       "p1 Field 360,1158 1230x1022\n"
       "p1 Field 1618,1158 2190x542\n"
       "p1 Field 3836,1158 2190x542\n"
       "p1 Field 360,2196 1230x1022\n"
       "p1 Field 1618,2196 2190x542\n"
       "p1 Field 3836,2196 2190x542\n"
       "p2 Field 360,360 1230x1022\n"
       "p2 Field 1618,360 2190x542\n"
       "p2 Field 3836,360 2190x542\n"
       "p2 Field 360,1398 1230x1022\n"
       "p2 Field 1618,1398 2190x542\n"
       "p2 Field 3836,1398 2190x542\n"
       "p2 Field 360,2436 1230x1022\n"
       "p2 Field 1618,2436 2190x542\n"
       "p2 Field 3836,2436 2190x542\n"
       "p3 Field 360,360 1230x1022\n"
       "p3 Field 1618,360 2190x542\n"
       "p3 Field 3836,360 2190x542\n"
       "p3 Field 360,1398 1230x1022\n"
       "p3 Field 1618,1398 2190x542\n"
       "p3 Field 3836,1398 2190x542\n"},
      {kForm | DL_COLUMNS, 2,
       "p1 Field 360,360 3405x270\n"
       "p1 Field 360,646 3405x270\n"
       "p1 Field 360,932 3405x270\n"
       "p1 Field 360,1218 3405x270\n"
       "p1 Field 360,1504 3405x270\n"
       "p1 Field 360,1790 3405x270\n"
       "p1 Field 360,2076 3405x270\n"
       "p1 Field 360,2362 3405x270\n"
       "p1 Field 360,2648 3405x270\n"
       "p1 Field 360,2934 3405x270\n"
       "p1 Field 360,3220 3405x270\n"
       "p1 Field 360,3506 3405x270\n"
       "p1 Field 3793,360 3047x270\n"
       "p1 Field 3793,646 2326x510\n"
       "p1 Field 3793,1172 2326x510\n"
       "p1 Field 3793,1698 2326x510\n"
       "p1 Field 3793,2224 2326x510\n"
       "p1 Field 3793,2750 2326x510\n"
       "p1 Field 3793,3276 2326x510\n"
       "p2 Field 360,360 2326x510\n"
       "p2 Field 360,886 3405x270\n"
       "p2 Field 360,1172 3405x270\n"
       "p2 Field 360,1458 3405x270\n"
       "p2 Field 360,1744 3405x270\n"},
  };
  for (const Case &c : cases) {
    FORMMGR *d = form(7200, 4320);
    model(d, {"VIELE"});
    layout(d, c.options);
    EXPECT_EQ(placed(d), c.golden) << "options " << c.options;
    EXPECT_EQ(d->pageCount, c.pages);
    freeEntries();
  }
}

// Columns of a master with details, master first: a long first column is
// split once for balance although the page would hold it, and the next
// column stops at the height where the first was split.
TEST_F(Layout, MasterColumnIsBalancedIntoTwo) {
  std::vector<Field> fields = {{"Kundennr", ENG_FLD_INT32}};
  for (const Field &f : numbered(11, 10)) fields.push_back(f);
  table("GROSS", fields);
  table("AUFTRAG", kAuftrag);
  FORMMGR *d = form();
  model(d, {"GROSS", "AUFTRAG"});
  layout(d, kForm | DL_COLUMNS);
  std::vector<FORMOBJ *> f = fieldsIn(&page_->head);
  ASSERT_GE(f.size(), 12u);
  std::vector<FORMOBJ *> master(f.begin(), f.begin() + 12);
  int32_t firstX = master[0]->head.left, top = master[0]->head.top, split = 0;
  for (FORMOBJ *o : master)
    if (o->head.left != firstX && !split) {
      split = 1;
      EXPECT_EQ(o->head.top, top) << "the second column starts at the top";
    }
  EXPECT_TRUE(split) << "the column was split";
  int32_t lowest = 0;
  for (FORMOBJ *o : master)
    if (o->head.left == firstX) lowest = std::max(lowest, o->head.top + o->head.height);
  for (FORMOBJ *o : master)
    if (o->head.left != firstX) {
      EXPECT_LE(o->head.top, lowest) << "later columns stop where the first ended";
    }
}

// A long name and a wide field: the label takes the name, the value wraps
// into several lines and no field takes more than half the usable width.
TEST_F(Layout, LongNamesAndWideFieldsWrap) {
  table("LANG", {{"Bezeichnung_des_Artikels", ENG_FLD_ZSTRING, 200}, {"Nr", ENG_FLD_INT16}});
  FORMMGR *d = form();
  model(d, {"LANG"});
  layout(d, kForm);
  EXPECT_EQ(tree(d), "Page 0,0 12240x15840\n"
                     "  Field 360,360 4879x1592\n"
                     "    EditRegion 15,377 4849x1200\n"
                     "    Text 15,15 4849x240\n"
                     "  Field 5286,360 990x632\n"
                     "    EditRegion 15,377 960x240\n"
                     "    Text 15,15 960x240\n");
  std::vector<FORMOBJ *> fields = fieldsIn(&page_->head);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_TRUE(FFfield(fields[0])->fieldFlags & FFF_MEMO) << "wrapped text marks the field as memo";
  EXPECT_LE(FFfindEditRegion(fields[0])->head.width, (d->marginR - d->marginL) / 2);
  EXPECT_FALSE(FFfield(fields[1])->fieldFlags & FFF_MEMO);
}

TEST_F(Layout, MemoAndGraphicFields) {
  table("BILD", {{"Nr", ENG_FLD_INT32},
                 {"Notiz", ENG_FLD_BLOB, 10, ENG_SUB_MEMO},
                 {"Text", ENG_FLD_BLOB, 10, ENG_SUB_FMTMEMO},
                 {"Foto", ENG_FLD_BLOB, 10, ENG_SUB_GRAPHIC}});
  FORMMGR *d = form();
  model(d, {"BILD"});
  layout(d, kForm);
  EXPECT_EQ(placed(d), "p1 Field 360,360 1590x632\n"
                       "p1 Field 1997,360 3390x2072\n"
                       "p1 Field 5434,360 3390x2072\n"
                       "p1 Field 8871,360 1711x3752\n");
  std::vector<FORMOBJ *> f = fieldsIn(&page_->head);
  ASSERT_EQ(f.size(), 4u);
  for (int i : {1, 2}) EXPECT_TRUE(FFfield(f[i])->fieldFlags & FFF_MEMO) << "memo field " << i << " wraps";
}

// The top-level objects and the regions' own children.
std::string regions(FORMMGR *d) {
  std::ostringstream out;
  for (RS2OBJECT *p = d->head.firstChild; p; p = p->next)
    for (RS2OBJECT *c = p->firstChild; c; c = c->next) {
      if (FFisField(c)) continue;
      out << c->cls->name << ' ' << c->left << ',' << c->top << ' ' << c->width << 'x' << c->height << '\n';
      for (RS2OBJECT *k = c->firstChild; k; k = k->next)
        out << "  " << k->cls->name << ' ' << k->left << ',' << k->top << ' ' << k->width << 'x' << k->height
            << '\n';
    }
  return out.str();
}

TEST_F(Layout, MasterWithOneAndTwoDetails) {
  table("KUNDEN", kKunden);
  table("AUFTRAG", kAuftrag);
  table("ZAHLUNG",
        {{"Kundennr", ENG_FLD_INT32}, {"Datum", ENG_FLD_DATE}, {"Betrag", ENG_FLD_FLOAT, 0, ENG_SUB_MONEY}});
  struct Case {
    std::vector<std::string> tables;
    uint16_t options;
    const char *golden;
  } cases[] = {
      {{"KUNDEN", "AUFTRAG"},
       kForm,
       "TableFrame 360,1053 6780x3065\n"
       "  Header 0,0 6779x390\n"
       "  Record 0,390 6779x260\n"},
      {{"KUNDEN", "AUFTRAG", "ZAHLUNG"},
       kForm,
       "TableFrame 360,1053 6780x1765\n"
       "  Header 0,0 6779x390\n"
       "  Record 0,390 6779x260\n"
       "TableFrame 7187,1053 4692x3065\n"
       "  Header 0,0 5099x390\n"
       "  Record 0,390 5099x260\n"},
      {{"KUNDEN", "AUFTRAG", "ZAHLUNG"},
       kForm | DL_COLUMNS,
       "TableFrame 360,1353 6780x1765\n"
       "  Header 0,0 6779x390\n"
       "  Record 0,390 6779x260\n"
       "TableFrame 360,3179 5100x3065\n"
       "  Header 0,0 5099x390\n"
       "  Record 0,390 5099x260\n"},
      {{"KUNDEN", "AUFTRAG"},
       uint16_t(kForm & ~DL_DETAILTABLES),
       "Multirecord 360,1053 6996x986\n"
       "  Record 62,76 6902x864\n"},
      {{"KUNDEN", "AUFTRAG"},
       uint16_t((kForm & ~DL_SINGLE) | DL_MASTERTABLE),
       "TableFrame 360,360 6300x3350\n"
       "  Header 0,0 6299x390\n"
       "  Record 0,390 6299x260\n"},
      {{"KUNDEN", "AUFTRAG"},
       uint16_t(kForm & ~DL_SINGLE),
       "Multirecord 360,360 7114x4111\n"
       "  Record 60,74 7024x3993\n"},
  };
  for (const Case &c : cases) {
    FORMMGR *d = form();
    model(d, c.tables);
    layout(d, c.options);
    EXPECT_EQ(regions(d), c.golden) << "options " << c.options << ", " << c.tables.size() << " tables";
    freeEntries();
  }
}

// Flat details: every detail of the tree is a region directly on the
// page, also a detail's detail; without DL_DETAILS the flat bit changes
// nothing.
TEST_F(Layout, FlatDetailsAllGoIntoTheContainer) {
  table("KUNDEN", kKunden);
  table("AUFTRAG", kAuftrag);
  table("POSTEN", {{"Auftragsnr", ENG_FLD_INT32}, {"Artikel", ENG_FLD_ZSTRING, 20}});
  auto run = [&](uint16_t options) {
    FORMMGR *d = form();
    model(d, {"KUNDEN", "AUFTRAG", "POSTEN"}, {0, 0, 1});
    layout(d, options);
    std::string out = regions(d);
    freeEntries();
    return out;
  };
  EXPECT_EQ(run(kForm | DL_FLATDETAILS), "TableFrame 360,1053 6780x1765\n"
                                         "  Header 0,0 6779x390\n"
                                         "  Record 0,390 6779x260\n"
                                         "TableFrame 7187,1053 4515x3065\n"
                                         "  Header 0,0 4514x390\n"
                                         "  Record 0,390 4514x260\n");
  EXPECT_EQ(run((kForm & ~DL_DETAILS) | DL_FLATDETAILS), run(kForm & ~DL_DETAILS));
  EXPECT_EQ(run(kForm), "Multirecord 360,1053 6996x4106\n"
                        "  Record 62,76 6902x3984\n")
      << "not flat: the detail with a detail is a multi-record region";
}

TEST_F(Layout, QuickReportOnTheRecordBand) {
  table("KUNDEN", kKunden);
  FORMMGR *d = form(12240, 600, true);
  model(d, {"KUNDEN"});
  layout(d, DL_QUICKREPORT);
  EXPECT_EQ(tree(d), "Band 0,0 12240x600\n"
                     "  Field 360,9 3045x270\n"
                     "    EditRegion 1470,15 1560x240\n"
                     "    Text 15,15 1440x240\n"
                     "  Field 360,281 4157x270\n"
                     "    EditRegion 1470,15 2640x240\n"
                     "    Text 15,15 960x240\n"
                     "  Field 4564,9 2565x270\n"
                     "    EditRegion 870,15 1680x240\n"
                     "    Text 15,15 840x240\n");
}

// ---- sound forms --------------------------------------------------------------------------

// A page too small for a single field: every field is reported and left
// out, nothing divides by zero, and the form keeps one (empty) page.
TEST_F(Layout, PageTooSmallForOneFieldDropsEachField) {
  table("KUNDEN", kKunden);
  for (int32_t side : {0, 300, 800}) {
    FORMMGR *d = form(side, side);
    model(d, {"KUNDEN"});
    errors_->codes.clear();
    layout(d, kForm);
    EXPECT_EQ(fieldsIn(&d->head).size(), 0u) << "page " << side;
    EXPECT_EQ(d->pageCount, 1) << "page " << side;
    EXPECT_TRUE(d->dataModeFlags & DMF_ERRORPOSTED);
    EXPECT_EQ(std::count(errors_->codes.begin(), errors_->codes.end(), FMERR_NOFIELDROOM), 3)
        << "page " << side;
    freeEntries();
  }
}

// A report band grows for lines of fields that do not fit below each
// other, but no growth makes room in a band too narrow for a field (a
// field alone in its container that does not fit is left out).
TEST_F(Layout, BandGrowsInHeightButNotInWidth) {
  table("VIELE", numbered(12, 16));
  struct Case {
    int32_t width, height;
    size_t placed;
  } cases[] = {{7200, 300, 12}, {300, 300, 0}};
  for (const Case &c : cases) {
    FORMMGR *d = form(c.width, c.height, true);
    model(d, {"VIELE"});
    layout(d, DL_SINGLE | DL_FRESH);
    EXPECT_EQ(fieldsIn(&page_->head).size(), c.placed) << c.width << "x" << c.height;
    if (c.placed) { EXPECT_GT(page_->head.height, c.height) << "the band grew"; }
    for (FORMOBJ *f : fieldsIn(&page_->head))
      EXPECT_LE(f->head.top + f->head.height, page_->head.height) << "the band holds its fields";
    freeEntries();
  }
}

TEST_F(Layout, TableFrameRowsByRowHeight) {
  struct Case {
    int32_t row, most, rows;
  } cases[] = {{1000, 5, 4}, {3000, 5, 2}, {100, 5, 5}, {100, 10, 10}, {0, 10, 2}, {-40, 5, 2}, {500, 1, 2}};
  for (const Case &c : cases) EXPECT_EQ(FMtableFrameRows(c.row, c.most), c.rows) << c.row << " / " << c.most;
}

// A region so flat (or narrow) that its record would have no height
// (width) keeps a record of the least cell size and divides by nothing.
TEST_F(Layout, MultirecordWithRecordOfNoHeightOrWidth) {
  form();
  struct Case {
    int32_t width, height;
    uint16_t across, down;
  } cases[] = {{8000, 50, 3, 2}, {50, 6000, 3, 4}, {50, 50, 3, 2}};
  for (const Case &c : cases) {
    uint16_t options = DL_COPIESDOWN | DL_COPIESACROSS;
    FORMOBJ *mr =
        FMlayoutMultirecord(page_, options, RS2POINT{360, 360}, c.height, c.width, RS2POINT{40, 40});
    ASSERT_NE(mr, nullptr);
    FORMMULTIREC *m = MRregion(mr);
    ASSERT_NE(m->master, nullptr);
    FMsizeMultirecord(mr, options, c.height);
    EXPECT_EQ(m->across, c.across) << c.width << "x" << c.height;
    EXPECT_EQ(m->down, c.down) << c.width << "x" << c.height;
    Rs2DestroyObject(mr);
  }
}

// The layout works on its own copy: a field already shown is skipped
// without the caller's list losing its field number.
TEST_F(Layout, CallersListIsNotChangedAndShownFieldsAreSkipped) {
  table("KUNDEN", kKunden);
  FORMMGR *d = form();
  model(d, {"KUNDEN"});
  std::vector<FIELDREF> before(entries_[0].refs, entries_[0].refs + entries_[0].count);
  uint16_t options = kForm & ~DL_FRESH;
  layout(d, options);
  size_t first = fieldsIn(&page_->head).size();
  layout(d, options);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(fieldsIn(&page_->head).size(), first) << "the second run finds every field shown";
  EXPECT_EQ(std::memcmp(before.data(), entries_[0].refs, before.size() * sizeof(FIELDREF)), 0);
}

// Without DL_FRESH a detail counts as shown when a Record of its own table
// is there; the master's record does not hide the detail.
TEST_F(Layout, DetailPresenceComparesTheDetailsTable) {
  table("KUNDEN", kKunden);
  table("AUFTRAG", kAuftrag);
  FORMMGR *d = form();
  model(d, {"KUNDEN", "AUFTRAG"});
  uint16_t options = (kForm & ~(DL_FRESH | DL_SINGLE));
  layout(d, options);
  auto count = [&](uint16_t id) {
    int n = 0;
    std::function<void(RS2OBJECT *)> walk = [&](RS2OBJECT *o) {
      for (RS2OBJECT *c = o->firstChild; c; c = c->next) {
        if (c->cls->id == id) ++n;
        walk(c);
      }
    };
    walk(&d->head);
    return n;
  };
  EXPECT_EQ(count(CID_TABLEFRAME), 1) << "the detail is made inside the master's record";
  layout(d, options | DL_SINGLE);
  EXPECT_EQ(count(CID_TABLEFRAME), 1) << "and not made again";
}

// ---- the frame of a run ---------------------------------------------------------------------

TEST_F(Layout, SkipAndEmptyListLeaveTheDocumentAlone) {
  table("KUNDEN", kKunden);
  FORMMGR *d = form();
  model(d, {"KUNDEN"});
  layout(d, kForm | DL_SKIP);
  VTLIST none{0, entries_.data()};
  FMdefaultLayout(&none, kForm, page_, d->dataModel);
  FMdefaultLayout(nullptr, kForm, page_, d->dataModel);
  EXPECT_EQ(page_->head.firstChild, nullptr);
  EXPECT_FALSE(d->windowState & DL_WSF_RUNNING);
}

TEST_F(Layout, PlacedFieldsFormARingOfTabSuccessors) {
  table("KUNDEN", kKunden);
  FORMMGR *d = form();
  model(d, {"KUNDEN"});
  layout(d, kForm);
  std::vector<FORMOBJ *> f = fieldsIn(&page_->head);
  ASSERT_EQ(f.size(), 3u);
  for (size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i]->tabNext, f[(i + 1) % f.size()]);
    EXPECT_EQ(f[(i + 1) % f.size()]->tabPrev, f[i]);
  }
  EXPECT_EQ(d->firstPlaced, nullptr);
  EXPECT_FALSE(d->docFlags2 & DL_DF2_RUNNING);
  EXPECT_FALSE(d->objectFlags & DL_DOF_LINKRUNNING);
}

// ---- geometry -------------------------------------------------------------------------------

TEST_F(Layout, FitTextSize) {
  struct Case {
    int32_t maximum, w, h;
    uint16_t lines;
    int32_t outW, outH;
  } cases[] = {
      {100, 1000, 10, 6, 100, 60}, // ten times too wide: 6 lines, capped at the maximum
      {100, 100, 10, 1, 100, 10},  // exactly as wide stays on one line
      {300, 700, 20, 3, 234, 60},  {0, 50, 10, 6, 1, 60}, // a maximum of 0 counts as 1
      {-5, 0, 10, 1, 0, 10},
  };
  for (const Case &c : cases) {
    int32_t size[2] = {c.w, c.h};
    EXPECT_EQ(FMfitTextSize(c.maximum, size), c.lines) << c.maximum << " " << c.w;
    EXPECT_EQ(size[0], c.outW) << c.maximum << " " << c.w;
    EXPECT_EQ(size[1], c.outH) << c.maximum << " " << c.w;
  }
}

TEST_F(Layout, LinkDepth) {
  TABLELINK *a = FMNEWTABLELINK("A"), *b = FMNEWTABLELINK("B"), *c = FMNEWTABLELINK("C"),
            *e = FMNEWTABLELINK("E");
  EXPECT_EQ(FMlinkDepth(nullptr), 0);
  EXPECT_EQ(FMlinkDepth(a), 1);
  FMADDTABLELINK(b, a, TL_ONETOMANY);
  EXPECT_EQ(FMlinkDepth(a), 2);
  FMADDTABLELINK(e, a, TL_ONETOMANY);
  EXPECT_EQ(FMlinkDepth(a), 2) << "two details of one level";
  FMADDTABLELINK(c, b, TL_ONETOMANY);
  EXPECT_EQ(FMlinkDepth(a), 3) << "a detail with details of its own";
  EXPECT_EQ(FMlinkDepth(b), 3);
  FMFREETABLELINK(a);
}

// Where new objects go beside existing ones: right while the used width
// (times 2 or 4 for deeper models) still fits, else below.
TEST_F(Layout, NextFreeOriginByDepthAndRoom) {
  TABLELINK *single = FMNEWTABLELINK("A"), *deep = FMNEWTABLELINK("B"), *b = FMNEWTABLELINK("C"),
            *c = FMNEWTABLELINK("D");
  FMADDTABLELINK(b, deep, TL_ONETOMANY);
  FMADDTABLELINK(c, b, TL_ONETOMANY);
  struct Case {
    int32_t boxW, childW;
    TABLELINK *link;
    int32_t x, y;
  } cases[] = {
      {12000, 2000, single, 2100, 144},                                 // right
      {12000, 2000, deep, 2100, 144},                                   // four times 2100 still fits
      {12000, 3000, single, 3100, 144}, {12000, 3000, deep, 144, 1100}, // four times 3100 does not: below
      {3400, 2000, single, 144, 1100},                                  // less than an inch left: below
  };
  for (const Case &k : cases) {
    FORMOBJ *box = add(nullptr, &BoxClass, 0, 0, k.boxW, 12000);
    add(box, &BoxClass, 0, 0, k.childW, 1000);
    RS2POINT out{};
    FMnextFreeOrigin(k.link, RS2POINT{144, 144}, RS2POINT{100, 100}, box, &out);
    EXPECT_EQ(out.x, k.x) << k.boxW << " " << k.childW;
    EXPECT_EQ(out.y, k.y) << k.boxW << " " << k.childW;
    Rs2DestroyObject(box);
  }
  FMFREETABLELINK(single);
  FMFREETABLELINK(deep);
}

TEST_F(Layout, MarginsAreCappedAndStartInsideThePrintableArea) {
  FORMMGR *d = form(100000, 100000);
  FORMOBJ *box = add(nullptr, &BoxClass, 0, 0, 100000, 100000);
  RS2POINT gap, origin;
  FMlayoutMargins(&gap, box, &origin);
  EXPECT_EQ(origin.x, 144);
  EXPECT_EQ(origin.y, 144);
  EXPECT_EQ(gap.x, 144);
  EXPECT_EQ(gap.y, 144);
  FMlayoutMargins(&gap, page_, &origin);
  EXPECT_EQ(origin.x, d->marginL);
  EXPECT_EQ(origin.y, d->marginT);
  Rs2DestroyObject(box);
}

} // namespace
