// Lookup table names of a table's validity checks made full paths
// (FMresolveLookupTables) as a table of names: beside the table, an alias
// or a path kept, a full path longer than the field kept as it was, and a
// name that fills its field without a zero refused. Each descriptor is
// allocated at its own size, so a read past the name's field is caught by
// the address sanitizer.
#include "tablelinktest.h"

#include <cstring>
#include <string>

namespace {

class LookupNames : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    link_ = FMCREATETABLELINK(session_, "KUNDEN");
    doc_->dataModel = link_;
    FMSETTABLESESSION(doc_, link_);
  }
  // One check on field 2 whose lookup table name is the bytes given (no
  // zero is added when they fill the field).
  void oneCheck(const std::string &name) {
    FMfreeVchkDescs(link_);
    link_->vchks = static_cast<VCHKDESC **>(SrvAlloc(sizeof(VCHKDESC *) * 2));
    link_->vchks[0] = nullptr;
    auto *v = static_cast<VCHKDESC *>(SrvAlloc(sizeof(VCHKDESC)));
    std::memset(v, 0, sizeof *v);
    v->fieldNum = 2;
    v->lookupType = 1;
    std::memcpy(v->lookupTable, name.data(), std::min(name.size(), sizeof v->lookupTable));
    link_->vchks[1] = v;
    link_->vchkSlots = 2;
  }
  std::string stored() const {
    const VCHKDESC *v = FMvchkDesc(link_, 2);
    return v ? std::string(v->lookupTable, strnlen(v->lookupTable, sizeof v->lookupTable)) : "<none>";
  }
  TABLELINK *link_ = nullptr;
};

TEST_F(LookupNames, EachNameIsResolvedInsideItsField) {
  const size_t field = sizeof(VCHKDESC{}.lookupTable);
  const std::string beside = work_->path() + "/GRUPPEN.DB";
  ASSERT_LT(beside.size(), field) << "the working directory is too deep for this test";
  struct Case {
    std::string name;
    uint16_t result;
    std::string after;
  } cases[] = {
      {"GRUPPEN.DB", 0, beside},
      {":ARBEIT:GRUPPEN.DB", 0, ":ARBEIT:GRUPPEN.DB"},
      {"/daten/GRUPPEN.DB", 0, "/daten/GRUPPEN.DB"},
      // The full path would not fit: the name stays for the lookup to resolve.
      {std::string(field - 1, 'X'), 0, std::string(field - 1, 'X')},
      // No zero inside the field: no name.
      {std::string(field, 'X'), FMERR_UNRESOLVED, std::string(field, 'X')},
  };
  for (const Case &c : cases) {
    oneCheck(c.name);
    EXPECT_EQ(FMresolveLookupTables(link_), c.result) << c.name;
    EXPECT_EQ(stored(), c.after) << c.name;
  }
}

} // namespace
