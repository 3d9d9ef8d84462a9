// The three view states of a document in data mode that decide how its
// active field is edited: field view (F2, run flag 0x0080: caret editing
// in the field), memo view (0x0100: a memo edited with its own keys) and
// persistent field view (Ctrl+F2, 0x0200: field view that stays on from
// field to field). Each switch is a no-op when the state does not change;
// a change redraws the mode panes of the host.
#include "fmeditor.h"

#include "cvwform.h"
#include "fmdatamode.h"

namespace {

bool setBit(FORMMGR *d, uint16_t bit, bool on) {
  if (!d || bool(d->runFlags & bit) == on) return false;
  d->runFlags = on ? uint16_t(d->runFlags | bit) : uint16_t(d->runFlags & ~bit);
  return true;
}

int changed(FORMMGR *d) {
  FMUPDATEMODEWINDOW(d);
  return 1;
}

} // namespace

extern "C" {

int FDMsetFieldView(FORMMGR *d, uint16_t on) {
  if (!d || (!on && (d->runFlags & RF_PERSISTENTVIEW))) return 0;
  return setBit(d, RF_FIELDVIEW, on) ? changed(d) : 0;
}

int FDMsetPersistentView(FORMMGR *d, uint16_t on) {
  if (!d || !setBit(d, RF_PERSISTENTVIEW, on)) return 0;
  setBit(d, RF_FIELDVIEW, on);
  return changed(d);
}

int FDMsetMemoView(FORMMGR *d, uint16_t on) {
  if (!d || !setBit(d, RF_MEMOVIEW, on)) return 0;
  if (on)
    setBit(d, RF_FIELDVIEW, true);
  else if (!(d->runFlags & RF_PERSISTENTVIEW))
    setBit(d, RF_FIELDVIEW, false);
  return changed(d);
}

} // extern "C"
