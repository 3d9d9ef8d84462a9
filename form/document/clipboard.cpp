// Cut, copy and paste through the Windows clipboard: the offer lists of
// objects (slot 21), FMCUTCOPYPASTE (whether an operation is possible),
// and the cut, copy and paste routines behind the document's commands 151
// to 153. Formats 2 to 5 go through the objects' save and load slots on
// memory; the format "Vostrel Form Object" (code 1) carries design objects
// as a clipboard container (clipboard_file.cpp), written here for the
// design selection and pasted into the container of the current object.
//
// Errors are reported through FMERROR with the object and returned:
// FMERR_NOSELECTION (nothing to cut or copy), FMERR_NOCLIPBOARD (the
// clipboard cannot be opened), FMERR_NOCUT / FMERR_NOCOPY (the object
// offers nothing), FMERR_CLIPEMPTY, FMERR_EMBEDCONTAINER (nothing on the
// clipboard the object takes), FMERR_NOPASTE (what is there cannot be
// pasted; internal codes of a failed paste are mapped to it).
#include "fmclipboard.h"
#include "fmtableframe.h"
#include "formlist.h"

#include "cvwform.h"
#include "fmdesignops.h"
#include "fmneighbours.h"
#include "fmreport.h"
#include "fmservices.h"
#include "fmhooks.h"

#include <srv.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
bool design(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }
bool isDoc(const void *o) { return Rs2Head(o)->objFlags & OF_DOCUMENT; }
HWND hwnd(const FORMMGR *d) { return reinterpret_cast<HWND>(d->window); }

// The registered format of a library format (registered on first use when
// the library was not started, as in tests).
UINT libraryFormat(int which) {
  static const char *const kNames[] = {"Vostrel Rich Text", "Vostrel Form Object", "Rich Text Format"};
  if (!FMclipFormats[which])
    FMclipFormats[which] = static_cast<uint16_t>(RegisterClipboardFormat(kNames[which]));
  return FMclipFormats[which];
}

UINT formatOf(uint16_t code) {
  switch (code) {
  case CLIPCODE_NATIVE: return libraryFormat(FMCF_FORMOBJECT);
  case CLIPCODE_BITMAP: return CF_BITMAP;
  case CLIPCODE_TEXT: return CF_TEXT;
  case CLIPCODE_RICH: return libraryFormat(FMCF_RICHTEXT);
  case CLIPCODE_RTF: return libraryFormat(FMCF_RTF);
  default: return 0;
  }
}

bool available(uint16_t code) {
  if (code == CLIPCODE_TEXT)
    return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT);
  UINT f = formatOf(code);
  return f && IsClipboardFormatAvailable(f);
}

bool contains(const uint16_t *list, uint16_t code) {
  for (int i = 0; i < CLIP_OFFER_WORDS && list[i]; ++i)
    if (list[i] == code) return true;
  return false;
}

// A memory block with the bytes of a memory stream (0 when none).
HGLOBAL blockOf(SRVSTREAM *st) {
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(st, &data, &size);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size ? size : 1));
  if (!h) return nullptr;
  if (void *p = GlobalLock(h)) {
    if (size) std::memcpy(p, data, size);
    GlobalUnlock(h);
  }
  return h;
}

// A reading stream on a copy of a clipboard block.
SRVSTREAM *streamOf(HANDLE block) {
  if (!block) return nullptr;
  auto h = static_cast<HGLOBAL>(block);
  const void *p = GlobalLock(h);
  SRVSTREAM *st = nullptr;
  if (p) SrvStreamOpenMemory(&st, p, GlobalSize(h), SRVSTREAM_READ);
  GlobalUnlock(h);
  return st;
}

