// Fonts and text: realising a LOGFONT onto an installed font file, text
// metrics, TextOut / ExtTextOut / DrawText and the extent calls.
//
// Face names go through one fixed table first (below), so "Helv", "MS Sans
// Serif", "System", "Arial", "Times New Roman", "Courier New" and the rest
// resolve to the same file on every machine; fontconfig only finds that
// family's file; the raster system fonts are named by their files in the
// Windows-compatible fonts directory. Unknown names fall back by pitch and
// family bits.
//
// Glyphs are drawn by cairo from FreeType faces with antialiasing off,
// full hinting and hinted (whole-pixel) advances, so widths, heights and
// pixels are stable. Every byte of 1252 text maps to its Unicode character
// (symbol fonts use their own code range) and each glyph is placed at an
// integer pen position computed here, which is what GetTextExtent reports.
//
// Sizes: lfHeight < 0 is the em height, > 0 the cell height (ascent +
// descent from the font's Windows metrics), 0 a 16-pixel cell; all in
// logical units, scaled by the DC's mapping.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gdi_internal.h"
#include "win/cp1252.h"

namespace cvgdi {
namespace {

// findFile tells the two kinds of family apart by the .ttf ending. The canonical name is also part
// of realize's cache key, so "Helv" and "MS Sans Serif" share one realised font while "Fixedsys"
// and "Terminal", on the same file, stay apart and answer with their own names.
struct FaceEntry {
  const char *name;      // as callers write it (compared case-blind)
  const char *family;    // fontconfig family of the file, or a file of the
                         // Windows-compatible fonts directory ("*.ttf")
  const char *canonical; // what GetTextFace answers
};

// The raster system fonts come as bitmap-only files with fixed sizes
// (fontconfig's default rules hide bitmap fonts), so they are named by file.
const char kWineFonts[] = "/usr/share/wine/fonts/";

// The fixed face table.
const FaceEntry kFaces[] = {
    {"System", "system.ttf", "System"},
    {"Fixedsys", "fixedsys.ttf", "Fixedsys"},
    {"Terminal", "fixedsys.ttf", "Terminal"},
    {"MS Sans Serif", "ms_sans_serif.ttf", "MS Sans Serif"},
    {"Helv", "ms_sans_serif.ttf", "MS Sans Serif"},
    {"MS Shell Dlg", "ms_sans_serif.ttf", "MS Sans Serif"},
    {"Small Fonts", "small_fonts.ttf", "Small Fonts"},
    {"Courier", "courier.ttf", "Courier"},
    {"Symbol", "Symbol", "Symbol"},
    {"Wingdings", "Wingdings", "Wingdings"},
    {"Marlett", "Marlett", "Marlett"},
    {"Tahoma", "Tahoma", "Tahoma"},
    {"Arial", "Liberation Sans", "Arial"},
    {"Helvetica", "Liberation Sans", "Arial"},
    {"Swiss", "Liberation Sans", "Arial"},
    {"Arial Narrow", "Liberation Sans Narrow", "Arial Narrow"},
    {"Times New Roman", "Liberation Serif", "Times New Roman"},
    {"Times", "Liberation Serif", "Times New Roman"},
    {"Tms Rmn", "Liberation Serif", "Times New Roman"},
    {"Roman", "Liberation Serif", "Times New Roman"},
    {"MS Serif", "Liberation Serif", "Times New Roman"},
    {"Courier New", "Liberation Mono", "Courier New"},
    {"Modern", "Liberation Mono", "Courier New"},
    {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans"},
    {"DejaVu Serif", "DejaVu Serif", "DejaVu Serif"},
    {"DejaVu Sans Mono", "DejaVu Sans Mono", "DejaVu Sans Mono"},
};

// Equal only when both strings end together, so "Arial" does not match "Arial Narrow".
bool sameName(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// A name in the table wins over all other LOGFONT fields. After that the symbol character set
// comes first, then fixed pitch or the modern family, then roman, and anything left becomes sans
// serif.
const FaceEntry &faceFor(const LOGFONT &lf) {
  for (const FaceEntry &e : kFaces)
    if (sameName(e.name, lf.lfFaceName)) return e;
  // Static because the function returns a reference to one of them.
  static const FaceEntry sans{"", "Liberation Sans", "Arial"},
      serif{"", "Liberation Serif", "Times New Roman"}, mono{"", "Liberation Mono", "Courier New"},
      symbol{"", "Symbol", "Symbol"};
  if (lf.lfCharSet == SYMBOL_CHARSET) return symbol;
  // The low two bits of lfPitchAndFamily hold the pitch and the high four the family, so each
  // needs its own mask.
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return mono;
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return serif;
  return sans;
}

// Created on first use and shared by every face that openFace loads.
FT_Library ftLib() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// The two flags describe the file found, not the style asked for. realize compares them with the
// request to decide whether bold or oblique must be synthesized.
struct FileInfo {
  std::string path;
  bool bold = false;   // the file itself is bold
  bool italic = false; // the file itself is italic/oblique
};

// The file of a family in the wanted style, or of its regular style.
FileInfo findFile(const char *family, bool bold, bool italic) {
  static bool init = false;
  if (!init) {
    init = true;
    FcInit();
    std::atexit([] { FcFini(); }); // fontconfig keeps caches until told to drop them
  }
  static std::map<std::string, FileInfo> cache;
  size_t flen = std::strlen(family);
  // A file name skips fontconfig altogether. The length test keeps the pointer arithmetic from
  // stepping in front of a short name.
  if (flen > 4 && std::strcmp(family + flen - 4, ".ttf") == 0) {
    FileInfo w;
    w.path = std::string(kWineFonts) + family;
    // Marking this file as bold makes realize report a bold weight without emboldening its glyphs.
    w.bold = std::strcmp(family, "system.ttf") == 0;
    return w;
  }
  // The style is part of the key, for example "Tahoma|bi" for bold italic and "Tahoma|" for
  // regular.
  std::string key = std::string(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FileInfo out;
  FcPattern *p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions must run before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res;
  FcPattern *m = FcFontMatch(nullptr, p, &res);
  if (m) {
    FcChar8 *file = nullptr;
    FcChar8 *fam = nullptr;
    int weight = 0, slant = 0;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
        sameName(reinterpret_cast<const char *>(fam), family)) {
      // The string belongs to the matched pattern, which is destroyed a few lines below, so it is
      // copied into out.
      out.path = reinterpret_cast<const char *>(file);
      FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(m, FC_SLANT, 0, &slant);
      // A family without a bold or italic file can still match with its regular one. Recording the
      // real style lets realize add what is lacking.
      out.bold = weight >= FC_WEIGHT_DEMIBOLD;
      out.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(m);
  }
  FcPatternDestroy(p);
  // The name test limits the recursion to one level: when DejaVu Sans itself is not found, the
  // path stays empty.
  if (out.path.empty() && !sameName(family, "DejaVu Sans")) out = findFile("DejaVu Sans", bold, italic);
  // The fallback is stored under the name first asked for, so later lookups of that family skip
  // the match.
  cache[key] = out;
  return out;
}

// One FreeType face per file and synthesized style: cairo keeps one font
// face per FreeType face, and a synthesized bold or oblique set on a shared
// one would reach (or miss) every font of that file.
FT_Face openFace(const std::string &path, const std::string &synthesized) {
  // Faces stay open for the life of the process. A file that fails to load is stored as null and
  // not tried again.
  static std::map<std::string, FT_Face> faces;
  std::string key = path + "|" + synthesized;
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face f = nullptr;
  if (FT_New_Face(ftLib(), path.c_str(), 0, &f) != 0) f = nullptr;
  faces[key] = f;
  return f;
}

// Rounds halves upwards for either sign: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut
// towards zero.
int roundi(double v) { return int(std::floor(v + 0.5)); }

} // namespace

// One realised font. Sizes and positions are in device pixels; callers convert to logical units.
// The objects live in realize's cache, and the pointers handed out stay valid because nothing is
// removed from it. When no face could be opened, sf stays null and the metrics keep their
// defaults.
struct FontImpl {
  std::string canonical;
  cairo_scaled_font_t *sf = nullptr;
  FT_Face face = nullptr;
  bool symbol = false;
  // Pixels per em, which differs from the cell height: the cell is ascent plus descent.
  double ppem = 0;
  int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int avgWidth = 0, maxWidth = 0;
  int weight = FW_NORMAL;
  bool italic = false, underline = false, strike = false;
  BYTE pitchFamily = 0, charset = ANSI_CHARSET;
  // Underline position counts downwards from the baseline and strike position upwards; drawGlyphs
  // adds the one and subtracts the other.
  int underlinePos = 1, underlineThick = 1, strikePos = 0;
  // Both tables are indexed by the text byte, so measuring and drawing need no character lookup
  // afterwards.
  int widths[256] = {};
  unsigned long glyphs[256] = {};
};

namespace {

unsigned codepoint(unsigned char c) { return cvcp::Cp1252ToUnicode(c); }

// Turns a LOGFONT into a cached FontImpl: pick the face and file, choose a size, derive the
// metrics, create the cairo font and fill the tables for all 256 bytes. A negative size asks for
// an em height, a positive one for a cell height, and 0 for the 16-pixel default.
FontImpl *realize(const LOGFONT &lf, int cellOrEm /* device pixels, signed like lfHeight */) {
  const FaceEntry &fe = faceFor(lf);
  // Weight is reduced to two steps: FW_SEMIBOLD and above is bold, anything lighter is regular.
  bool wantBold = lf.lfWeight >= FW_SEMIBOLD, wantItalic = lf.lfItalic != 0;
  // The System font is bold by design.
  if (sameName(fe.canonical, "System")) wantBold = false;
  FileInfo fi = findFile(fe.family, wantBold, wantItalic);
  // The key holds the resolved file rather than the requested name. The sign of the size matters:
  // 13 and -13 are different fonts.
  std::string key = fi.path + "|" + std::to_string(cellOrEm) + (wantBold ? "b" : "") +
                    (wantItalic ? "i" : "") + (lf.lfUnderline ? "u" : "") + (lf.lfStrikeOut ? "s" : "") +
                    "|" + fe.canonical;
  static std::map<std::string, std::unique_ptr<FontImpl>> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  auto f = std::make_unique<FontImpl>();
  f->canonical = fe.canonical;
  f->face =
      openFace(fi.path, std::string(wantBold && !fi.bold ? "b" : "") + (wantItalic && !fi.italic ? "i" : ""));
  f->underline = lf.lfUnderline != 0;
  f->strike = lf.lfStrikeOut != 0;
  f->italic = wantItalic || fi.italic;
  f->weight = (wantBold || fi.bold) ? FW_BOLD : FW_NORMAL;
  f->charset = lf.lfCharSet;
  FontImpl *out = f.get();
  // Stored before the face is checked, so a font that cannot be opened is remembered as well. The
  // raw pointer stays good because moving the unique_ptr does not move the object.
  cache[key] = std::move(f);
  if (!out->face) return out;
  FT_Face face = out->face;
  // A Microsoft symbol charmap must be selected explicitly; the flag then changes how the glyph
  // table is filled below.
  for (int i = 0; i < face->num_charmaps; ++i)
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
      FT_Set_Charmap(face, face->charmaps[i]);
      out->symbol = true;
    }
  if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0) {
    // A raster font: the strike whose size is the largest not above the
    // request (else the smallest), drawn at exactly its size.
    int req = cellOrEm == 0 ? 16 : std::abs(cellOrEm), best = -1, smallest = 0;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      const FT_Bitmap_Size &bs = face->available_sizes[i];
      // Strikes are compared by em size for a negative request and by cell height otherwise.
      // FreeType gives y_ppem in 1/64 pixel, hence the division. With strikes 13, 16 and 20 high,
      // a request for 18 takes 16, and a request for 10 falls back to 13.
      int v = cellOrEm < 0 ? int(bs.y_ppem / 64) : bs.height;
      int bv = best < 0 ? 0
                        : (cellOrEm < 0 ? int(face->available_sizes[best].y_ppem / 64)
                                        : face->available_sizes[best].height);
      if (v <= req && (best < 0 || v > bv)) best = i;
      if (bs.height < face->available_sizes[smallest].height) smallest = i;
    }
    if (best < 0) best = smallest;
    FT_Select_Size(face, best);
    out->ppem = face->available_sizes[best].y_ppem / 64.0;
    out->ascent = int(face->size->metrics.ascender / 64);
    // FreeType counts the descender as negative below the baseline; here descent is a positive
    // distance.
    out->descent = int(-face->size->metrics.descender / 64);
    int cell = face->available_sizes[best].height;
    // Ascent and descent must add up to the strike's height, since line spacing and reported
    // extents use their sum.
    if (out->ascent + out->descent != cell && cell > 0) out->descent = cell - out->ascent;
    out->internalLeading = std::max(0, cell - roundi(out->ppem));
    out->underlinePos = 1;
    out->underlineThick = 1;
    out->strikePos = out->ascent / 3;
  }
  // The fallback keeps the divisions below valid for a face that gives no em size, as bitmap-only
  // faces may.
  double upem = face->units_per_EM ? face->units_per_EM : 2048;
  TT_OS2 *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  TT_HoriHeader *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double asc = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  double desc = os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender;
  // With no usable vertical metrics the em is split 80 to 20, which also prevents a division by
  // zero in the ppem formula.
  if (asc + desc <= 0) {
    asc = upem * 0.8;
    desc = upem * 0.2;
  }
  int req = cellOrEm == 0 ? 16 : std::abs(cellOrEm);
  bool raster = !FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0;
  // For a cell height the em size is scaled so that ascent plus descent fill the cell. With 2048
  // units per em, ascent 1854 and descent 434, a cell of 16 gives 16 * 2048 / 2288 = 14.32 ppem,
  // an ascent of 13, a descent of 3 and an internal leading of 2.
  double ppem = raster ? out->ppem : cellOrEm < 0 ? req : req * upem / (asc + desc);
  if (!raster) {
    out->ppem = ppem;
    out->ascent = roundi(asc * ppem / upem);
    out->descent = roundi(desc * ppem / upem);
    if (cellOrEm > 0) out->descent = req - out->ascent; // the cell is exactly as asked
    out->internalLeading = std::max(0, out->ascent + out->descent - roundi(ppem));
    if (hhea) {
      // The Windows cell may already contain part of the line gap. Only what remains after
      // subtracting its excess over the hhea height counts as external leading, and never less
      // than zero.
      double gap = hhea->Line_Gap - ((asc + desc) - (hhea->Ascender - hhea->Descender));
      out->externalLeading = std::max(0, roundi(gap * ppem / upem));
    }
    // FreeType's underline position is negative below the baseline, so it is negated. The minimum
    // of one pixel keeps the line visible and off the baseline at small sizes.
    out->underlinePos = std::max(1, roundi(-face->underline_position * ppem / upem));
    out->underlineThick = std::max(1, roundi(face->underline_thickness * ppem / upem));
    out->strikePos =
        os2 && os2->yStrikeoutPosition ? roundi(os2->yStrikeoutPosition * ppem / upem) : out->ascent / 3;
  }
  // The Windows flag means the reverse of its name: TMPF_FIXED_PITCH is set for variable-pitch
  // fonts.
  BYTE pitch = FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH;
  out->pitchFamily = BYTE(pitch | TMPF_TRUETYPE | (lf.lfPitchAndFamily & 0xF0));

  cairo_font_face_t *cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  // Styles are added only where the file lacks them, and before the scaled font is created from
  // this face.
  if (wantBold && !fi.bold) cairo_ft_font_face_set_synthesize(cf, CAIRO_FT_SYNTHESIZE_BOLD);
  if (wantItalic && !fi.italic) cairo_ft_font_face_set_synthesize(cf, CAIRO_FT_SYNTHESIZE_OBLIQUE);
  cairo_matrix_t fm, ctm;
  // A font matrix of ppem with an identity transform makes one cairo unit one device pixel, so the
  // advances read below are pixel widths.
  cairo_matrix_init_scale(&fm, ppem, ppem);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t *opt = cairo_font_options_create();
  cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
  out->sf = cairo_scaled_font_create(cf, &fm, &ctm, opt);
  cairo_font_options_destroy(opt);
  // The scaled font holds its own reference to the font face, so this one can be dropped.
  cairo_font_face_destroy(cf);

  // Cairo requires the lock while the FreeType face is used directly. It must be released before
  // the extents loop, because cairo's own text calls may not run while the face is locked.
  FT_Face locked = cairo_ft_scaled_font_lock_face(out->sf);
  for (int c = 0; c < 256; ++c) {
    // Symbol fonts usually place their glyphs from 0xF000 upwards, so byte 0x41 is looked up as
    // 0xF041, and then as plain 0x41 if that finds nothing. Other fonts go through the 1252 table.
    unsigned long code = out->symbol ? 0xF000u + unsigned(c) : codepoint(static_cast<unsigned char>(c));
    unsigned long g = locked ? FT_Get_Char_Index(locked, code) : 0;
    if (!g && out->symbol && locked) g = FT_Get_Char_Index(locked, unsigned(c));
    out->glyphs[c] = g;
  }
  if (locked) cairo_ft_scaled_font_unlock_face(out->sf);
  for (int c = 0; c < 256; ++c) {
    cairo_glyph_t gl{out->glyphs[c], 0, 0};
    cairo_text_extents_t ext;
    cairo_scaled_font_glyph_extents(out->sf, &gl, 1, &ext);
    out->widths[c] = roundi(ext.x_advance);
    // Control characters are left out, so that an odd glyph in their place cannot widen the
    // maximum.
    if (c >= 0x20) out->maxWidth = std::max(out->maxWidth, out->widths[c]);
  }
  if (os2 && os2->xAvgCharWidth > 0 && !FT_IS_FIXED_WIDTH(face) && !raster)
    out->avgWidth = roundi(os2->xAvgCharWidth * ppem / upem);
  else
    out->avgWidth = out->widths['x'];
  // Tab widths are multiples of this value, so it must be at least one pixel.
  if (out->avgWidth <= 0) out->avgWidth = std::max(1, roundi(ppem / 2));
  return out;
}

FontImpl *fontOf(DC &dc) {
  GdiObj *o = object(dc.s.font, OBJ_FONT);
  // A DC whose font handle is not valid draws with the stock system font.
  if (!o) o = object(GetStockObject(SYSTEM_FONT), OBJ_FONT);
  const LOGFONT &lf = o->font;
  int h = lf.lfHeight;
  // The sign is kept because it selects em or cell height. A size that scales down to 0 is raised
  // to one pixel, since 0 would ask for the default height. With a scale of 2, -12 becomes -24.
  int dev = h == 0 ? 0 : (h < 0 ? -std::max(1, scaleY(dc, -h)) : std::max(1, scaleY(dc, h)));
  return realize(lf, dev);
}

// Logical length from device pixels along an axis.
int toLogX(const DC &dc, int dev) {
  // MM_TEXT maps one to one, and a zero viewport extent cannot be divided by. The absolute value
  // keeps lengths positive when an axis is flipped. With window extent 1000 and viewport extent
  // 500, 20 pixels are 40 logical units.
  if (dc.s.mapMode == MM_TEXT || dc.s.vExt.cx == 0) return dev;
  return roundi(std::fabs(double(dev) * dc.s.wExt.cx / dc.s.vExt.cx));
}
int toLogY(const DC &dc, int dev) {
  if (dc.s.mapMode == MM_TEXT || dc.s.vExt.cy == 0) return dev;
  return roundi(std::fabs(double(dev) * dc.s.wExt.cy / dc.s.vExt.cy));
}

// Device advances of each character, with character extra, justification
// and a caller's dx array (logical).
std::vector<int> advances(DC &dc, FontImpl *f, const char *s, int n, const int *dx) {
  // Drawing and measuring both take their widths from here, which is what makes a reported extent
  // match the drawn text.
  std::vector<int> adv(size_t(std::max(n, 0)));
  int breaks = 0;
  if (dc.s.breakCount > 0)
    for (int i = 0; i < n; ++i) breaks += static_cast<unsigned char>(s[i]) == ' ';
  int extraLeft = dc.s.breakExtra, breaksLeft = dc.s.breakCount;
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A caller's dx replaces the glyph width completely; character extra and justification are not
    // added to it.
    if (dx) {
      adv[size_t(i)] = scaleX(dc, dx[i]);
      continue;
    }
    int a = f->widths[c] + scaleX(dc, dc.s.charExtra);
    if (c == ' ' && breaksLeft > 0 && breaks > 0) {
      // Each space takes its part of what is left rather than a fixed share, so rounding
      // remainders move to later spaces. In MM_TEXT, 10 extra pixels over 3 breaks are handed out
      // as 3, 3 and 4.
      int share = scaleX(dc, extraLeft) / breaksLeft;
      a += share;
      extraLeft -= toLogX(dc, share);
      --breaksLeft;
    }
    adv[size_t(i)] = a;
  }
  return adv;
}

int sum(const std::vector<int> &v) {
  int s = 0;
  for (int a : v) s += a;
  return s;
}

// Draws glyphs at device pen position (x, baseline y); underline marks
// (for DrawText's prefix) are glyph indexes whose cell gets a line.
void drawGlyphs(DC &dc, Target &t, FontImpl *f, const char *s, int n, const std::vector<int> &adv, int x,
                int baseline, const std::optional<Region> &clipTo, const std::vector<int> &underlined = {}) {
  if (!t.pm || !f->sf || n <= 0) return;
  int width = sum(adv);
  // Slanted or emboldened glyphs can reach beyond their advance width, so the mask gets a margin
  // that grows with the font size, wider on the right.
  RECT box{x - 2 - int(f->ppem / 4), baseline - f->ascent - 2, x + width + 2 + int(f->ppem / 2),
           baseline + f->descent + 2};
  std::vector<cairo_glyph_t> gl;
  int pen = x;
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The pen position comes from the computed advances, not from cairo, so spacing arrays and
    // justification take effect.
    gl.push_back(cairo_glyph_t{f->glyphs[c], double(pen), double(baseline)});
    pen += adv[size_t(i)];
  }
  Mask m = cairoMask(box, [&](cairo_t *cr) {
    cairo_set_scaled_font(cr, f->sf);
    cairo_show_glyphs(cr, gl.data(), int(gl.size()));
  });
  std::vector<RECT> bars; // underline and strike-out, device pixels
  // Sets the pixels in the glyph mask, so lines and letters are painted in one step and one
  // colour, and remembers the rectangle for the print record.
  auto line = [&](int x0, int x1, int y, int thick) {
    bars.push_back(RECT{x0, y, x1, y + thick});
    for (int yy = y; yy < y + thick; ++yy)
      for (int xx = x0; xx < x1; ++xx) m.set(xx, yy);
  };
  if (f->underline) line(x, x + width, baseline + f->underlinePos, f->underlineThick);
  if (f->strike) line(x, x + width, baseline - f->strikePos, f->underlineThick);
  for (int i : underlined) {
    // The cell starts after the advances of all characters before it, so index 2 skips the first
    // two.
    int gx = x;
    for (int k = 0; k < i; ++k) gx += adv[size_t(k)];
    line(gx, gx + adv[size_t(i)], baseline + f->underlinePos, f->underlineThick);
  }
  // A copy, because DrawText passes the same target for each of its lines and the narrower clip
  // must not carry over.
  Target tt = t;
  if (clipTo) tt.vis = tt.vis & *clipTo;
  // A printed page keeps the text for the PDF as well (see PrintText).
  bool keep = printTextWanted(dc, t);
  // Device coordinates plus the target's origin give pixel-map coordinates. Clamping to the map
  // keeps the reads below in bounds.
  RECT pbox{std::max(0, int(box.left) + t.ox), std::max(0, int(box.top) + t.oy),
            std::min(t.pm->w, int(box.right) + t.ox), std::min(t.pm->h, int(box.bottom) + t.oy)};
  // A box wholly outside the map would come out inverted; it is turned into an empty one.
  if (pbox.right < pbox.left) pbox.right = pbox.left;
  if (pbox.bottom < pbox.top) pbox.bottom = pbox.top;
  // Pixels are saved before painting, so that the ones the text really changed can be found
  // afterwards.
  std::vector<uint32_t> before;
  if (keep)
    for (int y = pbox.top; y < pbox.bottom; ++y)
      for (int x = pbox.left; x < pbox.right; ++x) before.push_back(t.pm->at(x, y));
  paintMaskColor(tt, m, colorPixel(dc.s.text, t.mono), R2_COPYPEN);
  printMarkDirty(dc);
  if (!keep) return;
  auto pt = std::make_unique<PrintText>();
  // k runs through the saved pixels, so both loops must visit the box in the same row by row
  // order.
  size_t k = 0;
  for (int y = pbox.top; y < pbox.bottom; ++y)
    for (int x = pbox.left; x < pbox.right; ++x, ++k)
      if (t.pm->at(x, y) != before[k])
        pt->changed.emplace_back(uint32_t(size_t(y) * size_t(t.pm->w) + size_t(x)), before[k]);
  if (pt->changed.empty()) return; // nothing shows (clipped away)
  // The print record takes its own reference to the scaled font.
  pt->font = cairo_scaled_font_reference(f->sf);
  pt->box = pbox;
  // Must be taken after the text is painted, as it covers the finished pixels.
  pt->hashAfter = hashPixels(*t.pm, pbox);
  pt->color = toPixel(resolveColor(dc.s.text));
  for (int i = 0; i < n; ++i) {
    // The record uses pixel-map coordinates throughout: glyphs, clip and lines are all shifted by
    // the target's origin.
    cairo_glyph_t g = gl[size_t(i)];
    g.x += t.ox;
    g.y += t.oy;
    pt->glyphs.push_back(g);
    // Control characters (a NUL counted into the length) are blanks as text.
    char ch = static_cast<unsigned char>(s[i]) < 0x20 ? ' ' : s[i];
    std::string u = cp1252ToUtf8(&ch, 1);
    pt->utf8 += u;
    // Each cluster ties the UTF-8 bytes of one character to one glyph. An accented letter such as
    // e acute takes two bytes and the euro sign three, so byte and glyph counts differ.
    pt->clusters.push_back(cairo_text_cluster_t{int(u.size()), 1});
  }
  Region vis = tt.vis;
  vis.offset(t.ox, t.oy);
  pt->clip = vis.rects();
  for (const RECT &b : bars)
    pt->lines.push_back(RECT{b.left + t.ox, b.top + t.oy, b.right + t.ox, b.bottom + t.oy});
  printRecordText(dc, std::move(pt));
}

