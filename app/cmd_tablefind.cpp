// cvhost table find TABLE --field F --value V [--pattern] [--case]
//                    [--backward] [--from N]
//
// Runs a search handle of the executor over a cursor of the table and
// prints the number of every matching record, one a line, in the order
// met: forwards from record N (default the first) to the end, or with
// --backward from N (default the last) to the beginning.
//
// Without --pattern the value is compared with the field's value (numbers,
// dates and logicals by value, the value given as dump text of the field's
// type), so ".." and "@" are found as the characters they are; --pattern
// makes them wildcards (".." any run, "@" one character, the whole text
// must match). The search is case-blind unless --case is given.
//
// The records reach the handle through a source over the engine cursor:
// a record's position is its sequence number. Errors: an unknown field, a
// value the field's type cannot hold or a pattern longer than the executor
// takes are wrong arguments (the message and the usage line, exit code 2);
// an unknown table or a record number past the table end the command with
// the engine's message and exit code 1.
#include "engine_handles.h"
#include "table_codec.h"

#include <cvhost/command.h>

#include <engbind.h>
#include <exe_search.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cvtable;

using cvhost_engine::Db;

using cvhost_engine::Cur;

// The cursor as the records of a search handle.
struct CursorSource {
  ENGCUR cur = nullptr;
  std::vector<FLDDESC> fields;
  std::vector<unsigned char> buf;
  uint16_t codePage = 1252;
  uint32_t seqNo = 0;      // the record the source stands on
  std::string text;        // the last field text handed out
  std::vector<char> value; // scratch of a field's value
};

// A field's typed value (raw as the engine keeps it) as the executor's value;
// text kinds and the rest as text in the table's code page.
uint16_t toExeValue(CursorSource &s, const FLDDESC &f, const void *raw, bool blank, int asText,
                    EXEVALUE *out) {
  *out = EXEVALUE{};
  if (blank) {
    out->flags = EXEVF_BLANK;
    out->type = f.type == ENG_FLD_ZSTRING ? EXEVT_TEXT : EXEVT_NONE;
    out->text = "";
    return 0;
  }
  if (!asText) {
    switch (f.type) {
    case ENG_FLD_INT16: {
      int16_t v;
      std::memcpy(&v, raw, sizeof v);
      out->type = EXEVT_NUMBER;
      out->number = v;
      return 0;
    }
    case ENG_FLD_INT32:
    case ENG_FLD_DATE: {
      int32_t v;
      std::memcpy(&v, raw, sizeof v);
      out->type = f.type == ENG_FLD_DATE ? EXEVT_DATE : EXEVT_NUMBER;
      out->number = v;
      return 0;
    }
    case ENG_FLD_FLOAT: {
      double v;
      std::memcpy(&v, raw, sizeof v);
      out->type = EXEVT_NUMBER;
      out->number = v;
      return 0;
    }
    case ENG_FLD_BOOL: {
      int16_t v;
      std::memcpy(&v, raw, sizeof v);
      out->type = EXEVT_LOGICAL;
      out->number = v ? 1 : 0;
      return 0;
    }
    default: break;
    }
  }
  if (f.type == ENG_FLD_ZSTRING) {
    const char *p = static_cast<const char *>(raw);
    s.text.assign(p, strnlen(p, f.length));
  } else {
    // The dump text of the record's field, back in the table's code page.
    std::string raw8;
    unescape(fieldText(s.cur, f, s.buf.data(), s.codePage), raw8);
    s.text = cvToCodePage(s.codePage, raw8);
  }
  out->type = EXEVT_TEXT;
  out->text = s.text.c_str();
  out->length = (uint32_t)s.text.size();
  return 0;
}

uint16_t srcField(void *ctx, uint16_t field, uint16_t, int asText, EXEVALUE *out) {
  auto &s = *static_cast<CursorSource *>(ctx);
  if (field == 0 || field > s.fields.size()) return EXEERR_ARGS;
  const FLDDESC &f = s.fields[field - 1];
  s.value.assign((size_t)f.length + 16, 0);
  uint16_t blank = 0;
  if (uint16_t rc = EngGetFieldValue(s.cur, field, s.buf.data(), s.value.data(), &blank)) return rc;
  return toExeValue(s, f, s.value.data(), blank != 0, asText, out);
}

uint16_t srcSeek(void *ctx, uint32_t position) {
  auto &s = *static_cast<CursorSource *>(ctx);
  if (uint16_t rc = EngGotoSeqNo(s.cur, position)) return rc;
  if (uint16_t rc = EngReadRecord(s.cur, 0, s.buf.data(), nullptr)) return rc;
  s.seqNo = position;
  return 0;
}

uint16_t srcMove(void *ctx, int dir) {
  auto &s = *static_cast<CursorSource *>(ctx);
  uint16_t rc = dir > 0 ? EngNextRecord(s.cur, 0, s.buf.data(), nullptr)
                        : EngPriorRecord(s.cur, 0, s.buf.data(), nullptr);
  if (rc == ENGERR_EOF || rc == ENGERR_BOF) {
    srcSeek(ctx, s.seqNo); // stays on the record it stood on
    return EXE_SOURCE_END;
  }
  if (rc) return rc;
  return EngGetSeqNo(s.cur, &s.seqNo);
}

uint16_t srcTell(void *ctx, uint32_t *position) {
  *position = static_cast<CursorSource *>(ctx)->seqNo;
  return 0;
}

struct SearchFree {
  void operator()(EXESEARCH *s) const { ExeFreeSearch(s); }
};

