// The least of the report engine's band services that the conversion of
// forms and reports needs, until the report engine defines them: the band
// skeleton of a new report (RMDESIGNMODE) and the fitting of the bands to
// the page after the margins moved (RMcheckObjectsFitPage). Both are weak:
// the report engine's definitions replace them.
//
// Until then a Band keeps its kind byte in the document file: a sub-record
// BANDREC_KIND (1 byte) after FormObj's records, then the end tag. These
// slots are installed only where the Band class has none of its own.
//
// Skeleton: report header, page header, record band, page footer, report
// footer, stacked down from the top, each as wide as the space between the
// margins; a report that has bands keeps them. Fitting: every band reaches
// the page width, page breaks the band's width minus 1, and the other
// objects move right by the shift; one that the shift would put at or
// beyond the right margin stays where it is (it is not deleted).
#include "fmconvert.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>

#define FM_WEAK extern "C" __attribute__((weak, visibility("default")))

namespace {

enum : uint16_t { BANDREC_KIND = 31 };

uint16_t Band_save(void *self, void *stream, uint16_t pass) {
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = Rs2ParentSlot<RS2_SAVE>(&BandClass, FO_save)(self, stream, pass)) return e;
  if (pass != 1) return 0;
  uint8_t kind = FMbandKind(self);
  if (uint16_t e = SrvStreamWriteRecord(st, BANDREC_KIND, &kind, 1)) return e;
  return FOBTAGENDOFRECORD(st);
}

uint16_t Band_load(void *self, void *stream, uint16_t pass) {
  if (uint16_t e = Rs2ParentSlot<RS2_LOAD>(&BandClass, FO_load)(self, stream, pass)) return e;
  if (pass != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  return SrvStreamReadRecords(st, FOREC_END, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    if (rec.tag == BANDREC_KIND && rec.dataLength >= 1) static_cast<uint8_t *>(self)[sizeof(FORMOBJ)] = *data;
    return 0;
  });
}

struct Install {
  Install() {
    if (!BandClass.slots[FO_save] && !BandClass.slots[FO_load]) {
      BandClass.slots[FO_save] = reinterpret_cast<RS2PROC>(Band_save);
      BandClass.slots[FO_load] = reinterpret_cast<RS2PROC>(Band_load);
    }
  }
} g_install;

} // namespace

namespace {
struct BandSpec {
  uint8_t kind;
  int32_t height; // twips
};
constexpr BandSpec kSkeleton[] = {
    {BAND_KIND_REPORT, 720}, {BAND_KIND_PAGE, 720},   {BAND_KIND_RECORD, 1440},
    {BAND_KIND_PAGE, 720},   {BAND_KIND_REPORT, 720},
};
} // namespace

uint8_t FMbandKind(const void *band) { return static_cast<const uint8_t *>(band)[sizeof(FORMOBJ)]; }

void *FMrecordBand(FORMMGR *report) {
  for (RS2OBJECT *o = report ? report->head.firstChild : nullptr; o; o = o->next)
    if (FOisKind(o, CID_BAND) && FMbandKind(o) == BAND_KIND_RECORD) return o;
  return nullptr;
}

FM_WEAK uint16_t RMDESIGNMODE(FORMMGR *report) {
  if (!report) return SRVERR_FAILED;
  for (RS2OBJECT *o = report->head.firstChild; o; o = o->next)
    if (FOisKind(o, CID_BAND)) return 0;
  int32_t top = 0, width = report->marginR - report->marginL;
  for (const BandSpec &b : kSkeleton) {
    void *band = FMCREATEOBJECTOFCLASS(report, &BandClass);
    if (!band) return SRVERR_NOMEM;
    static_cast<uint8_t *>(band)[sizeof(FORMOBJ)] = b.kind;
    RS2RECT r{0, top, width, top + b.height};
    Rs2SetObjectRect(band, &r);
    Rs2InsertChild(report, band, nullptr);
    top += b.height;
  }
  return 0;
}

FM_WEAK void RMcheckObjectsFitPage(FORMMGR *report, int32_t shift) {
  if (!report) return;
  int32_t width = report->pageW;
  for (RS2OBJECT *band = report->head.firstChild; band; band = band->next) {
    if (!FOisKind(band, CID_BAND)) continue;
    if (band->width < width) band->width = width;
    for (RS2OBJECT *o = band->firstChild; o;) {
      RS2OBJECT *next = o->next;
      if (FOisKind(o, CID_PAGEBREAK)) {
        o->width = band->width - 1;
      } else if (o->left + shift < report->marginR) {
        o->left += shift;
      }
      // An object the shift would put at or beyond the right margin stays
      // where it is: nothing of the design is lost.
      o = next;
    }
  }
  Rs2InvalidateObject(report, 0, 0);
}
