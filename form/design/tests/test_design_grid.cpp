// The design grid: set-up from WIN.INI's measurement setting, the interval
// of a fraction, snapping on both sides of the origin, unusable steps, and
// the origin change.
#include "fmdesignsvc.h"
#include "formtest.h"

#include <cvtest/files.h>
#include <windows.h>

using namespace formtest;

namespace {

// Steps are kept in sixteenths of a twip: 1440 means 90 twips, a sixteenth of an inch. Coordinates
// and origins are whole twips. makeDoc fills the grid from the Windows setting in force at that
// moment.
class Grid : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
  }
  // Sets both axes alike and leaves measure and fraction alone, so X and Y can be held to the same
  // expected values.
  void grid(int32_t origin, int32_t step) {
    doc_->grid.originX = doc_->grid.originY = origin;
    doc_->grid.stepX = doc_->grid.stepY = step;
  }
  cvtest::WorkDir dir_{"cvgrid"};
  FORMMGR *doc_ = nullptr;
};

TEST_F(Grid, SnapsToTheNearestLineOnBothSidesOfTheOrigin) {
  struct Case {
    int32_t origin, step, v, snapped;
  };
  const Case cases[] = {
      {0, 1440, 44, 0},     {0, 1440, 45, 90},     {0, 1440, 134, 90},    {0, 1440, 135, 180},
      {0, 1440, -44, 0},    {0, 1440, -45, 0},     {0, 1440, -46, -90},   {0, 1440, -134, -90},
      {0, 1440, -135, -90}, {0, 1440, -136, -180}, {100, 1440, 144, 100}, {100, 1440, 145, 190},
      {100, 1440, 55, 100}, {100, 1440, 54, 10},   {0, 907, 28, 0},       {0, 907, 29, 56},
      {0, 907, 86, 113},    {0, 907, -29, -56},    {0, 907, -28, 0},      {0, 907, -86, -113},
  };
  for (const Case &c : cases) {
    grid(c.origin, c.step);
    EXPECT_EQ(FMgridSnapX(doc_, c.v), c.snapped)
        << "x " << c.v << " origin " << c.origin << " step " << c.step;
    EXPECT_EQ(FMgridSnapY(doc_, c.v), c.snapped) << "y " << c.v;
  }
}

TEST_F(Grid, AStepWithoutLowBitsSnapsNothing) {
  // 65536 and 3 * 65536 have their low 16 bits clear, so they count as a zero step, which gives no
  // lines to round to.
  for (int32_t step : {0, 65536, 3 * 65536}) {
    grid(0, step);
    EXPECT_EQ(FMgridSnapX(doc_, 1234), 1234) << step;
    EXPECT_EQ(FMgridSnapY(doc_, -77), -77) << step;
  }
  grid(0, 65536 + 1440);
  EXPECT_EQ(FMgridSnapX(doc_, 45), 90) << "the low 16 bits are the step";
}

TEST_F(Grid, SetUpFollowsTheWindowsMeasure) {
  struct Case {
    const char *iMeasure; // null: no key
    uint16_t measure;
    int32_t step;
    uint16_t denominator;
  };
  // An inch is 23040 sixteenths of a twip, so 1/16 gives 1440; a centimetre is about 9070.9, so
  // 1/10 gives 907.
  const Case cases[] = {{nullptr, GRID_INCHES, 1440, 16},
                        {"1", GRID_INCHES, 1440, 16},
                        {"0", GRID_CENTIMETRES, 907, 10},
                        {"7", GRID_INCHES, 1440, 16}};
  for (const Case &c : cases) {
    // A null value deletes the key. The setting must be written before makeDoc, which reads it
    // while it builds the document.
    WriteProfileString("intl", "iMeasure", c.iMeasure);
    FORMMGR *d = makeDoc();
    EXPECT_EQ(d->grid.measure, c.measure) << (c.iMeasure ? c.iMeasure : "none");
    EXPECT_EQ(d->grid.stepX, c.step);
    EXPECT_EQ(d->grid.stepY, c.step);
    EXPECT_EQ(d->grid.numerator, 1);
    EXPECT_EQ(d->grid.denominator, c.denominator);
  }
  WriteProfileString("intl", "iMeasure", "0");
  FORMMGR *d = makeDoc();
  EXPECT_EQ(FMgridSnapX(d, 60), 56) << "metric lines at 56, 113, 170";
  EXPECT_EQ(FMgridSnapX(d, 160), 170);
}

