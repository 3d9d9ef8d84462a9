// The List's answers to the language events of data mode: open, arrive,
// focus, depart, the mouse (enter, leave, move, press, release), physical
// and character keys and the built-in actions (row moves, paging, the
// List's own action 2585 that opens, closes and chooses, and the field
// actions it passes on after giving the focus back to its Field).
//
// A refusal of the Field's edit check (FFCANEDIT) ends the arrival, press,
// release and Enter paths and stands in the packet's result; the selection
// does not change.
#include "listinternal.h"

#include "cvwform.h"
#include "fmactions.h"
#include "fmdatamode.h"
#include "fmeditor.h"
#include "fmevents.h"
#include "fmneighbours.h"

#include <windows.h>

#include <algorithm>

namespace {

enum : uint16_t {
  VK_RETURN_ = 13,
  VK_LEFT_ = 37,
  VK_UP_ = 38,
  VK_RIGHT_ = 39,
  VK_DOWN_ = 40,
  KEYMOD_CTRLBIT = 0x04,
  KEYMOD_ALT = 0x80,
  LAYOUT_HSCROLLSELF = 0x0004,
  MOVE_BYCLICK = 1,
  MOVE_NOWRITE = 5, // a departure that writes nothing
  SCROLL_LEFT = 0x8000,
  SCROLL_RIGHT = 0x8001,
};

// Sets the packet's result and returns the same value, so a handler can end with one call and both
// answers agree.
uint32_t store(EVENTPACKET *p, uint32_t r) { return p->result = r; }
bool hasResult(FORMMGR *d, EVENTPACKET *p) { return d && FMeventHasResult(0, 0, p); }

void setMouseRepeat(FORMMGR *d, bool on) {
  if (!d) return;
  if (on)
    d->mouseBusy |= MB_AUTOSCROLL;
  else
    d->mouseBusy &= uint16_t(~MB_AUTOSCROLL);
}

// A drop-down is only placed against its Field. A list form is laid out first, then both scroll
// offsets (0 horizontal, 1 vertical) are zeroed so that LSscrollToRow starts from the top left
// corner.
uint32_t onOpen(FORMLIST *l) {
  FORMFIELD *f = LSowner(l);
  if (l->form == LSF_DROPDOWNFORM) {
    if (f) LSplaceInField(&l->obj, &f->obj);
  } else {
    LSrelayout(&l->obj);
    l->obj.head.rs2Values[0] = l->obj.head.rs2Values[1] = 0;
    LSscrollToRow(&l->obj, l->selected, 0, 0);
  }
  l->pressedRow = 0;
  return 0;
}

uint32_t onArrive(FORMLIST *l, EVENTPACKET *p) {
  FORMFIELD *f = LSowner(l);
  // The list form selects its current row again and returns 0 through the comma operator, without
  // asking the Field for permission to edit.
  if (l->form == LSF_LISTFORM) return LSselectRow(&l->obj, l->selected, 0), 0;
  if (!f) return 0;
  if (uint16_t refused = FFCANEDIT(&f->obj, 0)) return store(p, refused);
  l->obj.selFlags |= LSR_ARRIVED;
  f->obj.selFlags |= LSR_ARRIVED;
  return 0;
}

uint32_t onDepart(FORMLIST *l, EVENTPACKET *p) {
  FORMFIELD *f = LSowner(l);
  if (l->form == LSF_DROPDOWNFORM && LSisOpen(l)) LSendDropDown(&l->obj);
  // The value is written only if a choice is pending (LSR_EDITING) and the departure allows
  // writing. The setter works on a private copy, which is freed here. The flags below are cleared
  // on every path, so a pending choice does not outlive the departure.
  if (f && p->subKind != MOVE_NOWRITE && (l->obj.selFlags & LSR_EDITING)) {
    VALUEREC v;
    if (!Rs2CopyValue(&v, &LScurrent(l))) {
      if (auto set = LSownSlot<RS2_SETPROP>(f, FO_setProperty)) set(f, FFP_VALUE, 0, &v);
      Rs2FreeValue(&v);
    }
  }
  l->obj.selFlags &= uint16_t(~(LSR_ARRIVED | LSR_EDITING));
  return 0;
}

uint32_t onMouseEnter(FORMLIST *l, EVENTPACKET *p) {
  if (p->target != l) return 0;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  bool changed = false;
  // Dragging from the button into the rows turns the pending press into a held one. The next test
  // then succeeds in the same call, so auto-scroll stops and LSS_OUTSIDE is cleared at once.
  if (l->form == LSF_DROPDOWNFORM && (l->state & LSS_PENDING)) {
    l->state = uint8_t((l->state & ~LSS_PENDING) | LSS_HELD);
    changed = true;
  }
  if (l->state & LSS_HELD) {
    setMouseRepeat(LSdocument(l), false);
    l->state &= uint8_t(~LSS_OUTSIDE);
    changed = true;
  }
  if (changed) LSdrawSelection(&l->obj, l->selected, 1);
  return 0;
}

uint32_t onMouseLeave(FORMLIST *l, EVENTPACKET *p) {
  if (p->target != l || !JOVMOUSECLICKED(l)) return 0;
  if (l->form == LSF_DROPDOWNFORM) {
    l->state |= LSS_OUTSIDE;
    // Row 0 repaints the selected row in normal colours and leaves l->selected alone. onMouseEnter
    // can therefore bring the highlight back from the same value, and drawRows also omits it while
    // LSS_OUTSIDE is set.
    LSdrawSelection(&l->obj, 0, 0);
  }
  setMouseRepeat(LSdocument(l), true);
  return 0;
}

uint32_t onMouseMove(FORMLIST *l, EVENTPACKET *p) {
  FORMFIELD *f = LSowner(l);
  if (l->form == LSF_DROPDOWNFORM && (l->state & LSS_PENDING) && f) {
    // The mouse point is relative to the List, while the button test wants Field coordinates; the
    // indent and the Field's height convert between them. The flag is toggled, and the button
    // redrawn, only when the pointer crosses the button's edge.
    bool on = LSpointInArrow(&f->obj, p->u.mouse.x + LS_DROP_INDENT, p->u.mouse.y + f->obj.head.height);
    if (on != bool(l->state & LSS_PRESSED)) {
      l->state ^= LSS_PRESSED;
      LSredrawArrow(&l->obj, on);
    }
  }
  if (l->state & LSS_HELD) LSselectAtY(&l->obj, p->u.mouse.y, 0);
  return 0;
}

uint32_t onMouseDown(FORMLIST *l, EVENTPACKET *p) {
  FORMMGR *d = LSdocument(l);
  FORMFIELD *f = LSowner(l);
  uint32_t moved = 0;
  if (l->form == LSF_DROPDOWNFORM) {
    l->pressedRow = 0;
    // A press on a closed drop-down runs the List's own action. A nonzero answer is kept in moved
    // and stops the row selection further down.
    if (d && d->leftDownObject == l && !LSisOpen(l)) {
      l->state |= LSS_BUTTONPRESS;
      moved = FDMDOACTION(d, l, LS_ACT_SELECT);
    }
  } else if (d) {
    moved = JOVMOVETO(d, l, MOVE_BYCLICK);
  }
  // Set before the early returns below, so that the release finds the flag and runs its closing
  // steps even after a press that selected nothing.
  l->state |= LSS_HELD;
  if (!f) return 0;
  if (uint16_t refused = FFCANEDIT(&f->obj, 1)) return store(p, refused);
  if ((l->state & LSS_PENDING) || moved) return l->state;
  l->obj.selFlags |= LSR_EDITING;
  f->obj.selFlags |= LSR_ARRIVED;
  LSselectAtY(&l->obj, p->u.mouse.y, 0);
  return 0;
}

uint32_t onMouseUp(FORMLIST *l, EVENTPACKET *p) {
  FORMMGR *d = LSdocument(l);
  FORMFIELD *f = LSowner(l);
  // Comes before every return, so no release leaves auto-scroll running.
  setMouseRepeat(d, false);
  if (hasResult(d, p)) {
    l->state &= uint8_t(~(LSS_HELD | LSS_OUTSIDE | LSS_PRESSED));
    l->pressedRow = 0;
    return p->result;
  }
  // Without a Field the result is FMERR_NOTHING. The next block uses f unchecked, so that constant
  // must stay nonzero.
  p->result = f ? FFCANEDIT(&f->obj, 1) : uint16_t{FMERR_NOTHING};
  if (!p->result && !(l->state & LSS_PENDING)) {
    l->obj.selFlags |= LSR_EDITING;
    f->obj.selFlags |= LSR_ARRIVED;
    uint16_t force = 0;
    if (l->form == LSF_LISTFORM) {
      // The selection is forced unless the row under the press is still the selected one. With
      // pressedRow 3 and selected 3, force is 0; with 3 and 5 it is 1 and pressedRow is cleared;
      // with pressedRow 0 it is 1.
      force = !l->pressedRow || l->pressedRow != l->selected;
      if (l->pressedRow && l->pressedRow != l->selected) l->pressedRow = 0;
    }
    LSselectAtY(&l->obj, p->u.mouse.y, force);
  }
  if (l->state & LSS_HELD) {
    if (l->form == LSF_DROPDOWNFORM) {
      l->state &= uint8_t(~LSS_PRESSED);
      // A release while the press is still pending leaves the list open: only the highlight is
      // restored and the button raised.
      if (l->state & LSS_PENDING) {
        l->state &= uint8_t(~LSS_PENDING);
        LSdrawSelection(&l->obj, l->selected, 1);
        LSredrawArrow(&l->obj, 0);
      } else if (LSisOpen(l)) {
        // Released outside the rows, the selection returns to the remembered row, if there is one.
        // This must precede LSchooseRow, which is given l->selected; the action after it closes
        // the open list.
        if ((l->state & LSS_OUTSIDE) && l->pressedRow) {
          LSselectRow(&l->obj, l->pressedRow, 0);
          l->pressedRow = 0;
        }
        LSchooseRow(&l->obj, l->selected);
        if (d) FDMDOACTION(d, l, LS_ACT_SELECT);
      }
    }
    l->state &= uint8_t(~(LSS_HELD | LSS_OUTSIDE));
  }
  return p->result;
}

uint32_t onPhysicalKey(FORMLIST *l, EVENTPACKET *p) {
  FORMMGR *d = LSdocument(l);
  FORMFIELD *f = LSowner(l);
  uint16_t vk = p->u.key.vk, mods = p->u.key.mods;
  if (vk == VK_RETURN_ && LSisOpen(l) && f) {
    // A refused edit skips the write, but the list still closes and the key is still dispatched.
    if (!FFCANEDIT(&f->obj, 0)) {
      f->obj.selFlags |= LSR_ARRIVED;
      LSchooseRow(&l->obj, l->selected);
      VALUEREC v;
      if (!Rs2CopyValue(&v, &LScurrent(l))) {
        if (auto set = LSownSlot<RS2_SETPROP>(f, FO_setProperty)) set(f, FFP_VALUE, 0, &v);
        Rs2FreeValue(&v);
      }
    }
    LSendDropDown(&l->obj);
    return JOVDISPATCHKEYPHYSICAL(l, p);
  }
  if ((vk == VK_LEFT_ || vk == VK_RIGHT_) && (mods & KEYMOD_CTRLBIT) &&
      (l->obj.head.classLayoutFlags & LAYOUT_HSCROLLSELF)) {
    // Repaints the row without its focus rectangle before the pixels move. DrawFocusRect inverts
    // pixels, so a rectangle scrolled along would leave traces; the call after the scroll draws it
    // again.
    LSdrawSelection(&l->obj, l->selected, 0);
    if (auto scroll = LSownSlot<RS2_SCROLL>(l, FO_scroll))
      scroll(l, vk == VK_LEFT_ ? SCROLL_LEFT : SCROLL_RIGHT, 0, 0, 0);
    LSdrawSelection(&l->obj, l->selected, 1);
    return store(p, 0);
  }
  if ((vk == VK_UP_ || vk == VK_DOWN_) && (mods & KEYMOD_ALT))
    return store(p, d ? uint32_t(FDMDOACTION(d, nullptr, LS_ACT_SELECT)) : 0u);
  return JOVDISPATCHKEYPHYSICAL(l, p);
}

uint32_t onCharacterKey(FORMLIST *l, EVENTPACKET *p) {
  if (l->form == LSF_DROPDOWNFORM || (p->u.key.mods & KEYMOD_ALT)) return Rs2PassEventUp(l, p);
  char ch = char(p->u.key.ch);
  if (IsCharAlphaNumeric(ch))
    if (uint16_t row = LSfindByLetter(&l->obj, ch)) LSchooseRow(&l->obj, row);
  return store(p, 0); // consumed whether or not an item matched
}

// A selection not yet written into the Field is written before the
// actions that commit the field or post the record pass on, so that the
// post takes the value the user chose.
void commitSelection(FORMLIST *l, FORMFIELD *f) {
  // The List's flag is dropped only when LScommitToField returns 0. After a failure the choice
  // stays pending, and a later action or onDepart can still write it.
  if (!f || !(l->obj.selFlags & LSR_EDITING)) return;
  f->obj.selFlags |= LSR_EDITING;
  if (!LScommitToField(&f->obj)) l->obj.selFlags &= uint16_t(~LSR_EDITING);
}

// The row a moving action leads to from r, or 0 when the action moves none.
bool moveRow(FORMLIST *l, uint16_t action, int32_t &r) {
  // Signed 32-bit values let the paging sums fall below 1 or pass the count before they are
  // limited.
  int32_t count = l->items.count;
  int32_t page = l->form == LSF_DROPDOWNFORM ? int32_t{LS_DROPLINES} : int32_t{LSvisibleRows(&l->obj)};
  switch (action) {
  case ACT_MOVE_UP:
    if (r > 1) --r;
    return true;
  case ACT_MOVE_DOWN:
    if (r < count) ++r;
    return true;
  case ACT_MOVE_HOME: r = 1; return true;
  case ACT_MOVE_END: r = count; return true;
  // Paging moves one row less than a page, so one row of context remains. With a page of 8 and 12
  // items, row 10 goes up to 3 and down to 12 (17 limited); row 3 goes up to 1 (-4 limited).
  case ACT_PAGEUP: r = std::max(r + 1 - page, 1); return true;
  case ACT_PAGEDOWN: r = std::min(r + page - 1, count); return true;
  default: return false;
  }
}

uint32_t onAction(FORMLIST *l, EVENTPACKET *p) {
  FORMMGR *d = LSdocument(l);
  FORMFIELD *f = LSowner(l);
  uint16_t action = p->u.action.code;
  bool dropDown = l->form == LSF_DROPDOWNFORM;
  // Must stand before moveRow, which would otherwise take both actions as row moves.
  if (dropDown && (action == ACT_MOVE_HOME || action == ACT_MOVE_END)) return Rs2PassEventUp(l, p);
  int32_t r = l->selected;
  if (moveRow(l, action, r)) {
    // In an empty list Home and Page Up yield row 1; the clamp turns that into 0, no selection. It
    // also pulls back a selected row beyond the item count.
    r = std::clamp<int32_t>(r, 0, l->items.count);
    LSchooseRow(&l->obj, uint16_t(r));
    return store(p, 0);
  }
  switch (action) {
  case ACT_COMMIT_FIELD:
    commitSelection(l, f);
    Rs2PassEventUp(l, p);
    // Focus returns to the Field only after the action has passed up without leaving a result.
    if (!p->result && LSisOpen(l)) LSfocusField(&l->obj, 1);
    return store(p, 0);
  case ACT_UNDO_FIELD:
    if (f) FFopenEditor(&f->obj);
    if (dropDown) LSfocusField(&l->obj, 1);
    return Rs2PassEventUp(l, p);
  case LS_ACT_SELECT: {
    if (f) FFopenEditor(&f->obj);
    if (!dropDown) return store(p, 0);
    if (LSisOpen(l)) {
      LSendDropDown(&l->obj);
      LSfocusField(&l->obj, 1);
      return store(p, 0);
    }
    // The list opens only if the focus move returns 0 or is skipped. Any other value leaves it
    // closed and becomes the packet's result.
    uint32_t moved = (l->obj.selFlags & LSR_NOFOCUSMOVE) || !d ? 0u : uint32_t(JOVMOVETO(d, l, MOVE_BYCLICK));
    if (!moved) LSopenDropDown(&l->obj);
    return store(p, moved);
  }
  case ACT_EDIT_OFF:
  case ACT_POST_RECORD:
  case ACT_POST_KEEPLOCK:
    if (f) FFopenEditor(&f->obj);
    if (LSisOpen(l)) LSfocusField(&l->obj, 1);
    // Must precede the pass-up, which carries out the post.
    commitSelection(l, f);
    return Rs2PassEventUp(l, p);
  default: return Rs2PassEventUp(l, p);
  }
}

uint32_t onFocus(FORMLIST *l, EVENTPACKET *p) {
  // The focus rectangle is drawn by drawRows for list forms only, so gaining or losing focus needs
  // a repaint there and nothing for a drop-down.
  if (l->form == LSF_LISTFORM) LSrepaint(l);
  (void)p;
  return 0;
}

} // namespace

