/*
 * srv_le.h - little-endian words and dwords in byte buffers: the one place
 * for the byte order of every stored record, file header and clipboard
 * block of the system.
 *
 * Header only: nothing here is exported from cvsrv, so a component that
 * only reads bytes needs the runtime's include folder and nothing more.
 * The runtime is the lowest layer that every reader and writer of stored
 * bytes already depends on (the Windows layer below it keeps its own image
 * and clipboard formats and does not see these headers).
 *
 * Get/Put work in place and do no bounds checks: the caller has checked
 * that the bytes are there. The C++ Append forms add to the end of a
 * std::vector<uint8_t> or a std::string.
 */
#ifndef CV_SRV_LE_H
#define CV_SRV_LE_H

#include <stdint.h>

static inline uint16_t SrvGetLe16(const void *at) {
  const uint8_t *p = (const uint8_t *)at;
  return (uint16_t)(p[0] | (p[1] << 8));
}
static inline uint32_t SrvGetLe32(const void *at) {
  const uint8_t *p = (const uint8_t *)at;
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline void SrvPutLe16(void *at, uint16_t v) {
  uint8_t *p = (uint8_t *)at;
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static inline void SrvPutLe32(void *at, uint32_t v) {
  uint8_t *p = (uint8_t *)at;
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

#ifdef __cplusplus
/* Buf: std::vector<uint8_t> or std::string (anything with push_back of a byte). */
template <class Buf> inline void SrvAppendLe16(Buf &out, uint16_t v) {
  out.push_back(static_cast<typename Buf::value_type>(v & 0xFF));
  out.push_back(static_cast<typename Buf::value_type>(v >> 8));
}
template <class Buf> inline void SrvAppendLe32(Buf &out, uint32_t v) {
  SrvAppendLe16(out, uint16_t(v & 0xFFFF));
  SrvAppendLe16(out, uint16_t(v >> 16));
}
#endif

#endif /* CV_SRV_LE_H */
