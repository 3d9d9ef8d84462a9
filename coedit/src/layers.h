/*
 * layers.h - inner records of the coedit library: the private areas of the
 * refresh and coedit layers, the two method tables, and the helpers that
 * call a slot of a cursor's method table.
 *
 * A layer record is the engine's ENGLAYERHEAD followed by the private area
 * that the layer asked for when it was pushed; the engine owns the record
 * and keeps it allocated after a pop (its self field is cleared), so the
 * library never frees it.  Buffers the private areas point to are taken
 * from the engine's allocator and freed by the layer.
 */
#ifndef CVCOEDIT_LAYERS_H
#define CVCOEDIT_LAYERS_H

#include <eng.h>
#include <cvcoedit.h>

#include <cstdint>

namespace coedit {

/* Private area of a refresh layer. */
struct RefreshState {
  uint16_t windowActive;   /* 0 until the first set-window call, then 1 */
  uint16_t passOpen;       /* 1 between begin and end of a refresh pass */
  uint16_t rowsBefore;     /* rows shown above the current record */
  uint16_t rowsAfter;      /* rows shown below it */
  uint16_t windowSize;     /* rowsBefore + rowsAfter as last set, 0..65535 */
  uint16_t bookmarkSize;   /* bytes of a bookmark of the lower cursor */
  uint16_t recordSize;     /* bytes of a record buffer of the lower cursor */
  uint8_t *passBuffer;     /* 2 bookmarks (+ a record) taken at a pass start, or null */
  uint8_t *secondBookmark; /* second bookmark part of passBuffer, or null */
  uint8_t *savedRecord;    /* record part of passBuffer, or null */
  uint16_t savedBefore;    /* rowsBefore at the pass start */
  uint16_t savedAfter;     /* rowsAfter at the pass start */
};

/* What an undo in browse mode reverts (lastChange). */
enum : uint16_t {
  COED_LAST_NONE = 0,      /* nothing to undo */
  COED_LAST_EDITBEGUN = 1, /* an edit was begun (and cancelled) */
  COED_LAST_INSERTED = 2,  /* a record was inserted: undo deletes it */
  COED_LAST_DELETED = 3,   /* a record was deleted: undo inserts the before image */
  COED_LAST_DISCARDED = 4, /* a pending insert was discarded */
  COED_LAST_EDITPOSTED = 5 /* an edit was posted: undo writes the before image back */
};

/* Rights levels of the engine's cursor properties (rightsLevel) that the
 * coedit layer needs before it changes records. */
enum : uint16_t {
  COED_RIGHTS_EDIT = 3,  /* editing an existing record */
  COED_RIGHTS_INSERT = 7 /* inserting a new record */
};

/* Private area of a coedit layer. */
struct CoeditState {
  uint16_t mode;         /* COED_MODE_BROWSE, _EDIT or _INSERT */
  uint16_t lastChange;   /* COED_LAST_* */
  uint32_t recordSize;   /* record size of the cursor, kept current after layout changes */
  uint32_t imageSize;    /* bytes the record images were allocated with */
  uint8_t *current;      /* the pending record */
  uint8_t *before;       /* the record as the edit began, or the last deleted record */
  uint8_t *posted;       /* the record as the last post left it in the table */
  uint8_t *work;         /* scratch record for checks */
  uint32_t bookmarkSize; /* bytes of a bookmark */
  uint8_t *lastChangeBm; /* position of the record the last change concerns */
  uint8_t *pendingBm;    /* position of the record being edited, or where the insert began */
  uint8_t *scratchBm;    /* position reached by a move while a change is posted */
  uint8_t *postBm;       /* position right after the last post */
  int16_t relative;      /* in a pass: -1 before the pending record, 0 at it, 1 after it */
  uint16_t inPass;       /* 1 between begin and end of a refresh pass */
  uint16_t
      atPending; /* in a pass: 0 elsewhere, 1 shown the pending record, 2 on the record after an insert */
  uint16_t insertAtEnd;     /* the insert began after the last record */
  uint16_t passBlobField;   /* BLOB field opened on the pending image during a pass, 0 none */
  uint16_t rights;          /* rights level: editing needs 3, inserting 7 */
  uint16_t stableBookmarks; /* 0: a pass takes the pending bookmark anew */
  uint16_t rangeChanged;    /* a range set during an insert differs from the one in force */
  uint16_t lowKept;         /* the last range had a low bound */
  uint16_t highKept;        /* the last range had a high bound */
  uint8_t *keyArea;         /* three key buffers of keySize bytes, or null */
  uint8_t *secondKey;       /* keyArea + keySize: the kept high bound */
  uint8_t *thirdKey;        /* keyArea + 2 * keySize: work key */
  uint32_t keySize;         /* bytes of one key buffer, 0 before the first range */
  uint16_t recNumKind;      /* 1: the table numbers records (record numbers) */
  uint16_t seqKind;         /* 1: the table has sequence numbers */
  uint16_t noEndEditStep;   /* 0: every post is followed by the lower cursor's slot 54 with 0 */
  uint16_t postedValid;     /* posted holds the last posted record */
};

inline RefreshState *refreshOf(ENGCUR layer) { return static_cast<RefreshState *>(ENG_LAYER_PRIVATE(layer)); }
inline CoeditState *coeditOf(ENGCUR layer) { return static_cast<CoeditState *>(ENG_LAYER_PRIVATE(layer)); }

/* The method tables handed to EngPushCursorLayer (ENG_METHOD_SLOTS slots). */
const ENGMETHOD *refreshLayerMethods();
const ENGMETHOD *coeditLayerMethods();

/* Calls slot s of cursor c's method table; an empty slot answers ENGERR_NOTSUPPORTED. */
template <class F, class... A> ENGRESULT slotCall(ENGCUR c, int s, A... a) {
  if (!c || !c->methods || !c->methods->slot[s]) return ENGERR_NOTSUPPORTED;
  return reinterpret_cast<F>(c->methods->slot[s])(c, a...);
}

/* Set-up and tear-down of the private areas. */
ENGRESULT refreshSetup(ENGCUR layer);
void refreshFree(ENGCUR layer);
ENGRESULT coeditSetup(ENGCUR layer);
void coeditFree(ENGCUR layer);
/* A pending change that is dropped, not posted: the engine forgets the
 * pending image's BLOB data. */
void coeditDropPending(ENGCUR layer);

/* Operations of the coedit layer behind the exports. */
ENGRESULT coedBeginEdit(ENGCUR layer, void *buffer, uint16_t returnToRecord, uint16_t noLock);
ENGRESULT coedEndEdit(ENGCUR layer, uint16_t returnToRecord, uint16_t keepEditing, uint16_t *out);
ENGRESULT coedUndo(ENGCUR layer);

} // namespace coedit

#endif
