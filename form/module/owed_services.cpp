// The placeholders of the owed services (owed_services.h): each row of the
// table becomes a weak definition that answers what its row says.
#include "owed_services.h"

#include "fieldservices.h"
#include "fmclasses.h"
#include "fmflags.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmtableframe.h"
#include "fmwindow.h"
#include "tablelink.h"

#define CVWFORM_OWED_DEFINE(type, name, params, answer)                                                      \
  extern "C" __attribute__((weak, visibility("default"))) type name params { return answer; }

CVWFORM_OWED_SERVICES(CVWFORM_OWED_DEFINE)

#undef CVWFORM_OWED_DEFINE
