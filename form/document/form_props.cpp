// Form's property table and its get and set slots (14, 15). Four entries
// are plain words that the object system reads and writes by offset; the
// others are computed here. Refusals: 0x843F not settable, 0x8440 not
// readable, 0x8441 not valid for this document, 0x8442 invalid value,
// 0x8443 no access (for example a reports-only property on a form).
//
// Values: a word property takes a uint16_t; record counts and numbers,
// margins and the like an int32_t; pairs (226 page size, 231 grid steps)
// two int32_t; texts (134, 197) a char buffer of 256 bytes to read into and
// a zero-ended text to set.
#include "cvwform.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmrecord.h"

#include <srv.h>
#include <windows.h>

#include <cstddef>
#include <cstring>

namespace {

// Value descriptor of property 189: word 700, a routine answering 0, word
// 10 and word 0xFFFF.
struct DialogDescriptor {
  uint16_t w700;
  int (*check)(void);
  uint16_t w10;
  uint16_t wFFFF;
};
int answersZero() { return 0; }
const DialogDescriptor kDialogDesc = {700, answersZero, 10, 0xFFFF};

// Bits of a table link that the document's properties show.
constexpr uint16_t kShowReadOnly = 0x0006; // display flags bits 1 and 2 (82)
constexpr uint16_t kFlags808 = 0x0808;     // both set (151); 151 sets 0x0800
constexpr uint16_t kFlag800 = 0x0800;
constexpr uint16_t kFlagBit3 = 0x0008;  // 163
constexpr uint16_t kNoRefresh = 0x0040; // 214, inverted

constexpr uint16_t off(size_t o) { return static_cast<uint16_t>(o); }

} // namespace

extern const PROPDESC FMformProps[];
const PROPDESC FMformProps[] = {
    {57, off(offsetof(FORMMGR, viewOptions)), nullptr, 0x01, 0x03},
    {58, off(offsetof(FORMMGR, viewOptions)), nullptr, 0x01, 0x03},
    {75, off(offsetof(FORMMGR, docFlags)), nullptr, 0x01, 0x03},
    {258, off(offsetof(FORMMGR, options)), nullptr, 0x01, 0x03},
    {82, 0, nullptr, 0x01, 0x01},
    {106, 0, nullptr, 0x01, 0x03},
    {134, 0, nullptr, 0x07, 0x01},
    {139, 0, nullptr, 0x01, 0x03},
    {145, 0, nullptr, 0x01, 0x01},
    {146, 0, nullptr, 0x03, 0x01},
    {147, 0, nullptr, 0x03, 0x01},
    {151, 0, nullptr, 0x01, 0x03},
    {163, 0, nullptr, 0x01, 0x01},
    {166, 0, nullptr, 0x01, 0x01},
    {167, 0, nullptr, 0x01, 0x01},
    {209, 0, nullptr, 0x01, 0x01},
    {175, 0, nullptr, 0x03, 0x01},
    {179, 0, nullptr, 0x01, 0x01},
    {180, 0, nullptr, 0x01, 0x01},
    {186, 0, nullptr, 0x01, 0x01},
    {189, 0, &kDialogDesc, 0x23, 0x03},
    {190, 0, nullptr, 0x01, 0x03},
    {191, 0, nullptr, 0x01, 0x03},
    {195, 0, nullptr, 0x01, 0x03},
    {196, 0, nullptr, 0x01, 0x03},
    {192, 0, nullptr, 0x01, 0x03},
    {193, 0, nullptr, 0x01, 0x03},
    {194, 0, nullptr, 0x01, 0x03},
    {197, 0, nullptr, 0x07, 0x03},
    {204, 0, nullptr, 0x01, 0x03},
    {207, 0, nullptr, 0x01, 0x03},
    {208, 0, nullptr, 0x01, 0x01},
    {212, 0, nullptr, 0x01, 0x03},
    {214, 0, nullptr, 0x01, 0x03},
    {216, 0, nullptr, 0x01, 0x03},
    {218, 0, nullptr, 0x01, 0x03},
    {222, 0, nullptr, 0x03, 0x03},
    {223, 0, nullptr, 0x03, 0x03},
    {224, 0, nullptr, 0x03, 0x03},
    {225, 0, nullptr, 0x03, 0x03},
    {226, 0, nullptr, 0x04, 0x03},
    {228, 0, nullptr, 0x00, 0x03},
    {229, 0, nullptr, 0x01, 0x03},
    {230, 0, nullptr, 0x01, 0x03},
    {231, 0, nullptr, 0x04, 0x03},
    {232, 0, nullptr, 0x01, 0x03},
    {233, 0, nullptr, 0x01, 0x03},
    {246, 0, nullptr, 0x00, 0x03},
    {254, 0, nullptr, 0x01, 0x03},
};
extern const uint16_t FMformPropCount;
const uint16_t FMformPropCount = sizeof(FMformProps) / sizeof(FMformProps[0]);