void fillBk(DC &dc, Target &t, const RECT &r, const std::optional<Region> &clipTo) {
  if (!t.pm) return;
  BrushSource b;
  // paintMask does nothing for a null brush, which is the default state, so this must be cleared.
  b.null = false;
  b.color = colorPixel(dc.s.bk, t.mono);
  Region area(r);
  if (clipTo) area = area & *clipTo;
  Mask m = Mask::make(r);
  // Only the part inside the clip is set in the mask, so the rest of r stays unpainted.
  for (const RECT &q : area.rects())
    for (int y = q.top; y < q.bottom; ++y)
      for (int x = q.left; x < q.right; ++x) m.set(x, y);
  paintMask(dc, t, m, b, R2_COPYPEN);
}

// The common text output: logical (x, y) with the DC's alignment.
BOOL textOut(DC &dc, int x, int y, UINT options, const RECT *r, const char *s, int n, const int *dx,
             const std::vector<int> &underlined = {}) {
  Target t = targetOf(dc);
  FontImpl *f = fontOf(dc);
  if (n < 0) n = 0;
  std::vector<int> adv = advances(dc, f, s, n, dx);
  int width = sum(adv);
  UINT al = dc.s.align;
  // With TA_UPDATECP the text starts at the current position and the x and y passed in are
  // ignored.
  POINT p = (al & TA_UPDATECP) ? toDevice(dc, dc.s.cur.x, dc.s.cur.y) : toDevice(dc, x, y);
  int left = p.x;
  // TA_CENTER contains the TA_RIGHT bit, so the whole value is compared and centring is tested
  // first. TA_BASELINE contains TA_BOTTOM in the same way.
  if ((al & TA_CENTER) == TA_CENTER)
    left = p.x - width / 2;
  else if (al & TA_RIGHT)
    left = p.x - width;
  int baseline = p.y + f->ascent;
  if ((al & TA_BASELINE) == TA_BASELINE)
    baseline = p.y;
  else if (al & TA_BOTTOM)
    baseline = p.y - f->descent;
  std::optional<Region> clipTo;
  RECT dr{0, 0, 0, 0};
  if (r) {
    dr = toDeviceRect(dc, r->left, r->top, r->right, r->bottom);
    // The rectangle is filled before any text and also when the string is empty, so callers can
    // use it as a plain fill.
    if (options & ETO_OPAQUE) fillBk(dc, t, dr, std::nullopt);
    if (options & ETO_CLIPPED) clipTo = Region(dr);
  }
  if (dc.s.bkMode == OPAQUE && n > 0)
    fillBk(dc, t, RECT{left, baseline - f->ascent, left + width, baseline + f->descent}, clipTo);
  drawGlyphs(dc, t, f, s, n, adv, left, baseline, clipTo, underlined);
  if (al & TA_UPDATECP) {
    // Left-aligned text moves the position to its end, right-aligned text to its start, and
    // centred text leaves it. From 100 with a width of 40 that is 140, 60 and 100. Just the x
    // coordinate is stored.
    int nx = (al & TA_CENTER) == TA_CENTER ? p.x : (al & TA_RIGHT) ? left : left + width;
    POINT lp = toLogical(dc, nx, p.y);
    dc.s.cur.x = lp.x;
  }
  return TRUE;
}

