// A minimal outer object for cvole's parts in tests and fuzz targets: it
// counts its references, answers the site interface and remembers the
// extent and invalidations its part reports.
#pragma once

#include "vole.h"

namespace volefake {

struct Site {
  VOLEIFACE head;
  long refs = 1;
  SIZE extent{0, 0};
  int invalidated = 0;
  void *inner = nullptr; // the part's own IUnknown
  void *part = nullptr;  // its part interface (not counted)
  Site();
};

inline Site *of(void *s) { return static_cast<Site *>(s); }
inline uint32_t qi(void *self, const VOLEGUID *iid, void **out) {
  if (VoleSameIid(*iid, VoleIid(VOLEIID_SITE)) || VoleSameIid(*iid, VoleIid(VOLEIID_UNKNOWN))) {
    *out = self;
    ++of(self)->refs;
    return VOLE_OK;
  }
  Site *s = of(self);
  if (!s->inner) return *out = nullptr, uint32_t{VOLE_E_NOINTERFACE};
  return VoleMethod<VOLE_QUERYINTERFACE>(s->inner, 1)(s->inner, iid, out);
}
inline uint32_t addRef(void *self) { return uint32_t(++of(self)->refs); }
inline uint32_t release(void *self) { return uint32_t(--of(self)->refs); }
inline uint32_t ok(void *) { return VOLE_OK; }
inline uint32_t setExtent(void *self, const SIZE *size) {
  of(self)->extent = *size;
  return VOLE_OK;
}
inline uint32_t invalidate(void *self, uint16_t) {
  ++of(self)->invalidated;
  return VOLE_OK;
}
inline const VOLEPROC *table() {
  static const VOLEPROC t[10] = {reinterpret_cast<VOLEPROC>(qi),      reinterpret_cast<VOLEPROC>(addRef),
                                 reinterpret_cast<VOLEPROC>(release), reinterpret_cast<VOLEPROC>(ok),
                                 reinterpret_cast<VOLEPROC>(ok),      reinterpret_cast<VOLEPROC>(ok),
                                 reinterpret_cast<VOLEPROC>(ok),      reinterpret_cast<VOLEPROC>(setExtent),
                                 reinterpret_cast<VOLEPROC>(ok),      reinterpret_cast<VOLEPROC>(invalidate)};
  return t;
}
inline Site::Site() : head{table()} {}

// Makes the site's part with the service's factory; true when it was made
// and its part interface found.
inline bool makePart(VOLESERVICE *service, Site &site) {
  auto create = VoleMethod<VOLE_CREATEINNER>(service->factory, VOLEFACTORY_CREATE);
  if (VoleFailed(create(service->factory, &site.inner, &site, VOLEKIND_PART, 0)) || !site.inner) return false;
  if (VoleQueryInterface(site.inner, VOLEIID_PART, &site.part) || !site.part) return false;
  VoleRelease(site.part); // counts on the site
  return true;
}
inline uint32_t initPart(Site &site, VOLEINITINFO &info) {
  return VoleMethod<VOLE_PARTINIT>(site.part, VOLEPART_INIT)(site.part, &site, &info);
}
inline void dropPart(Site &site) {
  if (site.inner) VoleRelease(site.inner);
  site.inner = site.part = nullptr;
}

} // namespace volefake
