// The entries of the forms engine as the built library offers them. Every
// name of CVWFORM_EXPORTS must be found by dlsym under its plain C name
// (an entry with C++ linkage or hidden visibility is not), must lie in the
// library itself rather than in one of its dependencies, and the module
// record must answer the same address by name and, for an entry with an
// ordinal, by ordinal. The table lists each name and each ordinal once.
#include "cvwform_exports.h"

#include <cvtest/programs.h>

#include <windows.h>

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Entry {
  unsigned ordinal;
  const char *name;
};

#define CVWFORM_TEST_ENTRY(ordinal, name) {ordinal, #name},
constexpr Entry kEntries[] = {CVWFORM_EXPORTS(CVWFORM_TEST_ENTRY)};
#undef CVWFORM_TEST_ENTRY

std::string libraryPath() { return cvtest::builtPath("lib/libcvwform.so"); }

class CvwformExports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    // The library's load address, from any one of its symbols.
    Dl_info info{};
    if (void *any = dlsym(handle_, "FMINITINSTANCE"); any && dladdr(any, &info)) base_ = info.dli_fbase;
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(handle_, nullptr) << libraryPath() << ": " << dlerror();
    ASSERT_NE(base_, nullptr);
  }
  static void *handle_;
  static void *base_;
};

void *CvwformExports::handle_ = nullptr;
void *CvwformExports::base_ = nullptr;

TEST_F(CvwformExports, EachNameAndOrdinalIsListedOnce) {
  std::set<std::string> names;
  std::set<unsigned> ordinals;
  std::vector<std::string> twice;
  for (const Entry &e : kEntries) {
    if (!names.insert(e.name).second) twice.push_back(e.name);
    if (e.ordinal && !ordinals.insert(e.ordinal).second) twice.push_back("#" + std::to_string(e.ordinal));
  }
  EXPECT_THAT(twice, ::testing::IsEmpty());
}

// Hidden, C++-mangled and missing entries all fail here, by name.
TEST_F(CvwformExports, EveryEntryIsFoundByItsCNameInTheLibrary) {
  std::vector<std::string> notFound, elsewhere;
  for (const Entry &e : kEntries) {
    void *address = dlsym(handle_, e.name);
    if (!address) {
      notFound.push_back(e.name);
      continue;
    }
    Dl_info info{};
    if (!dladdr(address, &info) || info.dli_fbase != base_) elsewhere.push_back(e.name);
  }
  EXPECT_THAT(notFound, ::testing::IsEmpty());
  EXPECT_THAT(elsewhere, ::testing::IsEmpty());
}

TEST_F(CvwformExports, ModuleRecordAnswersTheSameAddresses) {
  HINSTANCE module = LoadLibrary(libraryPath().c_str());
  ASSERT_GE(reinterpret_cast<uintptr_t>(module), 32u);
  std::vector<std::string> differ;
  for (const Entry &e : kEntries) {
    void *address = dlsym(handle_, e.name);
    if (!address) continue; // reported by the test above
    if (reinterpret_cast<void *>(GetProcAddress(module, e.name)) != address) differ.push_back(e.name);
    std::string byOrdinal = "#" + std::to_string(e.ordinal);
    if (e.ordinal && reinterpret_cast<void *>(GetProcAddress(module, byOrdinal.c_str())) != address)
      differ.push_back(byOrdinal);
  }
  FreeLibrary(module);
  EXPECT_THAT(differ, ::testing::IsEmpty());
}

} // namespace