// --- DrawText -------------------------------------------------------------

struct Line {
  // The text has its prefixes already removed, and the indexes below count in this string, not in
  // the caller's.
  std::string text;
  std::vector<int> prefixed; // indexes of characters to underline
};

// Includes the DC's character extra and justification, as drawing does.
int widthOf(DC &dc, FontImpl *f, const std::string &s) {
  return sum(advances(dc, f, s.data(), int(s.size()), nullptr));
}

std::string expandTabs(const std::string &s, DC &dc, FontImpl *f, int tabWidth) {
  std::string out;
  for (char c : s) {
    if (c != '\t') {
      out += c;
      continue;
    }
    int w = widthOf(dc, f, out);
    // A text that ends exactly on a stop moves on to the next one. With stops every 48 pixels, a
    // width of 20 and spaces of 5, six spaces are added and the text ends at 50, just past the
    // stop.
    int next = (w / tabWidth + 1) * tabWidth;
    int space = std::max(1, f->widths[' ']);
    while (widthOf(dc, f, out) < next) {
      out += ' ';
      if (space <= 0) break;
    }
  }
  return out;
}

// Removes '&' prefixes: "&x" underlines x, "&&" is one '&'.
Line stripPrefix(const std::string &s, bool noPrefix) {
  Line l;
  if (noPrefix) {
    l.text = s;
    return l;
  }
  // "A&&B &x" becomes "A&B x" with index 4 marked. The index is taken before the character is
  // appended, so it points at that character. A single '&' at the very end is dropped.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&') l.prefixed.push_back(int(l.text.size()));
      l.text += s[i];
    } else if (s[i] != '&') {
      l.text += s[i];
    }
  }
  return l;
}

