// Words that name objects in the data-mode command 7374: a window message
// carries a 16-bit word, not a pointer, so the object system hands out a
// word per object and gives the object back for it. A word stays the
// object's while the object lives; its destruction frees the word, which
// then answers null until another object takes it. At most kMaxWords
// objects hold a word at once.
#include "internal.h"

#include <array>

namespace {

constexpr uint16_t kMaxWords = 256;
std::array<void *, kMaxWords> g_words{};

} // namespace

void rs2::dropActionWord(const void *object) {
  for (void *&w : g_words)
    if (w == object) w = nullptr;
}

extern "C" {

uint16_t Rs2ActionWord(void *object) {
  if (!object || !Rs2IsLiveObject(object)) return 0;
  uint16_t free = 0;
  for (uint16_t i = 0; i < kMaxWords; ++i) {
    if (g_words[i] == object) return uint16_t(i + 1);
    if (!free && !g_words[i]) free = uint16_t(i + 1);
  }
  if (!free) return 0;
  g_words[free - 1] = object;
  return free;
}

void *Rs2ActionForCommand(uint16_t word) {
  if (!word || word > kMaxWords) return nullptr;
  void *object = g_words[word - 1];
  return object && Rs2IsLiveObject(object) ? object : nullptr;
}

} // extern "C"
