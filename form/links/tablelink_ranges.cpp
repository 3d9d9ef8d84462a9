// Key ranges of table links and index switching. A link's range is kept
// as texts (exact values of the leading key fields, then a low and a high
// bound of the next one, either possibly empty) so that it survives saving
// and restructuring; it is put into key buffers and applied to the cursor
// whenever the table is opened or the index switched.
//
// A bound whose value cannot be put into its key field fails the range
// with the put's error: the cursor is never left with a range narrower or
// wider than the texts say while success is reported.
#include "tablelink.h"

#include "srv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> rangeTexts(const TABLELINK *l) {
  std::vector<std::string> v;
  if (!l->rangeTexts || !l->rangeLength) return v;
  const char *p = l->rangeTexts, *end = l->rangeTexts + l->rangeLength;
  while (p < end) {
    const char *z = static_cast<const char *>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!z) break;
    v.emplace_back(p, z);
    p = z + 1;
  }
  return v;
}

// A number of a range text, in the user's number format ([intl]), as the
// form shows numbers and the filter language reads them ("1.000" is a
// thousand, "1,5" one and a half); money may carry its currency. False when
// the text is no number, or no whole number in lo..hi for an integer field.
bool rangeNumber(const std::string &text, const FLDDESC *d, double lo, double hi, double *out) {
  uint16_t format =
      d->type == ENG_FLD_FLOAT && d->subType == ENG_SUB_MONEY ? uint16_t(SRVFMT_MONEY) : uint16_t(0);
  if (text.empty() || SrvParseNumber(text.c_str(), format, out)) return false;
  bool integer = d->type == ENG_FLD_INT16 || d->type == ENG_FLD_INT32;
  return !integer || (*out == std::floor(*out) && *out >= lo && *out <= hi);
}

// Puts a text into a field of the buffer, converted to the field's type.
uint16_t putText(TABLELINK *l, uint16_t field, void *buf, const std::string &text) {
  if (FMFLDDESC(l, field) && FMFLDDESC(l, field)->type == ENG_FLD_ZSTRING)
    return EngPutFieldValue(l->cursor, field, buf, text.c_str());
  FMRANGEVALUE v;
  if (uint16_t e = FMrangeTextValue(l, field, text.c_str(), &v)) return e;
  return EngPutFieldValue(l->cursor, field, buf, &v);
}

} // namespace

