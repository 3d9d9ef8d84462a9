// The Bitmap's value menu and its commands, and its filter of the property
// menu.
//
// While the property menu is built the Bitmap appends "&Einfügen" and
// "Einfügen a&us..." to the menu record's popup (in design mode it only
// describes them) and records each command with the menu builder as a
// value item of its value menu (PMV_VALUEITEM, the item in the property
// word). The command slot decodes a command the same way: item 2 pastes
// the clipboard's picture, item 3 a picture file; item 1 does nothing.
//
// The filter checks the frame-style and frame-thickness entries against the
// frame (a value the frame cannot take is greyed) and leaves out the
// entries of properties that do not apply to a picture.
#include "bitmap_parts.h"

#include "cvwform.h"
#include "fmdesign.h"
#include "fmdesignsvc.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <rs2.h>
#include <srv.h>
#include <win/le.h>
#include <windows.h>

namespace {

template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&BitmapClass, slot); }

// Properties of the base record that a picture does not show.
bool notForPictures(uint16_t id) {
  switch (id) {
  case 53:
  case 54:
  case 55:
  case 56:
  case 97:
  case 141:
  case 144:
  case 181:
  case 187: return true;
  default: return false;
  }
}

bool isPrototype(const FORMBITMAP *b) { return b->obj.head.objFlags & OF_DETACHED; }

void appendEntry(uint8_t *record, FORMMGR *d, uint16_t textId, uint16_t item, bool greyed) {
  uint16_t base = CvGetLe16(record + PMV_BASEID);
  uint16_t command = uint16_t(RS2_PROPCOMMAND_FIRST + base);
  HMENU menu = reinterpret_cast<HMENU>(uintptr_t(CvGetLe16(record + PMV_MENU)));
  if (menu && !BMinDesign(d)) {
    char text[64] = {0};
    if (FMloadString(textId, text, sizeof text) <= 0) text[0] = 0;
    AppendMenu(menu, MF_STRING | (greyed ? MF_GRAYED : 0), command, text);
  }
  PMdescribeValueItem(record, command, item, BMV_ITEMPICTURE);
}

// A frame entry's value is checked against the frame; a refused one is greyed.
void checkFrameEntry(FORMBITMAP *b, uint8_t *e, uint16_t id) {
  FRAMECHOICE choice[2]{};
  choice[0].id = id;
  choice[0].value = b->frame;
  if (id == FOPROP_FRAMESTYLE)
    choice[0].value.style = e[PMENTRY_VALUE];
  else
    choice[0].value.thickness = int16_t(CvGetLe16(e + PMENTRY_VALUE));
  choice[1].id = FRAMECHOICE_END;
  FOBCHECKFRAMEVALUES(b, &b->frame, id, choice, (b->obj.foFlags & BMF_FITFRAME) ? 1 : 0);
  if (choice[0].flags & FRAMECHOICE_REFUSED)
    CvPutLe16(e + PMENTRY_STATE, CvGetLe16(e + PMENTRY_STATE) | PMS_GREYED);
}

uint16_t Bitmap_filterPropertyMenu(void *self, uint16_t a, uint16_t c, uint16_t phase, void *entry) {
  FORMBITMAP *b = BMbitmap(self);
  auto *e = static_cast<uint8_t *>(entry);
  if (e && phase == PMV_PHASE_BUILD && !CvGetLe16(e + PMV_ITEMS)) BMaddValueMenu(&b->obj, e);
  if (e && phase == PROPMENU_FILTER) {
    uint16_t id = CvGetLe16(e + PMENTRY_PROPID);
    if ((id == FOPROP_FRAMESTYLE || id == FOPROP_FRAMETHICKNESS) && (e[PMENTRY_SUBKIND] & 0x1F) == 5)
      checkFrameEntry(b, e, id);
    if (notForPictures(id)) {
      CvPutLe16(e + PMENTRY_FLAGS, CvGetLe16(e + PMENTRY_FLAGS) | PME_LEAVEOUT);
      return 0;
    }
  }
  auto inherited = parent<RS2_FILTERMENU>(FO_filterPropertyMenu);
  return inherited ? inherited(self, a, c, phase, entry) : 0;
}

uint32_t Bitmap_command(void *self, uint16_t command, void *param) {
  FORMMGR *d = FOdocumentOf(self);
  switch (PMvalueItemOf(d ? d->hostWindow : 0, command)) {
  case BMV_NOTHING: return 0;
  case BMV_PASTE: return BMpasteClipboard(static_cast<FORMOBJ *>(self));
  case BMV_PASTEFROMFILE: return BMpasteFromFile(d, static_cast<FORMOBJ *>(self));
  default: break;
  }
  auto inherited = parent<FO_COMMAND>(FO_command);
  return inherited ? inherited(self, command, param) : 0;
}

} // namespace

void PMdescribeValueItem(uint8_t *record, uint16_t command, uint16_t item, uint16_t picture) {
  RS2PROPCOMMAND entry{};
  entry.property = item;
  entry.word = picture;
  entry.category = PMV_CATEGORY;
  entry.info = uint16_t(RS2PC_COMMANDENTRY) | PMV_VALUEITEM;
  Rs2RecordPropertyCommand(command, &entry);
  CvPutLe16(record + PMV_BASEID, uint16_t(CvGetLe16(record + PMV_BASEID) + 1));
  CvPutLe16(record + PMV_ITEMS, uint16_t(CvGetLe16(record + PMV_ITEMS) + 1));
}

uint16_t PMvalueItemOf(uintptr_t hostWindow, uint16_t command) {
  if (command < RS2_PROPCOMMAND_FIRST || command > RS2_PROPCOMMAND_LAST) return 0;
  RS2PROPCOMMAND c{};
  if (Rs2DecodePropertyCommand(hostWindow, command, &c)) return 0;
  bool value = (c.info & RS2PC_COMMANDENTRY) && (c.info & PMV_VALUEITEM) && c.category == PMV_CATEGORY;
  return value ? c.property : 0;
}

void BMaddValueMenu(FORMOBJ *object, uint8_t *record) {
  if (!record || !BMisBitmap(object)) return;
  CvPutLe32(record + PMV_RESULT, 0);
  FORMMGR *d = FOdocumentOf(object);
  appendEntry(record, d, BMS_PASTE, BMV_PASTE, !SrvClipboardHasBitmap());
  appendEntry(record, d, BMS_PASTEFROM, BMV_PASTEFROMFILE, false);
}

uint16_t BMpasteClipboard(FORMOBJ *object) {
  if (!BMisBitmap(object)) return FMERR_NOPASTE;
  FORMMGR *d = FOdocumentOf(object);
  if (uint16_t e = BMmayChange(d, object)) return e;
  // A clipboard without picture would empty the picture: it is refused.
  if (!SrvClipboardHasBitmap()) return FMERR_NOPASTE;
  FORMBITMAP *b = BMbitmap(object);
  if (SrvBitmapFromClipboard(&b->picture, d ? reinterpret_cast<HWND>(d->window) : nullptr))
    return FMERR_NOPASTE;
  if (!isPrototype(b) && d) FMACTIVATE(d, SrvBitmapIsEmpty(&b->picture) ? nullptr : object, 0, nullptr);
  BMpictureChanged(d, b);
  return 0;
}

void BMinstallMenuSlots(OBJCLASS &c) {
  c.slots[FO_filterPropertyMenu] = reinterpret_cast<RS2PROC>(Bitmap_filterPropertyMenu);
  c.slots[FO_command] = reinterpret_cast<RS2PROC>(Bitmap_command);
}