namespace {

bool isReport(const FORMMGR *d) {
  return (d->docFlags & DF_REPORT) || Rs2IsKindOf(d->head.cls, &ReportClass);
}
bool isDesign(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }
bool optionCond(const FORMMGR *d) { return d->docFlags & DF_DIALOGFORM; }

uint16_t bit(uint16_t word, uint16_t mask) { return (word & mask) ? 1 : 0; }

void putWord(void *value, uint16_t v) { *static_cast<uint16_t *>(value) = v; }
void putLong(void *value, int32_t v) { std::memcpy(value, &v, 4); }
uint16_t getWord(const void *value) { return *static_cast<const uint16_t *>(value); }
int32_t getLong(const void *value) {
  int32_t v;
  std::memcpy(&v, value, 4);
  return v;
}

bool setBit(uint16_t &word, uint16_t mask, bool on) {
  uint16_t old = word;
  word = on ? (word | mask) : (word & ~mask);
  return old != word;
}

void applyExtent(FORMMGR *d) {
  if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, nullptr, nullptr, 0);
}

void repaint(FORMMGR *d) {
  if (auto inval = Rs2Slot<RS2_INVALIDATE>(d->head.cls, FO_invalidate)) inval(d, nullptr);
}

uint16_t layoutMode(uint16_t flags) {
  uint16_t bits = flags & DF_LAYOUTMODE;
  if (bits & 0x0010) return 0;
  if (bits & 0x0080) return 1;
  if (bits & 0x0020) return 2;
  if ((bits & 0x0140) == 0x0140) return 4;
  if (bits & 0x0040) return 3;
  return 0;
}

bool isReportOnly(uint16_t prop) { return prop == 218 || (prop >= 222 && prop <= 226) || prop == 228; }

} // namespace

