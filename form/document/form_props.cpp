// Form's property table and its get and set slots (14, 15). Four entries
// are plain words that the object system reads and writes by offset; the
// others are computed here, each id by its own short handlers in one
// declared table (kProps) that also says how the slots screen it first.
// Refusals: FMERR_NOTSETTABLE, FMERR_NOTREADABLE, FMERR_BADPROPERTY (not
// valid for this document), FMERR_BADVALUE, FMERR_NOACCESS (for example a
// reports-only property on a form).
//
// Values: a word property takes a uint16_t; record counts and numbers,
// margins and the like an int32_t; pairs (FMP_PAGESIZE, FMP_GRIDSTEPS) two
// int32_t; texts (FMP_MASTERTABLE, FMP_CAPTION) a char buffer of 256 bytes
// to read into and a zero-ended text to set.
#include "cvwform.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "fmwindow.h"

#include <srv.h>
#include <windows.h>

#include <cstddef>
#include <cstring>

namespace {

// Value descriptor of FMP_DIALOGFORM: word 700, a routine answering 0, word
// 10 and word 0xFFFF.
struct DialogDescriptor {
  uint16_t w700;
  int (*check)(void);
  uint16_t w10;
  uint16_t wFFFF;
};
int answersZero() { return 0; }
// The FMP_DIALOGFORM row of FMformProps stores the address of this object, so it has to live as
// long as that table.
const DialogDescriptor kDialogDesc = {700, answersZero, 10, 0xFFFF};

// Bits of a table link that the document's properties show.
constexpr uint16_t kShowReadOnly = 0x0006; // display flags bits 1 and 2 (FMP_TABLEREADONLY)
constexpr uint16_t kFlags808 = 0x0808;     // both set (FMP_TABLEFLAG800, whose set changes 0x0800)
constexpr uint16_t kFlag800 = 0x0800;
constexpr uint16_t kFlagBit3 = 0x0008;  // FMP_TABLEFLAG8
constexpr uint16_t kNoRefresh = 0x0040; // FMP_AUTOREFRESH, inverted

// The cast cuts silently: an offset of 0x10000 or more would lose its high bits, so a field named
// in the table must start within the first 64 KB of FORMMGR.
constexpr uint16_t off(size_t o) { return static_cast<uint16_t>(o); }

} // namespace

// A const object at namespace scope is private to its source file by default; declaring it extern
// first lets other files link to the table.
extern const PROPDESC FMformProps[];
// The first four rows name a field, and the two view option rows share one word. Rows with offset
// 0 have no field behind them: each needs an entry in kProps, or both slots would hand the id to
// the base class.
const PROPDESC FMformProps[] = {
    {FMP_VIEWOPT57, off(offsetof(FORMMGR, viewOptions)), nullptr, 0x01, 0x03},
    {FMP_VIEWOPT58, off(offsetof(FORMMGR, viewOptions)), nullptr, 0x01, 0x03},
    {FMP_DOCFLAGS, off(offsetof(FORMMGR, docFlags)), nullptr, 0x01, 0x03},
    {FMP_OPTION258, off(offsetof(FORMMGR, options)), nullptr, 0x01, 0x03},
    {FMP_TABLEREADONLY, 0, nullptr, 0x01, 0x01},
    {FMP_SHOWGRID, 0, nullptr, 0x01, 0x03},
    {FMP_MASTERTABLE, 0, nullptr, 0x07, 0x01},
    {FMP_SIZETOCONTENT, 0, nullptr, 0x01, 0x03},
    {FMP_EDITMODE, 0, nullptr, 0x01, 0x01},
    {FMP_RECORDCOUNT, 0, nullptr, 0x03, 0x01},
    {FMP_SEQNO, 0, nullptr, 0x03, 0x01},
    {FMP_TABLEFLAG800, 0, nullptr, 0x01, 0x03},
    {FMP_TABLEFLAG8, 0, nullptr, 0x01, 0x01},
    {FMP_FIELDVIEW, 0, nullptr, 0x01, 0x01},
    {FMP_MEMOVIEW, 0, nullptr, 0x01, 0x01},
    {FMP_PERSISTENTVIEW, 0, nullptr, 0x01, 0x01},
    {FMP_RECNO, 0, nullptr, 0x03, 0x01},
    {FMP_ACTIVEFLAG400, 0, nullptr, 0x01, 0x01},
    {FMP_INSERTING, 0, nullptr, 0x01, 0x01},
    {FMP_DELETED, 0, nullptr, 0x01, 0x01},
    {FMP_DIALOGFORM, 0, &kDialogDesc, 0x23, 0x03},
    {FMP_DIALOGOPT190, 0, nullptr, 0x01, 0x03},
    {FMP_DIALOGOPT191, 0, nullptr, 0x01, 0x03},
    {FMP_DIALOGOPT195, 0, nullptr, 0x01, 0x03},
    {FMP_DIALOGOPT196, 0, nullptr, 0x01, 0x03},
    {FMP_DIALOGOPT192, 0, nullptr, 0x01, 0x03},
    {FMP_DIALOGOPT193, 0, nullptr, 0x01, 0x03},
    {FMP_DIALOGOPT194, 0, nullptr, 0x01, 0x03},
    {FMP_CAPTION, 0, nullptr, 0x07, 0x03},
    {FMP_DIALOGOPT204, 0, nullptr, 0x01, 0x03},
    {FMP_PROP207, 0, nullptr, 0x01, 0x03},
    {FMP_TABLEOPTION208, 0, nullptr, 0x01, 0x01},
    {FMP_PROP212, 0, nullptr, 0x01, 0x03},
    {FMP_AUTOREFRESH, 0, nullptr, 0x01, 0x03},
    {FMP_CHANGED, 0, nullptr, 0x01, 0x03},
    {FMP_PROP218, 0, nullptr, 0x01, 0x03},
    {FMP_MARGINLEFT, 0, nullptr, 0x03, 0x03},
    {FMP_MARGINRIGHT, 0, nullptr, 0x03, 0x03},
    {FMP_MARGINTOP, 0, nullptr, 0x03, 0x03},
    {FMP_MARGINBOTTOM, 0, nullptr, 0x03, 0x03},
    {FMP_PAGESIZE, 0, nullptr, 0x04, 0x03},
    {FMP_LAYOUTMODE, 0, nullptr, 0x00, 0x03},
    {FMP_PRINTERDOC, 0, nullptr, 0x01, 0x03},
    {FMP_PROP230, 0, nullptr, 0x01, 0x03},
    {FMP_GRIDSTEPS, 0, nullptr, 0x04, 0x03},
    {FMP_GROUP, 0, nullptr, 0x01, 0x03},
    {FMP_OUTLINES, 0, nullptr, 0x01, 0x03},
    {FMP_PAGEARRANGEMENT, 0, nullptr, 0x00, 0x03},
    {FMP_OPTION254, 0, nullptr, 0x01, 0x03},
};
extern const uint16_t FMformPropCount;
const uint16_t FMformPropCount = sizeof(FMformProps) / sizeof(FMformProps[0]);

