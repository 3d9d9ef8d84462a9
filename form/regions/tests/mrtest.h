// mrtest.h - a Multirecord for the region's tests: a region in a form
// document with its master Record placed at a known rectangle, the copies
// built for a grid of across x down in a fill order, and the members of
// the chain with their copy index and rectangle.
#pragma once

#include "fmregion.h"
#include "formtest.h"

#include <string>
#include <vector>

namespace mrtest {

// The master's rectangle of every grid test (region coordinates).
constexpr int32_t kMasterLeft = 144, kMasterTop = 144, kMasterW = 1000, kMasterH = 500;

struct Grid {
  int16_t across, down;
  bool rowOrder;
  int16_t gapX, gapY;
};

class RegionFixture : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    ASSERT_NE(doc_, nullptr);
  }
  // A region of the grid with its master at the known rectangle; copies when asked.
  FORMMULTIREC *region(const Grid &g, bool copies) {
    m_ = MRregion(FMCREATEOBJECTOFCLASS(doc_, &MultirecordClass));
    RS2RECT r{360, 360, 360 + 12000, 360 + 8000};
    Rs2SetObjectRect(m_, &r);
    Rs2InsertChild(doc_, m_, nullptr);
    m_->across = g.across, m_->down = g.down, m_->gapX = g.gapX, m_->gapY = g.gapY;
    m_->layoutFlags = g.rowOrder ? MRL_ROWORDER : 0;
    EXPECT_EQ(MRlayoutCopies(&m_->obj, 0), 0);
    RS2RECT mr{kMasterLeft, kMasterTop, kMasterLeft + kMasterW, kMasterTop + kMasterH};
    Rs2SetObjectRect(m_->master, &mr);
    if (copies) { EXPECT_EQ(MRlayoutCopies(&m_->obj, 1), 0); }
    return m_;
  }
  // The chain as "index:left,top" entries.
  std::string chain() const {
    std::string s;
    int n = 0;
    for (FORMRECORD *r = m_->master; r && n < 1000; r = r->nextCopy, ++n) {
      if (!s.empty()) s += " ";
      s += std::to_string(r->row) + ":" + std::to_string(r->obj.head.left) + "," +
           std::to_string(r->obj.head.top);
    }
    return s;
  }
  // The region's Record children in list order, by copy index.
  std::string children() const {
    std::string s;
    for (RS2OBJECT *c = m_->obj.head.firstChild; c; c = c->next) {
      if (!FRisRecord(c)) continue;
      if (!s.empty()) s += " ";
      s += std::to_string(FRrecord(c)->row);
    }
    return s;
  }
  FORMOBJ *copy(int16_t i) { return MRcopyAt(&m_->obj, i); }
  FORMMGR *doc_ = nullptr;
  FORMMULTIREC *m_ = nullptr;
};

} // namespace mrtest
