// The export table of CVNRFVW: ordinal, name, function.
#include <cvmodule.h>
#include <cvnrfvw.h>

// Publishes the entry point, the window and subclass procedures and the set-up helpers under
// ordinals 2 to 10. Callers that import by ordinal depend on these numbers, so existing ones must
// keep their meaning.
static const CvExport kExports[] = {
    {2, "VOLTANEENTRY", (void *)&VOLTANEENTRY},
    {3, "FVWNDPROC", (void *)&FVWNDPROC},
    {4, "FVLISTWNDPROC", (void *)&FVLISTWNDPROC},
    {5, "FVFILEWNDPROC", (void *)&FVFILEWNDPROC},
    {6, "LISTBOXSUBCLASSPROC", (void *)&LISTBOXSUBCLASSPROC},
    {7, "BUTTONSUBCLASSPROC", (void *)&BUTTONSUBCLASSPROC},
    {8, "SETUPLISTBOXDATA", (void *)&SETUPLISTBOXDATA},
    {9, "DIRCHANGEFROMOUTSIDE", (void *)&DIRCHANGEFROMOUTSIDE},
    {10, "PROJPROPDLGPROC", (void *)&PROJPROPDLGPROC},
};
CV_MODULE("CVNRFVW", kExports);
