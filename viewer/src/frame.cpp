// The viewer window (host class 32, FVWNDPROC): an MDI child of the host
// whose client area holds, top to bottom and left to right, the label
// "Arbeitsverzeichnis:" with the working-directory combo box and the
// folder button, the view list and the file pane.
//
// The frame owns the record TAGFILEVIEWINFO (window long 0): it makes it
// at WM_CREATE (the creation answers -1 when it cannot be allocated),
// measures the fonts, creates and lays out the children, draws the 3-D
// edges between them, installs menu 3101 in the host frame while the
// viewer is active and not minimized, answers the menu commands and help
// requests the host routes to it, follows the host's working-directory
// changes, and frees everything at WM_DESTROY (the children then find no
// record and do nothing). The host calls the tool callback registered at
// set-up after an import or export, and the object list is rebuilt.
#include "internal.h"

#include <cstring>

namespace fvw {

namespace {

// Ties the viewer's life to one record: setUp builds it in a fixed order, each step using measures
// left by earlier ones, and cleanUp takes it apart. Between the two, FVWNDPROC looks the record up
// for each message and passes it to a handler. Sizes flow from fonts to the row and line heights,
// then to the minimum window size and to layout. Menu commands arrive through the host and end in
// calls on the list or the view. The field focusWindow remembers which child gets the focus back
// when the viewer does.
struct HelpTopic {
  unsigned command;
  unsigned topic;
};
// Topic 0 means "not found" in ViewerHelp, so no entry may use it. For example, command 3105 gives
// topic 311.
const HelpTopic kCommandHelp[] = {{3102, 304}, {3103, 315}, {3104, 308}, {3105, 311}, {3106, 314},
                                  {3107, 312}, {3108, 313}, {3109, 309}, {3110, 310}, {3111, 284},
                                  {3112, 283}, {3113, 318}, {3114, 169}, {3115, 170}, {3116, 161}};

// The result depends on the font selected in dc, so the caller selects the font it will draw with
// first.
SIZE extentOf(HDC dc, unsigned id) {
  std::string text = loadString(id);
  SIZE size{};
  GetTextExtentPoint(dc, text.c_str(), int(text.size()), &size);
  return size;
}

HFONT makeFont(HDC dc, int weight) {
  LOGFONT lf{};
  // Eight points in device pixels: 96 pixels per inch gives 96 * 8 / 72 = 10. A positive height
  // asks for the cell height.
  lf.lfHeight = GetDeviceCaps(dc, LOGPIXELSY) * 8 / 72;
  lf.lfWeight = weight;
  lf.lfCharSet = 0;
  lf.lfQuality = 1;
  lf.lfPitchAndFamily = FF_SWISS;
  std::string face = loadString(FVS_FACE);
  // The structure was zeroed and the last byte is not written, so a long face name still ends in a
  // terminator.
  std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}

// Fonts and the measures that follow from them (set-up step 2).
void measure(TAGFILEVIEWINFO *info) {
  HDC dc = GetDC(info->viewer);
  info->normalFont = makeFont(dc, 400);
  info->boldFont = makeFont(dc, 700);
  // Label and view names are measured in bold; the pane's line height further down comes from the
  // normal font.
  HGDIOBJ old = SelectObject(dc, info->boldFont);
  SIZE label = extentOf(dc, FVS_LABEL);
  info->labelWidth = uint16_t(label.cx);
  info->labelHeight = uint16_t(label.cy);
  int height = 0, width = 0;
  for (unsigned id = FVS_VIEWFIRST; id < FVS_VIEWFIRST + FV_VIEWS; ++id) {
    SIZE s = extentOf(dc, id);
    if (s.cy > height) height = s.cy;
    if (s.cx > width) width = s.cx;
  }
  // Rows are at least 24 high and the smaller part is centred. Text 16 high gets offset 4 in a row
  // of 24; text 30 high makes the row 30 and moves the icon down by 3.
  if (height < 24) {
    info->viewIconOffset = 0;
    info->viewTextOffset = uint16_t((24 - height) / 2);
    info->rowHeight = 24;
  } else {
    info->viewIconOffset = uint16_t(height > 24 ? height / 2 - 12 : 0);
    info->viewTextOffset = 0;
    info->rowHeight = uint16_t(height);
  }
  info->listWidth = uint16_t(width + 30);
  info->columnMinimum = uint16_t(extentOf(dc, FVS_WIDEST).cx + 20);
  SelectObject(dc, info->normalFont);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  info->lineHeight = uint16_t(tm.tmHeight + 2);
  // The old font goes back before the DC is released, so neither new font stays selected in it.
  SelectObject(dc, old);
  ReleaseDC(info->viewer, dc);
}

// Icon size, bitmaps and line layout from the size class (set-up step 7).
void sizeClass(TAGFILEVIEWINFO *info) {
  // Needs the final editHeight, so setUp calls this after the directory controls exist.
  bool small = info->editHeight <= 23;
  info->iconSize = small ? 11 : 15;
  HINSTANCE inst = instance();
  info->folderBitmap = LoadBitmap(inst, MAKEINTRESOURCE(small ? FVB_FOLDER_SMALL : FVB_FOLDER_LARGE));
  info->fileBitmap = LoadBitmap(inst, MAKEINTRESOURCE(small ? FVB_FILES_SMALL : FVB_FILES_LARGE));
  info->viewBitmap = LoadBitmap(inst, MAKEINTRESOURCE(FVB_VIEWS));
  // Icon and text share one line and the lower one is centred. With a line of 15, an 11 icon needs
  // 13 and moves down by 1; a 15 icon needs 17, so the line grows to 17 and the text moves down by
  // 1.
  int box = info->iconSize + 2;
  if (box < info->lineHeight) {
    info->iconOffset = uint16_t((info->lineHeight - box) / 2);
    info->textOffset = 0;
  } else if (box > info->lineHeight) {
    info->iconOffset = 0;
    info->textOffset = uint16_t((box - info->lineHeight) / 2);
    info->lineHeight = uint16_t(box);
  } else {
    info->iconOffset = info->textOffset = 0;
  }
}

void createPanes(TAGFILEVIEWINFO *info, int cx, int cy) {
  HINSTANCE inst = instance();
  int eh = info->editHeight, paneHeight = cy - eh - 34;
  const char *listClass = SrvClassName(FV_CLASS_LIST);
  const char *fileClass = SrvClassName(FV_CLASS_FILES);
  // The positions given here are lasting, because layout later changes just the sizes of the two
  // panes. The list starts at 9 and ends 10 pixels before the file pane, which stops 9 pixels
  // short of the right edge.
  info->viewList = CreateWindow(listClass, "", WS_CHILD | WS_VISIBLE, 9, eh + 27, info->listWidth, paneHeight,
                                info->viewer, nullptr, inst, nullptr);
  info->filePane =
      CreateWindow(fileClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, info->listWidth + 19,
                   eh + 27, cx - info->listWidth - 28, paneHeight, info->viewer, nullptr, inst, nullptr);
}

LRESULT setUp(HWND hwnd, const CREATESTRUCT *cs) {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  auto *info = static_cast<TAGFILEVIEWINFO *>(SrvAlloc(sizeof(TAGFILEVIEWINFO)));
  if (!info) {
    SetCursor(old);
    return -1;
  }
  // Stored before any child is created, because the children reach the record through this window.
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(info));
  info->viewer = hwnd;
  info->hostFrame = SrvDesktopWindowOf(hwnd);
  info->session = SrvSessionOfWindow(info->hostFrame);
  info->setUp = 1;
  info->viewCount = FV_VIEWS;
  measure(info);
  // For an MDI child the creation parameter is the MDICREATESTRUCT, and its lParam carries the
  // view in the low word and the references flag in the high word.
  auto *mcs = cs ? static_cast<const MDICREATESTRUCT *>(cs->lpCreateParams) : nullptr;
  LPARAM param = mcs ? mcs->lParam : 0;
  unsigned view = LOWORD(param);
  // Requests count views from 1 and the record from 0, so 3 becomes 2. Zero or a number beyond
  // FV_VIEWS selects view 0.
  info->currentView = uint16_t(view >= 1 && view <= FV_VIEWS ? view - 1 : 0);
  info->referencesOnly = HIWORD(param);
  const uint16_t codes[FV_VIEWS] = {0, SRVKIND_FORM, SRVKIND_REPORT, SRVKIND_SCRIPT};
  std::memcpy(info->viewKindCodes, codes, sizeof codes);
  FillKindsTable(info);
  // The record is registered as the callback's data, so cleanUp must remove this same pair before
  // freeing it.
  SrvAddToolCallback(info->hostFrame, ViewerFilesChanged, 0, info);
  int cx = cs ? cs->cx : 0, cy = cs ? cs->cy : 0;
  CreateDirectoryControls(info, cx);
  createPanes(info, cx, cy);
  sizeClass(info);
  info->minHeight = uint16_t(2 * GetSystemMetrics(SM_CYFRAME) + info->rowHeight * (FV_VIEWS + 2) +
                             info->editHeight + GetSystemMetrics(SM_CYCAPTION) + 35);
  // The larger of two needs wins: the row with label, combo and button, or the two panes. Label
  // 110 and edit height 22 need 346; a list of 100 with a column of 150 needs 276, so 346 stays.
  int width = info->labelWidth + info->editHeight + 214;
  if (info->listWidth + info->columnMinimum + 26 > width) width = info->listWidth + info->columnMinimum + 26;
  info->minWidth = uint16_t(width + 2 * GetSystemMetrics(SM_CXFRAME));
  SETUPLISTBOXDATA(info);
  info->focusWindow = info->combo;
  SetFocus(info->combo);
  // Needs the minimum sizes computed above. The resulting WM_SIZE runs layout, which is possible
  // because the children and the record already exist.
  MoveWindow(hwnd, 0, 0, info->minWidth, info->minHeight, TRUE);
  RefreshObjectList(info);
  SendMessage(info->combo, CB_SETCURSEL, 0, 0);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 0;
}

void layout(TAGFILEVIEWINFO *info, int w, int h) {
  int eh = info->editHeight;
  // For a combo box the height of 200 includes the dropped list, not just the visible field.
  SetWindowPos(info->combo, nullptr, 0, 0, w - info->labelWidth - eh - 34, 200,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The button is the one child that moves, keeping 9 pixels to the right edge: width 400 and edit
  // height 22 put it at 369.
  SetWindowPos(info->folderButton, nullptr, w - eh - 9, 9, eh, eh, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(info->viewList, nullptr, 0, 0, info->listWidth, h - eh - 36,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(info->filePane, nullptr, 0, 0, w - info->listWidth - 28, h - eh - 36,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT paneRect(const TAGFILEVIEWINFO *info, HWND pane) {
  RECT r{};
  GetWindowRect(pane, &r);
  // Both corners are converted from screen to client coordinates, where paint draws.
  MapWindowPoints(nullptr, info->viewer, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

void line(HDC dc, int x1, int y1, int x2, int y2) {
  // LineTo leaves out its end point, so callers pass one pixel beyond the last one they want
  // drawn.
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
}

void polyline(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3) {
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
  LineTo(dc, x3, y3);
}

void paint(TAGFILEVIEWINFO *info, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT c;
  GetClientRect(hwnd, &c);
  // Right and bottom become the last visible pixels, as the edge lines are drawn on them.
  c.right -= 1;
  c.bottom -= 1;
  int g = info->editHeight + 17;
  RECT panes[2] = {paneRect(info, info->viewList), paneRect(info, info->filePane)};
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (const RECT &p : panes)
    polyline(dc, p.left - 1, p.bottom + 1, p.left - 1, p.top - 1, p.right + 1, p.top - 1);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, shadow);
  polyline(dc, c.right, c.top, c.right, c.bottom, c.left - 1, c.bottom);
  // The shadow line at g with the highlight line at g + 1 makes the groove below the directory
  // row.
  line(dc, c.right, g, c.left, g);
  for (const RECT &p : panes)
    polyline(dc, p.left - 2, p.bottom + 1, p.left - 2, p.top - 2, p.right + 1, p.top - 2);
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  SelectObject(dc, light);
  polyline(dc, c.left, c.bottom - 1, c.left, c.top, c.right, c.top);
  line(dc, c.left, g + 1, c.right, g + 1);
  for (const RECT &p : panes)
    polyline(dc, p.right + 1, p.top - 2, p.right + 1, p.bottom + 1, p.left - 2, p.bottom + 1);
  // The original pen has to be selected again first, since a pen still in use by a DC must not be
  // deleted.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(light);
  HGDIOBJ oldFont = SelectObject(dc, info->boldFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // Centres the label on the edit field: heights 22 and 16 give 3 + 9 = 12.
  int t = (info->editHeight - info->labelHeight) / 2 + 9;
  RECT label{8, t, info->labelWidth + 8, t + info->labelHeight};
  std::string text = loadString(FVS_LABEL);
  DrawText(dc, text.c_str(), int(text.size()), &label, DT_SINGLELINE | DT_RIGHT);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

void cleanUp(TAGFILEVIEWINFO *info, HWND hwnd) {
  if (SRVSESSION *session = SrvSessionRecord(info->hostFrame)) {
    // Cleared only if it names this window, so the entry of another viewer would be left alone.
    if (session->viewerWindow == hwnd) session->viewerWindow = nullptr;
  }
  for (HGDIOBJ o : {HGDIOBJ(info->folderBitmap), HGDIOBJ(info->viewBitmap), HGDIOBJ(info->fileBitmap),
                    HGDIOBJ(info->comboBrush), HGDIOBJ(info->normalFont), HGDIOBJ(info->boldFont)})
    if (o) DeleteObject(o);
  FreeObjectList(info->first);
  SrvFree(info->index);
  SrvRemoveToolCallback(info->hostFrame, ViewerFilesChanged, info);
  // The window long is cleared before the record is freed, so later messages find null and take
  // the default path.
  SetWindowLongPtr(hwnd, 0, 0);
  SrvFree(info);
}

void initMenuPopup(TAGFILEVIEWINFO *info, HMENU popup) {
  // The items carry identifiers mapped by the host, so each viewer command is translated before it
  // is checked or enabled.
  auto mapped = [&](unsigned id) { return UINT(SendMessage(info->hostFrame, HM_MAPMENUID, id, 0)); };
  CheckMenuItem(popup, mapped(FVCMD_REFERENCES),
                MF_BYCOMMAND | (info->referencesOnly ? MF_CHECKED : MF_UNCHECKED));
  UINT state = MF_BYCOMMAND | (info->current ? MF_ENABLED : MF_GRAYED);
  EnableMenuItem(popup, mapped(FVCMD_OPENCURRENT), state);
  EnableMenuItem(popup, mapped(FVCMD_CURRENTOBJECT), state);
}

HBRUSH comboBrush(TAGFILEVIEWINFO *info) {
  // Made at first use and kept in the record, so repeated colour requests share one brush that
  // cleanUp deletes.
  if (!info->comboBrush) info->comboBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  return info->comboBrush;
}

LRESULT command(TAGFILEVIEWINFO *info, WPARAM wParam, LPARAM lParam) {
  unsigned code = HIWORD(lParam);
  if (wParam == FVID_FOLDER && code == BN_CLICKED) ChooseDirectory(info);
  // A choice from the list acts like Return typed in the edit field. Posting it lets the combo box
  // finish its own handling first.
  if (wParam == FVID_COMBO && code == CBN_SELENDOK) PostMessage(comboEdit(info), WM_KEYDOWN, VK_RETURN, 0);
  return 0;
}

} // namespace

void SwitchViewerMenu(TAGFILEVIEWINFO *info, bool on, bool restoring) {
  // On SC_RESTORE this runs before the default handling, while the window is still minimized;
  // restoring overrides that test so the menu comes back.
  if (!on || (viewerMinimized(info) && !restoring)) {
    SendMessage(info->hostFrame, HM_SETMDIMENU, reinterpret_cast<WPARAM>(info->viewer), MAKELONG(1, 1));
    info->viewerActive = 0;
  } else {
    HMENU menu = LoadMenu(instance(), MAKEINTRESOURCE(FV_MENU));
    SendMessage(info->hostFrame, HM_SETMDIMENU, reinterpret_cast<WPARAM>(info->viewer),
                MAKELONG(3, uint16_t(reinterpret_cast<uintptr_t>(menu))));
    uint16_t widths[1] = {1};
    SendMessage(info->hostFrame, HM_SETSTATUSPANES, 1, reinterpret_cast<LPARAM>(widths));
    SendMessage(info->hostFrame, HM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(""));
    info->viewerActive = 1;
  }
  SendMessage(info->hostFrame, HM_MENUCHANGED, 0, 0);
}

void ViewerMenuCommand(TAGFILEVIEWINFO *info, unsigned command) {
  switch (command) {
  case FVCMD_CLOSE:
    // Posted, because destroying the viewer frees the record that the running handler was given.
    PostMessage(info->hostFrame, WM_MDIDESTROY, reinterpret_cast<WPARAM>(info->viewer), 0);
    break;
  case FVCMD_VIEWALL: SetCurrentView(info, 0); break;
  case FVCMD_VIEWFORMS: SetCurrentView(info, 1); break;
  case FVCMD_VIEWREPORTS: SetCurrentView(info, 2); break;
  case FVCMD_VIEWPROGRAMS: SetCurrentView(info, 3); break;
  case FVCMD_REFERENCES:
    info->referencesOnly = info->referencesOnly ? 0 : 1;
    RefreshObjectList(info);
    break;
  case FVCMD_OPENCURRENT: OpenCurrentObject(info, true); break;
  case FVCMD_CURRENTOBJECT: OpenCurrentObject(info, false); break;
  case FVCMD_REFRESH: RefreshObjectList(info); break;
  }
}

LRESULT ViewerHelp(TAGFILEVIEWINFO *info, unsigned kind, unsigned command) {
  unsigned topic = 0;
  if (kind == 0) topic = FV_HELP_VIEWER;
  if (kind == 2) {
    for (const HelpTopic &h : kCommandHelp)
      if (h.command == command) topic = h.topic;
  }
  if (kind != 0 && !topic) {
    // A request with no topic of its own is answered only while OpenCurrentObject waits for the
    // object menu; the topic is then helpContext.
    if (!info->contextRequest) return 0;
    topic = info->helpContext;
  }
  return SendMessage(info->hostFrame, HM_SHOWHELP, 0, LPARAM(topic));
}

void DrawFolderButton(TAGFILEVIEWINFO *info, const DRAWITEMSTRUCT *item) {
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  // One offset serves both directions because the button is square: height 22 and icon 11 give 5.
  int L = r.left, T = r.top, R = r.right, B = r.bottom, s = info->iconSize, o = (B - s) / 2;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  // The four lines leave out the corner pixels, which gives the frame rounded corners.
  line(dc, L + 1, T, R - 1, T);
  line(dc, R - 1, T + 1, R - 1, B - 1);
  line(dc, R - 2, B - 1, L, B - 1);
  line(dc, L, B - 2, L, T);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  // The pressed look needs a selection change with both states set; other redraws show the raised
  // button.
  bool pressed =
      item->itemAction == ODA_SELECT && (item->itemState & ODS_SELECTED) && (item->itemState & ODS_FOCUS);
  bool focus = (item->itemState & ODS_FOCUS) != 0;
  if (pressed) {
    SelectObject(dc, shadow);
    polyline(dc, L + 1, B - 2, L + 1, T + 1, R - 1, T + 1);
    drawIcon(dc, info->folderBitmap, s, 0, o + 1, o + 1);
    RECT f{L + 4, T + 4, R - 3, B - 3};
    DrawFocusRect(dc, &f);
    // Drawing the button with focus also records it, so the viewer returns the focus here when
    // activated again.
    info->focusWindow = info->folderButton;
  } else {
    SelectObject(dc, shadow);
    polyline(dc, R - 2, T + 1, R - 2, B - 2, L, B - 2);
    polyline(dc, R - 3, T + 1, R - 3, B - 3, L, B - 3);
    SelectObject(dc, light);
    polyline(dc, L + 1, B - 3, L + 1, T + 1, R - 2, T + 1);
    drawIcon(dc, info->folderBitmap, s, 0, o, o);
    if (focus) {
      RECT f{L + 3, T + 3, R - 4, B - 4};
      DrawFocusRect(dc, &f);
      info->focusWindow = info->folderButton;
    }
  }
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(light);
}

} // namespace fvw

extern "C" LRESULT FVWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the lookup, since no record exists yet. The -1 from a failed set-up must be
  // returned to stop the creation.
  if (message == WM_CREATE) return fvw::setUp(hwnd, reinterpret_cast<const CREATESTRUCT *>(lParam));
  TAGFILEVIEWINFO *info = fvw::infoOfViewer(hwnd);
  if (!info) return DefMDIChildProc(hwnd, message, wParam, lParam);
  switch (message) {
  // The record is gone after this call, so the path on to DefMDIChildProc must not touch info.
  case WM_DESTROY: fvw::cleanUp(info, hwnd); break;
  case WM_SIZE:
    if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
      fvw::layout(info, LOWORD(lParam), HIWORD(lParam));
    // DefMDIChildProc has to see WM_SIZE as well, because it keeps the MDI state for maximized
    // children.
    break;
  case WM_SETFOCUS:
    if (info->focusWindow) SetFocus(info->focusWindow);
    return 0;
  case WM_PAINT: fvw::paint(info, hwnd); return 0;
  case WM_CLOSE:
  case WM_ENDSESSION: SrvCloseToolWindow(hwnd); break;
  case WM_SYSCOLORCHANGE:
    // The cached brush holds the old system colour, so it is replaced at once.
    if (info->comboBrush) DeleteObject(info->comboBrush);
    info->comboBrush = nullptr;
    fvw::comboBrush(info);
    break;
  case WM_CTLCOLOR: {
    HWND control = reinterpret_cast<HWND>(uintptr_t(LOWORD(lParam)));
    // The edit field inside the combo box asks with its own handle, so children of the combo get
    // the same brush.
    if (control == info->combo || (control && GetParent(control) == info->combo))
      return reinterpret_cast<LRESULT>(fvw::comboBrush(info));
    break;
  }
  case WM_GETMINMAXINFO: {
    auto *mmi = reinterpret_cast<MINMAXINFO *>(lParam);
    if (mmi) mmi->ptMinTrackSize = POINT{info->minWidth, info->minHeight};
    // Closes the dropped list, which would otherwise stay where it was while the window is moved
    // or sized.
    SendMessage(info->combo, CB_SHOWDROPDOWN, FALSE, 0);
    break;
  }
  case WM_DRAWITEM: fvw::DrawFolderButton(info, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)); return 1;
  case WM_COMMAND: return fvw::command(info, wParam, lParam);
  case WM_SYSCOMMAND:
    // Windows uses the low four bits of the command internally, so they are masked off before the
    // comparison.
    switch (wParam & 0xFFF0) {
    case SC_MINIMIZE: fvw::SwitchViewerMenu(info, false, false); break;
    case SC_MAXIMIZE: fvw::SwitchViewerMenu(info, true, false); break;
    case SC_RESTORE: fvw::SwitchViewerMenu(info, true, true); break;
    }
    break;
  case WM_INITMENUPOPUP: fvw::initMenuPopup(info, reinterpret_cast<HMENU>(wParam)); return 0;
  case WM_MDIACTIVATE: fvw::SwitchViewerMenu(info, wParam != 0, false); return 0;
  case HM_CHILDCOMMAND: fvw::ViewerMenuCommand(info, unsigned(wParam)); return 0;
  case HM_HELPREQUEST: return fvw::ViewerHelp(info, unsigned(wParam), LOWORD(lParam));
  case HM_WORKDIRCHANGED:
    if (!wParam) return 1;
    // A change the viewer started itself is marked by ownChange and skipped here. The mark is
    // cleared after one notification, so the next change from outside is followed.
    if (!info->ownChange) DIRCHANGEFROMOUTSIDE(info);
    info->ownChange = 0;
    return 0;
  case HM_REFRESHNOTIFY:
    if (wParam) DIRCHANGEFROMOUTSIDE(info);
    return 1;
  }
  return DefMDIChildProc(hwnd, message, wParam, lParam);
}
