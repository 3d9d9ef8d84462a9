// Method texts: the source of an object's language methods, one text per
// event id, kept by the object system for the language executor. A text
// lives in the state's map under its object; destroying the object drops
// it (object.cpp), the clone slot copies it (base_classes.cpp). Every change
// raises a generation count, by which the executor tells whether compiled
// code is still current.
//
// Errors: SRVERR_FAILED for a dead object, an event id of RS2_METHOD_EVENTS
// or more, or a text longer than RS2_METHOD_TEXT_MAX (the old text stays).
#include "internal.h"

#include <cstring>

namespace rs2 {

void copyMethodTexts(const void *from, const void *to) {
  auto &m = state().methods;
  auto it = m.find(from);
  if (it == m.end() || it->second.empty()) return;
  std::map<uint16_t, std::string> copy = it->second;
  m[to] = std::move(copy);
  ++state().methodGeneration;
}

} // namespace rs2

extern "C" {

uint16_t Rs2SetMethodText(void *object, uint16_t eventId, const char *text) {
  if (!Rs2IsLiveObject(object) || eventId >= RS2_METHOD_EVENTS) return SRVERR_FAILED;
  size_t n = text ? std::strlen(text) : 0;
  if (n > RS2_METHOD_TEXT_MAX) return SRVERR_FAILED;
  auto &s = rs2::state();
  if (n == 0) {
    auto it = s.methods.find(object);
    if (it != s.methods.end()) {
      it->second.erase(eventId);
      if (it->second.empty()) s.methods.erase(it);
    }
  } else {
    s.methods[object][eventId].assign(text, n);
  }
  ++s.methodGeneration;
  return 0;
}

const char *Rs2GetMethodText(const void *object, uint16_t eventId) {
  auto &m = rs2::state().methods;
  auto it = object ? m.find(object) : m.end();
  if (it == m.end()) return nullptr;
  auto t = it->second.find(eventId);
  return t == it->second.end() ? nullptr : t->second.c_str();
}

uint16_t Rs2GetMethodEvents(const void *object, uint16_t *ids, uint16_t max) {
  auto &m = rs2::state().methods;
  auto it = object ? m.find(object) : m.end();
  if (it == m.end()) return 0;
  uint16_t n = 0;
  for (const auto &[id, text] : it->second) {
    if (ids && n < max) ids[n] = id;
    ++n;
  }
  return n;
}

void Rs2ClearMethodTexts(void *object) {
  if (rs2::state().methods.erase(object)) ++rs2::state().methodGeneration;
}

uint16_t Rs2PrepareScript(void *document) {
  return Rs2IsLiveObject(document) && rs2::isDocument(document) ? 0 : SRVERR_FAILED;
}

uint32_t Rs2MethodTextGeneration(const void *) { return rs2::state().methodGeneration; }

} // extern "C"
