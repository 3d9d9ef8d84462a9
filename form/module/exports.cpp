// The export table of the forms engine: every entry the host and the other
// libraries reach by name. Entries without a fixed ordinal are found by name.
#include "cvwform.h"
#include "fmfilter.h"

#include <cvmodule.h>

namespace {
const CvExport kExports[] = {
    {0, "FMINITINSTANCE", reinterpret_cast<void *>(&FMINITINSTANCE)},
    {0, "FMHNF", reinterpret_cast<void *>(&FMHNF)},
    {0, "FORMWNDPROC", reinterpret_cast<void *>(&FORMWNDPROC)},
    {0, "REGISTERFORMOBJECTS", reinterpret_cast<void *>(&REGISTERFORMOBJECTS)},
    {0, "FOBREGISTER", reinterpret_cast<void *>(&FOBREGISTER)},
    {0, "FMREGISTER", reinterpret_cast<void *>(&FMREGISTER)},
    {0, "FMFORMTOOL", reinterpret_cast<void *>(&FMFORMTOOL)},
    {0, "FMERROR", reinterpret_cast<void *>(&FMERROR)},
    {0, "FMDISPLAYERROR", reinterpret_cast<void *>(&FMDISPLAYERROR)},
    {0, "FMCANCELRUNMODE", reinterpret_cast<void *>(&FMCANCELRUNMODE)},
    {0, "FMCALLSTATUSREASON", reinterpret_cast<void *>(&FMCALLSTATUSREASON)},
    {0, "FMCALLSTATUS", reinterpret_cast<void *>(&FMCALLSTATUS)},
    {0, "FMCALLSTATUSID", reinterpret_cast<void *>(&FMCALLSTATUSID)},
    {0, "FMUPDATEMODEWINDOW", reinterpret_cast<void *>(&FMUPDATEMODEWINDOW)},
    {0, "FMFORMATSTATUSLINE", reinterpret_cast<void *>(&FMFORMATSTATUSLINE)},
    {0, "FMSCROLLING", reinterpret_cast<void *>(&FMSCROLLING)},
    {436, "FMDMLINKTABLES", reinterpret_cast<void *>(&FMDMLINKTABLES)},
};
} // namespace

CV_MODULE("CVWFORM", kExports)
