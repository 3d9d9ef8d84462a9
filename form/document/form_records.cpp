// Serialisers of the document's stored records 14, 15, 46 and 52. The
// writers always write the current layout (class version 25); the readers
// take the class version of the file and apply the upgrades of older ones.
#include "formrecords.h"
#include "lebytes.h"

#include <srv.h>

#include <algorithm>
#include <cstring>

namespace {

using Writer = FmByteWriter;
using Reader = FmByteReader;

// Fields go out one by one, so padding in FMGRID never reaches the record. readGrid must take them
// in the same order and widths.
void writeGrid(Writer &w, const FMGRID &g) {
  w.i32(g.originX), w.i32(g.originY);
  w.u16(g.measure);
  w.u8(g.byte);
  w.u32(g.colour);
  w.i32(g.stepX), w.i32(g.stepY);
  w.u16(g.numerator), w.u16(g.denominator);
}

FMGRID readGrid(Reader &r) {
  FMGRID g{};
  g.originX = r.i32(), g.originY = r.i32();
  g.measure = r.u16();
  g.byte = r.u8();
  g.colour = r.u32();
  g.stepX = r.i32(), g.stepY = r.i32();
  g.numerator = r.u16(), g.denominator = r.u16();
  return g;
}

} // namespace

// The field order is the stored format and has to match FMreadMainRecord. The document word is
// passed in by the caller, and the reader hands it back through FMMAINEXTRA.
std::vector<uint8_t> FMwriteMainRecord(const FORMMGR *d, uint16_t documentWord) {
  Writer w;
  w.u16(d->docFlags);
  w.u16(d->zoom);
  for (int32_t v :
       {d->pageW, d->pageH, d->marginL, d->marginT, d->marginR, d->marginB, d->pageExtra[0], d->pageExtra[1]})
    w.i32(v);
  w.u16(d->orientation);
  writeGrid(w, d->grid);
  for (uint16_t v : d->viewFlags) w.u16(v);
  w.i32(d->printValues[0]);
  w.i32(d->printValues[1]);
  w.i32(d->pageCount);
  w.u16(documentWord);
  w.u16(d->reportOptions[0]);
  w.u16(d->reportOptions[1]);
  return w.take();
}

uint16_t FMreadMainRecord(FORMMGR *d, const uint8_t *data, size_t size, uint16_t version,
                          FMMAINEXTRA *extra) {
  Reader r(data, size);
  FORMMGR t = *d; // filled completely before the document takes it
  // The stored design bit doesn't matter: a document that has been read starts in design mode.
  t.docFlags = r.u16() | DF_DESIGNMODE;
  t.zoom = r.u16();
  t.pageW = r.i32(), t.pageH = r.i32();
  t.marginL = r.i32(), t.marginT = r.i32(), t.marginR = r.i32(), t.marginB = r.i32();
  t.pageExtra[0] = r.i32(), t.pageExtra[1] = r.i32();
  // Margins that leave no room are replaced: the sides get the full page width, the top becomes 0
  // and the bottom lies 720 above the page end. A page height of 15840 gives 15120; one below 720
  // gives 0.
  if (t.marginR <= t.marginL) t.marginR = t.pageW, t.marginL = 0;
  if (t.marginB <= t.marginT) t.marginB = std::max<int32_t>(t.pageH - 720, 0), t.marginT = 0;
  // Older records lack this word, and reading it anyway would shift each later field. The
  // orientation is then derived from the page shape, 2 for a page wider than high.
  if (version >= 18)
    t.orientation = r.u16();
  else
    t.orientation = t.pageW > t.pageH ? 2 : 1;
  t.grid = readGrid(r);
  for (uint16_t &v : t.viewFlags) v = r.u16();
  // The word is read first and then replaced, so that the reader stays in step with the record.
  if (version < 15) t.viewFlags[2] = VF_DEFAULT2;
  // Applies to the old flags 0x2004, which become 0xA004; 0x2006 stays as it is because of bit
  // 0x0002.
  if (version < 24 && !(t.viewFlags[1] & 0x0002) && (t.viewFlags[1] & 0x2004) == 0x2004)
    t.viewFlags[1] |= 0x8000;
  // Stands after the version test so that it overrides both a stored and a derived orientation.
  if (t.viewFlags[0] & VF_SCREEN) t.orientation = 0;
  t.printValues[0] = r.i32(), t.printValues[1] = r.i32();
  t.pageCount = r.i32();
  uint16_t word = r.u16();
  if (version < 16)
    t.reportOptions[0] = t.reportOptions[1] = 0;
  else
    t.reportOptions[0] = r.u16(), t.reportOptions[1] = r.u16();
  if (version < 17) t.docFlags &= ~DF_BIT13;
  if (version < 25) t.printValue = 1;
  // One test covers all the reads above, since up to here only the copy has been filled.
  if (r.failed()) return FMERR_READ;
  *d = t;
  if (extra) extra->documentWord = word;
  return 0;
}