// Splits the text into paragraphs, then expands tabs, removes prefixes and wraps each one.
// maxWidth is in device pixels, like the widths it is compared with.
std::vector<Line> layout(DC &dc, FontImpl *f, const std::string &text, UINT fmt, int maxWidth) {
  std::vector<std::string> paras;
  if (fmt & DT_SINGLELINE) {
    std::string one;
    for (char c : text)
      if (c != '\r' && c != '\n') one += c;
    paras.push_back(one);
  } else {
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\r' || c == '\n') {
        paras.push_back(cur);
        cur.clear();
        // CR LF counts as one line break, while a lone CR or LF also ends a line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        cur += c;
      }
    }
    // Added even when empty, so text ending in a line break has a last empty line and empty text
    // still has one line.
    paras.push_back(cur);
  }
  // With DT_TABSTOP, bits 8 to 15 of the format hold the tab width in average characters; zero
  // falls back to 8.
  int tabChars = (fmt & DT_TABSTOP) ? int((fmt >> 8) & 0xFF) : 8;
  if (tabChars <= 0) tabChars = 8;
  int tabWidth = std::max(1, tabChars * f->avgWidth);
  std::vector<Line> lines;
  for (std::string p : paras) {
    if (fmt & DT_EXPANDTABS) p = expandTabs(p, dc, f, tabWidth);
    Line full = stripPrefix(p, fmt & DT_NOPREFIX);
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE) || widthOf(dc, f, full.text) <= maxWidth) {
      lines.push_back(full);
      continue;
    }
    // Break at spaces; a word wider than the rectangle stands alone.
    size_t start = 0;
    const std::string &s = full.text;
    while (start < s.size()) {
      // lastFit is the end of the last word accepted, and end is where the next search begins.
      // Together they add one word at a time while the line still fits.
      size_t end = start, lastFit = std::string::npos;
      while (end < s.size()) {
        size_t next = s.find(' ', end);
        if (next == std::string::npos) next = s.size();
        // The first word is taken at any width, since nothing fits yet. With 10 pixels per
        // character and a limit of 50, "aaa bb cc" breaks after "aaa", because "aaa bb" needs 60,
        // and "bb cc" fits exactly.
        if (widthOf(dc, f, s.substr(start, next - start)) > maxWidth && lastFit != std::string::npos) break;
        lastFit = next;
        end = next + 1;
        if (next >= s.size()) break;
      }
      if (lastFit == std::string::npos || lastFit > s.size()) lastFit = s.size();
      Line l;
      l.text = s.substr(start, lastFit - start);
      // Prefix positions are moved from the paragraph to the line that holds them.
      for (int i : full.prefixed)
        if (size_t(i) >= start && size_t(i) < lastFit) l.prefixed.push_back(int(size_t(i) - start));
      lines.push_back(l);
      // The spaces at the break are dropped, so the next line starts with a word.
      start = lastFit;
      while (start < s.size() && s[start] == ' ') ++start;
    }
  }
  return lines;
}

} // namespace
} // namespace cvgdi