namespace {

// Either sign is enough. A document of a report class counts as a report even when DF_REPORT is
// clear, so test with this function and not with the flag alone.
bool isReport(const FORMMGR *d) {
  return (d->docFlags & DF_REPORT) || Rs2IsKindOf(d->head.cls, &ReportClass);
}
bool isDesign(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }
// Gates the reads of the dialog options. Their setters do not ask it, so an option stored while
// DF_DIALOGFORM is off reads as 0 and shows its stored value once the flag is on.
bool optionCond(const FORMMGR *d) { return d->docFlags & DF_DIALOGFORM; }

// Brings a masked bit down to 0 or 1: word 0x0186 with mask 0x0080 gives 1, not 0x0080.
uint16_t bit(uint16_t word, uint16_t mask) { return (word & mask) ? 1 : 0; }

// Writes through a uint16_t pointer, so the caller's buffer must be aligned for a word; putLong
// copies bytes and has no such need.
void putWord(void *value, uint16_t v) { *static_cast<uint16_t *>(value) = v; }
void putLong(void *value, int32_t v) { std::memcpy(value, &v, 4); }
// The second number lands four bytes after the first, so the caller's buffer must hold eight
// bytes.
void putPair(void *value, int32_t a, int32_t b) {
  putLong(value, a), putLong(static_cast<int32_t *>(value) + 1, b);
}
uint16_t getWord(const void *value) { return *static_cast<const uint16_t *>(value); }
int32_t getLong(const void *value) {
  int32_t v;
  std::memcpy(&v, value, 4);
  return v;
}
int32_t getSecond(const void *value) { return getLong(static_cast<const int32_t *>(value) + 1); }

// Answers whether the word really changed, which the setters pass on as SetOutcome::changed.
// Switching on mask 0x0004 in 0x0005 answers false, so the design is not marked for a set that
// repeats the present value.
bool setBit(uint16_t &word, uint16_t mask, bool on) {
  uint16_t old = word;
  word = on ? (word | mask) : (word & ~mask);
  return old != word;
}

// Goes through the slot of the document's own class, so a derived class gets its own extent
// routine; a class with an empty slot is left alone.
void applyExtent(FORMMGR *d) {
  if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, nullptr, nullptr, 0);
}

void repaint(FORMMGR *d) {
  if (auto inval = Rs2Slot<RS2_INVALIDATE>(d->head.cls, FO_invalidate)) inval(d, nullptr);
}

// Turns the layout bits into a mode number from 0 to 4. The first matching test wins, and a word
// with none of the known bits counts as mode 0. setLayoutMode holds the reverse mapping.
uint16_t layoutMode(uint16_t flags) {
  uint16_t bits = flags & DF_LAYOUTMODE;
  if (bits & 0x0010) return 0;
  if (bits & 0x0080) return 1;
  if (bits & 0x0020) return 2;
  // Must come before the test of 0x0040 alone: mode 4 carries that bit too, and would otherwise be
  // answered as 3.
  if ((bits & 0x0140) == 0x0140) return 4;
  if (bits & 0x0040) return 3;
  return 0;
}

