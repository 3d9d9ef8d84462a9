// fmplace.h - placing design objects into report output: FormObj's slot 41
// (FO_instantiate) with CAN_INSTANTIATE, the layout entries of a container's
// children (FOLAYOUTENTRY, fmobject.h), their order, and the continuation
// lists that carry the rest of an object to the next page (slots 43, 44).
//
// Layout flags (head.layoutFlags) as placement reads them: LF_* below.
// A layout list holds one entry per child, an extent entry with the
// container's content width (x) when it stretches in width (not a Band or
// Group), one with its content height (y) when it fills the height (not a
// Group), and an end entry (LE_END). On a continuation list y is relative
// to the top of the next page's part.
//
// Results of slot 41: 0 placed (a continuation list may come back),
// FMERR_NOFIT (nothing of it fits, try the next page), FMERR_NOTHERE
// (not on this device), FMERR_STOPPED (cancelled or stopped
// on a print warning), SRVERR_NOMEM. FMERR_NOOUTPUT is internal: the object
// placed nothing (no output, or it lay outside the usable width and was dropped).
#pragma once

#include "fmerrors.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstdint>

enum : uint16_t {
  LF_KEEPX = 0x01,    // keeps its horizontal place (layout order, shifting)
  LF_KEEPY = 0x02,    // keeps its vertical place: not moved along by objects above
  LF_STRETCHW = 0x04, // stretches to the width available in the output container
  LF_FILLH = 0x08,    // fills the height available on the page
  LF_SPLIT = 0x10,    // may be split across pages
  LF_DISSOLVE = 0x20, // the copy is dissolved into its container
  LF_CLIP = 0x40,     // clipped to the available height, never continued
};
enum : uint16_t {
  LE_BOUNDV = 0x0001,  // bound vertically by an adjustment
  LE_BOUNDH = 0x0002,  // bound horizontally by an adjustment
  LE_MARK = 0x0008,    // working mark of the adjustment
  LE_HANDLED = 0x0010, // taken over to the next page while another object was placed
};
enum : uint16_t {
  RPF_PRINTDEVICE = 0x0002,     // run flag of a report document: the run's device is the printer
  RPF_FREEING = 0x0400,         // run flag: a child's continuation data is being freed
  RPF_DESTROYING = 0x0010,      // run flag of the linked report: a copy that did not fit goes
  PL_STRING_CUT = 230,          // "Teile des Reports werden abgeschnitten ..."
  PL_STRING_TOOBIG = 238,       // "%s ist zu groß für den Report."
  PL_CLASSLAYOUT_KEEP = 0xFFC3, // class layout flags a copy keeps
  PL_CLASSLAYOUT_OUTPUT = 0x0080,
  PL_CLASSLAYOUT_REFIT = 0x0400,
};

typedef uint16_t (*FO_INSTANTIATE)(void *self, FOLAYOUTENTRY *continuation, int32_t available, int32_t x,
                                   int32_t y, void *container, void **copy, FOLAYOUTENTRY **next); // 41
typedef void (*FO_FREECONT)(void *self, FOLAYOUTENTRY *list, uint16_t flag);                       // 43
typedef FOLAYOUTENTRY *(*FO_COPYCONT)(void *self, FOLAYOUTENTRY *list);                            // 44

extern "C" {
FMAPI uint16_t CAN_INSTANTIATE(void *object, void *container, int32_t available);
}
// FormObj's default of slot 41.
uint16_t FOinstantiate(void *self, FOLAYOUTENTRY *continuation, int32_t available, int32_t x, int32_t y,
                       void *container, void **copy, FOLAYOUTENTRY **next);
// The number of layout entries of an object and the order mask.
uint16_t FOlayoutEntryCount(const FORMOBJ *object, uint16_t *mask);
// Builds (and keeps, sorted) the object's layout list; the number of entries.
uint16_t FObuildLayoutEntries(FORMOBJ *object, FOLAYOUTENTRY **out);
// Copies a list up to its end entry (with each entry's continuation data
// copied by its object's slot 44 when copyData is set); the number of
// entries before the end entry, 0 on a failed allocation.
uint16_t FOcopyLayoutEntries(const FOLAYOUTENTRY *list, FOLAYOUTENTRY **out, uint16_t copyData,
                             FORMOBJ *object);
uint16_t FOsortLayoutEntries(uint16_t count, FOLAYOUTENTRY *list, uint16_t mask);
// 1 A before B, 0 after, 2 after although the plain comparison puts A first.
int FOlayoutOrder(const FOLAYOUTENTRY *a, const FOLAYOUTENTRY *b, uint16_t mask, const FORMMGR *document);
void FOshiftFollowing(FOLAYOUTENTRY *following, uint16_t count, int32_t used, int32_t bottom, int32_t right,
                      int32_t left, void *object);
void FOadjustFollowing(uint16_t count, FOLAYOUTENTRY *following, void *child, void *copy, int32_t bottom,
                       int32_t right);
// Frees a continuation list with every entry's data (slot 43's default).
void FOfreeContinuations(void *self, FOLAYOUTENTRY *list, uint16_t flag);
FOLAYOUTENTRY *FOcopyContinuations(void *self, FOLAYOUTENTRY *list);
