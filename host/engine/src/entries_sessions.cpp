/*
 * entries_sessions.cpp - sessions (each with its own locks), the engine's
 * state and system information, and the test hook that plans failures.
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "config_tree.h"
#include "entries_internal.h"
#include "native_security.h"

namespace kavro {

// Makes s the session that later calls work for, such as table locks and new list cursors. Session
// 0 can always be selected, because closing it is refused.
ENGRESULT kv_EngSelectSession(ENGSESSION s) {
  ENTRY(EngSelectSession);
  if (!st().sessions.count(s)) return ENGERR_INVALIDHNDL;
  st().current = s;
  return ENGERR_NONE;
}

// The new session becomes current at once. Closing a session does not give its number back to the
// counter.
ENGRESULT kv_EngStartSession(ENGSESSION *s) {
  ENTRY(EngStartSession);
  if (!s) return ENGERR_INVALIDPARAM;
  *s = st().nextSession++;
  st().sessions.insert(*s);
  st().current = *s;
  return ENGERR_NONE;
}

ENGRESULT kv_EngCloseSession(ENGSESSION s) {
  ENTRY(EngCloseSession);
  if (s == 0 || !st().sessions.count(s)) return ENGERR_INVALIDHNDL;
  // Handles are collected first, so that closing cursors cannot disturb the walk over the live
  // set.
  std::vector<ENGCUR> mine;
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE && h->session == s) mine.push_back(h);
  for (ENGCUR c : mine) {
    // Checked again because an earlier close in this loop may have ended this handle too.
    if (!liveCursor(c)) continue;
    slotOf<ENGM_VOID>(c, ENGSLOT_CLOSE)(c);
  }
  // Read and write locks on one table have separate entries, so a session can meet the same table
  // twice here.
  for (auto it = st().tableLockRefs.begin(); it != st().tableLockRefs.end();) {
    if (it->first.first == s) {
      dropSessionLocks(*it->second, s);
      releaseTable(it->second);
      it = st().tableLockRefs.erase(it);
    } else {
      ++it;
    }
  }
  st().sessions.erase(s);
  dropSessionPasswords(s);
  if (st().current == s) st().current = 0;
  return ENGERR_NONE;
}

ENGRESULT kv_EngGetCurrSession(ENGSESSION *s) {
  ENTRY(EngGetCurrSession);
  if (!s) return ENGERR_INVALIDPARAM;
  *s = st().current;
  return ENGERR_NONE;
}

ENGRESULT kv_EngCheckState(void) {
  ENTRY(EngCheckState);
  pollAll();
  return ENGERR_NONE;
}

ENGRESULT kv_EngSystemInfo(ENGSYSINFO *info) {
  ENTRY(EngSystemInfo);
  if (!info) return ENGERR_INVALIDPARAM;
  // Zeroing comes first because the cursor count below is built up from 0. Layers are not counted,
  // so a cursor with two layers counts once.
  std::memset(info, 0, sizeof *info);
  info->version = 0x0200;
  info->sessions = static_cast<uint16_t>(st().sessions.size());
  info->databases = static_cast<uint16_t>(st().databases.size());
  for (ENGLAYERHEAD *h : st().live)
    if (h->kind == ENG_LAYER_BASE) ++info->cursors;
  copyName(info->defaultLd, sizeof info->defaultLd, defaultLd()->name);
  copyName(info->configFile, sizeof info->configFile, cfg::active().path.c_str());
  std::string wd = workingDir();
  copyName(info->workDir, sizeof info->workDir, wd.c_str());
  return ENGERR_NONE;
}

// Uses LOCKED without the hook, so planning a failure cannot itself be made to fail. A new plan
// for an entry replaces the old one, and times 0 removes it.
ENGRESULT kv_EngTestFailNext(const char *entry, uint16_t code, uint16_t times) {
  LOCKED;
  if (!entry || !*entry) return ENGERR_INVALIDPARAM;
  if (times == 0)
    st().planned.erase(entry);
  else
    st().planned[entry] = {code, times};
  return ENGERR_NONE;
}

} // namespace kavro
