/*
 * entries_copy.cpp - copying records from one cursor to another (the import
 * and export's bulk path): values converted between the fields' types, one
 * batch of the target, a bare physical-order source read in one pass.
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "cursor_file.h"
#include "entries_internal.h"

#include <srv.h>

namespace kavro {

namespace {

/* The text of a logical, time or timestamp value; false for a value that
 * is no time or timestamp. */
static bool valueText(uint16_t type, const Value &in, char *text, size_t size) {
  auto clock = [](ENGTIME t, char *out, size_t n) {
    std::snprintf(out, n, "%02u:%02u:%02u", t / 3600000u % 24u, t / 60000u % 60u, t / 1000u % 60u);
  };
  if (type == ENG_FLD_BOOL) {
    int16_t x = 0;
    std::memcpy(&x, in.data.data(), std::min<size_t>(2, in.data.size()));
    std::snprintf(text, size, "%s", x ? "True" : "False");
    return true;
  }
  if (type == ENG_FLD_TIME) {
    ENGTIME t = 0;
    std::memcpy(&t, in.data.data(), std::min<size_t>(4, in.data.size()));
    if (t >= 86400000u) return false;
    clock(t, text, size);
    return true;
  }
  double ts = 0;
  std::memcpy(&ts, in.data.data(), std::min<size_t>(8, in.data.size()));
  ENGDATE dd = 0;
  ENGTIME tt = 0;
  int y, m, d;
  if (!splitTimestamp(ts, dd, tt) || !ymdFromDate(dd, y, m, d)) return false;
  char hms[16];
  clock(tt, hms, sizeof hms);
  std::snprintf(text, size, "%04d-%02d-%02d %s", y, m, d, hms);
  return true;
}

/* A value of one logical type in another (through its text form where the
 * types differ); false when it cannot be taken over. */
bool convertValue(const FieldSpec &from, const FieldSpec &to, const Value &in, Value &out) {
  /* out keeps its storage: a copy reuses one row for all its records. */
  out.blank = true;
  out.data.clear();
  if (in.blank) return true;
  if (from.type == to.type) {
    out.blank = false;
    out.data.assign(in.data);
    if (to.type == ENG_FLD_ZSTRING && out.data.size() > to.size) out.data.resize(to.size);
    return true;
  }
  auto asDouble = [&](double &d) {
    switch (from.type) {
    case ENG_FLD_INT16:
    case ENG_FLD_BOOL: {
      int16_t x;
      std::memcpy(&x, in.data.data(), 2);
      d = x;
      return true;
    }
    case ENG_FLD_INT32: {
      int32_t x;
      std::memcpy(&x, in.data.data(), 4);
      d = x;
      return true;
    }
    case ENG_FLD_FLOAT: {
      std::memcpy(&d, in.data.data(), 8);
      return true;
    }
    case ENG_FLD_BCD: {
      ENGBCD b;
      std::memcpy(&b, in.data.data(), sizeof b);
      d = bcdToDouble(b);
      return true;
    }
    case ENG_FLD_ZSTRING: {
      char *end = nullptr;
      std::string s = in.data;
      d = std::strtod(s.c_str(), &end);
      return end && end != s.c_str();
    }
    default: return false;
    }
  };
  double d = 0;
  switch (to.type) {
  case ENG_FLD_INT16:
  case ENG_FLD_INT32:
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD:
  case ENG_FLD_BOOL: {
    if (!asDouble(d)) return false;
    out.blank = false;
    if (to.type == ENG_FLD_INT16 || to.type == ENG_FLD_BOOL) {
      if (!(d > -32768.5 && d < 32767.5)) return false; /* NaN included */
      int16_t x = static_cast<int16_t>(std::llround(d));
      out.data.assign(reinterpret_cast<char *>(&x), 2);
    } else if (to.type == ENG_FLD_INT32) {
      if (!(d > -2147483648.5 && d < 2147483647.5)) return false;
      int32_t x = static_cast<int32_t>(std::llround(d));
      out.data.assign(reinterpret_cast<char *>(&x), 4);
    } else if (to.type == ENG_FLD_FLOAT) {
      out.data.assign(reinterpret_cast<char *>(&d), 8);
    } else {
      ENGBCD b;
      if (!bcdFromDouble(d, to.size ? to.size : 32, to.decimals, b)) return false;
      out.data.assign(reinterpret_cast<char *>(&b), sizeof b);
    }
    return true;
  }
  case ENG_FLD_ZSTRING: {
    char text[64];
    if (from.type == ENG_FLD_BOOL || from.type == ENG_FLD_TIME || from.type == ENG_FLD_TIMESTAMP) {
      /* Logicals, times and timestamps as text ("True"/"False", cut to the
       * field as a one-character field keeps "T"/"F"; "hh:mm:ss"; the date
       * "yyyy-mm-dd" and the time). */
      if (!valueText(from.type, in, text, sizeof text)) return false;
      out.blank = false;
      out.data = text;
      if (out.data.size() > to.size) {
        if (from.type != ENG_FLD_BOOL) return false;
        out.data.resize(to.size);
      }
      return true;
    }
    if (!asDouble(d)) return false;
    std::snprintf(text, sizeof text, "%.15g", d);
    out.blank = false;
    out.data = text;
    if (out.data.size() > to.size) return false;
    return true;
  }
  case ENG_FLD_TIMESTAMP:
    if (from.type == ENG_FLD_DATE) {
      int32_t dd;
      std::memcpy(&dd, in.data.data(), 4);
      double ts = dd * 86400000.0;
      out.blank = false;
      out.data.assign(reinterpret_cast<char *>(&ts), 8);
      return true;
    }
    return false;
  case ENG_FLD_DATE:
    if (from.type == ENG_FLD_TIMESTAMP) {
      double ts = 0;
      std::memcpy(&ts, in.data.data(), std::min<size_t>(8, in.data.size()));
      ENGDATE dd = 0;
      ENGTIME tt = 0;
      if (!splitTimestamp(ts, dd, tt)) return false;
      out.blank = false;
      out.data.assign(reinterpret_cast<char *>(&dd), 4);
      return true;
    }
    return false;
  case ENG_FLD_BLOB:
    if (from.type == ENG_FLD_ZSTRING || from.type == ENG_FLD_BYTES) {
      out.blank = false;
      out.data.assign(in.data);
      return true;
    }
    return false;
  default: return false;
  }
}

