// The table view's memo services: a memo painted into a cell through a
// hidden MemoWindow document (TVPAINTMEMO), and a memo edited in place in
// a MemoWindow child window over the cell (TVBEGINEDITMEMO, TVSETMEMO,
// TVALLOWEDITMEMO, TVACTIONMEMO, TVENDEDITMEMO). fmmemo.h describes the
// two shapes of a memo document and what each service answers.
//
// Failures leave nothing behind: a paint that cannot load its memo
// destroys its document first and draws nothing; an editor that cannot be
// opened frees the memo buffer, gives back its device context and destroys
// its document. Closing the editor takes the document off its window
// before destroying it, so that the window's own destruction does not
// destroy the document a second time.
#include "listinternal.h"

#include "cvwform.h"
#include "fmdesign.h"
#include "fmerrors.h"
#include "tablelink.h"
#include "fmmemo.h"
#include "fmpages.h"
#include "fmservices.h"
#include "fmwindow.h"

#include <rs2edit.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

enum : uint16_t {
  BEHAVIOUR_0004 = 0x0004,
  SCREEN_DRAWING = VF_SCREEN,
  TEXT_OFF_PAINT = 0x1008,  // behaviour bits a paint's text loses
  TEXT_OFF_PLACED = 0x0003, // nothing visible, selectable
  TEXT_OUTPUT_ON = 0x0003,
  TEXT_RUN_OFF = 0x0004,
  TEXT_RUN_ON = 0x0800,
  TEXT_HEAD_ON = 0x1800,
  SCROLL_BITS = 0x003F,
  VSCROLL_BITS = 0x002A,
  HSCROLL_BITS = 0x0015,
  PROP_AUTOSIZE = 90,
  PROP_MULTILINE = 131,
  PROP_COLOUR = 37,
  PROP_36 = 36,
  PROP_SELSTART = 154,
  COMPOUND_FONT = 3,
  PART_FONTID = 41,
  PART_COLOUR = 37,
  TEXT_OWNLOOK = 0x0004,
  TEXT_FORMATTED = 0x0002,
  NO_MODE = FMCW_NOMODE,
  ZOOM_100 = 1024,
  CONTAINER_BIT = 0x0008,
  PAGE_SELECTABLE = 0x0002,
};

uint16_t setProp(void *o, uint16_t id, uint16_t cat, void *v) {
  auto set = Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty);
  return set ? set(o, id, cat, v) : uint16_t{FMERR_NOTHING};
}
void setWord(void *o, uint16_t id, int32_t v) { setProp(o, id, 0, &v); }

// The document's host, session and error context.
void hostOf(FORMMGR *d, uintptr_t host) {
  HWND h = reinterpret_cast<HWND>(host);
  d->hostWindow = host;
  SRVSESSION *s = h ? SrvSessionRecord(h) : nullptr;
  if (!s && h) s = SrvSessionOfWindow(h);
  d->sessionRecord = s ? s : SrvDefaultSession();
}

RS2RECT toForm(FORMMGR *d, const RECT16 *cell) {
  int32_t in[4] = {cell->left, cell->top, cell->right, cell->bottom}, out[4];
  Rs2DeviceToForm(d, out, in, 2);
  return RS2RECT{out[0], out[1], out[2], out[3]};
}

// The font record on a text object, as a Field's editor gets its font.
void applyFont(void *text, const MWFONT *font) {
  if (!font) return;
  int32_t id = font->id;
  setProp(text, PART_FONTID, COMPOUND_FONT, &id);
  const void *colour = &font->colour;
  setProp(text, PART_COLOUR, COMPOUND_FONT, const_cast<void *>(colour));
  if (FOisFormObj(text)) FMobj(text)->foFlags |= TEXT_OWNLOOK;
}

FORMMGR *newMemoDocument(uintptr_t host) {
  if (!REGISTERFORMOBJECTS(host)) return nullptr;
  FMCREATEINFO info{host, nullptr, 0};
  auto *d = FMdoc(Rs2CreateObject(&info, &MemoWindowClass));
  if (!d) return nullptr;
  d->objectFlags |= BEHAVIOUR_0004;
  hostOf(d, host);
  d->viewFlags[0] |= SCREEN_DRAWING;
  d->runFlags |= RF_FIELDVIEW | RF_MEMOVIEW;
  d->docFlags |= DF_DESIGNMODE;
  return d;
}

void *newText(FORMMGR *d) {
  OBJCLASS *cls = Rs2ClassById(CID_TEXT);
  return cls ? FMCREATEOBJECTOFCLASS(d, cls) : nullptr;
}

uint16_t failEditor(FORMMGR *d, RS2MEMO *memo, uintptr_t parent) {
  Rs2FreeMemoBuffer(memo);
  if (d && d->dc) ReleaseDC(reinterpret_cast<HWND>(parent), reinterpret_cast<HDC>(d->dc));
  if (d) {
    d->dc = 0;
    d->dcNesting = 0;
    Rs2DestroyObject(d);
  }
  return 0;
}

} // namespace

