// The controls draw themselves: a sample dialog saved as PNG, checked at a
// few points for the Windows 3.1 look (and written to a path given in
// CV_SAMPLE_DIALOG_PNG, which is how docs/sample-dialog.png is made).
#include <gtest/gtest.h>
#include <cvtest/files.h>
#include <png.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win/testhooks.h"

namespace {

// Checks control drawing through the real window messages. One test creates dialog 500 from the
// resources, saves it as PNG, reads it back through libpng into an Image and compares single
// pixels with the system colours. The other puts controls under a parent whose window procedure
// turns drawing messages into strings in a shared list, which the test then searches. Both reset
// the window state first and pump messages until idle before they look at results.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  COLORREF at(int x, int y) const {
    // Four bytes per pixel, row after row, so x and y must lie inside the image. With w = 300,
    // (10, 2) starts at byte (2 * 300 + 10) * 4 = 2440. Alpha is dropped so the result compares
    // directly with a COLORREF.
    const unsigned char *p = &rgba[((size_t)y * w + x) * 4];
    return RGB(p[0], p[1], p[2]);
  }
};

bool read_png(const std::string &path, Image &img) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) return false;
  // Set after the header is read and before PNG_IMAGE_SIZE, whose result depends on it; libpng
  // then converts any stored format to RGBA.
  pi.format = PNG_FORMAT_RGBA;
  img.w = (int)pi.width;
  img.h = (int)pi.height;
  img.rgba.resize(PNG_IMAGE_SIZE(pi));
  // Row stride 0 means tightly packed rows, which is the layout at() counts on.
  return png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr) != 0;
}

// Fills the controls during WM_INITDIALOG, so their contents are in place before the first paint
// is saved.
BOOL SampleProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemText(dlg, 501, "KUNDEN.TXT");
    CheckDlgButton(dlg, 502, 1);
    CheckRadioButton(dlg, 503, 505, 504);
    for (const char *s : {"Kunden", "Artikel", "Rechnungen", "Lieferanten"})
      SendDlgItemMessage(dlg, 506, LB_ADDSTRING, 0, (LPARAM)s);
    // Index 1 is "Artikel"; the test later looks for the highlight in this second row.
    SendDlgItemMessage(dlg, 506, LB_SETCURSEL, 1, 0);
    SendDlgItemMessage(dlg, 507, CB_ADDSTRING, 0, (LPARAM) "ANSI (Windows)");
    SendDlgItemMessage(dlg, 507, CB_SETCURSEL, 0, 0);
    return FALSE;
  }
  return FALSE;
}