// A dialog form's option bit of the report options (0 on other documents).
uint16_t dialogBit(const FORMMGR *d, int word, uint16_t mask) {
  return optionCond(d) ? bit(d->reportOptions[word], mask) : 0;
}
// Compares the two bits as one field, so FMP_DIALOGOPT192 and FMP_DIALOGOPT193 can't both read 1.
// With 0x00C0 stored the first reads 0, although its bit 0x0080 is set.
uint16_t dialogPair(const FORMMGR *d, uint16_t bits) {
  return optionCond(d) && (d->reportOptions[1] & 0x00C0) == bits;
}

// ---- reading ------------------------------------------------------------------------------

void getTableReadOnly(FORMMGR *d, void *v) {
  // One of the two bits is enough: display flags 0x0002, 0x0004 and 0x0006 all read as 1.
  putWord(v, (FMtableDisplayFlags(FMactiveTable(d)) & kShowReadOnly) ? 1 : 0);
}
void getShowGrid(FORMMGR *d, void *v) { putWord(v, bit(d->viewFlags[0], VF_SHOWGRID)); }
void getMasterTable(FORMMGR *d, void *v) {
  const char *name = FMmasterTableName(d);
  // A missing name reads as an empty text. strncpy pads with zeros up to its limit, so the
  // caller's buffer needs its full 256 bytes even for a short name.
  std::strncpy(static_cast<char *>(v), name ? name : "", 255);
  static_cast<char *>(v)[255] = 0;
}
void getSizeToContent(FORMMGR *d, void *v) { putWord(v, bit(d->docFlags, DF_SIZETOCONTENT)); }
void getEditMode(FORMMGR *d, void *v) { putWord(v, bit(d->runFlags, RF_EDITMODE)); }
void getRecordCount(FORMMGR *d, void *v) { putLong(v, FMNUMBERRECORDS(FMactiveTable(d))); }
void getSeqNo(FORMMGR *d, void *v) { putLong(v, FMSEQNO(FMactiveTable(d))); }
void getRecNo(FORMMGR *d, void *v) { putLong(v, FMRECNO(FMactiveTable(d))); }
// Needs both bits: flags 0x0800 alone read as 0. Since the set touches only 0x0800, a set to 1
// still reads back as 0 while 0x0008 is clear.
void getTableFlag800(FORMMGR *d, void *v) {
  putWord(v, (FMtableFlags(FMactiveTable(d)) & kFlags808) == kFlags808);
}
void getTableFlag8(FORMMGR *d, void *v) { putWord(v, bit(FMtableFlags(FMactiveTable(d)), kFlagBit3)); }
void getFieldView(FORMMGR *d, void *v) { putWord(v, bit(d->runFlags, RF_FIELDVIEW)); }
void getMemoView(FORMMGR *d, void *v) { putWord(v, bit(d->runFlags, RF_MEMOVIEW)); }
void getPersistentView(FORMMGR *d, void *v) { putWord(v, bit(d->runFlags, RF_PERSISTENTVIEW)); }
// With no active object the answer is 0, not a refusal.
void getActiveFlag400(FORMMGR *d, void *v) {
  putWord(v, d->activeObject ? bit(Rs2Head(d->activeObject)->objFlags, 0x0400) : 0);
}
void getInserting(FORMMGR *d, void *v) { putWord(v, FManyLinkInserting(FMactiveTable(d)) ? 1 : 0); }
void getDeleted(FORMMGR *d, void *v) { putWord(v, FMRECDELETED(FMactiveTable(d)) ? 1 : 0); }
void getDialogForm(FORMMGR *d, void *v) { putWord(v, bit(d->docFlags, DF_DIALOGFORM)); }
void getOpt190(FORMMGR *d, void *v) { putWord(v, dialogBit(d, 1, 0x0002)); }
void getOpt191(FORMMGR *d, void *v) { putWord(v, dialogBit(d, 1, 0x0001)); }
void getOpt192(FORMMGR *d, void *v) { putWord(v, dialogPair(d, 0x0080)); }
void getOpt193(FORMMGR *d, void *v) { putWord(v, dialogPair(d, 0x00C0)); }
void getOpt194(FORMMGR *d, void *v) { putWord(v, dialogBit(d, 0, 0x0080)); }
void getOpt195(FORMMGR *d, void *v) { putWord(v, dialogBit(d, 1, 0x0008)); }
void getOpt196(FORMMGR *d, void *v) { putWord(v, dialogBit(d, 1, 0x0004)); }
void getOpt204(FORMMGR *d, void *v) { putWord(v, dialogBit(d, 0, 0x0002)); }
void getCaption(FORMMGR *d, void *v) {
  char *buf = static_cast<char *>(v);
  // Covers the paths that write nothing, such as a document with neither a frame window nor a
  // caption: the caller then gets an empty text.
  buf[0] = 0;
  // The frame's title; a document not yet shown in a frame has its caption.
  if (d->frameWindow && IsWindow(reinterpret_cast<HWND>(d->frameWindow)))
    GetWindowText(reinterpret_cast<HWND>(d->frameWindow), buf, 256);
  else if (d->caption)
    std::strncpy(buf, d->caption, 255), buf[255] = 0;
}
// The stored bit has the opposite sense. On a document that is not a dialog form the answer is 1,
// whatever the bit holds.
void getProp207(FORMMGR *d, void *v) { putWord(v, optionCond(d) ? !(d->docFlags & DF_NOT207) : 1); }
// Asks the document's data model, unlike the other table properties, which go to the active table.
void getTableOption208(FORMMGR *d, void *v) { putWord(v, bit(FMtableOptionByte(d->dataModel), 0x0002)); }
void getProp212(FORMMGR *d, void *v) { putWord(v, !(d->docFlags & DF_NOT212)); }
void getAutoRefresh(FORMMGR *d, void *v) { putWord(v, !(FMtableFlags(FMactiveTable(d)) & kNoRefresh)); }
void getChanged(FORMMGR *d, void *v) { putWord(v, bit(d->docFlags2, DF2_CHANGED)); }
void getProp218(FORMMGR *d, void *v) { putWord(v, bit(d->viewFlags[0], VF_PROP218)); }
void getMarginLeft(FORMMGR *d, void *v) { putLong(v, d->marginL); }
// marginR is a position measured from the left edge, while the property is the distance from the
// right edge: page width 12240 and marginR 11160 read as 1080. The bottom margin works the same
// way with pageH.
void getMarginRight(FORMMGR *d, void *v) { putLong(v, d->pageW - d->marginR); }
void getMarginTop(FORMMGR *d, void *v) { putLong(v, d->marginT); }
void getMarginBottom(FORMMGR *d, void *v) { putLong(v, d->pageH - d->marginB); }
void getPageSize(FORMMGR *d, void *v) { putPair(v, d->pageW, d->pageH); }
void getLayoutMode(FORMMGR *d, void *v) { putWord(v, layoutMode(d->docFlags)); }
void getPrinterDoc(FORMMGR *d, void *v) { putWord(v, (d->viewFlags[0] & VF_SCREEN) ? 0 : 1); }
void getProp230(FORMMGR *d, void *v) { putWord(v, bit(d->viewFlags[0], VF_PROP230)); }
void getGridSteps(FORMMGR *d, void *v) { putPair(v, d->grid.stepX, d->grid.stepY); }
void getOutlines(FORMMGR *d, void *v) { putWord(v, bit(d->viewFlags[0], VF_OUTLINES)); }
void getPageArrangement(FORMMGR *d, void *v) {
  // The answers are the same values that setPageArrangement accepts. If both flags were set,
  // VF_PAGESACROSS would win.
  putWord(v, (d->viewFlags[0] & VF_PAGESACROSS) ? 0x4000 : (d->viewFlags[0] & VF_PAGESFREE) ? 0x2000 : 0);
}
void getOption254(FORMMGR *d, void *v) { putWord(v, bit(d->options, 0x0001)); }

