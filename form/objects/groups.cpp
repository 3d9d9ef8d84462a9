// Groups: the Group class (id 15), which binds selected objects into one
// so they move and size together, the test whether the selection can be
// grouped or dissolved (FMgroupSummary, FMgroupInfo), grouping and
// dissolving with undo copies taken before each change, and the property
// 232 entry the document calls (FMgroupSelection).
//
// Geometry: the summary's bounds are form rectangles; the group is placed
// in its container's coordinates at the bounds' top-left corner, and each
// object moved into it keeps its place on the form (its position becomes
// relative to the group; dissolving adds the group's position back).
//
// The walks collect the objects they change before changing them, so each
// object is visited once although objects change container meanwhile.
#include "fmdesignops.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// Binds the selected objects of a form into one group object, or takes such groups apart, and
// gives the Group class its own creation, hit testing and property filter. FMgroupSelection picks
// the direction: grouping goes ahead only when FMgroupSummary answers 1 and uses the container and
// bounds it gathered, while dissolving handles the selected groups one after another. Both take
// the selection flags of the objects as input and rewrite them on the way. The slot functions
// enter GroupClass through the constructor of a static object.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
// Looks up from GroupClass itself, not from the object's class, so an object of a class derived
// from Group is not sent back into the same function.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&GroupClass, slot); }
bool isDoc(const void *o) { return Rs2Head(o)->objFlags & OF_DOCUMENT; }
bool selected(const void *o) {
  return FOisFormObj(o) && (FMobj(const_cast<void *>(o))->selFlags & SEL_SELECTED);
}

void select(void *o, uint16_t mode) {
  if (auto s = own<FO_SELECT>(o, FO_select)) s(o, mode);
}

// Adds the child when insert is nonzero and removes it when it is 0. The container's own slot does
// both; the tree is changed directly only when there is none. A nonzero answer is a refusal.
uint16_t insertChild(void *container, void *child, uint16_t insert, void *before) {
  auto ins = own<RS2_INSERTCHILD>(container, FO_insertChild);
  return ins ? ins(container, child, insert, before, 0)
             : (insert ? Rs2InsertChild(container, child, before) : Rs2RemoveChild(container, child));
}

// The selected objects below the document, in walk order.
std::vector<void *> selectedObjects(FORMMGR *d) {
  std::vector<void *> v;
  Rs2WalkTree(
      d, 0,
      [](void *o, void *p) -> int {
        if (!isDoc(o) && selected(o)) static_cast<std::vector<void *> *>(p)->push_back(o);
        return 0;
      },
      &v);
  return v;
}

// The form position of a container's origin.
RS2POINT originOf(void *container) {
  if (isDoc(container)) return {0, 0};
  RS2RECT r;
  Rs2GetObjectFormRect(container, &r);
  return {r.left, r.top};
}

void moveBy(void *o, int32_t dx, int32_t dy) {
  Rs2Head(o)->left += dx;
  Rs2Head(o)->top += dy;
}

// ---- the class's slots -------------------------------------------------------------------

void *Group_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = parent<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FMobj(made)->foFlags &= ~(FOF_TEXTINPUT | FOF_CONTAINER);
  Rs2Head(made)->layoutFlags |= GRP_CLASS_LAYOUT;
  return made;
}

// A hit inside the rectangle normally answers with the group, so its members act as one. When the
// group is not selected but something inside it is, the class above decides what was hit.
void *Group_hitTest(void *self, const RS2POINT *p) {
  RS2RECT r;
  Rs2GetObjectRect(self, &r);
  if (!p || !Rs2PointInRect(&r, p)) return nullptr;
  if ((FMobj(self)->selFlags & (SEL_SELECTED | SEL_CONTAINSSEL)) == SEL_CONTAINSSEL)
    return parent<FO_HITTEST>(FO_hitTest)(self, p);
  return self;
}

void *Group_hitTestZone(void *self, const RS2POINT *p, uint16_t *zone) {
  void *hit = parent<FO_HITZONE>(FO_hitTestZone)(self, p, zone);
  FORMMGR *d = FOdocumentOf(self);
  // Only a hit on the group itself is hidden while RF_LANGEVENTS is set; a hit on an object inside
  // it passes through.
  if (hit == self && d && (d->runFlags & RF_LANGEVENTS)) {
    if (zone) *zone = ZONE_NONE;
    return nullptr;
  }
  return hit;
}

