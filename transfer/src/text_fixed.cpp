// Fixed-length text import and export (being built).
#include "internal.h"

namespace tran {

uint16_t ImportFixedText(TransferRequest* r) { return post(r, SRVERR_FAILED); }
uint16_t ExportFixedText(TransferRequest* r) { return post(r, SRVERR_FAILED); }

}  // namespace tran
