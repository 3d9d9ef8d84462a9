// The Graph's properties: the ids it answers itself, the binding ids it
// hands to the data definition, and the chart keys it maps onto the chart
// record (graph_keymap.cpp) with the value format of each property id.
//
// A compound property (a text style, a fill, a line, a scale, an axis's
// labels, a series, ...) is a packed little-endian record of its parts;
// the part walk reads or writes each part through the Graph's own slot
// with the path extended by the compound's id. These records are what
// the stored main record and series blocks hold (graph_records.cpp).
//
// Every address in the chart record is checked: an element the engine
// does not know, or an offset whose value would not lie inside the
// element, is an unmapped key. Texts are copied within the element's
// text field and within the caller's buffer (at most 256 bytes).
#include "fmgraph.h"
#include "graph_internal.h"
#include "graph_keymap.h"

#include "fmerrors.h"
#include "fmneighbours.h"

#include <srv.h>
#include <win/le.h>
#include <windows.h>

#include <cmath>
#include <cstring>

namespace {

// Reads and writes the Graph's properties. GRsetProperty and GRgetProperty translate aliases,
// answer the Graph's own ids, pass chart keys on, and leave the rest to the parent. A compound
// chart key goes through walk, which calls these same two functions for its parts until simple
// values remain; those reach GRsetChartProperty or GRgetChartProperty, where the key is mapped to
// an element and the value converted. The selection in curSeries and curPoint is shared state, so
// callers choose the series or point before they use its properties.
struct Part {
  uint16_t id, offset;
};
// The size is that of the packed record and may exceed the end of the last part. It must stay
// within the 32-byte buffers used by setChartKey and GRgetProperty.
struct Compound {
  uint16_t id;
  uint16_t size;
  const Part *parts;
  uint16_t count;
};

constexpr Part kStyle[] = {{41, 0}, {37, 2}};                                   // 6 bytes
constexpr Part kFill[] = {{37, 0}, {38, 4}};                                    // 5 bytes
constexpr Part kLine[] = {{44, 0}, {37, 1}, {40, 5}};                           // 7 bytes
constexpr Part kScale[] = {{111, 0}, {112, 2}, {113, 4}, {114, 12}, {115, 20}}; // 28 bytes
constexpr Part kLabels[] = {{116, 0}, {253, 2}, {3, 4}};                        // 10 bytes
constexpr Part kValueLabels[] = {{121, 0}, {253, 2}, {3, 4}};                   // 10 bytes
// Parts 2 and 3 are compounds themselves: 2 + 4 + 5 + 6 = 17 bytes.
constexpr Part kLegend[] = {{110, 0}, {37, 2}, {2, 6}, {3, 11}};                // 17 bytes
// The angles 108 and 109 have four bytes of room, but walk uses the first two; the others read as
// 0.
constexpr Part kChart[] = {{104, 0}, {105, 2}, {108, 4}, {109, 8}, {133, 12}};  // 14 bytes
constexpr Part kArea[] = {{37, 0}, {2, 4}};                                     // 9 bytes
constexpr Part kSeries[] = {{37, 0}, {2, 4}, {1, 9}, {118, 16}}; // 22 bytes, word 20: the series

// Ids 21 to 24 share one layout. A part whose id is also listed here is walked as a nested record.
constexpr Compound kCompounds[] = {
    {3, 6, kStyle, 2},    {2, 5, kFill, 2},          {1, 7, kLine, 3},     {27, 28, kScale, 5},
    {28, 10, kLabels, 3}, {29, 10, kValueLabels, 3}, {15, 17, kLegend, 4}, {13, 14, kChart, 5},
    {21, 9, kArea, 2},    {22, 9, kArea, 2},         {23, 9, kArea, 2},    {24, 9, kArea, 2},
    {19, 22, kSeries, 4},
};

const Compound *compound(uint16_t id) {
  for (const Compound &c : kCompounds)
    if (c.id == id) return &c;
  return nullptr;
}

// Bytes of a simple property's value.
size_t valueSize(uint16_t id) {
  // The size serves both as the room an element must offer and as the bytes walk copies, so a
  // value that is not two bytes wide has to be listed here.
  switch (id) {
  case 37: return 4;
  case 38:
  case 44: return 1;
  case 113:
  case 114:
  case 115: return 8;
  case 108:
  case 109: return 4;
  default: return 2;
  }
}

// A key holds the id in its low 16 bits and the path in its high 16.
uint16_t idOf(uint32_t key) { return uint16_t(key); }
uint16_t pathOf(uint32_t key) { return uint16_t(key >> 16); }

// A part key: the path extended by the compound's id.
uint32_t partKey(uint32_t key, uint16_t part) {
  // Each level takes five bits, with the innermost compound lowest, and 15 bits keep three levels.
  // Series 19, then fill 2, gives 19 * 32 + 2 = 610 as the path of the fill's parts.
  uint16_t path = uint16_t((pathOf(key) << 5 | idOf(key)) & 0x7FFF);
  return GRkey(path, part);
}

// Lets walk pass over a part that the chart lacks or the Graph refuses, instead of giving up the
// whole record.
bool countsAsSuccess(uint16_t e) { return e == FMERR_NOACCESS || e == FMERR_BADPROPERTY; }

// An information context is enough to ask for the resolution; without one, or with a senseless
// answer, 96 is used.
int screenPpi() {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  int ppi = ic ? GetDeviceCaps(ic, LOGPIXELSY) : 96;
  if (ic) DeleteDC(ic);
  return ppi > 0 ? ppi : 96;
}

// True unless the colour belongs directly to a line (1), a fill (2) or a text style (3). For the
// other colours the word in front is an on/off flag.
bool isDesignFlagOff(uint16_t path) {
  uint16_t inner = path & 0x1F;
  return inner != 1 && inner != 2 && inner != 3;
}

uint16_t getElement(GRAPHOBJ *g, uint32_t key, const GRKEYMAP &m, void *value) {
  uint16_t id = idOf(key);
  // One byte is enough for a text, as the copy is limited by GRelementRoom.
  size_t need = id == GRP_TEXT ? 1 : valueSize(id);
  uint8_t *a = GRelement(g, m, need);
  if (!a) return FMERR_NOACCESS;
  auto *out = static_cast<uint8_t *>(value);
  switch (id) {
  case 37: {
    uint32_t c = CvGetLe32(a);
    uint8_t *before = GRelement(g, GRKEYMAP{m.result, m.kind, m.point, m.offset - 2}, 2);
    // A flag of 0 means no colour of its own, reported as 0xFFFFFFFF whatever colour is stored.
    if (isDesignFlagOff(pathOf(key)) && before && CvGetLe16(before) == 0) c = 0xFFFFFFFFu;
    memcpy(out, &c, 4);
    return 0;
  }
  case 38: {
    // The answer packs the class in the low two bits and the index above them: 158 is class 1,
    // index 2, so 2 * 4 + 1 = 9. Words outside both ranges answer 0.
    uint16_t w = CvGetLe16(a);
    uint8_t cls = 0, index = 0;
    if (w >= 156 && w <= 161) cls = 1, index = uint8_t(w - 156);
    if (w >= 162 && w <= 191) cls = 2, index = uint8_t(w - 162);
    *out = uint8_t(index * 4 + cls);
    return 0;
  }
  case 40: {
    // Stored pixels become twips through a 16.16 factor. At 96 ppi the factor is 4369, so 3 pixels
    // give 196608 / 4369 = 45.
    uint32_t r = uint32_t(screenPpi()) * 65536u / 1440u;
    uint16_t w = uint16_t(uint32_t(CvGetLe16(a)) * 65536u / (r ? r : 1));
    memcpy(out, &w, 2);
    return 0;
  }
  case 44: *out = *a; return 0;
  case 104:
  case 105:
  case 111:
  case 112:
  case 133:
  case 249:
  case 251:
  case 252: {
    uint16_t w = CvGetLe16(a) ? 1 : 0;
    memcpy(out, &w, 2);
    return 0;
  }
  case 116: {
    // Unlike the flags above, a stored value other than 1 reads as off.
    uint16_t w = CvGetLe16(a) == 1 ? 1 : 0;
    memcpy(out, &w, 2);
    return 0;
  }
  case 108:
  case 109: {
    // Reading gives a word of whole degrees, while setElement expects a float; walk bridges the
    // two. The added 0.5 rounds: 0.5236 radians is 30.0, then 30.5, cut to 30.
    float rad = 0;
    memcpy(&rad, a, 4);
    // A stored angle is any 4 bytes: one that is no number, or too large, reads 0.
    double deg = double(rad) * 57.29577951308232 + 0.5;
    // The range is tested before the cast, because converting a number that does not fit an
    // integer is undefined.
    uint16_t w = std::isfinite(deg) && std::fabs(deg) < 65536.0 ? uint16_t(int32_t(deg)) : 0;
    memcpy(out, &w, 2);
    return 0;
  }
  case 113:
  case 114:
  case 115: memcpy(out, a, 8); return 0;
  case 123: {
    uint16_t w = GRgetExplode(g, m, g->curPoint);
    memcpy(out, &w, 2);
    return 0;
  }
  case 250:
    GRcopyText(static_cast<char *>(value), reinterpret_cast<char *>(a), GRelementRoom(g, m, 256));
    return 0;
  // Leaves the caller's value as it was, so GRchartWord answers its starting 0.
  case 254: return 0;
  default: {
    uint16_t w = CvGetLe16(a);
    memcpy(out, &w, 2);
    return 0;
  }
  }
}

// Answers the keys that have no element of their own. 106 and 107 are short forms of properties
// 252 and 251 of the Y axis.
uint16_t getSpecial(GRAPHOBJ *g, uint32_t key, void *value) {
  uint16_t id = idOf(key), label = GRlabelIndex(g, pathOf(key));
  switch (id) {
  case GRP_LABELTEXT: GRcopyText(static_cast<char *>(value), GRlabelText(g, label), 256); return 0;
  case GRP_AUTOLABEL: *static_cast<uint16_t *>(value) = GRlabelCustom(g, label) ? 0 : 1; return 0;
  case 106: return GRgetChartProperty(g, GRkey(GRpath(GRC_YAXIS), 252), value);
  case 107: return GRgetChartProperty(g, GRkey(GRpath(GRC_YAXIS), 251), value);
  default: return 0;
  }
}

uint16_t setSpecial(GRAPHOBJ *g, uint32_t key, void *value) {
  uint16_t id = idOf(key), label = GRlabelIndex(g, pathOf(key));
  switch (id) {
  case GRP_LABELTEXT: {
    // A null text counts as an empty one.
    const char *text = value ? static_cast<const char *>(value) : "";
    bool changed = false;
    if (uint16_t e = GRsetLabelText(g, label, text, &changed)) return e;
    // The custom mark follows a changed text: a label with words becomes custom, an emptied one
    // goes back to automatic.
    if (changed && GRlabelCustom(g, label) != (*text != 0)) GRsetLabelCustom(g, label, *text != 0);
    GRapplyLabel(g, key, label);
    return 0;
  }
  case GRP_AUTOLABEL:
    // The custom mark is the opposite of the property, so a null value or a clear bit 0 makes the
    // label custom.
    GRsetLabelCustom(g, label, !(value && (*static_cast<uint16_t *>(value) & 1)));
    GRapplyLabel(g, key, label);
    return 0;
  case 106: return GRsetChartProperty(g, GRkey(GRpath(GRC_YAXIS), 252), value);
  case 107:
    // Both axes are set, but the answer is that of the Y axis, which is also the one getSpecial
    // reads.
    GRsetChartProperty(g, GRkey(GRpath(GRC_XAXIS), 251), value);
    return GRsetChartProperty(g, GRkey(GRpath(GRC_YAXIS), 251), value);
  default: return 0;
  }
}

// Null reads as 0, and the byte copy allows an unaligned value.
uint16_t word(const void *v) {
  uint16_t w = 0;
  if (v) memcpy(&w, v, 2);
  return w;
}

// Property 112 switched on: automatic scaling when a bound is not above 0.
void scaleCheck(GRAPHOBJ *g, uint32_t key) {
  uint16_t path = pathOf(key);
  // With automatic scaling already on, the bounds do not matter. A bound that cannot be read comes
  // back as 0 and so switches it on too.
  if (GRchartWord(g, GRkey(path, GRP_AUTOSCALE))) return;
  for (uint16_t id : {GRP_SCALEMIN, GRP_SCALEMAX, GRP_SCALESTEP})
    if (GRchartDouble(g, GRkey(path, id)) <= 0) {
      GRsetChartWord(g, GRkey(path, GRP_AUTOSCALE), 1);
      return;
    }
}

uint16_t setBoolean(uint8_t *a, void *value) {
  uint16_t w = word(value);
  // Bit 0 decides: 2 is stored as 0, and that 0 is also written back, so the caller's value must
  // be writable. An odd number is stored as it is and reads as 1.
  if (!(w & 1)) {
    w = 0;
    if (value) memcpy(value, &w, 2);
  }
  CvPutLe16(a, w);
  return 0;
}

uint16_t setElement(GRAPHOBJ *g, uint32_t key, const GRKEYMAP &m, void *value) {
  uint16_t id = idOf(key);
  // Handled before the element lookup; a nonzero value becomes a distance of 40 for the current
  // point.
  if (id == GRP_EXPLODE) return GRsetExplode(g, m, g->curPoint, word(value) ? 40 : 0), uint16_t{0};
  size_t need = id == GRP_TEXT ? 1 : valueSize(id);
  uint8_t *a = GRelement(g, m, need);
  // Setting a missing element passes quietly, whereas getElement answers FMERR_NOACCESS.
  if (!a) return 0;
  switch (id) {
  case 37: {
    uint32_t c = 0;
    if (value) memcpy(&c, value, 4);
    uint8_t *before = GRelement(g, GRKEYMAP{m.result, m.kind, m.point, m.offset - 2}, 2);
    if (isDesignFlagOff(pathOf(key)) && before) {
      // 0xFFFFFFFF clears the flag. Another colour turns it on if it was 0, and a nonzero flag
      // keeps its value.
      if (c == 0xFFFFFFFFu)
        CvPutLe16(before, 0);
      else if (CvGetLe16(before) == 0)
        CvPutLe16(before, 1);
    }
    // The top byte is dropped, so the "no colour" state survives just in the flag before it.
    CvPutLe32(a, c & 0x00FFFFFFu);
    return 0;
  }
  case 38: {
    // On a loaded Graph a stored pattern word of 0 is kept.
    if ((g->graphState & GS_LOADED) && CvGetLe16(a) == 0) return 0;
    uint8_t b = value ? *static_cast<uint8_t *>(value) : 0;
    // The reverse of the packing in getElement: 9 is index 2, class 1, stored as 156 + 2 = 158.
    uint8_t index = b / 4 & 0x3F, cls = b & 3;
    // Class 3 has no stored form; class 1 has six patterns (156-161).
    if (cls == 3 || (cls == 1 && index > 5) || (cls == 0 && index)) return FMERR_BADVALUE;
    CvPutLe16(a, cls == 0 ? 1 : cls == 1 ? uint16_t(156 + index) : index <= 21 ? uint16_t(162 + index) : 1);
    return 0;
  }
  case 40: {
    uint32_t r = uint32_t(screenPpi()) * 65536u / 1440u;
    // Twips to pixels; the added 32768 is half of 65536 and rounds. At 96 ppi, 20 twips give
    // (87380 + 32768) / 65536 = 1.
    CvPutLe16(a, uint16_t((uint32_t(word(value)) * r + 32768u) / 65536u));
    return 0;
  }
  case 44: CvPutLe16(a, value ? *static_cast<uint8_t *>(value) : 0); return 0;
  case 99: {
    uint16_t type = word(value);
    // An unknown type is refused before the Graph or the chart changes.
    if (!(GRtypeFlags(type) & GTF_VALID)) return FMERR_BADVALUE;
    g->graphType = type;
    GRtypeRefresh(g);
    CvPutLe16(a, type);
    return 0;
  }
  case 104:
  case 105:
  case 111:
  case 133:
  case 249:
  case 251:
  case 252: return setBoolean(a, value);
  case 112:
    // Checked first, since bounds at or below zero cannot be used on a logarithmic scale.
    if (word(value) & 1) scaleCheck(g, key);
    return setBoolean(a, value);
  case 116: {
    uint16_t b = word(value) & 1;
    // Property 247 of the same path is kept as the opposite of this one.
    GRsetChartWord(g, GRkey(pathOf(key), 247), uint16_t(1 - b));
    CvPutLe16(a, b);
    return 0;
  }
  case 108:
  case 109: {
    float deg = 0;
    if (value) memcpy(&deg, value, 4);
    float rad = float(deg * 0.017453292519943295);
    memcpy(a, &rad, 4);
    return 0;
  }
  case 113:
  case 114:
  case 115: {
    double v = 0;
    if (value) memcpy(&v, value, 8);
    // The step must be above 0, and so must both bounds on a logarithmic scale. Written as a
    // negation, the test refuses a NaN as well.
    if ((id == GRP_SCALESTEP || GRchartWord(g, GRkey(pathOf(key), GRP_LOGSCALE))) && !(v > 0))
      return FMERR_BADVALUE;
    memcpy(a, &v, 8);
    return 0;
  }
  case 250:
    GRcopyText(reinterpret_cast<char *>(a), value ? static_cast<const char *>(value) : "",
               GRelementRoom(g, m, 256));
    return 0;
  case 41:
  case 85:
  case 86:
  case 87:
  case 110:
  case 118:
  case 119:
  case 120:
  case 121:
  case 122:
  case 143:
  case 158:
  case 248:
  case 253:
  case 254:
  case 255:
  case 42:
  case 43:
  // The ids above are stored as plain words. An id missing from this switch is accepted without
  // being stored, although getElement may still read it.
  case 128: CvPutLe16(a, word(value)); return 0;
  default: return 0;
  }
}

// The part walk of a compound property, into or out of a packed record.
uint16_t walk(GRAPHOBJ *g, uint32_t key, const Compound &c, uint8_t *value, bool set) {
  // Parts are handled in table order, and a real error stops the walk; parts already set stay set.
  for (uint16_t i = 0; i < c.count; ++i) {
    const Part &p = c.parts[i];
    uint32_t k = partKey(key, p.id);
    uint8_t *at = value + p.offset;
    const Compound *sub = compound(p.id);
    uint16_t e = 0;
    if (sub) {
      // The nested call works directly inside the record: a legend's text style fills the six
      // bytes from offset 11.
      e = set ? GRsetProperty(g, idOf(k), pathOf(k), at) : GRgetProperty(g, idOf(k), pathOf(k), at);
    } else if (p.id == 108 || p.id == 109) {
      // Angles are kept as a word of whole degrees in the record.
      if (set) {
        float deg = float(CvGetLe16(at));
        e = GRsetProperty(g, idOf(k), pathOf(k), &deg);
      } else {
        uint16_t w = 0;
        e = GRgetProperty(g, idOf(k), pathOf(k), &w);
        CvPutLe16(at, w);
      }
    } else {
      // Eight bytes hold the widest simple value, a double; copying n bytes leaves the
      // neighbouring parts alone.
      uint8_t buf[8] = {};
      size_t n = valueSize(p.id);
      if (set) {
        memcpy(buf, at, n);
        e = GRsetProperty(g, idOf(k), pathOf(k), buf);
      } else {
        e = GRgetProperty(g, idOf(k), pathOf(k), buf);
        memcpy(at, buf, n);
      }
    }
    if (e && !countsAsSuccess(e)) return e;
  }
  // Word 20 of a series record is filled from the current selection on reading; a write does not
  // look at it.
  if (c.id == 19 && !set) CvPutLe16(value + 20, g->curSeries);
  return 0;
}

// Ids refused for both reading and writing, whatever their path, once the aliases are translated.
bool refused(uint16_t id) {
  switch (id) {
  case 53:
  case 54:
  case 55:
  case 56:
  case 97:
  case 139:
  case 144:
  case 181:
  case 187: return true;
  default: return false;
  }
}

// Aliases 237-241: property 184 of paths 19, 14, 16, 17, 18.
void mapAlias(uint16_t &id, uint16_t &path) {
  static const uint16_t paths[5] = {GRC_SERIES, GRC_TITLE, GRC_XAXIS, GRC_YAXIS, GRC_GRID};
  // Applies at the top level alone: 238 with path 0 becomes property 184 with path 14. Both
  // arguments are changed, so the later tests and the parent see the translated pair.
  if (path == 0 && id >= GRP_ALIASFIRST && id <= GRP_ALIASLAST) {
    path = paths[id - GRP_ALIASFIRST];
    id = GRP_BINDTEXT;
  }
}

void dirty(GRAPHOBJ *g) {
  if (FORMMGR *d = FOdocumentOf(g)) FMDIRTYDESIGN(d);
}

uint16_t setFrame(GRAPHOBJ *g, uint16_t id, void *value) {
  if (!value || !FOsetFrameProperty(g, &g->frame, id, value, FOFRAME_CHECK | FOFRAME_APPLY))
    return FMERR_BADVALUE;
  dirty(g);
  return 0;
}

uint16_t setLook(GRAPHOBJ *g, uint16_t id, void *value) {
  if (!value) return FMERR_BADVALUE;
  // Replaces all four bytes, including the top one that GRP_FRAMEBYTE holds.
  if (id == GRP_COLOUR) memcpy(&g->frameColor, value, 4);
  // Replaces just the top byte: 0x00112233 with 5 becomes 0x05112233.
  if (id == GRP_FRAMEBYTE)
    g->frameColor = (g->frameColor & 0x00FFFFFFu) | uint32_t(*static_cast<uint8_t *>(value)) << 24;
  if (id == GRP_FILL) g->fill = *static_cast<FILLVALUE *>(value);
  dirty(g);
  return 0;
}

uint16_t setCounts(GRAPHOBJ *g, uint16_t id, void *value) {
  uint16_t v = word(value);
  if (!value) return FMERR_BADVALUE;
  // The two counts move together so that minPoints does not exceed windowSize. With 5 and 10,
  // setting the window to 3 lowers the minimum to 3, and setting the minimum to 12 raises the
  // window to 12.
  if (id == GRP_MINPOINTS) {
    if (g->windowSize < v) g->windowSize = v;
    g->minPoints = v;
  } else if (id == GRP_WINDOWSIZE) {
    if (g->minPoints > v) g->minPoints = v;
    g->windowSize = v;
  } else {
    g->maxGroups = v;
  }
  dirty(g);
  return 0;
}

// True for a report document outside design mode, where GRsetProperty refuses to change the table
// or a binding text.
bool reportOutput(const FORMMGR *d) {
  return d && (d->docFlags & DF_REPORT) && !(d->docFlags & DF_DESIGNMODE);
}

uint16_t setChartKey(GRAPHOBJ *g, uint32_t key, void *value) {
  uint16_t r = 0;
  if (const Compound *c = compound(idOf(key)); c && value) {
    // The parts are set from a copy, so a flag rewritten by setBoolean does not alter the caller's
    // record.
    uint8_t buf[32] = {};
    memcpy(buf, value, c->size);
    r = walk(g, key, *c, buf, true);
  } else {
    r = GRsetChartProperty(g, key, value);
  }
  FORMMGR *d = FOdocumentOf(g);
  // The form is not told of a new extent while GS_LOADED is set, as it is from the start of
  // GRloadSlot.
  if (!(g->graphState & GS_LOADED) && !(g->obj.head.stateFlags & 0x0020) && d)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(Rs2Head(d)->cls, SLOT_Form_setExtent)) extent(d, g, nullptr, 1);
  dirty(g);
  return r;
}

} // namespace

