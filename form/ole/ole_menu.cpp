// The OLE object's value menu, its commands and its filter of the property
// menu.
//
// While the property menu is built the object offers "&Einf\xFCgen",
// "&Verbindung einf\xFCgen" (each greyed when the OLE library's clipboard
// cannot be pasted so), "Objekt e&inf\xFCgen...", the verbs of its part and,
// for a linked object, "&Jetzt aktualisieren"; each entry is recorded with
// the menu builder as a value item (the Bitmap's convention, fmbitmap.h).
// In design mode the entries go into a popup "OLE-Objekt definieren" of
// their own. The command slot decodes a value command: item 1 does nothing,
// 2 pastes embedded, 3 as a link, 4 inserts a new object, 5 updates the
// link, 6 and on run the verbs.
//
// The filter leaves out the entries of properties an OLE object does not
// show, as the Bitmap's does.
#include "fmole.h"

#include "cvwform.h"
#include "fmbitmap.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <rs2.h>
#include <win/le.h>
#include <windows.h>

#include <cstdio>

namespace {

template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&OLEClass, slot); }

// Value items and the pictures their entries carry.
enum : uint16_t {
  OLEV_NOTHING = 1,
  OLEV_PASTE = 2,
  OLEV_PASTELINK = 3,
  OLEV_INSERT = 4,
  OLEV_UPDATE = 5,
  OLEV_FIRSTVERB = 6,
  OLEV_ITEMPICTURE = 325,
  OLEV_VERBPICTURE = 340,
  OLEV_UPDATEPICTURE = 351,
};
constexpr int kDefineTitleMax = 47;

bool design(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
bool prototype(const FORMOLE *o) { return o->obj.head.stateFlags & 0x0020; }

bool notForOle(uint16_t id) {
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

struct Builder {
  uint8_t *record;
  HMENU menu;
  void entry(const char *text, uint16_t item, uint16_t picture, bool greyed) {
    uint16_t command = uint16_t(RS2_PROPCOMMAND_FIRST + CvGetLe16(record + PMV_BASEID));
    if (menu) AppendMenu(menu, MF_STRING | (greyed ? MF_GRAYED : 0), command, text);
    PMdescribeValueItem(record, command, item, picture);
  }
  void entry(uint16_t textId, const char *fallback, uint16_t item, uint16_t picture, bool greyed) {
    char text[80];
    if (FMloadString(textId, text, sizeof text) <= 0) std::snprintf(text, sizeof text, "%s", fallback);
    entry(text, item, picture, greyed);
  }
};

bool pastable(FORMOLE *o, uintptr_t link) { return FormOLE_exchange(o, FOX_CANPASTEOLE, link, nullptr) != 0; }

void addVerbEntries(FORMOLE *o, SITECRVNFORM *s, Builder &b) {
  SITECRVNFORM::GETVERBS(s);
  if (!s->verbCount) return;
  FORMMGR *d = FOdocumentOf(o);
  bool changeable = design(d) || (d && (d->runFlags & RF_EDITMODE));
  bool linked = SITECRVNFORM::ISLINKEDOBJECT(s);
  char format[64];
  if (FMloadString(linked ? OLES_LINKEDVERB : OLES_VERB, format, sizeof format) <= 0)
    std::snprintf(format, sizeof format, "%s", "%s %s");
  if (b.menu) AppendMenu(b.menu, MF_SEPARATOR, 0, nullptr);
  for (uint16_t n = 0; n < s->verbCount; ++n) {
    char text[128];
    std::snprintf(text, sizeof text, format, s->verbs[n].text, s->name ? s->name : "");
    b.entry(text, uint16_t(OLEV_FIRSTVERB + n), OLEV_VERBPICTURE, !changeable && s->verbs[n].dirty);
  }
}

uint16_t OLE_filterPropertyMenu(void *self, uint16_t a, uint16_t c, uint16_t phase, void *entry) {
  auto *e = static_cast<uint8_t *>(entry);
  FORMOLE *o = FormOLE_of(self);
  if (e && phase == PMV_PHASE_BUILD && !prototype(o) && !CvGetLe16(e + PMV_ITEMS)) FormOLE_addValueMenu(o, e);
  if (e && phase == PROPMENU_FILTER && notForOle(CvGetLe16(e + PMENTRY_PROPID))) {
    CvPutLe16(e + PMENTRY_FLAGS, CvGetLe16(e + PMENTRY_FLAGS) | PME_LEAVEOUT);
    return 0;
  }
  auto inherited = parent<RS2_FILTERMENU>(FO_filterPropertyMenu);
  return inherited ? inherited(self, a, c, phase, entry) : 0;
}

uint32_t OLE_command(void *self, uint16_t command, void *param) {
  FORMOLE *o = FormOLE_of(self);
  FORMMGR *d = FOdocumentOf(self);
  uint16_t item = PMvalueItemOf(d ? d->hostWindow : 0, command);
  if (item && d) FMCLEARUNDOSTACK(d);
  switch (item) {
  case 0: break;
  case OLEV_NOTHING: return 0;
  case OLEV_PASTE: return uint32_t(FormOLE_paste(o, 0));
  case OLEV_PASTELINK: return uint32_t(FormOLE_paste(o, 1));
  case OLEV_INSERT: return uint32_t(FormOLE_insert(o));
  case OLEV_UPDATE: return uint32_t(FormOLE_updateLink(o));
  default: return uint32_t(FormOLE_doVerb(o, uint16_t(item - OLEV_FIRSTVERB)));
  }
  auto inherited = parent<FO_COMMAND>(FO_command);
  return inherited ? inherited(self, command, param) : 0;
}

struct Install {
  Install() {
    OLEClass.slots[FO_filterPropertyMenu] = reinterpret_cast<RS2PROC>(OLE_filterPropertyMenu);
    OLEClass.slots[FO_command] = reinterpret_cast<RS2PROC>(OLE_command);
  }
} g_install;

} // namespace

void FormOLE_addValueMenu(FORMOLE *o, uint8_t *record) {
  if (!record) return;
  CvPutLe32(record + PMV_RESULT, 0);
  FORMMGR *d = FOdocumentOf(o);
  HMENU menu = reinterpret_cast<HMENU>(uintptr_t(CvGetLe16(record + PMV_MENU)));
  HMENU popup = design(d) ? CreatePopupMenu() : nullptr;
  Builder b{record, design(d) ? popup : menu};
  b.entry(OLES_PASTE, "&Einf\xFCgen", OLEV_PASTE, OLEV_ITEMPICTURE, !pastable(o, 0));
  b.entry(OLES_PASTELINK, "&Verbindung einf\xFCgen", OLEV_PASTELINK, OLEV_ITEMPICTURE, !pastable(o, 1));
  b.entry(OLES_INSERT, "Objekt e&inf\xFCgen...", OLEV_INSERT, OLEV_ITEMPICTURE, false);
  SITECRVNFORM *s = FormOLE_getSite(o);
  if (s) addVerbEntries(o, s, b);
  if (s && SITECRVNFORM::ISLINKEDOBJECT(s)) {
    if (b.menu) AppendMenu(b.menu, MF_SEPARATOR, 0, nullptr);
    b.entry(OLES_UPDATE, "&Jetzt aktualisieren", OLEV_UPDATE, OLEV_UPDATEPICTURE, false);
  } else if (popup) {
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  }
  if (!popup) return;
  char title[kDefineTitleMax + 1];
  if (FMloadString(OLES_DEFINE, title, sizeof title) <= 0)
    std::snprintf(title, sizeof title, "OLE-Objekt definieren");
  if (menu)
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
  else
    DestroyMenu(popup);
}