extern "C" {

uint16_t TVPAINTMEMO(uintptr_t window, const RECT16 *cell, uintptr_t dc, const RS2MEMO *memo,
                     const MWFONT *font, uintptr_t host) {
  if (!cell || !dc) return FMERR_NOTHING;
  FORMMGR *d = newMemoDocument(host);
  if (!d) return SRVERR_NOMEM;
  d->window = window;
  d->dc = dc;
  d->dcNesting = 1;
  void *text = newText(d);
  if (!text) {
    d->dc = 0, d->dcNesting = 0;
    Rs2DestroyObject(d);
    return SRVERR_NOMEM;
  }
  if (FOisFormObj(text)) FMobj(text)->foFlags &= uint16_t(~TEXT_OFF_PAINT);
  d->head.width = d->head.height = MW_PAINT_EXTENT;
  Rs2SetDeviceMapping(d, dc, ZOOM_100);
  Rs2Head(text)->left = Rs2Head(text)->top = 0;
  Rs2InsertChild(d, text, nullptr);
  if (FOisFormObj(text)) FMobj(text)->foFlags &= uint16_t(~TEXT_OFF_PLACED);
  Rs2Head(text)->layoutFlags |= TEXT_OUTPUT_ON;
  setWord(text, PROP_AUTOSIZE, 0);
  setWord(text, PROP_MULTILINE, 1);
  setWord(text, PROP_COLOUR, 0x00FFFFFF);
  setWord(text, PROP_36, 1);
  RS2RECT old;
  Rs2GetObjectRect(text, &old);
  RS2RECT r = toForm(d, cell);
  d->head.width = r.right - r.left, d->head.height = r.bottom - r.top;
  Rs2Head(text)->width = d->head.width, Rs2Head(text)->height = d->head.height;
  uint16_t e = memo ? Rs2SetMemoText(text, memo, 1) : uint16_t{FMERR_NOTHING};
  if (!e) {
    applyFont(text, font);
    Rs2Head(text)->classLayoutFlags &= uint16_t(~SCROLL_BITS);
    d->head.classLayoutFlags &= uint16_t(~SCROLL_BITS);
    if (auto changed = Rs2Slot<FO_SIZECHANGED>(Rs2Head(text)->cls, FO_sizeChanged)) changed(text, &old);
    // The document draws at the cell: its origin is the cell's corner.
    HDC h = reinterpret_cast<HDC>(dc);
    int saved = SaveDC(h);
    IntersectClipRect(h, cell->left, cell->top, cell->right, cell->bottom);
    POINT was;
    SetViewportOrgEx(h, cell->left, cell->top, &was);
    RS2RECT all{0, 0, d->head.width, d->head.height};
    if (auto draw = Rs2Slot<FO_DRAW>(d->head.cls, FO_draw)) draw(d, &all);
    SetViewportOrgEx(h, was.x, was.y, nullptr);
    RestoreDC(h, saved);
  }
  // Nothing of the caller's is released with the document.
  d->dc = 0;
  d->dcNesting = 0;
  Rs2DestroyObject(d);
  return e;
}

FORMMGR *TVBEGINEDITMEMO(uintptr_t parent, const RECT16 *cell, RS2MEMO *memo, uint16_t editable,
                         uint32_t colour, const char *text, uint16_t subtype, const MWFONT *font,
                         uintptr_t host) {
  if (!cell || !parent) return Rs2FreeMemoBuffer(memo), nullptr;
  FORMMGR *d = newMemoDocument(host);
  if (!d) return Rs2FreeMemoBuffer(memo), nullptr;
  HWND pw = reinterpret_cast<HWND>(parent);
  d->window = parent;
  d->options = uint16_t(d->options | (MW_EDIT_OPTIONS & 0x0040));
  d->dc = reinterpret_cast<uintptr_t>(GetDC(pw));
  d->dcNesting = 1;
  Rs2SetDeviceMapping(d, d->dc, ZOOM_100);
  RS2RECT r = toForm(d, cell);
  d->head.width = r.right - r.left, d->head.height = r.bottom - r.top;
  void *page = FORMPAGEADD(d);
  if (!page || !d->head.firstChild) return failEditor(d, memo, parent), nullptr;
  Rs2Head(page)->width = std::max<int32_t>(0, d->head.width - 1);
  Rs2Head(page)->height = std::max<int32_t>(0, d->head.height - 1);
  if (auto select = Rs2Slot<FO_SELECT>(Rs2Head(page)->cls, FO_select)) select(page, 0);
  setProp(page, PROP_COLOUR, 0, &colour);
  FMobj(page)->foFlags &= uint16_t(~PAGE_SELECTABLE);
  void *t = newText(d);
  if (!t) return failEditor(d, memo, parent), nullptr;
  Rs2Head(t)->document = &d->head;
  setWord(t, PROP_AUTOSIZE, 0);
  setWord(t, PROP_MULTILINE, 1);
  Rs2Head(t)->classLayoutFlags = uint16_t((Rs2Head(t)->classLayoutFlags | VSCROLL_BITS) & ~HSCROLL_BITS);
  if (FOisFormObj(t)) FMobj(t)->foFlags &= uint16_t(~CONTAINER_BIT);
  RS2RECT inner;
  Rs2GetObjectRect(page, &inner);
  if (auto in = Rs2Slot<FO_GETINNERRECT>(Rs2Head(page)->cls, FO_getInnerRect)) in(page, &inner);
  RS2RECT placed{inner.left, inner.top, inner.right - 1, inner.bottom - 1};
  Rs2SetObjectRect(t, &placed);
  Rs2InsertChild(page, t, nullptr);
  if (FOisFormObj(t)) FMobj(t)->foFlags &= uint16_t(~TEXT_OFF_PLACED);
  Rs2Head(t)->stateFlags |= TEXT_HEAD_ON;
  if (text) Rs2SetObjectText(t, text, strlen(text));
  setProp(t, PROP_COLOUR, 0, &colour);
  if (!memo || Rs2SetMemoText(t, memo, 1)) return failEditor(d, memo, parent), nullptr;
  Rs2FreeMemoBuffer(memo); // the text object holds the memo's text now
  applyFont(t, font);
  FOBREFRESHTEAROFF(t, 0, font ? 0 : 1);
  ReleaseDC(pw, reinterpret_cast<HDC>(d->dc));
  d->dc = 0;
  d->dcNesting = 0;
  auto instance = uintptr_t(GetWindowWord(pw, GWW_HINSTANCE));
  // The window lies over the cell, as large as it.
  FMWINSETUP at{WS_CHILD | WS_VISIBLE, cell->left, cell->top, int16_t(cell->right - cell->left),
                int16_t(cell->bottom - cell->top)};
  uintptr_t w = CREATEFORMMGRWINDOW(parent, instance, MW_CHILD_ID, d, NO_MODE, &at);
  if (!w) return nullptr; // the window set-up destroyed the document
  ShowWindow(reinterpret_cast<HWND>(w), SW_SHOW);
  SetFocus(reinterpret_cast<HWND>(w));
  if (subtype == RS2_MEMO_FORMATTED && FOisFormObj(t)) FMobj(t)->foFlags |= TEXT_FORMATTED;
  FMGETDC(d);
  if (!Rs2EditIsOpen(t)) Rs2EditOpen(t, 0);
  Rs2EditActivate(t, 1, 0);
  Rs2EditSetFocus(t, 1);
  Rs2EditSuspendUpdate(t, 0, 0);
  FMACTIVATE(d, t, 0, nullptr);
  d->activeObject = t;
  FMRELEASEDC(d);
  if (editable)
    d->runFlags |= RF_EDITMODE;
  else
    d->runFlags &= uint16_t(~RF_EDITMODE);
  FOBREFRESHTEAROFF(t, 0, editable && subtype == RS2_MEMO_FORMATTED ? 1 : 0);
  return d;
}

uint16_t TVSETMEMO(FORMMGR *d, const RS2MEMO *memo, uint16_t keep) {
  void *t = d ? MWtextOf(d) : nullptr;
  if (!t) return 0;
  int32_t start = 0;
  auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(t)->cls, FO_getProperty);
  if (keep && get) get(t, PROP_SELSTART, 0, &start);
  uint16_t r = Rs2SetMemoText(t, memo, 1);
  Rs2EditSuspendUpdate(t, 0, 1);
  // The answer is the last step's; an earlier failure is not lost to it.
  if (keep) {
    uint16_t set = setProp(t, PROP_SELSTART, 0, &start);
    if (!r) r = set;
  }
  return r;
}

