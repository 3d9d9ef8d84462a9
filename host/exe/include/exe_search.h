// exe_search.h - the executor's search handles: locate a value in one field
// of a cursor's records, forward or backward from the current record.
//
// A handle reads records through a source of the caller's (EXESEARCHSOURCE:
// move one record, read a field, tell and seek a position), so the executor
// needs neither the forms engine nor the database engine; the search
// contexts of the forms engine wrap a table link's cursor in such a source.
//
// Matching:
//   - a value search (ExeLocateValue) compares the field's value with the
//     value: numbers, dates and logicals by value, texts byte for byte or
//     case-blind (1252 letters); a blank value finds blank fields;
//   - a pattern search (ExeLocatePattern) matches the field's text (the
//     source gives it in the display format asked for). Simple syntax:
//     ".." any run of characters (also none), "@" any one character, the
//     whole text must match. Extended syntax adds "^" (start) and "$" (end)
//     anchors and "\" that makes the next character plain; an extended
//     pattern matches anywhere in the text unless anchored.
//
// Flags of a locate call (EXESF_*): start at the current record itself or
// at its neighbour, and the direction. Found: 0 and the cursor stays on the
// record (ExeSearchPosition tells it). Not found: EXE_NOTFOUND and the
// cursor is put back where it was. A source error ends the search with that
// code, the cursor put back.
//
// Bounds: a pattern at most EXE_MAX_PATTERN bytes (EXEERR_TOOLONG); matching
// is linear in text length times pattern length.
#pragma once

#include "exe_lang.h"

#include <stddef.h>
#include <stdint.h>

enum : uint16_t {
  EXE_NOTFOUND = 1,        // locate result: no record matches
  EXE_SOURCE_END = 0x887E, // what a source's move answers past either end
  EXE_MAX_PATTERN = 255,   // bytes of a pattern
};

// Locate flags. The forms engine starts a search with 3 and continues with 2.
enum : uint16_t {
  EXESF_CURRENT = 0x0001, // look at the current record first (else start at its neighbour)
  EXESF_FORWARD = 0x0002, // towards the end (else towards the beginning)
  EXESF_REPLACE = 0x0010, // a replace loop: kept for the caller, matching is the same
};

// The records a handle searches. Every routine answers 0 or an error.
struct EXESEARCHSOURCE {
  void *ctx;
  // One record on: dir +1 the next, -1 the previous; EXE_SOURCE_END when
  // there is none (the cursor then stays where it was).
  uint16_t (*move)(void *ctx, int dir);
  // Field n (1-based) of the current record: asText 0 its typed value,
  // asText 1 its text in display format (0 the field's default). The text
  // stays valid until the next call of the source.
  uint16_t (*field)(void *ctx, uint16_t field, uint16_t format, int asText, EXEVALUE *out);
  // The current record's position (a token of the source's own) and back to one.
  uint16_t (*tell)(void *ctx, uint32_t *position);
  uint16_t (*seek)(void *ctx, uint32_t position);
};

struct EXESEARCH; // one search handle

// A handle over the source (copied). Null when there is no memory or the
// source lacks a routine.
EXEAPI EXESEARCH *ExeCreateSearch(const EXESEARCHSOURCE *source);
// 0, or EXEERR_ARGS for a null handle.
EXEAPI uint16_t ExeFreeSearch(EXESEARCH *search);
// 0 found, EXE_NOTFOUND, or an error.
EXEAPI uint16_t ExeLocateValue(EXESEARCH *search, uint16_t field, const EXEVALUE *value, uint16_t flags,
                               int ignoreCase);
EXEAPI uint16_t ExeLocatePattern(EXESEARCH *search, uint16_t field, const char *pattern, uint16_t format,
                                 uint16_t flags, int ignoreCase, int extended);
// Nonzero when the text holds a wildcard of the simple syntax (".." or "@").
EXEAPI int ExeIsPattern(const EXESEARCH *search, const char *text);
// Where the last locate of the handle left the cursor (the source's
// position). 0, or EXEERR_ARGS before any locate.
EXEAPI uint16_t ExeSearchPosition(const EXESEARCH *search, uint32_t *position);
// The matcher alone: nonzero when text (length bytes) matches the pattern.
EXEAPI int ExeMatchPattern(const char *pattern, const char *text, size_t length, int ignoreCase,
                           int extended);
