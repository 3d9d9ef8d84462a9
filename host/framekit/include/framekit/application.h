/*
 * framekit/application.h - the application object of Framekit.
 *
 * Run builds the main window (InitMainWindow, then Create and Show with
 * nCmdShow) and runs the message loop until WM_QUIT; its result is the
 * status of the run (the exit code of WM_QUIT, 0 for a normal end).
 * Whenever the queue is empty IdleAction is asked first; when it does no
 * work the loop waits for the next message, and a loop in which nothing
 * can arrive any more (headless, no timers) ends as if WM_QUIT came.
 *
 * GlobalExceptionBox is the message box of an abnormal end: task-modal,
 * stop icon, Yes and No, caption "Abnormal Termination".
 */
#ifndef FRAMEKIT_APPLICATION_H
#define FRAMEKIT_APPLICATION_H

#include <framekit/window.h>

class TApplication {
 public:
  explicit TApplication(const char *name = "");
  virtual ~TApplication();
  TApplication(const TApplication &) = delete;
  TApplication &operator=(const TApplication &) = delete;

  virtual int Run();
  virtual void InitMainWindow() {}
  /* True when it did some work (asked again at the next empty queue). */
  virtual bool IdleAction(long count) { return false; }
  void EnableCtl3d(bool enable, bool autoSubclass) {
    ctl3d_ = enable;
    ctl3dAuto_ = autoSubclass;
  }
  bool Ctl3dEnabled() const { return ctl3d_; }
  bool Ctl3dAutoSubclass() const { return ctl3dAuto_; }
  /* The loaded string of the program, "" when absent (at most max characters). */
  std::string LoadString(UINT id, int max = 255) const;

  /* Asks the restart question of an abnormal end: true for Yes. */
  static bool GlobalExceptionBox(const char *text);
  static TApplication *Current() { return current_; }

  HINSTANCE hInstance;
  TWindow *MainWindow = nullptr;
  int nCmdShow = SW_SHOWNORMAL;
  int Status = 0;
  std::string Name;

 protected:
  int MessageLoop();
  static TApplication *current_;
  bool ctl3d_ = false;
  bool ctl3dAuto_ = false;
};

#endif /* FRAMEKIT_APPLICATION_H */