extern "C" uint32_t FMevent_List(void *object, EVENTPACKET *p) {
  if (!object || !p) return 0;
  FORMLIST *l = LSlist(object);
  FORMMGR *d = LSdocument(l);
  // These events are handled even when the packet already has a result, because they keep the
  // press, scroll and edit flags in step. The events in the second switch are skipped in that
  // case.
  switch (p->eventId) {
  case JOVEV_OPEN: return onOpen(l);
  case JOVEV_ARRIVE: return onArrive(l, p);
  case JOVEV_SETFOCUS:
  case JOVEV_REMOVEFOCUS: return onFocus(l, p);
  case JOVEV_DEPART: return onDepart(l, p);
  case JOVEV_MOUSEENTER: return onMouseEnter(l, p);
  case JOVEV_MOUSELEAVE: return onMouseLeave(l, p);
  case JOVEV_MOUSEUP: return onMouseUp(l, p);
  default: break;
  }
  if (hasResult(d, p)) return p->result;
  switch (p->eventId) {
  case JOVEV_MOUSEMOVE: return onMouseMove(l, p);
  case JOVEV_MOUSEDOWN: return onMouseDown(l, p);
  case JOVEV_KEYPHYSICAL: return onPhysicalKey(l, p);
  case JOVEV_KEYCHAR: return onCharacterKey(l, p);
  case JOVEV_ACTION: return onAction(l, p);
  default: return Rs2PassEventUp(l, p);
  }
}
