// windowtest.h - a fixture for the document-window tests: the classes and
// the "RT-FormMgr" window class registered, a host frame window that
// answers the host messages the window code sends (settings, host values,
// help) and records them with the frame messages it receives, and a
// message pump; and a form running in its window with a hook that sees the
// events delivered (RunningWindowFixture).
#pragma once

#include "formtest.h"
#include "fmdatamode.h"
#include "fmwindow.h"

#include <hostmsg.h>
#include <windows.h>

#include <string>
#include <vector>

namespace formtest {

struct HostRecord {
  unsigned message;
  uintptr_t wParam;
  intptr_t lParam;
};

class WindowFixture : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    FMregisterWindowClass(0); // once per process; a second registration fails harmlessly
    WNDCLASS wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "TestHostFrame";
    RegisterClass(&wc);
    host_ = CreateWindow("TestHostFrame", "Host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                         nullptr, nullptr);
    SrvSetDesktopWindow(session_, host_);
    current() = this;
    canClose() = 1;
    static const RS2DISPLAYHOOKS hooks{[](void *) { return canClose(); }, nullptr, nullptr, nullptr, nullptr};
    Rs2SetDisplayHooks(&hooks);
  }
  void TearDown() override {
    canClose() = 1;
    pump();
    for (HWND w = FindWindow("RT-FormMgr", nullptr); w; w = FindWindow("RT-FormMgr", nullptr))
      DestroyWindow(w);
    DestroyWindow(host_);
    pump();
    current() = nullptr;
    FMfreeSheetRegistry(session_);
    FormFixture::TearDown();
    Rs2SetDisplayHooks(nullptr);
  }
  // What the object system answers when a document asks to close (1 allows).
  static int &canClose() {
    static int allowed = 1;
    return allowed;
  }
  uintptr_t host() const { return reinterpret_cast<uintptr_t>(host_); }
  // A child window of the host that records what it is sent, for a
  // document's frame window.
  HWND frameChild() {
    WNDCLASS wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "TestDocFrame";
    RegisterClass(&wc);
    return CreateWindow("TestDocFrame", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, host_, nullptr, nullptr,
                        nullptr);
  }
  // A new form in design mode in its own window inside a frame child.
  FORMMGR *windowedForm(HWND *window, HWND *frame = nullptr) {
    FORMMGR *d = CREATEDESIGNMANAGER(host(), nullptr, 0, DT_FORM, 0, nullptr, nullptr);
    HWND f = frameChild();
    FMWINSETUP s{WS_CHILD | WS_VISIBLE, 0, 0, 400, 300};
    *window =
        reinterpret_cast<HWND>(CREATEFORMMGRWINDOW(reinterpret_cast<uintptr_t>(f), 0, 0, d, FMCW_DESIGN, &s));
    if (frame) *frame = f;
    return *window ? d : nullptr;
  }
  static void pump(int limit = 100) {
    MSG m;
    while (limit-- > 0 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  size_t count(unsigned message) const {
    size_t n = 0;
    for (const HostRecord &r : records) n += r.message == message;
    return n;
  }

  std::vector<HostRecord> records;      // host and frame messages received
  std::string setting;                  // the value of a setting read, "" = not found
  std::vector<std::string> statusTexts; // HM_SETSTATUSTEXT texts
  HWND host_ = nullptr;

 private:
  static WindowFixture *&current() {
    static WindowFixture *f = nullptr;
    return f;
  }
  static LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    WindowFixture *f = current();
    if (!f) return DefWindowProc(w, m, wp, lp);
    switch (m) {
    case HM_READSETTING: {
      auto *s = reinterpret_cast<HostSetting *>(lp);
      if (f->setting.empty()) return 0;
      s->value = SrvStrDup(f->setting.c_str());
      return 1;
    }
    case HM_QUERYHOSTVALUE: return 0;
    case HM_SETSTATUSTEXT: f->statusTexts.push_back(lp ? reinterpret_cast<const char *>(lp) : ""); return 1;
    case HM_SHOWHELP:
    case HM_FRAMECOMMAND: f->records.push_back({m, wp, lp}); return m == HM_FRAMECOMMAND ? HM_NOTHANDLED : 1;
    default:
      if (m >= 7000 && m < 7400) {
        f->records.push_back({m, wp, lp});
        return 0;
      }
      return DefWindowProc(w, m, wp, lp);
    }
  }
};

// A form in its own window, running as the data-mode window sees it: of
// the data-mode class, out of design mode, its code attached (and any other
// run flags given), its events live, and hook seeing every event delivered
// (the hook's answer decides it; 0 lets the built-in behaviour run). The
// document goes back to design mode and the hook away before the window.
class RunningWindowFixture : public WindowFixture {
 protected:
  void startRunning(RS2METHODHOOK hook, uint16_t runFlags = 0) {
    d_ = windowedForm(&w_);
    ASSERT_NE(d_, nullptr);
    FMsetDocumentClass(d_, &FormDataClass);
    d_->docFlags &= uint16_t(~DF_DESIGNMODE);
    d_->runFlags |= RF_CODEATTACHED | runFlags;
    d_->runModeFlags |= RMF_EVENTSLIVE;
    Rs2SetMethodHook(hook);
  }
  void TearDown() override {
    Rs2SetMethodHook(nullptr);
    if (d_) {
      d_->runModeFlags = 0;
      d_->runFlags = 0;
      d_->docFlags |= DF_DESIGNMODE;
    }
    WindowFixture::TearDown();
  }
  FORMMGR *d_ = nullptr;
  HWND w_ = nullptr;
};

} // namespace formtest
