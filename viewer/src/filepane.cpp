// The viewer's file pane (host class 34): a self-drawn, single-column list
// of the object list's entries, one line per entry with the icon of its
// kind and its name, the current entry highlighted. It scrolls by whole
// entries vertically and by pixels horizontally, moves with the keys and
// the mouse, searches incrementally by typed letters, and asks the host to
// open the current entry (HM_OPENOBJECT) or to show its context menu
// (HM_OBJECTMENU).
//
// The pane keeps no data of its own: it works on the viewer's record,
// found through window long 0 of its parent; while that is missing every
// message goes to DefWindowProc. Line i of the pane has its top at
// i x line height; the entry in line 0 is the record's top entry.
//
// The typed-search text holds at most FV_SLOTSIZE - 1 (143) characters;
// further letters are ignored.
#include "internal.h"

#include <cstring>

namespace fvw {

namespace {

// Turns keys, scroll bars, clicks and typed letters into changes of two pointers in the viewer's
// record, the top entry and the current entry, and paints from them. Most moves change current
// first, ask currentVisible whether it still shows, and adjust top if not; then the scroll box is
// set and the pane repainted. LayoutFilePane must have run for the present size, since paging and
// scrolling read the line count and scroll flags it stores. The list may end in a null link or
// lead back to the first entry, so walks test for both ends.
bool isLast(const TAGFILEVIEWINFO *info, const FVOBJECTENTRY *e) { return e == lastEntry(info); }

FVOBJECTENTRY *nextOf(const TAGFILEVIEWINFO *info, FVOBJECTENTRY *e) { return isLast(info, e) ? e : e->next; }
// The first entry is tested by address because its previous link can be set when the list has
// several entries.
FVOBJECTENTRY *previousOf(const TAGFILEVIEWINFO *info, FVOBJECTENTRY *e) {
  return e == info->first ? e : e->previous;
}

RECT clientOf(HWND pane) {
  RECT rc{};
  GetClientRect(pane, &rc);
  return rc;
}

// Whether the current entry is visible: walking from the top entry line by
// line while the line's top is at most client bottom - 2 x line height and
// the entry is not the last one. *line receives the current entry's line.
bool currentVisible(const TAGFILEVIEWINFO *info, RECT *line) {
  if (!info->current || !info->top) return false;
  RECT rc = clientOf(info->filePane);
  int lh = info->lineHeight ? info->lineHeight : 1;
  int t = 0;
  for (FVOBJECTENTRY *e = info->top;;) {
    if (e == info->current) {
      if (line) SetRect(line, 0, t, rc.right, t + lh);
      return true;
    }
    if (isLast(info, e)) return false;
    t += lh;
    if (t > rc.bottom - 2 * lh) return false;
    e = e->next;
  }
}

void repaint(const TAGFILEVIEWINFO *info, const RECT *rect = nullptr) {
  InvalidateRect(info->filePane, rect, TRUE);
}

void clearSearch(TAGFILEVIEWINFO *info) {
  info->searchText[0] = 0;
  setStatus(info, nullptr);
}

// A page keeps one line of the old view: 10 whole lines move 9 entries. The minimum of 1 keeps
// paging moving in a tiny pane.
int pageCount(const TAGFILEVIEWINFO *info) { return info->wholeLines > 1 ? info->wholeLines - 1 : 1; }

// Moves e forward (or back) by up to n entries, stopping at the ends;
// answers the number of steps made.
int stepBy(const TAGFILEVIEWINFO *info, FVOBJECTENTRY **e, int n, bool forward) {
  int k = 0;
  while (k < n) {
    FVOBJECTENTRY *to = forward ? nextOf(info, *e) : previousOf(info, *e);
    // nextOf and previousOf answer the same entry at an end, which stops the loop with fewer than
    // n steps.
    if (to == *e) break;
    *e = to;
    ++k;
  }
  return k;
}

// UpdateWindow paints at once instead of leaving the invalidated pane until the message queue is
// empty.
void afterMove(TAGFILEVIEWINFO *info) {
  UpdateVerticalScrollBox(info);
  repaint(info);
  UpdateWindow(info->filePane);
}

void keyUp(TAGFILEVIEWINFO *info) {
  if (info->current == info->first) return;
  info->current = info->current->previous;
  if (!currentVisible(info, nullptr)) info->top = info->current;
}

void keyDown(TAGFILEVIEWINFO *info) {
  if (isLast(info, info->current)) return;
  info->current = info->current->next;
  if (currentVisible(info, nullptr)) return;
  // Scrolling one line is enough when current has just left the bottom. If it was further away, it
  // becomes the top line instead.
  if (!isLast(info, info->top)) info->top = info->top->next;
  if (!currentVisible(info, nullptr)) info->top = info->current;
}

void keyPageDown(TAGFILEVIEWINFO *info) {
  int k = stepBy(info, &info->current, pageCount(info), true);
  if (currentVisible(info, nullptr)) return;
  stepBy(info, &info->top, k, true);
  if (!currentVisible(info, nullptr)) info->top = info->current;
}

void keyPageUp(TAGFILEVIEWINFO *info) {
  stepBy(info, &info->current, pageCount(info), false);
  if (!currentVisible(info, nullptr)) info->top = info->current;
}

void keyEnds(TAGFILEVIEWINFO *info, bool end) {
  FVOBJECTENTRY *to = end ? lastEntry(info) : info->first;
  info->current = to;
  if (info->vScrolling) info->top = to;
}

void horizontalScroll(TAGFILEVIEWINFO *info, unsigned code, int thumb) {
  int maxPos = 0, minPos = 0;
  GetScrollRange(info->filePane, SB_HORZ, &minPos, &maxPos);
  int pos = info->hScrollPos;
  switch (code) {
  case SB_LINEUP: pos -= 1; break;
  case SB_LINEDOWN: pos += 1; break;
  case SB_PAGEUP: pos -= 10; break;
  case SB_PAGEDOWN: pos += 10; break;
  case SB_TOP: pos = 0; break;
  case SB_BOTTOM: pos = maxPos; break;
  case SB_THUMBTRACK: pos = thumb; break;
  // Tracking has already moved the contents, so the final thumb message just places the box.
  case SB_THUMBPOSITION: SetScrollPos(info->filePane, SB_HORZ, thumb, TRUE); return;
  default: return;
  }
  // The upper limit is applied first, then zero. With an empty range any move ends at 0 and, if
  // already there, returns without repainting.
  if (pos > maxPos) pos = maxPos;
  if (pos < 0) pos = 0;
  if (pos == info->hScrollPos) return;
  info->hScrollPos = pos;
  SetScrollPos(info->filePane, SB_HORZ, pos, TRUE);
  repaint(info);
  UpdateWindow(info->filePane);
}

bool keyDownMessage(TAGFILEVIEWINFO *info, unsigned key) {
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (key) {
  case VK_TAB: {
    HWND to = shift ? info->viewList : info->combo;
    // Recorded before SetFocus, because the focus messages it sends can cause code to read
    // focusWindow.
    info->focusWindow = to;
    SetFocus(to);
    clearSearch(info);
    return true;
  }
  case VK_RETURN: OpenCurrentObject(info, true); return true;
  case VK_F5: RefreshObjectList(info); return true;
  case VK_F6: OpenCurrentObject(info, false); return true;
  case VK_HOME:
  case VK_END:
    // With Ctrl, Home and End go on to the moving keys below. Without it they scroll sideways and
    // leave the current entry alone.
    if (ctrl) break;
    if (info->hScrolling) horizontalScroll(info, key == VK_HOME ? SB_TOP : SB_BOTTOM, 0);
    return true;
  case VK_LEFT:
  case VK_RIGHT:
    // 10 pixels, as a page of the horizontal scroll bar moves.
    if (info->hScrolling) horizontalScroll(info, key == VK_LEFT ? SB_PAGEUP : SB_PAGEDOWN, 0);
    return true;
  case VK_UP:
  case VK_DOWN:
  case VK_PRIOR:
  case VK_NEXT: break;
  default: return false;
  }
  // Moving keys: Up, Down, Page Up, Page Down, Ctrl+Home, Ctrl+End.
  clearSearch(info);
  if (!info->first) return true;
  // When nothing is current, the move is counted from the top line, so the first Down selects the
  // entry below it.
  if (!info->current) info->current = info->top ? info->top : info->first;
  switch (key) {
  case VK_UP: keyUp(info); break;
  case VK_DOWN: keyDown(info); break;
  case VK_NEXT: keyPageDown(info); break;
  case VK_PRIOR: keyPageUp(info); break;
  case VK_HOME: keyEnds(info, false); break;
  case VK_END: keyEnds(info, true); break;
  }
  afterMove(info);
  return true;
}

void verticalScroll(TAGFILEVIEWINFO *info, unsigned code, int thumb) {
  if (!info->first || !info->top) return;
  switch (code) {
  case SB_LINEUP:
    if (info->top != info->first) info->top = info->top->previous;
    break;
  case SB_LINEDOWN:
    // Both list endings are tested: a null link and a link back to the first entry.
    if (info->top->next && info->top->next != info->first) info->top = info->top->next;
    break;
  case SB_PAGEUP: stepBy(info, &info->top, pageCount(info), false); break;
  case SB_PAGEDOWN: stepBy(info, &info->top, pageCount(info), true); break;
  case SB_THUMBTRACK:
    if (info->index) {
      // With an index the thumb is an entry number, held within 0 to count - 1: thumb 500 with 300
      // entries gives entry 299.
      int i = thumb < 0 ? 0 : thumb >= info->count ? info->count - 1 : thumb;
      info->top = info->index[i];
    } else {
      // Without an index the thumb counts steps of scrollScale entries. Thumb 10 at scale 4 gives
      // 40, and the walk stops at the first entry whose position is above 40, or at the last one.
      int32_t limit = int32_t(thumb) * info->scrollScale;
      FVOBJECTENTRY *e = info->first;
      while (e->position <= limit && !isLast(info, e)) e = e->next;
      info->top = e;
    }
    SetScrollPos(info->filePane, SB_VERT, thumb, TRUE);
    repaint(info);
    UpdateWindow(info->filePane);
    return;
  case SB_THUMBPOSITION: SetScrollPos(info->filePane, SB_VERT, thumb, TRUE); return;
  case SB_TOP:
    // Unlike the line and page codes, SB_TOP and SB_BOTTOM move the current entry along with the
    // top.
    info->top = info->current = info->first;
    SetScrollPos(info->filePane, SB_VERT, 0, TRUE);
    repaint(info);
    return;
  case SB_BOTTOM: info->top = info->current = lastEntry(info); break;
  default: return;
  }
  afterMove(info);
}

void mouseSelect(TAGFILEVIEWINFO *info, int y) {
  if (!info->first) return;
  // A null previous link in the first entry marks a list of one. Its line can be selected, but
  // there is nothing to move or scroll to.
  if (!info->first->previous) { // a single entry
    if (!info->current && y < info->lineHeight) {
      info->current = info->first;
      repaint(info);
    }
    return;
  }
  int line = info->lineHeight ? (y - 1) / info->lineHeight : 0;
  FVOBJECTENTRY *e = info->top ? info->top : info->first;
  int walked = 0;
  while (walked < line && !isLast(info, e)) {
    e = e->next;
    ++walked;
  }
  if (walked < line || e == info->current) return; // below the last entry, or the current one
  clearSearch(info);
  RECT old;
  // The old line has to be found and invalidated before current changes, or its highlight would
  // stay on screen.
  if (currentVisible(info, &old)) repaint(info, &old);
  info->current = e;
  RECT now;
  if (currentVisible(info, &now)) {
    repaint(info, &now);
  } else {
    // The clicked line was on screen but currentVisible refuses it, so one line of scrolling
    // brings it into view.
    if (!isLast(info, info->top)) info->top = info->top->next; // a partly shown last line
    UpdateVerticalScrollBox(info);
    repaint(info);
  }
  UpdateWindow(info->filePane);
}

void mouseDown(TAGFILEVIEWINFO *info, int y, bool right) {
  mouseSelect(info, y);
  // Set before activation, because the viewer's WM_SETFOCUS passes the focus on to focusWindow.
  info->focusWindow = info->filePane;
  SrvActivateWindow(info->viewer);
  SetFocus(info->filePane);
  // The menu is for the current entry, which a click below the last entry leaves unchanged.
  if (right) OpenCurrentObject(info, false);
}

// Resets the pane after a search ended: top and current = the first entry.
void searchReset(TAGFILEVIEWINFO *info) {
  info->top = info->current = info->first;
  SetScrollPos(info->filePane, SB_VERT, 0, TRUE);
  repaint(info);
  setStatus(info, nullptr);
}

void incrementalSearch(TAGFILEVIEWINFO *info, unsigned char c) {
  if (!info->first || c == '\t' || c == '\r') return;
  char *text = info->searchText;
  size_t len = strnlen(text, FV_SLOTSIZE - 1);
  if (c == 0x1B) {
    text[0] = 0;
    searchReset(info);
    return;
  }
  FVOBJECTENTRY *start;
  if (c == '\b') {
    if (len) text[--len] = 0;
    if (!len) {
      searchReset(info);
      return;
    }
    // A shorter text can match an earlier entry, so Backspace searches again from the first one.
    start = info->first;
  } else {
    if (len >= FV_SLOTSIZE - 1) return;
    text[len++] = char(c);
    text[len] = 0;
    // A further letter searches from the current entry, which therefore stays current while it
    // still matches.
    start = info->current ? info->current : info->first;
  }
  // Text and names are both upper-cased, so matching ignores case. The name is copied first,
  // leaving the entry itself unchanged.
  AnsiUpperBuff(text, UINT(len));
  FVOBJECTENTRY *found = nullptr;
  char name[FV_SLOTSIZE];
  for (FVOBJECTENTRY *e = len == 1 ? info->first : start;; e = e->next) {
    size_t n = strnlen(e->name, sizeof name - 1);
    std::memcpy(name, e->name, n);
    name[n] = 0;
    AnsiUpperBuff(name, UINT(n));
    if (len == 1 ? name[0] == text[0] : n >= len && std::memcmp(name, text, len) == 0) {
      found = e;
      break;
    }
    if (isLast(info, e)) break;
  }
  if (!found) {
    // The letter that matched nothing is dropped: if "ABX" fails, the text is "AB" again and the
    // current entry stays.
    if (len == 1)
      text[0] = 0;
    else
      text[len - 1] = 0;
    MessageBeep(0);
    return;
  }
  info->current = found;
  if (!currentVisible(info, nullptr)) info->top = found;
  UpdateVerticalScrollBox(info);
  repaint(info);
  char status[FV_SLOTSIZE + 64];
  std::string format = loadString(FVS_SEARCHING);
  wsprintf(status, format.c_str(), text);
  SendMessage(info->hostFrame, HM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(status));
}

void paint(TAGFILEVIEWINFO *info, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SetBkMode(dc, TRANSPARENT);
  RECT rc = clientOf(hwnd);
  bool focused = info->focusWindow == hwnd && info->viewerActive;
  if (!info->first) {
    if (focused) {
      RECT r{0, 0, rc.right, info->lineHeight};
      DrawFocusRect(dc, &r);
    }
    EndPaint(hwnd, &ps);
    return;
  }
  // A focused pane with no current entry takes the top one, so the keyboard user sees where a move
  // will begin.
  if (!info->current && info->focusWindow == hwnd) info->current = info->top;
  HGDIOBJ oldFont = info->normalFont ? SelectObject(dc, info->normalFont) : nullptr;
  HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  int x = 2 - info->hScrollPos, y = 1, s = info->iconSize;
  FVOBJECTENTRY *e = info->top ? info->top : info->first;
  while (y < rc.bottom) {
    if (e == info->current) {
      // The bar starts one pixel above y, so line i covers the same pixels as the rectangle from
      // currentVisible, and partial repaints fit it.
      RECT line{0, y - 1, rc.right, y - 1 + info->lineHeight};
      FillRect(dc, &line, highlight);
      if (focused) DrawFocusRect(dc, &line);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    drawIcon(dc, info->fileBitmap, s, e->kind, x, y + info->iconOffset);
    TextOut(dc, x + s + 2, y + info->textOffset, e->name, int(std::strlen(e->name)));
    // A step of at least 1 keeps the loop advancing when the line height is zero.
    y += info->lineHeight ? info->lineHeight : 1;
    e = e->next;
    if (!e || e == info->first) break;
  }
  DeleteObject(highlight);
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

} // namespace

void UpdateVerticalScrollBox(TAGFILEVIEWINFO *info) {
  if (!info->filePane) return;
  // Position 41 at scale 4 gives 10 - 1 = 9. Positions below one full step would give -1, which is
  // raised to 0.
  int pos = info->top ? info->top->position / (info->scrollScale ? info->scrollScale : 1) - 1 : 0;
  SetScrollPos(info->filePane, SB_VERT, pos < 0 ? 0 : pos, TRUE);
}

void LayoutFilePane(TAGFILEVIEWINFO *info, int cx, int cy) {
  HWND pane = info->filePane;
  info->wholeLines = uint16_t(info->lineHeight ? cy / info->lineHeight : 0);
  // The range is the hidden width: a longest line of 300 in a pane of 200 scrolls 0 to 100. A pane
  // made wider pulls an offset beyond the new range back.
  if (cx < info->longestLine) {
    SetScrollRange(pane, SB_HORZ, 0, info->longestLine - cx, TRUE);
    info->hScrolling = 1;
    if (info->hScrollPos > info->longestLine - cx) info->hScrollPos = info->longestLine - cx;
  } else {
    SetScrollRange(pane, SB_HORZ, 0, 0, TRUE);
    info->hScrolling = 0;
    info->hScrollPos = 0;
  }
  if (int32_t(info->count) * info->lineHeight > cy) {
    int scale = info->scrollScale ? info->scrollScale : 1;
    SetScrollRange(pane, SB_VERT, 0, info->count / scale - 1, TRUE);
    info->vScrolling = 1;
  } else {
    SetScrollRange(pane, SB_VERT, 0, 0, TRUE);
    info->vScrolling = 0;
    // With everything in view there is no scroll bar to reach entries above top, so the list has
    // to start at the first.
    info->top = info->first;
  }
}

void OpenCurrentObject(TAGFILEVIEWINFO *info, bool open) {
  if (!info || !info->current) return;
  RECT line;
  if (!currentVisible(info, &line)) {
    info->top = info->current;
    UpdateVerticalScrollBox(info);
    repaint(info);
    SetRect(&line, 0, 0, 0, info->lineHeight);
  }
  LPARAM name = reinterpret_cast<LPARAM>(info->current->name);
  if (open) {
    SendMessage(info->hostFrame, HM_OPENOBJECT, 0, name);
    return;
  }
  POINT pt{0, line.top + info->lineHeight};
  ClientToScreen(info->filePane, &pt);
  SetCursorPos(pt.x, pt.y);
  // Set only while the host handles the menu message, so ViewerHelp can tell that a help request
  // belongs to this menu.
  info->contextRequest = 1;
  SendMessage(info->hostFrame, HM_OBJECTMENU, 0, name);
  info->contextRequest = 0;
}

} // namespace fvw

extern "C" LRESULT FVFILEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TAGFILEVIEWINFO *info = fvw::infoOfChild(hwnd);
  // While CreateWindow is still running, filePane is not yet stored, so the pane's first messages
  // take the default path too.
  if (!info || info->filePane != hwnd) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
  case WM_SIZE:
    if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
      fvw::LayoutFilePane(info, LOWORD(lParam), HIWORD(lParam));
    return 0;
  case WM_SETFOCUS:
  case WM_KILLFOCUS: {
    RECT line;
    // Only the current line looks different with focus, so it alone is repainted when it can be
    // located.
    if (fvw::currentVisible(info, &line))
      InvalidateRect(hwnd, &line, TRUE);
    else
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  case WM_PAINT: fvw::paint(info, hwnd); return 0;
  case WM_KEYDOWN:
    if (fvw::viewerMinimized(info)) return 0;
    if (fvw::keyDownMessage(info, unsigned(wParam))) return 0;
    break;
  case WM_KEYUP:
    switch (wParam) {
    case VK_TAB:
    case VK_RETURN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_F5:
    case VK_F6: return 0;
    }
    break;
  case WM_CHAR:
    if (!fvw::viewerMinimized(info)) fvw::incrementalSearch(info, static_cast<unsigned char>(wParam));
    break;
  case WM_HSCROLL: fvw::horizontalScroll(info, LOWORD(wParam), int16_t(LOWORD(lParam))); return 0;
  case WM_VSCROLL: fvw::verticalScroll(info, LOWORD(wParam), int16_t(LOWORD(lParam))); return 0;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN: fvw::mouseDown(info, int16_t(HIWORD(lParam)), message == WM_RBUTTONDOWN); return 0;
  case WM_LBUTTONDBLCLK: fvw::OpenCurrentObject(info, true); return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
