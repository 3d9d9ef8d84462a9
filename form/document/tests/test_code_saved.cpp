// A document's methods in its files: kept across SAVEDESIGN and LOADFORM,
// in the delivered file too, an older code file without methods loading
// without them, and a code file whose code part is damaged refused whole.
#include "formtest.h"

#include "formloadsave.h"

#include <exe.h>
#include <exe_lang.h>

#include <fstream>
#include <iterator>

namespace {

using namespace formtest;

class CodeSaved : public FormFixture {
 protected:
  FORMMGR *coded(const TempDir &dir) {
    FORMMGR *d = makeDoc();
    FORMOBJ *box = add(d, &BoxClass, 720, 720, 2880, 1440);
    setName(box, "Rahmen");
    Rs2SetMethodText(d, 0, "message \"offen\"");
    Rs2SetMethodText(box, 5, "if 1 = 1 then\n  refuse\nend if\n");
    SrvFree(d->fileName);
    d->fileName = SrvStrDup(dir.file("Kunden").c_str());
    return d;
  }
  FORMMGR *load(const std::string &path, uint16_t kind = FMKIND_UNKNOWN) {
    auto *d = FMdoc(LOADFORM(0, path.c_str(), kind, DT_FORM, nullptr));
    if (d) docs_.push_back(d);
    return d;
  }
};

TEST_F(CodeSaved, MethodsSurviveSaveAndLoad) {
  TempDir dir;
  FORMMGR *d = coded(dir);
  ASSERT_EQ(SAVEDESIGN(d, 1), 1);
  FORMMGR *back = load(dir.file("Kunden.fsl"));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(Rs2GetMethodText(back, 0), "message \"offen\"");
  void *box = Rs2FindObjectInForm(back, "Rahmen");
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(Rs2GetMethodText(box, 5), "if 1 = 1 then\n  refuse\nend if\n");
  EXEERROR err{};
  EXPECT_EQ(ExeCompileAndAttach(back, &err), 0) << err.message;
  EXEPROGRAM *p = ExeAttachedProgram(back);
  EXPECT_TRUE(ExeHasMethod(p, box, 5));
  ExeDetachDocument(back);
  // The delivered file keeps them as well: its methods are its code.
  PostedErrors posted;
  ASSERT_EQ(FMDELIVERTODLL(0, d, nullptr), 0) << (posted.codes.empty() ? 0 : posted.codes[0]);
  char ext[16];
  FMEXTENSIONFROMTYPE(DT_FORM, FMKIND_DELIVERED, ext);
  FORMMGR *delivered = load(dir.file("Kunden." + std::string(ext)));
  ASSERT_NE(delivered, nullptr);
  EXPECT_STREQ(Rs2GetMethodText(Rs2FindObjectInForm(delivered, "Rahmen"), 5),
               "if 1 = 1 then\n  refuse\nend if\n");
}

TEST_F(CodeSaved, OlderFilesWithoutCodeAndDamagedCode) {
  TempDir dir;
  FORMMGR *d = coded(dir);
  ASSERT_EQ(SAVEDESIGN(d, 1), 1);
  EXECODEFILE *cf = nullptr;
  ASSERT_EQ(ExeOpenCodeFile(d->fileName, &cf), 0);
  const void *design = nullptr;
  size_t designSize = 0;
  ExeDesignData(cf, &design, &designSize);
  std::vector<uint8_t> keep(static_cast<const uint8_t *>(design),
                            static_cast<const uint8_t *>(design) + designSize);
  ExeCloseCodeFile(cf);
  // A code file written before methods were kept: no code part.
  std::string old = dir.file("Alt.fsl");
  ASSERT_EQ(ExeWriteCodeFile(old.c_str(), keep.data(), keep.size(), nullptr, 0, 0), 0);
  FORMMGR *back = load(old);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Rs2GetMethodText(back, 0), nullptr);
  // A code part that is not one: the file is refused, no document is left.
  std::string bad = dir.file("Kaputt.fsl");
  ASSERT_EQ(ExeWriteCodeFile(bad.c_str(), keep.data(), keep.size(), "CVEXEMT", 8, 0), 0);
  size_t live = Rs2LiveObjectCount();
  PostedErrors posted;
  EXPECT_EQ(load(bad), nullptr);
  EXPECT_EQ(Rs2LiveObjectCount(), live);
  EXPECT_EQ(posted.codes, std::vector<uint16_t>{FMERR_READ});
}

} // namespace
