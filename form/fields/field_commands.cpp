// The Field's property menu and its own commands: the filter of the menu's
// entries by binding and display type (phase 1 adds the "Filter..."
// command, phase 2 greys, removes or retexts one entry), the two commands
// of its own (the field filter dialog and the picture assistant), the text
// commands it forwards to its memo editor, and the child replacement of
// command 2504.
//
// The picture assistant is an outside library ("cvdcreat.dll", entry
// "CreatePixAssist") loaded for one use from the program's own library
// directories only (the directory of the forms engine's module and its
// ../lib), never by bare name. A library that is not there is reported as
// missing (SRVERR_NOTFOUND), one that does not load as 0x8101; a library
// without the entry is released and the field stays as it was.
#include "cvwform.h"
#include "fieldservices.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <pixassist.h>
#include <srv.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <win/le.h>

namespace {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&FieldClass, slot); }
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// ---- the menu entry record ------------------------------------------------------------------

enum : uint16_t {
  PMENTRY_TEXT = 0x06, // 48 bytes: the entry's text (47 characters and the zero)
  PMENTRY_TEXTMAX = 47,
  PMENTRY_SUBRECORD = 0x40, // 16 bits: the entry's sub-record among the static records
  PMKIND_COMMAND = 4,       // PMENTRY_FLAGS: a command entry
  PMSUB_PROP135 = 135,      // the sub-record of property 135's menu record
  PMPHASE_ADD = 1,          // the class may add an entry
  FFCMD_FILTER = 1,         // category 0: the field filter dialog
  FFCMD_PICTURE = 2,        // category 0: the picture assistant
  FFCMD_CUTTEXT = 2000,     // the host's text commands, forwarded to the memo editor
  FFCMD_COPYTEXT = 2002,
  FFCMD_SETCHILD = 2504, // replaces the field's child by the argument
  STR_FILTER = 247,      // "Filter..."
  STR_PICTURE = 377,     // "Eingabemaske..."
};

void greyEntry(uint8_t *e) { CvPutLe16(e + PMENTRY_STATE, CvGetLe16(e + PMENTRY_STATE) | PMS_GREYED); }
void removeEntry(uint8_t *e) { CvPutLe16(e + PMENTRY_FLAGS, CvGetLe16(e + PMENTRY_FLAGS) | PME_LEAVEOUT); }

// Makes the entry one of the field's own commands.
void makeCommand(uint8_t *e, uint16_t id, uint16_t textId, uint16_t sub) {
  CvPutLe16(e + PMENTRY_FLAGS, PMKIND_COMMAND);
  std::memset(e + PMENTRY_VALUE, 0, 4);
  CvPutLe16(e + PMENTRY_SUBRECORD, sub);
  CvPutLe16(e + PMENTRY_PROPID, id);
  e[PMENTRY_SUBKIND] = 0;
  e[PMENTRY_SUBKIND + 1] = 0;
  char text[PMENTRY_TEXTMAX + 1] = {0};
  if (FMloadString(textId, text, sizeof text) <= 0) text[0] = 0;
  std::memcpy(e + PMENTRY_TEXT, text, sizeof text);
}

void makeFilterEntry(FORMFIELD *f, uint8_t *e, bool added) {
  makeCommand(e, FFCMD_FILTER, STR_FILTER, PMSUB_PROP135);
  uint16_t flags = CvGetLe16(e + PMENTRY_PROPFLAGS) & ~PMP_NEEDSDOCUMENT;
  if (added) flags |= PMP_OUTSIDEDESIGN;
  CvPutLe16(e + PMENTRY_PROPFLAGS, flags);
  TABLELINK *l = f->binding.link;
  CvPutLe16(e + PMENTRY_STATE, l && l->master && !(l->linkFlags & TL_ONETOMANY) ? PMS_GREYED : 0);
}

bool isFilterCommand(const uint8_t *e) {
  return CvGetLe16(e + PMENTRY_FLAGS) == PMKIND_COMMAND && (e[PMENTRY_SUBKIND] & 0x1F) == 0 &&
         CvGetLe16(e + PMENTRY_PROPID) == FFCMD_FILTER;
}

