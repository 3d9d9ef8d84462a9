// Commands on pictures: pasting a Bitmap's picture from a picture file,
// copying or cutting it to one, and the commands of a graphic field on
// its Bitmap value object (clear, cut, copy, paste, to and from files,
// scrolling, the edit highlight).
//
// Errors a user meets are posted to the document's error context in one
// frame: a failed load posts the load's code and then 0x8418 "Fehler beim
// Lesen der Datei." with the file's name. A cut to a file clears the
// picture only after the file was written: a cancelled dialog or a failed
// save keeps it.
#include "bitmap_parts.h"

#include "fieldservices.h"
#include "fmerrors.h"
#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"

#include <rs2errors.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint16_t kFileKind = SRV_FILEDLG_PICTURES;
constexpr uint16_t kOpenOption = 7, kSaveOption = 23;

HWND windowOf(FORMMGR *d) { return d ? reinterpret_cast<HWND>(d->window) : nullptr; }

// The field's value object when it is a Bitmap (made first when missing).
FORMBITMAP *valueBitmap(FORMOBJ *field) {
  if (!field || !FFisField(field)) return nullptr;
  void *v = FFvalueObject(field);
  if (!v) {
    FFopenEditor(field);
    v = FFvalueObject(field);
  }
  return BMisBitmap(v) ? BMbitmap(v) : nullptr;
}

// Posts code and, for a failed load, 0x8418 naming the file, in one frame.
void postFileError(FORMMGR *d, uint16_t code, uint16_t readCode, const std::string &file) {
  SRVERRCTX *ctx = d ? d->sessionRecord : nullptr;
  if (!ctx || !code) return;
  SrvErrorBegin(ctx);
  SrvErrorPost(ctx, code, 1);
  if (readCode) {
    char text[512], read[256] = "Fehler beim Lesen der Datei.";
    FMloadString(FMERR_STRING_BASE + (readCode - FMERR_SHOWN_FIRST), read, sizeof read);
    std::snprintf(text, sizeof text, "%s (%s)", read, file.c_str());
    SrvErrorPostText(ctx, readCode, 1, text);
  }
  SrvErrorEnd(ctx);
}

// The file dialog record with its title (string id) and context.
SRVFILEDIALOG *newFileDialog(FORMMGR *d, uint16_t option, uint16_t titleId, uint32_t context, char *title,
                             int titleSize) {
  SRVFILEDIALOG *r = SrvNewFileDialogRecord(windowOf(d), kFileKind, 1, 0, 0);
  if (!r) return nullptr;
  r->fileTypeWord = option;
  r->name[0] = 0;
  if (FMloadString(titleId, title, titleSize) <= 0) title[0] = 0;
  r->title = title[0] ? title : nullptr;
  r->helpTopic = context;
  return r;
}

// Chooses a picture file and loads it into the picture: the load's code
// (0 also when the dialog was cancelled; *chosen says whether one was).
uint16_t loadChosenFile(FORMMGR *d, SRVBITMAP *picture, bool *chosen) {
  char title[257];
  *chosen = false;
  SRVFILEDIALOG *r = newFileDialog(d, kOpenOption, BMS_PASTEFROMFILE, 105, title, sizeof title);
  if (!r) return SRVERR_NOMEM;
  uint16_t e = 0;
  if (SrvOpenFileDialog(d ? d->sessionRecord : nullptr, r)) {
    *chosen = true;
    char full[SRV_MAXPATH] = {0};
    if (SrvFullPathName(d ? d->sessionRecord : nullptr, r->name, full))
      std::snprintf(full, sizeof full, "%s", r->name);
    e = SrvBitmapLoadFile(picture, full);
    if (e) postFileError(d, e, FMERR_READ, full);
  }
  SrvFreeFileDialogRecord(r);
  return e;
}

// The field may be edited now: 0, else its refusal (already reported).
uint16_t mayEdit(FORMOBJ *field) { return FFCANEDIT(field, 1); }

} // namespace

uint16_t BMpasteFromFile(FORMMGR *document, FORMOBJ *object) {
  if (!BMisBitmap(object)) return FMERR_BADPROPERTY;
  if (uint16_t e = BMmayChange(document, object)) return e;
  FORMBITMAP *b = BMbitmap(object);
  bool chosen = false;
  uint16_t e = loadChosenFile(document, &b->picture, &chosen);
  if (chosen && !e) BMpictureChanged(document, b, object);
  return e;
}

uint16_t BMcopyToFileDialog(FORMMGR *document, FORMOBJ *object, uint16_t cut) {
  if (!BMisBitmap(object)) return FMERR_BADPROPERTY;
  FORMBITMAP *b = BMbitmap(object);
  if (SrvBitmapIsEmpty(&b->picture)) return RS2ERR_EMPTY;
  char title[257];
  SRVFILEDIALOG *r =
      newFileDialog(document, kSaveOption, cut ? BMS_CUTTOFILE : BMS_COPYTOFILE, 63, title, sizeof title);
  if (!r) return SRVERR_NOMEM;
  uint16_t e = 0;
  if (SrvSaveFileDialog(document ? document->sessionRecord : nullptr, r)) {
    char full[SRV_MAXPATH] = {0};
    if (SrvFullPathName(document ? document->sessionRecord : nullptr, r->name, full))
      std::snprintf(full, sizeof full, "%s", r->name);
    e = SrvBitmapSaveFile(&b->picture, full);
    if (e) postFileError(document, e, 0, full);
    // Only a picture written to its file is cut.
    if (!e && cut && !BMmayChange(document, object)) {
      SrvBitmapClear(&b->picture);
      BMpictureChanged(document, b, object);
    }
  }
  SrvFreeFileDialogRecord(r);
  return e;
}

