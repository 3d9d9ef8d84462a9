// Property inspection while a form runs (FDMinspectObject): the run-mode
// counterpart of the design-mode property menu, through which the user
// looks at an object's properties (the field's properties action).
//
// The object's property-menu slot (23) runs its phases on an 84-byte menu
// record: 0 (set up) and 1 (show; an object without properties answers
// FMERR_NOACCESS or FMERR_BADPROPERTY and the status line says so), 4 (run)
// and 5 (end), whose answer is the result. The document keeps the object
// as its inspected object meanwhile; a phase may replace it, and when the
// object is destroyed its detach clears it: the remaining phases before
// the last are skipped (nothing is called on a freed object) and the last
// goes to the document.
#include "cvwform.h"
#include "datamode_recactions_internal.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmobject.h"

#include <rs2.h>

#include <cstring>
#include <win/le.h>

namespace {

// Positions in the menu record.
enum : int { kMenuSize = 84, kMenuPoint = 64, kMenuWindow = 68 };
enum : uint16_t { kPhaseSetUp = 0, kPhaseShow = 1, kPhaseRun = 4, kPhaseEnd = 5 };

uint16_t phase(void *object, uint16_t n, uint8_t *record) {
  auto slot = Rs2Slot<RS2_FILTERMENU>(Rs2Head(object)->cls, FO_filterPropertyMenu);
  return slot ? slot(object, 0, 0, n, record) : 0;
}

} // namespace

uint16_t FDMinspectObject(FORMMGR *d, void *object, const RS2POINT *point) {
  if (!d || !object) return 0;
  RS2POINT at{};
  if (point) {
    at = *point;
  } else {
    RS2RECT r{};
    Rs2GetObjectFormRect(object, &r);
    at = {r.right, r.top};
  }
  FMSHOWCURSOR(d, 1);
  uint8_t record[kMenuSize] = {};
  int32_t form[2] = {at.x, at.y}, device[2] = {0, 0};
  Rs2FormToDevice(d, device, form, 1);
  CvPutLe16(record + kMenuPoint, uint16_t(device[0]));
  CvPutLe16(record + kMenuPoint + 2, uint16_t(device[1]));
  CvPutLe16(record + kMenuWindow, uint16_t(d->window));
  d->captureFlags |= CF_INSPECTING;
  d->inspectedObject = object;
  phase(object, kPhaseSetUp, record);
  if (void *o = d->inspectedObject) {
    uint16_t shown = phase(o, kPhaseShow, record);
    void *shownFor = d->inspectedObject ? d->inspectedObject : d;
    if (shown == FMERR_NOACCESS || shown == FMERR_BADPROPERTY) FMCALLSTATUSID(d, shownFor, IDS_NOPROPERTIES);
  }
  if (void *o = d->inspectedObject) phase(o, kPhaseRun, record);
  d->captureFlags &= uint16_t(~CF_INSPECTING);
  void *last = d->inspectedObject ? d->inspectedObject : d;
  d->inspectedObject = nullptr;
  return phase(last, kPhaseEnd, record);
}
