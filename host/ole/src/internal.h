// What the parts of cvole share: the service's own state, the interface
// records with their owner, the library's clipboard data and the part's
// entry points the service calls.
#pragma once

#include "vole.h"

#include <string>
#include <vector>

namespace vole {

// An interface record of a multi-interface object: the table, then the
// object that answers it.
struct Iface {
  VOLEIFACE head;
  void *owner;
  uint32_t magic; // kIfaceMagic, so that a foreign pointer is told apart
};
enum : uint32_t { kIfaceMagic = 0x564F4C45 };
template <class T> T *ownerOf(void *iface) {
  auto *r = static_cast<Iface *>(iface);
  return r && r->magic == kIfaceMagic ? static_cast<T *>(r->owner) : nullptr;
}

struct ServiceState {
  std::vector<std::string> journal;
  std::string insertPath;
  int insertLink = 0;
  uint32_t clipStorage = 0; // a copied part's storage
  std::string clipPath;     // or a file put there by the host
  long live = 0;            // inner objects alive
  long linkedParts = 0;     // of them linked parts
};

ServiceState &state(VOLESERVICE *service);
void note(VOLESERVICE *service, const std::string &line);

// The library's clipboard data (VOLEIID_CLIPDATA), handed out by paste and
// insert in an init info; a reference the receiver releases.
struct ClipData {
  Iface iface;
  long refs;
  uint32_t storage; // a copy of a storage, owned, or 0
  std::string path; // else a file
};
ClipData *newClipData(uint32_t storage, const std::string &path);

// The part (part.cpp).
uint32_t newPart(VOLESERVICE *service, void *outer, void **inner);
// Copies a part's present state into a new storage (0 when the pointer is
// not one of our parts).
uint32_t partSnapshot(void *partIface);
uint32_t storageFromFile(VOLESERVICE *service, const char *path, int link, std::vector<uint8_t> &bytes);
// The inner container object (service.cpp).
uint32_t newInnerContainer(VOLESERVICE *service, void *outer, void **inner);

} // namespace vole
