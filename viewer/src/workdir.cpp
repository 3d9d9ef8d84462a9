// The working-directory part of the viewer: the combo box showing the
// host's working directory (item 0) with the nine directories used before
// it, the folder button that opens the directory choice, and the history
// in the host profile (section "History", keys "Item1" to "Item9").
//
// The slots of the record mirror the combo box: slot k is item k. Every
// slot holds at most 143 characters; texts from the host, the profile and
// the user are cut (profile values) or refused (a typed directory whose
// full path is longer, posted as SRVERR_BADNAME) so that nothing is
// written past a slot. The working directory belongs to the host: the
// viewer asks it to change (HM_SETPATHSETTING) and follows its answer;
// its own change is marked so that the host's announcement of it
// (HM_WORKDIRCHANGED) is not read back.
//
// Errors of a typed directory are posted to the host frame's error context
// with severity 1: the runtime's code of the full path, SRVERR_BADNAME for
// a path too long or refused, FVERR_NODIRECTORY (0x2806) for a directory
// that does not exist; the field then returns to the current directory.
#include "internal.h"

#include <cstring>

namespace fvw {

namespace {

WNDPROC g_editProc = nullptr;   // the combo box edit field's own procedure
WNDPROC g_buttonProc = nullptr; // the button class's own procedure, saved once

void addBackslashToDrive(char *path) {
  if (std::strlen(path) == 2 && path[1] == ':') std::strcat(path, "\\");
}

void removeSlot(TAGFILEVIEWINFO *info, unsigned j) {
  for (unsigned k = j; k + 1 < FV_SLOTS; ++k) std::memcpy(info->slots[k], info->slots[k + 1], FV_SLOTSIZE);
  info->slots[FV_SLOTS - 1][0] = 0;
}

// Directories are the same when their names are: the file system tells
// names apart by case, so the history does too.
bool sameDirectory(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// The slot that holds dir, or -1.
int slotOf(const TAGFILEVIEWINFO *info, const char *dir) {
  for (unsigned k = 0; k < FV_SLOTS; ++k)
    if (info->slots[k][0] && sameDirectory(info->slots[k], dir)) return int(k);
  return -1;
}

void removeDuplicates(TAGFILEVIEWINFO *info) {
  for (unsigned i = 0; i < FV_SLOTS; ++i) {
    if (!info->slots[i][0]) continue;
    for (unsigned j = i + 1; j < FV_SLOTS;) {
      if (info->slots[j][0] && sameDirectory(info->slots[j], info->slots[i])) {
        removeSlot(info, j);
        SendMessage(info->combo, CB_DELETESTRING, j, 0);
      } else {
        ++j;
      }
    }
  }
}

std::string comboText(const TAGFILEVIEWINFO *info) {
  char text[FV_SLOTSIZE + 1] = {0};
  GetWindowText(info->combo, text, sizeof text);
  return trimmed(text);
}

BOOL CALLBACK findEdit(HWND hwnd, LPARAM lParam) {
  char name[16];
  GetClassName(hwnd, name, sizeof name);
  if (lstrcmpi(name, "edit") != 0) return TRUE;
  *reinterpret_cast<HWND *>(lParam) = hwnd;
  return FALSE;
}

void postError(const TAGFILEVIEWINFO *info, uint16_t code) {
  SrvErrorPost(SrvErrorContextOf(info->hostFrame), code, 1);
}

// Steps 3 to 6 of a typed directory: its full path, checked. A full-path
// error keeps the typed text in the field; the other errors return the
// field to the current directory.
enum class Checked { Ok, KeepText, BackToCurrent };

Checked checkDirectory(TAGFILEVIEWINFO *info, const std::string &text, std::string *path) {
  char full[SRV_MAXPATH] = {0};
  if (uint16_t rc = SrvFullPathName(info->session, text.c_str(), full)) {
    postError(info, rc);
    return Checked::KeepText;
  }
  size_t n = std::strlen(full);
  while (n > 1 && (full[n - 1] == '\\' || full[n - 1] == '/')) full[--n] = 0;
  uint16_t rc = SrvCheckDirectoryPath(full);
  if (!rc && n >= FV_SLOTSIZE) rc = SRVERR_BADNAME; // the slots hold 143 characters
  if (rc) {
    postError(info, rc);
    return Checked::BackToCurrent;
  }
  if (!SrvDirectoryExists(full)) {
    postError(info, FVERR_NODIRECTORY);
    return Checked::BackToCurrent;
  }
  *path = full;
  return Checked::Ok;
}

} // namespace

HWND comboEdit(const TAGFILEVIEWINFO *info) {
  HWND child = GetWindow(info->combo, GW_CHILD);
  for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[16];
    GetClassName(child, name, sizeof name);
    if (lstrcmpi(name, "edit") == 0) return child;
  }
  return info->combo;
}

void CreateDirectoryControls(TAGFILEVIEWINFO *info, int width) {
  HINSTANCE inst = instance();
  int x = info->labelWidth + 17;
  info->combo = CreateWindow("COMBOBOX", "",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWN |
                                 CBS_AUTOHSCROLL | CBS_OEMCONVERT,
                             x, 9, width - info->labelWidth - 24, 200, info->viewer,
                             reinterpret_cast<HMENU>(uintptr_t(FVID_COMBO)), inst, nullptr);
  SendMessage(info->combo, WM_SETFONT, reinterpret_cast<WPARAM>(info->boldFont), 0);
  SendMessage(info->combo, CB_LIMITTEXT, FV_SLOTSIZE, 0);
  SendMessage(info->combo, CB_SETEXTENDEDUI, 1, 0);
  LRESULT h = SendMessage(info->combo, CB_GETITEMHEIGHT, WPARAM(-1), 0);
  info->editHeight = uint16_t(h > 0 ? h : 20);
  HWND edit = nullptr;
  EnumChildWindows(info->viewer, findEdit, reinterpret_cast<LPARAM>(&edit));
  if (edit) {
    g_editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(edit, GWLP_WNDPROC));
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LISTBOXSUBCLASSPROC));
  }
  int eh = info->editHeight;
  info->folderButton =
      CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, width - eh - 9, 9, eh, eh,
                   info->viewer, reinterpret_cast<HMENU>(uintptr_t(FVID_FOLDER)), inst, nullptr);
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtr(info->folderButton, GWLP_WNDPROC));
  if (!g_buttonProc) g_buttonProc = own;
  SetWindowLongPtr(info->folderButton, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BUTTONSUBCLASSPROC));
}