using namespace cvgdi;

extern "C" {

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int len) {
  DC *dc = dcOf(hdc);
  // Null text is accepted with a zero length, which still lets ExtTextOut fill its rectangle.
  if (!dc || (!text && len > 0)) return FALSE;
  return textOut(*dc, x, y, 0, nullptr, text, len, nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT *r, LPCSTR text, UINT len, const int *dx) {
  DC *dc = dcOf(hdc);
  if (!dc || (!text && len > 0)) return FALSE;
  return textOut(*dc, x, y, options, r, text ? text : "", int(len), dx);
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int len, LPSIZE size) {
  DC *dc = dcOf(hdc);
  if (!dc || !size || (!text && len > 0)) return FALSE;
  FontImpl *f = fontOf(*dc);
  // Widths are added in device pixels and converted once, so rounding errors do not build up per
  // character.
  int w = sum(advances(*dc, f, text, std::max(len, 0), nullptr));
  size->cx = toLogX(*dc, w);
  size->cy = toLogY(*dc, f->ascent + f->descent);
  return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int len) {
  SIZE s{0, 0};
  if (!GetTextExtentPoint(hdc, text, len, &s)) return 0;
  // Width goes in the low word and height in the high word, so either is cut to 16 bits.
  return DWORD(MAKELONG(WORD(s.cx), WORD(s.cy)));
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
  DC *dc = dcOf(hdc);
  if (!dc || !tm) return FALSE;
  FontImpl *f = fontOf(*dc);
  *tm = TEXTMETRIC{};
  tm->tmAscent = toLogY(*dc, f->ascent);
  tm->tmDescent = toLogY(*dc, f->descent);
  // Added from the converted values, so that ascent and descent still sum to the height after
  // rounding.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmInternalLeading = toLogY(*dc, f->internalLeading);
  tm->tmExternalLeading = toLogY(*dc, f->externalLeading);
  tm->tmAveCharWidth = toLogX(*dc, f->avgWidth);
  tm->tmMaxCharWidth = toLogX(*dc, f->maxWidth);
  tm->tmWeight = f->weight;
  tm->tmItalic = f->italic;
  tm->tmUnderlined = f->underline;
  tm->tmStruckOut = f->strike;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x80;
  tm->tmBreakChar = 0x20;
  tm->tmPitchAndFamily = f->pitchFamily;
  tm->tmCharSet = f->charset;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = dc->logPixels;
  tm->tmDigitizedAspectY = dc->logPixels;
  return TRUE;
}

int GetTextFace(HDC hdc, int size, LPSTR face) {
  DC *dc = dcOf(hdc);
  if (!dc) return 0;
  FontImpl *f = fontOf(*dc);
  // Without a buffer the answer is the size needed, including the terminator: 6 for "Arial". With
  // one it is the number of characters copied, 5 for the same name, or 3 when the buffer holds 4.
  if (!face) return int(f->canonical.size()) + 1;
  if (size <= 0) return 0;
  size_t n = std::min(f->canonical.size(), size_t(size - 1));
  std::memcpy(face, f->canonical.data(), n);
  face[n] = 0;
  return int(n);
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths) {
  DC *dc = dcOf(hdc);
  // The caller's array needs last - first + 1 entries. Character extra is not included in these
  // widths.
  if (!dc || !widths || first > last || last > 255) return FALSE;
  FontImpl *f = fontOf(*dc);
  for (UINT c = first; c <= last; ++c) widths[c - first] = toLogX(*dc, f->widths[c]);
  return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int len, LPRECT r, UINT fmt) {
  DC *dc = dcOf(hdc);
  if (!dc || !r || !text) return 0;
  if (len < 0) len = int(std::strlen(text));
  FontImpl *f = fontOf(*dc);
  RECT d = toDeviceRect(*dc, r->left, r->top, r->right, r->bottom);
  int lineH = f->ascent + f->descent + ((fmt & DT_EXTERNALLEADING) ? f->externalLeading : 0);
  std::vector<Line> lines = layout(*dc, f, std::string(text, size_t(len)), fmt, d.right - d.left);
  int total = lineH * int(lines.size());
  // Measuring draws nothing and moves just the right and bottom edges. The far corner is mapped
  // back as a point, so the result follows the DC's origin as well as its scale.
  if (fmt & DT_CALCRECT) {
    int maxW = 0;
    for (auto &l : lines) maxW = std::max(maxW, widthOf(*dc, f, l.text));
    POINT a = toDevice(*dc, r->left, r->top);
    POINT lr = toLogical(*dc, a.x + maxW, a.y + total);
    r->right = lr.x;
    r->bottom = lr.y;
    return toLogY(*dc, total);
  }
  int y = d.top;
  if (fmt & DT_SINGLELINE) {
    // Vertical placement applies to single lines only. A 16-pixel line in a 30-pixel rectangle
    // starts 7 pixels down; a line taller than the rectangle starts above it.
    if (fmt & DT_VCENTER)
      y = d.top + ((d.bottom - d.top) - lineH) / 2;
    else if (fmt & DT_BOTTOM)
      y = d.bottom - lineH;
  }
  // Draw in device units with a plain top-left alignment.
  DcState keep = dc->s;
  std::optional<Region> clipTo;
  if (!(fmt & DT_NOCLIP)) clipTo = Region(d);
  Target t = targetOf(*dc);
  for (auto &l : lines) {
    std::vector<int> adv = advances(*dc, f, l.text.data(), int(l.text.size()), nullptr);
    int w = sum(adv);
    int x = d.left;
    if (fmt & DT_CENTER)
      x = d.left + ((d.right - d.left) - w) / 2;
    else if (fmt & DT_RIGHT)
      x = d.right - w;
    // The background covers the text cell alone, so a strip of external leading between lines
    // stays untouched.
    if (dc->s.bkMode == OPAQUE && !l.text.empty())
      fillBk(*dc, t, RECT{x, y, x + w, y + f->ascent + f->descent}, clipTo);
    drawGlyphs(*dc, t, f, l.text.data(), int(l.text.size()), adv, x, y + f->ascent, clipTo, l.prefixed);
    y += lineH;
  }
  dc->s = keep;
  int height = toLogY(*dc, total);
  // y has already moved past the line, so the height reported runs from the top of the rectangle
  // to the bottom of the text: 7 + 16 = 23 in a 30-pixel rectangle with a centred 16-pixel line.
  if ((fmt & DT_SINGLELINE) && (fmt & (DT_VCENTER | DT_BOTTOM))) height = toLogY(*dc, y - d.top);
  return height;
}

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int len, int tabs, const int *tabStops, int origin) {
  DC *dc = dcOf(hdc);
  if (!dc || !text) return 0;
  if (len < 0) len = int(std::strlen(text));
  FontImpl *f = fontOf(*dc);
  int defTab = 8 * f->avgWidth;
  int cx = x;
  int start = 0, height = toLogY(*dc, f->ascent + f->descent);
  int tabIndex = 0;
  // Running one step past the last character flushes the piece after the final tab, or the whole
  // text if it has none.
  for (int i = 0; i <= len; ++i) {
    if (i < len && text[i] != '\t') continue;
    SIZE sz{0, 0};
    GetTextExtentPoint(hdc, text + start, i - start, &sz);
    TextOut(hdc, cx, y, text + start, i - start);
    cx += sz.cx;
    if (i < len) {
      // Tab stops count from origin, not from x, so text drawn in several calls can share the same
      // columns.
      int rel = cx - origin, next = 0;
      if (tabs > 0 && tabStops) {
        while (tabIndex < tabs && tabStops[tabIndex] <= rel) ++tabIndex;
        if (tabIndex < tabs)
          next = tabStops[tabIndex];
        else {
          // Past the end of the list, a single stop acts as a repeating interval and longer lists
          // go on with the default width. With one stop of 50 and text ending at 60, the next
          // column is 100.
          int step = tabs == 1 ? tabStops[0] : defTab;
          next = step > 0 ? (rel / step + 1) * step : rel;
        }
      } else {
        next = defTab > 0 ? (rel / defTab + 1) * defTab : rel;
      }
      cx = origin + next;
    }
    start = i + 1;
  }
  return MAKELONG(WORD(cx - x), WORD(height));
}

