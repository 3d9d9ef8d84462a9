/*
 * exports.cpp - the eight exports of CVCOEDIT and their common prologue.
 *
 * Prologue of every export: the handle must be a live engine cursor or
 * layer.  The engine's handle registry decides that (a cursor entry asked
 * with the handle answers ENGERR_INVALIDHNDL for anything it did not issue or has
 * retired), so an unknown or stale handle is never read.  Then the
 * handle's session becomes the engine's current one; the coedit exports
 * also let the engine deliver its pending state (EngCheckState) and find
 * the coedit layer by walking down from the handle.
 */
#include "cvcoedit.h"
#include "layers.h"

#include <engbind.h>

namespace {

using namespace coedit;

/* Deepest layer stack walked before giving up. */
constexpr int kMaxDepth = 64;

ENGRESULT liveHandle(ENGCUR h) {
  if (!h) return ENGERR_INVALIDHNDL;
  CURPROPS p;
  if (EngGetCurProps(h, &p) == ENGERR_INVALIDHNDL) return ENGERR_INVALIDHNDL;
  if (h->self != h) return ENGERR_INVALIDHNDL;
  return ENGERR_NONE;
}

ENGRESULT prologue(ENGCUR h, bool coeditExport) {
  ENGRESULT r = liveHandle(h);
  if (r) return r;
  r = EngSelectSession(h->session);
  if (r) return r;
  if (coeditExport) {
    r = EngCheckState();
    if (r) return r;
  }
  return ENGERR_NONE;
}

ENGCUR findCoeditLayer(ENGCUR h) {
  for (int depth = 0; h && depth < kMaxDepth; ++depth, h = h->lower) {
    if (h->self != h) return nullptr;
    if (h->kind == ENG_LAYER_COEDIT) return h;
  }
  return nullptr;
}

/* Top handle's get-window slot with flag 0: the row window is re-applied
 * through all layers (a coedit layer alone answers ENGERR_NOTSUPPORTED, which is fine). */
void reapplyWindows(ENGCUR top) {
  uint16_t before = 0, after = 0;
  slotCall<ENGM_GETROWWINDOW>(top, ENGSLOT_GETROWWINDOW, uint16_t(0), &before, &after);
}

} // namespace

extern "C" {

ENGRESULT KVIBEGINREFRESH(ENGCUR *cursor) {
  if (!cursor) return ENGERR_INVALIDHNDL;
  ENGRESULT r = prologue(*cursor, false);
  if (r) return r;
  ENGCUR h = *cursor;
  r = EngPushCursorLayer(&h, COED_REFRESH_KIND, COED_REFRESH_ID, refreshLayerMethods(), sizeof(RefreshState));
  if (r) return r;
  r = refreshSetup(h);
  if (r) {
    EngPopCursorLayer(&h);
    return r;
  }
  *cursor = h;
  return ENGERR_NONE;
}

ENGRESULT KVIENDREFRESH(ENGCUR *cursor) {
  if (!cursor) return ENGERR_INVALIDHNDL;
  ENGRESULT r = prologue(*cursor, false);
  if (r) return r;
  ENGCUR h = *cursor;
  if (h->kind != ENG_LAYER_REFRESH || h->id != COED_REFRESH_ID) return ENGERR_NOTINSTATE;
  if (refreshOf(h)->passOpen) slotCall<ENGM_ENDREFRESH>(h, ENGSLOT_ENDREFRESH, static_cast<void *>(nullptr));
  r = EngPopCursorLayer(&h);
  if (r) return r;
  refreshFree(*cursor);
  *cursor = h;
  return ENGERR_NONE;
}

ENGRESULT KVIBEGINCOED(ENGCUR *cursor) {
  if (!cursor) return ENGERR_INVALIDHNDL;
  ENGRESULT r = prologue(*cursor, true);
  if (r) return r;
  ENGCUR h = *cursor;
  r = EngPushCursorLayer(&h, COED_COEDIT_KIND, COED_COEDIT_ID, coeditLayerMethods(), sizeof(CoeditState));
  if (r) return r;
  r = coeditSetup(h);
  if (r) {
    coeditFree(h);
    EngPopCursorLayer(&h);
    return r;
  }
  *cursor = h;
  return ENGERR_NONE;
}

ENGRESULT KVIENDCOED(ENGCUR *cursor) {
  if (!cursor) return ENGERR_INVALIDHNDL;
  ENGRESULT r = prologue(*cursor, true);
  if (r) return r;
  ENGCUR h = *cursor;
  if (h->kind != ENG_LAYER_COEDIT || h->id != COED_COEDIT_ID) return ENGERR_NOTINSTATE;
  r = EngPopCursorLayer(&h);
  if (r) return r;
  /* The popped record stays readable (the engine only retires it, keeping
   * its lower cursor), so a dropped change and the buffers are let go after
   * the pop succeeded. */
  coeditDropPending(*cursor);
  coeditFree(*cursor);
  *cursor = h;
  return ENGERR_NONE;
}

ENGRESULT KVIEDITCOEDRECORD(ENGCUR cursor, void *record) {
  ENGRESULT r = prologue(cursor, true);
  if (r) return r;
  ENGCUR l = findCoeditLayer(cursor);
  if (!l) return ENGERR_NOTINSTATE;
  return coedBeginEdit(l, record, 1, 0);
}

ENGRESULT KVICOMMITCOEDRECORD(ENGCUR cursor, uint16_t returnToRecord, uint16_t keepEditing, uint16_t *out) {
  if (returnToRecord && keepEditing) return ENGERR_NOTINSTATE;
  ENGRESULT r = prologue(cursor, true);
  if (r) return r;
  ENGCUR l = findCoeditLayer(cursor);
  if (!l) return ENGERR_NOTINSTATE;
  r = coedEndEdit(l, returnToRecord, keepEditing, out);
  if (r) return r;
  reapplyWindows(cursor);
  if (keepEditing) return coedBeginEdit(l, nullptr, 0, 1);
  return ENGERR_NONE;
}

ENGRESULT KVIUNDOCOED(ENGCUR cursor) {
  ENGRESULT r = prologue(cursor, true);
  if (r) return r;
  ENGCUR l = findCoeditLayer(cursor);
  if (!l) return ENGERR_NOTINSTATE;
  r = coedUndo(l);
  reapplyWindows(cursor);
  return r;
}

ENGRESULT KVIGETCOEDMODE(ENGCUR cursor, uint16_t *mode) {
  ENGRESULT r = prologue(cursor, true);
  if (r) return r;
  ENGCUR l = findCoeditLayer(cursor);
  uint16_t m = l ? coeditOf(l)->mode : uint16_t(COED_MODE_NONE);
  if (mode) *mode = m;
  return ENGERR_NONE;
}

} // extern "C"