int findField(const std::vector<FLDDESC> &fields, const std::string &name) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (strcasecmp(fields[i].name, name.c_str()) == 0) return (int)i + 1;
  return 0;
}

int cmdFind(CvHost &host, const CvArgs &a) {
  const std::string table = a.operands()[0];
  Db db;
  if (uint16_t rc = EngOpenDatabase(cvToAnsi(host.workdir()).c_str(), nullptr, 0, 1, nullptr, 0, nullptr,
                                    nullptr, &db.db))
    return host.fail(rc, host.workdir());
  Cur cur;
  if (uint16_t rc = EngOpenTable(db.db, cvToAnsi(table).c_str(), nullptr, nullptr, nullptr, 0,
                                 ENG_OPEN_READONLY, ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &cur.c))
    return host.fail(rc, table);

  CursorSource src;
  src.cur = cur.c;
  CURPROPS props{};
  ENGLD ld = nullptr;
  if (EngCursorLd(cur.c, &ld) == 0 && ld && ld->codePage) src.codePage = ld->codePage;
  if (uint16_t rc = EngGetCurProps(cur.c, &props)) return host.fail(rc, table);
  src.fields.resize(props.fieldCount);
  if (!src.fields.empty())
    if (uint16_t rc = EngGetFieldDescs(cur.c, src.fields.data())) return host.fail(rc, table);
  src.buf.assign((size_t)props.recordSize + 16, 0);

  const std::string fieldName = cvToCodePage(src.codePage, a.get("field"));
  int field = findField(src.fields, fieldName);
  if (!field) return host.wrongArgs("Feld \"" + a.get("field") + "\" gibt es in " + table + " nicht.");
  const bool pattern = a.has("pattern"), backward = a.has("backward");
  const int ignoreCase = a.has("case") ? 0 : 1;
  const std::string value = a.get("value");

  // The wanted value: a pattern's text, or the value in the field's type.
  std::string patternText;
  EXEVALUE wanted{};
  Cell cell;
  if (pattern) {
    std::string problem;
    if (!cvCheckText(src.codePage, value, &problem))
      return host.wrongArgs("Feld " + a.get("field") + ": " + problem);
    patternText = cvToCodePage(src.codePage, value);
    if (patternText.size() > EXE_MAX_PATTERN)
      return host.wrongArgs("Suchmuster zu lang (höchstens " + std::to_string(EXE_MAX_PATTERN) +
                            " Zeichen).");
  } else {
    std::string error;
    const FLDDESC &f = src.fields[field - 1];
    if (!parseCell(f, value, src.codePage, cell, error))
      return host.wrongArgs("Feld " + a.get("field") + ": " + error);
    cell.bytes.resize(std::max<size_t>(cell.bytes.size(), (size_t)f.length + 1), '\0');
    toExeValue(src, f, cell.bytes.data(), cell.blank || value.empty(), 0, &wanted);
    if (wanted.type == EXEVT_TEXT) {
      patternText = src.text; // keeps the bytes while the source reads records
      wanted.text = patternText.c_str();
    }
  }

  // The first record to look at.
  uint16_t rc = backward ? EngMoveToEnd(cur.c) : EngMoveToStart(cur.c);
  if (rc == 0)
    rc = backward ? EngPriorRecord(cur.c, 0, src.buf.data(), nullptr)
                  : EngNextRecord(cur.c, 0, src.buf.data(), nullptr);
  if (rc == ENGERR_EOF || rc == ENGERR_BOF) return CV_EXIT_OK; // no records
  if (rc == 0) rc = EngGetSeqNo(cur.c, &src.seqNo);
  if (rc == 0 && a.has("from")) rc = srcSeek(&src, (uint32_t)a.integer("from"));
  if (rc) return host.fail(rc, table);

  EXESEARCHSOURCE source{&src, srcMove, srcField, srcTell, srcSeek};
  std::unique_ptr<EXESEARCH, SearchFree> search(ExeCreateSearch(&source));
  if (!search) return host.fail(EXEERR_ARGS, table);
  uint16_t flags = (uint16_t)(EXESF_CURRENT | (backward ? 0 : EXESF_FORWARD));
  for (;;) {
    rc = pattern
             ? ExeLocatePattern(search.get(), (uint16_t)field, patternText.c_str(), 0, flags, ignoreCase, 0)
             : ExeLocateValue(search.get(), (uint16_t)field, &wanted, flags, ignoreCase);
    if (rc == EXE_NOTFOUND) return CV_EXIT_OK;
    if (rc) return host.fail(rc, table);
    uint32_t at = 0;
    ExeSearchPosition(search.get(), &at);
    host.out(std::to_string(at));
    flags &= (uint16_t)~EXESF_CURRENT;
  }
}

} // namespace

CV_HOST_COMMAND_SPEC(
    "table find", "Datensätze suchen, deren Feld einem Wert oder Muster entspricht", cmdFind,
    {.operands = "TABELLE",
     .min = 1,
     .max = 1,
     .options = {cvRequired(cvText("field", "FELD", "das durchsuchte Feld")),
                 cvRequired(cvText("value", "WERT", "der gesuchte Wert (mit --pattern ein Muster)")),
                 cvFlag("pattern", "\"..\" und \"@\" sind Platzhalter"),
                 cvFlag("case", "Groß- und Kleinschreibung beachten"), cvFlag("backward", "rückwärts suchen"),
                 cvInteger("from", "N", 1, 0x7FFFFFFF, "ab Datensatz N suchen")}});
