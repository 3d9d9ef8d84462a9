// FTwrapText: word-wraps a text into a device rectangle, draws it line by
// line or only measures it.
//
// A line starts as an estimate of width / average character width and is
// then fitted by measuring one character more or less, so a line costs a
// few measurements. The break point is the last blank or one of . , - ? !
// before the fitted end (a word longer than the line is cut at the
// width); a CR, an LF or a CR LF pair is a hard break. Blanks at the start
// of a following line are skipped: one after a letter or other character,
// two after one of ! . , - ?, none after a hard break.
//
// Drawing copies each line into a 1024-byte buffer (characters 1 to 31
// shown as blanks); a line longer than the buffer is drawn in pieces that
// follow each other at their extents. y stays within 0..32767: a text that
// reaches 32767 stops there, and the cut tells where the rest begins.
#include "fmfasttext.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

bool isBreak(char c) { return c == '\r' || c == '\n'; }
bool isPunct(char c) { return c == '!' || c == '.' || c == ',' || c == '-' || c == '?'; }
bool breaksLine(char c) { return c == ' ' || isPunct(c) || isBreak(c); }

struct Wrap {
  HDC dc;
  const char *text;
  int32_t end;   // the text's length within the given length
  int32_t width; // device units
  int32_t h;     // line height, 0 until known
  bool fixedH;
  int32_t extent(int32_t s, int32_t e) {
    SIZE sz{0, 0};
    GetTextExtentPoint(dc, text + s, std::max<int32_t>(1, e - s), &sz);
    if (!fixedH) h = sz.cy;
    return sz.cx;
  }
};

// Blanks skipped at the start of a line after the first.
int32_t skipLeadingBlanks(const Wrap &w, int32_t p) {
  if (p == 0 || w.text[p] != ' ') return p;
  int32_t q = p - 1;
  while (q >= 0 && w.text[q] == ' ') --q;
  int skip = 1;
  if (q >= 0 && isBreak(w.text[q]))
    skip = 0;
  else if (q >= 0 && isPunct(w.text[q]))
    skip = 2;
  while (skip-- > 0 && p < w.end && w.text[p] == ' ') ++p;
  return p;
}

int32_t skipHardBreak(const Wrap &w, int32_t p) {
  if (p < w.end && w.text[p] == '\r' && p + 1 < w.end && w.text[p + 1] == '\n') return p + 2;
  return p < w.end && isBreak(w.text[p]) ? p + 1 : p;
}

// The longest [s, e) from the estimate that fits the width.
int32_t fitLine(Wrap &w, int32_t s, int32_t e) {
  int32_t x = w.extent(s, e);
  while (x < w.width && e < w.end && !isBreak(w.text[e])) x = w.extent(s, ++e);
  while (x > w.width && e > s + 1) x = w.extent(s, --e);
  return e;
}

// Where the line [s, e) breaks.
int32_t breakPoint(const Wrap &w, int32_t s, int32_t e) {
  int32_t c = e;
  if (c < w.end && (w.text[c] == ',' || w.text[c] == '.' || w.text[c] == '-') && c > s) --c;
  if (c < w.end) {
    while (c > s && !breaksLine(w.text[c])) --c;
    while (c > s && w.text[c] == ' ') --c;
    if (c == s)
      c = e;
    else if (!isBreak(w.text[c]))
      ++c;
  }
  if (c <= s) c = s + 1;
  return std::min(c, w.end);
}

// Where a line [s, c) goes: its x offset and whether it is justified.
FTLINE placeLine(Wrap &w, uint16_t flags, int32_t s, int32_t c, int32_t y, bool hardEnd) {
  int32_t ext = w.extent(s, c);
  int32_t x = 0;
  if (flags & FTW_RIGHT)
    x = w.width - ext;
  else if (flags & FTW_CENTRE)
    x = (w.width - ext) / 2;
  int blanks = 0;
  for (int32_t i = s; i < c; ++i) blanks += w.text[i] == ' ';
  bool justify =
      (flags & FTW_JUSTIFY) && !(flags & (FTW_CENTRE | FTW_RIGHT)) && !hardEnd && blanks && c < w.end;
  return FTLINE{s, c, std::max<int32_t>(0, x), y, justify};
}

