// tftest.h - a small TableFrame for the frame's tests: a frame in a form
// document with a Header holding one heading per column and a Record
// holding one Field per column, laid out on the column boundary array.
#pragma once

#include "fflabel.h"
#include "fmregion.h"
#include "fmtableframe.h"
#include "formfield.h"
#include "formtest.h"

#include <srv.h>

#include <string>
#include <vector>

namespace tftest {

constexpr int32_t kHeaderHeight = 250;
constexpr int32_t kRowHeight = 300;

class FrameFixture : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    ASSERT_NE(doc_, nullptr);
  }
  // A frame whose columns have the given widths; its objects fill their columns.
  FORMTABLE *frame(const std::vector<int32_t> &widths) {
    auto *t = TFtable(FMCREATEOBJECTOFCLASS(doc_, &TableFrameClass));
    int32_t total = TF_GAPX;
    for (int32_t w : widths) total += w + TF_GAPX;
    place(t, 360, 360, total + 200, 3000);
    Rs2InsertChild(doc_, t, nullptr);
    header_ = FMobj(FMCREATEOBJECTOFCLASS(doc_, &HeaderClass));
    record_ = static_cast<FORMRECORD *>(FMCREATEOBJECTOFCLASS(doc_, &RecordClass));
    place(header_, 0, 0, total, kHeaderHeight);
    place(record_, 0, kHeaderHeight, total, kRowHeight);
    Rs2InsertChild(t, header_, nullptr);
    Rs2InsertChild(t, record_, nullptr);
    record_->recFlags |= RECF_INTABLE;
    record_->chainHead = record_;
    t->header = header_, t->record = record_;
    t->columnCount = uint16_t(widths.size());
    t->bounds = static_cast<int32_t *>(SrvAlloc(widths.size() * 4));
    int32_t left = TF_GAPX;
    for (size_t i = 0; i < widths.size(); ++i) {
      void *label = Rs2CreateObject(nullptr, Rs2ClassById(CID_TEXT));
      place(label, left, 75, widths[i], 100);
      FFsetLabelText(label, ("H" + std::to_string(i + 1)).c_str());
      place(label, left, 75, widths[i], 100);
      Rs2Head(label)->objFlags |= TF_LABEL_AUTOMATIC;
      Rs2InsertChild(header_, label, nullptr);
      FORMOBJ *f = FMobj(FMCREATEOBJECTOFCLASS(doc_, &FieldClass));
      place(f, left, 0, widths[i], kRowHeight - 1);
      setName(f, ("F" + std::to_string(i + 1)).c_str());
      Rs2InsertChild(record_, f, nullptr);
      left += widths[i] + TF_GAPX;
      t->bounds[i] = left;
    }
    t->obj.head.extentW = left;
    return t;
  }
  static void place(void *o, int32_t l, int32_t t, int32_t w, int32_t h) {
    RS2RECT r{l, t, l + w, t + h};
    Rs2SetObjectRect(o, &r);
  }
  static std::vector<int32_t> bounds(const FORMTABLE *t) {
    return std::vector<int32_t>(t->bounds, t->bounds + t->columnCount);
  }
  // The names of the record's fields from left to right, each with its left edge and width.
  std::string fields() const {
    std::string s;
    for (RS2OBJECT *c = record_->obj.head.firstChild; c; c = c->next) {
      if (!s.empty()) s += " ";
      s += std::string(Rs2GetObjectName(c)) + "@" + std::to_string(c->left) + "+" + std::to_string(c->width);
    }
    return s;
  }
  // The heading texts with their left edges.
  std::string headings() const {
    std::string s;
    for (RS2OBJECT *c = header_->head.firstChild; c; c = c->next) {
      size_t n = 0;
      const char *text = Rs2GetObjectText(c, &n);
      if (!s.empty()) s += " ";
      s += std::string(text, n) + "@" + std::to_string(c->left);
    }
    return s;
  }
  FORMMGR *doc_ = nullptr;
  FORMOBJ *header_ = nullptr;
  FORMRECORD *record_ = nullptr;
};

} // namespace tftest