/* Text between two tables whose language drivers differ in their code page
 * (a copy into a DOS-driver table): each text and memo value goes from the
 * source's character set to ANSI and on to the target's. Text files are
 * left alone: the transfer converts them itself. */
struct TextRecode {
  const ENGLDOBJ *from = nullptr, *to = nullptr;

  static bool textFile(const Table *t) {
    return t->driver && std::strcmp(t->driver->name(), ENG_DRV_ASCII) == 0;
  }
  TextRecode(const Table *s, const Table *t) {
    if (!s->ld || !t->ld || s->ld == t->ld || textFile(s) || textFile(t)) return;
    if (s->ld->codePage == t->ld->codePage && s->ld->charSet == t->ld->charSet) return;
    from = s->ld;
    to = t->ld;
  }
  static bool carriesText(const FieldSpec &f) {
    return f.type == ENG_FLD_ZSTRING || (f.type == ENG_FLD_BLOB && f.subType == ENG_SUB_MEMO);
  }
  /* False when the target's page lacks a character of the value. */
  bool apply(const FieldSpec &target, Value &v) const {
    if (!from || v.blank || v.data.empty() || !carriesText(target)) return true;
    std::string ansi(v.data.size(), '\0');
    uint16_t lossy = 0;
    convertLdText(from, false, ansi.data(), v.data.data(), v.data.size(), &lossy);
    if (lossy) return false;
    convertLdText(to, true, v.data.data(), ansi.data(), ansi.size(), &lossy);
    return !lossy;
  }
};

/* A copy from the first record of a bare cursor in physical order, with no
 * range and no master, reads the source file in one pass (streaming: no
 * order of the source is built, each record is parsed once). */
bool streamable(ENGCUR source, const Cursor *s, const Cursor *t) {
  return source == s && s->orderSpec.fields.empty() && !s->hasLow && !s->hasHigh && !s->master &&
         !s->linkMode && s->table != t->table && !s->isList;
}

template <class CopyRow>
void copyStream(Cursor *s, uint32_t maxRecords, uint32_t &n, uint32_t &bad, ENGRESULT &result,
                CopyRow &copyRow) {
  bool stopped = false;
  ENGRESULT r =
      s->table->file->scanEntries([&](uint32_t recNo, const Row &row, bool deleted, ENGRESULT refused) {
        if (maxRecords && n + bad >= maxRecords) {
          stopped = true;
          return ENGRESULT{ENGERR_EOF}; /* ends the walk */
        }
        if (deleted && !s->showDeleted) return ENGRESULT{ENGERR_NONE};
        /* The source stands on each record as it is copied. */
        s->pos = Pos::On;
        s->beforeCurrent = false;
        s->posKey.clear();
        s->posRecNo = recNo;
        s->posHint = SIZE_MAX;
        if (refused) {
          ++bad;
          return ENGRESULT{ENGERR_NONE};
        }
        if (!copyRow(row)) {
          stopped = true;
          return ENGRESULT{ENGERR_EOF};
        }
        return ENGRESULT{ENGERR_NONE};
      });
  if (r && !stopped) result = r;
  if (!stopped && !r) s->pos = Pos::Eof;
}

