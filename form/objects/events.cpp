// Delivery of language events to the objects of a running document.
//
// FMCALLMETHOD hands every event to the object system with the document as
// receiver, so that the document's language method sees it before the
// object does; the document's built-in handler (events_document.cpp) then
// forwards it once to the target. The object system runs the receiver's
// language method (the method hook, rs2.h) and then its class's handler;
// whoever answers stores the answer in the packet's result, which is what
// the callers read.
//
// Bounds: events go only to documents whose code is attached (run flag
// RF_CODEATTACHED), else the packet answers FMERR_NOTDATAMODE and nothing
// is delivered. FMCALLMETHODUI, the entry of other parts' user interface,
// refuses with JOVERR_LOWSTACK (reported with severity 1) when fewer than
// JOV_MINSTACK bytes of stack remain, so a method that raises events that
// raise methods cannot run the task out of stack.
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmhooks.h"

#include <pthread.h>

#include <cstddef>

namespace {

uint16_t low(uint32_t result) { return static_cast<uint16_t>(result & 0xFFFF); }

bool isDocument(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

// Bytes of stack left below the caller on the current thread.
size_t realStackLeft() {
  thread_local char *base = nullptr; // lowest address of the thread's stack
  if (!base) {
    pthread_attr_t attr;
    void *addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return SIZE_MAX;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    base = static_cast<char *>(addr);
  }
  char here = 0;
  char *p = &here;
  return p > base ? static_cast<size_t>(p - base) : 0;
}

size_t (*g_stackLeft)(void) = realStackLeft;

// Stores a dispatch answer that the receiver returned without storing it.
uint16_t settle(EVENTPACKET *packet, uint32_t answer) {
  if (answer && !packet->result) packet->result = answer;
  return low(packet->result);
}

} // namespace

void FMsetStackProbe(size_t (*probe)(void)) { g_stackLeft = probe ? probe : realStackLeft; }

extern "C" {

FORMMGR *JOVdocumentOf(const void *object) {
  if (!object) return nullptr;
  const RS2OBJECT *h = Rs2Head(object);
  if (isDocument(object)) return FMdoc(const_cast<void *>(object));
  if (h->document) return FMdoc(h->document);
  const RS2OBJECT *c = h->container;
  if (!c) return nullptr;
  return FMdoc(isDocument(c) ? const_cast<RS2OBJECT *>(c) : c->document);
}

uint16_t FMCALLMETHOD(void *object, uint16_t eventId, EVENTPACKET *packet) {
  if (auto hook = fmhook::FMCALLMETHOD) return hook(object, eventId, packet);
  if (!object || !packet) return 0;
  FORMMGR *d = JOVdocumentOf(object);
  if (!d || !(d->runFlags & RF_CODEATTACHED)) {
    packet->result = FMERR_NOTDATAMODE;
    return FMERR_NOTDATAMODE;
  }
  packet->flags &= ~EPF_FORWARDED;
  packet->target = object;
  return settle(packet, Rs2DispatchEvent(d, eventId, packet));
}

uint16_t FMCALLMETHODUI(void *object, uint16_t eventId, EVENTPACKET *packet) {
  if (!object || !packet) return 0;
  FORMMGR *d = JOVdocumentOf(object);
  if (!d || (d->docFlags & DF_DESIGNMODE)) {
    packet->result = FMERR_NOTDATAMODE;
    return FMERR_NOTDATAMODE;
  }
  if (g_stackLeft() < JOV_MINSTACK) {
    packet->result = JOVERR_LOWSTACK;
    FMERROR(d, nullptr, JOVERR_LOWSTACK, JOVSEV_ERROR);
    return JOVERR_LOWSTACK;
  }
  FMGETDC(d);
  packet->flags = static_cast<uint16_t>((packet->flags | EPF_WITHDC) & ~EPF_FORWARDED);
  uint16_t r = FMCALLMETHOD(object, eventId, packet);
  FMRELEASEDC(d);
  return r;
}

uint16_t FMCALLMETHODDIRECT(void *object, uint16_t eventId, EVENTPACKET *packet) {
  if (!object || !packet) return 0;
  packet->target = object;
  return settle(packet, Rs2DispatchEvent(object, eventId, packet));
}

void FDMsetEventTarget(EVENTPACKET *packet, void *target) {
  if (!packet) return;
  void *old = packet->target;
  if (packet->kind == RS2PK_MOUSE && old != target) {
    RS2RECT from{}, to{};
    if (old && !isDocument(old)) Rs2GetObjectFormRect(old, &from);
    if (target && !isDocument(target)) Rs2GetObjectFormRect(target, &to);
    auto &m = packet->u.mouse;
    m.x += from.left - to.left;
    m.y += from.top - to.top;
    const RS2OBJECT *h = target ? Rs2Head(target) : nullptr;
    m.inside = h && m.x >= 0 && m.x <= h->width && m.y >= 0 && m.y <= h->height;
  }
  packet->target = target;
}

} // extern "C"