TEST(DlgPaint, SampleDialogHasTheClassicLook) {
  CvTestResetWindows();
  CvRegisterHostClasses(GetModuleHandle(nullptr));
  HWND dlg = CreateDialog(GetModuleHandle(nullptr), MAKEINTRESOURCE(500), nullptr, SampleProc);
  ASSERT_NE(dlg, nullptr);
  CvTestPumpUntilIdle(1000);
  cvtest::TempDir tmp("cvpaint");
  ASSERT_TRUE(tmp.ok());
  std::string path = tmp.file("dlg.png");
  ASSERT_TRUE(CvSaveWindowPng(dlg, path.c_str()));
  // An extra copy on request; its result is not checked, so it cannot change the outcome of the
  // test.
  if (const char *out = getenv("CV_SAMPLE_DIALOG_PNG")) CvSaveWindowPng(dlg, out);
  Image img;
  ASSERT_TRUE(read_png(path, img));
  RECT wr;
  GetWindowRect(dlg, &wr);
  EXPECT_EQ(img.w, wr.right - wr.left);
  EXPECT_EQ(img.h, wr.bottom - wr.top);

  // Turns an offset inside a control into image coordinates by subtracting the dialog's screen
  // corner: control at 120, dialog at 100, dx 6 gives x 26.
  auto at_ctl = [&](int id, int dx, int dy) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    return img.at(r.left - wr.left + dx, r.top - wr.top + dy);
  };
  // Caption bar, dialog background, a gray button face with its black frame,
  // a white edit field, the selected list item, the thermometer's blue part.
  EXPECT_EQ(img.at(img.w / 2 + 60, 6), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(img.at(img.w - 8, img.h - 8), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(at_ctl(2, 6, 3), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(at_ctl(2, 10, 0), GetSysColor(COLOR_WINDOWFRAME));
  RECT er;
  GetWindowRect(GetDlgItem(dlg, 501), &er);
  // Sampled near the right end, away from the text at the left.
  EXPECT_EQ(at_ctl(501, er.right - er.left - 4, 3), GetSysColor(COLOR_WINDOW));
  int ih = (int)SendDlgItemMessage(dlg, 506, LB_GETITEMHEIGHT, 0, 0);
  // 1 for the border, one item height to skip row 0, half of one to reach the middle of row 1:
  // with a height of 16, y is 25.
  EXPECT_EQ(at_ctl(506, 90, 1 + ih + ih / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(at_ctl(508, 3, 6), RGB(0, 0, 255));
  EXPECT_EQ(at_ctl(508, 90, 2), GetSysColor(COLOR_WINDOW));
  DestroyWindow(dlg);
}

// Owner-drawn buttons and lists hand their drawing to the parent.
std::vector<std::string> &drawn() {
  // Shared by OwnerProc, which writes, and the test, which clears it before each phase.
  static std::vector<std::string> v;
  return v;
}

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DRAWITEM) {
    auto *d = (DRAWITEMSTRUCT *)l;
    // The fields are type/id/item/action/state. A missing DC adds "/nodc", so such a record
    // matches no expectation.
    drawn().push_back(std::to_string(d->CtlType) + "/" + std::to_string(d->CtlID) + "/" +
                      std::to_string((int)d->itemID) + "/" + std::to_string(d->itemAction) + "/" +
                      std::to_string(d->itemState) + (d->hDC ? "" : "/nodc"));
    return TRUE;
  }
  if (m == WM_DELETEITEM) {
    auto *d = (DELETEITEMSTRUCT *)l;
    drawn().push_back("delete " + std::to_string(d->itemID) + " " + std::to_string(d->itemData));
    return TRUE;
  }
  if (m == WM_CTLCOLOR) {
    drawn().push_back("ctlcolor " + std::to_string(HIWORD(l)));
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST(DlgPaint, OwnerDrawAndCtlColorReachTheParent) {
  CvTestResetWindows();
  drawn().clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = "OdParent";
  RegisterClass(&wc);
  HWND p = CreateWindow("OdParent", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                        GetModuleHandle(nullptr), nullptr);
  HWND b = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 50, 20, p, (HMENU)7,
                        GetModuleHandle(nullptr), nullptr);
  HWND lb = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 30, 100, 100, p,
                         (HMENU)8, GetModuleHandle(nullptr), nullptr);
  HWND st = CreateWindow("STATIC", "Text", WS_CHILD | WS_VISIBLE, 0, 140, 100, 20, p, (HMENU)9,
                         GetModuleHandle(nullptr), nullptr);
  // Without LBS_HASSTRINGS the list keeps the number itself as item data, not a string pointer; 11
  // comes back in WM_DELETEITEM.
  SendMessage(lb, LB_ADDSTRING, 0, 11);
  SendMessage(lb, LB_ADDSTRING, 0, 22);
  SendMessage(lb, LB_SETCURSEL, 1, 0);
  CvTestPumpUntilIdle(1000);
  auto has = [&](const std::string &s) {
    for (auto &x : drawn())
      if (x == s) return true;
    return false;
  };
  EXPECT_TRUE(has("4/7/0/1/0")) << "button drawn entire";
  EXPECT_TRUE(has("2/8/0/1/0"));
  EXPECT_TRUE(has("2/8/1/1/1")) << "selected item";
  EXPECT_TRUE(has("ctlcolor " + std::to_string(CTLCOLOR_STATIC)));
  drawn().clear();
  // Sent without pumping afterwards, so the button has to redraw within the call.
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(has("4/7/0/2/1")) << "pressed: ODA_SELECT with ODS_SELECTED";
  SendMessage(lb, LB_DELETESTRING, 0, 0);
  EXPECT_TRUE(has("delete 0 11"));
  DestroyWindow(st);
  // Destroying the parent takes the button and the list with it.
  DestroyWindow(p);
}

} // namespace
