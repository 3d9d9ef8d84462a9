// focus_internal.h - what the focus-movement files share: the walk up the
// container chain, the focus bits of an object's state word, and the move
// guard that tells a step when the move it belongs to was superseded or
// the objects it works on were destroyed by a handler.
#pragma once

#include "fmevents.h"
#include "fmobject.h"

namespace fmfocus {

bool isDoc(const void *o);
// The container, 0 at the document (and for an object that names itself).
void *up(const void *o);
bool has(const void *o, uint16_t bit);
void set(void *o, uint16_t bit);
void clear(void *o, uint16_t bit);
bool alive(const void *o);

// One step's view of a move: the document and its counter when it began.
struct Move {
  explicit Move(FORMMGR *document);
  // A forced move started meanwhile, or the document is gone.
  bool superseded() const;
  // The document, or x (when given), was destroyed by a handler.
  bool broken(const void *x) const;
  // Delivers the step's packet to x (below); when a handler destroyed x
  // while it was the active object, the innermost container of x still
  // arrived (else the document) becomes the active object instead.
  uint32_t deliver(void *x, uint16_t eventId, EVENTPACKET *step) const;
  FORMMGR *d;
  uint16_t seq;
};

// Delivers a copy of the step's packet to x (FMCALLMETHOD) and copies the
// answer back into the step's packet; answers it.
uint32_t deliver(void *x, uint16_t eventId, EVENTPACKET *step);

} // namespace fmfocus
