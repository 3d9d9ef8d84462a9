// Test support of the configuration program: the dialog driver answers
// dialogs in order by template name and records every dialog and error
// text shown; file dialogs take their answers from a queue; startApp builds
// the application's frame on the configuration WIN.INI names.
#pragma once

#include "cfgtest.h"

#include "app.h"
#include "dialogs.h"
#include "frame.h"
#include "resids.h"

#include <deque>
#include <functional>

namespace apptest {

// Answers dialogs in order: each step names the template and what to do.
struct Step {
  std::string dialog;
  std::function<void(HWND)> act;
};

class Program : public cfgtest::ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    CvClearUiLog();
    CvDialogDriver d;
    d.dialog = [this](const CvDialogInfo &info) {
      seen.push_back(info.templateName);
      if (info.templateName == "ERROR_DLG") {
        char text[256] = {};
        GetDlgItemText(info.hwnd, IDC_ERRORTEXT, text, sizeof text);
        errors.push_back(text);
      }
      if (!steps.empty() && steps.front().dialog == info.templateName) {
        Step s = steps.front();
        steps.pop_front();
        s.act(info.hwnd);
      } else {
        CvDriverPress(info.hwnd, IDOK);
      }
      return false;
    };
    d.fileDialog = [this](const CvFileDialogInfo &, std::string &path) {
      if (files.empty()) return false;
      path = files.front();
      files.pop_front();
      return true;
    };
    CvInstallDialogDriver(d);
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    delete app;
    MSG m; // a quit posted by a closing frame must not end the next test's dialogs
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
    ConfigTest::TearDown();
  }
  static std::function<void(HWND)> press(int id) {
    return [id](HWND h) { CvDriverPress(h, id); };
  }
  // An application with its frame built on the configuration registered in WIN.INI.
  void startApp(const std::string &registered) {
    WriteProfileString("KAVRO", "CONFIGFILE01", registered.c_str());
    EBexitEngine(); // the application starts the engine itself
    app = new TCfgApp();
    app->InitMainWindow();
    ASSERT_NE(app->Frame, nullptr);
    app->Frame->Show(SW_SHOWNORMAL);
  }
  std::vector<std::string> helpCalls() {
    std::vector<std::string> v;
    for (const std::string &l : CvUiLog())
      if (l.rfind("WinHelp", 0) == 0) v.push_back(l);
    return v;
  }

  std::deque<Step> steps;
  std::deque<std::string> files;
  std::vector<std::string> seen, errors;
  TCfgApp *app = nullptr;
};

} // namespace apptest
