// The table of owed services against the built library: every row must
// still be a placeholder there, a weak symbol of libcvwform.so. A service
// that a room has built while its row stayed in the table (the placeholder
// then silently loses to the real code, and the table claims a service is
// owed that is not) is named, as is a row whose name the library lacks.
#include "owed_services.h"

#include <cvtest/programs.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

#define OWED_NAME(type, name, params, answer) #name,
const std::vector<std::string> kOwed = {CVWFORM_OWED_SERVICES(OWED_NAME)};
#undef OWED_NAME

// The library's dynamic symbols by name, each with its nm type letter.
std::map<std::string, char> dynamicSymbols(const std::string &library) {
  std::map<std::string, char> symbols;
  std::istringstream lines(cvtest::run("nm -D --defined-only " + library).out);
  std::string address, type, name;
  while (lines >> address >> type >> name) symbols[name] = type[0];
  return symbols;
}

TEST(OwedServices, EveryRowIsStillAPlaceholderOfTheLibrary) {
  std::map<std::string, char> symbols = dynamicSymbols(cvtest::builtPath("lib/libcvwform.so"));
  ASSERT_FALSE(symbols.empty()) << "the library's symbols could not be read";
  for (const std::string &name : kOwed) {
    auto found = symbols.find(name);
    if (found == symbols.end())
      ADD_FAILURE() << name << ": not exported by the library (built hidden in a room?): delete its row";
    else
      EXPECT_EQ(found->second, 'W') << name << ": defined in a room: delete its row";
  }
}

} // namespace