uint16_t GRgetChartProperty(GRAPHOBJ *g, uint32_t key, void *value) {
  GRKEYMAP m = GRmapKey(key);
  // An unmapped key is an error when read, but GRsetChartProperty accepts it and does nothing.
  if (m.result == GRMAP_UNMAPPED || m.result == GRMAP_NOACCESS || !value) return FMERR_NOACCESS;
  if (m.result == GRMAP_SPECIAL) return getSpecial(g, key, value);
  return getElement(g, key, m, value);
}

uint16_t GRsetChartProperty(GRAPHOBJ *g, uint32_t key, void *value) {
  GRKEYMAP m = GRmapKey(key);
  if (m.result == GRMAP_NOACCESS) return FMERR_NOACCESS;
  if (m.result == GRMAP_UNMAPPED) return 0;
  // Marked before the value is checked, so a refused value leaves the chart dirty too.
  g->graphState |= GS_CHARTDIRTY;
  if (m.result == GRMAP_SPECIAL) return setSpecial(g, key, value);
  return setElement(g, key, m, value);
}

uint16_t GRchartWord(GRAPHOBJ *g, uint32_t key) {
  // Starts at 0, which is the answer when the property cannot be read. Use it for values of at
  // most two bytes, since the getter writes straight into w.
  uint16_t w = 0;
  GRgetChartProperty(g, key, &w);
  return w;
}

