// fmregion.h - the instance records of the record regions as far as the
// document framework fills them: a Record (the row of a TableFrame or the
// record area of a Multirecord) with its table link and row chain, a
// Multirecord with its master Record, fill order, record copies and gaps,
// and a TableFrame with its Header and Record. The region classes keep
// their other state (drawing, scrolling, report output) in their own code.
#pragma once

#include "fmobject.h"
#include "fmrecord.h" // the Record and the Header (this folder)
#include "formobj.h"

#include <cstdint>

struct FORMMULTIRECORD {
  FORMOBJ obj;
  FORMRECORD *master;    // its master Record (MRlayoutCopies)
  uint16_t fillOrder;    // 1: across, then down
  uint16_t across, down; // record copies
  uint16_t gapX, gapY;   // between copies, twips
};
enum : uint16_t { MR_FILL_ACROSS = 1 };

struct FORMTABLE {
  FORMOBJ obj;
  FORMRECORD *record; // the row
  FORMOBJ *header;    // the column headings
  uint16_t layoutMark;
};

inline FORMMULTIRECORD *MRregion(void *o) { return static_cast<FORMMULTIRECORD *>(o); }
inline FORMTABLE *TFtable(void *o) { return static_cast<FORMTABLE *>(o); }