uint16_t BMfieldClear(FORMOBJ *field) {
  if (auto hook = fmhook::BMfieldClear) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  FORMBITMAP *b = valueBitmap(field);
  if (!b) return FMERR_NOCUT;
  if (SrvBitmapIsEmpty(&b->picture)) return RS2ERR_EMPTY;
  SrvBitmapClear(&b->picture);
  BMpictureChanged(FOdocumentOf(field), b, field);
  return 0;
}

uint16_t BMfieldCopy(FORMOBJ *field) {
  if (auto hook = fmhook::BMfieldCopy) return hook(field);
  FORMBITMAP *b = valueBitmap(field);
  if (!b) return FMERR_NOCOPY;
  return SrvBitmapToClipboard(&b->picture, windowOf(FOdocumentOf(field))) ? uint16_t{FMERR_NOCOPY}
                                                                          : uint16_t{0};
}

uint16_t BMfieldCut(FORMOBJ *field) {
  if (auto hook = fmhook::BMfieldCut) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  uint16_t e = BMfieldCopy(field);
  if (e) return e == FMERR_NOCOPY ? uint16_t{FMERR_NOCUT} : e;
  return BMfieldClear(field);
}

uint16_t BMfieldPaste(FORMOBJ *field) {
  if (auto hook = fmhook::BMfieldPaste) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  FORMBITMAP *b = valueBitmap(field);
  if (!b || SrvBitmapFromClipboard(&b->picture, windowOf(FOdocumentOf(field)))) return FMERR_NOPASTE;
  BMpictureChanged(FOdocumentOf(field), b, field);
  return 0;
}

uint16_t BMfieldCopyToFile(FORMOBJ *field, uint16_t cut) {
  if (auto hook = fmhook::BMfieldCopyToFile) return hook(field, cut);
  if (cut)
    if (uint16_t e = mayEdit(field)) return e;
  FORMBITMAP *b = valueBitmap(field);
  if (!b) return FMERR_NOCOPY;
  // The dialog clears a cut picture itself, and only once its file was
  // written: a cancelled dialog answers 0 and keeps the picture.
  uint16_t e = BMcopyToFileDialog(FOdocumentOf(field), &b->obj, cut);
  if (!e && cut && SrvBitmapIsEmpty(&b->picture)) BMupdateArea(FOdocumentOf(field), field);
  return e;
}

uint16_t BMfieldPasteFromFile(FORMOBJ *field) {
  if (auto hook = fmhook::BMfieldPasteFromFile) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  FORMBITMAP *b = valueBitmap(field);
  if (!b) return FMERR_NOPASTE;
  FORMMGR *d = FOdocumentOf(field);
  bool chosen = false;
  uint16_t e = loadChosenFile(d, &b->picture, &chosen);
  if (chosen && !e) BMpictureChanged(d, b, field);
  return e;
}

uint16_t BMfieldScroll(FORMOBJ *field, uint16_t action) {
  if (auto hook = fmhook::BMfieldScroll) return hook(field, action);
  FORMBITMAP *b = field && FFisField(field) && BMisBitmap(FFvalueObject(field))
                      ? BMbitmap(FFvalueObject(field))
                      : nullptr;
  if (!b) return 0;
  // Line scrolls move one device unit, page scrolls the object's size.
  int32_t w = b->obj.head.width, h = b->obj.head.height;
  RS2POINT device{0, 0}, form{0, 0};
  bool byDevice = action >= 2064 && action <= 2067;
  switch (action) {
  case 2064: device.x = -1; break;
  case 2065: device.x = 1; break;
  case 2066: device.y = -1; break;
  case 2067: device.y = 1; break;
  case 2068:
  case 2072: form.x = -w; break;
  case 2069:
  case 2073: form.x = w; break;
  case 2070:
  case 2074: form.y = -h; break;
  case 2071:
  case 2075: form.y = h; break;
  default: return 0;
  }
  FORMMGR *d = FOdocumentOf(field);
  bool edited = b->obj.selFlags & SEL_CURRENT;
  if (edited && d) {
    FMGETDC(d);
    BMmarkEditing(field, 1, 1); // the highlight is inverted away first
  }
  BMscrollBy(b, byDevice ? &device : nullptr, byDevice ? nullptr : &form);
  if (edited && d) {
    if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
    BMmarkEditing(field, 1, 1);
    FMRELEASEDC(d);
  }
  return 0;
}

int BMmarkEditing(FORMOBJ *field, uint16_t on, uint16_t draw) {
  if (auto hook = fmhook::BMmarkEditing) return hook(field, on, draw);
  if (!field || !FFisField(field) || !BMisBitmap(FFvalueObject(field))) return 0;
  return FFmarkValueEditing(field, on, draw);
}
