// The class limit of a save: a document whose objects need 49 classes
// (ancestors included) saves and reads back; one that needs 50 fails the
// save with 0x844A instead of answering success, and the old file stays.
#include "formfile.h"
#include "formloadsave.h"
#include "formtest.h"

#include <fstream>

using namespace formtest;

namespace {

uint16_t g_lastPosted = 0;
uint16_t recordDisplay(void *, SRVERRCTX *, uint16_t code, uint16_t, const char *, uint16_t) {
  g_lastPosted = code;
  return 1;
}

// Only Form and FormObj of the engine's classes, so that test classes can
// take every free class id below 50.
class ClassLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    Rs2ResetRegistry();
    FMresetRegistration();
    ASSERT_NE(FOBREGISTER(0), nullptr);
    ASSERT_NE(FMREGISTER(), nullptr);
    for (uint16_t id = 0; id < FMFILE_CLASSID_LIMIT; ++id) {
      if (Rs2ClassById(id)) continue;
      OBJCLASS c = BoxClass;
      names_.push_back("T" + std::to_string(id));
      c.id = id;
      c.parent = &FormObjClass;
      classes_.push_back(c);
    }
    for (size_t i = 0; i < classes_.size(); ++i) {
      classes_[i].name = names_[i].c_str();
      ASSERT_EQ(Rs2RegisterClass(&classes_[i], classes_[i].name), 0);
    }
    hook_ = SrvSetErrorDisplay(recordDisplay, nullptr);
  }
  void TearDown() override {
    SrvSetErrorDisplay(hook_.display, hook_.user);
    Rs2ResetRegistry();
    FMresetRegistration();
  }
  std::vector<OBJCLASS> classes_;
  std::vector<std::string> names_;
  SRVERRDISPLAYHOOK hook_{};
};

TEST_F(ClassLimit, FortyNineClassesSaveAndFiftyAreRefused) {
  // Rs2Object, Rs2Document, FormObj and Form, and one object per test class.
  ASSERT_EQ(classes_.size(), 45u);
  FMCREATEINFO info{0, nullptr, 0};
  auto *d = FMdoc(Rs2CreateObjectEx(&FormClass, &info, 0, 0));
  for (OBJCLASS &c : classes_) {
    void *o = Rs2CreateObject(nullptr, &c);
    ASSERT_EQ(Rs2InsertChild(d, o, nullptr), 0);
  }
  TempDir dir;
  std::string path = dir.file("Viele.fsv");
  FMSAVEPLAN plan;
  ASSERT_TRUE(FMplanSave(d, &plan));
  EXPECT_EQ(plan.classCount, 49);
  ASSERT_EQ(SAVEFORM(d, path.c_str(), 0), 1);
  auto *back = FMdoc(LOADFORM(0, path.c_str(), FMKIND_CONTAINER, DT_FORM, nullptr));
  ASSERT_NE(back, nullptr);
  Rs2DestroyObject(back);
  std::ifstream before(path, std::ios::binary);
  Bytes kept{std::istreambuf_iterator<char>(before), {}};
  // The text class of the object system is the fiftieth.
  ASSERT_EQ(Rs2InsertChild(d, Rs2CreateObject(nullptr, Rs2TextClass(nullptr)), nullptr), 0);
  EXPECT_FALSE(FMplanSave(d, &plan));
  g_lastPosted = 0;
  EXPECT_EQ(SAVEFORM(d, path.c_str(), 0), 0);
  EXPECT_EQ(g_lastPosted, FMERR_TOOMANYCLASSES);
  std::ifstream after(path, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(after), {}), kept);
  Rs2DestroyObject(d);
  EXPECT_EQ(Rs2LiveObjectCount(), 0u);
}

} // namespace