// Follows the same tab rules as TabbedTextOut, measured from 0 and without drawing. The two loops
// must change together, or measured and drawn widths would differ.
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int len, int tabs, const int *tabStops) {
  DC *dc = dcOf(hdc);
  if (!dc || !text) return 0;
  if (len < 0) len = int(std::strlen(text));
  FontImpl *f = fontOf(*dc);
  int defTab = 8 * f->avgWidth, cx = 0, start = 0, tabIndex = 0;
  for (int i = 0; i <= len; ++i) {
    if (i < len && text[i] != '\t') continue;
    SIZE sz{0, 0};
    GetTextExtentPoint(hdc, text + start, i - start, &sz);
    cx += sz.cx;
    if (i < len) {
      int next = 0;
      if (tabs > 0 && tabStops) {
        while (tabIndex < tabs && tabStops[tabIndex] <= cx) ++tabIndex;
        if (tabIndex < tabs)
          next = tabStops[tabIndex];
        else {
          int step = tabs == 1 ? tabStops[0] : defTab;
          next = step > 0 ? (cx / step + 1) * step : cx;
        }
      } else {
        next = defTab > 0 ? (cx / defTab + 1) * defTab : cx;
      }
      // The tab replaces the running width with the stop's position, as stops are absolute and not
      // added on.
      cx = next;
    }
    start = i + 1;
  }
  return DWORD(MAKELONG(WORD(cx), WORD(toLogY(*dc, f->ascent + f->descent))));
}

