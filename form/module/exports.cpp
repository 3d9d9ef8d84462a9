// The module record of the forms engine: the loader answers GetProcAddress
// from it, by name and, for the entries that have one, by ordinal. The
// entries are those of CVWFORM_EXPORTS; the headers below declare them.
#include "cvwform.h"
#include "cvwform_exports.h"
#include "ffcalc.h"
#include "ffvalue.h"
#include "fgcallbacks.h"
#include "fieldref.h"
#include "fieldservices.h"
#include "fmclasses.h"
#include "fmclipboard.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmmemo.h"
#include "fmmultirecord.h"
#include "fmdesignsvc.h"
#include "fmeditor.h"
#include "fmevents.h"
#include "fmfilter.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmpages.h"
#include "fmquery.h"
#include "fmrecactions.h"
#include "fmrecord.h"
#include "fmrefresh.h"
#include "fmreportrun.h"
#include "fmsearch.h"
#include "fmservices.h"
#include "fmsheets.h"
#include "fmtextfile.h"
#include "fmwindow.h"
#include "formfield.h"
#include "formfile.h"
#include "formloadsave.h"
#include "tablelink.h"

#include <cvmodule.h>

namespace {
#define CVWFORM_EXPORT_ENTRY(ordinal, name) {ordinal, #name, reinterpret_cast<void *>(&name)},
const CvExport kExports[] = {CVWFORM_EXPORTS(CVWFORM_EXPORT_ENTRY)};
#undef CVWFORM_EXPORT_ENTRY
} // namespace

CV_MODULE("CVWFORM", kExports)
