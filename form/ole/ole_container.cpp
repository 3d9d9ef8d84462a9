// The OLE container of a document window (CTNCRVNFORM, fmole.h): its two
// interface tables in the order the OLE-support library calls them, the
// inner container object it aggregates, the window operations the
// document window runs on it, and its creation and release.
//
// The caption the library asks for while an object is open in place is
// built once: the frame's own caption is kept in the saved-caption buffer
// and a text that already holds it (a second call with the built caption)
// replaces the caption instead of being appended again; every copy is
// bounded to its 80-character buffer.
#include "fmole.h"

#include "fmerrors.h"
#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Connects a document with the OLE library in both directions. Library calls arrive through two
// function tables, and calls on the second are shifted back to the start of the structure, so both
// share one reference count and one document pointer. FormOLE_createContainer builds the
// container, then WMCREATE attaches the inner object; until that succeeds, size, activation and
// focus messages go nowhere. Drops and format questions pass to the document's current object
// through its exchange slot. Teardown runs WMDESTROY before RELEASE, because the library may still
// hold references once the document is gone.
template <class F> VOLEPROC P(F f) { return reinterpret_cast<VOLEPROC>(f); }

// The library passes the address of the field second as self; subtracting that field's offset
// gives the container. It is valid just for pointers handed out as &c->second.
CTNCRVNFORM *fromSecond(void *self) {
  return reinterpret_cast<CTNCRVNFORM *>(static_cast<char *>(self) - offsetof(CTNCRVNFORM, second));
}

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }
// The caption belongs to the parent of the document's window, not to the document window itself.
// Null once WMDESTROY has cleared the document.
HWND frameOf(CTNCRVNFORM *c) { return c->document ? GetParent(hwnd(c->document->window)) : nullptr; }

void copyBounded(char *to, size_t size, const char *from) { std::snprintf(to, size, "%s", from ? from : ""); }

// ---- the second interface: thunks onto the primary methods -----------------------------

uint32_t s_qi(void *self, const VOLEGUID *iid, void **out) {
  return CTNCRVNFORM::QUERYINTERFACE(fromSecond(self), iid, out);
}
uint32_t s_addRef(void *self) { return CTNCRVNFORM::ADDREF(fromSecond(self)); }
uint32_t s_release(void *self) { return CTNCRVNFORM::RELEASE(fromSecond(self)); }
uint32_t s_count(void *self) { return CTNCRVNFORM::COUNTFORMATS(fromSecond(self)); }
uint32_t s_format(void *self, uint16_t n, VOLEFORMAT *f) {
  return CTNCRVNFORM::GETFORMAT(fromSecond(self), n, f);
}
uint32_t s_drop(void *self, VOLEINITINFO *i, POINT p, const RECT *r) {
  return CTNCRVNFORM::DROP(fromSecond(self), i, p, r);
}
uint32_t s_feedback(void *self, POINT p, const RECT *r, uint16_t a, uint16_t k) {
  return CTNCRVNFORM::DRAGFEEDBACK(fromSecond(self), p, r, a, k);
}
uint32_t s_scroll(void *self, RECT *r) { return CTNCRVNFORM::GETSCROLLRECT(fromSecond(self), r); }

// The position in the table is the contract: the library calls by index, so an entry may be
// replaced but not moved. Index 7 has no implementation and answers failure.
const VOLEPROC kSecond[CTN_SECOND_SLOTS] = {P(s_qi),       P(s_addRef),          P(s_release),
                                            P(s_count),    P(s_format),          P(s_drop),
                                            P(s_feedback), P(OLEnotImplemented), P(s_scroll)};