uint16_t inherited(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry) {
  auto parent = parentSlot<RS2_FILTERMENU>(FO_filterPropertyMenu);
  return parent ? parent(self, a, b, phase, entry) : 0;
}

bool isDesign(const FORMFIELD *f) { return FFinDesign(f); }
bool inCell(const FORMFIELD *f) {
  for (RS2OBJECT *c = f->obj.head.container; c && !(c->objFlags & OF_DOCUMENT); c = c->container)
    if (FOisKind(c, CID_CELL)) return true;
  return false;
}
bool plainInTextObject(const FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  RS2OBJECT *c = f->obj.head.container;
  return d && (d->docFlags & DF_REPORT) && f->displayType == FDT_PLAIN && f->colors == FM_TRANSPARENT &&
         f->pattern.colour == FM_TRANSPARENT && f->frame.style == FS_NONE && c && FOisKind(c, CID_TEXT);
}

// The raster-operation entry, which carries the picture command.
enum Verdict { KEEP, REMOVED, FINISHED };
Verdict pictureEntry(FORMFIELD *f, uint16_t a, uint16_t b, uint8_t *e, uint16_t *r) {
  if (FFisPrototype(f)) return KEEP;
  FORMMGR *d = FFdocument(f);
  bool output = FFisReportOutput(d);
  uint16_t t = f->displayType;
  if (f->binding.kind != FR_FIELD) {
    if (output || !isDesign(f) || f->binding.kind == FR_FORMULA || f->binding.kind == FR_SPECIAL ||
        t == FDT_LIST || t == FDT_RADIO || t == FDT_CHECKBOX)
      return REMOVED;
    makeCommand(e, FFCMD_PICTURE, STR_PICTURE, 0);
    return KEEP;
  }
  if (isDesign(f) && !FFboundToAnyBlob(f) && !inCell(f)) {
    makeFilterEntry(f, e, false);
    if ((*r = inherited(f, a, b, PROPMENU_FILTER, e))) return REMOVED;
    uint16_t sub = 0;
    FFboundType(f, &sub);
    if (output || t == FDT_LIST || t == FDT_RADIO || t == FDT_CHECKBOX || sub == FST_UNKNOWN29 ||
        f->binding.summaryOp)
      return REMOVED;
    makeCommand(e, FFCMD_PICTURE, STR_PICTURE, 0);
    CvPutLe16(e + PMENTRY_PROPFLAGS, CvGetLe16(e + PMENTRY_PROPFLAGS) | PMP_NEEDSDOCUMENT);
    const VCHKDESC *v = FMvchkDesc(f->binding.link, f->binding.field);
    if (v && v->picture[0]) greyEntry(e);
    return KEEP;
  }
  if (f->displayType == FDT_PLAIN && FFboundToBlob(f, {FST_GRAPHIC})) return KEEP;
  return REMOVED;
}

