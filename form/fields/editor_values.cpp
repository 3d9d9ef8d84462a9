// The graphic and OLE value editors of a Field: a Bitmap (class 27) or OLE
// object (class 37) that the field places over itself to show its value
// while it paints, or keeps as its editor while it holds the focus. The
// Bitmap and OLE classes do the picture and OLE work (their services in
// fmneighbours.h); this file places, loads, commits and closes the object
// and maps the field's editing actions onto those services. The two
// families differ only in the class, the value type and the commands.
//
// Errors: 0x8101 when the object cannot be made (the field keeps none);
// a load error is returned (the OLE family answers 0x8102) and the object
// that was to show a value is destroyed; a commit refused by the field
// keeps the editor and its picture. An action the object does not offer
// answers 0x863E; memo view answers FMERR_MEMOEDIT.
#include "fmeditor.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmservices.h"
#include "ffvalue.h"

#include <cstring>

namespace {

struct Family {
  OBJCLASS *cls;
  uint8_t valueType;
  uint16_t kindBit; // FVL_GRAPHIC or FVL_OLEOBJ
  bool graphic;
};
const Family &graphicFamily() {
  static const Family f{&BitmapClass, RS2VT_GRAPHIC, FVL_GRAPHIC, true};
  return f;
}
const Family &oleFamily() {
  static const Family f{&OLEClass, RS2VT_OLE, FVL_OLEOBJ, false};
  return f;
}

FORMFIELD *fieldOf(FORMOBJ *o) { return o && FFisField(o) ? FFfield(o) : nullptr; }
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

FORMOBJ *valueObjectOf(FORMFIELD *f, const Family &fam) {
  return f->valueObject && (f->valueFlags & fam.kindBit) && Rs2IsLiveObject(f->valueObject)
             ? FMobj(f->valueObject)
             : nullptr;
}

// The family's blank value when the field has none (an empty picture, or
// an OLE value without an object): no data to load.
void blankValue(const Family &fam, VALUEREC *v) {
  Rs2FreeValue(v);
  Rs2InitValue(v);
  v->type = fam.valueType;
  v->flags = RS2VF_BLANK;
}

bool hasData(const VALUEREC *v) { return v->data.blob && !(v->flags & RS2VF_BLANK); }

uint16_t loadInto(const Family &fam, FORMOBJ *object, VALUEREC *v) {
  if (fam.graphic) return BMsetFromValue(object, v);
  if (!hasData(v)) return 0;
  FormOLE_setStorage(object, v->data.blob);
  // The storage now belongs to the object.
  v->data.blob = nullptr;
  v->flags &= uint8_t(~RS2VF_OWNED);
  return FormOLE_getStorage(object) ? 0 : uint16_t{FMERR_NOTHING};
}

// Makes the object over the field (placing and value as the editor has
// them); editor marks only for an editor. 0 or the error, *out the object.
uint16_t makeObject(FORMOBJ *field, FORMOBJ *container, uint16_t withValue, const Family &fam, bool editor,
                    FORMOBJ **out) {
  *out = nullptr;
  FORMFIELD *f = fieldOf(field);
  auto *object = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(FFdocument(f), fam.cls));
  if (!object) return FMERR_NOMEM;
  object->head.objFlags &= uint16_t(~RS2OF_CONTAINER);
  if (editor) object->selFlags |= SEL_VALUEOBJECT;
  object->foFlags |= FOF_EMBEDDABLE;
  RS2RECT r;
  JOVplaceEditor(field, container, &r);
  Rs2SetObjectRect(object, &r);
  VALUEREC v;
  Rs2InitValue(&v);
  if (withValue) {
    uint16_t c = FFgetValueAs(field, &v, fam.valueType);
    if (c && !editor) Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
    if (!hasData(&v)) {
      if (!editor) {
        Rs2FreeValue(&v);
        Rs2DestroyObject(object);
        return 0; // nothing to show
      }
      blankValue(fam, &v);
    }
  }
  Rs2InsertChild(container ? container : field, object, nullptr);
  JOVsetEditorOptions(field, container, object);
  if (withValue) {
    uint16_t e = loadInto(fam, object, &v);
    Rs2FreeValue(&v);
    if (e) {
      Rs2DestroyObject(object);
      return fam.graphic ? e : uint16_t{FMERR_NOTHING};
    }
  }
  int32_t magnification = f->magnification;
  uint32_t rasterOp = f->rasterOp;
  if (auto set = ownSlot<RS2_SETPROP>(object, FO_setProperty)) {
    set(object, FFP_MAGNIFY, 0, &magnification);
    if (fam.graphic) set(object, FFP_RASTEROP, 0, &rasterOp);
  }
  object->head.owner = field;
  object->ownerObj = field;
  f->valueObject = object;
  f->valueFlags = uint16_t((f->valueFlags & ~FVL_VALUEOBJECT) | fam.kindBit);
  *out = object;
  return 0;
}