uint16_t FMformGetProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  FORMMGR *d = FMdoc(self);
  if (prop == 32) return FMERR_NOTSETTABLE;
  if (prop == 232) return FMERR_NOTREADABLE;
  if (isReportOnly(prop) && !isReport(d)) return FMERR_BADPROPERTY;
  if (prop == 246 && isReport(d)) return FMERR_BADPROPERTY;
  if (!value) return FMERR_NOTREADABLE;
  TABLELINK *active = FMactiveTable(d);
  const uint16_t ro0 = d->reportOptions[0], ro1 = d->reportOptions[1];
  const bool cond = optionCond(d);
  switch (prop) {
  case 82: putWord(value, (FMtableDisplayFlags(active) & kShowReadOnly) ? 1 : 0); return 0;
  case 106: putWord(value, bit(d->viewFlags[0], VF_SHOWGRID)); return 0;
  case 134: {
    const char *name = FMmasterTableName(d);
    std::strncpy(static_cast<char *>(value), name ? name : "", 255);
    static_cast<char *>(value)[255] = 0;
    return 0;
  }
  case 139: putWord(value, bit(d->docFlags, DF_SIZETOCONTENT)); return 0;
  case 145: putWord(value, bit(d->runFlags, RF_EDITMODE)); return 0;
  case 146: putLong(value, FMNUMBERRECORDS(active)); return 0;
  case 147: putLong(value, FMSEQNO(active)); return 0;
  case 175: putLong(value, FMRECNO(active)); return 0;
  case 151: putWord(value, (FMtableFlags(active) & kFlags808) == kFlags808); return 0;
  case 163: putWord(value, bit(FMtableFlags(active), kFlagBit3)); return 0;
  case 166: putWord(value, bit(d->runFlags, RF_FIELDVIEW)); return 0;
  case 167: putWord(value, bit(d->runFlags, RF_MEMOVIEW)); return 0;
  case 209: putWord(value, bit(d->runFlags, RF_PERSISTENTVIEW)); return 0;
  case 179: putWord(value, d->activeObject ? bit(Rs2Head(d->activeObject)->objFlags, 0x0400) : 0); return 0;
  case 180: putWord(value, FManyLinkInserting(active) ? 1 : 0); return 0;
  case 186: putWord(value, FMRECDELETED(active) ? 1 : 0); return 0;
  case 189: putWord(value, bit(d->docFlags, DF_DIALOGFORM)); return 0;
  case 190: putWord(value, cond ? bit(ro1, 0x0002) : 0); return 0;
  case 191: putWord(value, cond ? bit(ro1, 0x0001) : 0); return 0;
  case 195: putWord(value, cond ? bit(ro1, 0x0008) : 0); return 0;
  case 196: putWord(value, cond ? bit(ro1, 0x0004) : 0); return 0;
  case 192: putWord(value, cond && (ro1 & 0x00C0) == 0x0080); return 0;
  case 193: putWord(value, cond && (ro1 & 0x00C0) == 0x00C0); return 0;
  case 194: putWord(value, cond ? bit(ro0, 0x0080) : 0); return 0;
  case 197: {
    char *buf = static_cast<char *>(value);
    buf[0] = 0;
    // The frame's title; a document not yet shown in a frame has its caption.
    if (d->frameWindow && IsWindow(reinterpret_cast<HWND>(d->frameWindow)))
      GetWindowText(reinterpret_cast<HWND>(d->frameWindow), buf, 256);
    else if (d->caption)
      std::strncpy(buf, d->caption, 255), buf[255] = 0;
    return 0;
  }
  case 204: putWord(value, cond ? bit(ro0, 0x0002) : 0); return 0;
  case 207: putWord(value, cond ? !(d->docFlags & DF_NOT207) : 1); return 0;
  case 208: putWord(value, bit(FMtableOptionByte(d->dataModel), 0x0002)); return 0;
  case 212: putWord(value, !(d->docFlags & DF_NOT212)); return 0;
  case 214: putWord(value, !(FMtableFlags(active) & kNoRefresh)); return 0;
  case 216: putWord(value, bit(d->docFlags2, DF2_CHANGED)); return 0;
  case 218: putWord(value, bit(d->viewFlags[0], VF_PROP218)); return 0;
  case 222: putLong(value, d->marginL); return 0;
  case 223: putLong(value, d->pageW - d->marginR); return 0;
  case 224: putLong(value, d->marginT); return 0;
  case 225: putLong(value, d->pageH - d->marginB); return 0;
  case 226: putLong(value, d->pageW), putLong(static_cast<int32_t *>(value) + 1, d->pageH); return 0;
  case 228: putWord(value, layoutMode(d->docFlags)); return 0;
  case 229: putWord(value, (d->viewFlags[0] & VF_SCREEN) ? 0 : 1); return 0;
  case 230: putWord(value, bit(d->viewFlags[0], VF_PROP230)); return 0;
  case 231:
    putLong(value, d->grid.stepX), putLong(static_cast<int32_t *>(value) + 1, d->grid.stepY);
    return 0;
  case 233: putWord(value, bit(d->viewFlags[0], VF_OUTLINES)); return 0;
  case 246:
    putWord(value, (d->viewFlags[0] & VF_PAGESACROSS) ? 0x4000
                   : (d->viewFlags[0] & VF_PAGESFREE) ? 0x2000
                                                      : 0);
    return 0;
  case 254: putWord(value, bit(d->options, 0x0001)); return 0;
  default: break;
  }
  return Rs2ParentSlot<RS2_GETPROP>(&FormClass, FO_getProperty)(self, prop, w, value);
}