bool notGroupProperty(uint16_t prop, bool reading) {
  switch (prop) {
  case 53:
  case 54:
  case 55:
  case 97:
  case 127:
  case 139:
  case 141:
  case 144:
  case 181:
  case 187: return true;
  // Refused for reading only; setting it goes on to the class above.
  case 33: return reading;
  default: return false;
  }
}

uint16_t Group_setProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  if (notGroupProperty(prop, false)) return FMERR_BADPROPERTY;
  return parent<RS2_SETPROP>(FO_setProperty)(self, prop, flags, value);
}

uint16_t Group_getProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  if (notGroupProperty(prop, true)) return FMERR_BADPROPERTY;
  return parent<RS2_GETPROP>(FO_getProperty)(self, prop, flags, value);
}

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

struct Install {
  Install() {
    OBJCLASS &c = GroupClass;
    c.slots[FO_create] = P(Group_create);
    c.slots[FO_hitTest] = P(Group_hitTest);
    c.slots[FO_setProperty] = P(Group_setProperty);
    c.slots[FO_getProperty] = P(Group_getProperty);
    c.slots[FO_hitTestZone] = P(Group_hitTestZone);
  }
} g_install;

// ---- gathering ----------------------------------------------------------------------------

struct Gather {
  FMGROUPSUMMARY *s;
};

// The first selected object fixes the container and starts the bounds; a later one from another
// container ends the gathering with -2. Bounds grow by union: 100 to 300 and 250 to 600 across
// give 100 to 600.
int gatherStep(void *o, void *ctx) {
  FMGROUPSUMMARY *s = static_cast<Gather *>(ctx)->s;
  if (isDoc(o) || !selected(o)) return 0;
  s->last = o;
  if (FOisKind(o, CID_GROUP)) ++s->groups;
  RS2RECT r;
  Rs2GetObjectFormRect(o, &r);
  void *container = Rs2Head(o)->container;
  if (s->count == 0) {
    s->container = container;
    s->bounds = r;
  } else {
    if (container != s->container || (s->container && isDoc(s->container)) ||
        (FMobj(o)->foFlags & FOF_UNGROUPABLE))
      return -2;
    Rs2UnionRect(&s->bounds, &s->bounds, &r);
  }
  ++s->count;
  return 0;
}

} // namespace

// Answers 1 when the selection can be grouped, -1 when it is exactly one group, and 0 otherwise;
// two groups in the same container can give 1, since groups may be nested. The summary is reset
// before d is tested, so it is defined even for a null document.
int FMgroupSummary(FORMMGR *d, FMGROUPSUMMARY *summary) {
  FMGROUPSUMMARY own{};
  FMGROUPSUMMARY *s = summary ? summary : &own;
  *s = FMGROUPSUMMARY{};
  s->mode = 1;
  if (!d) return 0;
  Gather g{s};
  int walk = Rs2WalkTree(d, 0, gatherStep, &g);
  // The walk result must be tested before the counts: a group followed by a plain object from
  // another container stops with count 1 and groups 1, which would otherwise read as -1.
  if (walk || s->count == 0) return 0;
  if (s->count == 1 && s->groups == 1) return -1;
  return s->count > 1 ? 1 : 0;
}

uint16_t FMgroupObjects(FORMMGR *d) {
  FMGROUPSUMMARY s{};
  if (FMgroupSummary(d, &s) != 1) return SRVERR_FAILED;
  void *container = s.container;
  void *group = FMCREATEOBJECTOFCLASS(d, &GroupClass);
  if (!group) return SRVERR_NOMEM;
  RS2POINT at = originOf(container);
  // With the container's origin at 200 and the selection starting at 1000 on the form, r.left is
  // 800. An object at 900 in the container then moves to 100 in the group and is still at 1100 on
  // the form.
  RS2RECT r{s.bounds.left - at.x, s.bounds.top - at.y, s.bounds.right - at.x + FMGROUP_MARGIN,
            s.bounds.bottom - at.y + FMGROUP_MARGIN};
  Rs2SetObjectRect(group, &r);
  // Asked before the undo copy and before anything moves, so a refusal costs only the new group.
  if (auto can = own<FO_CANEMBED>(container, FO_canEmbed))
    if (uint16_t e = can(container, group, 1)) {
      Rs2DestroyObject(group);
      return e;
    }
  // Just this bit is saved and put back, so other windowState bits changed meanwhile are kept.
  uint16_t savedState = d->windowState & GRP_WSF_GROUPING;
  d->windowState |= GRP_WSF_GROUPING;
  FMCLONETOUNDOSTACK(d, container);
  uint16_t result = insertChild(container, group, 1, nullptr);
  if (result) {
    Rs2DestroyObject(group);
  } else {
    FOBSELECTALL(d, 1, 0);
    for (void *o : selectedObjects(d)) {
      if (o == group) continue;
      RS2OBJECT *from = Rs2Head(o)->container;
      // The object leaves its old container first, and its position is converted while it belongs
      // to neither.
      if ((result = insertChild(from, o, 0, nullptr))) break;
      moveBy(o, -r.left, -r.top);
      if ((result = insertChild(group, o, 1, nullptr))) {
        // Back where it was, so nothing is lost.
        moveBy(o, r.left, r.top);
        insertChild(from, o, 1, nullptr);
        break;
      }
      select(o, 0);
    }
  }
  d->windowState = static_cast<uint16_t>((d->windowState & ~GRP_WSF_GROUPING) | savedState);
  // After a refused insertion the group is already destroyed, so it is tested for being live
  // before its container is read.
  if (Rs2IsLiveObject(group) && Rs2Head(group)->container) select(group, 3);
  return result;
}