// The objects a copy of obj takes: the design selection when obj is part
// of it (each object whose container is not selected too), else obj.
std::vector<void *> copiedObjects(FORMMGR *d, void *obj) {
  std::vector<void *> v;
  if (design(d) && FOisFormObj(obj) && (FMobj(obj)->selFlags & SEL_SELECTED)) {
    struct Ctx {
      std::vector<void *> *v;
      void *container;
    } ctx{&v, Rs2Head(obj)->container};
    Rs2WalkTree(
        d, 0,
        [](void *o, void *p) -> int {
          auto *c = static_cast<Ctx *>(p);
          if (isDoc(o) || !FOisFormObj(o) || !(FMobj(o)->selFlags & SEL_SELECTED)) return 0;
          // Objects of the same container as obj go along (what lies inside
          // them goes with them).
          if (Rs2Head(o)->container == c->container) c->v->push_back(o);
          return 0;
        },
        &ctx);
  }
  if (v.empty()) v.push_back(obj);
  return v;
}

uint16_t putObjects(FORMMGR *d, void *obj) {
  std::vector<void *> objects = copiedObjects(d, obj);
  SRVSTREAM *st = nullptr;
  if (uint16_t e = SrvStreamOpenMemory(&st, nullptr, 0, SRVSTREAM_WRITE)) return e;
  uint16_t e = FMwriteClipContainer(d, st, static_cast<uint16_t>(objects.size()), objects.data());
  HGLOBAL block = e ? nullptr : blockOf(st);
  SrvStreamClose(st);
  if (e) return e;
  if (!block) return SRVERR_NOMEM;
  if (!SetClipboardData(formatOf(CLIPCODE_NATIVE), block)) {
    GlobalFree(block);
    return SRVERR_FAILED;
  }
  return 0;
}

// One format of the object's own data (codes 2 to 5) onto the clipboard,
// or into the OLE object's data object.
uint16_t putFormat(void *obj, uint16_t code, bool ole) {
  SRVSTREAM *st = nullptr;
  if (uint16_t e = SrvStreamOpenMemory(&st, nullptr, 0, SRVSTREAM_WRITE)) return e;
  auto save = own<RS2_SAVE>(obj, FO_save);
  uint16_t e = save ? save(obj, st, code) : uint16_t(FMERR_NOCOPY);
  HGLOBAL block = e ? nullptr : blockOf(st);
  SrvStreamClose(st);
  if (e) return e;
  if (!block) return SRVERR_NOMEM;
  if (ole) {
    uint16_t r = FormOLE_saveClipboardData(FMobj(obj), code, reinterpret_cast<uintptr_t>(block));
    GlobalFree(block);
    return r;
  }
  if (code == CLIPCODE_BITMAP) {
    // The block holds the bitmap handle, then the palette handle.
    uintptr_t handles[2] = {0, 0};
    if (const void *p = GlobalLock(block)) {
      std::memcpy(handles, p, std::min<size_t>(sizeof handles, GlobalSize(block)));
      GlobalUnlock(block);
    }
    GlobalFree(block);
    SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(handles[0]));
    if (handles[1]) SetClipboardData(CF_PALETTE, reinterpret_cast<HANDLE>(handles[1]));
    return 0;
  }
  if (!SetClipboardData(formatOf(code), block)) {
    GlobalFree(block);
    return SRVERR_FAILED;
  }
  return 0;
}

uint16_t report(FORMMGR *d, void *obj, uint16_t code) {
  if (code) FMERROR(d, obj, code, 1);
  return code;
}

uint16_t copyOrCut(FORMMGR *d, void *object, uint16_t op) {
  void *obj = FMclipObject(d, object);
  if (!obj) return report(d, nullptr, FMERR_NOSELECTION);
  if (!OpenClipboard(hwnd(d))) return report(d, obj, FMERR_NOCLIPBOARD);
  EmptyClipboard();
  uint16_t list[CLIP_OFFER_WORDS];
  FMofferList(d, obj, op, list);
  if (!list[0]) {
    CloseClipboard();
    return report(d, obj, op == CLIPOP_CUT ? FMERR_NOCUT : FMERR_NOCOPY);
  }
  bool ole = contains(list, CLIPCODE_OLE) && FOisKind(obj, CID_OLE);
  uint16_t e = 0;
  for (int i = 0; i < CLIP_OFFER_WORDS && list[i] && !e; ++i) {
    uint16_t code = list[i];
    if (code >= CLIPCODE_BITMAP && code <= CLIPCODE_RTF)
      e = putFormat(obj, code, ole);
    else if (code == CLIPCODE_NATIVE && design(d) && !ole)
      e = putObjects(d, obj);
  }
  if (!e && ole) e = FormOLE_copy(FMobj(obj));
  CloseClipboard();
  return report(d, obj, FMmapInternalError(e, op == CLIPOP_CUT ? FMERR_NOCUT : FMERR_NOCOPY));
}