void TVALLOWEDITMEMO(FORMMGR *d, uint16_t allow) {
  if (!d || !MWtextOf(d)) return;
  FMGETDC(d);
  if (allow)
    d->runFlags |= RF_EDITMODE;
  else
    d->runFlags &= uint16_t(~RF_EDITMODE);
  FMRELEASEDC(d);
}

uint16_t TVACTIONMEMO(FORMMGR *d, uint16_t action) {
  void *t = d ? MWtextOf(d) : nullptr;
  if (!t) return RS2ERR_NOEDITOR;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  p.result = 0;
  if (!Rs2EditCommand(t, action, 1)) p.result = RS2ERR_NOEDITOR;
  return uint16_t(p.result & 0xFFFF);
}

uint16_t TVENDEDITMEMO(FORMMGR *d) {
  if (!d || !Rs2IsLiveObject(d)) return 0;
  uintptr_t w = d->window;
  bool ownWindow = w && FMdocumentOfWindow(w) == d;
  // The document is destroyed here, once: its window lets go of it first.
  if (ownWindow) SetWindowLongPtr(reinterpret_cast<HWND>(w), FMWND_DOCUMENT, 0);
  Rs2DestroyObject(d);
  return ownWindow ? uint16_t(DestroyWindow(reinterpret_cast<HWND>(w)) ? 1 : 0) : 0;
}

} // extern "C"
