// Placeholders of the neighbour services the window code calls (declared
// at the end of fmwindow.h). Each is weak: the code that implements a
// service defines the strong one. A placeholder does nothing and answers
// 0 (done) or null, which is what a document in design mode without data
// mode, pages or conversions needs to open, show and close its window.
#include "fmwindow.h"

#define FM_PENDING extern "C" __attribute__((weak, visibility("default")))

FM_PENDING uint16_t FMTABLEFILTERDLG(FORMMGR *) { return 0; }
FM_PENDING void FMquickReportFix(FORMMGR *) {}