// Phase 2, step 4: the rule of the entry's id. Answers whether the entry is
// finished (removed, or greyed by a rule that ends it) or goes on to the
// inherited filter.
Verdict entryRule(FORMFIELD *f, uint16_t a, uint16_t b, uint8_t *e, uint16_t id, uint16_t *r) {
  FORMMGR *d = FFdocument(f);
  bool proto = FFisPrototype(f);
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  switch (id) {
  case FFP_FITWIDTH:
    if (FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO}) &&
        (!f->binding.summaryOp || f->binding.summaryOp >= SUMOP_FIRST))
      return f->obj.head.layoutFlags &= ~OUT_FITWIDTH, greyEntry(e), FINISHED;
    if (f->fieldFlags & FFF_MEMO) return f->obj.head.layoutFlags &= ~OUT_FITWIDTH, greyEntry(e), FINISHED;
    return KEEP;
  case FFP_OUTPUT55:
  case FFP_CONTAINER127:
  case 181: return REMOVED;
  case FFP_MAYBREAK:
    if (proto || t == FDT_RADIO || t == FDT_CHECKBOX || t == FDT_LABELED) return KEEP;
    if (t == FDT_PLAIN && (f->fieldFlags & FFF_MEMO)) return KEEP;
    return greyEntry(e), FINISHED;
  case FFP_SUPPRESSBLANK:
    if (f->binding.kind != FR_UNBOUND && f->binding.kind != FR_FIELD) greyEntry(e);
    return KEEP;
  case FFP_DISPLAYTYPE:
    if (FFcrosstabCellWord(&f->obj)) return greyEntry(e), FINISHED;
    return KEEP;
  case FFP_TEXTSTYLE:
    if (f->displayType == FDT_LIST || plainInTextObject(f)) return REMOVED;
    [[fallthrough]];
  case FFP_FONT:
    if (!proto && (f->displayType > FDT_LIST || (FFboundToBlob(f, {FST_FMTMEMO}) &&
                                                 ((f->fieldFlags & FFF_RTFEDIT) || FFisReportOutput(d)))))
      return REMOVED;
    [[fallthrough]];
  case FFP_HSCROLL: return (f->fieldFlags & FFF_MEMO) ? REMOVED : KEEP;
  case FFP_COMMITFLAG:
    if ((f->binding.kind == FR_FIELD && f->binding.summaryOp) || f->binding.kind == FR_FORMULA ||
        f->binding.kind == FR_SPECIAL)
      return greyEntry(e), FINISHED;
    [[fallthrough]];
  case FFP_BEHAVIOUR: {
    if (FFisReportOutput(d)) return REMOVED;
    RS2OBJECT *c = f->obj.head.container;
    if (c && (FOaskContext(c, nullptr, nullptr) & BC_FIELDSONLY)) return REMOVED;
    return KEEP;
  }
  case FFP_MEMOFLAG:
    if (proto) return KEEP;
    if ((f->displayType != FDT_PLAIN && f->displayType != FDT_LABELED) || plainInTextObject(f) ||
        FFboundToBlob(f, {FST_GRAPHIC, FST_OLE, FST_OLE2}))
      return REMOVED;
    if (FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO})) f->fieldFlags |= FFF_MEMO, greyEntry(e);
    return KEEP;
  case FFP_BINDING:
    if (d && d->selectedCount > 1) greyEntry(e);
    return KEEP;
  case FFP_MAGNIFY:
    return proto || (f->displayType == FDT_PLAIN && FFboundToBlob(f, {FST_GRAPHIC, FST_OLE, FST_OLE2}))
               ? KEEP
               : REMOVED;
  case FFP_FLAG187:
    return proto || (f->displayType == FDT_PLAIN && FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO})) ? KEEP
                                                                                               : REMOVED;
  case FFP_RASTEROP: return pictureEntry(f, a, b, e, r);
  default: return KEEP;
  }
}

uint16_t filterEntry(FORMFIELD *f, uint16_t a, uint16_t b, uint8_t *e) {
  if (!isDesign(f) && !isFilterCommand(e)) return removeEntry(e), 0;
  uint16_t id = CvGetLe16(e + PMENTRY_PROPID);
  if (id == FFP_FMTDATE || id == FFP_FMTNUMBER || id == FFP_FMTLOGICAL || id == FFP_FMTTIME ||
      id == FFP_FMTTIMESTAMP) {
    if (!FFformatPropertyApplies(&f->obj, id, 0)) return greyEntry(e), 0;
  }
  uint16_t r = 0;
  Verdict v = entryRule(f, a, b, e, id, &r);
  if (v == REMOVED) return removeEntry(e), r;
  if (v == FINISHED) return 0;
  return inherited(f, a, b, PROPMENU_FILTER, e);
}

uint16_t Field_filterPropertyMenu(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry) {
  FORMFIELD *f = FFfield(self);
  auto *e = static_cast<uint8_t *>(entry);
  if (phase == PROPMENU_FILTER) return e ? filterEntry(f, a, b, e) : 0;
  uint16_t r = inherited(self, a, b, phase, entry);
  if (r || phase != PMPHASE_ADD || !e) return r;
  if (!FFisPrototype(f) && f->binding.kind == FR_FIELD && f->binding.link && !isDesign(f) &&
      !FFboundToAnyBlob(f)) {
    makeFilterEntry(f, e, true);
    return inherited(self, a, b, PROPMENU_FILTER, entry);
  }
  return 0;
}

