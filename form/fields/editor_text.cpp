// The text editor of a Field in data mode: a text object of the object
// system (class 7) placed over the field (or over its EditRegion), with an
// edit session (rs2edit.h) that takes the keys. Opening it loads the
// field's value as editing text; committing (JOVCANCLOSEEDIT) sets the
// field's value property 88 from the editor's text, which runs the field's
// checks and puts the value; closing destroys it.
//
// The editor points back to its field (head.owner, ownerObj). Whoever
// destroys an editor (the field closing it, its EditRegion going with a
// display-type change, the document closing), the release hook of the
// edit sessions clears the field's pointer and editor bits at once, so no
// field keeps a pointer to a gone editor.
//
// Errors: 0x8101 when the text object cannot be made (the field keeps no
// editor); a commit answers the field's own refusal (FFCANEDIT, the value
// checks of the set-property slot) and leaves the editor open and active.
#include "fmdatamode.h"
#include "fmeditor.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmservices.h"
#include "ffvalue.h"

#include <rs2edit.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

FORMFIELD *fieldOf(FORMOBJ *o) { return o && FFisField(o) ? FFfield(o) : nullptr; }

bool isTextEditor(const FORMFIELD *f) {
  return f->valueObject && (f->valueFlags & FVL_TEXTEDITOR) && Rs2IsLiveObject(f->valueObject);
}

void setWord(void *editor, uint16_t id, int32_t value) { Rs2EditSetProperty(editor, id, &value); }

// The edit sessions tell the field when its editor goes.
void releaseEditor(void *editor, void *owner) {
  if (!owner || !Rs2IsLiveObject(owner) || !FFisField(owner)) return;
  FORMFIELD *f = FFfield(owner);
  if (f->valueObject != editor) return;
  f->valueObject = nullptr;
  f->valueFlags &= uint16_t(~FVL_VALUEOBJECT);
  f->obj.selFlags &= uint16_t(~(SEL_HASEDITOR | SEL_EDITING));
}

// Editors and labels are text objects that the engine treats as form
// objects (their selection flags carry the editing bit): the text class's
// instances get a FormObj record.
struct TextEditorInit {
  TextEditorInit() {
    OBJCLASS *text = Rs2TextClass(nullptr);
    text->instanceSize = std::max<uint16_t>(text->instanceSize, sizeof(FORMOBJ));
    Rs2SetEditReleaseHook(releaseEditor);
  }
} g_textEditorInit;

bool persistentView(const FORMMGR *d) { return d && (d->runFlags & RF_PERSISTENTVIEW); }

// Whether the editor's text is the field's value as the data holds it.
bool sameAsShown(FORMFIELD *f, void *editor) {
  VALUEREC v;
  f->valueFlags |= FVL_COMMITTING; // read through the editor to the data
  FFgetValueAs(&f->obj, &v, RS2VT_FMTTEXT);
  f->valueFlags &= uint16_t(~FVL_COMMITTING);
  size_t n = 0;
  const char *text = Rs2EditGetText(editor, &n);
  const char *shown = (v.flags & RS2VF_BLANK) || !v.data.text ? "" : v.data.text;
  bool same = std::strlen(shown) == n && std::memcmp(shown, text, n) == 0;
  Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
  return same;
}

} // namespace

extern "C" {

void JOVplaceEditor(FORMOBJ *field, FORMOBJ *container, RS2RECT *rect) {
  FORMOBJ *c = container ? container : field;
  RS2RECT r{0, 0, c->head.width, c->head.height};
  if (auto inner = ownSlot<FO_GETINNERRECT>(c, FO_getInnerRect)) inner(c, &r);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  *rect = r;
}

void JOVsetEditorOptions(FORMOBJ *field, FORMOBJ *container, void *editor) {
  // The field's picture options live in its layout flags (properties 57, 58, 265).
  uint16_t options = field->head.classLayoutFlags;
  FORMOBJ *c = container ? container : field;
  bool fixed = options & 0x0008, filter = options & 0x0004;
  if (fixed) c->head.classLayoutFlags &= uint16_t(~0x0020), setWord(editor, RS2EP_FIXED, 1);
  if (filter) c->head.classLayoutFlags &= uint16_t(~0x0010), setWord(editor, RS2EP_FILTER, 1);
  if ((fixed || filter) && (options & 0x0040)) setWord(editor, RS2EP_OVERWRITE, 1);
}

void JOVeditSuspendUpdate(FORMOBJ *field, uint16_t on, uint16_t redraw) {
  FORMFIELD *f = fieldOf(field);
  if (!f || !isTextEditor(f)) return;
  Rs2EditSuspendUpdate(f->valueObject, on, redraw);
  if (!on && redraw) FFrepaint(f, 0);
}

void JOVafterClose(FORMOBJ *field) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return;
  if (FORMOBJ *region = FFfindEditRegion(field)) region->selFlags &= uint16_t(~SEL_EDITING);
  f->valueFlags |= FVL_STALE; // the display children show the data again
}