// ---- setting ------------------------------------------------------------------------------

// A set's arguments: v is the value's word (0 for the ids that read their
// value themselves).
struct SetCall {
  void *self;
  uint16_t prop, w;
  void *value;
  uint16_t v;
};
// What a successful set leaves: changed marks the design changed unless
// the handler did so itself (dirty false).
struct SetOutcome {
  bool changed = false;
  bool dirty = true;
};

// The lookup starts from FormClass and not from the object's own class. For an object of a derived
// class, the latter could lead back to FMformSetProperty and recurse without end.
uint16_t parentSet(const SetCall &c) {
  return Rs2ParentSlot<RS2_SETPROP>(&FormClass, FO_setProperty)(c.self, c.prop, c.w, c.value);
}

// Any value but 0 switches the grid on. The repaint runs even when the bit already had that value;
// only the marking of the design depends on a change.
uint16_t setShowGrid(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->viewFlags[0], VF_SHOWGRID, c.v);
  repaint(d);
  return 0;
}
uint16_t setSizeToContent(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->docFlags, DF_SIZETOCONTENT, c.v);
  if (c.v) FMrecomputeWindowStyle(d);
  return 0;
}
// The flag belongs to the active table and not to the design, so a set leaves the design unmarked;
// without an active table there is nothing to change.
uint16_t setTableFlag800(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  TABLELINK *active = FMactiveTable(d);
  if (!active) return FMERR_NOACCESS;
  uint16_t f = FMtableFlags(active);
  FMsetTableFlags(active, c.v ? (f | kFlag800) : (f & ~kFlag800));
  o.dirty = false;
  return 0;
}
uint16_t setDialogForm(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->docFlags, DF_DIALOGFORM, c.v);
  return 0;
}
// The word index and mask given by each wrapper must equal those in its getter; FMP_DIALOGOPT190,
// for example, uses word 1 and 0x0002 on both sides.
uint16_t setOpt(FORMMGR *d, int word, uint16_t mask, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->reportOptions[word], mask, c.v);
  return 0;
}
uint16_t setOpt190(FORMMGR *d, const SetCall &c, SetOutcome &o) { return setOpt(d, 1, 0x0002, c, o); }
uint16_t setOpt191(FORMMGR *d, const SetCall &c, SetOutcome &o) { return setOpt(d, 1, 0x0001, c, o); }
uint16_t setOpt195(FORMMGR *d, const SetCall &c, SetOutcome &o) { return setOpt(d, 1, 0x0008, c, o); }
uint16_t setOpt196(FORMMGR *d, const SetCall &c, SetOutcome &o) { return setOpt(d, 1, 0x0004, c, o); }
uint16_t setOpt204(FORMMGR *d, const SetCall &c, SetOutcome &o) { return setOpt(d, 0, 0x0002, c, o); }
// Replaces the whole two-bit field: switching on turns 0x00C3 into 0x0083, switching off turns it
// into 0x0003 and so ends FMP_DIALOGOPT193 as well. Switching on also clears the bit of
// FMP_DIALOGOPT194 in word 0, as the two exclude each other.
uint16_t setOpt192(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  uint16_t *ro = d->reportOptions;
  uint16_t old0 = ro[0], old1 = ro[1];
  ro[1] = static_cast<uint16_t>((ro[1] & ~0x00C0) | (c.v ? 0x0080 : 0));
  if (c.v) ro[0] &= ~0x0080;
  o.changed = old0 != ro[0] || old1 != ro[1];
  return 0;
}
// Shares its field with FMP_DIALOGOPT192. Switching off clears both bits, so a stored 0x0080 goes
// too, though this option was already reading 0.
uint16_t setOpt193(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  uint16_t *ro = d->reportOptions;
  uint16_t old1 = ro[1];
  ro[1] = static_cast<uint16_t>((ro[1] & ~0x00C0) | (c.v ? 0x00C0 : 0));
  o.changed = old1 != ro[1];
  return 0;
}
uint16_t setOpt194(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  uint16_t *ro = d->reportOptions;
  uint16_t old0 = ro[0], old1 = ro[1];
  setBit(ro[0], 0x0080, c.v);
  if (c.v) ro[1] &= ~0x00C0; // the option excludes the pair of FMP_DIALOGOPT192
  // The result of setBit is not enough here: with 0x0080 already set in word 0, clearing the pair
  // in word 1 is still a change.
  o.changed = old0 != ro[0] || old1 != ro[1];
  return 0;
}
uint16_t setCaption(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  const char *text = static_cast<const char *>(c.value);
  // Longer texts are cut to 127 characters without an error. strnlen looks no further than that,
  // so a long text is not scanned to its end.
  size_t len = strnlen(text, 127);
  char *copy = static_cast<char *>(SrvAlloc(len + 1));
  if (!copy) return SRVERR_NOMEM;
  std::memcpy(copy, text, len);
  copy[len] = 0;
  // Compared before the old caption is freed. The copy also exists by now, so a failed allocation
  // has left the document untouched and the given text may even be the old caption itself.
  o.changed = !d->caption || std::strcmp(d->caption, copy) != 0;
  SrvFree(d->caption);
  d->caption = copy;
  // getCaption prefers the frame's title to the stored caption, so the title must follow or a
  // later get would answer the old text.
  if (d->frameWindow && IsWindow(reinterpret_cast<HWND>(d->frameWindow)))
    SetWindowText(reinterpret_cast<HWND>(d->frameWindow), copy);
  return 0;
}
// The bit means the opposite of the property, hence the set on 0: value 0 sets DF_NOT207, and a
// dialog form then reads 0.
uint16_t setProp207(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->docFlags, DF_NOT207, c.v == 0);
  return 0;
}
// Marks the design itself, before the frame is synchronised, and then clears dirty so that
// FMformSetProperty doesn't mark it again. The mark is made even when the value stays the same.
uint16_t setProp212(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->docFlags, DF_NOT212, c.v == 0);
  FMDIRTYDESIGN(d);
  o.dirty = false;
  if ((d->head.objFlags & OF_INFRAME) && !(d->windowState & WSF_MODAL)) Rs2FrameSyncDocument(d);
  return 0;
}
// The setting is kept by the active table, so the design is not marked. An error from the table is
// handed to the caller unchanged.
uint16_t setAutoRefresh(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  TABLELINK *active = FMactiveTable(d);
  if (!active) return FMERR_NOACCESS;
  if (uint16_t e = FMsetTableRefresh(active, c.v)) return e;
  o.dirty = false;
  return 0;
}
// A companion document gets the same mark, so that the two agree on whether there are changes.
uint16_t setChanged(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  bool before = d->docFlags2 & DF2_CHANGED;
  FMSETCHANGED(d, c.v);
  if (d->companion) FMSETCHANGED(d->companion, c.v);
  o.changed = before != bool(d->docFlags2 & DF2_CHANGED);
  // Without this, clearing the mark would count as a change, and FMformSetProperty would mark the
  // design changed again right after the clear.
  o.dirty = false;
  return 0;
}
uint16_t setProp218(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->viewFlags[0], VF_PROP218, c.v);
  return 0;
}
// 222-225: one margin, measured as its get answers; the opposite margins
// must stay more than 360 twips apart.
uint16_t setMargin(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  int32_t x = getLong(c.value);
  if (x < 0) return FMERR_BADVALUE;
  // Works on copies of all four edges, so a refused value leaves the document as it was.
  int32_t l = d->marginL, r = d->marginR, t = d->marginT, b = d->marginB;
  if (c.prop == FMP_MARGINLEFT) l = x;
  if (c.prop == FMP_MARGINRIGHT) r = d->pageW - x;
  if (c.prop == FMP_MARGINTOP) t = x;
  if (c.prop == FMP_MARGINBOTTOM) b = d->pageH - x;
  // Subtracts in 64 bits because a huge margin can push the 32-bit difference past its range. With
  // page width 12240 and marginL 1440, a right margin of 10440 leaves exactly 360 and is refused;
  // 10439 leaves 361 and passes. Both directions are checked, whichever margin is set.
  if (int64_t(r) - l <= 360 || int64_t(b) - t <= 360) return FMERR_BADVALUE;
  o.changed = l != d->marginL || r != d->marginR || t != d->marginT || b != d->marginB;
  d->marginL = l, d->marginR = r, d->marginT = t, d->marginB = b;
  return 0;
}
uint16_t setPageSize(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  int32_t wdt = getLong(c.value), hgt = getSecond(c.value);
  if (wdt <= 360 || hgt <= 360) return FMERR_BADVALUE;
  // The right and bottom margins keep their distance from the page edge, so their positions move
  // with the size: width 12240 with marginR 11160 gives 1080, and at a new width of 15840 marginR
  // becomes 14760.
  int32_t right = d->pageW - d->marginR, bottom = d->pageH - d->marginB;
  // Keeps setMargin's rule for the new size. With 1080 on either side a width of 2520 leaves 360
  // and is refused.
  if (int64_t(wdt) - right - d->marginL <= 360 || int64_t(hgt) - bottom - d->marginT <= 360)
    return FMERR_BADVALUE;
  o.changed = wdt != d->pageW || hgt != d->pageH;
  d->pageW = wdt, d->pageH = hgt;
  d->marginR = wdt - right, d->marginB = hgt - bottom;
  return 0;
}
uint16_t setLayoutMode(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  if (!isDesign(d)) return FMERR_NOACCESS;
  // Indexed by the mode number, as the reverse of layoutMode: 3 stores 0x0040 and 4 stores 0x0140.
  // Change the two together, or a mode will not read back as it was set.
  static const uint16_t kBits[5] = {0x0010, 0x0080, 0x0020, 0x0040, 0x0140};
  // Has to stand before kBits is indexed, as the array ends at 4.
  if (c.v > 4) return FMERR_BADVALUE;
  // The data model limits the choice: mode 1 needs 0x0080 among its open modes, modes 3 and 4 need
  // 0x0040, while 0 and 2 are accepted without either.
  uint16_t modes = RMtreeOpenModes(d->dataModel);
  if (c.v == 1 && !(modes & 0x0080)) return FMERR_BADVALUE;
  if ((c.v == 3 || c.v == 4) && !(modes & 0x0040)) return FMERR_BADVALUE;
  uint16_t old = d->docFlags;
  d->docFlags = static_cast<uint16_t>((d->docFlags & ~DF_LAYOUTMODE) | kBits[c.v]);
  o.changed = old != d->docFlags;
  return 0;
}
uint16_t setPrinterDoc(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  if (!isDesign(d)) return FMERR_NOACCESS;
  // The bit is stored before applyExtent, which passes no sizes: the extent routine can learn of
  // the new setting only from the document.
  o.changed = setBit(d->viewFlags[0], VF_SCREEN, c.v == 0);
  applyExtent(d);
  return 0;
}
uint16_t setProp230(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->viewFlags[0], VF_PROP230, c.v);
  return 0;
}
uint16_t setGridSteps(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  int32_t sx = getLong(c.value), sy = getSecond(c.value);
  int32_t maxX, maxY;
  // If the screen gives no dimensions, the document's own size sets the limit.
  if (!Rs2GetScreenDimensions(&maxX, &maxY)) maxX = d->head.width, maxY = d->head.height;
  // A step runs from 2 to half the limit: with maxX 15360 the largest stepX is 7680. One bad step
  // refuses the pair, and neither is stored.
  if (sx <= 1 || sy <= 1 || sx > maxX / 2 || sy > maxY / 2) return FMERR_BADVALUE;
  o.changed = sx != d->grid.stepX || sy != d->grid.stepY;
  d->grid.stepX = sx, d->grid.stepY = sy;
  if (d->viewFlags[0] & VF_SHOWGRID) repaint(d);
  return 0;
}
// Acts as a command and not as a stored value. 1 works only while FMgroupInfo answers 1, and 0
// only while it answers -1; other combinations are refused. A success counts as a change, as there
// is no old value to compare.
uint16_t setGroup(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  int info = FMgroupInfo(d);
  if (c.v && info == 1)
    FMgroupSelection(d, 1);
  else if (!c.v && info == -1)
    FMgroupSelection(d, 0);
  else
    return FMERR_NOACCESS;
  o.changed = true;
  return 0;
}
// Host and extent are updated even for an unchanged value. The design is marked here, ahead of
// applyExtent, so dirty is cleared to avoid a second mark.
uint16_t setOutlines(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->viewFlags[0], VF_OUTLINES, c.v);
  Rs2NotifyHostFlag(d->hostWindow, c.v ? 1 : 0);
  FMDIRTYDESIGN(d);
  applyExtent(d);
  o.dirty = false;
  return 0;
}
uint16_t setPageArrangement(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  uint16_t bits;
  if (c.v == 0)
    bits = 0;
  else if (c.v == 0x2000)
    bits = VF_PAGESFREE;
  else if (c.v == 0x4000)
    bits = VF_PAGESACROSS;
  else
    return FMERR_BADVALUE;
  uint16_t old = d->viewFlags[0];
  // Both flags are cleared first, so at most one arrangement is ever stored.
  d->viewFlags[0] = static_cast<uint16_t>((d->viewFlags[0] & ~(VF_PAGESFREE | VF_PAGESACROSS)) | bits);
  o.changed = old != d->viewFlags[0];
  FMarrangePages(d);
  return 0;
}
uint16_t setOption254(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  o.changed = setBit(d->options, 0x0001, c.v);
  FMDIRTYDESIGN(d);
  o.dirty = false;
  // The frame hears only of switching on, and only if the document sits in it and is not modal.
  // The message carries 0 in design mode and 1 otherwise.
  if ((d->head.objFlags & OF_INFRAME) && !(d->windowState & WSF_MODAL) && (d->options & 0x0001))
    FMsendToFrame(d, 7014, isDesign(d) ? 0 : 1, 0);
  return 0;
}
// 35: the object system stores it; the code then needs compiling and the
// desktop is told.
uint16_t setProp35(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  if (uint16_t e = parentSet(c)) return e;
  // Without a session record the compile flag and the notice are skipped, but the design is still
  // marked. The packet is a local and lives only for the duration of the call.
  if (d->sessionRecord) {
    d->docFlags2 |= DF2_NEEDSCOMPILE;
    SRVNOTIFYPACKET p{d->head.cls->id, 0, d};
    SrvNotify(d->sessionRecord, 7, &p);
  }
  o.changed = true;
  return 0;
}
// 57, 58: the object system stores them; the frame is laid out anew.
uint16_t setViewOption(FORMMGR *d, const SetCall &c, SetOutcome &o) {
  // The base class must store the word first, because the new layout is made from the document; on
  // its error the frame stays as it is. Zoom is then applied again at its present value, read as
  // signed: 0xFFFF goes in as -1.
  if (uint16_t e = parentSet(c)) return e;
  Rs2FrameRelayout(d);
  FMZOOM(d, int16_t(d->zoom));
  o.changed = true;
  return 0;
}

