// The host's OLE-support library on the command line (ole_host.h).
#include "ole_host.h"

#include "table_codec.h"

#include <fmerrors.h>
#include <fmneighbours.h>
#include <rs2ole.h>
#include <srv.h>

#include <cstdio>
#include <vector>

namespace {

// Null until cvOleService first succeeds; cvOleJournal takes null to mean there is nothing to
// print.
VOLESERVICE *g_service = nullptr;
size_t g_journalShown = 0;

} // namespace

VOLESERVICE *cvOleService(CvHost &host) {
  if (!g_service) g_service = VoleServiceNew();
  if (!g_service) return nullptr;
  // Done on every call, not just at creation, so a frame session missing earlier still gets the
  // service later.
  SrvDefaultSession()->oleService = g_service;
  if (HWND frame = host.frameWindow())
    if (SRVSESSION *s = SrvSessionRecord(frame)) s->oleService = g_service;
  return g_service;
}

void cvOleJournal(CvHost &host) {
  if (!g_service) return;
  for (size_t n = VoleJournalCount(g_service); g_journalShown < n; ++g_journalShown)
    host.out(std::string("OLE: ") + VoleJournalLine(g_service, g_journalShown));
}

namespace cvtable {

bool isOleRef(const FLDDESC &f, const std::string &text) {
  // The subtype test leaves "@..." for other BLOB fields as ordinary text; the empty test must
  // precede text[0].
  return f.type == ENG_FLD_BLOB && (f.subType == ENG_SUB_OLEOBJ || f.subType == ENG_SUB_DBSOLEOBJ) &&
         !text.empty() && text[0] == '@';
}

int putOleRef(CvHost &host, ENGCUR c, void *buf, const FLDDESC &f, const std::string &ref) {
  // Drops the "@" unchecked, so callers test with isOleRef first; substr(1) throws on an empty
  // string.
  const std::string path = ref.substr(1);
  std::vector<uint8_t> bytes;
  VOLESERVICE *service = cvOleService(host);
  if (!service || VoleStorageFromFile(service, cvToAnsi(path).c_str(), 0, bytes)) {
    std::fprintf(stderr, "Fehler 0x%04X: Fehler beim Lesen der Datei. (%s)\n", unsigned(FMERR_READ),
                 path.c_str());
    return CV_EXIT_FAILURE;
  }
  auto *record = static_cast<RS2VALUEBLOB *>(SrvAlloc(sizeof(RS2VALUEBLOB) + bytes.size()));
  if (!record) return host.fail(SRVERR_NOMEM, path);
  record->size = uint32_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), record->bytes);
  uint16_t rc = FBWRITEOLE2OBJBLOB(c, buf, f.fieldNum, f.subType, record);
  // Freed before rc is examined, so success and failure both release the record.
  Rs2FreeOleStorage(record);
  return rc ? host.fail(rc, path) : 0;
}

} // namespace cvtable