std::vector<uint8_t> FMwriteCaptionRecord(const char *caption) {
  Writer w;
  // The stored length counts the closing zero: "Menu" gives 5, and a null caption gives 1 followed
  // by a lone zero.
  size_t len = caption ? std::min<size_t>(std::strlen(caption), FMCAPTION_MAX) : 0;
  w.u16(static_cast<uint16_t>(len + 1));
  w.bytes(caption ? caption : "", len);
  w.u8(0);
  return w.take();
}

uint16_t FMreadCaptionRecord(const uint8_t *data, size_t size, std::string *out) {
  Reader r(data, size);
  uint16_t n = r.u16();
  // A length of 0 can't come from the writer, which counts the zero. The comparison with the
  // remaining bytes keeps strnlen inside the data.
  if (r.failed() || n == 0 || n > r.remaining()) return FMERR_READ;
  const char *text = reinterpret_cast<const char *>(r.here());
  size_t len = strnlen(text, n); // the zero may be missing: stop at n
  if (out) out->assign(text, std::min<size_t>(len, FMCAPTION_MAX));
  return 0;
}

std::vector<uint8_t> FMwriteDesignRecord(const FORMMGR *d) {
  Writer w;
  w.u16(d->designType);
  w.u16(d->options);
  return w.take();
}

uint16_t FMreadDesignRecord(FORMMGR *d, const uint8_t *data, size_t size) {
  Reader r(data, size);
  uint16_t type = r.u16();
  if (r.failed()) return FMERR_READ;
  d->designType = type;
  // A record of just the type word has no options; bit 0x0001 is then switched on and the other
  // options are kept.
  if (size > 2) {
    uint16_t opts = r.u16();
    if (r.failed()) return FMERR_READ;
    d->options = opts;
  } else {
    d->options |= 0x0001;
  }
  return 0;
}

std::vector<uint8_t> FMwriteSheetRecord(const char *name) {
  Writer w;
  w.bytes(name ? name : "", name ? std::strlen(name) : 0);
  w.u8(0);
  return w.take();
}

uint16_t FMreadSheetRecord(const uint8_t *data, size_t size, std::string *out) {
  if (!data || size == 0) return FMERR_READ;
  const char *text = reinterpret_cast<const char *>(data);
  size_t len = strnlen(text, size);
  // Reaching the full size means there is no closing zero; such a name is refused, and so is an
  // empty one.
  if (len == size || len == 0) return FMERR_READ;
  std::string name(text, len);
  const char *ext = SrvPathExtension(name.c_str());
  if (!ext ||
      !(SrvIsExtensionOfKind(SRVKIND_SCREENSHEET, ext) || SrvIsExtensionOfKind(SRVKIND_PRINTSHEET, ext)))
    return SRVERR_WRONGKIND;
  if (out) *out = name;
  return 0;
}
