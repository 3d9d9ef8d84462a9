// Language event tables and dispatch. A class's table lists, per event id,
// the built-in handler and its dispatch kind. Dispatch first offers the
// event to the language method hook (the executor, when the document has
// code), then runs the receiver's class handler, unless the method
// destroyed the receiver. Rs2PassEventUp hands the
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

namespace {
void initKind(EVENTPACKET *packet, uint16_t kind, uint16_t size) {
  Rs2InitEventPacket(packet);
  packet->kind = kind;
  packet->size = size;
}
} // namespace

void Rs2InitMovePacket(EVENTPACKET *packet, uint16_t reason, void *moveTarget) {
  if (!packet) return;
  initKind(packet, RS2PK_MOVE, 36);
  packet->subKind = reason;
  packet->u.moveTarget = moveTarget;
}

void Rs2InitMousePacket(EVENTPACKET *packet, int32_t x, int32_t y, uint16_t keyState) {
  if (!packet) return;
  initKind(packet, RS2PK_MOUSE, 44);
  packet->u.mouse.x = x;
  packet->u.mouse.y = y;
  packet->u.mouse.keys = keyState;
}

void Rs2InitKeyPacket(EVENTPACKET *packet, uint16_t vk, uint16_t ch, uint16_t mods, int32_t lParam) {
  if (!packet) return;
  initKind(packet, RS2PK_KEY, 42);
  packet->subKind = 1; // repeat count
  packet->u.key.vk = vk;
  packet->u.key.ch = ch;
  packet->u.key.mods = mods;
  packet->u.key.lParam = lParam;
}

void Rs2InitActionPacket(EVENTPACKET *packet, uint16_t code, void *arg) {
  if (!packet) return;
  initKind(packet, RS2PK_ACTION, 38);
  packet->u.action.code = code;
  packet->u.action.arg = arg;
}

void Rs2InitMenuPacket(EVENTPACKET *packet, uint16_t command, int32_t lParam, uint16_t source) {
  if (!packet) return;
  initKind(packet, RS2PK_MENU, 38);
  packet->subKind = source;
  packet->u.menu.id = command;
  packet->u.menu.lParam = lParam;
}

void Rs2InitValuePacket(EVENTPACKET *packet, const void *value) {
  if (!packet) return;
  initKind(packet, RS2PK_VALUE, 36);
  packet->u.value = value;
}

uint32_t Rs2DispatchEvent(void *receiver, uint16_t eventId, EVENTPACKET *packet) {
  if (!receiver || !packet || !Rs2IsLiveObject(receiver)) return 0;
  packet->eventId = eventId;
  if (!packet->target) packet->target = receiver;
  auto &s = rs2::state();
  uint32_t result = 0;
  if (s.methodHook && s.methodHook(receiver, eventId, packet, &result)) return result;
  // A method that destroyed its own object leaves no built-in handler to run.
  if (!Rs2IsLiveObject(receiver)) return result;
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
