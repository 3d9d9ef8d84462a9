// The table browser: reads a cursor's records into a listing and shows it
// in a modal dialog whose list box selects one record. OK (or a double
// click) answers the selected record's number, Abbruch cancels.
//
// Values are shown as short texts of their own (texts as stored, numbers
// plainly, dates "TT.MM.JJJJ", logicals "Ja"/"Nein", other kinds empty),
// each cut at CVVIEW_CELL_MAX bytes. Names from the engine are copied with
// a bound as well: a field name that fills its record without a zero ends
// at the buffer's size. Errors: an engine error while reading ends the
// load with that code and leaves the cursor at its start.
#include "cvview.h"

#include <cvmodule.h>

#include <cstdio>
#include <cstring>

#include "cells.h"

namespace {

HINSTANCE selfInstance() { return GetModuleHandle("CVVIEW"); }

} // namespace

std::string CvViewCellText(ENGCUR cur, const FLDDESC &f, const void *buf) {
  std::vector<char> value((size_t)f.length + 16, 0);
  uint16_t blank = 0;
  if (EngGetFieldValue(cur, f.fieldNum, buf, value.data(), &blank) || blank) return {};
  char out[64] = {0};
  switch (f.type) {
  case ENG_FLD_ZSTRING: return std::string(value.data(), strnlen(value.data(), CVVIEW_CELL_MAX));
  case ENG_FLD_INT16: {
    int16_t v;
    std::memcpy(&v, value.data(), sizeof v);
    std::snprintf(out, sizeof out, "%d", v);
    break;
  }
  case ENG_FLD_INT32: {
    int32_t v;
    std::memcpy(&v, value.data(), sizeof v);
    std::snprintf(out, sizeof out, "%d", v);
    break;
  }
  case ENG_FLD_FLOAT: {
    double v;
    std::memcpy(&v, value.data(), sizeof v);
    std::snprintf(out, sizeof out, "%.15g", v);
    break;
  }
  case ENG_FLD_BOOL: {
    int16_t v;
    std::memcpy(&v, value.data(), sizeof v);
    return v ? "Ja" : "Nein";
  }
  case ENG_FLD_DATE: {
    ENGDATE d;
    std::memcpy(&d, value.data(), sizeof d);
    uint16_t month = 0, day = 0;
    int16_t year = 0;
    if (EngDecodeDate(d, &month, &day, &year) == 0)
      std::snprintf(out, sizeof out, "%02u.%02u.%04d", day, month, year);
    break;
  }
  default: break;
  }
  return std::string(out, strnlen(out, CVVIEW_CELL_MAX));
}

namespace {

struct Browse {
  const CVVIEWLIST *list;
  uint32_t start;
  uint32_t chosen = 0;
};

std::string headerText(const CVVIEWLIST &list) {
  std::string text;
  for (const CVVIEWNAME &n : list.fields) text += (text.empty() ? "" : " | ") + std::string(n.text);
  return text;
}

BOOL dialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    SetWindowLongPtr(dlg, DWL_USER, lParam);
    auto *b = reinterpret_cast<Browse *>(lParam);
    SetWindowText(dlg, b->list->table.text);
    SetDlgItemText(dlg, CVVIEW_IDC_HEADER, headerText(*b->list).c_str());
    HWND lb = GetDlgItem(dlg, CVVIEW_IDC_LIST);
    for (const std::string &line : b->list->lines) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    uint32_t start = b->start >= 1 && b->start <= b->list->lines.size() ? b->start : 1;
    if (!b->list->lines.empty()) SendMessage(lb, LB_SETCURSEL, (WPARAM)(start - 1), 0);
    SetFocus(lb);
    return FALSE; // the focus is set
  }
  case WM_COMMAND: {
    auto *b = reinterpret_cast<Browse *>(GetWindowLongPtr(dlg, DWL_USER));
    int id = LOWORD(wParam);
    bool dbl = id == CVVIEW_IDC_LIST && HIWORD(lParam) == LBN_DBLCLK;
    if (id == IDOK || dbl) {
      LRESULT sel = SendDlgItemMessage(dlg, CVVIEW_IDC_LIST, LB_GETCURSEL, 0, 0);
      if (sel == LB_ERR) return TRUE; // nothing selected: nothing to choose
      b->chosen = (uint32_t)sel + 1;
      EndDialog(dlg, 1);
      return TRUE;
    }
    if (id == IDCANCEL) {
      EndDialog(dlg, 0);
      return TRUE;
    }
    return FALSE;
  }
  default: return FALSE;
  }
}

} // namespace

void CvViewCopyName(char *out, size_t size, const char *text, size_t limit) {
  if (!out || !size) return;
  size_t n = text ? strnlen(text, limit) : 0;
  if (n > size - 1) n = size - 1;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

uint16_t CvViewLoad(ENGCUR cur, const char *title, CVVIEWLIST *list) {
  if (!cur || !list) return CVVIEW_ERR_ARGS;
  *list = CVVIEWLIST{};
  CURPROPS props{};
  if (uint16_t rc = EngGetCurProps(cur, &props)) return rc;
  if (title)
    CvViewCopyName(list->table.text, sizeof list->table.text, title, ENG_PATHLEN);
  else
    CvViewCopyName(list->table.text, sizeof list->table.text, props.tableName, sizeof props.tableName);
  std::vector<FLDDESC> fields(props.fieldCount);
  if (!fields.empty())
    if (uint16_t rc = EngGetFieldDescs(cur, fields.data())) return rc;
  if (fields.size() > CVVIEW_MAX_FIELDS) fields.resize(CVVIEW_MAX_FIELDS);
  for (FLDDESC &f : fields) {
    CVVIEWNAME n{};
    CvViewCopyName(n.text, sizeof n.text, f.name, sizeof f.name);
    list->fields.push_back(n);
  }
  std::vector<unsigned char> buf((size_t)props.recordSize + 16, 0);
  if (uint16_t rc = EngMoveToStart(cur)) return rc;
  uint16_t rc;
  while ((rc = EngNextRecord(cur, 0, buf.data(), nullptr)) == 0) {
    if (list->lines.size() >= CVVIEW_MAX_ROWS) {
      list->truncated = true;
      break;
    }
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) line += " | ";
      line += CvViewCellText(cur, fields[i], buf.data());
    }
    list->lines.push_back(std::move(line));
  }
  EngMoveToStart(cur);
  return rc == 0 || rc == ENGERR_EOF ? 0 : rc;
}

uint16_t CvViewBrowse(HWND owner, ENGCUR cur, const char *title, uint32_t start, uint32_t *chosen) {
  if (!chosen) return CVVIEW_ERR_ARGS;
  CVVIEWLIST list;
  if (uint16_t rc = CvViewLoad(cur, title, &list)) return rc;
  Browse b{&list, start};
  int r = DialogBoxParam(selfInstance(), MAKEINTRESOURCE(CVVIEW_DIALOG), owner, dialogProc,
                         reinterpret_cast<LPARAM>(&b));
  if (r < 0) return CVVIEW_ERR_DIALOG;
  if (r == 0 || !b.chosen) return CVVIEW_CANCELLED;
  *chosen = b.chosen;
  return 0;
}

static const CvExport kExports[] = {
    {1, "CvViewBrowse", reinterpret_cast<void *>(&CvViewBrowse)},
};
CV_MODULE("CVVIEW", kExports);