void MakeDirectoryCurrent(TAGFILEVIEWINFO *info, const char *path) {
  char dir[FV_SLOTSIZE];
  copySlot(dir, path);
  if (std::strlen(dir) < FV_SLOTSIZE - 1) addBackslashToDrive(dir);
  int found = slotOf(info, dir);
  unsigned index = FV_SLOTS - 1;
  if (found >= 0 && found < int(FV_SLOTS - 1)) {
    index = unsigned(found);
    removeSlot(info, index);
  }
  SendMessage(info->combo, CB_DELETESTRING, index, 0);
  SendMessage(info->combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(dir));
  std::memmove(info->slots[1], info->slots[0], size_t(FV_SLOTS - 1) * FV_SLOTSIZE);
  copySlot(info->slots[0], dir);
  WriteDirectoryHistory(info);
  SendMessage(info->combo, CB_SETEXTENDEDUI, 0, 0);
  SendMessage(info->combo, CB_SETCURSEL, 0, 0);
  RefreshObjectList(info);
}

void ApplyTypedDirectory(TAGFILEVIEWINFO *info) {
  SendMessage(info->combo, CB_SHOWDROPDOWN, FALSE, 0);
  std::string text = comboText(info);
  if (text != info->slots[0]) {
    std::string full;
    Checked checked = checkDirectory(info, text, &full);
    if (checked == Checked::KeepText) return;
    if (checked == Checked::Ok && SrvMayChangeWorkDir(info->hostFrame, 1)) {
      SendMessage(info->hostFrame, HM_SETPATHSETTING, HOSTPATH_WORKDIR,
                  reinterpret_cast<LPARAM>(full.c_str()));
      char answer[FV_PATHBUFFER] = {0};
      SendMessage(info->hostFrame, HM_GETPATHSETTING, HOSTPATH_WORKDIR, reinterpret_cast<LPARAM>(answer));
      answer[FV_PATHBUFFER - 1] = 0;
      if (sameDirectory(answer, full.c_str())) {
        MakeDirectoryCurrent(info, full.c_str());
        info->ownChange = 1;
        return;
      }
    }
  }
  SendMessage(info->combo, CB_SETCURSEL, 0, 0);
}