void drawLine(Wrap &w, const FTRECT &r, const FTLINE &line) {
  int32_t x = line.x;
  if (line.justified) {
    int blanks = 0;
    for (int32_t i = line.start; i < line.end; ++i) blanks += w.text[i] == ' ';
    SetTextJustification(w.dc, w.width - w.extent(line.start, line.end), blanks);
  }
  RECT clip{r.left, r.top, r.right, r.bottom};
  char buf[FTW_BUFFER];
  for (int32_t at = line.start; at < line.end;) {
    int32_t n = std::min<int32_t>(line.end - at, FTW_BUFFER);
    for (int32_t i = 0; i < n; ++i) {
      unsigned char ch = static_cast<unsigned char>(w.text[at + i]);
      buf[i] = ch >= 1 && ch <= 31 ? ' ' : char(ch);
    }
    ExtTextOut(w.dc, r.left + x, r.top + line.y, ETO_CLIPPED, &clip, buf, UINT(n), nullptr);
    SIZE sz{0, 0};
    GetTextExtentPoint(w.dc, buf, n, &sz);
    x += sz.cx;
    at += n;
  }
  if (line.justified) SetTextJustification(w.dc, 0, 0);
}

} // namespace

uint16_t FTwrapLines(uintptr_t dcHandle, const char *text, int16_t length, FTRECT *rect, uint16_t flags,
                     uint16_t *cutOut, uint16_t lineHeight, uint16_t *lineCountOut,
                     std::vector<FTLINE> *lines) {
  HDC dc = reinterpret_cast<HDC>(dcHandle);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  bool measure = flags & FTW_MEASURE, fit = measure && (flags & FTW_FIT);
  if (!text || !*text || tm.tmAveCharWidth <= 0 || !rect) return 0;
  if (!measure && (rect->right <= rect->left || rect->bottom <= rect->top)) return 0;
  int32_t strlength = static_cast<int32_t>(std::strlen(text));
  Wrap w{dc,
         text,
         length < 0 ? strlength : std::min<int32_t>(length, strlength),
         rect->right - rect->left,
         lineHeight,
         lineHeight != 0};
  int32_t height = rect->bottom - rect->top;
  int32_t n = std::min<int32_t>(w.width / tm.tmAveCharWidth, w.end);
  SetTextJustification(dc, 0, 0);
  int32_t p = 0, y = 0, count = 0;
  while (p < w.end && (y + w.h <= height || (measure && !fit))) {
    ++count;
    p = skipLeadingBlanks(w, p);
    if (p < w.end && isBreak(w.text[p])) {
      if (!w.h) {
        int32_t q = p;
        while (q < w.end && isBreak(w.text[q])) ++q;
        if (q < w.end) w.extent(q, q + 1);
      }
      y += w.h;
      p = skipHardBreak(w, p);
      if (lines) lines->push_back(FTLINE{p, p, 0, y - w.h, false});
      continue;
    }
    if (p >= w.end) {
      --count;
      break;
    }
    int32_t s = p, e = std::min(s + n, w.end);
    if (e == s) break;
    for (int32_t i = s; i < e; ++i)
      if (isBreak(w.text[i])) {
        e = std::max(i, s + 1);
        break;
      }
    e = fitLine(w, s, e);
    int32_t c = breakPoint(w, s, e);
    bool hardEnd = c < w.end && isBreak(w.text[c]);
    FTLINE line = placeLine(w, flags, s, c, y, hardEnd);
    if (!measure) drawLine(w, *rect, line);
    if (lines) lines->push_back(line);
    p = skipHardBreak(w, c);
    y += w.h;
    if (y >= FTW_YMAX) {
      y = FTW_YMAX;
      break;
    }
  }
  if (measure) rect->bottom = static_cast<int16_t>(std::min<int32_t>(rect->top + y, FTW_YMAX));
  if (cutOut) *cutOut = static_cast<uint16_t>(std::min<int32_t>(p, 0xFFFF));
  if (lineCountOut) *lineCountOut = static_cast<uint16_t>(count);
  return static_cast<uint16_t>(rect->bottom - rect->top);
}

uint16_t FTwrapText(uintptr_t dc, const char *text, int16_t length, FTRECT *rect, uint16_t flags,
                    uint16_t *cutOut, uint16_t lineHeight, uint16_t *lineCountOut) {
  return FTwrapLines(dc, text, length, rect, flags, cutOut, lineHeight, lineCountOut, nullptr);
}
