/*
 * fuzz_olestorage.cpp - the readers of OLE storages on any bytes (they come
 * from document files and tables). The first byte picks the reader, the
 * rest is its input:
 *   0  a storage's bytes; a storage read is written again and must read back
 *   1  a storage record as a stored object record holds it (length, bytes)
 *   2  a storage loaded into a part, whose object is then drawn and saved
 */
#include "fakesite.h"
#include "olestorage.h"
#include "rs2ole.h"
#include "vole.h"

#include <windows.h>

#include <cstdlib>

namespace {

void roundTrip(const uint8_t *data, size_t size) {
  uint32_t error = 0;
  uint32_t s = VoleStorageOpen(data, size, &error);
  if (!s) return;
  std::vector<uint8_t> again;
  VoleStorageBytes(s, again);
  if (VoleStorageCheck(again.data(), again.size())) abort();
  VoleStorageFree(s);
}

void record(const uint8_t *data, size_t size) {
  RS2VALUEBLOB *rec = nullptr;
  size_t used = 0;
  if (Rs2LoadOleStorage(data, size, &used, &rec) == 0 && used > size) abort();
  Rs2FreeOleStorage(rec);
}

void intoPart(const uint8_t *data, size_t size) {
  static VOLESERVICE *service = VoleServiceNew();
  uint32_t s = VoleStorageOpen(data, size, nullptr);
  if (!s) return;
  volefake::Site site;
  if (volefake::makePart(service, site)) {
    VOLEINITINFO info{};
    info.how = VOLEINIT_LOAD;
    info.where = VOLEWHERE_STORAGE;
    info.storage = s;
    if (volefake::initPart(site, info) == VOLE_OK) {
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP target = CreateBitmap(48, 48, 1, 24, nullptr);
      HGDIOBJ old = SelectObject(dc, target);
      RECT r{0, 0, 48, 48};
      VoleMethod<VOLE_PARTDRAW>(site.part, VOLEPART_DRAW)(site.part, dc, &r, &r, VOLEASPECT_CONTENT, 0);
      SelectObject(dc, old);
      DeleteObject(target);
      DeleteDC(dc);
      uint32_t out = VoleStorageNew();
      VoleMethod<VOLE_PARTSAVE>(site.part, VOLEPART_SAVE)(site.part, out, 1, 0);
      VoleStorageFree(out);
    }
    volefake::dropPart(site);
  }
  VoleStorageFree(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
  case 0: roundTrip(data + 1, size - 1); break;
  case 1: record(data + 1, size - 1); break;
  default: intoPart(data + 1, size - 1); break;
  }
  return 0;
}
