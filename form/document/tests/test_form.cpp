// The document record and the Form class: defaults, the stored records 14,
// 15, 46 and 52 (byte layout, version upgrades, bounds), save and load on a
// stream, properties and their refusals, clones and stacked pages.
#include "cvwform.h"
#include "fmclasses.h"
#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmsearch.h"
#include "formfile.h"
#include "fmsheets.h"
#include "formrecords.h"
#include "tablelink.h"
#include "formtest.h"

#include <srv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Messages to the document's frame, recorded.
struct FrameMessage {
  unsigned message;
  uintptr_t wParam;
  intptr_t lParam;
};
// Shared by the frame tests. Each of them clears it before the one call it checks, so the size
// afterwards counts the messages of that call alone.
static std::vector<FrameMessage> g_frame;
static LRESULT CALLBACK recordFrame(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // The messages checked here, 7003 and 7014, fall in this range and are answered with 0. The rest
  // must go to DefWindowProc: a 0 returned for WM_NCCREATE would make CreateWindow fail.
  if (message >= 7000 && message < 7100) {
    g_frame.push_back({message, wParam, lParam});
    return 0;
  }
  return DefWindowProc(w, message, wParam, lParam);
}
// A frame window of the document's own that records what it is sent.
static uintptr_t frameRecorder() {
  // The static is initialised by the lambda on the first call only, so the class is registered
  // once and later tests get the same window.
  static HWND w = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = recordFrame;
    wc.lpszClassName = "FrameRecorder";
    RegisterClass(&wc);
    return CreateWindow("FrameRecorder", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }();
  return reinterpret_cast<uintptr_t>(w);
}

// The class versions a document file gives: a load-version table as the
// container reader installs it, with the stored version of Form.
static FMLOADVERSIONS formVersions(uint16_t stored) {
  // The table starts as zeros and only the entry of Form is filled. The limits come from FormClass
  // itself, so the stored version is the one thing a test varies; oldestRead - 1, for example, is
  // one version too old.
  FMLOADVERSIONS t{};
  t.met[CID_FORM] = true;
  t.stored[CID_FORM] = stored;
  t.storedReader[CID_FORM] = FormClass.oldestReader;
  t.oldestRead[CID_FORM] = FormClass.oldestRead;
  t.current[CID_FORM] = FormClass.curVersion;
  return t;
}

// What a document's destroy releases besides its records, recorded.
static std::vector<std::string> g_released;
// The object whose life releaseContainer checks. The pointer is handed only to Rs2IsLiveObject and
// compared there, so it may be stale by the time the hook runs.
static void *g_childAtOleRelease = nullptr;
extern "C" void ExeFreeCodeHandle(void *) { g_released.push_back("code"); }
static void releaseContainer(void *) {
  // The order of release is put into the text itself. If the child still lives when the container
  // goes, the recorded string differs from the plain "ole" and the comparison of the list fails.
  g_released.push_back(Rs2IsLiveObject(g_childAtOleRelease) ? "ole before the objects" : "ole");
}

// The layout modes the data model supports, as the report layer answers.
static uint16_t g_openModes = 0x1F0;
static uint16_t openModesOfModel(TABLELINK *) { return g_openModes; }

namespace {

using Bytes = std::vector<uint8_t>;

// Documents made by the test are destroyed with it.
class FormDoc : public formtest::FormFixture {
 protected:
  // The fixture destroys what is made here, so a test that destroys such a document itself calls
  // forget first. Clones do not come from here, and the tests destroy them by hand.
  FORMMGR *make(OBJCLASS *cls = &FormClass) { return makeDoc(cls); }
};

// Reads the low byte first. There is no bounds check, so at + 1 must lie inside the vector.
uint16_t u16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
int32_t i32(const Bytes &b, size_t at) {
  // Joined as unsigned words, so that the upper half is not shifted into a sign bit. The words
  // 0xFFF0 and 0xFFFF give 0xFFFFFFF0, which the cast turns into -16.
  return static_cast<int32_t>(static_cast<uint32_t>(u16(b, at)) |
                              (static_cast<uint32_t>(u16(b, at + 2)) << 16));
}

TEST_F(FormDoc, CreateDefaults) {
  FORMMGR *d = make();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->viewOptions, 0x007F);
  EXPECT_EQ(d->docFlags, 0x0408);
  EXPECT_EQ(d->pageW, 12240);
  EXPECT_EQ(d->pageH, 15840);
  // The right and bottom margins are held as positions from the left and top edge, not as widths.
  // A value equal to the page size therefore means no margin at all, and property 223 reads 0 for
  // it.
  EXPECT_EQ(d->marginR, 12240);
  EXPECT_EQ(d->marginB, 15840);
  EXPECT_EQ(d->printValue, 1);
  EXPECT_EQ(d->grid.colour, 0x00808080u);
  EXPECT_EQ(d->viewFlags[0], 0x9013);
  EXPECT_EQ(d->viewFlags[1], 0x13DE);
  EXPECT_EQ(d->viewFlags[2], 0x183F);
  EXPECT_EQ(d->designType, DT_FORM);
  EXPECT_EQ(d->reportOptions[1], 207);
  // -1 stands for no style sheet; a load that meets no usable sheet record leaves it so.
  EXPECT_EQ(d->sheetIndex, -1);
  EXPECT_EQ(d->errorNesting, 0);
  EXPECT_NE(d->rs2Doc, nullptr);
  EXPECT_EQ(Rs2DocumentRecordOf(d), d->rs2Doc);
  EXPECT_TRUE(d->head.objFlags & OF_DOCUMENT);
}

// Writes one record, checks every field at its byte offset, then reads it back and writes it
// again. The record functions need no created document, so a zeroed FORMMGR is enough.
TEST(FormRecords, MainRecordLayout) {
  FORMMGR d{};
  // Nearly every field gets a value of its own, so that two fields swapped or a field moved shows
  // up at its offset. Values such as 0x01020304 also show a wrong byte order.
  d.docFlags = 0x1234;
  d.zoom = 0x0005;
  d.pageW = 0x01020304, d.pageH = 0x05060708;
  d.marginL = 11, d.marginT = 12, d.marginR = 13, d.marginB = 14;
  d.pageExtra[0] = 15, d.pageExtra[1] = -16;
  d.orientation = 2;
  // The fourth member takes a single byte in the record, at offset 48. The colour then starts at
  // 49 and the fields after it stay on odd offsets, because the record is packed without padding.
  d.grid = {100, 200, 1, 0xAB, 0x00808080, 1440 * 16, 720 * 16, 3, 4};
  d.viewFlags[0] = 0x9013, d.viewFlags[1] = 0x13DE, d.viewFlags[2] = 0x183F;
  d.printValues[0] = 0x11111111, d.printValues[1] = 0x22222222;
  d.pageCount = 3;
  d.reportOptions[0] = 0xA001, d.reportOptions[1] = 207;
  // The document word is not a member of FORMMGR. The caller passes it in for writing, and reading
  // hands it back through FMMAINEXTRA; in the record it lies at offset 83.
  Bytes b = FMwriteMainRecord(&d, 0xBEEF);
  ASSERT_EQ(b.size(), 89u);
  struct Field {
    size_t at;
    int width;
    int64_t value;
  };
  const Field fields[] = {
      {0, 2, 0x1234},  {2, 2, 5},       {4, 4, 0x01020304},  {8, 4, 0x05060708},  {12, 4, 11},
      {16, 4, 12},     {20, 4, 13},     {24, 4, 14},         {28, 4, 15},         {32, 4, -16},
      {36, 2, 2},      {38, 4, 100},    {42, 4, 200},        {46, 2, 1},          {49, 4, 0x00808080},
      {53, 4, 23040},  {57, 4, 11520},  {61, 2, 3},          {63, 2, 4},          {65, 2, 0x9013},
      {67, 2, 0x13DE}, {69, 2, 0x183F}, {71, 4, 0x11111111}, {75, 4, 0x22222222}, {79, 4, 3},
      {83, 2, 0xBEEF}, {85, 2, 0xA001}, {87, 2, 207},
  };
  // The width picks both the reader and the cast of the expected value. 0xBEEF is thus compared as
  // an unsigned word and the -16 at offset 32 as a signed long.
  for (const Field &f : fields)
    EXPECT_EQ(f.width == 2 ? u16(b, f.at) : i32(b, f.at), f.width == 2 ? uint16_t(f.value) : int32_t(f.value))
        << "offset " << f.at;
  EXPECT_EQ(b[48], 0xAB);

  FORMMGR r{};
  FMMAINEXTRA extra{};
  // Read as version 25, so no version upgrade changes a field. The margins 11 < 13 and 12 < 14 are
  // in order as well, which keeps the margin corrections out of this comparison.
  ASSERT_EQ(FMreadMainRecord(&r, b.data(), b.size(), 25, &extra), 0);
  EXPECT_EQ(extra.documentWord, 0xBEEF);
  // 0x1234 does not contain the design mode bit, so the equality holds only if reading adds it.
  EXPECT_EQ(r.docFlags, 0x1234 | DF_DESIGNMODE) << "design mode forced on";
  EXPECT_EQ(r.pageW, d.pageW);
  EXPECT_EQ(r.orientation, 2);
  EXPECT_EQ(r.grid.stepY, 720 * 16);
  EXPECT_EQ(r.printValues[1], 0x22222222);
  EXPECT_EQ(r.reportOptions[0], 0xA001);
  // Writing what was read must give the same bytes again, which also covers the fields not
  // compared one by one above. The lambda first gives d the forced bit, and it changes d only, so
  // the order in which the two arguments are evaluated does not matter.
  EXPECT_EQ(FMwriteMainRecord(&r, 0xBEEF), [&] {
    d.docFlags |= DF_DESIGNMODE;
    return FMwriteMainRecord(&d, 0xBEEF);
  }());
}