namespace {

// Asks before the code of a group is lost; true to go on.
bool mayLoseCode(FORMMGR *d, void *group) {
  if (!Rs2ObjectHasCode(group)) return true;
  char fmt[256], text[512], caption[64];
  if (FMloadString(GRP_STRING_HASCODE, fmt, sizeof fmt) <= 0) std::snprintf(fmt, sizeof fmt, "%%s");
  if (FMloadString(GRP_STRING_WARNING, caption, sizeof caption) <= 0) caption[0] = 0;
  std::snprintf(text, sizeof text, fmt, Rs2GetObjectName(group));
  // No is the default button, so pressing Enter keeps the group and its code.
  return MessageBox(reinterpret_cast<HWND>(d->window), text, caption,
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

uint16_t dissolve(FORMMGR *d, void *group) {
  // Declining leaves the group whole and returns 0, so FMungroupSelection goes on to the next one.
  if (!mayLoseCode(d, group)) return 0;
  FMCLONETOUNDOSTACK(d, group);
  bool wasSelected = FMobj(group)->selFlags & SEL_SELECTED;
  select(group, 0);
  if (d->viewFlags[0] & VF_OUTLINES) {
    if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, group, nullptr, 1);
    Rs2Head(group)->objFlags |= GRP_NOHIT;
  }
  void *container = Rs2Head(group)->container;
  std::vector<void *> children;
  for (RS2OBJECT *c = Rs2Head(group)->firstChild; c; c = c->next) children.push_back(c);
  for (void *c : children) {
    FMCLONETOUNDOSTACK(d, c);
    if (uint16_t e = insertChild(group, c, 0, nullptr)) return e;
    moveBy(c, Rs2Head(group)->left, Rs2Head(group)->top);
    // Each child goes in before the group, so A and B end up as A, B, group and keep their order.
    // If the container refuses, this child returns to the group at its old position; children
    // moved earlier stay outside.
    if (uint16_t e = insertChild(container, c, 1, group)) {
      moveBy(c, -Rs2Head(group)->left, -Rs2Head(group)->top);
      insertChild(group, c, 1, nullptr);
      return e;
    }
    if (auto inv = own<RS2_INVALIDATE>(c, FO_invalidate)) inv(c, nullptr);
    select(c, 3);
  }
  // The group was deselected above; its flag is put back so that it is deleted in the state it had
  // on entry.
  if (wasSelected) FMobj(group)->selFlags |= SEL_SELECTED;
  FMDELETETOUNDOSTACK(0, 0, group);
  return 0;
}

} // namespace

uint16_t FMungroupSelection(FORMMGR *d) {
  if (!d) return 0;
  for (void *o : selectedObjects(d)) {
    // Tested again because dissolving an earlier group changes the selection and deletes objects.
    // A group that becomes selected only when its parent is dissolved is not in the list, so it
    // stays whole in this call.
    if (!Rs2IsLiveObject(o) || !selected(o) || Rs2Head(o)->cls != &GroupClass) continue;
    if (uint16_t e = dissolve(d, o)) return e;
  }
  return 0;
}

extern "C" int FMgroupInfo(FORMMGR *d) { return FMgroupSummary(d, nullptr); }

// Dissolving with no group selected returns 0, while grouping an unsuitable selection returns
// SRVERR_FAILED.
extern "C" uint16_t FMgroupSelection(FORMMGR *d, uint16_t group) {
  return group ? FMgroupObjects(d) : FMungroupSelection(d);
}