// ---- commands ----------------------------------------------------------------------------------

uint32_t Field_command(void *self, uint16_t command, void *param) {
  FORMFIELD *f = FFfield(self);
  FORMMGR *d = FFdocument(f);
  RS2PROPCOMMAND pc{};
  if (Rs2DecodePropertyCommand(d ? d->hostWindow : 0, command, &pc) == 0 && (pc.info & RS2PC_COMMANDENTRY) &&
      pc.category == 0) {
    if (pc.property == FFCMD_FILTER) {
      if (!FFhasTableLink(f)) return 0;
      return FMFIELDFILTERDIALOG(d, f->binding.link, f->binding.field, d ? d->hostWindow : 0, 0);
    }
    if (pc.property == FFCMD_PICTURE) {
      uint16_t e = FFpictureAssistant(&f->obj, d ? d->hostWindow : 0);
      if (e && d) FMERROR(d, f, e, FF_SEVERITY_ERROR);
      return e;
    }
  }
  if ((command == FFCMD_CUTTEXT || command == FFCMD_COPYTEXT) && FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO}) &&
      (f->valueFlags & FVL_TEXTEDITOR) && f->valueObject && !isDesign(f)) {
    auto cmd = ownSlot<FO_COMMAND>(f->valueObject, FO_command);
    return cmd ? cmd(f->valueObject, command, param) : 0;
  }
  if (command == FFCMD_SETCHILD) {
    if (f->child && !FFisPrototype(f) && FOisFormObj(f->child)) FMobj(f->child)->ownerObj = nullptr;
    f->child = param;
    return 0;
  }
  auto parent = parentSlot<FO_COMMAND>(FO_command);
  return parent ? parent(self, command, param) : 0;
}

// The directories the assistant may come from: the forms engine module's
// own directory and the library directory beside it.
std::string moduleDirectory() {
  char path[SRV_MAXPATH] = {0};
  GetModuleFileName(reinterpret_cast<HINSTANCE>(FMinstance), path, sizeof path);
  std::string p = path;
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

} // namespace

uint16_t FFrunPictureAssistant(FORMOBJ *field, uintptr_t hostWindow, const char *directory) {
  FORMFIELD *f = FFfield(field);
  std::string file;
  if (directory && *directory)
    for (const std::string &dir : {std::string(directory), std::string(directory) + "/../lib"}) {
      OFSTRUCT of;
      if (OpenFile((dir + "/" + PIXASSIST_FILE).c_str(), &of, OF_EXIST) != HFILE_ERROR) {
        file = dir + "/" + PIXASSIST_LIBRARY;
        break;
      }
    }
  if (file.empty()) return SRVERR_NOTFOUND;
  HINSTANCE lib = LoadLibrary(file.c_str());
  if (reinterpret_cast<uintptr_t>(lib) < 32) return SRVERR_NOMEM;
  // The entry is looked up by name and checked before it is called.
  FARPROC found = GetProcAddress(lib, PIXASSIST_ENTRY);
  auto entry = reinterpret_cast<PIXASSISTPROC>(reinterpret_cast<void *>(found));
  char buffer[PIXASSIST_BUFFER] = {0};
  if (f->binding.picture) std::strncpy(buffer, f->binding.picture, PIXASSIST_BUFFER - 1);
  int16_t answer = entry ? entry(hostWindow, buffer) : 0;
  FreeLibrary(lib);
  if (answer <= 0) return 0;
  buffer[PIXASSIST_BUFFER - 1] = 0;
  FFsetPicture(f, buffer);
  if (FORMMGR *d = FFdocument(f)) FMDIRTYDESIGN(d);
  return 0;
}

extern "C" uint16_t FFpictureAssistant(FORMOBJ *field, uintptr_t hostWindow) {
  return FFrunPictureAssistant(field, hostWindow, moduleDirectory().c_str());
}

void FFinstallCommandSlots(OBJCLASS &c) {
  c.slots[FO_filterPropertyMenu] = P(Field_filterPropertyMenu);
  c.slots[FO_command] = P(Field_command);
}
