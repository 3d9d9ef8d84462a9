// The MemoWindow document class (39): a reduced Form that holds one text
// object and edits it in place for the table view. Its create puts it in
// design mode without scroll bars; its key handling passes only the page
// keys (and P and F6 in edit mode) to Form's; its window procedure filters
// the keys and commands that belong to the table view (MWfilterKey,
// MWaltKey, MWfilterCommand) and keeps page and text fitted to the window
// (MWfitContents). The text class of the object system draws nothing
// itself, so the memo window draws its text object's text (word-wrapped,
// in the runtime's font) after Form's own drawing.
#include "listinternal.h"

#include "cvwform.h"
#include "fmdesignsvc.h"
#include "fmeditor.h"
#include "fmmemo.h"
#include "fmpages.h"
#include "fmservices.h"
#include "fmwindow.h"

#include <rs2edit.h>
#include <windows.h>

#include <algorithm>
#include <initializer_list>

namespace {

// The cast drops the signature, so the compiler no longer checks it. A function put in a slot must
// take exactly the arguments that callers of that slot pass.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }
typedef LRESULT (*DOC_WNDPROC)(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

enum : uint16_t {
  OPTION_258_BIT = 0x0002,
  BEHAVIOUR_0100 = 0x0100,
  SHOW_OUTLINES = 0x0002,
  SCROLL_BITS = 0x003F,
  DESIGN_BUSY = 0x0001, // the design-state word's bit (docFlags) that marks the document busy
  VIEW_STATE_0008 = 0x0008,
  KEY_P = 0x50,
  KEY_ALT_BIT = 29,
};

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&MemoWindowClass, slot); }

void *firstChild(void *o) { return o ? Rs2Head(o)->firstChild : nullptr; }
bool editMode(const FORMMGR *d) { return d->runFlags & RF_EDITMODE; }
HWND parentOf(FORMMGR *d) { return GetParent(reinterpret_cast<HWND>(d->window)); }

// The settings go onto the object that the parent's create returned, after it has run; a null
// result leaves before any of them is touched. If the parent class has no create, self is used as
// it is.
void *MemoWindow_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = parentSlot<RS2_CREATE>(FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMMGR *d = FMdoc(made);
  d->docFlags |= DF_DESIGNMODE;
  d->options |= OPTION_258_BIT;
  d->objectFlags |= BEHAVIOUR_0100;
  d->viewFlags[0] &= uint16_t(~SHOW_OUTLINES);
  d->head.classLayoutFlags &= uint16_t(~SCROLL_BITS);
  return made;
}

uint16_t MemoWindow_keyDown(void *self, uint16_t vk, uint16_t ch, uint32_t keyData) {
  FORMMGR *d = FMdoc(self);
  bool pageKey = vk == VK_PRIOR || vk == VK_NEXT || vk == VK_END || vk == VK_HOME;
  bool editKey = (vk == KEY_P || vk == VK_F6) && editMode(d);
  if (!pageKey && !editKey) return 0;
  // Read from FormClass, not from the object's own class: that class's slot holds this very
  // function (see MemoWindowInit), so going through it would call back here without end.
  auto key = Rs2Slot<FO_KEYDOWN>(&FormClass, FO_keyDown);
  return key ? key(self, vk, ch, keyData) : 0;
}

// ---- the keys of the table view -----------------------------------------------------------

struct PassedKey {
  // One key with a flag for each modifier state in which the table view gets it. ctrlShift stands
  // for both modifiers together and does not follow from shift and ctrl.
  uint16_t vk;
  bool alone, shift, ctrl, ctrlShift;
};
// Each key has one row. The letters are never passed alone or with Shift, so typing stays with the
// memo.
const PassedKey kPassed[] = {
    {VK_F2, true, true, true, false},      {VK_F3, false, false, true, false},
    {VK_F5, true, true, true, false},      {VK_F7, true, true, true, false},
    {VK_F9, true, false, false, false},    {VK_F11, true, true, true, false},
    {VK_F12, true, true, true, false},     {VK_ESCAPE, true, false, false, false},
    {'A', false, false, true, false},      {'C', false, false, true, false},
    {'D', false, false, true, false},      {'F', false, false, true, false},
    {'T', false, false, true, false},      {'V', false, false, true, false},
    {'X', false, false, true, false},      {'L', false, false, true, true},
    {'Z', false, false, true, true},       {VK_INSERT, false, true, true, false},
    {VK_DELETE, false, true, true, false}, {VK_SPACE, false, false, true, false},
};

// Both modifiers together are tested first, otherwise Ctrl+Shift would be taken for Shift. Ctrl+V
// reads k.ctrl and is passed; Shift+V reads k.shift and is not; Ctrl+Shift+L is passed, though
// Ctrl+L is not. A key without a row is not passed.
bool passedToTableView(uint16_t vk, bool shift, bool ctrl) {
  for (const PassedKey &k : kPassed)
    if (k.vk == vk) return shift && ctrl ? k.ctrlShift : shift ? k.shift : ctrl ? k.ctrl : k.alone;
  return false;
}

