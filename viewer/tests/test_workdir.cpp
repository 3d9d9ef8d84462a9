// The working-directory part: the slots and the combo box filled from the
// host and the history in its profile, the shuffling of the history slots
// when a directory becomes current, typed directories and their errors,
// and the host's announcements of its own changes.
#include "internal.h"
#include "viewer_fixture.h"

#include <cstring>

namespace {

namespace fs = std::filesystem;

class WorkDir : public fvtest::ViewerTest {
 protected:
  std::string mkdir(const std::string &name) {
    std::string d = dir_ + "/" + name;
    fs::create_directories(d);
    return d;
  }
  std::vector<std::string> slots() const {
    std::vector<std::string> out;
    for (const auto &s : info()->slots)
      if (s[0]) out.push_back(s);
    return out;
  }
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    LRESULT n = SendMessage(info()->combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char buf[256] = {0};
      SendMessage(info()->combo, CB_GETLBTEXT, i, (LPARAM)buf);
      out.push_back(buf);
    }
    return out;
  }
  // Types a directory into the combo box's field and presses Enter.
  void enter(const std::string &text) {
    SetWindowText(info()->combo, text.c_str());
    key(fvw::comboEdit(info()), VK_RETURN);
  }
  std::vector<uint16_t> posted() {
    std::vector<uint16_t> codes;
    SRVSESSION *s = SrvDefaultSession();
    uint16_t code = 0, severity = 0;
    while (SrvErrorPeek(s, &code, &severity) == 0) {
      codes.push_back(code);
      SrvErrorReset(s);
    }
    return codes;
  }
};

TEST_F(WorkDir, HistoryIsReadUpToTheFirstMissingItem) {
  profile("History", "Item1", "  C:\\DATA ");
  profile("History", "Item2", "C:\\WORK");
  profile("History", "Item4", "C:\\NEVER");
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(slots(), (std::vector<std::string>{work_, "C:\\DATA", "C:\\WORK"}));
  EXPECT_EQ(items(), slots());
  EXPECT_EQ(info()->historyRead, 2);
}

// Items equal to the working directory or to an earlier item are dropped;
// names that differ in case are different directories; empty items name
// none and take no slot.
TEST_F(WorkDir, HistoryDropsRepeatedAndEmptyItemsButKeepsCase) {
  std::string upper = work_;
  for (char &c : upper) c = char(toupper(c));
  ASSERT_NE(upper, work_);
  profile("History", "Item1", "C:\\DATA");
  profile("History", "Item2", work_.c_str());
  profile("History", "Item3", "");
  profile("History", "Item4", "C:\\DATA");
  profile("History", "Item5", upper.c_str());
  profile("History", "Item6", "c:\\data");
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(slots(), (std::vector<std::string>{work_, "C:\\DATA", upper, "c:\\data"}));
  EXPECT_EQ(items(), slots());
  EXPECT_EQ(info()->historyRead, 6);
}

TEST_F(WorkDir, MakingADirectoryCurrentShufflesTheSlotsAndRewritesTheHistory) {
  struct Case {
    std::vector<std::string> history; // Item1..
    std::string made;                 // index into history ("#n"), or a new directory
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"C:\\DATA", "C:\\WORK"}, "#1", {"C:\\WORK", "<cur>", "C:\\DATA"}},
      {{"C:\\DATA", "C:\\WORK"}, "C:\\NEU", {"C:\\NEU", "<cur>", "C:\\DATA", "C:\\WORK"}},
      {{"C:\\DATA"}, "c:\\data", {"c:\\data", "<cur>", "C:\\DATA"}},
      {{"C:\\DATA", "", "C:\\WORK"}, "#2", {"C:\\WORK", "<cur>", "C:\\DATA"}},
      {{"A:\\1", "A:\\2", "A:\\3", "A:\\4", "A:\\5", "A:\\6", "A:\\7", "A:\\8", "A:\\9"},
       "A:\\NEU",
       {"A:\\NEU", "<cur>", "A:\\1", "A:\\2", "A:\\3", "A:\\4", "A:\\5", "A:\\6", "A:\\7", "A:\\8"}},
      {{"D:"}, "E:", {"E:\\", "<cur>", "D:"}},
  };
  for (const Case &c : cases) {
    for (int i = 1; i <= 9; ++i) profile("History", ("Item" + std::to_string(i)).c_str(), nullptr);
    for (size_t i = 0; i < c.history.size(); ++i)
      profile("History", ("Item" + std::to_string(i + 1)).c_str(), c.history[i].c_str());
    ASSERT_NE(open(), nullptr);
    std::string made = c.made[0] == '#' ? c.history[size_t(c.made[1] - '0')] : c.made;
    fvw::MakeDirectoryCurrent(info(), made.c_str());
    std::vector<std::string> expected;
    for (const std::string &e : c.expected) expected.push_back(e == "<cur>" ? work_ : e);
    EXPECT_EQ(slots(), expected) << c.made;
    EXPECT_EQ(items(), expected) << c.made;
    for (size_t i = 1; i < 10; ++i) {
      std::string stored = profileValue("History", ("Item" + std::to_string(i)).c_str());
      EXPECT_EQ(stored, i < expected.size() ? expected[i] : "<none>") << c.made << " Item" << i;
    }
    SendMessage(frame_->hwnd(), WM_MDIDESTROY, (WPARAM)viewer_, 0);
  }
}

