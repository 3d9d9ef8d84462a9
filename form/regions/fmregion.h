// fmregion.h - the instance records of the record regions as far as the
// document framework fills them: the Record and the Header (fmrecord.h),
// the TableFrame (fmtableframe.h), and a Multirecord with its master
// Record, fill order, record copies and gaps. The region classes keep
// their other state (drawing, scrolling, report output) in their own code.
#pragma once

#include "fmobject.h"
#include "fmrecord.h" // the Record and the Header (this folder)
#include "fmtableframe.h"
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

inline FORMMULTIRECORD *MRregion(void *o) { return static_cast<FORMMULTIRECORD *>(o); }