uint16_t openEdit(FORMOBJ *field, FORMOBJ *container, uint16_t withValue, const Family &fam) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return FMERR_NOTHING;
  field->selFlags &= uint16_t(~(SEL_HASEDITOR | SEL_EDITING));
  FORMOBJ *object = nullptr;
  if (uint16_t e = makeObject(field, container, withValue, fam, true, &object)) return e;
  if (!object) return FMERR_NOMEM;
  field->selFlags &= uint16_t(~SEL_EDITING);
  if (fam.graphic) field->selFlags |= SEL_HASEDITOR;
  return 0;
}

void dropObject(FORMOBJ *field, const Family &fam) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return;
  if (FORMOBJ *object = valueObjectOf(f, fam)) Rs2DestroyObject(object);
  f->valueObject = nullptr;
  f->valueFlags &= uint16_t(~FVL_VALUEOBJECT);
}

void closeEdit(FORMOBJ *field, const Family &fam) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return;
  dropObject(field, fam);
  field->selFlags &= uint16_t(~(SEL_HASEDITOR | SEL_EDITING));
  JOVafterClose(field);
  FFrepaint(f, 1);
}

void markEditing(FORMOBJ *field, const Family &fam, uint16_t on) {
  if (fam.graphic)
    BMmarkEditing(field, on, 1);
  else
    FormOLE_markEditing(field, on, 1);
}

uint16_t commitEdit(FORMOBJ *field, uint16_t fromEditor, const Family &fam) {
  FORMFIELD *f = fieldOf(field);
  FORMOBJ *object = f ? valueObjectOf(f, fam) : nullptr;
  if (!object) return 0;
  if (object->selFlags & SEL_EDITING) field->selFlags |= SEL_EDITING;
  if (!(field->selFlags & SEL_EDITING)) return 0;
  markEditing(field, fam, 0);
  f->valueFlags |= FVL_COMMITTING;
  VALUEREC v;
  Rs2InitValue(&v);
  uint16_t e = 0;
  if (fromEditor && !fam.graphic) {
    // The object keeps its storage; marked owned for the moment, the
    // field's put makes a copy of its own instead of sharing it.
    void *storage = FormOLE_getStorage(object);
    v.type = fam.valueType;
    v.flags = storage ? uint8_t(RS2VF_OWNED) : uint8_t(RS2VF_BLANK);
    v.data.blob = static_cast<RS2VALUEBLOB *>(storage);
  } else {
    auto get = ownSlot<RS2_GETPROP>(object, FO_getProperty);
    e = get ? get(object, FFP_VALUE, 0, &v) : uint16_t{FMERR_NOTHING};
    if (!e && v.type != fam.valueType) e = FMERR_BADVALUETYPE;
  }
  if (!e) {
    v.flags |= RS2VF_EDITFORM;
    auto set = ownSlot<RS2_SETPROP>(field, FO_setProperty);
    e = set ? set(field, FFP_VALUE, 0, &v) : uint16_t{FMERR_NOTHING};
  }
  if (fromEditor && !fam.graphic)
    v.data.blob = nullptr, v.flags &= uint8_t(~RS2VF_OWNED);
  else
    Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
  if (!Rs2IsLiveObject(field)) return e;
  f->valueFlags &= uint16_t(~FVL_COMMITTING);
  if (!e) FFsetEditingFlag(field, 0);
  if (valueObjectOf(f, fam)) markEditing(field, fam, 1);
  return e;
}

uint32_t store(EVENTPACKET *p, uint32_t r) { return p->result = r; }