// Deletes what a cut put on the clipboard.
void deleteCut(FORMMGR *d, void *obj) {
  for (void *o : copiedObjects(d, obj))
    if (Rs2IsLiveObject(o)) FMDELETETOUNDOSTACK(0, 0, o);
}

uint16_t pasteCode(FORMMGR *d, void *obj, uint16_t code) {
  if (code == CLIPCODE_NATIVE) {
    if (!design(d)) return FMERR_NOPASTE;
    SRVSTREAM *st = streamOf(GetClipboardData(formatOf(code)));
    if (!st) return FMERR_NOPASTE;
    uint16_t e = FMpasteClipContainer(d, st, obj);
    SrvStreamClose(st);
    return e;
  }
  SRVSTREAM *st = nullptr;
  uintptr_t handles[2] = {0, 0};
  if (code == CLIPCODE_BITMAP) {
    handles[0] = reinterpret_cast<uintptr_t>(GetClipboardData(CF_BITMAP));
    handles[1] = reinterpret_cast<uintptr_t>(GetClipboardData(CF_PALETTE));
    if (SrvStreamOpenMemory(&st, handles, sizeof handles, SRVSTREAM_READ)) return SRVERR_NOMEM;
  } else {
    st = streamOf(GetClipboardData(formatOf(code)));
    if (!st) return FMERR_NOPASTE;
  }
  auto load = own<RS2_LOAD>(obj, FO_load);
  uint16_t e = load ? load(obj, st, code) : uint16_t(FMERR_NOPASTE);
  SrvStreamClose(st);
  return e;
}

uint16_t pasteWalk(FORMMGR *d, void *obj) {
  uint16_t list[CLIP_OFFER_WORDS];
  FMofferList(d, obj, CLIPOP_PASTE, list);
  if (!list[0]) return FMERR_EMBEDCONTAINER;
  for (int i = 0; i < CLIP_OFFER_WORDS; ++i) {
    uint16_t code = list[i];
    if (code == CLIPCODE_END) break;
    if (code == CLIPCODE_OLE) {
      CloseClipboard();
      // Request 1 pastes the clipboard as an embedded object (argument 0).
      auto exchange = own<uint32_t (*)(void *, uint16_t, uintptr_t, void *)>(obj, FO_exchange);
      uint16_t e = exchange && exchange(obj, 1, 0, nullptr) ? uint16_t{0} : uint16_t{FMERR_NOPASTE};
      OpenClipboard(hwnd(d));
      return e;
    }
    if (code > CLIPCODE_RTF || !available(code)) continue;
    if (code == CLIPCODE_TEXT && !IsClipboardFormatAvailable(CF_TEXT)) continue;
    return pasteCode(d, obj, code);
  }
  return FMERR_EMBEDCONTAINER;
}

uint16_t insertInto(void *container, void *child) {
  if (auto can = own<FO_CANEMBED>(container, FO_canEmbed))
    if (uint16_t e = can(container, child, 1)) return e;
  auto ins = own<RS2_INSERTCHILD>(container, FO_insertChild);
  return ins ? ins(container, child, 1, nullptr, 0) : Rs2InsertChild(container, child, nullptr);
}

void selectObject(void *o) {
  if (auto s = own<FO_SELECT>(o, FO_select)) s(o, 1);
}

} // namespace

void *FMclipObject(FORMMGR *d, void *object) {
  if (object || !d) return object;
  if (d->activeObject && Rs2IsLiveObject(d->activeObject)) return d->activeObject;
  if (design(d) && d->selectedCount && d->lastSelected && Rs2IsLiveObject(d->lastSelected))
    return d->lastSelected;
  return nullptr;
}

