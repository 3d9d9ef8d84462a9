// Placeholders of the language-event and focus-movement entries of
// fmevents.h while their code is being built. Each is a weak definition;
// the real one (events.cpp, focus_move.cpp, script_class.cpp) replaces it.
// A placeholder delivers an event straight to its object and answers
// "done" (0) for every focus step.
#include "fmevents.h"

#define FMEV_PENDING extern "C" __attribute__((weak, visibility("default")))

FMEV_PENDING uint16_t FDMopenData(FORMMGR *) { return 0; }
FMEV_PENDING uint16_t FMRUNSCRIPT(FORMMGR *) { return 0; }
FMEV_PENDING uint16_t FMMAKESCRIPT(uint16_t, const char *, const char *) { return 0x8102; }
FMEV_PENDING uint16_t FMSCROPENFORM(uint16_t, uint16_t, uint16_t) { return 0; }
FMEV_PENDING uint16_t FMSCRSYSCOMMAND(uint16_t, uint16_t, uint16_t) { return 0; }