void CancelDirectoryEdit(TAGFILEVIEWINFO *info) {
  SendMessage(info->combo, CB_SHOWDROPDOWN, FALSE, 0);
  SendMessage(info->combo, CB_SETCURSEL, 0, 0);
}

void ChooseDirectory(TAGFILEVIEWINFO *info) {
  char text[SRVDIRCHOICE_TEXTSIZE] = {0};
  GetWindowText(info->combo, text, FV_SLOTSIZE + 1);
  char *chosen = nullptr;
  SRVDIRCHOICE request{};
  request.owner = info->folderButton;
  request.instance = instance();
  request.text = text;
  request.options[0] = request.options[1] = request.options[2] = 1;
  request.count = 1;
  request.chosen = &chosen;
  if (SrvChooseDirectory(&request) && request.count > 0 && chosen) {
    size_t n = std::strlen(chosen);
    if (n > 1 && chosen[n - 1] == '\\') chosen[n - 1] = 0;
    SetWindowText(info->combo, chosen);
    PostMessage(comboEdit(info), WM_KEYDOWN, VK_RETURN, 0);
  }
  SrvFree(chosen);
}

// Writes the history slots as Item1.. in order; the keys after the last
// filled slot are removed, so that a shorter history never leaves empty
// items behind.
void WriteDirectoryHistory(TAGFILEVIEWINFO *info) {
  std::string section = loadString(FVS_HISTORY), item = loadString(FVS_ITEM);
  unsigned written = 0;
  for (unsigned i = 1; i < FV_SLOTS; ++i) {
    std::string value = trimmed(info->slots[i]);
    if (value.empty()) continue;
    char key[32];
    wsprintf(key, "%s%c", item.c_str(), char('1' + written++));
    writeSetting(info->hostFrame, section.c_str(), key, value.c_str(), HOSTSETTING_TOOL);
  }
  for (unsigned i = written; i + 1 < FV_SLOTS; ++i) {
    char key[32];
    wsprintf(key, "%s%c", item.c_str(), char('1' + i));
    writeSetting(info->hostFrame, section.c_str(), key, nullptr, HOSTSETTING_TOOL);
  }
}

} // namespace fvw

