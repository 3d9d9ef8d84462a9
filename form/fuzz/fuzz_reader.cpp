// Fuzz target of the document reader: any bytes go through the container
// reader; it must answer a document or a code, never crash, read past its
// input or leave objects behind.
//
// Two drivers share the target:
//  - under clang with -fsanitize=fuzzer, libFuzzer calls
//    LLVMFuzzerTestOneInput (build with -DCV_FUZZ_LIBFUZZER=ON);
//  - everywhere else, main() is a mutation driver: it starts from seed
//    files (the golden fixture by default), applies random byte flips,
//    inserts, deletes, copies of a chunk and "interesting" words with a
//    fixed seed, and stops after --iterations inputs or --seconds seconds.
// Usage: fuzz_form_reader [--iterations N] [--seconds S] [--seed K] [SEED...]
// A crashing input is written to fuzz-crash.bin before the run aborts.
#include "cvwform.h"
#include "fmclasses.h"
#include "formfile.h"

#include <srv.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool g_ready = false;
long g_documents = 0; // inputs that gave a document
const Bytes *g_current = nullptr;

void setUp() {
  if (g_ready) return;
  g_ready = true;
  Rs2ResetRegistry();
  FMresetRegistration();
  REGISTERFORMOBJECTS(0);
  SrvSetErrorDisplay(
      [](void *, SRVERRCTX *, uint16_t, uint16_t, const char *, uint16_t) -> uint16_t { return 1; }, nullptr);
}

void readOnce(const uint8_t *data, size_t size) {
  size_t live = Rs2LiveObjectCount();
  SRVSTREAM *st = nullptr;
  if (SrvStreamOpenMemory(&st, data, size, SRVSTREAM_READ)) return;
  uint16_t error = 0;
  FORMMGR *d = FMreadDocumentFile(st, 0, nullptr, &error);
  SrvStreamClose(st);
  if (d) {
    ++g_documents;
    // A document read back must also save: the writer walks what the
    // reader built.
    FMSAVEPLAN plan;
    if (FMplanSave(d, &plan)) {
      SRVSTREAM *out = nullptr;
      SrvStreamOpenMemory(&out, nullptr, 0, SRVSTREAM_WRITE);
      FMwriteDocumentFile(out, d, &plan);
      SrvStreamClose(out);
    }
    Rs2DestroyObject(d);
  }
  if (Rs2LiveObjectCount() != live) {
    std::fprintf(stderr, "objects left behind after a read (code 0x%04X)\n", error);
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  setUp();
  readOnce(data, size);
  return 0;
}

#ifndef CV_FUZZ_LIBFUZZER
namespace {

Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The hex fixtures of the tests: "# comment" lines and hex bytes.
Bytes readSeed(const std::string &path) {
  Bytes raw = readFile(path);
  if (path.size() < 4 || path.substr(path.size() - 4) != ".hex") return raw;
  Bytes b;
  std::string text(raw.begin(), raw.end()), line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    line = line.substr(0, line.find('#'));
    for (size_t i = 0; i + 1 < line.size();) {
      if (std::isxdigit(static_cast<unsigned char>(line[i])) &&
          std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
        b.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        i += 2;
      } else {
        ++i;
      }
    }
  }
  return b;
}

void onCrash(int sig) {
  if (g_current) {
    std::ofstream("fuzz-crash.bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(g_current->data()), g_current->size());
    std::fprintf(stderr, "signal %d: input written to fuzz-crash.bin\n", sig);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

Bytes mutate(const Bytes &seed, std::mt19937 &rng) {
  Bytes b = seed;
  static const uint16_t interesting[] = {0,      1,      0x7F,   0x80,   0xFF,   0x100,
                                         0x7FFF, 0x8000, 0xFFFF, 0xFE01, 0xFE07, 0xFF00};
  int rounds = 1 + static_cast<int>(rng() % 8);
  for (int r = 0; r < rounds; ++r) {
    size_t n = b.size();
    switch (rng() % 6) {
    case 0:
      if (n) b[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
      break;
    case 1:
      if (n) b[rng() % n] = static_cast<uint8_t>(rng());
      break;
    case 2:
      if (n > 1) {
        size_t at = rng() % (n - 1);
        uint16_t w = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
        b[at] = uint8_t(w), b[at + 1] = uint8_t(w >> 8);
      }
      break;
    case 3:
      if (n) {
        size_t from = rng() % n, len = 1 + rng() % 16;
        b.erase(b.begin() + from, b.begin() + std::min(n, from + len));
      }
      break;
    case 4: b.insert(b.begin() + (n ? rng() % n : 0), 1 + rng() % 8, static_cast<uint8_t>(rng())); break;
    default:
      if (n > 8) {
        size_t from = rng() % n, len = 1 + rng() % std::min<size_t>(32, n - from), to = rng() % n;
        Bytes chunk(b.begin() + from, b.begin() + from + len);
        b.insert(b.begin() + to, chunk.begin(), chunk.end());
      }
      break;
    }
  }
  return b;
}

} // namespace

int main(int argc, char **argv) {
  long iterations = 2000, seconds = 0;
  unsigned seed = 1;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--iterations" && i + 1 < argc)
      iterations = std::atol(argv[++i]);
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::atol(argv[++i]), iterations = -1;
    else if (a == "--seed" && i + 1 < argc)
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    else
      seeds.push_back(a);
  }
  if (seeds.empty()) {
    const char *src = std::getenv("CV_SOURCE_DIR");
    seeds.push_back(std::string(src ? src : "..") + "/form/tests/data/small_form.hex");
  }
  std::vector<Bytes> corpus;
  for (const std::string &s : seeds) {
    Bytes b = readSeed(s);
    if (b.empty()) {
      std::fprintf(stderr, "no seed in %s\n", s.c_str());
      return 2;
    }
    corpus.push_back(b);
  }
  setUp();
  std::signal(SIGSEGV, onCrash);
  std::signal(SIGABRT, onCrash);
  std::mt19937 rng(seed);
  auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (const Bytes &b : corpus) {
    g_current = &b;
    readOnce(b.data(), b.size());
  }
  while (iterations < 0 ? std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)
                        : done < iterations) {
    Bytes input = mutate(corpus[rng() % corpus.size()], rng);
    g_current = &input;
    readOnce(input.data(), input.size());
    ++done;
  }
  std::printf("%ld inputs read, %ld gave a document, no crash\n", done, g_documents);
  return 0;
}
#endif
