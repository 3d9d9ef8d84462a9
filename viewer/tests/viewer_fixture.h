// Test support of the viewer tests: a temporary working directory and
// Windows directory, the host program's real frame window over them, and
// the viewer opened through its entry as the host opens it; helpers to
// make files, to set profile entries, to type keys into a pane and to read
// the object list.
#pragma once

#include <cvhost/frame.h>
#include <cvnrfvw.h>
#include <cvtest/files.h>
#include <hostmsg.h>
#include <win/testhooks.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fvtest {

namespace fs = std::filesystem;

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    dir_ = temp_.path();
    work_ = temp_.folder("work");
    setenv("CV_WINDIR", temp_.folder("win").c_str(), 1);
    CvRegisterHostClasses(GetModuleHandle(nullptr));
    frame_ = std::make_unique<CvFrame>(SrvDefaultSession(), dir_ + "/win/CVHOST.INI", work_, false);
    ASSERT_TRUE(frame_->create());
    ShowWindow(frame_->hwnd(), SW_SHOWNORMAL);
    SrvErrorReset(SrvDefaultSession());
    CvClearUiLog();
  }

  void TearDown() override {
    if (viewer_ && IsWindow(viewer_)) SendMessage(frame_->hwnd(), WM_MDIDESTROY, (WPARAM)viewer_, 0);
    frame_.reset();
    CvTestResetWindows();
    SrvErrorReset(SrvDefaultSession());
  }

  uint16_t frameHandle() const { return uint16_t(reinterpret_cast<uintptr_t>(frame_->hwnd())); }

  void touch(const std::string &name) { std::ofstream(work_ + "/" + name) << "x"; }
  void profile(const char *section, const char *key, const char *value) {
    WritePrivateProfileString(section, key, value, frame_->profile().c_str());
  }
  std::string profileValue(const char *section, const char *key) {
    char buf[512];
    GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, frame_->profile().c_str());
    return buf;
  }

  // Opens the viewer as the host does: message 0, then message 10.
  HWND open(uint16_t view = 0, uint16_t referencesOnly = 0, const char *tool = FV_TOOLNAME) {
    EXPECT_EQ(VOLTANEENTRY(frameHandle(), VOLTANE_MSG_INIT, 0, nullptr), VOLTANE_HANDSHAKE);
    HOSTTOOLREQUEST request{tool, 10, 10, 500, 400, view, referencesOnly};
    VOLTANEENTRY(frameHandle(), VOLTANE_MSG_OPENTOOL, 0, &request);
    CvTestPumpUntilIdle(0);
    viewer_ = SrvDefaultSession()->viewerWindow;
    return viewer_;
  }

  TAGFILEVIEWINFO *info() const {
    return viewer_ ? reinterpret_cast<TAGFILEVIEWINFO *>(GetWindowLongPtr(viewer_, 0)) : nullptr;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    const TAGFILEVIEWINFO *i = info();
    for (const FVOBJECTENTRY *e = i ? i->first : nullptr; e; e = e->next == i->first ? nullptr : e->next)
      out.push_back(e->name);
    return out;
  }
  std::string currentName() const { return info() && info()->current ? info()->current->name : "<none>"; }
  std::string topName() const { return info() && info()->top ? info()->top->name : "<none>"; }

  void key(HWND w, unsigned vk, bool ctrl = false, bool shift = false) {
    CvTestSetKeyState(VK_CONTROL, ctrl, FALSE);
    CvTestSetKeyState(VK_SHIFT, shift, FALSE);
    SendMessage(w, WM_KEYDOWN, vk, 0);
    SendMessage(w, WM_KEYUP, vk, 0);
    CvTestResetKeyState();
    CvTestPumpUntilIdle(0);
  }
  void type(HWND w, const std::string &text) {
    for (unsigned char c : text) SendMessage(w, WM_CHAR, c, 0);
    CvTestPumpUntilIdle(0);
  }

  // HM_ messages of a kind the frame received (after clearLog).
  std::vector<CvFrame::Message> received(UINT message) const {
    std::vector<CvFrame::Message> out;
    for (const auto &m : frame_->log())
      if (m.message == message) out.push_back(m);
    return out;
  }
  size_t beeps() const {
    size_t n = 0;
    for (const std::string &line : CvUiLog()) n += line.rfind("MessageBeep", 0) == 0;
    return n;
  }

  cvtest::TempDir temp_{"cvview"};
  std::string dir_, work_;
  std::unique_ptr<CvFrame> frame_;
  HWND viewer_ = nullptr;
};

} // namespace fvtest
