// Placeholders of the language-event and focus-movement entries of
// fmevents.h while their code is being built. Each is a weak definition;
// the real one (events.cpp, focus_move.cpp, script_class.cpp) replaces it.
// A placeholder delivers an event straight to its object and answers
// "done" (0) for every focus step.
#include "fmevents.h"

#define FMEV_PENDING extern "C" __attribute__((weak, visibility("default")))

FMEV_PENDING uint16_t FMCALLMETHOD(void *object, uint16_t eventId, EVENTPACKET *packet) {
  return object ? static_cast<uint16_t>(Rs2DispatchEvent(object, eventId, packet)) : 0;
}
FMEV_PENDING uint16_t FMCALLMETHODUI(void *object, uint16_t eventId, EVENTPACKET *packet) {
  return FMCALLMETHOD(object, eventId, packet);
}
FMEV_PENDING uint16_t FMCALLMETHODDIRECT(void *object, uint16_t eventId, EVENTPACKET *packet) {
  return object ? static_cast<uint16_t>(Rs2DispatchEvent(object, eventId, packet)) : 0;
}
FMEV_PENDING void FDMsetEventTarget(EVENTPACKET *packet, void *target) {
  if (packet) packet->target = target;
}
FMEV_PENDING uint16_t FDMopenData(FORMMGR *) { return 0; }
FMEV_PENDING uint16_t FMRUNSCRIPT(FORMMGR *) { return 0; }
FMEV_PENDING uint16_t FMMAKESCRIPT(uint16_t, const char *, const char *) { return 0x8102; }
FMEV_PENDING uint16_t JOVMOVETO(FORMMGR *, void *, uint16_t) { return 0; }
FMEV_PENDING uint16_t JOVCANDEPART(void *, void *, void *, uint16_t) { return 0; }
FMEV_PENDING uint16_t JOVCANARRIVE(void *, void *, uint16_t) { return 0; }
FMEV_PENDING uint16_t JOVDEPART(void *, void *, void *, uint16_t) { return 0; }
FMEV_PENDING uint16_t JOVARRIVE(void *, void *, uint16_t) { return 0; }
FMEV_PENDING uint16_t JOVSETFOCUS(void *, void *, uint16_t) { return 0; }
FMEV_PENDING uint16_t JOVREMOVEFOCUS(void *, void *) { return 0; }
FMEV_PENDING void *JOVCOMMONCONTAINER(void *, void *) { return nullptr; }
FMEV_PENDING uint16_t JOVOPENALL(FORMMGR *) { return 0; }
FMEV_PENDING uint16_t JOVCLOSEALL(FORMMGR *) { return 0; }
FMEV_PENDING FORMMGR *JOVdocumentOf(const void *) { return nullptr; }
FMEV_PENDING int JOVacceptsFocus(const void *) { return 1; }
FMEV_PENDING int JOVwindowHasFocus(FORMMGR *) { return 0; }
FMEV_PENDING uint16_t JOVcanLeaveAll(FORMMGR *) { return 0; }
FMEV_PENDING uint16_t FDMmoveByAction(FORMMGR *, uint16_t, void *) { return 0; }
FMEV_PENDING void FDMrememberPrevious(void *, void *) {}
FMEV_PENDING void *FDMrecordOf(void *) { return nullptr; }
FMEV_PENDING void *FDMrowContainerOf(void *) { return nullptr; }
FMEV_PENDING int FDMisContainerOf(const void *, const void *) { return 0; }
FMEV_PENDING uint16_t FMSCROPENFORM(uint16_t, uint16_t, uint16_t) { return 0; }
FMEV_PENDING uint16_t FMSCRSYSCOMMAND(uint16_t, uint16_t, uint16_t) { return 0; }