// The high bit of GetKeyState tells that the key is down; the low bit is the toggle state and must
// not count.
bool pressed(int vk) { return GetKeyState(vk) & 0x8000; }

// Gives the key to the text object: its key slot, or its edit session.
void keyToText(void *text, uint16_t vk, uint16_t ch, uint32_t keyData) {
  // A key slot takes the key whole, with or without a character. Without one, just characters can
  // go on, and only into an edit session that is already open.
  if (auto key = Rs2Slot<FO_KEYDOWN>(Rs2Head(text)->cls, FO_keyDown)) {
    key(text, vk, ch, keyData);
    return;
  }
  if (!ch || !Rs2EditIsOpen(text)) return;
  EVENTPACKET p;
  Rs2InitKeyPacket(&p, vk, ch, 0, int32_t(keyData));
  Rs2EditKey(text, ch, &p, nullptr, nullptr, nullptr);
}

} // namespace

extern "C" {

// The text is the first child of the first page. The page is checked before stepping into it, so a
// document whose first child is something else yields null, as does a page without children.
void *MWtextOf(FORMMGR *d) {
  void *page = firstChild(d);
  if (!page || !FMisPage(page)) return nullptr;
  return firstChild(page);
}

// Decides in a fixed order who gets a key: the table view, then nobody while the document is busy,
// then the text object or the document. vk is 0 when only a character is known, which skips the
// table view's lookup.
void MWfilterKey(FORMMGR *d, uint16_t vk, uint16_t ch, uint32_t keyData) {
  bool shift = pressed(VK_SHIFT), ctrl = pressed(VK_CONTROL);
  if (vk && passedToTableView(vk, shift, ctrl)) {
    SendMessage(parentOf(d), WM_KEYDOWN, vk, 0);
    return;
  }
  // Tested after the table view's keys, so those still go through while the document is busy.
  if (d->docFlags & DESIGN_BUSY) return;
  // Leaves without a release, as no DC was obtained; from here on each path must reach the
  // FMRELEASEDC at the end.
  if (!FMGETDC(d)) return;
  void *current = d->activeObject ? d->activeObject : MWtextOf(d);
  // The codes from VK_PRIOR to VK_DOWN are contiguous: the two page keys, End, Home and the four
  // arrows. They go to the text without asking for edit mode.
  if (vk >= VK_PRIOR && vk <= VK_DOWN) {
    if (current) keyToText(current, vk, ch, keyData);
  } else {
    // Outside edit mode the parent is told first, by command 0 with this window as its sender.
    if (!editMode(d))
      SendMessage(parentOf(d), WM_COMMAND, MAKEWPARAM(0, 0), LPARAM(reinterpret_cast<HWND>(d->window)));
    // The mode is read again because SendMessage returns only after the parent has handled the
    // command, and that may have changed the mode. In edit mode without an object to type into,
    // the key is dropped.
    if (editMode(d) && current)
      keyToText(current, vk, ch, keyData);
    else if (!editMode(d))
      MemoWindow_keyDown(d, vk, ch, keyData);
  }
  FMRELEASEDC(d);
}

int MWaltKey(FORMMGR *d, uint16_t vk, uint32_t keyData) {
  // Bit 29 of a key message's lParam is the context code, set while Alt is held down.
  bool alt = keyData & (1u << KEY_ALT_BIT);
  bool navigation = vk == VK_HOME || vk == VK_END || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP ||
                    vk == VK_DOWN || vk == VK_BACK;
  if (!alt || !navigation) return 0;
  SendMessage(parentOf(d), WM_SYSKEYDOWN, vk, LPARAM(keyData));
  return 1;
}

// Returns 1 for a command to be swallowed and 0 for one that goes on to Form. The property
// commands are decided first and depend on the mode: 150 is swallowed outside edit mode and passed
// on in it. The ids listed after them are swallowed in both modes.
int MWfilterCommand(FORMMGR *d, uint16_t id, int32_t) {
  bool propertyMenu = id >= FOCMD_PROPFIRST && id <= FOCMD_PROPLAST;
  for (uint16_t c : {150, 151, 153, 154, 156, 159, 162, 2000, 2002, 7212})
    if (id == c) propertyMenu = true;
  if (propertyMenu) return editMode(d) ? 0 : 1;
  for (uint16_t c : {158,  7213, 7214, 7215, 7217, 7218, 7220, 7221, 7223, 7224, 7300, 7317,
                     7318, 7328, 7341, 7400, 7401, 7402, 7404, 7405, 7408, 7462, 7520, 7610})
    if (id == c) return 1;
  return (id >= 7201 && id <= 7210) || (id >= 7451 && id <= 7458);
}

void MWfitContents(FORMMGR *d) {
  void *page = firstChild(d);
  void *text = MWtextOf(d);
  if (!page || !text) return;
  FMGETDC(d);
  RS2RECT oldPage, oldText, inner;
  // The old rectangles are taken before the sizes are overwritten, because the sizeChanged slots
  // below are given them to compare with.
  Rs2GetObjectRect(page, &oldPage);
  Rs2Head(page)->width = std::max<int32_t>(0, d->head.width - 1);
  Rs2Head(page)->height = std::max<int32_t>(0, d->head.height - 1);
  Rs2GetObjectRect(text, &oldText);
  // The page already has its new size here, so the text is measured against the resized page. The
  // slot narrows the rectangle in place; without a slot the page's whole rectangle counts. An
  // inner width of 2900 gives a text width of 2899, and an empty one gives 0, not -1.
  Rs2GetObjectRect(page, &inner);
  if (auto in = Rs2Slot<FO_GETINNERRECT>(Rs2Head(page)->cls, FO_getInnerRect)) in(page, &inner);
  Rs2Head(text)->width = std::max<int32_t>(0, inner.right - inner.left - 1);
  Rs2Head(text)->height = std::max<int32_t>(0, inner.bottom - inner.top - 1);
  if (auto changed = Rs2Slot<FO_SIZECHANGED>(Rs2Head(text)->cls, FO_sizeChanged)) changed(text, &oldText);
  if (auto changed = Rs2Slot<FO_SIZECHANGED>(Rs2Head(page)->cls, FO_sizeChanged)) changed(page, &oldPage);
  FMRELEASEDC(d);
}

} // extern "C"

