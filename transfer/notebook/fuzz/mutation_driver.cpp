/*
 * mutation_driver.cpp - a small mutation driver for a libFuzzer-style
 * target, for machines without libFuzzer: it reads seed files from the
 * folders given, and runs the target on a bounded number of inputs made
 * from them by fixed-seed mutations (bit flips, byte sets, interesting
 * 16-bit values, cuts, duplicated and removed slices, spliced records).
 *
 *   fuzz_notebook [--runs N] [--seed S] FOLDER_OR_FILE...
 *
 * Exits 0 after N runs; a crash ends it as the target's crash does. The
 * input being run is kept in memory only; with CV_FUZZ_LAST=path it is
 * written there first, so a crash leaves its input behind.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Mutate(Bytes &b, std::mt19937 &rng, const std::vector<Bytes> &seeds) {
  auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
  static const uint16_t kInteresting[] = {0,      1,      2,      3,      6,      0x7F,
                                          0x80,   0xFF,   0x100,  0x7FF,  0x800,  0x820,
                                          0x1000, 0x2FFF, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  const unsigned rounds = 1 + rng() % 6;
  for (unsigned i = 0; i < rounds; ++i) {
    switch (rng() % 7) {
    case 0:
      if (!b.empty()) b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
      break;
    case 1:
      if (!b.empty()) b[pick(b.size())] = uint8_t(rng());
      break;
    case 2:
      if (b.size() >= 2) {
        size_t at = pick(b.size() - 1);
        uint16_t v = kInteresting[rng() % (sizeof kInteresting / sizeof kInteresting[0])];
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
      }
      break;
    case 3:
      if (!b.empty()) b.resize(pick(b.size()));
      break;
    case 4:
      if (!b.empty() && b.size() < 1 << 20) {
        size_t at = pick(b.size()), n = 1 + pick(std::min<size_t>(64, b.size() - at));
        Bytes slice(b.begin() + long(at), b.begin() + long(at + n));
        b.insert(b.begin() + long(pick(b.size())), slice.begin(), slice.end());
      }
      break;
    case 5:
      if (!b.empty()) {
        size_t at = pick(b.size()), n = 1 + pick(std::min<size_t>(64, b.size() - at));
        b.erase(b.begin() + long(at), b.begin() + long(at + n));
      }
      break;
    case 6:
      if (!seeds.empty()) {
        const Bytes &o = seeds[pick(seeds.size())];
        if (!o.empty()) {
          size_t at = pick(o.size()), n = 1 + pick(std::min<size_t>(256, o.size() - at));
          b.insert(b.begin() + long(pick(b.size() + 1)), o.begin() + long(at), o.begin() + long(at + n));
        }
      }
      break;
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  unsigned long runs = 10000, seed = 1;
  std::vector<Bytes> seeds;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--seed" && i + 1 < argc)
      seed = std::strtoul(argv[++i], nullptr, 10);
    else if (std::filesystem::is_directory(a)) {
      for (const auto &e : std::filesystem::directory_iterator(a))
        if (e.is_regular_file()) seeds.push_back(ReadFile(e.path()));
    } else if (std::filesystem::is_regular_file(a)) {
      seeds.push_back(ReadFile(a));
    }
  }
  if (seeds.empty()) seeds.push_back(Bytes{0, 0, 2, 0, 1, 0x10, 1, 0, 0, 0});
  const char *last = std::getenv("CV_FUZZ_LAST");
  std::mt19937 rng{static_cast<uint32_t>(seed)};
  for (const Bytes &s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  for (unsigned long n = 0; n < runs; ++n) {
    Bytes b = seeds[rng() % seeds.size()];
    Mutate(b, rng, seeds);
    if (last) {
      std::ofstream(last, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    }
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  std::printf("%lu inputs from %zu seeds, no crash\n", runs, seeds.size());
  return 0;
}
