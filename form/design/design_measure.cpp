// The default display size of a field's value (FMfieldDisplayWidth): how
// many characters a value of the binding needs, times the average
// character width of the field's font, and one line of that font.
//
// Character counts: unbound 8; an alphanumeric table field its length; a
// summary by its result type (5 and 12: 5, 6 and 13: 10, types up to 4 and
// 10, 11 the width of the type's view format, others 12); other table
// fields their view format's width; calculated values 10; special fields by
// id (dates and times 11, the table name its length, record number and
// count 4, field count and page numbers 5, date and time 23). A special
// field of an id the system does not know (above 8) counts 5, as the
// short numbers do, so every binding has a size. The widths of the view
// formats are those the table browser shows for each engine type.
//
// The font is the document's screen font (the printer's for documents that
// draw for an output device): the system font of the Windows layer, whose
// metrics are the same on every machine of this project.
#include "cvwform.h"
#include "fieldref.h"
#include "fmdesignsvc.h"
#include "tablelink.h"

#include <eng.h>
#include <windows.h>

#include <cstring>

namespace {

enum : uint16_t {
  SPECIAL_DATE = 0,
  SPECIAL_TIME = 1,
  SPECIAL_TABLENAME = 2,
  SPECIAL_RECNO = 3,
  SPECIAL_RECCOUNT = 4,
  SPECIAL_FIELDCOUNT = 5,
  SPECIAL_PAGE = 6,
  SPECIAL_PAGECOUNT = 7,
  SPECIAL_DATETIME = 8,
};

// The width of the view format of an engine type, in characters.
uint16_t formatWidth(uint16_t type, const FLDDESC *desc) {
  switch (type) {
  case ENG_FLD_ZSTRING: return desc ? desc->units1 : 12;
  case ENG_FLD_DATE: return 10;
  case ENG_FLD_TIME: return 8;
  case ENG_FLD_TIMESTAMP: return 19;
  case ENG_FLD_BOOL: return 5;
  case ENG_FLD_INT16:
  case ENG_FLD_UINT16: return 6;
  case ENG_FLD_INT32:
  case ENG_FLD_UINT32: return 11;
  case ENG_FLD_BCD: return desc ? uint16_t(desc->units1 + 2) : 12;
  default: return 12;
  }
}

uint16_t summaryWidth(uint16_t type, const FLDDESC *desc) {
  switch (type) {
  case 5:
  case 12: return 5;
  case 6:
  case 13: return 10;
  case 0:
  case 1:
  case 2:
  case 3:
  case 4:
  case 10:
  case 11: return formatWidth(type, desc);
  default: return 12;
  }
}

uint16_t specialWidth(const FIELDREF *b) {
  switch (b->special) {
  case SPECIAL_DATE:
  case SPECIAL_TIME: return 11;
  case SPECIAL_TABLENAME: {
    char name[256] = "";
    return uint16_t(b->link ? FMlinkDisplayName(b->link, name, sizeof name, 0) : 0);
  }
  case SPECIAL_RECNO:
  case SPECIAL_RECCOUNT: return 4;
  case SPECIAL_DATETIME: return 23;
  default: return 5; // field count, page number and count, and ids the system does not know
  }
}

} // namespace

uint16_t FMfieldDisplayChars(const FIELDREF *b) {
  if (!b) return 8;
  switch (b->kind) {
  case FR_FIELD: {
    const FLDDESC *desc = b->link ? FMFLDDESC(b->link, b->field) : nullptr;
    uint16_t type = desc ? desc->type : b->valueType;
    if (b->summaryOp) return summaryWidth(b->valueType ? b->valueType : type, desc);
    if (type == ENG_FLD_ZSTRING && desc) return desc->units1;
    return formatWidth(type, desc);
  }
  case FR_FORMULA: return 10;
  case FR_SPECIAL: return specialWidth(b);
  default: return 8;
  }
}

void FMfieldDisplayWidth(int32_t size[2], FORMMGR *d, uint16_t fontId, uint32_t, const FIELDREF *binding) {
  size[0] = size[1] = 0;
  uint16_t count = FMfieldDisplayChars(binding);
  (void)fontId; // every font id measures with the layer's system font
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  (void)d;
  if (dx <= 0) dx = 96;
  if (dy <= 0) dy = 96;
  int32_t w = int32_t((int64_t(count) + 2) * tm.tmAveCharWidth * 1440 / dx);
  int32_t h = int32_t((int64_t(tm.tmHeight) * 1440 + dy / 2) / dy);
  if (binding && binding->valueType == ENG_FLD_BLOB && h > 0) {
    w *= 2;
    int32_t line = h;
    h = (w / 2) / line * line;
  }
  size[0] = w, size[1] = h;
}
