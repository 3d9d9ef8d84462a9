/*
 * application.cpp - TApplication: building the main window and the message
 * loop with its idle action (application.h).
 */
#include <framekit/application.h>

// Starts the main window and drives its messages: Run creates and shows the MainWindow that
// InitMainWindow has set, then MessageLoop polls, idles and waits until it ends. Status carries
// the exit code, and current_ is set by the latest constructor.
TApplication *TApplication::current_ = nullptr;

TApplication::TApplication(const char *name) : hInstance(GetModuleHandle(nullptr)), Name(name ? name : "") {
  current_ = this;
}

TApplication::~TApplication() {
  // The end of an older object must not clear the entry of a newer one.
  if (current_ == this) current_ = nullptr;
}

std::string TApplication::LoadString(UINT id, int max) const {
  std::string buf(static_cast<size_t>(max) + 1, '\0');
  int n = ::LoadString(hInstance, id, buf.data(), max + 1);
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buf;
}

int TApplication::Run() {
  Status = 0;
  InitMainWindow();
  if (MainWindow) {
    if (!MainWindow->HWindow && !MainWindow->Create()) return Status = -1;
    MainWindow->Show(nCmdShow);
  }
  return MessageLoop();
}

int TApplication::MessageLoop() {
  MSG msg{};
  long idle = 0;
  for (;;) {
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      idle = 0;
      continue;
    }
    // While the queue stays empty, IdleAction is asked with 0, 1, 2 and so on for as long as it
    // returns true; false leads to the blocking GetMessage. A dispatched message starts the count
    // at 0 again.
    if (IdleAction(idle++)) continue;
    if (!GetMessage(&msg, nullptr, 0, 0)) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    idle = 0;
  }
  Status = static_cast<int>(msg.wParam);
  return Status;
}

bool TApplication::GlobalExceptionBox(const char *text) {
  return MessageBox(nullptr, text, "Abnormal Termination", MB_TASKMODAL | MB_ICONSTOP | MB_YESNO) == IDYES;
}