TEST_F(Grid, SetUpKeepsAUsableGridOfTheSameMeasure) {
  // A quarter inch, 23040 / 4 = 5760, differs from the default 1440, so a kept grid can be told
  // from a fresh one. The document has to be in inches here, because a change of measure discards
  // the fraction.
  doc_->grid.numerator = 1, doc_->grid.denominator = 4;
  doc_->grid.stepX = doc_->grid.stepY = 5760;
  FMgridSetup(doc_, GRID_INCHES);
  EXPECT_EQ(doc_->grid.stepX, 5760);
  EXPECT_EQ(doc_->grid.denominator, 4);
  FMgridSetup(doc_, GRID_CENTIMETRES);
  EXPECT_EQ(doc_->grid.stepX, 907);
  FMgridSetup(doc_, 9);
  EXPECT_EQ(doc_->grid.measure, GRID_INCHES) << "an unknown measure counts as inches";
}

TEST_F(Grid, IntervalOfAFraction) {
  struct Case {
    uint16_t measure, num, den;
    int32_t step;
  };
  // For inches the interval is 23040 * num / den and must fit 16 bits: 4095/1440 gives 65520 and
  // passes, 3/1 gives 69120 and is answered with 0. So is 1/3000, which comes to less than half a
  // twip.
  const Case cases[] = {
      {GRID_INCHES, 1, 16, 1440},     {GRID_INCHES, 1, 8, 2880},        {GRID_INCHES, 1, 1, 23040},
      {GRID_CENTIMETRES, 1, 10, 907}, {GRID_CENTIMETRES, 1, 2, 4535},   {GRID_INCHES, 2, 1, 46080},
      {GRID_INCHES, 0, 16, 0},        {GRID_INCHES, 1, 0, 0},           {GRID_INCHES, 1, 3000, 0},
      {GRID_INCHES, 3, 1, 0},         {GRID_INCHES, 4095, 1440, 65520},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FMgridInterval(c.measure, c.num, c.den), c.step) << c.measure << " " << c.num << "/" << c.den;
}

TEST_F(Grid, CalculateIntervalFallsBackToWindowsWhenAFieldIsMissingOrUnusable) {
  WriteProfileString("intl", "iMeasure", "1");
  doc_->grid.measure = GRID_CENTIMETRES, doc_->grid.numerator = 1, doc_->grid.denominator = 2;
  EXPECT_EQ(FMGRIDCALCULATEINTERVAL(doc_), 0);
  EXPECT_EQ(doc_->grid.stepX, 4535);
  for (uint16_t num : {0, 5}) {
    doc_->grid.measure = GRID_INCHES, doc_->grid.numerator = num, doc_->grid.denominator = 0;
    // Putting the stale 4535 back in both rounds makes the 1440 below prove that the step was
    // computed anew.
    doc_->grid.stepX = doc_->grid.stepY = 4535;
    EXPECT_EQ(FMGRIDCALCULATEINTERVAL(doc_), 0);
    EXPECT_EQ(doc_->grid.denominator, 16) << "set up from Windows again";
    EXPECT_EQ(doc_->grid.stepX, 1440);
  }
  doc_->grid.measure = GRID_INCHES, doc_->grid.numerator = 3, doc_->grid.denominator = 1;
  // The fallback also returns 0, so the caller learns of it from the fields: the numerator goes
  // from 3 back to 1.
  EXPECT_EQ(FMGRIDCALCULATEINTERVAL(doc_), 0);
  EXPECT_EQ(doc_->grid.stepX, 1440) << "three inches do not fit the step: refused";
  EXPECT_EQ(doc_->grid.numerator, 1);
}

TEST_F(Grid, OriginChangesOnlyWhenItMoves) {
  EXPECT_EQ(FMsetGridOrigin(doc_, 0, 0, 0), 0) << "already there";
  EXPECT_EQ(FMsetGridOrigin(doc_, 30, 0, 0), 1);
  EXPECT_EQ(doc_->grid.originX, 30);
  EXPECT_EQ(FMsetGridOrigin(doc_, 30, 0, 1), 0);
  EXPECT_EQ(FMsetGridOrigin(doc_, 30, -40, 1), 1);
  EXPECT_EQ(doc_->grid.originY, -40);
  grid(30, 1440);
  // 80 is 50 twips from the origin 30 and rounds to one step of 90, giving 120; counted from zero
  // it would be 90.
  EXPECT_EQ(FMgridSnapX(doc_, 80), 120) << "lines counted from the origin";
}

} // namespace
