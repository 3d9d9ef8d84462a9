// layouttest.h - the fixture of the default-layout and field-label tests:
// engine tables of any shape in a working directory of their own, a form
// (or report band) of a given page size with margins of 360 twips, a data
// model of a master and its one-to-many details on field 1 with the field
// entries of every table, the errors the runtime shows, and dumps of the
// objects the layout made.
#pragma once

#include "engtest.h"
#include "fflabel.h"
#include "fmlayout.h"
#include "fmpages.h"
#include "formfield.h"
#include "formtest.h"
#include "tablelink.h"

#include <cvtest/files.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace layouttest {

using engtest::Field;

class Layout : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    work_ = std::make_unique<cvtest::WorkDir>("layout");
    SrvSetWorkingDirectory(session_, work_->path().c_str());
    ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db_), 0);
    errors_ = std::make_unique<formtest::PostedErrors>();
  }
  void TearDown() override {
    freeEntries();
    for (FORMMGR *d : made_) FMfreeDataModel(d);
    errors_.reset();
    EngCloseDatabase(&db_);
    FormFixture::TearDown();
    work_.reset();
  }
  void table(const std::string &name, std::vector<Field> fields) {
    engtest::TableDef t{name, ENG_DRV_NATIVE, std::move(fields), {}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
  }
  // A form of one page of w x h twips with margins of 360 all round.
  FORMMGR *form(int32_t w = 12240, int32_t h = 15840, bool report = false) {
    FORMMGR *d = makeDoc(report ? &ReportClass : &FormClass);
    if (report) d->docFlags |= DF_REPORT;
    d->pageW = w, d->pageH = h;
    d->marginL = d->marginT = 360, d->marginR = w - 360, d->marginB = h - 360;
    d->objectFlags |= DL_DOF_STRETCH;
    page_ = report ? add(d, &BandClass, 0, 0, w, h) : FMobj(FORMPAGEADD(d));
    if (report) page_->head.objFlags |= DL_OBJ_PAGELIKE;
    made_.push_back(d);
    return d;
  }
  // The model: the first table the master, the others its one-to-many
  // details on field 1 (or, with masters, details of the table of that
  // index).
  TABLELINK *model(FORMMGR *d, std::vector<std::string> tables, std::vector<size_t> masters = {}) {
    TABLELINK *root = nullptr;
    for (size_t i = 0; i < tables.size(); ++i) {
      const std::string &t = tables[i];
      TABLELINK *l = FMCREATETABLELINK(session_, t.c_str());
      if (!root) {
        root = l;
        l->linkFlags |= TL_PRIMARY;
        d->dataModel = root;
      } else {
        l->pairCount = 1;
        l->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
        l->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
        l->masterFields[0] = l->detailFields[0] = 1;
        FMADDTABLELINK(l, i < masters.size() ? links_[masters[i]] : root, TL_ONETOMANY);
      }
      links_.push_back(l);
    }
    FMSETTABLESESSION(d, root);
    EXPECT_EQ(FMOPENTABLE(root, OT_RECURSE | OT_NOINTERACTION), 0);
    for (TABLELINK *l : links_)
      if (!l->props.fieldCount) { EXPECT_EQ(FMOPENTABLE(l, OT_NOINTERACTION), 0) << l->tableName; }
    for (TABLELINK *l : links_) {
      VTFIELD e{};
      EXPECT_EQ(FMfieldEntryOfLink(l, &e), 0);
      entries_.push_back(e);
    }
    return root;
  }
  void freeEntries() {
    for (VTFIELD &e : entries_) SrvFree(e.refs);
    entries_.clear();
    links_.clear();
  }
  void layout(FORMMGR *d, uint16_t options) {
    VTLIST list{uint16_t(entries_.size()), entries_.data()};
    FMdefaultLayout(&list, options, page_, d->dataModel);
  }
  // The objects below the document: class, left, top, width, height.
  static void dump(std::ostringstream &out, const RS2OBJECT *o, int depth) {
    for (const RS2OBJECT *c = o->firstChild; c; c = c->next) {
      out << std::string(2 * depth, ' ') << c->cls->name << ' ' << c->left << ',' << c->top << ' ' << c->width
          << 'x' << c->height << '\n';
      dump(out, c, depth + 1);
    }
  }
  static std::string tree(FORMMGR *d) {
    std::ostringstream out;
    dump(out, &d->head, 0);
    return out.str();
  }
  static std::vector<FORMOBJ *> fieldsIn(const RS2OBJECT *o) {
    std::vector<FORMOBJ *> v;
    for (const RS2OBJECT *c = o->firstChild; c; c = c->next) {
      if (FFisField(c)) v.push_back(FMobj(const_cast<RS2OBJECT *>(c)));
      if (!FFisField(c)) {
        auto inner = fieldsIn(c);
        v.insert(v.end(), inner.begin(), inner.end());
      }
    }
    return v;
  }
  std::unique_ptr<cvtest::WorkDir> work_;
  std::unique_ptr<formtest::PostedErrors> errors_;
  ENGDB db_ = 0;
  FORMOBJ *page_ = nullptr;
  std::vector<FORMMGR *> made_;
  std::vector<TABLELINK *> links_;
  std::vector<VTFIELD> entries_;
};

} // namespace layouttest