// RESTOREUI calls index 6 of this table by number, so APPENDWINDOWTITLE has to stay there.
const VOLEPROC kPrimary[CTN_PRIMARY_SLOTS] = {
    P(CTNCRVNFORM::QUERYINTERFACE),
    P(CTNCRVNFORM::ADDREF),
    P(CTNCRVNFORM::RELEASE),
    P(CTNCRVNFORM::GETWINDOW),
    P(CTNCRVNFORM::GETWINDOWRECT),
    P(CTNCRVNFORM::GETWINDOWTITLE),
    P(CTNCRVNFORM::APPENDWINDOWTITLE),
    P(OLEnotImplemented),
    P(OLEnotImplemented),
    P(OLEnotImplemented),
    P(OLEnotImplemented),
    P(OLEnotImplemented),
    P(CTNCRVNFORM::RESTOREUI),
    P(OLEnotImplemented),
    P(OLEnotImplemented),
    P(CTNCRVNFORM::FINDDROPDEST),
    P(CTNCRVNFORM::ALLOWINPLACE),
    P(CTNCRVNFORM::BRINGTOFRONT),
    P(CTNCRVNFORM::DROP),
    P(CTNCRVNFORM::DRAGFEEDBACK),
    P(OLEnotImplemented),
    P(CTNCRVNFORM::GETSCROLLRECT),
    P(CTNCRVNFORM::COUNTFORMATS),
    P(CTNCRVNFORM::GETFORMAT),
};

bool isOne(uint32_t iid, const VOLEGUID *g) { return VoleSameIid(*g, VoleIid(iid)); }

void *currentOf(CTNCRVNFORM *c) { return c->document ? FormOLE_currentObject(c->document) : nullptr; }

// Answers 0 both for a missing object and for a class without an exchange slot, so callers need no
// null check and read 0 as a refusal.
uint32_t exchange(void *object, uint16_t request, uintptr_t argument, void *record) {
  auto ex = object ? Rs2Slot<OLE_EXCHANGE>(Rs2Head(object)->cls, FO_exchange) : nullptr;
  return ex ? ex(object, request, argument, record) : 0;
}

// The rectangle is emptied first, so a container without a document yields 0,0,0,0 instead of
// leaving the caller's old values.
void clientRect(CTNCRVNFORM *c, RECT *r) {
  *r = RECT{0, 0, 0, 0};
  if (c->document) GetClientRect(hwnd(c->document->window), r);
}

} // namespace

// Shared by the tables of the container and of the site for the slots they do not support; the
// library sees an ordinary failure.
uint32_t OLEnotImplemented(void *) { return VOLE_E_FAIL; }

const VOLEPROC *CTNCRVNFORM_primaryTable() { return kPrimary; }
const VOLEPROC *CTNCRVNFORM_secondTable() { return kSecond; }

// ---- construction --------------------------------------------------------------------------

CTNCRVNFORM *CTNCRVNFORM::construct(CTNCRVNFORM *c, FORMMGR *document, VOLESERVICE *service) {
  // A caller may supply the memory; otherwise it is allocated here. The inner object is left null
  // because it needs the finished container as its outer object, which WMCREATE passes.
  if (!c) c = static_cast<CTNCRVNFORM *>(SrvAlloc(sizeof(CTNCRVNFORM)));
  if (!c) return nullptr;
  c->primary = kPrimary;
  c->second = kSecond;
  c->document = document;
  c->window = 0;
  c->title[0] = c->savedCaption[0] = 0;
  std::memset(c->rect, 0, sizeof c->rect);
  c->service = service;
  c->inner = c->innerIface = nullptr;
  // The creator owns this first reference; FormOLE_destroyContainer gives it back.
  c->refs = 1;
  return c;
}

void CTNCRVNFORM::destruct(CTNCRVNFORM *c, uint16_t flags) {
  c->primary = kPrimary;
  c->second = kSecond;
  if (c->inner) {
    // innerIface holds no reference of its own, so it is cleared before the release that may end
    // the object it points into.
    c->innerIface = nullptr;
    VoleRelease(c->inner);
    c->inner = nullptr;
  }
  // Bit 0 asks for the memory to be freed too. RELEASE passes 0 and frees it itself, so the block
  // is not freed twice.
  if (flags & 1) SrvFree(c);
}

// ---- window operations ---------------------------------------------------------------------