uint16_t JOVOPENEDIT(FORMOBJ *field, FORMOBJ *container, uint16_t memo) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return FMERR_NOTHING;
  FORMMGR *d = FFdocument(f);
  bool multi = (f->fieldFlags & FFF_MEMO) || memo;
  field->selFlags &= uint16_t(~(SEL_HASEDITOR | SEL_EDITING));
  auto *editor = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(d, Rs2TextClass(nullptr)));
  if (!editor) return FMERR_NOMEM;
  if (Rs2EditOpen(editor, 0)) {
    Rs2DestroyObject(editor);
    return FMERR_NOMEM;
  }
  editor->head.objFlags &= uint16_t(~RS2OF_CONTAINER);
  editor->selFlags |= SEL_VALUEOBJECT;
  editor->head.owner = field;
  editor->ownerObj = field;
  RS2RECT r;
  JOVplaceEditor(field, container, &r);
  if (f->displayType == FDT_DROPDOWN) r.right = std::max(r.left, r.right - FF_DROPBUTTON);
  Rs2SetObjectRect(editor, &r);
  uint16_t display = 0;
  if (f->binding.kind == FR_UNBOUND) display |= RS2ED_NODATA;
  if (f->displayType == FDT_DROPDOWN || f->binding.kind != FR_UNBOUND) display |= RS2ED_OWNERLOOK;
  if (f->fieldFlags & FFF_NOPAINTVALUE) display |= RS2ED_NOFOCUS;
  if (memo && FFboundToBlob(f, {FST_FMTMEMO})) display |= RS2ED_FORMATTED;
  VALUEREC v;
  FFgetValueAs(field, &v, RS2VT_FMTTEXT);
  if ((v.flags & RS2VF_STATE40) && f->binding.link && (f->binding.link->linkFlags & LM_REFRESH))
    f->valueFlags |= FVL_UNTRANSLATABLE;
  else
    f->valueFlags &= uint16_t(~FVL_UNTRANSLATABLE);
  setWord(editor, RS2EP_AUTOSIZE, 0);
  setWord(editor, RS2EP_MULTILINE, multi ? 1 : 0);
  setWord(editor, RS2EP_DISPLAYFLAGS, display);
  Rs2InsertChild(container ? container : field, editor, nullptr);
  JOVsetEditorOptions(field, container, editor);
  v.flags |= RS2VF_EDITFORM;
  Rs2EditSetProperty(editor, RS2EP_VALUE, &v);
  Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
  setWord(editor, RS2EP_ALIGN, f->textStyle);
  if (f->font.id) setWord(editor, RS2EP_FONT, f->font.id);
  Rs2EditSetProperty(editor, RS2EP_LOOK,
                     container && FOisKind(container, CID_EDITREGION)
                         ? static_cast<const void *>(&FMobj(container)->head)
                         : static_cast<const void *>(&f->colors));
  setWord(editor, RS2EP_MODE, 5);
  f->valueObject = editor;
  f->valueFlags = uint16_t((f->valueFlags & ~FVL_VALUEOBJECT) | FVL_TEXTEDITOR);
  field->selFlags |= SEL_HASEDITOR;
  FFsetEditingFlag(field, 0);
  FFswitchEditState(field, persistentView(d) ? 0 : 1, 1);
  return 0;
}

uint16_t JOVCANCLOSEEDIT(FORMOBJ *field, uint16_t fromEditor, uint16_t keepOpen) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return 0;
  if (f->valueFlags & FVL_GRAPHIC) return JOVcommitGraphicEdit(field, fromEditor);
  if (f->valueFlags & FVL_OLEOBJ) return JOVcommitOleEdit(field, fromEditor);
  if (!isTextEditor(f)) return 0;
  void *editor = f->valueObject;
  if (Rs2EditIsEditing(editor)) field->selFlags |= SEL_EDITING;
  if (!(field->selFlags & SEL_EDITING)) return 0;
  if (sameAsShown(f, editor)) {
    // Marked as editing, but the editor holds the value the field shows:
    // there is nothing to take (a refused put must not be offered again).
    FFsetEditingFlag(field, 0);
    return 0;
  }
  bool wasActive = Rs2EditIsActive(editor);
  bool hadFocus = Rs2EditHasFocus(editor);
  if (wasActive) {
    Rs2EditActivate(editor, 0, 0);
    Rs2EditSuspendUpdate(editor, 1, 0);
  }
  uint16_t e = FFCANEDIT(field, 0);
  if (!e) {
    VALUEREC v;
    Rs2InitValue(&v);
    if (fromEditor) {
      size_t n = 0;
      const char *text = Rs2EditGetText(editor, &n);
      v.type = RS2VT_FMTTEXT;
      e = Rs2SetTextValue(&v, text);
    } else {
      e = Rs2EditGetProperty(editor, RS2EP_VALUE, &v);
    }
    if (!e) {
      v.flags |= RS2VF_EDITFORM;
      std::memcpy(v.formats, f->formats, sizeof v.formats);
      f->valueFlags |= FVL_COMMITTING;
      auto set = ownSlot<RS2_SETPROP>(field, FO_setProperty);
      e = set ? set(field, FFP_VALUE, 0, &v) : uint16_t{FMERR_NOTHING};
      if (Rs2IsLiveObject(field)) f->valueFlags &= uint16_t(~FVL_COMMITTING);
    }
    Rs2FreeValue(&v);
  }
  if (!Rs2IsLiveObject(field)) return e;
  if (!e) {
    FFsetEditingFlag(field, 0);
    if (wasActive && !keepOpen && !(f->valueFlags & FVL_EDITSTATE) && isTextEditor(f)) {
      Rs2EditSuspendUpdate(f->valueObject, 0, 0);
      Rs2EditActivate(f->valueObject, 1, 0);
      Rs2EditSetFocus(f->valueObject, hadFocus);
    }
  } else if (wasActive && !(f->valueFlags & FVL_EDITSTATE) && isTextEditor(f)) {
    // The user corrects the value: the editor keeps the typed text.
    field->selFlags |= SEL_EDITING;
    Rs2EditSetEditing(f->valueObject, 1);
    Rs2EditSuspendUpdate(f->valueObject, 0, 0);
    Rs2EditActivate(f->valueObject, 1, 0);
    Rs2EditSetFocus(f->valueObject, hadFocus);
  }
  return e;
}