// ---- the ids the slots answer ---------------------------------------------------------------

// How the slots treat an id before its handler runs.
enum Rule : uint8_t {
  R_REFUSED = 0x01,      // both slots answer FMERR_NOTSETTABLE
  R_GETONLY = 0x02,      // a set answers FMERR_NOTSETTABLE
  R_SETONLY = 0x04,      // a get answers FMERR_NOTREADABLE
  R_REPORTONLY = 0x08,   // other documents: a get answers FMERR_BADPROPERTY, a set FMERR_NOACCESS
  R_REPORTSTRICT = 0x10, // other documents: a set also answers FMERR_BADPROPERTY
  R_NOTREPORT = 0x20,    // reports: both slots answer FMERR_BADPROPERTY
  R_RAWVALUE = 0x40,     // the set reads the value itself (texts, 32-bit values, pairs)
};
using Getter = void (*)(FORMMGR *d, void *value);
using Setter = uint16_t (*)(FORMMGR *d, const SetCall &c, SetOutcome &o);
struct FormProp {
  uint16_t id;
  uint8_t rules;
  Getter get; // null: the base class reads it
  Setter set; // null: the base class sets it (unless R_GETONLY)
};

// One row per id, as findProp stops at the first match; an id with no row goes to the base class.
// A setter that uses c.v must not carry R_RAWVALUE, or it would see 0 on each call. R_REPORTSTRICT
// needs R_REPORTONLY beside it, since the get tests only the latter.
const FormProp kProps[] = {
    {FMP_PROP32, R_REFUSED, nullptr, nullptr},
    {FMP_PROP35, 0, nullptr, setProp35},
    {FMP_VIEWOPT57, 0, nullptr, setViewOption},
    {FMP_VIEWOPT58, 0, nullptr, setViewOption},
    {FMP_TABLEREADONLY, R_GETONLY, getTableReadOnly, nullptr},
    {FMP_SHOWGRID, 0, getShowGrid, setShowGrid},
    {FMP_MASTERTABLE, R_GETONLY, getMasterTable, nullptr},
    {FMP_SIZETOCONTENT, 0, getSizeToContent, setSizeToContent},
    {FMP_EDITMODE, R_GETONLY, getEditMode, nullptr},
    {FMP_RECORDCOUNT, R_GETONLY, getRecordCount, nullptr},
    {FMP_SEQNO, R_GETONLY, getSeqNo, nullptr},
    {FMP_TABLEFLAG800, 0, getTableFlag800, setTableFlag800},
    {FMP_TABLEFLAG8, R_GETONLY, getTableFlag8, nullptr},
    {FMP_FIELDVIEW, R_GETONLY, getFieldView, nullptr},
    {FMP_MEMOVIEW, R_GETONLY, getMemoView, nullptr},
    {FMP_RECNO, R_GETONLY, getRecNo, nullptr},
    {FMP_ACTIVEFLAG400, R_GETONLY, getActiveFlag400, nullptr},
    {FMP_INSERTING, R_GETONLY, getInserting, nullptr},
    {FMP_DELETED, R_GETONLY, getDeleted, nullptr},
    {FMP_DIALOGFORM, 0, getDialogForm, setDialogForm},
    {FMP_DIALOGOPT190, 0, getOpt190, setOpt190},
    {FMP_DIALOGOPT191, 0, getOpt191, setOpt191},
    {FMP_DIALOGOPT192, 0, getOpt192, setOpt192},
    {FMP_DIALOGOPT193, 0, getOpt193, setOpt193},
    {FMP_DIALOGOPT194, 0, getOpt194, setOpt194},
    {FMP_DIALOGOPT195, 0, getOpt195, setOpt195},
    {FMP_DIALOGOPT196, 0, getOpt196, setOpt196},
    {FMP_CAPTION, R_RAWVALUE, getCaption, setCaption},
    {FMP_DIALOGOPT204, 0, getOpt204, setOpt204},
    {FMP_PROP207, 0, getProp207, setProp207},
    {FMP_TABLEOPTION208, R_GETONLY, getTableOption208, nullptr},
    {FMP_PERSISTENTVIEW, R_GETONLY, getPersistentView, nullptr},
    {FMP_PROP212, 0, getProp212, setProp212},
    {FMP_AUTOREFRESH, 0, getAutoRefresh, setAutoRefresh},
    {FMP_CHANGED, 0, getChanged, setChanged},
    {FMP_PROP218, R_REPORTONLY | R_REPORTSTRICT, getProp218, setProp218},
    {FMP_MARGINLEFT, R_REPORTONLY | R_RAWVALUE, getMarginLeft, setMargin},
    {FMP_MARGINRIGHT, R_REPORTONLY | R_RAWVALUE, getMarginRight, setMargin},
    {FMP_MARGINTOP, R_REPORTONLY | R_RAWVALUE, getMarginTop, setMargin},
    {FMP_MARGINBOTTOM, R_REPORTONLY | R_RAWVALUE, getMarginBottom, setMargin},
    {FMP_PAGESIZE, R_REPORTONLY | R_RAWVALUE, getPageSize, setPageSize},
    {FMP_LAYOUTMODE, R_REPORTONLY, getLayoutMode, setLayoutMode},
    {FMP_PRINTERDOC, 0, getPrinterDoc, setPrinterDoc},
    {FMP_PROP230, 0, getProp230, setProp230},
    {FMP_GRIDSTEPS, R_RAWVALUE, getGridSteps, setGridSteps},
    {FMP_GROUP, R_SETONLY, nullptr, setGroup},
    {FMP_OUTLINES, 0, getOutlines, setOutlines},
    {FMP_PAGEARRANGEMENT, R_NOTREPORT, getPageArrangement, setPageArrangement},
    {FMP_OPTION254, 0, getOption254, setOption254},
};