// A record 14 as a file of the given class version holds it: no orientation
// before version 18, no report options before version 16.
Bytes oldMainRecord(uint16_t version, int32_t w, int32_t h, int32_t l, int32_t r, int32_t t, int32_t b,
                    uint16_t view0, uint16_t view1, uint16_t flags) {
  // The record is written in the current layout and then cut down to the old one. The margin
  // parameters come in the order left, right, top, bottom, unlike the order in the record, which
  // is left, top, right, bottom.
  FORMMGR d{};
  d.docFlags = flags;
  d.pageW = w, d.pageH = h, d.marginL = l, d.marginR = r, d.marginT = t, d.marginB = b;
  // Fixed marks for fields the upgrades may replace. After a load, 0x1111 in the third view word
  // means it came from the record, while 0x183F means the reader supplied it.
  d.orientation = 1;
  d.viewFlags[0] = view0, d.viewFlags[1] = view1, d.viewFlags[2] = 0x1111;
  d.reportOptions[0] = 0x0F0F, d.reportOptions[1] = 0x00F0;
  d.printValues[0] = 7;
  Bytes rec = FMwriteMainRecord(&d, 9);
  // The two report option words are the last four bytes, at offsets 85 and 87. They must go before
  // the orientation is taken out: after the erase, a cut at 85 would leave two of their bytes
  // behind.
  if (version < 16) rec.resize(85);
  // Taking out the word at offset 36 moves all later fields down by two. The record is then 83
  // bytes long below version 16, 87 for versions 16 and 17, and 89 from version 18 on.
  if (version < 18) rec.erase(rec.begin() + 36, rec.begin() + 38);
  return rec;
}

// Each case builds a record of its version, reads it with that version and compares the fields an
// upgrade can touch.
TEST(FormRecords, MainRecordVersionUpgrades) {
  struct Case {
    const char *what;
    uint16_t version;
    int32_t w, h, l, r, t, b;
    uint16_t view0, view1, flags;
    uint16_t orientation, opt0, view2, view1After, flagsAfter;
    int32_t lAfter, rAfter, tAfter, bAfter;
  };
  // A right margin not beyond the left one resets the left to 0 and the right to the page width. A
  // bottom margin not below the top resets the top to 0 and the bottom to the height less 720:
  // 15840 gives 15120, and 500 would give -220, so it becomes 0. In the second view word at
  // version 23, 0x2004 becomes 0xA004, but 0x2006 stays because bit 1 is set. The screen case
  // differs by bit 0x0080 in the first view word.
  const Case cases[] = {
      {"v13 portrait: orientation from size, no report options",
       13,
       12240,
       15840,
       0,
       12240,
       0,
       15840,
       0x1013,
       0x13DE,
       0x2000,
       1,
       0,
       0x183F,
       0x13DE,
       0x0400,
       0,
       12240,
       0,
       15840},
      {"v13 landscape", 13,     15840,  12240, 0,     15840, 0,    12240, 0x1013, 0x13DE, 0, 2, 0,
       0x183F,          0x13DE, 0x0400, 0,     15840, 0,     12240},
      {"v15 keeps the third view word",
       15,
       100,
       200,
       0,
       100,
       0,
       200,
       0x1013,
       0x0000,
       0,
       1,
       0,
       0x1111,
       0x0000,
       0x0400,
       0,
       100,
       0,
       200},
      {"v16 reads the report options",
       16,
       100,
       200,
       0,
       100,
       0,
       200,
       0x1013,
       0,
       0,
       1,
       0x0F0F,
       0x1111,
       0,
       0x0400,
       0,
       100,
       0,
       200},
      {"v16 clears document bit 13",
       16,
       100,
       200,
       0,
       100,
       0,
       200,
       0x1013,
       0,
       0x2000,
       1,
       0x0F0F,
       0x1111,
       0,
       0x0400,
       0,
       100,
       0,
       200},
      {"v17 keeps document bit 13",
       17,
       100,
       200,
       0,
       100,
       0,
       200,
       0x1013,
       0,
       0x2000,
       1,
       0x0F0F,
       0x1111,
       0,
       0x2400,
       0,
       100,
       0,
       200},
      {"v18 reads the orientation",
       18,
       15840,
       12240,
       0,
       15840,
       0,
       12240,
       0x1013,
       0,
       0,
       1,
       0x0F0F,
       0x1111,
       0,
       0x0400,
       0,
       15840,
       0,
       12240},
      {"screen document has no orientation",
       20,
       100,
       200,
       0,
       100,
       0,
       200,
       0x1093,
       0,
       0,
       0,
       0x0F0F,
       0x1111,
       0,
       0x0400,
       0,
       100,
       0,
       200},
      {"v23: second view word gets bit 15",
       23,
       100,
       200,
       0,
       100,
       0,
       200,
       0x1013,
       0x2004,
       0,
       1,
       0x0F0F,
       0x1111,
       0xA004,
       0x0400,
       0,
       100,
       0,
       200},
      {"v23: not with bit 1",
       23,
       100,
       200,
       0,
       100,
       0,
       200,
       0x1013,
       0x2006,
       0,
       1,
       0x0F0F,
       0x1111,
       0x2006,
       0x0400,
       0,
       100,
       0,
       200},
      {"v24: no change", 24,     100,    200,    0, 100, 0, 200, 0x1013, 0x2004, 0, 1,
       0x0F0F,           0x1111, 0x2004, 0x0400, 0, 100, 0, 200},
      {"right margin equal to left: page width",
       25,
       12240,
       15840,
       1440,
       1440,
       0,
       15840,
       0x1013,
       0,
       0,
       1,
       0x0F0F,
       0x1111,
       0,
       0x0400,
       0,
       12240,
       0,
       15840},
      {"bottom margin above top: height - 720",
       25,
       12240,
       15840,
       0,
       12240,
       900,
       800,
       0x1013,
       0,
       0,
       1,
       0x0F0F,
       0x1111,
       0,
       0x0400,
       0,
       12240,
       0,
       15120},
      {"bottom margin fix never below 0",
       25,
       12240,
       500,
       0,
       12240,
       300,
       300,
       0x1013,
       0,
       0,
       1,
       0x0F0F,
       0x1111,
       0,
       0x0400,
       0,
       12240,
       0,
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes rec = oldMainRecord(c.version, c.w, c.h, c.l, c.r, c.t, c.b, c.view0, c.view1, c.flags);
    FORMMGR d{};
    // A mark that shows whether the reader sets printValue. Below version 25 it becomes 1; from
    // version 25 on the 5 stays.
    d.printValue = 5;
    FMMAINEXTRA extra{};
    ASSERT_EQ(FMreadMainRecord(&d, rec.data(), rec.size(), c.version, &extra), 0);
    EXPECT_EQ(d.orientation, c.orientation);
    EXPECT_EQ(d.reportOptions[0], c.opt0);
    EXPECT_EQ(d.reportOptions[1], c.version < 16 ? 0 : 0x00F0);
    EXPECT_EQ(d.viewFlags[2], c.view2);
    EXPECT_EQ(d.viewFlags[1], c.view1After);
    EXPECT_EQ(d.docFlags, c.flagsAfter);
    EXPECT_EQ(d.marginL, c.lAfter);
    EXPECT_EQ(d.marginR, c.rAfter);
    EXPECT_EQ(d.marginT, c.tAfter);
    EXPECT_EQ(d.marginB, c.bAfter);
    EXPECT_EQ(d.printValue, c.version < 25 ? 1 : 5);
    EXPECT_EQ(d.printValues[0], 7);
    EXPECT_EQ(extra.documentWord, 9);
  }
}

// The length is checked against what the version needs before the first field is copied.
TEST(FormRecords, ShortRecordsAreRefused) {
  FORMMGR d{};
  d.pageW = 777;
  Bytes rec = FMwriteMainRecord(&d, 0);
  // Nothing at all, a cut in the middle of the page size, and one byte less than the full 89.
  for (size_t n : {size_t(0), size_t(10), size_t(88)}) {
    FORMMGR r{};
    // The record holds 777 and the target 1. With 10 bytes the page width at offsets 4 to 7 is
    // present, so a reader that copied before checking the length would leave 777 here.
    r.pageW = 1;
    EXPECT_EQ(FMreadMainRecord(&r, rec.data(), n, 25, nullptr), 0x8418) << n;
    EXPECT_EQ(r.pageW, 1) << "nothing changed";
  }
  // Version 13 needs 4 bytes less than version 25.
  FORMMGR r{};
  EXPECT_EQ(FMreadMainRecord(&r, rec.data(), 85, 25, nullptr), 0x8418);
  // 83 is the full 89 less the four bytes of report options and the two of orientation, so version
  // 13 accepts a length that version 25 refuses.
  EXPECT_EQ(FMreadMainRecord(&r, rec.data(), 83, 13, nullptr), 0);
}

TEST(FormRecords, Caption) {
  Bytes b = FMwriteCaptionRecord("Kunden");
  // The length word counts the ending zero: six letters give 7.
  EXPECT_EQ(b, (Bytes{7, 0, 'K', 'u', 'n', 'd', 'e', 'n', 0}));
  std::string out;
  EXPECT_EQ(FMreadCaptionRecord(b.data(), b.size(), &out), 0);
  EXPECT_EQ(out, "Kunden");
  struct Case {
    Bytes data;
    uint16_t result;
    const char *text;
  };
  // The length word, not the size of the record, says where the text ends. In the last case 2
  // covers the x and its zero, and the two bytes after them are ignored.
  const Case cases[] = {
      {{3, 0, 'a', 'b', 0}, 0, "ab"},
      {{9, 0, 'a', 'b', 0}, 0x8418, ""}, // length beyond the record
      {{3, 0, 'a', 'b', 'c'}, 0, "abc"}, // no zero: bounded by n
      {{0, 0}, 0x8418, ""},              // n must count the zero
      {{5}, 0x8418, ""},                 // no length word
      {{2, 0, 'x', 0, 'y', 'z'}, 0, "x"},
  };
  for (const Case &c : cases) {
    std::string t;
    EXPECT_EQ(FMreadCaptionRecord(c.data.data(), c.data.size(), &t), c.result);
    // After a refusal the text is not looked at; only the result counts.
    if (!c.result) { EXPECT_EQ(t, c.text); }
  }
  std::string longText(300, 'q');
  Bytes lb = FMwriteCaptionRecord(longText.c_str());
  // 127 characters and the zero make 128.
  EXPECT_EQ(u16(lb, 0), 128) << "at most 127 characters";
  // 0x2D, 0x01 is 301 with the low byte first, and 301 letters follow without a zero. The length
  // is valid, so the record is accepted, and the reader cuts the text to the same 127 characters
  // as the writer.
  Bytes big{0x2D, 0x01};
  big.insert(big.end(), 301, 'z');
  EXPECT_EQ(FMreadCaptionRecord(big.data(), big.size(), &out), 0);
  EXPECT_EQ(out.size(), 127u);
}

TEST(FormRecords, DesignAndSheet) {
  FORMMGR d{};
  d.designType = DT_LIBRARY;
  d.options = 0x0004;
  // Two words, the design type and then the options. DT_LIBRARY is stored as 5.
  EXPECT_EQ(FMwriteDesignRecord(&d), (Bytes{5, 0, 4, 0}));
  FORMMGR r{};
  // A record of one word holds the type alone, and the options then take the value 0x0001 instead
  // of staying as they were.
  Bytes two{2, 0};
  EXPECT_EQ(FMreadDesignRecord(&r, two.data(), two.size()), 0);
  EXPECT_EQ(r.designType, DT_REPORT);
  EXPECT_EQ(r.options, 0x0001) << "older record: options bit 0 set";
  // With the second word present the options are replaced, not merged: the bit 0 left by the read
  // before is gone and 0x0004 remains.
  Bytes four{4, 0, 4, 0};
  EXPECT_EQ(FMreadDesignRecord(&r, four.data(), four.size()), 0);
  EXPECT_EQ(r.options, 0x0004);
  Bytes one{4};
  EXPECT_EQ(FMreadDesignRecord(&r, one.data(), one.size()), 0x8418);

  EXPECT_EQ(FMwriteSheetRecord("MEIN.FT"), (Bytes{'M', 'E', 'I', 'N', '.', 'F', 'T', 0}));
  struct Case {
    std::string data;
    uint16_t result;
  };
  // The strings are built with an explicit length because the constructor from a plain literal
  // would stop at the zero and leave it out of the record. The ending decides in either case of
  // letters: .ft and .FP pass, while another ending or none gives 0x811F. A record without a zero
  // or with an empty name gives 0x8418.
  const Case cases[] = {
      {std::string("mein.ft\0", 8), 0},
      {std::string("druck.FP\0", 9), 0},
      {std::string("c:\\vorlagen\\x.ft\0", 17), 0},
      {std::string("kunden.db\0", 10), 0x811F}, // a table is no style sheet
      {std::string("script.ssl\0", 11), 0x811F},
      {std::string("ohne\0", 5), 0x811F},
      {std::string("mein.ft"), 0x8418}, // no zero in the record
      {std::string("\0", 1), 0x8418},
  };
  for (const Case &c : cases) {
    std::string out;
    EXPECT_EQ(FMreadSheetRecord(reinterpret_cast<const uint8_t *>(c.data.data()), c.data.size(), &out),
              c.result)
        << c.data;
  }
}

// Records 14, 15, 46, 52 and the end record, as Form_save writes them after
// the object system's part, read back by Form_load.
TEST_F(FormDoc, SaveAndLoadRoundTrip) {
  FORMMGR *d = make();
  d->pageW = 15840, d->pageH = 12240, d->orientation = 2;
  // Eight bytes with the zero make the 9 of the record's length word. The byte 0xE4 has to reach
  // the stream and come back unchanged.
  d->caption = SrvStrDup("Auftr\xE4"
                         "ge");
  d->designType = DT_FORM;
  d->options = 0x0004;
  d->pageCount = 2;
  int16_t index = -1;
  ASSERT_EQ(FMregisterSheetNameOf(0, "EIGENE.FT", &index), 0);
  d->sheetIndex = index;
  // Kept by the object system, outside the fields of FORMMGR, so it is set and read through calls;
  // the save puts it into record 14.
  Rs2SetDocumentWord(d, 0x0102);

  SRVSTREAM *out = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&out, nullptr, 0, SRVSTREAM_WRITE), 0);
  auto save = Rs2Slot<RS2_SAVE>(d->head.cls, FO_save);
  // The refused call gets the same stream as the good one. Record 14 is expected at offset 0
  // below, so a refusal must not have written anything.
  EXPECT_EQ(save(d, out, 2), 0x841B) << "a document is not saved as an object";
  ASSERT_EQ(save(d, out, 1), 0);
  const void *data;
  size_t size;
  ASSERT_EQ(SrvStreamMemoryData(out, &data, &size), 0);
  // The bytes are copied before the stream is closed; the checks and the load further down work on
  // this copy.
  Bytes file(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  SrvStreamClose(out);

  // tag, length (with the 4-byte head), data
  size_t at = 0;
  // Checks the head at the running position and then steps over the record, so the calls must
  // follow the order in the file. A failed ASSERT returns from the lambda only, with the position
  // not moved on.
  auto expectRecord = [&](uint16_t tag, size_t dataLen) {
    ASSERT_LE(at + 4, file.size());
    EXPECT_EQ(u16(file, at), tag);
    EXPECT_EQ(u16(file, at + 2), dataLen + 4) << "tag " << tag;
    at += 4 + dataLen;
  };
  size_t r14 = at;
  expectRecord(14, 89);
  size_t r15 = at;
  expectRecord(15, 2 + 9);
  size_t r46 = at;
  expectRecord(46, 4);
  size_t r52 = at;
  // The registry keeps the sheet's full path.
  char sheetPath[SRV_MAXPATH];
  // The folder differs from machine to machine. Only the last ten characters, the slash and the
  // name, are fixed, and the expected record length is taken from the path actually found.
  FMsheetFileName(0, index, sheetPath, sizeof sheetPath);
  ASSERT_EQ(std::string(sheetPath).substr(std::string(sheetPath).size() - 10), "/EIGENE.FT");
  expectRecord(52, std::strlen(sheetPath) + 1);
  expectRecord(0, 0);
  // The end record is the last thing written; no byte may follow it.
  EXPECT_EQ(at, file.size());
  // 4 steps over the tag and length, and 83 is the place of the document word within the record.
  EXPECT_EQ(u16(file, r14 + 4 + 83), 0x0102) << "document word";
  EXPECT_EQ(Bytes(file.begin() + r15 + 4, file.begin() + r15 + 15),
            (Bytes{9, 0, 'A', 'u', 'f', 't', 'r', 0xE4, 'g', 'e', 0}));
  EXPECT_EQ(Bytes(file.begin() + r46 + 4, file.begin() + r46 + 8), (Bytes{1, 0, 4, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&file[r52 + 4])), sheetPath);

  // A second document takes the load, so that what is found in it can only have come from the
  // bytes.
  FORMMGR *e = make();
  SRVSTREAM *in = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&in, file.data(), file.size(), SRVSTREAM_READ), 0);
  auto load = Rs2Slot<RS2_LOAD>(e->head.cls, FO_load);
  ASSERT_EQ(load(e, in, 1), 0);
  SrvStreamClose(in);
  EXPECT_EQ(e->pageW, 15840);
  EXPECT_EQ(e->orientation, 2);
  ASSERT_NE(e->caption, nullptr);
  EXPECT_STREQ(e->caption, "Auftr\xE4"
                           "ge");
  EXPECT_EQ(e->options, 0x0004);
  EXPECT_EQ(e->sheetIndex, index);
  EXPECT_EQ(e->pageCount, 2);
  EXPECT_EQ(Rs2GetDocumentWord(e), 0x0102);
  EXPECT_TRUE(e->docFlags2 & DF2_LOADED);
  EXPECT_TRUE(e->docFlags & DF_DESIGNMODE);
  // The stream is null here, so the mode has to be refused before the stream is used.
  EXPECT_EQ(load(e, nullptr, 0), 0x8415) << "only mode 1";
}