extern "C" {

uint16_t FMrangeTextValue(TABLELINK *l, uint16_t field, const char *text, FMRANGEVALUE *out) {
  const FLDDESC *d = FMFLDDESC(l, field);
  if (!d) return FMERR_BADFIELD;
  const std::string t = text ? text : "";
  uint16_t format = 0;
  double v = 0;
  std::memset(out, 0, sizeof *out);
  switch (d->type) {
  case ENG_FLD_INT16:
    if (!rangeNumber(t, d, INT16_MIN, INT16_MAX, &v)) return ENGERR_INVALIDPARAM;
    out->i16 = static_cast<int16_t>(v);
    return 0;
  case ENG_FLD_INT32:
    if (!rangeNumber(t, d, INT32_MIN, INT32_MAX, &v)) return ENGERR_INVALIDPARAM;
    out->i32 = static_cast<int32_t>(v);
    return 0;
  case ENG_FLD_FLOAT:
    if (!rangeNumber(t, d, 0, 0, &out->number)) return ENGERR_INVALIDPARAM;
    return 0;
  case ENG_FLD_BCD: // read as a number, put as the engine's BCD
    if (!rangeNumber(t, d, 0, 0, &v)) return ENGERR_INVALIDPARAM;
    return EngDoubleToBcd(v, d->units1, d->units2, &out->bcd) ? ENGERR_INVALIDPARAM : 0;
  case ENG_FLD_DATE: // in the default date format, as the form shows dates
    SrvDefaultFormat(SRVFMTKIND_DATE, &format);
    return SrvParseDate(t.c_str(), format, &out->i32) ? ENGERR_INVALIDPARAM : 0;
  case ENG_FLD_TIME: {
    int32_t ms = 0;
    SrvDefaultFormat(SRVFMTKIND_TIME, &format);
    if (SrvParseTime(t.c_str(), format, &ms)) return ENGERR_INVALIDPARAM;
    out->u32 = static_cast<uint32_t>(ms);
    return 0;
  }
  case ENG_FLD_TIMESTAMP:
    SrvDefaultFormat(SRVFMTKIND_TIMESTAMP, &format);
    return SrvParseTimestamp(t.c_str(), format, &out->number) ? ENGERR_INVALIDPARAM : 0;
  case ENG_FLD_BOOL: {
    int16_t b = 0;
    if (SrvParseLogical(t.c_str(), 0, &b)) return ENGERR_INVALIDPARAM;
    out->i16 = b ? 1 : 0;
    return 0;
  }
  default: return ENGERR_INVALIDPARAM;
  }
}

uint16_t FMbuildRangeKeys(TABLELINK *l, void **low, void **high, uint16_t *partial, uint16_t *count) {
  *low = *high = nullptr;
  *partial = *count = 0;
  std::vector<std::string> texts = rangeTexts(l);
  if (std::all_of(texts.begin(), texts.end(), [](const std::string &s) { return s.empty(); })) return 0;
  void *buf = SrvAlloc(l->props.recordSize ? l->props.recordSize : 1);
  if (!buf) return FMERR_NOMEM;
  EngBlankRecord(l->cursor, buf);
  uint16_t savedFlags = l->linkFlags, saved2 = l->flags2;
  l->linkFlags |= TL_KEYPUT;
  l->flags2 |= TL2_INTERNALPUT;
  uint16_t e = 0;
  size_t exactCount = texts.size() >= 2 ? texts.size() - 2 : 0;
  for (size_t i = 0; i < exactCount && !e; ++i) {
    if (texts[i].empty()) continue;
    if (*count >= l->index.fldsInKey) break;
    e = putText(l, l->index.keyFields[*count], buf, texts[i]);
    if (!e) ++*count;
  }
  std::string lo = texts.size() >= 2 ? texts[texts.size() - 2] : std::string();
  std::string hi = texts.size() >= 2 ? texts.back() : std::string();
  if (!e) {
    if (!lo.empty() && !hi.empty()) {
      *low = buf;
      *high = SrvAlloc(l->props.recordSize ? l->props.recordSize : 1);
      if (!*high)
        e = FMERR_NOMEM;
      else
        std::memcpy(*high, buf, l->props.recordSize);
    } else if (!lo.empty()) {
      *low = buf;
    } else if (!hi.empty()) {
      *high = buf;
    } else {
      *low = *high = buf;
    }
  }
  if (!e && (!lo.empty() || !hi.empty()) && *count < l->index.fldsInKey) {
    uint16_t field = l->index.keyFields[*count];
    const FLDDESC *d = FMFLDDESC(l, field);
    if ((l->linkFlags & TL_FILTERRANGE) && d && d->type == ENG_FLD_ZSTRING) {
      size_t len = std::max(lo.size(), hi.size());
      *partial = static_cast<uint16_t>(std::min<size_t>(len, d->length ? d->length - 1u : 0u));
    } else {
      ++*count;
    }
    if (*partial) {
      // A prefix longer than the key field matches by its first characters.
      if (lo.size() > *partial) lo.resize(*partial);
      if (hi.size() > *partial) hi.resize(*partial);
    }
    if (!hi.empty()) e = putText(l, field, *high, hi);
    if (!e && !lo.empty()) e = putText(l, field, *low, lo);
  }
  l->linkFlags = savedFlags;
  l->flags2 = saved2;
  if (e) {
    if (*high && *high != buf) SrvFree(*high);
    SrvFree(buf);
    *low = *high = nullptr;
    *count = *partial = 0;
  } else if (!*low && !*high) {
    SrvFree(buf);
  }
  return e;
}

uint16_t FMSETRANGECURSOR(TABLELINK *link) {
  if (!link || !link->cursor) return 0;
  if (FMISXBASE(link)) {
    uint16_t on = (link->linkFlags & TL_SHOWDELETED) ? 1 : 0;
    if (uint16_t e = EngSetProperty(link->cursor, ENG_PROP_SOFTDELETEON, on)) return e;
    link->props.deletedOn = on;
  }
  if (!link->keyCount && !link->index.fldsInKey) return 0;
  void *low = nullptr, *high = nullptr;
  uint16_t partial = 0, count = 0;
  if (uint16_t e = FMbuildRangeKeys(link, &low, &high, &partial, &count)) return e;
  uint16_t e = EngSetRange(link->cursor, 0, count, partial, low, 1, count, partial, high, 1);
  if (high != low) SrvFree(high);
  SrvFree(low);
  return e;
}

uint16_t FMSWITCHINDEX(TABLELINK *link, uint16_t keepRecord) {
  if (!link || (link->flags3 & TL3_FIXEDINDEX) || !link->cursor) return 0;
  uint16_t e =
      EngSwitchIndex(&link->cursor, link->index.name, link->index.tagName, link->index.indexId, keepRecord);
  if (e && keepRecord) {
    keepRecord = 0;
    e = EngSwitchIndex(&link->cursor, link->index.name, link->index.tagName, link->index.indexId, 0);
  }
  if (e) return e;
  if (!keepRecord) FMsetLinkState(link, RS_BOF, RS_VALID);
  if ((e = EngGetCurProps(link->cursor, &link->props))) return e;
  if ((e = FMGETINDEXINFO(link))) return e;
  return FMSETRANGECURSOR(link);
}

} // extern "C"

extern "C" {

uint16_t FMsaveRange(TABLELINK *link, FMRANGESNAPSHOT **out) {
  if (!out || !link) return FMERR_NOTHING;
  auto *s = static_cast<FMRANGESNAPSHOT *>(SrvAlloc(sizeof(FMRANGESNAPSHOT)));
  if (!s) return FMERR_NOMEM;
  std::memset(s, 0, sizeof *s);
  s->index = link->index;
  if (link->rangeTexts && link->rangeLength) {
    s->texts = static_cast<char *>(SrvAlloc(link->rangeLength));
    if (!s->texts) {
      SrvFree(s);
      return FMERR_NOMEM;
    }
    std::memcpy(s->texts, link->rangeTexts, link->rangeLength);
    s->length = link->rangeLength;
  }
  s->prefix = (link->linkFlags & TL_FILTERRANGE) ? 1 : 0;
  *out = s;
  return 0;
}

void FMrestoreRange(TABLELINK *link, FMRANGESNAPSHOT *snapshot) {
  if (!link || !snapshot) return;
  SrvFree(link->rangeTexts);
  link->rangeTexts = snapshot->texts;
  link->rangeLength = snapshot->length;
  snapshot->texts = nullptr;
  if (snapshot->prefix) link->linkFlags |= TL_FILTERRANGE;
  link->index = snapshot->index;
  FMfreeRangeSnapshot(snapshot);
}

void FMfreeRangeSnapshot(FMRANGESNAPSHOT *snapshot) {
  if (!snapshot) return;
  SrvFree(snapshot->texts);
  SrvFree(snapshot);
}

} // extern "C"