void JOVCLOSEEDIT(FORMOBJ *field) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return;
  if (f->valueFlags & FVL_GRAPHIC) return JOVcloseGraphicEdit(field);
  if (f->valueFlags & FVL_OLEOBJ) return JOVcloseOleEdit(field);
  bool hadEditor = isTextEditor(f);
  bool wasEditing = field->selFlags & SEL_EDITING;
  if (hadEditor) {
    void *editor = f->valueObject;
    Rs2EditSetFocus(editor, 0);
    Rs2EditActivate(editor, 0, 0);
    Rs2DestroyObject(editor); // the release hook clears the field's pointer
  }
  f->valueObject = nullptr;
  f->valueFlags &= uint16_t(~(FVL_VALUEOBJECT | FVL_EDITSTATE));
  field->selFlags &= uint16_t(~(SEL_HASEDITOR | SEL_EDITING));
  if (hadEditor || wasEditing) JOVafterClose(field);
  f->valueFlags &= uint16_t(~FVL_HIGHLIGHT);
  FFrepaint(f, 1);
}

void JOVEDITSETFOCUS(FORMOBJ *field) {
  FORMFIELD *f = fieldOf(field);
  if (!f || !isTextEditor(f)) return;
  if (!(f->valueFlags & FVL_EDITSTATE) && !Rs2EditIsActive(f->valueObject))
    Rs2EditActivate(f->valueObject, 1, 1);
  Rs2EditSetFocus(f->valueObject, 1);
}

void JOVEDITREMOVEFOCUS(FORMOBJ *field) {
  FORMFIELD *f = fieldOf(field);
  if (f && isTextEditor(f) && Rs2EditIsActive(f->valueObject)) Rs2EditSetFocus(f->valueObject, 0);
}

} // extern "C"

// ---- the mouse -----------------------------------------------------------------------------------

namespace {

uint32_t mouseToEditor(FORMOBJ *field, EVENTPACKET *p, uint16_t kind, bool move) {
  FORMFIELD *f = fieldOf(field);
  if (!f || !p || !isTextEditor(f)) return 0;
  RS2OBJECT *e = Rs2Head(f->valueObject);
  // The packet's point is relative to the field; the editor sits in the
  // field or in its EditRegion.
  int32_t x = p->u.mouse.x - e->left, y = p->u.mouse.y - e->top;
  if (e->container && e->container != &field->head) x -= e->container->left, y -= e->container->top;
  if (move) return Rs2EditMouseMove(f->valueObject, x, y, p->u.mouse.keys);
  return Rs2EditMouseButton(f->valueObject, kind, x, y, p->u.mouse.keys, p->u.mouse.inside);
}

} // namespace

extern "C" {

uint32_t JOVEDITMOUSEDOWN(FORMOBJ *field, EVENTPACKET *p) {
  FORMFIELD *f = fieldOf(field);
  FORMMGR *d = f ? FFdocument(f) : nullptr;
  if (!f || !d) return 0;
  if (!(d->runFlags & RF_FIELDVIEW)) {
    if (FDMDOACTION(d, field, ACT_FIELDVIEW_ON) || !Rs2IsLiveObject(field) || !(d->runFlags & RF_FIELDVIEW))
      return 0;
  }
  FFswitchEditState(field, 0, 0);
  return mouseToEditor(field, p, RS2EM_DOWN, false);
}

uint32_t JOVEDITMOUSEUP(FORMOBJ *field, EVENTPACKET *p) { return mouseToEditor(field, p, RS2EM_UP, false); }
uint32_t JOVeditMouseDouble(FORMOBJ *field, EVENTPACKET *p) {
  return mouseToEditor(field, p, RS2EM_DOUBLE, false);
}
uint32_t JOVEDITMOUSEMOVE(FORMOBJ *field, EVENTPACKET *p) { return mouseToEditor(field, p, 0, true); }

} // extern "C"