// A whole document of an older version: record 14 in its old layout, the
// upgrades of the version, and the options bit older files get.
TEST_F(FormDoc, LoadOlderVersions) {
  struct Case {
    uint16_t version;
    uint16_t result;
    uint16_t orientation;
    uint16_t options;
  };
  // In versions 13 and 22 the options get bit 0 although record 46 stores 0. The stored 0 counts
  // alone from version 23.
  const Case cases[] = {
      {13, 0, 2, 0x0001}, // orientation from the page size, options bit 0
      {22, 0, 1, 0x0001}, // orientation read from version 18 on
      {23, 0, 1, 0x0000}, // from version 23 options come from record 46 alone
      {25, 0, 1, 0x0000},
  };
  for (const Case &c : cases) {
    Bytes rec = oldMainRecord(c.version, 15840, 12240, 0, 15840, 0, 12240, 0x1013, 0, 0);
    // Portrait is stored against a landscape page of 15840 by 12240. A loaded 1 therefore proves
    // that the stored word was used, while version 13, which has no such word, derives 2 from the
    // size.
    if (c.version >= 18) rec[36] = 1, rec[37] = 0; // stored orientation: portrait
    Bytes file = {14, 0, static_cast<uint8_t>(rec.size() + 4), 0};
    file.insert(file.end(), rec.begin(), rec.end());
    // Record 46 with type 1 and options 0, followed by the end record. Both lengths include their
    // four-byte heads.
    file.insert(file.end(), {46, 0, 8, 0, 1, 0, 0, 0, 0, 0, 4, 0});
    // Declared before the scope that takes its address, so the table is destroyed after it. Both
    // end with each pass of the loop, and the next case brings a table of its own.
    FMLOADVERSIONS table = formVersions(c.version);
    FmLoadVersionScope scope(&table);
    FORMMGR *e = make();
    SRVSTREAM *in = nullptr;
    ASSERT_EQ(SrvStreamOpenMemory(&in, file.data(), file.size(), SRVSTREAM_READ), 0);
    EXPECT_EQ(Rs2Slot<RS2_LOAD>(e->head.cls, FO_load)(e, in, 1), c.result) << c.version;
    SrvStreamClose(in);
    EXPECT_EQ(e->orientation, c.orientation) << c.version;
    EXPECT_EQ(e->options, c.options) << c.version;
    EXPECT_EQ(e->reportOptions[0], c.version < 16 ? 0 : 0x0F0F) << c.version;
  }
  // A file whose stored version the class no longer reads is refused
  // before any record.
  FMLOADVERSIONS table = formVersions(static_cast<uint16_t>(FormClass.oldestRead - 1));
  FmLoadVersionScope scope(&table);
  // Only an end record, which holds nothing to object to. The refusal can come from the stored
  // version alone.
  Bytes file = {0, 0, 4, 0};
  FORMMGR *e = make();
  SRVSTREAM *in = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&in, file.data(), file.size(), SRVSTREAM_READ), 0);
  EXPECT_EQ(Rs2Slot<RS2_LOAD>(e->head.cls, FO_load)(e, in, 1), 0x811A);
  SrvStreamClose(in);
  EXPECT_FALSE(e->docFlags2 & DF2_LOADED);
}

