// The notebook transfers (WB1) as format handlers of the transfer library.
// The format itself lives in cvnotebook; this side reads and writes the
// engine's tables and posts the errors to the request.
#pragma once

#include "wks_shared.h"

#include <cvnotebook/notebook.h>

namespace tran {

// String ids of the notebook transfers.
enum : unsigned { IDS_PAGEPREFIX = 1437, IDS_TOOMANYRECORDS = 1444, IDS_BUILDINGTABLE = 1445 };

uint16_t ImportNotebook(TransferRequest *r);
uint16_t ExportNotebook(TransferRequest *r);

// The request's style table as the format code of each style (none when
// the request has no table: no cell is then date- or currency-formatted).
cvnotebook::StyleTable requestStyles(const TransferRequest *r);

// A range text whose page part is given by letters gets the name of that
// page; a text without a colon, or whose page part names a page, stays.
std::string ResolvePageLetters(const TransferRequest *r, const std::string &text);

// The block of the request's range texts (TE_CELLORDER, TE_RANGETOOBIG;
// not posted).
uint16_t ParseNotebookRange(const TransferRequest *r, cvnotebook::NbBlock *block);

} // namespace tran