void GRsetChartWord(GRAPHOBJ *g, uint32_t key, uint16_t w) { GRsetChartProperty(g, key, &w); }

double GRchartDouble(GRAPHOBJ *g, uint32_t key) {
  // As with GRchartWord, a failed read gives 0; the key must be that of a value no wider than a
  // double.
  double v = 0;
  GRgetChartProperty(g, key, &v);
  return v;
}

void GRsetChartText(GRAPHOBJ *g, uint32_t key, const char *text) {
  // The cast holds for text keys, whose setters just read the value; setBoolean may write to it.
  GRsetChartProperty(g, key, const_cast<char *>(text ? text : ""));
}

uint16_t GRsetProperty(void *self, uint16_t id, uint16_t path, void *value) {
  GRAPHOBJ *g = GRgraph(self);
  FORMMGR *d = FOdocumentOf(g);
  mapAlias(id, path);
  uint16_t inner = path & 0x1F;
  if (path == 0 && (id == GRP_FRAME || ((id == GRP_PATTERN || id == GRP_LINEWIDTH) && inner == GRP_FRAME)))
    return setFrame(g, id, value);
  // A path below 32 has a single level, so this is the pattern or width of the frame itself and
  // not of something nested deeper.
  if (inner == GRP_FRAME && path < 32 && (id == GRP_PATTERN || id == GRP_LINEWIDTH))
    return setFrame(g, id, value);
  if (refused(id)) return FMERR_BADPROPERTY;
  switch (id) {
  case GRP_MINPOINTS:
  case GRP_WINDOWSIZE:
  case GRP_MAXGROUPS:
    if (path == 0) return setCounts(g, id, value);
    break;
  case GRP_CURSERIES: {
    uint16_t v = word(value);
    // Callers count from 1, the Graph from 0. With four columns, 3 selects index 2, while 0 or 9
    // selects the first.
    g->curSeries = v >= 1 && v <= g->columnCount ? uint16_t(v - 1) : 0;
    dirty(g);
    return 0;
  }
  case GRP_CURPOINT: {
    uint16_t v = word(value);
    // Has no upper limit here; 0 selects the first point.
    g->curPoint = v >= 1 ? uint16_t(v - 1) : 0;
    dirty(g);
    return 0;
  }
  case GRP_DATAKIND: {
    uint16_t v = word(value);
    if (v < GK_TABLE || v > GK_GROUPED) return FMERR_BADVALUE;
    GRchangeDataKind(g, v);
    return 0;
  }
  case GRP_TABLENAME: {
    if (reportOutput(d)) return FMERR_NOACCESS;
    if (uint16_t e = GRbindTable(g, static_cast<const char *>(value))) return e;
    dirty(g);
    return 0;
  }
  case GRP_COLUMNREF: {
    // On a loaded Graph the setting is ignored but reported as done.
    if (g->graphState & GS_LOADED) return 0;
    uint16_t e = GRbindColumn(g, inner, GRP_COLUMNREF, static_cast<const FIELDREF *>(value));
    dirty(g);
    return e;
  }
  case GRP_REMOVECOLUMN:
    if (word(value) && GRgetKind(g) != GK_GROUPED) GRremoveColumn(g);
    dirty(g);
    return 0;
  case GRP_STALE:
    if (word(value))
      g->graphState |= GS_STALE;
    else
      g->graphState &= uint16_t(~GS_STALE);
    return 0;
  case GRP_BINDTEXT: {
    if (reportOutput(d)) return FMERR_NOACCESS;
    uint16_t e = GRbindColumnText(g, inner, static_cast<const char *>(value));
    if (!e) dirty(g);
    return e;
  }
  case GRP_COLOUR:
  case GRP_FRAMEBYTE:
  case GRP_FILL:
    if (path == 0) return setLook(g, id, value);
    break;
  default: break;
  }
  // Reached also by the ids above that broke out because their path was not 0, such as the colour
  // of a chart part.
  uint32_t key = GRkey(path, id);
  if (GRisChartKey(key)) return setChartKey(g, key, value);
  return GRparent<RS2_SETPROP>(FO_setProperty)(self, id, path, value);
}

