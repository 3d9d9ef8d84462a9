/*
 * entries_unbuilt.cpp - entries the engine offers by ordinal but does not
 * build: queries answer "operation not offered".
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"

namespace kavro {

// The entries here share one pattern: ENTRY takes the engine mutex and lets a planned failure
// answer first, then the call is refused. Arguments are not read, so even null ones get the same
// answer, and no query handle is written here.
ENGRESULT kv_EngNewQuery(ENGDB, const char *, ENGQUERY *) {
  ENTRY(EngNewQuery);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngAddQueryLine(ENGQUERY, const char *, uint16_t, uint16_t, const char *, uint16_t, uint16_t,
                             const char *) {
  ENTRY(EngAddQueryLine);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngPrepareQuery(ENGQUERY) {
  ENTRY(EngPrepareQuery);
  return ENGERR_NOTSUPPORTED;
}

// The caller's handle is not cleared.
ENGRESULT kv_EngFreeQuery(ENGQUERY *) {
  ENTRY(EngFreeQuery);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngQueryAnswerProps(ENGQUERY, uint16_t, uint16_t, CURPROPS *) {
  ENTRY(EngQueryAnswerProps);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngQueryAnswerFields(ENGQUERY, FLDDESC *) {
  ENTRY(EngQueryAnswerFields);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngRunQuery(ENGQUERY) {
  ENTRY(EngRunQuery);
  return ENGERR_NOTSUPPORTED;
}

// The length is not written, so a caller must look at the result before sizing a buffer from it.
ENGRESULT kv_EngQueryTextLength(ENGQUERY, uint16_t, uint16_t, uint32_t *) {
  ENTRY(EngQueryTextLength);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngGetQueryText(ENGQUERY, char *) {
  ENTRY(EngGetQueryText);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngSetQueryAnswer(ENGQUERY, const char *, uint16_t, const uint16_t *) {
  ENTRY(EngSetQueryAnswer);
  return ENGERR_NOTSUPPORTED;
}

// No cursor is opened and the output handle keeps its old value, so there is nothing to close
// afterwards.
ENGRESULT kv_EngRunQueryCursor(ENGQUERY, ENGCUR *) {
  ENTRY(EngRunQueryCursor);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngSetQueryOption(ENGQUERY, uint16_t, const void *) {
  ENTRY(EngSetQueryOption);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngGetQueryOption(ENGQUERY, uint16_t, void *) {
  ENTRY(EngGetQueryOption);
  return ENGERR_NOTSUPPORTED;
}

// No table is created, and the database handle is not checked either.
ENGRESULT kv_EngAnswerToTable(ENGQUERY, ENGDB, const char *) {
  ENTRY(EngAnswerToTable);
  return ENGERR_NOTSUPPORTED;
}

} // namespace kavro
