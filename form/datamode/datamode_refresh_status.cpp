// The record status line of a running document: where the current record
// of a link stands ("3 von 120 [KUNDEN.DB]", "Datensatz 17 [KUNDEN.DBF]"),
// an empty record ("Leerer Datensatz [KUNDEN.DB]."), a deleted one (with
// " (Datensatz gelöscht.)"), or the lookup hint of a field in edit mode.
//
// Lines are drawn at most once per FDM_STATUSTHROTTLEMS; one asked for
// sooner is owed (DMF_STATUSOWED) and drawn by the data-mode timer or the
// next command. Texts are built in FDM_STATUSMAX-byte buffers from string
// resources of at most FDM_STATUSMAX - 1 characters; counts and numbers
// are 32-bit values, formatted as such (a resource whose conversions are
// not the ones expected is not used: the built-in text stands in), and a
// table name too long for the buffer is cut, never written past it.
#include "datamode_refresh_internal.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmneighbours.h"
#include "formfield.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kNameMax = 127;
constexpr char kDeletedFormat[] = " (%s)";

// 1 when the format's conversions are exactly specs, in order ("%%" aside).
bool conversionsAre(const char *fmt, std::initializer_list<const char *> specs) {
  auto next = specs.begin();
  for (const char *p = std::strchr(fmt, '%'); p; p = std::strchr(p, '%')) {
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    if (next == specs.end() || std::strncmp(p, *next, std::strlen(*next)) != 0) return false;
    p += std::strlen(*next);
    ++next;
  }
  return next == specs.end();
}

// The resource text when it has the expected conversions, else the built-in one.
void formatOf(uint16_t id, const char *builtIn, std::initializer_list<const char *> specs, char *out) {
  char loaded[FDM_STATUSMAX] = "";
  FMloadString(id, loaded, FDM_STATUSMAX);
  std::snprintf(out, FDM_STATUSMAX, "%s", loaded[0] && conversionsAre(loaded, specs) ? loaded : builtIn);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void formatOfCount(char *out, int32_t seq, int32_t count) {
  char fmt[FDM_STATUSMAX];
  formatOf(IDS_SEQOFCOUNT, "%ld von %ld", {"%ld", "%ld"}, fmt);
  std::snprintf(out, FDM_STATUSMAX, fmt, static_cast<long>(seq), static_cast<long>(count));
}
void formatRecordNo(char *out, int32_t n) {
  char fmt[FDM_STATUSMAX];
  formatOf(IDS_RECORDNO, "Datensatz %d", {"%d"}, fmt);
  std::snprintf(out, FDM_STATUSMAX, fmt, static_cast<int>(n));
}
void formatWithName(char *out, uint16_t id, const char *builtIn, const char *first, const char *second) {
  char fmt[FDM_STATUSMAX];
  if (second) {
    formatOf(id, builtIn, {"%s", "%s"}, fmt);
    std::snprintf(out, FDM_STATUSMAX, fmt, first, second);
  } else {
    formatOf(id, builtIn, {"%s"}, fmt);
    std::snprintf(out, FDM_STATUSMAX, fmt, first);
  }
}
#pragma GCC diagnostic pop

void shown(FORMMGR *d, const char *text) {
  if (SrvStatusText(d->sessionRecord, 0, text) == 0) FMCALLSTATUS(d, nullptr, text);
}

bool isDocument(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

// In edit mode, the active field's table field offers a lookup (kinds 3 and 4).
bool lookupField(FORMMGR *d) {
  if (!(d->runFlags & RF_EDITMODE)) return false;
  FORMOBJ *f = FFfindActiveField(d);
  if (!f && d->activeObject && !isDocument(d->activeObject) && FOisKind(d->activeObject, CID_FIELD))
    f = FMobj(d->activeObject);
  if (!f) return false;
  const FIELDREF &b = reinterpret_cast<FORMFIELD *>(f)->binding;
  if (b.kind != FR_FIELD || !b.link) return false;
  const VCHKDESC *v = FMvchkDesc(b.link, b.field);
  return v && (v->lookupType == 3 || v->lookupType == 4);
}

void tableNameOf(TABLELINK *l, char *out) {
  const char *name = l ? (l->homeTableName ? l->homeTableName : l->tableName) : nullptr;
  std::snprintf(out, kNameMax + 1, "%s", name ? name : "");
}

// The position part of the line for the top of the tuple; empty when none is known.
void positionOf(TABLELINK *t, char *out) {
  out[0] = 0;
  if (t->filter || (t->flags3 & TL3_NOSEQNOS)) return;
  if (t->props.seqNums == 1) {
    int32_t s = FMSEQNO(t);
    if (s != 0) formatOfCount(out, s, FMNUMBERRECORDS(t));
  } else {
    int32_t n = FMRECNO(t);
    if (n != 0) formatRecordNo(out, n);
  }
}

} // namespace

FMAPI uint16_t FDMstatusLine(FORMMGR *d, TABLELINK *l) {
  if (!d) return 0;
  d->dataModeFlags &= static_cast<uint16_t>(~DMF_STATUSOWED);
  d->statusTick = GetTickCount();
  if ((d->objectFlags & (DOF_NOSTATUS | DOF_NOSTATUSTEXT12)) || !(d->head.stateFlags & JOVSF_KEYFOCUS) ||
      (d->dataModeFlags & DMF_STATUSREDRAW))
    return 0;
  char text[FDM_STATUSMAX] = "";
  if (lookupField(d)) {
    FMloadString(IDS_LOOKUPHINT, text, FDM_STATUSMAX);
    shown(d, text);
    return 0;
  }
  if (d->activeObject && !isDocument(d->activeObject) && FOisKind(d->activeObject, CID_GRAPH))
    return FMCALLSTATUS(d, nullptr, nullptr);
  if (!l) l = FMGETOBJECTTABLE(d->activeObject ? d->activeObject : d);
  char name[kNameMax + 1];
  tableNameOf(l, name);
  TABLELINK *t = l ? FOlinkTop(l) : nullptr;
  if (!t || (t->state & (RS_BOF | RS_EOF))) {
    formatWithName(text, IDS_EMPTYRECORD, "Leerer Datensatz [%s].", name, nullptr);
    return FMCALLSTATUS(d, nullptr, text);
  }
  char position[FDM_STATUSMAX];
  positionOf(t, position);
  if (position[0])
    formatWithName(text, IDS_POSINTABLE, "%s [%s]", position, name);
  else
    std::snprintf(text, sizeof text, "%s", name);
  if (FMRECDELETED(l)) {
    char deleted[FDM_STATUSMAX] = "";
    FMloadString(IDS_RECORDDELETED, deleted, FDM_STATUSMAX);
    size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, kDeletedFormat, deleted);
  }
  shown(d, text);
  return 0;
}

extern "C" void FDMstatusLineThrottled(FORMMGR *d, uint16_t force) {
  if (!d) return;
  if (!force && GetTickCount() - d->statusTick <= FDM_STATUSTHROTTLEMS) {
    d->dataModeFlags |= DMF_STATUSOWED;
    return;
  }
  FDMstatusLine(d, nullptr);
}