extern "C" {

void SETUPLISTBOXDATA(TAGFILEVIEWINFO *info) {
  if (!info) return;
  // The host answers with up to FV_PATHBUFFER bytes: more than a slot.
  char workdir[FV_PATHBUFFER] = {0};
  SendMessage(info->hostFrame, HM_QUERYHOSTVALUE, HOSTVALUE_WORKDIR, reinterpret_cast<LPARAM>(workdir));
  workdir[FV_PATHBUFFER - 1] = 0;
  fvw::copySlot(info->slots[0], workdir);
  if (std::strlen(info->slots[0]) < FV_SLOTSIZE - 1) fvw::addBackslashToDrive(info->slots[0]);
  SendMessage(info->combo, CB_RESETCONTENT, 0, 0);
  SendMessage(info->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info->slots[0]));
  SendMessage(info->combo, CB_SETCURSEL, 0, 0);
  std::string section = fvw::loadString(FVS_HISTORY), item = fvw::loadString(FVS_ITEM);
  for (unsigned k = 1; k < FV_SLOTS; ++k) info->slots[k][0] = 0;
  info->historyRead = 0;
  unsigned filled = 0; // slots 1.. in use: an empty item names no directory and takes none
  for (unsigned i = 0; i + 1 < FV_SLOTS; ++i) {
    char key[32];
    wsprintf(key, "%s%c", item.c_str(), char('1' + i));
    bool found = false;
    std::string value = fvw::trimmed(
        fvw::readSetting(info->hostFrame, section.c_str(), key, &found, HOSTSETTING_TOOL).c_str());
    if (!found) break;
    ++info->historyRead;
    if (value.empty()) continue;
    fvw::copySlot(info->slots[++filled], value.c_str());
    SendMessage(info->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info->slots[filled]));
  }
  fvw::removeDuplicates(info);
}

void DIRCHANGEFROMOUTSIDE(TAGFILEVIEWINFO *info) {
  if (!info) return;
  char dir[FV_PATHBUFFER] = {0};
  SendMessage(info->hostFrame, HM_GETPATHSETTING, HOSTPATH_WORKDIR, reinterpret_cast<LPARAM>(dir));
  dir[FV_PATHBUFFER - 1] = 0;
  std::string path = fvw::trimmed(dir);
  fvw::MakeDirectoryCurrent(info, path.c_str());
}

LRESULT LISTBOXSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(hwnd);
  TAGFILEVIEWINFO *info = fvw::infoOfChild(combo);
  if (info) {
    bool keys = !fvw::viewerMinimized(info);
    switch (message) {
    case WM_SETFOCUS: info->focusWindow = info->combo; break;
    case WM_KILLFOCUS: fvw::CancelDirectoryEdit(info); break;
    case WM_KEYDOWN:
      if (!keys) break;
      switch (wParam) {
      case VK_TAB: {
        HWND to = (GetKeyState(VK_SHIFT) & 0x8000) ? info->filePane : info->folderButton;
        info->focusWindow = to;
        SetFocus(to);
        fvw::CancelDirectoryEdit(info);
        return 0;
      }
      case VK_RETURN: fvw::ApplyTypedDirectory(info); return 0;
      case VK_ESCAPE: fvw::CancelDirectoryEdit(info); return 0;
      case VK_F5: fvw::RefreshObjectList(info); return 0;
      }
      break;
    case WM_CHAR:
    case WM_KEYUP:
      if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) {
        if (message == WM_KEYUP || keys) return 0;
      }
      break;
    }
  }
  return fvw::g_editProc ? CallWindowProc(fvw::g_editProc, hwnd, message, wParam, lParam)
                         : DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT BUTTONSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TAGFILEVIEWINFO *info = fvw::infoOfChild(hwnd);
  if (info && !fvw::viewerMinimized(info)) {
    if (message == WM_KEYDOWN) {
      switch (wParam) {
      case VK_TAB: {
        HWND to = (GetKeyState(VK_SHIFT) & 0x8000) ? info->combo : info->viewList;
        info->focusWindow = to;
        SetFocus(to);
        return 0;
      }
      case VK_RETURN:
      case VK_SPACE: fvw::ChooseDirectory(info); return 0;
      case VK_F5: fvw::RefreshObjectList(info); return 0;
      }
    } else if (message == WM_KEYUP) {
      if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_SPACE || wParam == VK_F5) return 0;
    }
  }
  return fvw::g_buttonProc ? CallWindowProc(fvw::g_buttonProc, hwnd, message, wParam, lParam)
                           : DefWindowProc(hwnd, message, wParam, lParam);
}

} // extern "C"
