/*
 * slots.cpp - the 553 entry slots and the stubs that call through them.
 *
 * Each named engine entry has a stub with the entry's own signature; the
 * stub loads its slot's target and calls it, one load and one indirect
 * call.  While the slot is unbound its target is the slot's resolver, a
 * function of the same signature that asks EBresolveStub for the engine
 * entry (binding the module on the first call of any slot) and then calls
 * it with the arguments untouched, or returns the binding's failure code.
 * Ordinals without a named entry have slots too (the table is the same in
 * every deliverable); their resolver answers 0x274F.
 */
#include "internal.h"

#include "engords.h"

#include <cstring>

namespace {

constexpr int slotIndexOf(uint16_t ordinal) {
  for (int i = 0; i < EB_STUB_COUNT; ++i)
    if (engOrdinals[i] == ordinal) return i;
  return -1;
}

ENGRESULT unnamedEntry() { return ENGERR_NOTSUPPORTED_ORD; }

} // namespace

namespace engbind {

ENGSLOT slots[EB_STUB_COUNT];
ENGBINDING binding = {0, EB_STUB_COUNT, EB_LIBRARY_NAME, slots, 0};

} // namespace engbind

/* Resolvers and stubs of the named entries. */
#define EB_STUB_(ord, name, params, args)                                                                    \
  static_assert(slotIndexOf(ord) >= 0, "every named entry has a slot");                                      \
  static ENGRESULT ebResolve_##name params {                                                                 \
    constexpr int kIndex = slotIndexOf(ord);                                                                 \
    ENGRESULT ebError_ = 0;                                                                                  \
    void *ebEntry_ = EBresolveStub(&engbind::binding, kIndex, &ebError_);                                    \
    if (!ebEntry_) return ebError_;                                                                          \
    return reinterpret_cast<ENGFN_##name *>(ebEntry_) args;                                                  \
  }                                                                                                          \
  extern "C" __attribute__((visibility("hidden"))) ENGRESULT name params {                                   \
    constexpr int kIndex = slotIndexOf(ord);                                                                 \
    return reinterpret_cast<ENGFN_##name *>(engbind::slots[kIndex].target) args;                             \
  }
ENG_ENTRIES(EB_STUB_)
#undef EB_STUB_

namespace {

struct SlotInit {
  SlotInit() {
    for (int i = 0; i < EB_STUB_COUNT; ++i) {
      engbind::slots[i].ordinal = engOrdinals[i];
      engbind::slots[i].index = static_cast<uint16_t>(i);
      engbind::slots[i].resolver = reinterpret_cast<void *>(&unnamedEntry);
    }
#define EB_SET_RESOLVER_(ord, name, params, args)                                                            \
  engbind::slots[slotIndexOf(ord)].resolver = reinterpret_cast<void *>(&ebResolve_##name);
    ENG_ENTRIES(EB_SET_RESOLVER_)
#undef EB_SET_RESOLVER_
    for (auto &slot : engbind::slots) slot.target = slot.resolver;
  }
};
/* Constant-initialised data above; the resolvers are set before any
 * deliverable code runs (init_priority keeps this ahead of other statics
 * of the deliverable that might call the engine while loading). */
__attribute__((init_priority(101))) SlotInit slotInit;

} // namespace

namespace engbind {

void resetSlots(ENGBINDING *record) {
  for (uint16_t i = 0; i < record->stubCount; ++i) record->slots[i].target = record->slots[i].resolver;
}

} // namespace engbind

extern "C" {

ENGBINDING *EBgetBinding(void) { return &engbind::binding; }

ENGSLOT *EBslotOfOrdinal(uint16_t ordinal) {
  int i = slotIndexOf(ordinal);
  return i < 0 ? nullptr : &engbind::slots[i];
}

int EBisSlotBound(uint16_t ordinal) {
  ENGSLOT *slot = EBslotOfOrdinal(ordinal);
  return slot && slot->target != slot->resolver ? 1 : 0;
}

void EBpatchStub(ENGBINDING *record, uint16_t n, void *target) {
  if (n >= record->stubCount) return;
  record->slots[n].target = target;
}

int EBlockStubSegment(void) { return 1; }

} // extern "C"