uint32_t editAction(FORMOBJ *field, EVENTPACKET *p, const Family &fam) {
  if (!field || !p) return 0;
  if (p->result) return p->result;
  FORMMGR *d = FFdocument(FFfield(field));
  uint16_t a = p->u.action.code, family = a >> 8;
  if (!(d && (d->runFlags & RF_FIELDVIEW)) && (family == 0x08 || family == 0x09 || family == 0x0B))
    return Rs2PassEventUp(field, p);
  bool g = fam.graphic;
  if (a >= ACT_SCROLL_LINELEFT && a <= ACT_PAGEDOWN)
    return store(p, g ? BMfieldScroll(field, a) : FormOLE_fieldScroll(field, a));
  switch (a) {
  case ACT_DELETE_LEFT:
  case ACT_DELETE_RIGHT:
  case ACT_CLEAR: return store(p, g ? BMfieldClear(field) : FormOLE_fieldClear(field));
  case ACT_CUT: return store(p, g ? BMfieldCut(field) : FormOLE_fieldCut(field));
  case ACT_COPY: return store(p, g ? BMfieldCopy(field) : FormOLE_fieldCopy(field));
  case ACT_PASTE: return store(p, g ? BMfieldPaste(field) : FormOLE_fieldInsertObject(field, 0));
  case ACT_CUT_TO_FILE: return store(p, g ? BMfieldCopyToFile(field, 1) : uint16_t{RS2ERR_NOEDITOR});
  case ACT_COPY_TO_FILE: return store(p, g ? BMfieldCopyToFile(field, 0) : uint16_t{RS2ERR_NOEDITOR});
  case ACT_PASTE_FROM_FILE: return store(p, g ? BMfieldPasteFromFile(field) : uint16_t{RS2ERR_NOEDITOR});
  case ACT_OLE_ACTION: return store(p, g ? uint16_t{RS2ERR_NOEDITOR} : FormOLE_fieldDoVerb(field));
  case ACT_OLE_INSERT_LINK:
    return g ? Rs2PassEventUp(field, p) : store(p, FormOLE_fieldInsertObject(field, 1));
  case ACT_OLE_PASTE_SPECIAL:
    return g ? Rs2PassEventUp(field, p) : store(p, FormOLE_fieldPasteSpecial(field));
  case ACT_OLE_UPDATE_LINK: return g ? Rs2PassEventUp(field, p) : store(p, FormOLE_fieldUpdateLink(field));
  case ACT_MEMOVIEW_ON:
  case ACT_MEMOVIEW_OFF: return store(p, FMERR_MEMOEDIT);
  case ACT_TOGGLE_INSERT:
  case ACT_LIST_SELECT:
  case ACT_2593: return store(p, RS2ERR_NOEDITOR);
  default:
    if (a >= ACT_DELETE_WORDLEFT && a <= 2567) return store(p, RS2ERR_NOEDITOR);
    if (a == 2571 || a == 2572) return store(p, RS2ERR_NOEDITOR);
    return Rs2PassEventUp(field, p);
  }
}

} // namespace

extern "C" {

uint16_t JOVopenGraphicEdit(FORMOBJ *field, FORMOBJ *container, uint16_t withValue) {
  return openEdit(field, container, withValue, graphicFamily());
}
uint16_t JOVopenOleEdit(FORMOBJ *field, FORMOBJ *container, uint16_t withValue) {
  return openEdit(field, container, withValue, oleFamily());
}
void JOVcloseGraphicEdit(FORMOBJ *field) { closeEdit(field, graphicFamily()); }
void JOVcloseOleEdit(FORMOBJ *field) { closeEdit(field, oleFamily()); }

void JOVshowGraphicValue(FORMOBJ *field, FORMOBJ *container, uint16_t withValue) {
  FORMOBJ *object = nullptr;
  if (fieldOf(field)) makeObject(field, container, withValue, graphicFamily(), false, &object);
}
void JOVshowOleValue(FORMOBJ *field, FORMOBJ *container, uint16_t withValue) {
  FORMOBJ *object = nullptr;
  if (fieldOf(field)) makeObject(field, container, withValue, oleFamily(), false, &object);
}
void JOVhideGraphicValue(FORMOBJ *field) {
  dropObject(field, graphicFamily());
  JOVafterClose(field);
}
void JOVhideOleValue(FORMOBJ *field) {
  dropObject(field, oleFamily());
  JOVafterClose(field);
}

void JOVgraphicSetFocus(FORMOBJ *field) { markEditing(field, graphicFamily(), 1); }
void JOVgraphicRemoveFocus(FORMOBJ *field) { markEditing(field, graphicFamily(), 0); }
void JOVoleSetFocus(FORMOBJ *field) { markEditing(field, oleFamily(), 1); }
void JOVoleRemoveFocus(FORMOBJ *field) { markEditing(field, oleFamily(), 0); }

uint16_t JOVcommitGraphicEdit(FORMOBJ *field, uint16_t fromEditor) {
  return commitEdit(field, fromEditor, graphicFamily());
}
uint16_t JOVcommitOleEdit(FORMOBJ *field, uint16_t fromEditor) {
  return commitEdit(field, fromEditor, oleFamily());
}

uint32_t JOVgraphicEditAction(FORMOBJ *field, EVENTPACKET *p) {
  return editAction(field, p, graphicFamily());
}
uint32_t JOVoleEditAction(FORMOBJ *field, EVENTPACKET *p) { return editAction(field, p, oleFamily()); }

} // extern "C"