TEST_F(FormDoc, LoadStopsAtTheFirstBadRecord) {
  // An unknown record is skipped; a caption longer than its record fails.
  Bytes file = {99, 0, 6, 0, 1,  2,           // unknown tag 99
                15, 0, 8, 0, 50, 0, 'a', 'b', // caption claims 50 bytes
                0,  0, 4, 0};
  FORMMGR *e = make();
  SRVSTREAM *in = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&in, file.data(), file.size(), SRVSTREAM_READ), 0);
  // The unknown record is stepped over by its length of 6, which covers the head and two bytes.
  // The caption record has four data bytes, of which two are left for text, but its length word
  // says 50. The error of that record becomes the result of the load, and the document is not
  // marked as loaded.
  EXPECT_EQ(Rs2Slot<RS2_LOAD>(e->head.cls, FO_load)(e, in, 1), 0x8418);
  SrvStreamClose(in);
  EXPECT_EQ(e->caption, nullptr);
  EXPECT_FALSE(e->docFlags2 & DF2_LOADED);
  // A sheet record that names no style sheet is left alone.
  Bytes other = {52, 0, 14, 0, 'k', 'u', 'n', 'd', 'e', 'n', '.', 'd', 'b', 0, 0, 0, 4, 0};
  ASSERT_EQ(SrvStreamOpenMemory(&in, other.data(), other.size(), SRVSTREAM_READ), 0);
  // FMreadSheetRecord refuses such a name with 0x811F, but the load does not pass that on. It
  // finishes with 0 and leaves the sheet index alone.
  EXPECT_EQ(Rs2Slot<RS2_LOAD>(e->head.cls, FO_load)(e, in, 1), 0);
  SrvStreamClose(in);
  EXPECT_EQ(e->sheetIndex, -1);
}

// The property methods take an untyped pointer, and the id decides how wide the value behind it
// is. Use getW and setW for word properties and setL for the margins, which are longs.
uint16_t getW(FORMMGR *d, uint16_t prop, uint16_t *v) {
  return Rs2Slot<RS2_GETPROP>(d->head.cls, FO_getProperty)(d, prop, 0, v);
}
uint16_t setW(FORMMGR *d, uint16_t prop, uint16_t v) {
  return Rs2Slot<RS2_SETPROP>(d->head.cls, FO_setProperty)(d, prop, 0, &v);
}
uint16_t setL(FORMMGR *d, uint16_t prop, int32_t v) {
  return Rs2Slot<RS2_SETPROP>(d->head.cls, FO_setProperty)(d, prop, 0, &v);
}

// Covers the refusals by id, by kind of document and by value, with a few accepted values at the
// limits.
TEST_F(FormDoc, PropertyRefusals) {
  FORMMGR *form = make();
  FORMMGR *report = make(&ReportClass);
  report->docFlags |= DF_REPORT;
  // Without dimensions from a host, half of this extent bounds the grid steps. The document is
  // made large, so that the step of 1 is refused for being too small and not for being too big.
  form->head.width = 10000, form->head.height = 8000;
  struct Case {
    const char *what;
    bool onReport;
    bool set;
    uint16_t prop;
    int32_t value;
    uint16_t result;
  };
  // The cases run in order on the same two documents, and an accepted value stays for the later
  // ones. More than 360 twips must remain between the margins: 12240 - 360 leaves exactly 360 and
  // fails, 12240 - 361 passes. The left margin is then 11879, which is why a right margin of
  // 11000, at position 1240, is refused next.
  const Case cases[] = {
      {"32 is never writable", false, true, 32, 1, 0x843F},
      {"32 read", false, false, 32, 0, 0x843F},
      {"232 cannot be read", false, false, 232, 0, 0x8440},
      {"232 without a selection", false, true, 232, 1, 0x8443},
      {"146 is read only", false, true, 146, 1, 0x843F},
      {"82 is read only", false, true, 82, 1, 0x843F},
      {"margin on a form: read", false, false, 222, 0, 0x8441},
      {"margin on a form: set", false, true, 222, 100, 0x8443},
      {"218 on a form: read", false, false, 218, 0, 0x8441},
      {"218 on a form: set", false, true, 218, 1, 0x8441},
      {"246 on a report: read", true, false, 246, 0, 0x8441},
      {"246 on a report: set", true, true, 246, 0, 0x8441},
      {"246 bad arrangement", false, true, 246, 0x1000, 0x8442},
      {"246 free pages", false, true, 246, 0x2000, 0},
      {"222 negative", true, true, 222, -1, 0x8442},
      {"222 leaves 360 twips", true, true, 222, 12240 - 360, 0x8442},
      {"222 leaves 361 twips", true, true, 222, 12240 - 361, 0},
      {"223 right margin", true, true, 223, 11000, 0x8442},
      {"224 top", true, true, 224, 15840 - 360, 0x8442},
      {"225 bottom", true, true, 225, 1000, 0},
      {"228 mode 5", true, true, 228, 5, 0x8442},
      {"228 mode 2", true, true, 228, 2, 0},
      {"229 in design mode", false, true, 229, 1, 0},
      {"231 step of 1", false, true, 231, 1, 0x8442},
      {"unknown id goes to the base class", false, false, 999, 0, 0x8441},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMMGR *d = c.onReport ? report : form;
    // Property 231 takes two longs, the steps across and down, and so cannot go through the
    // one-value helpers.
    if (c.prop == 231) {
      int32_t pair[2] = {c.value, c.value};
      EXPECT_EQ(Rs2Slot<RS2_SETPROP>(d->head.cls, FO_setProperty)(d, 231, 0, pair), c.result);
      continue;
    }
    // One zeroed buffer serves the reads of every case, since the width of the value depends on
    // the id.
    int32_t buf[64] = {};
    if (c.set) {
      bool isLong = c.prop >= 222 && c.prop <= 225;
      EXPECT_EQ(isLong ? setL(d, c.prop, c.value) : setW(d, c.prop, static_cast<uint16_t>(c.value)),
                c.result);
    } else {
      EXPECT_EQ(Rs2Slot<RS2_GETPROP>(d->head.cls, FO_getProperty)(d, c.prop, 0, buf), c.result);
    }
  }
}

// Every id the document only shows refuses a set, whatever the value; a
// missing value is refused before any id is looked at, also for the ids the
// base class keeps.
TEST_F(FormDoc, PropertyScreening) {
  FORMMGR *form = make();
  const uint16_t readOnly[] = {82, 134, 145, 146, 147, 163, 166, 167, 175, 179, 180, 186, 208, 209};
  for (uint16_t prop : readOnly) {
    SCOPED_TRACE(prop);
    EXPECT_EQ(setW(form, prop, 0), 0x843F);
    EXPECT_EQ(setW(form, prop, 1), 0x843F);
  }
  const uint16_t anyId[] = {57, 75, 106, 197, 231, 999};
  for (uint16_t prop : anyId) {
    SCOPED_TRACE(prop);
    // Id 999 otherwise gets 0x8441 from the base class. The different answer here shows that the
    // missing value is noticed first, with one code for reading and another for setting.
    EXPECT_EQ(Rs2Slot<RS2_GETPROP>(form->head.cls, FO_getProperty)(form, prop, 0, nullptr), 0x8440);
    EXPECT_EQ(Rs2Slot<RS2_SETPROP>(form->head.cls, FO_setProperty)(form, prop, 0, nullptr), 0x8442);
  }
}

TEST_F(FormDoc, RefusedMarginChangesNothing) {
  FORMMGR *report = make(&ReportClass);
  report->docFlags |= DF_REPORT;
  report->marginL = 720;
  EXPECT_EQ(setL(report, 222, 12240 - 360), 0x8442);
  EXPECT_EQ(report->marginL, 720);
  EXPECT_EQ(report->marginR, 12240);
  int32_t got = 0;
  EXPECT_EQ(Rs2Slot<RS2_GETPROP>(report->head.cls, FO_getProperty)(report, 223, 0, &got), 0);
  // The property is a width while the field is a position: page width 12240 less marginR 12240
  // gives 0.
  EXPECT_EQ(got, 0);
  int32_t page[2] = {20000, 10000};
  // The new page is wider and lower than the old one. Both margins of width 0 stay at the page's
  // edges, so the fields become 20000 and 10000.
  EXPECT_EQ(Rs2Slot<RS2_SETPROP>(report->head.cls, FO_setProperty)(report, 226, 0, page), 0);
  EXPECT_EQ(report->marginR, 20000) << "the right margin moves with the page";
  EXPECT_EQ(report->marginB, 10000);
}