uint16_t GRgetProperty(void *self, uint16_t id, uint16_t path, void *value) {
  GRAPHOBJ *g = GRgraph(self);
  mapAlias(id, path);
  if (refused(id)) return FMERR_BADPROPERTY;
  if (!value) return FMERR_NOTREADABLE;
  uint16_t *w = static_cast<uint16_t *>(value);
  switch (id) {
  case GRP_CURSERIES: *w = uint16_t(g->curSeries + 1); return 0;
  case GRP_CURPOINT: *w = uint16_t(g->curPoint + 1); return 0;
  case GRP_DATAKIND: *w = g->dataKind & GK_MASK; return 0;
  // Removing a column is an action, so there is no state to read.
  case GRP_REMOVECOLUMN: *w = 0; return 0;
  case GRP_STALE: *w = (g->graphState & GS_STALE) ? 1 : 0; return 0;
  case GRP_TABLENAME: GRtableName(g, static_cast<char *>(value), 256); return 0;
  case GRP_COLUMNREF: {
    // Hands out the address of the Graph's own binding, not a copy, or null if the slot is not
    // found.
    GRSLOT slot{};
    *static_cast<FIELDREF **>(value) =
        GRlookupSlot(g, path & 0x1F, GRP_COLUMNREF, &slot) ? nullptr : slot.ref;
    return 0;
  }
  case GRP_BINDTEXT: {
    GRSLOT slot{};
    auto *text = static_cast<char *>(value);
    *text = 0;
    // The text stays empty unless the binding has both a link and a field.
    if (!GRlookupSlot(g, path & 0x1F, GRP_BINDTEXT, &slot) && slot.ref->link && slot.ref->field)
      FMfieldRefDisplayName(slot.ref, text, 255, 0x476);
    return 0;
  }
  case GRP_MINPOINTS:
  case GRP_WINDOWSIZE:
  case GRP_MAXGROUPS:
    if (path) break;
    *w = id == GRP_MINPOINTS ? g->minPoints : id == GRP_WINDOWSIZE ? g->windowSize : g->maxGroups;
    return 0;
  case GRP_COLOUR:
  case GRP_FRAMEBYTE:
  case GRP_FILL:
  case GRP_FRAME:
    // With a path, these ids mean a part of the chart and are answered further down.
    if (path) break;
    if (id == GRP_COLOUR) memcpy(value, &g->frameColor, 4);
    if (id == GRP_FRAMEBYTE) *static_cast<uint8_t *>(value) = uint8_t(g->frameColor >> 24);
    if (id == GRP_FILL) *static_cast<FILLVALUE *>(value) = g->fill;
    if (id == GRP_FRAME) *static_cast<FRAMEVALUE *>(value) = g->frame;
    return 0;
  default: break;
  }
  uint32_t key = GRkey(path, id);
  if (GRisChartKey(key)) {
    if (const Compound *c = compound(id)) {
      uint8_t buf[32] = {};
      // The record is copied out even after an error; parts the walk did not reach are then 0.
      uint16_t e = walk(g, key, *c, buf, false);
      memcpy(value, buf, c->size);
      return e;
    }
    return GRgetChartProperty(g, key, value);
  }
  return GRparent<RS2_GETPROP>(FO_getProperty)(self, id, path, value);
}