const FormProp *findProp(uint16_t id) {
  for (const FormProp &p : kProps)
    if (p.id == id) return &p;
  return nullptr;
}
// Accepts null, so ids without a row pass through the checks. With several rules joined, any one
// of them is enough.
bool has(const FormProp *p, uint8_t rule) { return p && (p->rules & rule); }

} // namespace

uint16_t FMformGetProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  FORMMGR *d = FMdoc(self);
  const FormProp *p = findProp(prop);
  if (has(p, R_REFUSED)) return FMERR_NOTSETTABLE;
  if (has(p, R_SETONLY)) return FMERR_NOTREADABLE;
  if (has(p, R_REPORTONLY) && !isReport(d)) return FMERR_BADPROPERTY;
  if (has(p, R_NOTREPORT) && isReport(d)) return FMERR_BADPROPERTY;
  // Comes after the rules, so a property that doesn't apply is refused with its own code even when
  // no buffer is given. The getters rely on this test and write without checking.
  if (!value) return FMERR_NOTREADABLE;
  if (p && p->get) {
    p->get(d, value);
    return 0;
  }
  return Rs2ParentSlot<RS2_GETPROP>(&FormClass, FO_getProperty)(self, prop, w, value);
}

uint16_t FMformSetProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  FORMMGR *d = FMdoc(self);
  const FormProp *p = findProp(prop);
  if (has(p, R_REFUSED | R_GETONLY)) return FMERR_NOTSETTABLE;
  // Must precede the R_REPORTONLY test: FMP_PROP218 carries both rules and would otherwise be
  // refused with FMERR_NOACCESS.
  if (has(p, R_REPORTSTRICT) && !isReport(d)) return FMERR_BADPROPERTY;
  if (has(p, R_REPORTONLY) && !isReport(d)) return FMERR_NOACCESS;
  if (has(p, R_NOTREPORT) && isReport(d)) return FMERR_BADPROPERTY;
  if (!value) return FMERR_BADVALUE;
  SetCall c{self, prop, w, value, 0};
  // Leaves before the marking below, so for ids without a setter this function does not mark the
  // design.
  if (!p || !p->set) return Rs2ParentSlot<RS2_SETPROP>(&FormClass, FO_setProperty)(self, prop, w, value);
  // Raw values are left alone here because an empty text may be a single byte, and reading a word
  // would run past it.
  if (!has(p, R_RAWVALUE)) c.v = getWord(value);
  SetOutcome o;
  // A refused set returns here, so it never marks the design.
  if (uint16_t e = p->set(d, c, o)) return e;
  if (o.dirty && o.changed) FMDIRTYDESIGN(d);
  return 0;
}
