/*
 * win/le.h - little-endian words and dwords in byte buffers: the one place
 * for the byte order of every stored record, file header, resource
 * template and clipboard block of the system.
 *
 * Header only and in the Windows layer, the lowest layer of the system:
 * every component that reads or writes stored bytes (the Windows layer
 * itself, the language drivers, the runtime, the engine, the libraries)
 * already has this include folder, and nothing needs to be linked for it.
 *
 * Get/Put work in place and do no bounds checks: the caller has checked
 * that the bytes are there. The C++ Append forms add to the end of a
 * std::vector<uint8_t> or a std::string.
 */
#ifndef CV_WIN_LE_H
#define CV_WIN_LE_H

#include <stdint.h>

static inline uint16_t CvGetLe16(const void *at) {
  const uint8_t *p = (const uint8_t *)at;
  return (uint16_t)(p[0] | (p[1] << 8));
}
static inline uint32_t CvGetLe32(const void *at) {
  const uint8_t *p = (const uint8_t *)at;
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline void CvPutLe16(void *at, uint16_t v) {
  uint8_t *p = (uint8_t *)at;
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static inline void CvPutLe32(void *at, uint32_t v) {
  uint8_t *p = (uint8_t *)at;
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

#ifdef __cplusplus
/* Buf: std::vector<uint8_t> or std::string (anything with push_back of a byte). */
template <class Buf> inline void CvAppendLe16(Buf &out, uint16_t v) {
  out.push_back(static_cast<typename Buf::value_type>(v & 0xFF));
  out.push_back(static_cast<typename Buf::value_type>(v >> 8));
}
template <class Buf> inline void CvAppendLe32(Buf &out, uint32_t v) {
  CvAppendLe16(out, uint16_t(v & 0xFFFF));
  CvAppendLe16(out, uint16_t(v >> 16));
}
#endif

#endif /* CV_WIN_LE_H */