// Gray text: the string (or what the callback draws) in COLOR_GRAYTEXT.
BOOL GrayString(HDC hdc, HBRUSH, GRAYSTRINGPROC proc, LPARAM data, int len, int x, int y, int, int) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  // The previous colour and background mode are kept and put back at the end, including when the
  // callback fails.
  COLORREF old = SetTextColor(hdc, sysColor(COLOR_GRAYTEXT));
  int mode = SetBkMode(hdc, TRANSPARENT);
  BOOL ok = TRUE;
  if (proc) {
    POINT vo{0, 0};
    // The callback is given no position, so the viewport origin is moved to make its (0, 0) land
    // at x, y. The old origin is restored right after it returns.
    OffsetViewportOrgEx(hdc, x, y, &vo);
    ok = proc(hdc, data, len);
    SetViewportOrgEx(hdc, vo.x, vo.y, nullptr);
  } else {
    // Without a callback, data is the string itself, and a length of zero or less means it ends at
    // its NUL.
    const char *s = reinterpret_cast<const char *>(data);
    if (!s)
      ok = FALSE;
    else
      TextOut(hdc, x, y, s, len > 0 ? len : int(std::strlen(s)));
  }
  SetBkMode(hdc, mode);
  SetTextColor(hdc, old);
  return ok;
}

} // extern "C"
