/*
 * entries_unbuilt.cpp - entries the engine offers by ordinal but does not
 * build: filters answer "operation not offered".
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"

namespace kavro {

ENGRESULT kv_EngAddFilter(ENGCUR, uint32_t, uint16_t, uint16_t, const void *, void *, ENGFILTER *) {
  ENTRY(EngAddFilter);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngDropFilter(ENGCUR, ENGFILTER) {
  ENTRY(EngDropFilter);
  return ENGERR_NOTSUPPORTED;
}

ENGRESULT kv_EngActivateFilter(ENGCUR, ENGFILTER) {
  ENTRY(EngActivateFilter);
  return ENGERR_NOTSUPPORTED;
}

} // namespace kavro