uint16_t FMformSetProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  FORMMGR *d = FMdoc(self);
  switch (prop) {
  case 32:
  case 82:
  case 134:
  case 145:
  case 146:
  case 147:
  case 163:
  case 166:
  case 167:
  case 209:
  case 175:
  case 179:
  case 180:
  case 186:
  case 208: return FMERR_NOTSETTABLE;
  default: break;
  }
  if (prop == 218 && !isReport(d)) return FMERR_BADPROPERTY;
  if (isReportOnly(prop) && !isReport(d)) return FMERR_NOACCESS;
  if (prop == 246 && isReport(d)) return FMERR_BADPROPERTY;
  if (!value) return FMERR_BADVALUE;
  bool changed = false;
  bool dirty = true; // mark the design changed on success
  const uint16_t v =
      (prop == 197 || prop == 226 || prop == 231 || (prop >= 222 && prop <= 225)) ? 0 : getWord(value);
  uint16_t *ro = d->reportOptions;
  switch (prop) {
  case 106:
    changed = setBit(d->viewFlags[0], VF_SHOWGRID, v);
    repaint(d);
    break;
  case 139:
    changed = setBit(d->docFlags, DF_SIZETOCONTENT, v);
    if (v) FMrecomputeWindowStyle(d);
    break;
  case 151: {
    TABLELINK *active = FMactiveTable(d);
    if (!active) return FMERR_NOACCESS;
    uint16_t f = FMtableFlags(active);
    FMsetTableFlags(active, v ? (f | kFlag800) : (f & ~kFlag800));
    dirty = false;
    break;
  }
  case 189: changed = setBit(d->docFlags, DF_DIALOGFORM, v); break;
  case 190: changed = setBit(ro[1], 0x0002, v); break;
  case 191: changed = setBit(ro[1], 0x0001, v); break;
  case 195: changed = setBit(ro[1], 0x0008, v); break;
  case 196: changed = setBit(ro[1], 0x0004, v); break;
  case 192: {
    uint16_t old0 = ro[0], old1 = ro[1];
    ro[1] = static_cast<uint16_t>((ro[1] & ~0x00C0) | (v ? 0x0080 : 0));
    if (v) ro[0] &= ~0x0080;
    changed = old0 != ro[0] || old1 != ro[1];
    break;
  }
  case 193: {
    uint16_t old1 = ro[1];
    ro[1] = static_cast<uint16_t>((ro[1] & ~0x00C0) | (v ? 0x00C0 : 0));
    changed = old1 != ro[1];
    break;
  }
  case 194: {
    uint16_t old0 = ro[0], old1 = ro[1];
    setBit(ro[0], 0x0080, v);
    if (v) ro[1] &= ~0x00C0; // the option excludes the pair of 192
    changed = old0 != ro[0] || old1 != ro[1];
    break;
  }
  case 197: {
    const char *text = static_cast<const char *>(value);
    size_t len = strnlen(text, 127);
    char *copy = static_cast<char *>(SrvAlloc(len + 1));
    if (!copy) return SRVERR_NOMEM;
    std::memcpy(copy, text, len);
    copy[len] = 0;
    changed = !d->caption || std::strcmp(d->caption, copy) != 0;
    SrvFree(d->caption);
    d->caption = copy;
    if (d->frameWindow && IsWindow(reinterpret_cast<HWND>(d->frameWindow)))
      SetWindowText(reinterpret_cast<HWND>(d->frameWindow), copy);
    break;
  }
  case 204: changed = setBit(ro[0], 0x0002, v); break;
  case 207: changed = setBit(d->docFlags, DF_NOT207, v == 0); break;
  case 212:
    changed = setBit(d->docFlags, DF_NOT212, v == 0);
    FMDIRTYDESIGN(d);
    dirty = false;
    if ((d->head.objFlags & OF_INFRAME) && !(d->windowState & WSF_MODAL)) Rs2FrameSyncDocument(d);
    break;
  case 214: {
    TABLELINK *active = FMactiveTable(d);
    if (!active) return FMERR_NOACCESS;
    if (uint16_t e = FMsetTableRefresh(active, v)) return e;
    dirty = false;
    break;
  }
  case 216: {
    bool before = d->docFlags2 & DF2_CHANGED;
    FMSETCHANGED(d, v);
    if (d->companion) FMSETCHANGED(d->companion, v);
    changed = before != bool(d->docFlags2 & DF2_CHANGED);
    dirty = false;
    break;
  }
  case 218: changed = setBit(d->viewFlags[0], VF_PROP218, v); break;
  case 222:
  case 223:
  case 224:
  case 225: {
    int32_t x = getLong(value);
    if (x < 0) return FMERR_BADVALUE;
    int32_t l = d->marginL, r = d->marginR, t = d->marginT, b = d->marginB;
    if (prop == 222) l = x;
    if (prop == 223) r = d->pageW - x;
    if (prop == 224) t = x;
    if (prop == 225) b = d->pageH - x;
    if (int64_t(r) - l <= 360 || int64_t(b) - t <= 360) return FMERR_BADVALUE;
    changed = l != d->marginL || r != d->marginR || t != d->marginT || b != d->marginB;
    d->marginL = l, d->marginR = r, d->marginT = t, d->marginB = b;
    break;
  }
  case 226: {
    int32_t wdt = getLong(value), hgt = getLong(static_cast<int32_t *>(value) + 1);
    if (wdt <= 360 || hgt <= 360) return FMERR_BADVALUE;
    int32_t right = d->pageW - d->marginR, bottom = d->pageH - d->marginB;
    if (int64_t(wdt) - right - d->marginL <= 360 || int64_t(hgt) - bottom - d->marginT <= 360)
      return FMERR_BADVALUE;
    changed = wdt != d->pageW || hgt != d->pageH;
    d->pageW = wdt, d->pageH = hgt;
    d->marginR = wdt - right, d->marginB = hgt - bottom;
    break;
  }
  case 228: {
    if (!isDesign(d)) return FMERR_NOACCESS;
    static const uint16_t kBits[5] = {0x0010, 0x0080, 0x0020, 0x0040, 0x0140};
    if (v > 4) return FMERR_BADVALUE;
    uint16_t modes = RMtreeOpenModes(d->dataModel);
    if (v == 1 && !(modes & 0x0080)) return FMERR_BADVALUE;
    if ((v == 3 || v == 4) && !(modes & 0x0040)) return FMERR_BADVALUE;
    uint16_t old = d->docFlags;
    d->docFlags = static_cast<uint16_t>((d->docFlags & ~DF_LAYOUTMODE) | kBits[v]);
    changed = old != d->docFlags;
    break;
  }
  case 229:
    if (!isDesign(d)) return FMERR_NOACCESS;
    changed = setBit(d->viewFlags[0], VF_SCREEN, v == 0);
    applyExtent(d);
    break;
  case 230: changed = setBit(d->viewFlags[0], VF_PROP230, v); break;
  case 231: {
    int32_t sx = getLong(value), sy = getLong(static_cast<int32_t *>(value) + 1);
    int32_t maxX, maxY;
    if (!Rs2GetScreenDimensions(&maxX, &maxY)) maxX = d->head.width, maxY = d->head.height;
    if (sx <= 1 || sy <= 1 || sx > maxX / 2 || sy > maxY / 2) return FMERR_BADVALUE;
    changed = sx != d->grid.stepX || sy != d->grid.stepY;
    d->grid.stepX = sx, d->grid.stepY = sy;
    if (d->viewFlags[0] & VF_SHOWGRID) repaint(d);
    break;
  }
  case 232: {
    int info = FMgroupInfo(d);
    if (v && info == 1)
      FMgroupSelection(d, 1);
    else if (!v && info == -1)
      FMgroupSelection(d, 0);
    else
      return FMERR_NOACCESS;
    changed = true;
    break;
  }
  case 233:
    changed = setBit(d->viewFlags[0], VF_OUTLINES, v);
    Rs2NotifyHostFlag(d->hostWindow, v ? 1 : 0);
    FMDIRTYDESIGN(d);
    applyExtent(d);
    dirty = false;
    break;
  case 246: {
    uint16_t bits;
    if (v == 0)
      bits = 0;
    else if (v == 0x2000)
      bits = VF_PAGESFREE;
    else if (v == 0x4000)
      bits = VF_PAGESACROSS;
    else
      return FMERR_BADVALUE;
    uint16_t old = d->viewFlags[0];
    d->viewFlags[0] = static_cast<uint16_t>((d->viewFlags[0] & ~(VF_PAGESFREE | VF_PAGESACROSS)) | bits);
    changed = old != d->viewFlags[0];
    FMarrangePages(d);
    break;
  }
  case 254:
    changed = setBit(d->options, 0x0001, v);
    FMDIRTYDESIGN(d);
    dirty = false;
    if ((d->head.objFlags & OF_INFRAME) && !(d->windowState & WSF_MODAL) && (d->options & 0x0001))
      FMsendToFrame(d, 7014, isDesign(d) ? 0 : 1, 0);
    break;
  case 35: {
    uint16_t e = Rs2ParentSlot<RS2_SETPROP>(&FormClass, FO_setProperty)(self, prop, w, value);
    if (e) return e;
    if (d->sessionRecord) {
      d->docFlags2 |= DF2_NEEDSCOMPILE;
      SRVNOTIFYPACKET p{d->head.cls->id, 0, d};
      SrvNotify(d->sessionRecord, 7, &p);
    }
    changed = true;
    break;
  }
  case 57:
  case 58: {
    uint16_t e = Rs2ParentSlot<RS2_SETPROP>(&FormClass, FO_setProperty)(self, prop, w, value);
    if (e) return e;
    Rs2FrameRelayout(d);
    FMZOOM(d, int16_t(d->zoom));
    changed = true;
    break;
  }
  default: return Rs2ParentSlot<RS2_SETPROP>(&FormClass, FO_setProperty)(self, prop, w, value);
  }
  if (dirty && changed) FMDIRTYDESIGN(d);
  return 0;
}
