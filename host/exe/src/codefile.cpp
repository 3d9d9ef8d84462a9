// The executor's code file: encoding, checked decoding, and writing through
// a temporary file that replaces the target only when it is complete. See
// exe.h for the layout and the meaning of each error.
#include "exe.h"

#include <srv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

struct EXECODEFILE {
  std::vector<uint8_t> bytes;
  size_t designAt, designSize, codeAt, codeSize;
  uint16_t flags;
};

namespace {

uint32_t fnv1a(const uint8_t *p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void put16(std::vector<uint8_t> &b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t> &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::vector<uint8_t> encode(const void *design, size_t ds, const void *code, size_t cs, uint16_t flags) {
  std::vector<uint8_t> b(EXE_SIGNATURE, EXE_SIGNATURE + sizeof EXE_SIGNATURE);
  put16(b, EXE_CODEFILE_VERSION);
  put16(b, flags);
  put32(b, static_cast<uint32_t>(ds));
  if (ds) b.insert(b.end(), static_cast<const uint8_t *>(design), static_cast<const uint8_t *>(design) + ds);
  put32(b, static_cast<uint32_t>(cs));
  if (cs) b.insert(b.end(), static_cast<const uint8_t *>(code), static_cast<const uint8_t *>(code) + cs);
  put32(b, fnv1a(b.data(), b.size()));
  return b;
}

std::string native(const char *path) {
  char buf[4 * SRV_MAXPATH];
  return SrvPathToNative(path, buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace

extern "C" {

size_t ExeEncodeCodeFile(const void *design, size_t ds, const void *code, size_t cs, uint16_t flags,
                         uint8_t *out, size_t outSize) {
  if (ds >= EXE_MAX_PART || cs >= EXE_MAX_PART) return 0;
  std::vector<uint8_t> b = encode(design, ds, code, cs, flags);
  if (out && outSize >= b.size()) std::memcpy(out, b.data(), b.size());
  return b.size();
}

uint16_t ExeOpenCodeFile(const char *path, EXECODEFILE **file) {
  if (!file) return EXEERR_NOTFOUND;
  *file = nullptr;
  std::string p = path ? native(path) : std::string();
  FILE *f = p.empty() ? nullptr : std::fopen(p.c_str(), "rb");
  if (!f) return EXEERR_NOTFOUND;
  auto *cf = new (std::nothrow) EXECODEFILE{};
  if (!cf) {
    std::fclose(f);
    return EXEERR_NOMEM;
  }
  uint8_t chunk[65536];
  size_t n;
  bool tooBig = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    cf->bytes.insert(cf->bytes.end(), chunk, chunk + n);
    if (cf->bytes.size() > 2 * size_t(EXE_MAX_PART) + 64) {
      tooBig = true;
      break;
    }
  }
  std::fclose(f);
  const std::vector<uint8_t> &b = cf->bytes;
  auto refuse = [&] {
    delete cf;
    return EXEERR_BADFILE;
  };
  if (tooBig || b.size() < EXE_HEADER_SIZE + 12 || std::memcmp(b.data(), EXE_SIGNATURE, sizeof EXE_SIGNATURE))
    return refuse();
  if ((b[16] | (b[17] << 8)) != EXE_CODEFILE_VERSION) return refuse();
  cf->flags = uint16_t(b[18] | (b[19] << 8));
  size_t at = EXE_HEADER_SIZE, end = b.size() - 4;
  if (fnv1a(b.data(), end) != get32(b.data() + end)) return refuse();
  cf->designSize = get32(b.data() + at);
  at += 4;
  if (cf->designSize > end - at) return refuse();
  cf->designAt = at;
  at += cf->designSize;
  if (end - at < 4) return refuse();
  cf->codeSize = get32(b.data() + at);
  at += 4;
  if (cf->codeSize != end - at) return refuse();
  cf->codeAt = at;
  *file = cf;
  return 0;
}

void ExeCloseCodeFile(EXECODEFILE *file) { delete file; }

uint16_t ExeDesignData(const EXECODEFILE *f, const void **data, size_t *size) {
  if (!f || !data || !size) return EXEERR_BADFILE;
  *data = f->bytes.data() + f->designAt;
  *size = f->designSize;
  return 0;
}

uint16_t ExeCodeData(const EXECODEFILE *f, const void **data, size_t *size) {
  if (!f || !data || !size) return EXEERR_BADFILE;
  *data = f->bytes.data() + f->codeAt;
  *size = f->codeSize;
  return 0;
}

uint16_t ExeCodeFileFlags(const EXECODEFILE *f) { return f ? f->flags : 0; }

uint16_t ExeWriteCodeFile(const char *path, const void *design, size_t ds, const void *code, size_t cs,
                          uint16_t flags) {
  if (!path || ds >= EXE_MAX_PART || cs >= EXE_MAX_PART) return EXEERR_WRITE;
  std::string target = native(path);
  if (target.empty()) return EXEERR_WRITE;
  std::vector<uint8_t> b = encode(design, ds, code, cs, flags);
  std::string temp = target + ".cvtmp" + std::to_string(getpid());
  FILE *f = std::fopen(temp.c_str(), "wb");
  if (!f) return EXEERR_WRITE;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    return EXEERR_WRITE;
  }
  return 0;
}

} // extern "C"
