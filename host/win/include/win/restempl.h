// Byte layouts of compiled dialog and menu templates, and readers for them.
//
// The resource compiler (host/win/tools/cvrc.py) writes these records; the
// dialog and menu code reads them with the parsers below. All numbers are
// little-endian, records are packed without padding, strings are 1252 text
// ending in a NUL byte.
//
// Dialog template (resource type RT_DIALOG = 5):
//   u32 style            WS_* | DS_* of the dialog (DS_SETFONT when FONT given)
//   u32 exStyle          WS_EX_*
//   u16 controlCount
//   i16 x, y, cx, cy     dialog units
//   str menu             menu resource name, "" for none, "#n" for number n
//   str className        "" for the standard dialog class
//   str caption
//   if style & DS_SETFONT (0x40):
//     u16 pointSize
//     str faceName
//   then controlCount times:
//     i16 x, y, cx, cy   dialog units, relative to the dialog's client area
//     u16 id
//     u32 style          WS_* | control style (WS_CHILD always set)
//     u32 exStyle
//     str className      upper case for the standard ones: "BUTTON", "EDIT",
//                        "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR"
//     str text           "#n" when the script gave a number (ICON controls)
//
// Menu template (resource type RT_MENU = 4), as the 16-bit menu format:
//   u16 version (0), u16 headerSize (0)
//   items: u16 flags (CV_MF_*); if !(flags & CV_MF_POPUP): u16 id; str text.
//   A popup's items follow it directly; the last item of every level has
//   CV_MF_END. A SEPARATOR item has CV_MF_SEPARATOR, id 0 and text "".
#pragma once

#include <stdint.h>

#define CV_DS_SETFONT 0x0040

#define CV_MF_GRAYED       0x0001
#define CV_MF_DISABLED     0x0002
#define CV_MF_CHECKED      0x0008
#define CV_MF_POPUP        0x0010
#define CV_MF_MENUBARBREAK 0x0020
#define CV_MF_MENUBREAK    0x0040
#define CV_MF_END          0x0080
#define CV_MF_SEPARATOR    0x0800
#define CV_MF_HELP         0x4000

#ifdef __cplusplus
#include <cstddef>
#include <string>
#include <vector>

#include "win/le.h"

namespace cvres {

struct DialogItem {
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  std::string className;
  std::string text;
};

struct DialogTemplate {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;
  std::string className;
  std::string caption;
  uint16_t pointSize = 0; // 0 when no FONT
  std::string faceName;
  std::vector<DialogItem> items;
};

struct MenuItem {
  uint16_t flags = 0; // CV_MF_* without CV_MF_END
  uint16_t id = 0;    // 0 for popups and separators
  std::string text;
  std::vector<MenuItem> children; // items of a popup
};

// Reads templates; false on a truncated or malformed record (never reads
// past size).
class TemplateReader {
 public:
  TemplateReader(const void *data, size_t size) : p_(static_cast<const unsigned char *>(data)), n_(size) {}
  bool u16(uint16_t &v) {
    if (n_ - i_ < 2 || i_ > n_) return false;
    v = CvGetLe16(p_ + i_);
    i_ += 2;
    return true;
  }
  bool i16(int16_t &v) {
    uint16_t u;
    if (!u16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool u32(uint32_t &v) {
    uint16_t lo, hi;
    if (!u16(lo) || !u16(hi)) return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool str(std::string &s) {
    s.clear();
    while (i_ < n_) {
      char c = static_cast<char>(p_[i_++]);
      if (c == 0) return true;
      s.push_back(c);
    }
    return false;
  }
  size_t offset() const { return i_; }

 private:
  const unsigned char *p_;
  size_t n_;
  size_t i_ = 0;
};

inline bool ParseDialogTemplate(const void *data, size_t size, DialogTemplate &out) {
  TemplateReader r(data, size);
  uint16_t count = 0;
  out = DialogTemplate{};
  if (!r.u32(out.style) || !r.u32(out.exStyle) || !r.u16(count) || !r.i16(out.x) || !r.i16(out.y) ||
      !r.i16(out.cx) || !r.i16(out.cy) || !r.str(out.menu) || !r.str(out.className) || !r.str(out.caption))
    return false;
  if (out.style & CV_DS_SETFONT) {
    if (!r.u16(out.pointSize) || !r.str(out.faceName)) return false;
  }
  for (uint16_t k = 0; k < count; ++k) {
    DialogItem it;
    if (!r.i16(it.x) || !r.i16(it.y) || !r.i16(it.cx) || !r.i16(it.cy) || !r.u16(it.id) || !r.u32(it.style) ||
        !r.u32(it.exStyle) || !r.str(it.className) || !r.str(it.text))
      return false;
    out.items.push_back(std::move(it));
  }
  return true;
}

namespace detail {
inline bool ParseMenuLevel(TemplateReader &r, std::vector<MenuItem> &out, int depth) {
  if (depth > 32) return false;
  for (;;) {
    MenuItem it;
    uint16_t flags;
    if (!r.u16(flags)) return false;
    if (!(flags & CV_MF_POPUP) && !r.u16(it.id)) return false;
    if (!r.str(it.text)) return false;
    it.flags = static_cast<uint16_t>(flags & ~CV_MF_END);
    if (flags & CV_MF_POPUP) {
      if (!ParseMenuLevel(r, it.children, depth + 1)) return false;
    }
    out.push_back(std::move(it));
    if (flags & CV_MF_END) return true;
  }
}
} // namespace detail

inline bool ParseMenuTemplate(const void *data, size_t size, std::vector<MenuItem> &out) {
  TemplateReader r(data, size);
  uint16_t version, header;
  out.clear();
  if (!r.u16(version) || !r.u16(header) || version != 0) return false;
  for (uint16_t k = 0; k < header / 2; ++k) { // header size is in bytes
    uint16_t skip;
    if (!r.u16(skip)) return false;
  }
  return detail::ParseMenuLevel(r, out, 0);
}

} // namespace cvres
#endif