// Property 228: the layout mode of a report in design mode, stored as one
// of five bit patterns; modes 1, 3 and 4 need the data model to support them.
TEST_F(FormDoc, ReportLayoutMode) {
  FORMMGR *report = make(&ReportClass);
  report->docFlags |= DF_REPORT;
  struct Case {
    uint16_t modes;
    bool design;
    uint16_t mode;
    uint16_t result;
    uint16_t bits;
  };
  // The last column holds the bits after the call. On a refusal these are the bits of the last
  // accepted case, so the order of the rows matters: mode 3 under 0x0B0 is refused and leaves
  // 0x0080 from the row before.
  const Case cases[] = {
      {0x1F0, true, 0, 0, 0x0010},      {0x1F0, true, 1, 0, 0x0080},       {0x1F0, true, 2, 0, 0x0020},
      {0x1F0, true, 3, 0, 0x0040},      {0x1F0, true, 4, 0, 0x0140},       {0x0B0, true, 1, 0, 0x0080},
      {0x0B0, true, 3, 0x8442, 0x0080}, {0x0B0, true, 4, 0x8442, 0x0080},  {0x030, true, 1, 0x8442, 0x0080},
      {0x030, true, 2, 0, 0x0020},      {0x1F0, false, 1, 0x8443, 0x0020},
  };
  // The hook is global. It is taken out again after the loop, and the mode set is put back, so
  // that other tests do not see them.
  FMsetHook_RMtreeOpenModes(openModesOfModel);
  for (const Case &c : cases) {
    g_openModes = c.modes;
    report->docFlags = static_cast<uint16_t>(c.design ? report->docFlags | DF_DESIGNMODE
                                                      : report->docFlags & ~DF_DESIGNMODE);
    EXPECT_EQ(setW(report, 228, c.mode), c.result) << c.modes << " mode " << c.mode;
    EXPECT_EQ(report->docFlags & DF_LAYOUTMODE, c.bits) << c.modes << " mode " << c.mode;
    uint16_t got = 9;
    ASSERT_EQ(getW(report, 228, &got), 0);
    // The whole pattern has to be compared, not a single bit, because mode 4 with 0x0140 contains
    // the 0x0040 of mode 3.
    uint16_t expect = c.bits == 0x0010   ? 0
                      : c.bits == 0x0080 ? 1
                      : c.bits == 0x0020 ? 2
                      : c.bits == 0x0040 ? 3
                                         : 4;
    EXPECT_EQ(got, expect);
  }
  g_openModes = 0x1F0;
  FMsetHook_RMtreeOpenModes(nullptr);
  // The last case left design mode off, and property 229 cannot be set without it.
  report->docFlags |= DF_DESIGNMODE;
  // 229 switches between screen and printer document, in design mode only.
  ASSERT_EQ(setW(report, 229, 1), 0);
  EXPECT_FALSE(report->viewFlags[0] & VF_SCREEN);
  ASSERT_EQ(setW(report, 229, 0), 0);
  EXPECT_TRUE(report->viewFlags[0] & VF_SCREEN);
  report->docFlags &= ~DF_DESIGNMODE;
  EXPECT_EQ(setW(report, 229, 1), 0x8443);
  EXPECT_TRUE(report->viewFlags[0] & VF_SCREEN);
}