namespace {

LRESULT keyDownMessage(FORMMGR *d, HWND w, WPARAM wp, LPARAM lp) {
  uint16_t vk = uint16_t(wp);
  // Return restores a minimized document window and goes no further. It leaves before the
  // PeekMessage below, so a WM_CHAR posted for it stays queued and arrives through the WM_CHAR
  // case.
  if (vk == VK_RETURN) {
    HWND doc = SrvDocumentWindowOf(w);
    if (doc && IsIconic(doc)) SendMessage(GetParent(doc), WM_MDIRESTORE, WPARAM(doc), 0);
    return 0;
  }
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return 0;
  // The comma discards MWaltKey's answer: with Alt down the message ends here, whether or not the
  // key was forwarded.
  if (lp & (1L << KEY_ALT_BIT)) return MWaltKey(d, vk, uint32_t(lp)), 0;
  MSG m;
  // TranslateMessage has already posted the key's character. Taking it out of the queue hands key
  // and character to the filter together and keeps the WM_CHAR case from handling the character a
  // second time.
  uint16_t ch = PeekMessage(&m, w, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD) ? uint16_t(m.wParam) : 0;
  MWfilterKey(d, vk, ch, uint32_t(lp));
  return 0;
}

LRESULT MemoWindow_WndProc(void *self, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  FORMMGR *d = FMdoc(self);
  auto inherited = Rs2Slot<DOC_WNDPROC>(&FormClass, SLOT_Form_WndProc);
  switch (m) {
  case WM_SIZE:
    d->viewFlags[1] &= uint16_t(~VIEW_STATE_0008);
    FMZOOM(d, int16_t(d->zoom));
    MWfitContents(d);
    return 0;
  case WM_GETDLGCODE: return SendMessage(GetParent(w), WM_GETDLGCODE, wp, lp);
  case WM_KEYDOWN: return keyDownMessage(d, w, wp, lp);
  // With vk 0 the character matches no table view key and no navigation key, so it is treated as
  // typing.
  case WM_CHAR: MWfilterKey(d, 0, uint16_t(wp), uint32_t(lp)); return 0;
  case WM_SYSKEYDOWN:
    if (MWaltKey(d, uint16_t(wp), uint32_t(lp))) return 0;
    break;
  case WM_COMMAND:
    if (MWfilterCommand(d, LOWORD(wp), int32_t(lp))) return 0;
    break;
  case WM_INITMENU: return 0;
  default: break;
  }
  return inherited ? inherited(self, w, m, wp, lp) : DefWindowProc(w, m, wp, lp);
}

// The constructor of the static object below fills the slots during static initialization, before
// main or WinMain runs.
struct MemoWindowInit {
  MemoWindowInit() {
    OBJCLASS &c = MemoWindowClass;
    c.slots[FO_create] = P(MemoWindow_create);
    c.slots[FO_keyDown] = P(MemoWindow_keyDown);
    c.slots[SLOT_Form_WndProc] = P(MemoWindow_WndProc);
  }
} g_memoWindowInit;

} // namespace
