// lookup_internal.h - the table browser of lookups as the lookup fill uses
// it (lookup_browser.cpp): the lookup table opened on a link of its own,
// listed in the browser (host/view) or searched for a value, and FDMFILL
// called with that link on the chosen record.
#pragma once

#include "fmsearch.h"

// Shows the lookup table of the context, starting at the record whose key
// equals value (text in the display format given), and fills from the
// record chosen. dialog: LKDLG_HELP or LKDLG_MASTER for the lookup dialog,
// 0 for the plain browser. 0 when a record was chosen and filled;
// FMERR_CANCELLED without a choice; the open's or the fill's error.
uint16_t LKbrowse(FORMMGR *document, LOOKUPCTX *context, const FLDDESC *field, const char *value,
                  uint16_t format, uint16_t dialog);
// Looks the value being put (the record form of the form's field) up in
// the lookup table's first field and fills from the matching record: 0,
// FMERR_BADVALUETYPE when no record holds it, the open's or the fill's error.
uint16_t LKbrowseValue(LOOKUPCTX *context, const FLDDESC *field, const void *value);