// The report options of a dialog-window form: 192 and 193 are two values
// of one bit pair, 194 a bit of the first word that excludes the pair.
TEST_F(FormDoc, ReportOptionPair) {
  FORMMGR *d = make();
  d->docFlags |= DF_DIALOGFORM;
  // Bit 0x0080 of the first word is the one property 194 stands for. It is set at the start so
  // that the first case shows how choosing 192 clears it.
  d->reportOptions[0] = 0x0080;
  d->reportOptions[1] = 0;
  struct Case {
    uint16_t prop, value;
    uint16_t ro0, ro1;
    uint16_t get192, get193, get194;
  };
  // The pair is compared as a value, not bit by bit. 192 writes 0x0080 and 193 writes 0x00C0, so
  // after 193 the property 192 reads 0 although its bit is among those set. Setting 194 clears the
  // pair and sets 0x0080 in the first word.
  const Case cases[] = {
      {192, 1, 0x0000, 0x0080, 1, 0, 0}, {193, 1, 0x0000, 0x00C0, 0, 1, 0}, {193, 0, 0x0000, 0x0000, 0, 0, 0},
      {194, 1, 0x0080, 0x0000, 0, 0, 1}, {192, 1, 0x0000, 0x0080, 1, 0, 0}, {192, 0, 0x0000, 0x0000, 0, 0, 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(setW(d, c.prop, c.value), 0) << c.prop << " = " << c.value;
    EXPECT_EQ(d->reportOptions[0], c.ro0) << c.prop << " = " << c.value;
    EXPECT_EQ(d->reportOptions[1] & 0x00C0, c.ro1) << c.prop << " = " << c.value;
    uint16_t g = 9;
    getW(d, 192, &g);
    EXPECT_EQ(g, c.get192);
    getW(d, 193, &g);
    EXPECT_EQ(g, c.get193);
    getW(d, 194, &g);
    EXPECT_EQ(g, c.get194);
  }
  // Without the dialog-window bit the options read as 0.
  setW(d, 193, 1);
  d->docFlags &= ~DF_DIALOGFORM;
  uint16_t g = 9;
  getW(d, 193, &g);
  EXPECT_EQ(g, 0);
}

// Property 216 sets the design-changed bit of the document and of its
// companion document.
TEST_F(FormDoc, ChangedFollowsToTheCompanion) {
  FORMMGR *d = make();
  FORMMGR *other = make();
  d->companion = other;
  // On, off and on again, so that both directions are seen whatever state the two documents
  // started with.
  for (uint16_t v : {uint16_t(1), uint16_t(0), uint16_t(1)}) {
    ASSERT_EQ(setW(d, 216, v), 0);
    EXPECT_EQ((d->docFlags2 & DF2_CHANGED) != 0, v == 1);
    EXPECT_EQ((other->docFlags2 & DF2_CHANGED) != 0, v == 1);
    uint16_t got = 9;
    ASSERT_EQ(getW(d, 216, &got), 0);
    EXPECT_EQ(got, v);
  }
  // Unlinked before the fixture destroys the two documents, so that d no longer points to the
  // other one by then.
  d->companion = nullptr;
}

// What the host's frame is told by properties 233, 212 and 57, and the
// screen dimensions that bound the grid steps of property 231.
std::vector<std::string> g_host;
int32_t g_screen[2] = {0, 0};

TEST_F(FormDoc, FrameAndHostAreTold) {
  // The hooks are plain function pointers. A lambda can serve as one only if it captures nothing,
  // so these report through g_host and g_screen.
  RS2HOSTHOOKS hooks{};
  hooks.syncDocument = [](void *) { g_host.push_back("sync"); };
  hooks.relayout = [](void *) { g_host.push_back("relayout"); };
  hooks.notifyFlag = [](uintptr_t, uint16_t on) { g_host.push_back("flag " + std::to_string(on)); };
  hooks.screenDimensions = [](int32_t *w, int32_t *h) -> int {
    *w = g_screen[0], *h = g_screen[1];
    // The result says whether the host knows its dimensions. A width of 0 in g_screen switches to
    // the bound taken from the document.
    return g_screen[0] > 0;
  };
  Rs2SetHostHooks(&hooks);
  FORMMGR *d = make();
  // Cleared after the document is made, so that nothing the creation may report gets into the
  // count.
  g_host.clear();
  ASSERT_EQ(setW(d, 233, 1), 0);
  ASSERT_EQ(setW(d, 233, 0), 0);
  EXPECT_EQ(g_host, (std::vector<std::string>{"flag 1", "flag 0"}));

  struct Case {
    bool inFrame, modal;
    bool synced;
  };
  // Property 212 synchronises only a document that is in a frame and not modal; each of the two
  // conditions is broken once.
  for (Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    g_host.clear();
    d->head.objFlags =
        static_cast<uint16_t>(c.inFrame ? d->head.objFlags | OF_INFRAME : d->head.objFlags & ~OF_INFRAME);
    d->windowState = c.modal ? WSF_MODAL : 0;
    ASSERT_EQ(setW(d, 212, 0), 0);
    EXPECT_EQ(g_host.size(), c.synced ? 1u : 0u) << c.inFrame << c.modal;
  }
  g_host.clear();
  ASSERT_EQ(setW(d, 57, 0x0043), 0);
  EXPECT_EQ(d->viewOptions, 0x0043);
  // The last case above left the document outside a frame, so the relayout does not depend on
  // being in one.
  EXPECT_EQ(g_host, (std::vector<std::string>{"relayout"}));

  struct Grid {
    int32_t sx, sy;
    uint16_t result;
  };
  g_screen[0] = 1000, g_screen[1] = 800;
  d->head.width = d->head.height = 1 << 20; // the host's dimensions decide, not the document's
  // A step may be at least 2 and at most half the screen, 500 across and 400 down. Each direction
  // is checked by itself: 501 fails beside a good 10, and 401 fails beside a good 2.
  for (Grid g : {Grid{400, 400, 0}, Grid{500, 400, 0}, Grid{501, 10, 0x8442}, Grid{2, 401, 0x8442},
                 Grid{1, 5, 0x8442}, Grid{2, 2, 0}}) {
    int32_t pair[2] = {g.sx, g.sy};
    EXPECT_EQ(Rs2Slot<RS2_SETPROP>(d->head.cls, FO_setProperty)(d, 231, 0, pair), g.result)
        << g.sx << "," << g.sy;
    if (!g.result) {
      EXPECT_EQ(d->grid.stepX, g.sx);
      EXPECT_EQ(d->grid.stepY, g.sy);
    }
  }
  // Without the host's dimensions, half the document's own extent bounds the steps.
  g_screen[0] = 0;
  d->head.width = 300, d->head.height = 200;
  int32_t pair[2] = {150, 100};
  EXPECT_EQ(Rs2Slot<RS2_SETPROP>(d->head.cls, FO_setProperty)(d, 231, 0, pair), 0);
  pair[1] = 101;
  EXPECT_EQ(Rs2Slot<RS2_SETPROP>(d->head.cls, FO_setProperty)(d, 231, 0, pair), 0x8442);
  EXPECT_EQ(d->grid.stepY, 100) << "a refused step changes nothing";
  Rs2SetHostHooks(nullptr);
}

// Sets each property to 1 and to 0, then looks at the stored bit and at the value read back, so
// that an error made alike in setting and reading is still found.
TEST_F(FormDoc, BitProperties) {
  FORMMGR *d = make();
  struct Case {
    uint16_t prop;
    uint16_t *word;
    uint16_t mask;
    bool inverted;
  };
  // Properties 207 and 212 are stored inverted: the value 1 clears the bit and 0 sets it.
  const Case cases[] = {
      {106, &d->viewFlags[0], VF_SHOWGRID, false}, {139, &d->docFlags, DF_SIZETOCONTENT, false},
      {189, &d->docFlags, DF_DIALOGFORM, false},   {207, &d->docFlags, DF_NOT207, true},
      {212, &d->docFlags, DF_NOT212, true},        {230, &d->viewFlags[0], VF_PROP230, false},
      {233, &d->viewFlags[0], VF_OUTLINES, false}, {254, &d->options, 0x0001, false},
  };
  for (const Case &c : cases) {
    for (uint16_t v : {uint16_t(1), uint16_t(0)}) {
      ASSERT_EQ(setW(d, c.prop, v), 0) << c.prop;
      bool set = *c.word & c.mask;
      EXPECT_EQ(set, c.inverted ? v == 0 : v == 1) << c.prop << " = " << v;
      uint16_t got = 9;
      if (c.prop == 207) d->docFlags |= DF_DIALOGFORM; // 207 reads its bit only for dialog forms
      ASSERT_EQ(getW(d, c.prop, &got), 0);
      EXPECT_EQ(got, v) << c.prop;
      if (c.prop == 207) d->docFlags &= ~DF_DIALOGFORM;
    }
  }
}

// Destroy ends the search context (a context left behind is a leak the
// sanitizer build reports), frees the code handle, clears the undo list,
// destroys the auxiliary object, and releases the OLE container only after
// the objects of the document are gone.
TEST_F(FormDoc, DestroyReleasesWhatItOwns) {
  // Only the addresses are used, as handles that are not null. The recording functions never look
  // behind them.
  static int code, ole;
  FORMMGR *d = make();
  // Taken off the fixture's list, because the test destroys this document itself and it must not
  // be destroyed twice.
  forget(d);
  void *child = Rs2CreateObject(nullptr, &BoxClass);
  ASSERT_EQ(Rs2InsertChild(d, child, nullptr), 0);
  g_childAtOleRelease = child;
  // The document frees this context when it is destroyed, so it must come from the library's
  // allocator and not from the stack.
  auto *search = static_cast<SEARCHCTX *>(SrvAlloc(sizeof(SEARCHCTX)));
  ASSERT_NE(search, nullptr);
  std::memset(search, 0, sizeof *search);
  Rs2InitValue(&search->value);
  d->searchContext = search;
  d->codeHandle = &code;
  d->oleContainer = &ole;
  d->auxObject = Rs2CreateObject(nullptr, &LineClass);
  void *aux = d->auxObject;
  // It has no parent and is reached only through the undo list, so it can go away only when that
  // list is cleared.
  void *deleted = Rs2CreateObject(nullptr, &EllipseClass); // on the undo list
  d->undoList = deleted;
  g_released.clear();
  FMsetHook_FormOLE_destroyContainer(releaseContainer);
  Rs2DestroyObject(d);
  FMsetHook_FormOLE_destroyContainer(nullptr);
  // Comparing the whole list checks the order and also that each release happens exactly once.
  EXPECT_EQ(g_released, (std::vector<std::string>{"code", "ole"}));
  EXPECT_FALSE(Rs2IsLiveObject(aux));
  EXPECT_FALSE(Rs2IsLiveObject(deleted)) << "the undo list is cleared";
  EXPECT_FALSE(Rs2IsLiveObject(child));
  g_childAtOleRelease = nullptr;
  // A shared clone releases none of these: it starts without them.
  FORMMGR *e = make();
  // A mark only, not an allocated context. The clone must not take it over, or its destroy would
  // try to release it.
  e->searchContext = &search;
  e->codeHandle = &code;
  FORMMGR *c = FMdoc(Rs2Slot<RS2_CLONE>(e->head.cls, FO_clone)(e, 0x0001, nullptr));
  ASSERT_NE(c, nullptr);
  g_released.clear();
  Rs2DestroyObject(c);
  EXPECT_TRUE(g_released.empty());
  // Both marks are removed before the fixture destroys the source, whose own destroy would
  // otherwise release them.
  e->searchContext = nullptr;
  e->codeHandle = nullptr;
}

// Clones with flag bit 0 get none of the source's objects. With 0x0001 the strings are shared and
// the clone is marked DRF_SHARED; with 0x0003 it gets copies of its own. In both cases the source
// must survive the clone's destroy.
TEST_F(FormDoc, CloneSharesOrDuplicates) {
  FORMMGR *d = make();
  d->caption = SrvStrDup("Titel");
  d->fileName = SrvStrDup("/tmp/a.fsl");
  d->tableName = SrvStrDup("KUNDEN");
  d->auxObject = Rs2CreateObject(nullptr, &BoxClass);
  // A mark to show whether the clone copies the handle. It is not a real one, so it is taken off
  // again at the end.
  d->codeHandle = reinterpret_cast<void *>(0x1234);
  auto clone = Rs2Slot<RS2_CLONE>(d->head.cls, FO_clone);

  FORMMGR *shared = FMdoc(clone(d, 0x0001, nullptr));
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->head.objFlags & DRF_SHARED);
  EXPECT_EQ(shared->caption, d->caption);
  EXPECT_EQ(shared->auxObject, nullptr) << "the auxiliary object stays with the source";
  EXPECT_EQ(shared->codeHandle, nullptr);
  // Even a sharing clone has a document record of its own, and destroying the clone must leave the
  // source's record in place.
  EXPECT_NE(shared->rs2Doc, d->rs2Doc);
  Rs2DestroyObject(shared);
  EXPECT_STREQ(d->caption, "Titel") << "destroying the clone leaves the original intact";
  EXPECT_TRUE(Rs2IsLiveObject(d->auxObject));
  EXPECT_NE(Rs2DocumentRecordOf(d), nullptr);

  FORMMGR *deep = FMdoc(clone(d, 0x0003, nullptr));
  ASSERT_NE(deep, nullptr);
  EXPECT_FALSE(deep->head.objFlags & DRF_SHARED);
  ASSERT_NE(deep->caption, nullptr);
  EXPECT_NE(deep->caption, d->caption);
  EXPECT_STREQ(deep->caption, "Titel");
  ASSERT_NE(deep->tableName, nullptr);
  EXPECT_NE(deep->tableName, d->tableName);
  EXPECT_STREQ(deep->tableName, "KUNDEN");
  Rs2DestroyObject(deep);
  // Read after the copy is gone: if the two had shared a string, this would be freed memory.
  EXPECT_STREQ(d->caption, "Titel");
  EXPECT_STREQ(d->fileName, "/tmp/a.fsl");
  EXPECT_STREQ(d->tableName, "KUNDEN");
  d->codeHandle = nullptr;
}

TEST_F(FormDoc, CloneCopiesTheObjectsUnlessAsked) {
  const size_t before = Rs2LiveObjectCount(); // prototypes of the default sheet
  FORMMGR *d = make();
  Rs2InsertChild(d, Rs2CreateObject(nullptr, &BoxClass), nullptr);
  Rs2InsertChild(d, Rs2CreateObject(nullptr, &LineClass), nullptr);
  auto clone = Rs2Slot<RS2_CLONE>(d->head.cls, FO_clone);
  FORMMGR *withObjects = FMdoc(clone(d, 0, nullptr));
  ASSERT_NE(withObjects, nullptr);
  ASSERT_NE(withObjects->head.firstChild, nullptr);
  EXPECT_NE(withObjects->head.firstChild, d->head.firstChild);
  EXPECT_EQ(withObjects->head.firstChild->cls, &BoxClass);
  // The copied child must name the clone as its document, not the source it was copied from.
  EXPECT_EQ(withObjects->head.firstChild->document, &withObjects->head);
  FORMMGR *bare = FMdoc(clone(d, 0x0001, nullptr));
  EXPECT_EQ(bare->head.firstChild, nullptr);
  Rs2DestroyObject(withObjects);
  Rs2DestroyObject(bare);
  // Three objects are left: the document, its box and its line. Both clones and the copied
  // children are gone.
  EXPECT_EQ(Rs2LiveObjectCount(), before + 3);
}

// Follows the child list in order, so one comparison checks both the order of the children and
// their positions.
std::vector<int32_t> tops(FORMMGR *d) {
  std::vector<int32_t> t;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) t.push_back(o->top);
  return t;
}

void *page(int32_t height) {
  auto *p = Rs2Head(Rs2CreateObject(nullptr, &PageClass));
  p->width = 12240;
  p->height = height;
  // A mark that no stacking in these tests produces, so an expected 0 can only come from the
  // document placing the page.
  p->top = 99;
  return p;
}

