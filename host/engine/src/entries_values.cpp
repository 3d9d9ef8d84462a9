/*
 * entries_values.cpp - value entries: dates, times and timestamps, BCD,
 * memory blocks for callers, and the language drivers (lookup, enumeration,
 * ANSI/native conversion).
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"

namespace kavro {

namespace {

// Compares handles by address and never reads through ld, so a stale or made-up handle can be
// tested.
bool knownLd(ENGLD ld) {
  for (const ENGLDOBJ *x : allLds())
    if (x == ld) return true;
  return false;
}

// Shared by both conversion entries; toNative picks the direction. A length of 0 means src ends
// with a zero: "abc" gives n = 3 and dst[3] is set to 0, so dst needs room for the terminator.
// With an explicit length no terminator is added here.
ENGRESULT convertText(ENGLD ld, bool toNative, char *dst, const char *src, uint32_t length, uint16_t *lossy) {
  if (!dst || !src || (ld && !knownLd(ld))) return ENGERR_INVALIDPARAM;
  size_t n = length ? length : std::strlen(src);
  // Applies to measured and given lengths alike: 65535 bytes pass, 65536 do not.
  if (n > 0xFFFF) return ENGERR_INVALIDPARAM;
  ENGRESULT r = convertLdText(ld, toNative, dst, src, n, lossy);
  if (!length) dst[n] = 0;
  return r;
}

} // namespace

ENGRESULT kv_EngEncodeDate(uint16_t month, uint16_t day, int16_t year, ENGDATE *date) {
  ENTRY(EngEncodeDate);
  if (!date) return ENGERR_INVALIDPARAM;
  // Checked before the store, so a refused date leaves *date as it was.
  if (!validYmd(year, month, day)) return ENGERR_INVALIDPARAM;
  *date = dateFromYmd(year, month, day);
  return ENGERR_NONE;
}

ENGRESULT kv_EngDecodeDate(ENGDATE date, uint16_t *month, uint16_t *day, int16_t *year) {
  ENTRY(EngDecodeDate);
  int y, m, d;
  if (!ymdFromDate(date, y, m, d)) return ENGERR_INVALIDPARAM;
  // Each part is optional; a null pointer skips it.
  if (month) *month = static_cast<uint16_t>(m);
  if (day) *day = static_cast<uint16_t>(d);
  if (year) *year = static_cast<int16_t>(y);
  return ENGERR_NONE;
}

ENGRESULT kv_EngEncodeTime(uint16_t hour, uint16_t minute, uint16_t second, ENGTIME *time) {
  ENTRY(EngEncodeTime);
  if (!time || hour > 23 || minute > 59 || second > 59) return ENGERR_INVALIDPARAM;
  *time = (hour * 3600u + minute * 60u + second) * 1000u;
  return ENGERR_NONE;
}

ENGRESULT kv_EngDecodeTime(ENGTIME time, uint16_t *hour, uint16_t *minute, uint16_t *second) {
  ENTRY(EngDecodeTime);
  // 86400000 is 24 * 3600 * 1000, the milliseconds of one day, so the last valid time is 86399999.
  if (time >= 86400000u) return ENGERR_INVALIDPARAM;
  // Drops the milliseconds: 3723999 becomes 3723 s, which splits into 1:02:03.
  uint32_t s = time / 1000;
  if (hour) *hour = static_cast<uint16_t>(s / 3600);
  if (minute) *minute = static_cast<uint16_t>(s / 60 % 60);
  if (second) *second = static_cast<uint16_t>(s % 60);
  return ENGERR_NONE;
}

ENGRESULT kv_EngEncodeTimestamp(ENGDATE date, ENGTIME time, ENGTIMESTAMP *ts) {
  ENTRY(EngEncodeTimestamp);
  // A time of a full day or more would spill into the day part of the sum. Date 2 with time 1000
  // gives 172801000.
  if (!ts || time >= 86400000u) return ENGERR_INVALIDPARAM;
  *ts = static_cast<double>(date) * 86400000.0 + time;
  return ENGERR_NONE;
}

ENGRESULT kv_EngDecodeTimestamp(ENGTIMESTAMP ts, ENGDATE *date, ENGTIME *time) {
  ENTRY(EngDecodeTimestamp);
  ENGDATE d = 0;
  ENGTIME t = 0;
  // Splits into locals first, so the caller's values change only on success.
  if (!splitTimestamp(ts, d, t)) return ENGERR_INVALIDPARAM;
  if (date) *date = d;
  if (time) *time = t;
  return ENGERR_NONE;
}

ENGRESULT kv_EngBcdToDouble(const ENGBCD *bcd, double *value) {
  ENTRY(EngBcdToDouble);
  if (!bcd || !value) return ENGERR_INVALIDPARAM;
  if (bcd->precision == 0 || bcd->precision > 64) return ENGERR_INVALIDPARAM;
  *value = bcdToDouble(*bcd);
  return ENGERR_NONE;
}

ENGRESULT kv_EngDoubleToBcd(double value, uint16_t precision, uint16_t places, ENGBCD *bcd) {
  ENTRY(EngDoubleToBcd);
  if (!bcd) return ENGERR_INVALIDPARAM;
  return bcdFromDouble(value, precision, places, *bcd) ? ENGERR_NONE : ENGERR_INVALIDPARAM;
}

// The block comes back zeroed. A size of 0 still allocates one byte, so a null result can only
// mean that memory ran out.
ENGRESULT kv_EngMemAlloc(uint32_t size, void **block) {
  ENTRY(EngMemAlloc);
  if (!block) return ENGERR_INVALIDPARAM;
  *block = std::calloc(size ? size : 1, 1);
  return *block ? ENGERR_NONE : ENGERR_NOMEMORY;
}

ENGRESULT kv_EngMemAllocArray(uint16_t count, const uint32_t *sizes, void **blocks) {
  ENTRY(EngMemAllocArray);
  if (!blocks || (count && !sizes)) return ENGERR_INVALIDPARAM;
  for (uint16_t i = 0; i < count; ++i) {
    blocks[i] = std::calloc(sizes[i] ? sizes[i] : 1, 1);
    if (!blocks[i]) {
      // All or nothing: the blocks already made are freed and their slots nulled. Slot i is null
      // from the failed calloc, and later slots were never written.
      for (uint16_t k = 0; k < i; ++k) {
        std::free(blocks[k]);
        blocks[k] = nullptr;
      }
      return ENGERR_NOMEMORY;
    }
  }
  return ENGERR_NONE;
}

ENGRESULT kv_EngMemFree(void *block) {
  ENTRY(EngMemFree);
  std::free(block);
  return ENGERR_NONE;
}

ENGRESULT kv_EngDefaultLd(ENGLD *ld) {
  ENTRY(EngDefaultLd);
  if (!ld) return ENGERR_INVALIDPARAM;
  *ld = defaultLd();
  return ENGERR_NONE;
}

ENGRESULT kv_EngLdByName(const char *name, ENGLD *ld) {
  ENTRY(EngLdByName);
  if (!name || !ld) return ENGERR_INVALIDPARAM;
  *ld = ldByName(name);
  // An unknown name also overwrites *ld, with null.
  return *ld ? ENGERR_NONE : ENGERR_INVALIDPARAM;
}

ENGRESULT kv_EngLdStringOp797(ENGLD ld, uint16_t mode, char *text, uint16_t length) {
  ENTRY(EngLdStringOp797);
  if (!text || (ld && !knownLd(ld))) return ENGERR_INVALIDPARAM;
  if (mode != 1) return ENGERR_NOTSUPPORTED;
  // A nonzero length is only an upper bound; an earlier zero byte ends the text.
  size_t n = length ? strnlen(text, length) : std::strlen(text);
  // Works in place, byte for byte. The unsigned cast keeps bytes from 0x80 up from turning
  // negative.
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(upper1252(static_cast<unsigned char>(text[i])));
  return ENGERR_NONE;
}

ENGRESULT kv_EngAnsiToNative(ENGLD ld, char *dst, const char *src, uint32_t length, uint16_t *lossy) {
  ENTRY(EngAnsiToNative);
  return convertText(ld, true, dst, src, length, lossy);
}

ENGRESULT kv_EngNativeToAnsi(ENGLD ld, char *dst, const char *src, uint32_t length, uint16_t *lossy) {
  ENTRY(EngNativeToAnsi);
  return convertText(ld, false, dst, src, length, lossy);
}

ENGRESULT kv_EngReleaseLd(ENGLD ld) {
  ENTRY(EngReleaseLd);
  // Frees nothing: it only checks the handle, and null counts as valid.
  return !ld || knownLd(ld) ? ENGERR_NONE : ENGERR_INVALIDHNDL;
}

ENGRESULT kv_EngLdEnumStart(void) {
  ENTRY(EngLdEnumStart);
  // The position lives in the shared state, so a new start rewinds any enumeration in progress.
  st().ldEnum = 0;
  return ENGERR_NONE;
}

ENGRESULT kv_EngLdEnumNext(ENGLD *ld) {
  ENTRY(EngLdEnumNext);
  if (!ld) return ENGERR_INVALIDPARAM;
  auto all = allLds();
  // At the end *ld stays untouched and the position does not move, so further calls keep answering
  // EOF until the next start.
  if (st().ldEnum >= all.size()) return ENGERR_EOF;
  *ld = all[st().ldEnum++];
  return ENGERR_NONE;
}

} // namespace kavro
