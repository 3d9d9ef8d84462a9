// The hook points of fmhooks.h: one pointer and its setter per entry.
#include "fmhooks.h"

// Gives the hook pointers their storage: each starts null, and a setter overwrites the previous
// hook, so passing null removes it.
#define CVWFORM_HOOK_DEFINE(type, entry, params)                                                             \
  namespace fmhook {                                                                                         \
  FMHOOK_##entry entry = nullptr;                                                                            \
  }                                                                                                          \
  void FMsetHook_##entry(FMHOOK_##entry hook) { fmhook::entry = hook; }

CVWFORM_STAND_IN_HOOKS(CVWFORM_HOOK_DEFINE)
CVWFORM_WATCH_HOOKS(CVWFORM_HOOK_DEFINE)

#undef CVWFORM_HOOK_DEFINE