// Pages are placed end to end in list order, each beginning where the one before it ends. In the
// insert method the third argument is 1 to put in and 0 to take out, and the fourth is the child
// to go before, null meaning at the end.
TEST_F(FormDoc, StackedPages) {
  FORMMGR *d = make();
  auto insert = Rs2Slot<RS2_INSERTCHILD>(d->head.cls, FO_insertChild);
  void *p1 = page(1000);
  void *p2 = page(2000);
  void *p3 = page(500);
  ASSERT_EQ(insert(d, p1, 1, nullptr, 0), 0);
  ASSERT_EQ(insert(d, p2, 1, nullptr, 0), 0);
  ASSERT_EQ(insert(d, p3, 1, nullptr, 0), 0);
  // The running sum of the heights: 0, then 1000, then 1000 + 2000. The last page's 500 adds
  // nothing yet.
  EXPECT_EQ(tops(d), (std::vector<int32_t>{0, 1000, 3000}));
  void *box = Rs2CreateObject(nullptr, &BoxClass);
  Rs2Head(box)->top = 77;
  insert(d, box, 1, p2, 0);
  EXPECT_EQ(tops(d), (std::vector<int32_t>{0, 77, 1000, 3000})) << "other objects are not stacked";
  insert(d, p2, 0, nullptr, 0);
  EXPECT_EQ(tops(d), (std::vector<int32_t>{0, 77, 1000})) << "the next page moves up";
  insert(d, p2, 1, p1, 0);
  // The list is now p2, p1, box, p3. p1 starts below the 2000 of p2, and p3 at 2000 + 1000; the
  // box keeps its 77 and adds no height.
  EXPECT_EQ(tops(d), (std::vector<int32_t>{0, 2000, 77, 3000})) << "a page put first pushes the others down";
  // Changing a page's height through the document re-stacks the rest.
  RS2RECT r{0, 0, 12240, 3000};
  Rs2Slot<RS2_SETCHILDRECT>(d->head.cls, FO_setChildRect)(d, p2, &r);
  // The height of p2 grows from 2000 to 3000, and both pages behind it move down by the same 1000.
  EXPECT_EQ(tops(d), (std::vector<int32_t>{0, 3000, 77, 4000}));
  // Pages across: positions run along the width.
  d->viewFlags[0] |= VF_PAGESACROSS;
  FMrestackPages(d, FMobj(p2));
  // All pages are 12240 wide, so in the order p2, p1, p3 the left edges are 0, 12240 and 24480.
  EXPECT_EQ(Rs2Head(p2)->left, 0);
  EXPECT_EQ(Rs2Head(p1)->left, 12240);
  EXPECT_EQ(Rs2Head(p3)->left, 24480);
  // Free pages are left where they are.
  d->viewFlags[0] = static_cast<uint16_t>((d->viewFlags[0] & ~VF_PAGESACROSS) | VF_PAGESFREE);
  Rs2Head(p3)->top = 12345;
  FMrestackPages(d, FMobj(p3));
  EXPECT_EQ(Rs2Head(p3)->top, 12345);
  // Once taken out, the page is no longer destroyed with the document, so the test destroys it.
  insert(d, p2, 0, nullptr, 0);
  Rs2DestroyObject(p2);
}

// A page held by another object is not one of the document's stacked pages:
// re-stacking leaves it where it is (and must not chase its siblings).
TEST_F(FormDoc, NestedPageIsNotStacked) {
  FORMMGR *d = make();
  auto insert = Rs2Slot<RS2_INSERTCHILD>(d->head.cls, FO_insertChild);
  void *p1 = page(1000);
  ASSERT_EQ(insert(d, p1, 1, nullptr, 0), 0);
  void *box = Rs2CreateObject(nullptr, &BoxClass);
  ASSERT_EQ(insert(d, box, 1, nullptr, 0), 0);
  void *inner = page(400);
  ASSERT_EQ(Rs2InsertChild(box, inner, nullptr), 0);
  // The height is 850 - 250 = 600. If this page were stacked, its top would change to a place
  // given by the other pages, not stay at 250.
  RS2RECT r{10, 250, 12250, 850};
  Rs2Slot<RS2_SETCHILDRECT>(d->head.cls, FO_setChildRect)(d, inner, &r);
  EXPECT_EQ(Rs2Head(inner)->top, 250);
  EXPECT_EQ(Rs2Head(inner)->height, 600);
  FMrestackPages(d, FMobj(inner));
  EXPECT_EQ(Rs2Head(inner)->top, 250);
  EXPECT_EQ(Rs2Head(p1)->top, 0);
}

} // namespace

