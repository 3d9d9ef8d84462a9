// Language event tables and dispatch. A class's table lists, per event id,
// the built-in handler and its dispatch kind. Dispatch first offers the
// event to the language method hook (the executor, when the document has
// code), then runs the receiver's class handler. Rs2PassEventUp hands the
// event to the container; Rs2EventNoDefault does nothing.
#include "internal.h"

#include <cstring>

extern "C" {

void Rs2RegisterEventTable(OBJCLASS *cls, const EVENTDESC *table, uint16_t count) {
  if (!cls) return;
  if (!table || !count) {
    rs2::state().events.erase(cls);
    return;
  }
  rs2::state().events[cls] = {table, count};
}

const EVENTDESC *Rs2FindEventEntry(const OBJCLASS *cls, uint16_t eventId) {
  auto &ev = rs2::state().events;
  auto it = ev.find(cls);
  if (it == ev.end()) return nullptr;
  for (uint16_t i = 0; i < it->second.count; ++i)
    if (it->second.table[i].id == eventId) return &it->second.table[i];
  return nullptr;
}

void Rs2InitEventPacket(EVENTPACKET *packet) {
  if (!packet) return;
  std::memset(packet, 0, sizeof *packet);
  packet->kind = RS2PK_PLAIN;
  packet->size = 32;
}

void Rs2InitStatusPacket(EVENTPACKET *packet, uint16_t reason, const char *text) {
  if (!packet) return;
  Rs2InitEventPacket(packet);
  packet->kind = RS2PK_STATUS;
  packet->size = 48;
  packet->subKind = reason;
  packet->u.status.type = 8;
  packet->u.status.flags = text ? 0 : 1;
  packet->u.status.text = text ? text : "";
}

uint32_t Rs2DispatchEvent(void *receiver, uint16_t eventId, EVENTPACKET *packet) {
  if (!receiver || !packet || !Rs2IsLiveObject(receiver)) return 0;
  packet->eventId = eventId;
  if (!packet->target) packet->target = receiver;
  auto &s = rs2::state();
  uint32_t result = 0;
  if (s.methodHook && s.methodHook(receiver, eventId, packet, &result)) return result;
  const EVENTDESC *e = Rs2FindEventEntry(Rs2Head(receiver)->cls, eventId);
  if (!e || !e->handler) return 0;
  return e->handler(receiver, packet);
}

uint32_t Rs2PassEventUp(void *object, EVENTPACKET *packet) {
  if (!object || !packet) return 0;
  void *up = Rs2Head(object)->container;
  if (!up) return 0;
  return Rs2DispatchEvent(up, packet->eventId, packet);
}

uint32_t Rs2EventNoDefault(void *, EVENTPACKET *) { return 0; }

void Rs2SetMethodHook(RS2METHODHOOK hook) { rs2::state().methodHook = hook; }

} // extern "C"
