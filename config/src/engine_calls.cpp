/*
 * engine_calls.cpp - the recordable calls of the configuration entries
 * (see engine_calls.h).  Each function calls the binding's stub and, while
 * recording is on, appends its line.
 */
#include <kavrocfg/engine_calls.h>

#include <engbind.h>

#include <cstdio>
#include <cstring>

namespace kavrocfg::eng {

namespace {

// Thin wrappers hand their arguments to the engine and return its result, and all but LdEnumNext
// describe the call as text for note(), which appends it to one shared list while recording is on.
// The text is built even when recording is off. Where a call may change a value that the text
// needs, the wrapper fixes the order of call and text with a local variable, because C++ does not
// fix the order in which arguments are evaluated.
bool recording = false;

// A static inside the function is built on first use, so it does not depend on the order in which
// other files' globals are initialised.
std::vector<std::string> &lines() {
  static std::vector<std::string> v;
  return v;
}

// Keeps a null pointer (null) apart from an empty string (""). Quotes inside the text are not
// escaped.
std::string quoted(const char *s) { return s ? "\"" + std::string(s) + "\"" : std::string("null"); }

// Two fields A and B give "[A,B]"; a null descs gives "[]" whatever count says.
std::string names(uint16_t count, const FLDDESC *descs) {
  std::string s = "[";
  for (uint16_t i = 0; descs && i < count; ++i) s += (i ? "," : "") + std::string(descs[i].name);
  return s + "]";
}

// Passes r through unchanged, so a wrapper can return it directly. A result of 10 ends the line
// with " -> 0xA".
ENGRESULT note(const std::string &call, ENGRESULT r) {
  if (recording) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", r);
    lines().push_back(call + " -> " + code);
  }
  return r;
}

} // namespace

ENGRESULT ConfigOpen(const char *file, uint32_t *handle) {
  ENGRESULT r = EngConfigOpen(file, 0, handle);
  return note("EngConfigOpen " + quoted(file), r);
}
ENGRESULT ConfigClose(uint32_t *handle, bool write) {
  // The handle's number is taken before the call, since the engine receives a pointer to it and
  // may change it. A null pointer is written as 0.
  std::string call =
      "EngConfigClose " + std::to_string(handle ? *handle : 0) + (write ? " write" : " discard");
  return note(call, EngConfigClose(handle, write ? 1 : 0, 0));
}
ENGRESULT ConfigBegin(uint32_t handle, char *rootPath) {
  return note("EngConfigBegin " + std::to_string(handle), EngConfigBegin(handle, 0, 0, 0, 0, 0, 0, rootPath));
}
ENGRESULT ConfigSetNode(uint32_t handle, const char *path) {
  return note("EngConfigSetNode " + std::to_string(handle) + " " + quoted(path),
              EngConfigSetNode(handle, path));
}
ENGRESULT ConfigNextChild(uint32_t handle, char *name) {
  ENGRESULT r = EngConfigNextChild(handle, name);
  // The name is read only after a successful call, because on failure the buffer may hold nothing
  // usable.
  return note("EngConfigNextChild " + std::to_string(handle) + (r == 0 ? " " + quoted(name) : ""), r);
}
ENGRESULT ConfigReadNode(uint32_t handle, const char *path, uint16_t *count, FLDDESC *descs, char *values) {
  // count goes in as the number of slots and may come back changed, so the first value is kept.
  // With 32 slots and 5 returned, the line reads "32 slots: 5". count must not be null.
  uint16_t slots = *count;
  ENGRESULT r = EngConfigReadNode(handle, path, count, descs, values);
  return note("EngConfigReadNode " + std::to_string(handle) + " " + quoted(path) + " " +
                  std::to_string(slots) + " slots: " + std::to_string(*count),
              r);
}
// Field names are recorded but not the values, so a recorded line does not show what was written.
ENGRESULT ConfigModifyNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                           const char *values) {
  ENGRESULT r = EngConfigModifyNode(handle, path, count, descs, values);
  return note("EngConfigModifyNode " + std::to_string(handle) + " " + quoted(path) + " " +
                  std::to_string(count) + " " + names(count, descs),
              r);
}
ENGRESULT ConfigAddNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                        const char *values) {
  ENGRESULT r = EngConfigAddNode(handle, path, count, descs, values);
  return note("EngConfigAddNode " + std::to_string(handle) + " " + quoted(path) + " " +
                  std::to_string(count) + " " + names(count, descs),
              r);
}
ENGRESULT ConfigDeleteNode(uint32_t handle, const char *path) {
  return note("EngConfigDeleteNode " + std::to_string(handle) + " " + quoted(path),
              EngConfigDeleteNode(handle, path));
}
// The help text returned in text is left out of the line.
ENGRESULT ConfigParamHelp(uint32_t handle, const char *path, const char *param, char *text) {
  return note("EngConfigParamHelp " + std::to_string(handle) + " " + quoted(path) + " " + quoted(param),
              EngConfigParamHelp(handle, path, param, text));
}
ENGRESULT ConfigMerge(uint32_t target, uint32_t source) {
  return note("EngConfigMerge " + std::to_string(target) + " " + std::to_string(source),
              EngConfigMerge(target, source, 0, 0));
}
ENGRESULT SaveActiveConfig() { return note("EngSaveActiveConfig", EngSaveActiveConfig(nullptr)); }
ENGRESULT SystemInfo(ENGSYSINFO *info) { return note("EngSystemInfo", EngSystemInfo(info)); }
ENGRESULT LdEnumStart() { return note("EngLdEnumStart", EngLdEnumStart()); }
// Not recorded, so an enumeration appears only as its EngLdEnumStart line.
ENGRESULT LdEnumNext(ENGLD *ld) { return EngLdEnumNext(ld); }

// Switching off keeps the lines gathered so far; only ClearRecorded removes them.
void SetRecording(bool on) { recording = on; }
// Refers to the live list: later recorded calls add to it and ClearRecorded empties it, so copy it
// to keep a snapshot.
const std::vector<std::string> &Recorded() { return lines(); }
void ClearRecorded() { lines().clear(); }

} // namespace kavrocfg::eng
