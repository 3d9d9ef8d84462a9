// cttest.h - a Crosstab for the crosstab's tests: a design form holding
// one Crosstab at (360, 360), 6000 by 3000 twips, with its three default
// cells, and a table link of AUFTRAG whose field descriptors are set up in
// memory (no engine): 1 Kundennr (32-bit), 2 Auftragsnr (32-bit),
// 3 Artikel (text), 4 Menge (16-bit), 5 Notiz (memo), 6 Preis (IEEE
// double), the form's data model.
#pragma once

#include "fmcrosstab.h"
#include "formfield.h"
#include "formtest.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>
#include <string>

namespace cttest {

constexpr int32_t kLeft = 360, kTop = 360, kWidth = 6000, kHeight = 3000;

// A rectangle as "left,top,right,bottom".
inline std::string text(const RS2RECT &r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

enum : uint16_t { kKundennr = 1, kAuftragsnr = 2, kArtikel = 3, kMenge = 4, kNotiz = 5, kPreis = 6 };

class CrosstabFixture : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    ASSERT_NE(doc_, nullptr);
    ct_ = newCrosstab();
    ASSERT_EQ(CTcreateDefaultCells(&ct_->obj), 0);
    link_ = fakeLink("AUFTRAG");
    link_->linkFlags |= TL_PRIMARY;
    doc_->dataModel = link_; // the form's data model, as its tables are
  }
  void TearDown() override {
    doc_->dataModel = nullptr;
    FMFREETABLELINK(link_);
    FormFixture::TearDown();
  }
  FORMCROSSTAB *newCrosstab() {
    auto *t = CTcrosstab(FMCREATEOBJECTOFCLASS(doc_, &CrosstabClass));
    RS2RECT r{kLeft, kTop, kLeft + kWidth, kTop + kHeight};
    Rs2SetObjectRect(t, &r);
    EXPECT_EQ(Rs2InsertChild(doc_, t, nullptr), 0);
    return t;
  }
  TABLELINK *fakeLink(const char *table) {
    TABLELINK *l = FMCREATETABLELINK(session_, table);
    struct Def {
      const char *name;
      uint16_t type, sub;
    } defs[] = {{"Kundennr", 6, 0}, {"Auftragsnr", 6, 0}, {"Artikel", 1, 0},
                {"Menge", 5, 0},    {"Notiz", 3, 22},     {"Preis", 14, 0}};
    const uint16_t n = sizeof defs / sizeof defs[0];
    l->fields = static_cast<FLDDESC *>(SrvAlloc(n * sizeof(FLDDESC)));
    std::memset(l->fields, 0, n * sizeof(FLDDESC));
    for (uint16_t i = 0; i < n; ++i) {
      l->fields[i].fieldNum = uint16_t(i + 1);
      std::strcpy(l->fields[i].name, defs[i].name);
      l->fields[i].type = defs[i].type, l->fields[i].subType = defs[i].sub;
    }
    l->props.fieldCount = n;
    return l;
  }
  FIELDREF ref(uint16_t field, uint8_t op = 0, TABLELINK *link = nullptr) {
    FIELDREF r{};
    r.kind = FR_FIELD;
    r.link = link ? link : link_;
    r.field = field;
    r.valueType = FMFIELDTYPE(r.link, field);
    r.summaryOp = op;
    r.row = -1;
    return r;
  }
  // A Field of the given binding inside container at (l, t), 600 by 240.
  FORMFIELD *field(void *container, const FIELDREF &b, int32_t l = 75, int32_t t = 75,
                   uint16_t display = FDT_PLAIN) {
    auto *f = FFfield(FMCREATEOBJECTOFCLASS(doc_, &FieldClass));
    f->binding = b;
    f->displayType = display;
    RS2RECT r{l, t, l + 600, t + 240};
    Rs2SetObjectRect(f, &r);
    EXPECT_EQ(Rs2InsertChild(container, f, nullptr), 0);
    return f;
  }
  static RS2RECT rectOf(const void *o) {
    RS2RECT r;
    Rs2GetObjectRect(o, &r);
    return r;
  }
  FORMCELL *column() const { return ct_->columnCell; }
  FORMCELL *category() const { return ct_->categoryCell; }
  FORMCELL *summary() const { return ct_->summaryCell; }

  FORMMGR *doc_ = nullptr;
  FORMCROSSTAB *ct_ = nullptr;
  TABLELINK *link_ = nullptr;
};

} // namespace cttest
