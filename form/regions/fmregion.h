// fmregion.h - the instance records of the record regions as far as the
// document framework fills them: a Record (the row of a TableFrame or the
// record area of a Multirecord) with its table link and row chain, and a
// Multirecord with its master Record, fill order, record copies and gaps
// (the TableFrame's record is fmtableframe.h). The region classes keep
// their other state (drawing, scrolling, report output) in their own code.
#pragma once

#include "fmobject.h"
#include "fmtableframe.h"
#include "formobj.h"

#include <cstdint>

struct FORMRECORD {
  FORMOBJ obj;
  uint16_t recFlags;     // RECF_*
  uint32_t fill;         // fill colour, FM_TRANSPARENT = none
  FRAMEVALUE frame;      // frame
  uint8_t pattern[5];    // pattern colour and code
  TABLELINK *link;       // the link it shows (the top of its virtual tuple), null unbound
  int16_t row;           // 0 for the master
  FORMRECORD *chainHead; // the master of the chain (the master itself)
  FORMRECORD *nextCopy;  // next record copy, never stored
};
enum : uint16_t {
  RECF_COPY = 0x0001,
  RECF_INTABLE = 0x0002, // the row of a TableFrame
  RECF_DROPEMPTY = 0x0008,
};

struct FORMMULTIRECORD {
  FORMOBJ obj;
  FORMRECORD *master;    // its master Record (MRlayoutCopies)
  uint16_t fillOrder;    // 1: across, then down
  uint16_t across, down; // record copies
  uint16_t gapX, gapY;   // between copies, twips
};
enum : uint16_t { MR_FILL_ACROSS = 1 };

inline FORMRECORD *FRrecord(void *o) { return static_cast<FORMRECORD *>(o); }
inline FORMMULTIRECORD *MRregion(void *o) { return static_cast<FORMMULTIRECORD *>(o); }
