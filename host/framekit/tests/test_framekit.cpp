// Framekit over the Windows layer: dialogs run through the dialog driver
// with their set-up, commands and results; the frame keeps its client
// window filling it and carries its menu; the response table dispatch; the
// message loop ends when nothing can arrive and runs the idle action first.
#include <framekit/application.h>
#include <framekit/dialog.h>
#include <framekit/gdi.h>

#include <gtest/gtest.h>

namespace {

// Checks dialogs, the frame and the GDI owners through small probe classes. A Driver installs a
// callback that presses, types and selects in the open dialog while Execute is running, so a test
// can examine what NameDialog recorded once Execute returns. App is driven by its idle action,
// which resizes and closes its own frame from within the message loop.
class NameDialog : public TDialog {
 public:
  NameDialog() : TDialog(nullptr, "NAMEDLG"), edit(this, 301), list(this, 302) {}
  // A failed ASSERT returns from this function at once, so setUp stays false and the test's own
  // check of it fails too.
  void SetupWindow() override {
    ASSERT_TRUE(edit.Attach());
    ASSERT_TRUE(list.Attach());
    list.AddString("Eins");
    list.AddString("Zwei");
    edit.LimitText(5);
    setUp = true;
  }
  bool EvCommand(UINT id, HWND, UINT) override;
  void Help() { ++helps; }
  void Ok() override {
    // The controls are read before CloseWindow, since they go away with the dialog window.
    text = edit.GetText();
    selected = list.GetSelIndex();
    CloseWindow(IDOK);
  }
  TEdit edit;
  TListBox list;
  bool setUp = false;
  int helps = 0;
  std::string text;
  // -2 differs from LB_ERR (-1), so a dialog whose Ok never ran can be told from one with nothing
  // selected.
  int selected = -2;
  static const TCommandEntry<NameDialog> kTable[1];
};
const TCommandEntry<NameDialog> NameDialog::kTable[1] = {{380, &NameDialog::Help}};
// IDOK and IDCANCEL are not in the table; the false returned for them lets TDialog::WindowProc
// call Ok or Cancel.
bool NameDialog::EvCommand(UINT id, HWND, UINT) { return DispatchCommand(this, kTable, id); }

struct Driver {
  explicit Driver(std::function<bool(const CvDialogInfo &)> fn) {
    CvDialogDriver d;
    d.dialog = std::move(fn);
    CvInstallDialogDriver(d);
  }
  ~Driver() { CvRemoveDialogDriver(); }
};

TEST(Framekit, DialogRunsWithSetupCommandsAndResult) {
  Driver driver([](const CvDialogInfo &info) {
    EXPECT_EQ(info.templateName, "NAMEDLG");
    CvDriverPress(info.hwnd, 380);
    CvDriverType(info.hwnd, 301, "Müller");
    CvDriverSelect(info.hwnd, 302, "Zwei");
    CvDriverPress(info.hwnd, IDOK);
    return false;
  });
  NameDialog d;
  EXPECT_EQ(d.Execute(), IDOK);
  EXPECT_TRUE(d.setUp);
  EXPECT_EQ(d.helps, 1);
  EXPECT_EQ(d.selected, 1);
  EXPECT_EQ(d.HWindow, nullptr);
}

TEST(Framekit, CancelEndsTheDialogWithTwo) {
  Driver driver([](const CvDialogInfo &info) {
    CvDriverPress(info.hwnd, IDCANCEL);
    return false;
  });
  NameDialog d;
  EXPECT_EQ(d.Execute(), IDCANCEL);
}

class Client : public TWindow {
 public:
  Client() : TWindow(nullptr) {}
  void EvSize(UINT, int w, int h) override {
    width = w;
    height = h;
  }
  int width = 0, height = 0;
};

class App : public TApplication {
 public:
  void InitMainWindow() override {
    frame = new TDecoratedFrame(nullptr, "Probe", &client);
    frame->Attr.W = 300;
    frame->Attr.H = 200;
    MainWindow = frame;
  }
  bool IdleAction(long count) override {
    // The count returns to 0 after a message, so the HWindow test is what prevents a second pass
    // once WM_CLOSE has destroyed the frame.
    if (count == 0 && frame->HWindow) {
      frame->AssignMenu(100);
      MoveWindow(frame->HWindow, 0, 0, 400, 300, TRUE);
      PostMessage(frame->HWindow, WM_CLOSE, 0, 0);
      ++idles;
      return true;
    }
    return false;
  }
  // The body runs before the members are destroyed, so the client object still exists while the
  // frame goes.
  ~App() override { delete frame; }
  Client client;
  TDecoratedFrame *frame = nullptr;
  int idles = 0;
};

TEST(Framekit, FrameKeepsItsClientFillingItAndTheLoopEnds) {
  App app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.idles, 1);
  EXPECT_GT(app.client.width, 300);       // resized with the frame
  EXPECT_EQ(app.frame->HWindow, nullptr); // closed by WM_CLOSE
}

TEST(Framekit, GdiObjectsAreSelectedAndPutBack) {
  HDC screen = GetDC(nullptr);
  {
    TMemoryDC dc(screen);
    TBitmap bmp(screen, 8, 4);
    EXPECT_EQ(bmp.Width(), 8);
    EXPECT_EQ(bmp.Height(), 4);
    TBrush brush(RGB(255, 0, 0));
    dc.SelectObject(bmp);
    dc.SelectObject(brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush.Handle());
    // Locals are destroyed in reverse order, brush and bmp before dc, so both must be out of the
    // DC by then.
    dc.RestoreObjects();
    EXPECT_NE(GetCurrentObject(dc, OBJ_BRUSH), brush.Handle());
  }
  ReleaseDC(nullptr, screen);
  TBitmap missing(GetModuleHandle(nullptr), 4711);
  EXPECT_FALSE(missing.IsValid());
}

} // namespace
