// pixassist.h - the picture assistant library ("cvdcreat"): one entry,
// looked up by name after the library is loaded.
//
//   CreatePixAssist(host window, picture) -> above 0 when the user accepted
//   a new picture, which then stands in the buffer; 0 when the user
//   cancelled (the buffer is left as it was).
//
// The buffer holds PIXASSIST_BUFFER bytes: a zero-ended picture text of at
// most 255 characters. The dialog (DLG_PIXASSIST) shows the text in its
// edit control; OK takes the edited text, cut to 255 characters.
#pragma once

#include <stdint.h>

#define PIXASSIST_ENTRY   "CreatePixAssist"
#define PIXASSIST_LIBRARY "cvdcreat.dll"
#define PIXASSIST_FILE    "libcvdcreat.so" /* the file the loader makes of that name */

enum { PIXASSIST_BUFFER = 256, DLG_PIXASSIST = 100, IDC_PIXTEXT = 101 };

typedef int16_t (*PIXASSISTPROC)(uintptr_t hostWindow, char *picture256);