uint32_t CTNCRVNFORM::WMCREATE(CTNCRVNFORM *c) {
  // With bit 0x0004 set the window stays 0, and ALLOWINPLACE then refuses to open objects in
  // place.
  if (c->document && !(c->document->windowState & 0x0004)) c->window = c->document->window;
  if (!c->service) return VOLE_E_FAIL;
  auto create = VoleMethod<VOLE_CREATEINNER>(c->service->factory, VOLEFACTORY_CREATE);
  uint32_t e = create(c->service->factory, &c->inner, c, VOLEKIND_CONTAINER, 0);
  // The field is reset on failure so that destruct and QUERYINTERFACE do not use a half-made inner
  // object.
  if (VoleFailed(e)) return c->inner = nullptr, e;
  void *iface = nullptr;
  if ((e = VoleQueryInterface(c->inner, VOLEIID_INNERCTN, &iface)) != 0) return e;
  if (!iface) return 0;
  VoleRelease(iface); // the inner object's interfaces count on the container
  c->innerIface = iface;
  // Runs last, because the inner object may call back into the container during initialisation and
  // should find innerIface set.
  return VoleMethod<VOLE_CTNINIT>(iface, VOLECTN_INIT)(iface, c);
}

uint32_t CTNCRVNFORM::WMDESTROY(CTNCRVNFORM *c) {
  // Document and window are cleared before the inner object is told, so calls it makes back during
  // its teardown, or later through a remaining reference, find no document and are refused.
  c->document = nullptr;
  c->window = 0;
  return c->innerIface ? VoleMethod<VOLE_CTNPLAIN>(c->innerIface, VOLECTN_DESTROY)(c->innerIface) : 0;
}

uint32_t CTNCRVNFORM::WMSIZE(CTNCRVNFORM *c) {
  return c->innerIface ? VoleMethod<VOLE_CTNPLAIN>(c->innerIface, VOLECTN_SIZE)(c->innerIface) : 0;
}

uint32_t CTNCRVNFORM::WMACTIVATE(CTNCRVNFORM *c, uint16_t flag) {
  return c->innerIface ? VoleMethod<VOLE_CTNFLAG>(c->innerIface, VOLECTN_ACTIVATE)(c->innerIface, flag) : 0;
}

uint32_t CTNCRVNFORM::EDITLINKS(CTNCRVNFORM *c) {
  return c->innerIface ? VoleMethod<VOLE_CTNPLAIN>(c->innerIface, VOLECTN_LINKS)(c->innerIface) : 0;
}

uint32_t CTNCRVNFORM::SETFOCUSTOINPLACE(CTNCRVNFORM *c) {
  return c->innerIface ? VoleMethod<VOLE_CTNFLAG>(c->innerIface, VOLECTN_FOCUS)(c->innerIface, 1) : 0;
}

void CTNCRVNFORM::BRINGTOTOP(CTNCRVNFORM *c) {
  if (c->document) SrvActivateWindow(hwnd(c->document->window));
}

int CTNCRVNFORM::CANEDITLINKS(CTNCRVNFORM *c) {
  if (!c->service) return 0;
  auto flags = VoleMethod<VOLE_LINKFLAGS>(c->service->dialogs, VOLEDLG_LINKFLAGS);
  // The container is presented by its second interface, the one that also answers for data
  // objects. The result is reduced to 0 or 1.
  return (flags(c->service->dialogs, 8, &c->second) & VOLELINKS_HOLDSLINKS) ? 1 : 0;
}

// ---- interface methods ---------------------------------------------------------------------

uint32_t CTNCRVNFORM::QUERYINTERFACE(CTNCRVNFORM *c, const VOLEGUID *iid, void **out) {
  *out = nullptr;
  // Both interfaces count on the same refs, so a release through either one balances this ADDREF.
  // Identifiers the container does not know go to the inner object.
  if (isOne(VOLEIID_CONTAINER, iid) || isOne(VOLEIID_CONTAINER2, iid) || isOne(VOLEIID_UNKNOWN, iid))
    *out = c;
  else if (isOne(VOLEIID_DROPSOURCE, iid) || isOne(VOLEIID_DROPTARGET, iid) || isOne(VOLEIID_DATAOBJECT, iid))
    *out = &c->second;
  if (*out) return ADDREF(c), uint32_t{VOLE_OK};
  if (!c->inner) return VOLE_E_NOINTERFACE;
  // The inner object's query method is at index 1 of its table, not at index 0 as in the tables
  // here.
  return VoleMethod<VOLE_QUERYINTERFACE>(c->inner, 1)(c->inner, iid, out);
}

uint32_t CTNCRVNFORM::ADDREF(CTNCRVNFORM *c) { return ++c->refs; }

