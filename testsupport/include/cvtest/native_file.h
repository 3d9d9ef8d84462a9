// Test support for what a native table's file shows from outside, without
// the engine: how many commits its writers have made.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace cvtest {

// Commits made to a native table's file: the change counter of the file's
// header (bytes 24-27, big-endian), which every commit of any writer moves
// by one. A bulk job that writes in one batch moves it once however many
// records it writes. 0 when the file cannot be read.
inline uint32_t nativeCommitCount(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[4] = {0, 0, 0, 0};
  if (!in.seekg(24) || !in.read(reinterpret_cast<char *>(b), 4)) return 0;
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

} // namespace cvtest