TEST_F(WorkDir, TypedDirectories) {
  std::string other = mkdir("anderes");
  touch("a.db");
  std::ofstream(other + "/b.fsl") << "x";
  ASSERT_NE(open(), nullptr);
  // The current directory again: nothing changes.
  frame_->clearLog();
  enter(work_);
  EXPECT_TRUE(received(HM_SETPATHSETTING).empty());
  EXPECT_TRUE(posted().empty());
  // A directory that does not exist: 0x2806, the field shows the current one.
  enter(dir_ + "/fehlt");
  EXPECT_EQ(posted(), (std::vector<uint16_t>{FVERR_NODIRECTORY}));
  char text[256];
  GetWindowText(info()->combo, text, sizeof text);
  EXPECT_EQ(std::string(text), work_);
  // A path longer than a slot is refused, nothing is written past it.
  std::string deep = dir_;
  while (deep.size() < 200) deep += "/verzeichnis";
  fs::create_directories(deep);
  enter(deep);
  EXPECT_EQ(posted(), (std::vector<uint16_t>{SRVERR_BADNAME}));
  EXPECT_EQ(std::string(info()->slots[0]), work_);
  // An existing directory (typed with a trailing slash and spaces).
  enter("  " + other + "/ ");
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(frame_->workdir(), other);
  EXPECT_EQ(std::string(info()->slots[0]), other);
  EXPECT_EQ(std::string(info()->slots[1]), work_);
  EXPECT_EQ(names(), (std::vector<std::string>{"b.fsl"}));
  EXPECT_EQ(info()->ownChange, 0) << "the host's announcement was taken as the viewer's own";
}

TEST_F(WorkDir, ChangesAnnouncedByTheHost) {
  std::string other = mkdir("anderes");
  ASSERT_NE(open(), nullptr);
  // The viewer's own change is not read back.
  info()->ownChange = 1;
  frame_->setWorkdir(other);
  SendMessage(viewer_, HM_WORKDIRCHANGED, 1, 0);
  EXPECT_EQ(std::string(info()->slots[0]), work_);
  EXPECT_EQ(info()->ownChange, 0);
  SendMessage(viewer_, HM_WORKDIRCHANGED, 1, 0);
  EXPECT_EQ(std::string(info()->slots[0]), other);
  EXPECT_EQ(SendMessage(viewer_, HM_WORKDIRCHANGED, 0, 0), 1);
  frame_->setWorkdir(work_);
  EXPECT_EQ(SendMessage(viewer_, HM_REFRESHNOTIFY, 1, 0), 1);
  EXPECT_EQ(std::string(info()->slots[0]), work_);
  // A host directory longer than a slot is cut to it.
  frame_->setWorkdir(std::string(145, 'x'));
  SendMessage(viewer_, HM_REFRESHNOTIFY, 1, 0);
  EXPECT_EQ(std::strlen(info()->slots[0]), size_t(FV_SLOTSIZE - 1));
}

TEST_F(WorkDir, AHostDirectoryLongerThanASlotIsCutToIt) {
  // The host answers with up to 146 bytes; a slot holds 144.
  frame_->setWorkdir(std::string(150, 'y'));
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(std::string(info()->slots[0]), std::string(FV_SLOTSIZE - 1, 'y'));
  EXPECT_EQ(info()->slots[1][0], 0);
  EXPECT_EQ(items().size(), 1u);
}

TEST_F(WorkDir, EscapeAndTheFolderButton) {
  std::string other = mkdir("gewaehlt");
  ASSERT_NE(open(), nullptr);
  SetWindowText(info()->combo, "/irgendwo");
  key(fvw::comboEdit(info()), VK_ESCAPE);
  char text[256];
  GetWindowText(info()->combo, text, sizeof text);
  EXPECT_EQ(std::string(text), work_);
  CvDialogDriver driver;
  driver.directory = [&](const std::string &, std::string &path) {
    path = other;
    return true;
  };
  CvInstallDialogDriver(driver);
  SendMessage(viewer_, WM_COMMAND, FVID_FOLDER, MAKELPARAM(0, BN_CLICKED));
  CvTestPumpUntilIdle(0);
  CvRemoveDialogDriver();
  EXPECT_EQ(std::string(info()->slots[0]), other);
  EXPECT_EQ(frame_->workdir(), other);
}

} // namespace
