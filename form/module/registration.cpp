// Registration of the forms engine's classes with the object system: the
// FormObj and Form roots, the 21 object and 7 document classes, their event
// tables, the design tools and the prototypes of the default style sheet.
//
// Only the first successful call registers classes, event tables and tools;
// every call binds the prototypes the default sheet lacks. A call that
// fails half-way leaves the classes registered so far registered (the
// object system answers 0 when a record is registered again), so the next
// call simply goes on where the failed one stopped.
#include "cvwform.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "fmneighbours.h"
#include <srv.h>

#include <srv.h>
#include <windows.h>

namespace {

bool g_registered = false; // first-call flag, clear at load

TOOLDESC g_tools[FM_TOOL_ROWS] = {
    {nullptr, FM_IDC_ARROW, 0},
};

void initTools() {
  g_tools[0] = {nullptr, FM_IDC_ARROW, 0};
  for (int i = 1; i < FM_TOOL_ROWS; ++i) g_tools[i] = {nullptr, FM_IDC_CROSS, 0};
}

struct ToolInit {
  ToolInit() { initTools(); }
} g_toolInit;

uint16_t registerWithName(OBJCLASS *cls) {
  const FMCLASSINFO *info = FMclassInfo(cls);
  char name[64] = {0};
  if (info && FMloadString(info->nameId, name, info->nameMax) <= 0) name[0] = 0;
  return Rs2RegisterClass(cls, name[0] ? name : cls->name);
}

const char *kDefaultSheet = "CVTOOLS.FT";

struct ToolRow {
  uint16_t row;
  OBJCLASS *cls;
  uint16_t cursor;
};

} // namespace

extern "C" {

OBJCLASS *FOBREGISTER(uintptr_t hostWindow) {
  if (hostWindow) {
    SRVSESSION *session = SrvSessionRecord(reinterpret_cast<HWND>(hostWindow));
    if (session && !(session->flags & 0x0002)) {
      Rs2StartSession(hostWindow);
      session->flags |= 0x0002;
    }
  }
  OBJCLASS *parent = Rs2ObjectBaseClass();
  if (!parent) return nullptr;
  FormObjClass.parent = parent;
  FOinstallSlots();
  return registerWithName(&FormObjClass) == 0 ? &FormObjClass : nullptr;
}

OBJCLASS *FMREGISTER(void) {
  OBJCLASS *parent = Rs2DocumentBaseClass();
  if (!parent) return nullptr;
  FormClass.parent = parent;
  FMinstallFormSlots();
  return registerWithName(&FormClass) == 0 ? &FormClass : nullptr;
}

TOOLDESC *FMFORMTOOL(uint16_t index) {
  // The table has 13 rows; an index beyond them has no row.
  return index < FM_TOOL_ROWS ? &g_tools[index] : nullptr;
}

int REGISTERFORMOBJECTS(uintptr_t hostWindow) {
  if (!FOBREGISTER(hostWindow)) return 0;
  if (!g_registered) {
    for (int i = 1; i <= 21; ++i) {
      OBJCLASS *cls = FMclassTable[i].cls;
      if (!cls->parent) cls->parent = &FormObjClass;
      if (registerWithName(cls) != 0) return 0;
    }
    if (!FMREGISTER()) return 0;
    for (int i = 23; i < 30; ++i) {
      OBJCLASS *cls = FMclassTable[i].cls;
      if (!cls->parent) cls->parent = &FormClass;
      if (registerWithName(cls) != 0) return 0;
    }
    for (int i = 0; i < FM_EVENTREG_ROWS - 1; ++i) {
      EVENTTABLEREG &row = FMeventRegistry[i];
      row.cls->eventReg = &row;
      Rs2RegisterEventTable(row.cls, row.table, row.count);
    }
    EVENTTABLEREG &textRow = FMeventRegistry[FM_EVENTREG_ROWS - 1];
    OBJCLASS *text = Rs2TextClass(reinterpret_cast<void *>(FMinstance));
    textRow.cls = text;
    if (text) {
      text->eventReg = &textRow;
      Rs2RegisterEventTable(text, textRow.table, textRow.count);
    }
  }

  int16_t index = -1;
  STYLESHEET *sheet = nullptr;
  if (FMregisterSheetNameOf(hostWindow, kDefaultSheet, &index) == 0)
    sheet = FMsessionSheet(hostWindow, index);

  if (!g_registered) {
    const ToolRow rows[] = {
        {1, &BoxClass, 204},        {2, &LineClass, 206},
        {3, &EllipseClass, 205},    {4, Rs2TextClass(nullptr), 203},
        {5, &BitmapClass, 212},     {6, &OLEClass, 216},
        {7, &ButtonClass, 211},     {8, &FieldClass, 207},
        {9, &TableFrameClass, 208}, {10, &MultirecordClass, 210},
        {11, &GraphClass, 209},     {12, &CrosstabClass, 215},
    };
    for (const ToolRow &r : rows) FMregisterTool(r.row, r.cls, r.cursor, sheet, FMinstance);
    for (OBJCLASS *cls : {&RecordClass, &PageClass, &EditRegionClass, &HeaderClass, &ListClass})
      FMbindPrototype(sheet, cls);
    g_registered = true;
    return 1;
  }
  for (OBJCLASS *cls : {&BoxClass, &LineClass, &EllipseClass, Rs2ClassById(CID_TEXT), &BitmapClass, &OLEClass,
                        &ButtonClass, &FieldClass, &TableFrameClass, &MultirecordClass, &GraphClass,
                        &CrosstabClass, &RecordClass, &PageClass, &EditRegionClass, &HeaderClass})
    FMbindPrototype(sheet, cls);
  return 1;
}

} // extern "C"

void FMregisterTool(uint16_t index, OBJCLASS *cls, uint16_t cursorId, void *sheet, uintptr_t instance) {
  if (index < 1 || index >= FM_TOOL_ROWS) return;
  g_tools[index] = {cls, cursorId, instance};
  FMbindPrototype(static_cast<STYLESHEET *>(sheet), cls);
}

void FMresetRegistration() {
  g_registered = false;
  initTools();
}