template <class CopyRow>
void copyByCursor(ENGCUR sh, Cursor *s, uint32_t maxRecords, uint32_t &n, uint32_t &bad, ENGRESULT &result,
                  CopyRow &copyRow) {
  for (;;) {
    if (maxRecords && n + bad >= maxRecords) break;
    const bool wasOn = s->pos == Pos::On;
    const uint32_t wasRecNo = s->posRecNo;
    ENGRESULT r = CALL(sh, ENGSLOT_NEXT, ENGM_READ, 0, nullptr, nullptr);
    if (r == ENGERR_EOF) break;
    /* A record whose values the source refuses fails alone: the cursor
     * stands on it now, and the copy goes on with the next one. */
    if (r == ENGERR_INVALIDPARAM && s->pos == Pos::On && (!wasOn || s->posRecNo != wasRecNo)) {
      ++bad;
      continue;
    }
    if (r) {
      result = r;
      break;
    }
    Row srow;
    bool deleted;
    r = s->table->file->read(s->posRecNo, srow, deleted);
    if (r) {
      ++bad;
      continue;
    }
    if (!copyRow(srow)) break;
  }
}

} // namespace

ENGRESULT kv_EngCopyRecords(ENGCUR source, ENGCUR target, uint16_t mapCount, const uint16_t *sourceFields,
                            const uint16_t *targetFields, uint32_t maxRecords, uint32_t *copied,
                            uint32_t *failed, uint16_t all) {
  ENTRY(EngCopyRecords);
  if (copied) *copied = 0;
  if (failed) *failed = 0;
  Cursor *s = baseOf(source), *t = baseOf(target);
  if (!s || !t) return ENGERR_INVALIDHNDL;
  if (mapCount && (!sourceFields || !targetFields)) return ENGERR_INVALIDPARAM;
  std::vector<std::pair<uint16_t, uint16_t>> map;
  if (mapCount) {
    for (uint16_t i = 0; i < mapCount; ++i) {
      if (sourceFields[i] < 1 || sourceFields[i] > s->fields.size() || targetFields[i] < 1 ||
          targetFields[i] > t->fields.size())
        return ENGERR_INVALIDPARAM;
      map.emplace_back(sourceFields[i], targetFields[i]);
    }
  } else {
    size_t n = std::min(s->fields.size(), t->fields.size());
    for (size_t i = 1; i <= n; ++i) map.emplace_back(static_cast<uint16_t>(i), static_cast<uint16_t>(i));
  }
  ENGCUR sh = source;
  if (all) CALL0(sh, ENGSLOT_TOSTART, ENGM_VOID);
  if (ENGRESULT r = settlePosition(s)) return r; /* the copy reads its position */
  std::vector<uint8_t> tbuf(t->recordSize + 1);
  uint32_t n = 0, bad = 0;
  ENGRESULT result = ENGERR_NONE;
  Row trow(t->fields.size()); /* the target's values of the record being copied */
  const TextRecode recode(s->table.get(), t->table.get());
  /* One source record into the target: false when the copy must stop
   * (result says why); a record the target refuses only counts as failed. */
  auto copyRow = [&](const Row &srow) {
    if (SrvInterruptRequested()) { /* Ctrl-C: the copy stops and is dropped whole (below) */
      result = ENGERR_INTERRUPTED;
      return false;
    }
    bool ok = true;
    for (auto &m : map)
      ok = convertValue(s->fields[m.first - 1], t->fields[m.second - 1], srow[m.first - 1],
                        trow[m.second - 1]) &&
           recode.apply(t->fields[m.second - 1], trow[m.second - 1]) && ok;
    if (!ok) {
      ++bad;
      return true;
    }
    rowToBuffer(t, trow, tbuf.data());
    for (size_t i = 0; i < t->fields.size(); ++i) {
      if (t->fields[i].type != ENG_FLD_BLOB || trow[i].blank) continue;
      BlobState &b = t->blobs[{tbuf.data(), static_cast<uint16_t>(i + 1)}];
      b.data = trow[i].data;
      b.dirty = true;
      b.mode = 0xFFFF;
    }
    ENGCUR th = target;
    uint16_t out = 0;
    ENGRESULT r = CALL(th, ENGSLOT_INSERT, ENGM_INSERT, 0, tbuf.data(), 0, &out);
    if (r == ENGERR_KEYVIOL || r == ENGERR_INVALIDPARAM) {
      ++bad;
      return true;
    }
    if (r) {
      result = r;
      return false;
    }
    ++n;
    return true;
  };
  /* The whole copy is one commit of the target: a bulk copy then costs one
   * sync of the file, not one per record. */
  if (ENGRESULT r = t->table->beginBatch()) return r;
  if (all && streamable(source, s, t))
    copyStream(s, maxRecords, n, bad, result, copyRow);
  else
    copyByCursor(sh, s, maxRecords, n, bad, result, copyRow);
  /* A copy that stops on an error (Ctrl-C, a failed write) is one job: it
   * is dropped whole, so the target keeps the records it had before. */
  const bool keep = result == ENGERR_NONE;
  if (ENGRESULT r = t->table->endBatch(keep); r || !keep) {
    /* Nothing of the copy reached the file. */
    if (!result) result = r;
    bad += n;
    n = 0;
  }
  if (copied) *copied = n;
  if (failed) *failed = bad;
  return result;
}

ENGRESULT kv_EngTransactionInfo(ENGDB db, uint16_t, uint16_t, ENGXINFO *info) {
  ENTRY(EngTransactionInfo);
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (info) std::memset(info, 0, sizeof *info);
  return ENGERR_NONE;
}

} // namespace kavro
