// Parameters as the engine's configuration entries exchange them, for the
// tests of the engine's configuration and of the configuration utility:
// one descriptor a parameter (a text field, numbered from 1, at the offset
// of its slot) and the values in slots of ENG_CFG_VALUESLOT bytes, each
// value cut to the slot with its terminating zero.
#pragma once

#include "engbind.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace engtest {

struct Params {
  std::vector<FLDDESC> descs;
  std::vector<char> slots;
  Params() = default;
  Params(std::initializer_list<std::pair<std::string, std::string>> items) {
    for (auto &[n, v] : items) add(n, v);
  }
  void add(const std::string &name, const std::string &value) {
    FLDDESC d{};
    d.fieldNum = static_cast<uint16_t>(descs.size() + 1);
    std::strncpy(d.name, name.c_str(), sizeof d.name - 1);
    d.type = ENG_FLD_ZSTRING;
    d.offset = static_cast<uint16_t>(descs.size() * ENG_CFG_VALUESLOT);
    d.length = ENG_CFG_VALUESLOT;
    descs.push_back(d);
    slots.resize(descs.size() * ENG_CFG_VALUESLOT, 0);
    std::strncpy(slots.data() + (descs.size() - 1) * ENG_CFG_VALUESLOT, value.c_str(), ENG_CFG_VALUESLOT - 1);
  }
  uint16_t count() const { return static_cast<uint16_t>(descs.size()); }
};

} // namespace engtest