void FMofferList(FORMMGR *d, void *object, uint16_t op, uint16_t list[CLIP_OFFER_WORDS]) {
  std::memset(list, 0, CLIP_OFFER_WORDS * sizeof list[0]);
  if (!object) return;
  if (auto offers = own<FO_CLIPBOARD>(object, FO_clipboard)) offers(object, list, op);
  list[CLIP_OFFER_WORDS - 1] = 0;
  if (list[0] || !d || !design(d) || isDoc(object) || !FOisFormObj(object)) return;
  FORMOBJ *o = FMobj(object);
  bool page = Rs2Head(object)->objFlags & OF_SELBOUNDARY;
  if (op == CLIPOP_PASTE || ((o->foFlags & FOF_SELECTABLE) && !page)) list[0] = CLIPCODE_NATIVE;
}

uint16_t FMCUTCOPYPASTE(FORMMGR *d, uint16_t op) {
  if (auto hook = fmhook::FMCUTCOPYPASTE) return hook(d, op);
  void *obj = FMclipObject(d, nullptr);
  if (!obj) return op == CLIPOP_PASTE ? uint16_t(FMERR_NOPASTE) : uint16_t(FMERR_NOSELECTION);
  uint16_t list[CLIP_OFFER_WORDS];
  FMofferList(d, obj, op, list);
  if (!list[0])
    return op == CLIPOP_PASTE ? uint16_t(FMERR_EMBEDCONTAINER)
           : op == CLIPOP_CUT ? uint16_t(FMERR_NOCUT)
                              : uint16_t(FMERR_NOCOPY);
  if (op != CLIPOP_PASTE) {
    uint16_t flags = FOisFormObj(obj) ? FMobj(obj)->foFlags : 0;
    bool free = !(flags & FOF_UNGROUPABLE) && (op == CLIPOP_COPY || (flags & FOF_DEFAULT1000));
    if (free || list[0] != CLIPCODE_NATIVE) return 0;
    return op == CLIPOP_CUT ? FMERR_NOCUT : FMERR_NOCOPY;
  }
  if (!OpenClipboard(hwnd(d))) return FMERR_NOCLIPBOARD;
  uint16_t answer = FMERR_NOPASTE;
  for (int i = 0; i < CLIP_OFFER_WORDS && list[i]; ++i)
    if (available(list[i])) {
      answer = 0;
      break;
    }
  CloseClipboard();
  return answer;
}

uint16_t FMcopyToClipboard(FORMMGR *d, void *object) { return d ? copyOrCut(d, object, CLIPOP_COPY) : 0; }

uint16_t FMcutToClipboard(FORMMGR *d, void *object) {
  if (!d) return 0;
  FMGETDC(d);
  void *obj = FMclipObject(d, object);
  uint16_t e = copyOrCut(d, object, CLIPOP_CUT);
  if (!e && obj) deleteCut(d, obj);
  FMRELEASEDC(d);
  return e;
}

uint16_t FMpasteFromClipboard(FORMMGR *d, void *object) {
  if (!d) return 0;
  void *obj = FMclipObject(d, object);
  if (!OpenClipboard(hwnd(d))) return report(d, obj, FMERR_NOCLIPBOARD);
  if (CountClipboardFormats() == 0) {
    CloseClipboard();
    return report(d, obj, FMERR_CLIPEMPTY);
  }
  FMGETDC(d);
  uint16_t e = obj ? pasteWalk(d, obj) : uint16_t(FMERR_NOSELECTION);
  CloseClipboard();
  FMRELEASEDC(d);
  return report(d, obj, FMmapInternalError(e, FMERR_NOPASTE));
}

// The document window's commands 151 (cut), 152 (copy) and 153 (paste).
extern "C" uint16_t FMcutCopyPaste(FORMMGR *d, uint16_t command) {
  switch (command) {
  case CLIPCMD_CUT: return FMcutToClipboard(d, nullptr);
  case CLIPCMD_COPY: return FMcopyToClipboard(d, nullptr);
  case CLIPCMD_PASTE: return FMpasteFromClipboard(d, nullptr);
  default: return 0;
  }
}