uint32_t CTNCRVNFORM::RELEASE(CTNCRVNFORM *c) {
  if (--c->refs) return c->refs;
  destruct(c, 0);
  SrvFree(c);
  return 0;
}

uint32_t CTNCRVNFORM::GETWINDOW(CTNCRVNFORM *c) { return uint32_t(c->window); }

uint32_t CTNCRVNFORM::GETWINDOWRECT(CTNCRVNFORM *c, RECT *r) {
  if (!c->document || !r) return VOLE_E_FAIL;
  clientRect(c, r);
  return VOLE_OK;
}

const char *CTNCRVNFORM::GETWINDOWTITLE(CTNCRVNFORM *c) {
  // Without a frame the text of the last successful call is returned. The buffer belongs to the
  // container and is overwritten by the next call.
  if (HWND frame = frameOf(c)) GetWindowText(frame, c->title, sizeof c->title);
  return c->title;
}

uint32_t CTNCRVNFORM::APPENDWINDOWTITLE(CTNCRVNFORM *c, const char *text) {
  HWND frame = frameOf(c);
  if (!c->document || !frame) return 0;
  // A null text means restore: the saved caption goes back to the frame. RESTOREUI relies on this.
  if (!text) {
    SetWindowText(frame, c->savedCaption);
    return 0;
  }
  char current[sizeof c->savedCaption];
  GetWindowText(frame, current, sizeof current);
  // A caption built here before already holds the saved one: keep that.
  if (!c->savedCaption[0] || !std::strstr(current, c->savedCaption))
    copyBounded(c->savedCaption, sizeof c->savedCaption, current);
  // With the saved caption "Letter", the text "Chart" gives "Letter (Chart)". If that result comes
  // in as text, it already holds "Letter" and is set unchanged. An empty saved caption is found in
  // every text, so the text then replaces the caption.
  if (std::strstr(text, c->savedCaption)) {
    SetWindowText(frame, text);
    return 0;
  }
  std::string built = std::string(c->savedCaption) + " (" + text + ")";
  char bounded[sizeof c->title];
  copyBounded(bounded, sizeof bounded, built.c_str());
  SetWindowText(frame, bounded);
  return 0;
}

uint32_t CTNCRVNFORM::RESTOREUI(CTNCRVNFORM *c) {
  typedef uint32_t (*APPEND)(CTNCRVNFORM *, const char *);
  // Goes through the table rather than calling the method directly, so a replaced entry at index 6
  // is respected.
  return reinterpret_cast<APPEND>(c->primary[6])(c, nullptr);
}

uint32_t CTNCRVNFORM::FINDDROPDEST(CTNCRVNFORM *c, POINT, void **out) {
  *out = nullptr;
  // A document that is itself an in-place container takes no drops here; out stays null in that
  // case.
  if (!c->document || OLE2ISINPLACECTN(c->document)) return VOLE_E_FAIL;
  *out = &c->second;
  // The caller receives a counted pointer and has to release it.
  ADDREF(c);
  return VOLE_OK;
}

uint32_t CTNCRVNFORM::ALLOWINPLACE(CTNCRVNFORM *c) {
  return c->window && IsWindowVisible(hwnd(c->window)) ? uint32_t{VOLE_OK} : uint32_t{VOLE_E_FAIL};
}

uint32_t CTNCRVNFORM::BRINGTOFRONT(CTNCRVNFORM *) { return VOLE_OK; }

uint32_t CTNCRVNFORM::DROP(CTNCRVNFORM *c, VOLEINITINFO *info, POINT, const RECT *) {
  if (!c->document) return VOLE_E_FAIL;
  // The object's answer is a yes or no, while the library expects a status, so nonzero becomes
  // VOLE_OK and 0 becomes failure.
  return exchange(currentOf(c), OLEX_DROP, 0, info) ? uint32_t{VOLE_OK} : uint32_t{VOLE_E_FAIL};
}

