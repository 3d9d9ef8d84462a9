// The export table of CVNRTRAN: ordinal, name, function.
#include <cvmodule.h>
#include <cvnrtran.h>

// Ties fixed ordinals, 2 to 16 without a gap, to upper-case names and function addresses, and
// hands them to the module definition below. The casts to void * drop the signatures, so the
// compiler cannot notice when a function's parameters stop matching what its callers pass.
static const CvExport kExports[] = {
    {2, "VOLTANEENTRY", (void *)&VOLTANEENTRY},
    {3, "INITIALIZESTRUCTURE", (void *)&INITIALIZESTRUCTURE},
    {4, "FILETYPEBYNAME", (void *)&FILETYPEBYNAME},
    {5, "DOIMPORTENGINE", (void *)&DOIMPORTENGINE},
    {6, "DOEXPORTENGINE", (void *)&DOEXPORTENGINE},
    {7, "CLEANUPLINKEDLIST", (void *)&CLEANUPLINKEDLIST},
    {8, "CANCELDLGPROC", (void *)&CANCELDLGPROC},
    {9, "TRANSFERERRORMODULE", (void *)&TransferErrorModule},
    {10, "EXCELSCANFORRANGES", (void *)&EXCELSCANFORRANGES},
    {11, "SHEETSCANFORRANGES", (void *)&SHEETSCANFORRANGES},
    {12, "SOULOFTHEMACHINE", (void *)&SOULOFTHEMACHINE},
    {13, "SOULOFTHEEXPORT", (void *)&SOULOFTHEEXPORT},
    {14, "SCANNOTEBOOK", (void *)&ScanNotebook},
    {15, "SOULOFTHEBOOKIM", (void *)&SOULOFTHEBOOKIM},
    {16, "SOULOFTHEBOOKEX", (void *)&SOULOFTHEBOOKEX},
};
// The array is passed without a count and has no end marker, so a row added above needs no second
// edit here.
CV_MODULE("CVNRTRAN", kExports);
