// The record status line of a running form: the texts for a table with
// sequence numbers, one without known positions, an empty record, a table
// name longer than the line; when nothing is drawn; and the 300 ms
// throttle. The
// lines are taken where they leave the library (a hook stands in for
// FMCALLSTATUS).
#include "dmtest.h"
#include "fmhooks.h"

#include <windows.h>

using datatest::Rows;

namespace {

std::vector<std::string> g_lines;

} // namespace

static uint16_t recordStatusLine(void *, void *, const char *text) {
  g_lines.push_back(text ? text : "(null)");
  return 0;
}
[[maybe_unused]] static const bool g_hooksSet = [] {
  FMsetHook_FMCALLSTATUS(recordStatusLine);
  return true;
}();

namespace {

// The customers numbered 1, 2, ...
Rows customers(int n) { return datatest::customers(n, 1); }

class StatusLine : public dmtest::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    doc_->head.stateFlags |= JOVSF_KEYFOCUS;
    g_lines.clear();
  }
  std::string line() {
    g_lines.clear();
    FDMstatusLine(doc_, nullptr);
    return g_lines.empty() ? "(none)" : g_lines.back();
  }
};

TEST_F(StatusLine, TextsByWhereTheRecordStands) {
  addCustomers(customers(120));
  TABLELINK *k = open();
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  ASSERT_EQ(FMMOVERECORD(k, 2, nullptr), 0);
  EXPECT_EQ(line(), "3 von 120 [KUNDEN.DB]");
  k->flags3 |= TL3_NOSEQNOS; // no position known (as with a filter)
  EXPECT_EQ(line(), "KUNDEN.DB");
  k->flags3 &= static_cast<uint16_t>(~TL3_NOSEQNOS);
  ASSERT_EQ(FMMOVEEOF(k), 0);
  EXPECT_EQ(line(), "Leerer Datensatz [KUNDEN.DB].");
  doc_->dataModel = nullptr;
  EXPECT_EQ(line(), "Leerer Datensatz [].");
  doc_->dataModel = k;
  // Nothing is drawn without the keyboard focus, with status output off,
  // or while the host shows a text of its own.
  for (auto off : {std::pair<uint16_t *, uint16_t>{&doc_->head.stateFlags, JOVSF_KEYFOCUS},
                   {&doc_->objectFlags, DOF_NOSTATUS},
                   {&doc_->dataModeFlags, DMF_STATUSREDRAW}}) {
    bool wasSet = *off.first & off.second;
    *off.first = static_cast<uint16_t>(wasSet ? *off.first & ~off.second : *off.first | off.second);
    EXPECT_EQ(line(), "(none)");
    *off.first = static_cast<uint16_t>(wasSet ? *off.first | off.second : *off.first & ~off.second);
  }
}

TEST_F(StatusLine, ALongTableNameIsCutToTheLine) {
  addCustomers(customers(3));
  TABLELINK *k = open();
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  std::string longName(300, 'X');
  k->homeTableName = const_cast<char *>(longName.c_str()); // the table it stands for
  std::string l = line();
  k->homeTableName = nullptr;
  EXPECT_LT(l.size(), static_cast<size_t>(FDM_STATUSMAX));
  EXPECT_EQ(l.rfind("1 von 3 [XXXX", 0), 0u) << l;
}

TEST_F(StatusLine, ALineAskedForWithinTheThrottleIsOwed) {
  addCustomers(customers(3));
  TABLELINK *k = open();
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  FDMstatusLine(doc_, nullptr);
  g_lines.clear();
  FDMstatusLineThrottled(doc_, 0);
  EXPECT_TRUE(g_lines.empty()) << "100 ms after the last one: owed";
  EXPECT_TRUE(doc_->dataModeFlags & DMF_STATUSOWED);
  doc_->statusTick = GetTickCount() - (FDM_STATUSTHROTTLEMS + 100);
  FDMstatusLineThrottled(doc_, 0);
  EXPECT_EQ(g_lines, (std::vector<std::string>{"1 von 3 [KUNDEN.DB]"}));
  EXPECT_FALSE(doc_->dataModeFlags & DMF_STATUSOWED);
  FDMstatusLineThrottled(doc_, 1);
  EXPECT_EQ(g_lines.size(), 2u) << "the timer draws an owed line at once";
}

} // namespace