uint32_t CTNCRVNFORM::DRAGFEEDBACK(CTNCRVNFORM *c, POINT point, const RECT *, uint16_t, uint16_t) {
  void *object = currentOf(c);
  // A refusal by the object is not an error for the library; there is just no frame to draw.
  if (!object || !exchange(object, OLEX_FEEDBACK, 0, &point)) return VOLE_OK;
  RS2RECT r;
  Rs2GetObjectFormRect(object, &r);
  if (auto inner = Rs2Slot<uint16_t (*)(void *, RS2RECT *)>(Rs2Head(object)->cls, FO_getInnerRect))
    inner(object, &r);
  int32_t dev[4];
  Rs2FormToDevice(c->document, dev, &r.left, 2);
  RECT box{dev[0], dev[1], dev[2], dev[3]};
  HDC dc = reinterpret_cast<HDC>(FMGETDC(c->document));
  for (int i = 0; dc && i < 4; ++i) {
    // The box grows by one pixel before each pass, giving four nested frames 1 to 4 pixels outside
    // the object. DrawFocusRect inverts, so drawing the same frames a second time removes them.
    InflateRect(&box, 1, 1);
    DrawFocusRect(dc, &box);
  }
  FMRELEASEDC(c->document);
  return VOLE_OK;
}

uint32_t CTNCRVNFORM::GETSCROLLRECT(CTNCRVNFORM *c, RECT *r) {
  if (r) clientRect(c, r);
  return VOLE_OK;
}

uint32_t CTNCRVNFORM::COUNTFORMATS(CTNCRVNFORM *c) {
  return c->document ? exchange(currentOf(c), OLEX_COUNTFMT, 0, nullptr) : 0;
}

uint32_t CTNCRVNFORM::GETFORMAT(CTNCRVNFORM *c, uint16_t n, VOLEFORMAT *format) {
  if (!c->document) return VOLE_E_FAIL;
  return exchange(currentOf(c), OLEX_GETFMT, n, format) ? uint32_t{VOLE_OK} : uint32_t{VOLE_E_FAIL};
}

// ---- creation and release by the OLE object module -----------------------------------------

VOLESERVICE *FormOLE_service(FORMMGR *d) {
  SRVSESSION *s = d ? d->sessionRecord : nullptr;
  return s ? static_cast<VOLESERVICE *>(s->oleService) : nullptr;
}

int FormOLE_createContainer(FORMMGR *d) {
  // Calling again is harmless: an existing container counts as success and is kept.
  if (d && d->oleContainer) return 1;
  if (!d || reinterpret_cast<uintptr_t>(d) == 1 || !d->window) return 0;
  uint16_t behaviour = d->objectFlags;
  // Bit 0x0001 allows a container outright. Without it, a document whose window is its host
  // window, or one with any of the four other bits, gets none. Flags 0x0004 are refused, 0x0005
  // accepted.
  if (!(behaviour & 0x0001) &&
      (d->window == d->hostWindow || (behaviour & (0x0004 | 0x0100 | 0x2000 | 0x4000))))
    return 0;
  VOLESERVICE *service = FormOLE_service(d);
  if (!service) return 0;
  CTNCRVNFORM *c = CTNCRVNFORM::construct(nullptr, d, service);
  if (!c) return 0;
  // Stored before WMCREATE, so a call to FormOLE_getContainer during creation finds this container
  // instead of building a second one. WMCREATE's result is not checked; a container without an
  // inner object stays in place.
  d->oleContainer = c;
  CTNCRVNFORM::WMCREATE(c);
  return 1;
}

void FormOLE_destroyContainer(void *container) {
  // An installed hook takes over completely, and nothing below runs.
  if (auto hook = fmhook::FormOLE_destroyContainer) return hook(container);
  auto *c = static_cast<CTNCRVNFORM *>(container);
  if (!c) return;
  // Detaches the document first, since RELEASE frees the container just when no other reference is
  // left.
  CTNCRVNFORM::WMDESTROY(c);
  CTNCRVNFORM::RELEASE(c);
}

void *FormOLE_getContainer(FORMMGR *d) {
  // Creates on first use, so asking for the container can have side effects; the answer is still
  // null if creation is refused.
  if (d && !d->oleContainer) FormOLE_createContainer(d);
  return d ? d->oleContainer : nullptr;
}

FMAPI uint16_t OLE2ACTIVATECTN(void *container, uint16_t flag) {
  return container ? uint16_t(CTNCRVNFORM::WMACTIVATE(static_cast<CTNCRVNFORM *>(container), flag)) : 0;
}