uint16_t FMpasteObjects(FORMMGR *d, void *target, void *top, uint16_t *pastedCount) {
  if (pastedCount) *pastedCount = 0;
  if (!d || !top) return SRVERR_FAILED;
  void *container =
      target && !isDoc(target) && FOisFormObj(target) && (FMobj(target)->foFlags & FOF_CONTAINER)
          ? target
          : (target && !isDoc(target) ? static_cast<void *>(Rs2Head(target)->container) : nullptr);
  if (!container || isDoc(container)) {
    Rs2DestroyObject(top);
    return FMERR_EMBEDCONTAINER;
  }
  FOBSELECTALL(d, 0, 0);
  std::vector<void *> pasted;
  bool temporary = FOisKind(top, CID_GROUP) && (Rs2Head(top)->stateFlags & CLIPSF_TEMPGROUP);
  if (temporary)
    for (RS2OBJECT *c = Rs2Head(top)->firstChild; c; c = c->next) pasted.push_back(c);
  else
    pasted.push_back(top);
  uint16_t e = 0;
  for (void *o : pasted) {
    if (temporary) {
      Rs2RemoveChild(top, o);
      Rs2Head(o)->left += Rs2Head(top)->left;
      Rs2Head(o)->top += Rs2Head(top)->top;
    }
    if (uint16_t r = insertInto(container, o)) {
      Rs2DestroyObject(o);
      e = r;
      continue;
    }
    selectObject(o);
    if (pastedCount) ++*pastedCount;
  }
  if (temporary) Rs2DestroyObject(top);
  return e;
}

// ---- AFTERCLONE -----------------------------------------------------------------------------

namespace {

// The copy of a source object's reference, null when it has none (or the
// copy is a detached prototype).
FORMOBJ *cloneOf(FORMOBJ *ref) {
  if (!ref || !Rs2IsLiveObject(ref) || !FOisFormObj(ref)) return nullptr;
  FORMOBJ *c = ref->cloneLink;
  if (!c || !Rs2IsLiveObject(c) || c->cloneLink != ref || (c->head.objFlags & OF_DETACHED)) return nullptr;
  return c;
}

int relink(void *o, void *) {
  if (!FOisFormObj(o) || isDoc(o)) return 0;
  FORMOBJ *x = FMobj(o), *src = x->cloneLink;
  if (!src || !Rs2IsLiveObject(src) || (src->head.objFlags & OF_DETACHED)) return 0;
  x->recordObj = cloneOf(src->recordObj);
  TFrelinkClone(x, src); // a TableFrame and its Header find each other's copies
  if (FORMOBJ *n = cloneOf(src->tabNext)) x->tabNext = n;
  if (FORMOBJ *p = cloneOf(src->tabPrev)) x->tabPrev = p;
  LSrelinkClone(x); // a List belongs to the copy of its Field
  if (RMisBand(x) && RMisBand(src)) {
    // A cloned band pair stays a pair: each copy's partner is the other copy.
    auto *b = static_cast<FMBAND *>(static_cast<void *>(x));
    auto *s = static_cast<FMBAND *>(static_cast<void *>(src));
    FORMOBJ *p = s->partner == s ? x : s->partner ? cloneOf(&s->partner->obj) : nullptr;
    if (p) b->partner = static_cast<FMBAND *>(static_cast<void *>(p));
  }
  return 0;
}

int unlinkClone(void *o, void *) {
  if (!FOisFormObj(o) || isDoc(o)) return 0;
  FORMOBJ *x = FMobj(o);
  if (FORMOBJ *src = x->cloneLink; src && Rs2IsLiveObject(src) && src->cloneLink == x)
    src->cloneLink = nullptr;
  x->cloneLink = nullptr;
  return 0;
}

} // namespace

extern "C" uint16_t AFTERCLONE(void *object, uint16_t unlink) {
  if (!object) return SRVERR_NOMEM;
  uint16_t r = static_cast<uint16_t>(Rs2WalkTree(object, 1, relink, nullptr));
  if (unlink) r = static_cast<uint16_t>(Rs2WalkTree(object, 1, unlinkClone, nullptr));
  return r;
}