namespace {

struct Notice {
  uint16_t code;
  uint16_t classId;
  uint16_t word;
  void *document;
};
std::vector<Notice> g_notices;
void notifyHook(void *, SRVSESSION *, uint16_t code, const SRVNOTIFYPACKET *p) {
  // The needed values are copied out of the packet. A notice without a packet is recorded with
  // zeros.
  g_notices.push_back(
      {code, p ? p->classId : uint16_t(0), p ? p->word : uint16_t(0), p ? p->document : nullptr});
}

// The hook is set before the first document is made, so notices of creation would be recorded as
// well.
TEST_F(FormDoc, DesktopIsToldOfRunModeAndDestroy) {
  g_notices.clear();
  SrvSetNotifyHook(notifyHook, nullptr);
  FORMMGR *d = make();
  d->docFlags2 |= DF2_FOCUSSTALE;
  Rs2Slot<RS2_SETRUNMODE>(d->head.cls, FO_setRunMode)(d, 1);
  EXPECT_FALSE(d->docFlags2 & DF2_FOCUSSTALE) << "entering run mode drops the stale focus orders";
  Rs2Slot<RS2_SETRUNMODE>(d->head.cls, FO_setRunMode)(d, 0);
  forget(d);
  Rs2DestroyObject(d);
  FORMMGR *quiet = make();
  quiet->docFlags2 |= DF2_NONOTIFY;
  forget(quiet);
  Rs2DestroyObject(quiet);
  SrvSetNotifyHook(nullptr, nullptr);
  // Two in all: creating a document and leaving run mode report nothing, and neither does the
  // destroy of a document with DF2_NONOTIFY.
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_EQ(g_notices[0].code, 1);
  EXPECT_EQ(g_notices[0].classId, CID_FORM);
  EXPECT_EQ(g_notices[0].word, 2) << "run mode entered";
  EXPECT_EQ(g_notices[1].word, 0) << "destroyed";
  // The document is gone by now. Its pointer is only compared, not followed.
  EXPECT_EQ(g_notices[1].document, d);
}

TEST_F(FormDoc, PropertyMenuPhaseTwo) {
  FORMMGR *d = make();
  uint8_t entry[64] = {};
  auto filter = Rs2Slot<RS2_FILTERMENU>(d->head.cls, FO_filterPropertyMenu);
  EXPECT_EQ(filter(d, 0, 0, 2, entry), 0);
  EXPECT_EQ(entry[58], 0x80);
  // Cleared so that the second call shows whether the first phase sets the byte too.
  entry[58] = 0;
  EXPECT_EQ(filter(d, 0, 0, 1, entry), 0);
  EXPECT_EQ(entry[58], 0) << "other phases go to the base class";
}

uint16_t g_scrollCodes[8];
int g_scrollCount = 0;
uint16_t recordScroll(void *, uint16_t code, int32_t, int32_t, uint16_t) {
  // At most eight codes are kept, so a scroll that does not stop cannot write past the array.
  if (g_scrollCount < 8) g_scrollCodes[g_scrollCount++] = code;
  return 0;
}

// A scroll to a point (codes 10 and 11 in the low four bits) tells the
// frame with message 7003, wParam the code's bit 15 and lParam the
// document's scroll-position record.
TEST_F(FormDoc, ScrollToPointTellsTheFrame) {
  FORMMGR *d = make();
  d->frameWindow = frameRecorder();
  auto scroll = Rs2Slot<RS2_SCROLL>(d->head.cls, FO_scroll);
  struct Case {
    uint16_t code;
    bool told;
    uintptr_t wParam;
  };
  // 0x800A has 10 in its low four bits and bit 15 set, so wParam is 1. 0x401B has 11 there but
  // only bit 14 set, so wParam is 0. 0x8008 has bit 15 but the code 8, and the frame is not told.
  const Case cases[] = {{10, true, 0},  {11, true, 0}, {0x800A, true, 1}, {0x401B, true, 0},
                        {12, false, 0}, {9, false, 0}, {0x8008, false, 0}};
  for (const Case &c : cases) {
    g_frame.clear();
    scroll(d, c.code, 0, 0, 0);
    ASSERT_EQ(g_frame.size(), c.told ? 1u : 0u) << std::hex << c.code;
    if (c.told) {
      EXPECT_EQ(g_frame[0].message, 7003u);
      EXPECT_EQ(g_frame[0].wParam, c.wParam) << std::hex << c.code;
      EXPECT_EQ(g_frame[0].lParam, reinterpret_cast<intptr_t>(d->scrollPos));
    }
  }
}

// Property 254 set on a document shown in a frame and not modal sends 7014
// to the frame (wParam 0 in design mode, 1 otherwise).
TEST_F(FormDoc, OptionTellsTheFrame) {
  FORMMGR *d = make();
  d->frameWindow = frameRecorder();
  struct Case {
    bool inFrame, modal, design;
    uint16_t value;
    bool told;
    uintptr_t wParam;
  };
  // The message goes out only when the value is 1. Clearing the option sends nothing, even in a
  // frame.
  const Case cases[] = {
      {true, false, true, 1, true, 0}, {true, false, false, 1, true, 1},  {true, false, true, 0, false, 0},
      {true, true, true, 1, false, 0}, {false, false, true, 1, false, 0},
  };
  for (const Case &c : cases) {
    g_frame.clear();
    d->head.objFlags =
        static_cast<uint16_t>(c.inFrame ? d->head.objFlags | OF_INFRAME : d->head.objFlags & ~OF_INFRAME);
    d->windowState = c.modal ? WSF_MODAL : 0;
    d->docFlags =
        static_cast<uint16_t>(c.design ? d->docFlags | DF_DESIGNMODE : d->docFlags & ~DF_DESIGNMODE);
    ASSERT_EQ(setW(d, 254, c.value), 0);
    // The option is stored in every case, whether or not the frame is told.
    EXPECT_EQ(d->options & 1, c.value);
    ASSERT_EQ(g_frame.size(), c.told ? 1u : 0u) << c.inFrame << c.modal << c.design << c.value;
    if (c.told) {
      EXPECT_EQ(g_frame[0].message, 7014u);
      EXPECT_EQ(g_frame[0].wParam, c.wParam);
    }
  }
}

TEST_F(FormDoc, AutoScrollBeginAndEnd) {
  FORMMGR *d = make();
  RS2POINT pt{100, 200};
  EXPECT_EQ(FMSCROLLING(d, &pt, 0), 0) << "nothing without a scrolling object";
  // A copy of the box class with its scroll method replaced by the recorder, so the codes sent to
  // the scrolling object can be read. It is a local, so its object must be destroyed and the class
  // unregistered before the test returns.
  OBJCLASS scroller = BoxClass;
  scroller.name = "Scroller";
  scroller.id = 49;
  scroller.parent = &BoxClass;
  scroller.slots[FO_scroll] = reinterpret_cast<RS2PROC>(recordScroll);
  ASSERT_EQ(Rs2RegisterClass(&scroller, "Scroller"), 0);
  void *s = Rs2CreateObject(nullptr, &scroller);
  Rs2InsertChild(d, s, nullptr);
  d->scrollingObject = s;
  // The low four bits are the zone. The codes sent keep the upper bits, so 0x0033 gives 0x0039 at
  // the begin and 0x0038 at the end.
  d->scrollState = 0x0033; // zone 3
  g_scrollCount = 0;
  EXPECT_EQ(FMSCROLLING(d, &pt, 4), 0) << "phases above 3 do nothing";
  EXPECT_EQ(g_scrollCount, 0);
  FMSCROLLING(d, &pt, 0);
  ASSERT_EQ(g_scrollCount, 1);
  EXPECT_EQ(g_scrollCodes[0], 0x0039) << "begin: (state & 0xFFF0) | 9";
  EXPECT_TRUE(d->dataModeFlags & DMF_AUTOSCROLL);
  // Given a value so that the end phase can be seen to reset it.
  d->autoScrollDX = 5;
  FMSCROLLING(d, &pt, 2);
  ASSERT_EQ(g_scrollCount, 2);
  EXPECT_EQ(g_scrollCodes[1], 0x0038) << "end: (state & 0xFFF0) | 8";
  EXPECT_EQ(d->scrollingObject, nullptr);
  EXPECT_EQ(d->autoScrollDX, 0);
  EXPECT_FALSE(d->dataModeFlags & DMF_AUTOSCROLL);
  // Zone 5 stops after the begin code: no auto-scroll step is started.
  d->scrollingObject = s;
  d->scrollState = 0x0045;
  FMSCROLLING(d, &pt, 0);
  ASSERT_EQ(g_scrollCount, 3);
  EXPECT_EQ(g_scrollCodes[2], 0x0049);
  EXPECT_FALSE(d->dataModeFlags & DMF_AUTOSCROLL);
  // Taken down in order: the document drops its pointer, the object leaves the child list and is
  // destroyed, and only then is its class unregistered.
  d->scrollingObject = nullptr;
  Rs2RemoveChild(d, s);
  Rs2DestroyObject(s);
  Rs2UnregisterClass(&scroller);
}

RS2RECT g_extentArea;
int g_extentCalls = 0;
uint16_t recordExtent(void *, void *, const RS2RECT *r, uint16_t) {
  ++g_extentCalls;
  // The area may be null; the last one recorded then stays.
  if (r) g_extentArea = *r;
  return 0;
}

TEST_F(FormDoc, ExtentOfThinAreasIsWidened) {
  FORMMGR *d = make();
  d->pixelW = 15, d->pixelH = 20;
  // The recorder replaces the method of the base class, so it sees what the document's own method
  // passes up. This class is shared by all documents, so the old entry is kept and put back at the
  // end.
  RS2PROC saved = Rs2DocumentBaseClass()->slots[SLOT_Form_setExtent];
  Rs2DocumentBaseClass()->slots[SLOT_Form_setExtent] = reinterpret_cast<RS2PROC>(recordExtent);
  auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent);
  struct Case {
    RS2RECT in;
    RS2RECT out;
  };
  // One thin direction is enough to widen the area by a whole pixel on all four sides. The first
  // is 5 wide against a pixel of 15: 100 - 15 = 85 and 105 + 15 = 120 across, 100 - 20 = 80 and
  // 400 + 20 = 420 down.
  const Case cases[] = {
      {{100, 100, 105, 400}, {85, 80, 120, 420}},   // narrower than a pixel
      {{100, 100, 400, 110}, {85, 80, 415, 130}},   // lower than a pixel
      {{100, 100, 400, 400}, {100, 100, 400, 400}}, // left alone
  };
  for (const Case &c : cases) {
    g_extentCalls = 0;
    ext(d, nullptr, &c.in, 1);
    ASSERT_EQ(g_extentCalls, 1);
    EXPECT_EQ(g_extentArea.left, c.out.left);
    EXPECT_EQ(g_extentArea.top, c.out.top);
    EXPECT_EQ(g_extentArea.right, c.out.right);
    EXPECT_EQ(g_extentArea.bottom, c.out.bottom);
  }
  // An object's area is its rectangle in document units.
  void *box = Rs2CreateObject(nullptr, &BoxClass);
  void *inner = Rs2CreateObject(nullptr, &BoxClass);
  Rs2InsertChild(d, box, nullptr);
  Rs2InsertChild(box, inner, nullptr);
  Rs2Head(box)->left = 1000, Rs2Head(box)->top = 500;
  RS2RECT r{10, 20, 110, 220};
  Rs2SetObjectRect(inner, &r);
  // Without a rectangle the object's own is used, moved by the position of the box that holds it:
  // 1000 + 10 = 1010 on the left and 500 + 220 = 720 at the bottom.
  ext(d, inner, nullptr, 1);
  EXPECT_EQ(g_extentArea.left, 1010);
  EXPECT_EQ(g_extentArea.bottom, 720);
  g_extentCalls = 0;
  // The two states are set one after the other, never together, so each must hold back the call by
  // itself.
  d->windowState |= WSF_CHANGINGCLASS;
  ext(d, nullptr, &r, 1);
  d->windowState &= ~WSF_CHANGINGCLASS;
  d->objectFlags |= DOF_DESTROYING;
  ext(d, nullptr, &r, 1);
  d->objectFlags &= ~DOF_DESTROYING;
  EXPECT_EQ(g_extentCalls, 0) << "nothing while the class changes or the document is destroyed";
  Rs2DocumentBaseClass()->slots[SLOT_Form_setExtent] = saved;
}

} // namespace

namespace {

TEST_F(FormDoc, CaptionProperty) {
  FORMMGR *d = make();
  std::string longText(200, 'k');
  ASSERT_EQ(
      Rs2Slot<RS2_SETPROP>(d->head.cls, FO_setProperty)(d, 197, 0, const_cast<char *>(longText.c_str())), 0);
  ASSERT_NE(d->caption, nullptr);
  EXPECT_EQ(std::strlen(d->caption), 127u) << "at most 127 characters";
  char buf[256];
  ASSERT_EQ(Rs2Slot<RS2_GETPROP>(d->head.cls, FO_getProperty)(d, 197, 0, buf), 0);
  EXPECT_EQ(std::string(buf), std::string(127, 'k')) << "without a frame the caption is read";
}

} // namespace

namespace {

TEST_F(FormDoc, CloneAndTheDataModel) {
  FORMMGR *d = make();
  TABLELINK *model = FMNEWTABLELINK("KUNDEN.DB");
  // The second table hangs under the first as its detail, so the model has two tables. This is
  // what the deep clone counts in linkCount.
  FMADDTABLELINK(FMNEWTABLELINK("AUFTRAG.DB"), model, TL_ONETOMANY);
  d->dataModel = model;
  d->caption = SrvStrDup("Kunden");
  auto clone = Rs2Slot<RS2_CLONE>(d->head.cls, FO_clone);

  FORMMGR *shared = FMdoc(clone(d, 0x0001, nullptr));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->dataModel, d->dataModel);
  Rs2DestroyObject(shared);
  EXPECT_STREQ(d->dataModel->tableName, "KUNDEN.DB") << "a clone that shares the model does not free it";

  FORMMGR *deep = FMdoc(clone(d, 0x0003, nullptr));
  ASSERT_NE(deep, nullptr);
  ASSERT_NE(deep->dataModel, nullptr);
  EXPECT_NE(deep->dataModel, d->dataModel);
  EXPECT_STREQ(deep->dataModel->oneToMany->tableName, "AUFTRAG.DB");
  // The copied model must point to its new document, not back to the source.
  EXPECT_EQ(deep->dataModel->document, deep);
  EXPECT_EQ(deep->linkCount, 2);
  Rs2DestroyObject(deep); // frees its own model only
  EXPECT_STREQ(d->dataModel->oneToMany->tableName, "AUFTRAG.DB");

  // A model that cannot be cloned makes the clone fail and leaves the source alone.
  size_t live = Rs2LiveObjectCount();
  // Allocation failures are switched on for this one clone call and off straight after it, before
  // the checks run.
  SrvTestFailAllocations(3);
  EXPECT_EQ(clone(d, 0x0003, nullptr), nullptr);
  SrvTestFailAllocations(0);
  EXPECT_EQ(Rs2LiveObjectCount(), live) << "the half-made copy is destroyed";
  EXPECT_STREQ(d->caption, "Kunden");
  EXPECT_EQ(d->dataModel, model);
}

} // namespace
