// fmregion.h - the instance records of the record regions as far as the
// document framework fills them: the Record and the Header (fmrecord.h),
// the TableFrame (fmtableframe.h) and the Multirecord (fmmultirecord.h).
// The region classes keep their other state in their own code.
#pragma once

#include "fmobject.h"
#include "fmrecord.h"      // the Record and the Header (this folder)
#include "fmmultirecord.h" // the Multirecord (this folder)
#include "fmtableframe.h"
#include "formobj.h"

#include <cstdint>
