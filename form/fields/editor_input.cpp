// Keys and editing actions of a Field's text editor: the gate every
// editing key or action passes (JOVeditAllowed: may the field change now,
// and the editor opened), the input mask of a key by the field's type and
// picture, the completion of a date or time on Space, and the routing of
// actions between the editor, the field's views and the container chain.
//
// A refusal of the gate (FFCANEDIT's codes, already reported) stops the
// key or action; an action's refusal is reported once and returned. A key
// the mask refuses answers FMERR_BADCHAR (internal: the field reports it
// as "Ungültige(s) Zeichen in diesem Feld.").
#include "fmeditor.h"

#include "cvwform.h"
#include "fmdatamode.h"
#include "fmrecord.h"
#include "ffvalue.h"

#include <rs2edit.h>
#include <srv.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Decides who handles a key or an action aimed at a form field: its open text editor, the
// document's view modes or the container chain through passUp. Input that may change the value
// first goes to JOVeditAllowed, which also opens the editor, so textEditor is asked after it. Keys
// are then tested by the mask from maskOf, which Rs2EditKey applies through acceptsText. The
// outcome is returned and mostly also stored in the packet, and SEL_EDITING on the object records
// that editing has begun.
FORMFIELD *fieldOf(FORMOBJ *o) { return o && FFisField(o) ? FFfield(o) : nullptr; }
// The object must already be known to be a field; unlike fieldOf, this does not check.
FORMMGR *docOf(FORMOBJ *o) { return FFdocument(FFfield(o)); }
// A null document counts as having no flag set.
bool runFlag(const FORMMGR *d, uint16_t bit) { return d && (d->runFlags & bit); }

// Gives null unless the value object exists, is a text editor and is open. Ask again after a call
// that may open or close the editor instead of keeping the pointer.
void *textEditor(FORMFIELD *f) {
  return f->valueObject && (f->valueFlags & FVL_TEXTEDITOR) && Rs2EditIsOpen(f->valueObject) ? f->valueObject
                                                                                             : nullptr;
}

uint32_t result(EVENTPACKET *p, uint32_t r) {
  if (p) p->result = r;
  return r;
}

uint32_t passUp(FORMOBJ *o, EVENTPACKET *p) { return Rs2PassEventUp(o, p); }

// Reports a refusal once per action (the packet remembers it).
uint32_t refuseOnce(FORMOBJ *o, EVENTPACKET *p, uint16_t code) {
  // The code is returned even when the message is held back, so the caller still learns of the
  // refusal.
  if (!(p->flags & EPF_ERRORREPORTED)) FMERROR(docOf(o), o, code, FF_SEVERITY_ERROR);
  p->flags |= EPF_ERRORREPORTED;
  return result(p, code);
}

// ---- input masks ----------------------------------------------------------------------------------
enum class Mask { None, Integer, Unsigned, Number, DbaseNumber, Picture };
// Borrows its pointers from the binding or the table's check, so it is meant for a single key and
// must not be kept.
struct MaskContext {
  Mask kind;
  const char *picture;
  const void *ld;
};

// Judges the whole text, not one character: `-12` passes, `1-2` fails, and so does a minus behind
// a blank. Empty text passes, so the field can be cleared. The size of the number is not checked.
bool integerText(const char *t, size_t n, bool sign) {
  for (size_t i = 0; i < n; ++i) {
    char c = t[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == ' ') continue;
    if (sign && c == '-' && i == 0) continue;
    return false;
  }
  return true;
}

// Tests characters and the place of signs, not the form of the number. With decimals `-1.234,5e-3`
// passes, as its second minus follows the `e`; without them the same text stops at the comma.
// `1,,2` passes as well.
bool numberText(const char *t, size_t n, bool decimals) {
  for (size_t i = 0; i < n; ++i) {
    char c = t[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == '.') continue; // '.' groups thousands
    if ((c == '-' || c == '+') && (i == 0 || t[i - 1] == 'e' || t[i - 1] == 'E')) continue;
    if (decimals && (c == ',' || c == 'e' || c == 'E')) continue;
    if (c == 'D' || c == 'M' || c == '$') continue; // a money sign typed with the value
    return false;
  }
  return true;
}

int acceptsText(const char *candidate, size_t n, const void *context) {
  auto *m = static_cast<const MaskContext *>(context);
  switch (m->kind) {
  case Mask::Integer: return integerText(candidate, n, true);
  case Mask::Unsigned: return integerText(candidate, n, false);
  case Mask::Number: return numberText(candidate, n, true);
  case Mask::DbaseNumber: return numberText(candidate, n, false);
  case Mask::Picture: {
    // The candidate comes with a length, while SrvApplyPicture takes a zero-terminated string.
    std::string text(candidate, n);
    char out[SRV_PICTURE_MAX];
    // Any result but a bad character is accepted, so a picture that is only partly filled does not
    // stop the typing.
    return SrvApplyPicture(m->ld, m->picture, out, text.c_str(), 9, 0) != SRV_PICTURE_BADCHAR;
  }
  default: return 1;
  }
}

// The mask of a key: the picture of the binding or of the table's validity
// check, replaced by a type mask for numbers in their default format.
MaskContext maskOf(FORMFIELD *f) {
  MaskContext m{Mask::None, nullptr, nullptr};
  const char *picture = f->binding.picture && *f->binding.picture ? f->binding.picture : nullptr;
  if (FFhasTableLink(f)) {
    const VCHKDESC *v = FMvchkDesc(f->binding.link, f->binding.field);
    // The table's own check wins over the picture of the binding.
    if (v && v->picture[0]) picture = v->picture;
    m.ld = f->binding.link->ld;
  } else if (f->binding.kind != FR_UNBOUND) {
    // A field bound to something other than a table uses no picture; an unbound field keeps its
    // own.
    picture = nullptr;
  }
  // A picture needs a language driver, so the default one steps in where the table supplies none.
  if (picture) m = {Mask::Picture, picture, m.ld ? m.ld : SrvDefaultLangDriver()};
  uint16_t type = 0, subtype = 0;
  if (f->binding.kind == FR_FIELD) FFbindingType(&f->binding, &type, &subtype);
  // The default format: none chosen, the type's own, or the user's number format.
  uint16_t typeDefault = 0, userDefault = 0, format = FFgetFormatId(&f->obj);
  SrvDefaultFormatForType(type, subtype, &typeDefault);
  SrvDefaultFormat(SRVFMTKIND_NUMBER, &userDefault);
  // With any other format the mask stays the picture or none. In a default format a number type
  // replaces the picture's kind, and acceptsText then no longer looks at the picture.
  bool defaultFormat = format == SRVFMT_DEFAULT || format == typeDefault || format == userDefault;
  if (!defaultFormat) return m;
  if (type == FT_SHORT || type == FT_LONG) m.kind = Mask::Integer;
  if ((type == FT_FLOAT || type == FT_BCD || type == 14) && subtype != 21) {
    // Field numbers count from 1, the descriptor array from 0. An xBase number with no decimals
    // gets the mask that refuses a comma or an exponent.
    bool dbaseNoDecimals = FFhasTableLink(f) && FMISXBASE(f->binding.link) && f->binding.link->fields &&
                           f->binding.link->fields[f->binding.field - 1].units2 == 0;
    m.kind = dbaseNoDecimals ? Mask::DbaseNumber : Mask::Number;
  }
  if (type == 12 || type == 13) m.kind = Mask::Unsigned;
  return m;
}

bool isDateTimeType(uint16_t t) { return t == FT_DATE || t == FT_TIME || t == FT_TIMESTAMP; }

} // namespace

extern "C" {

// Returns 1 if it filled the field, so the blank is used up; on 0 the caller treats the blank as
// an ordinary key.
int JOVcompleteDateTime(FORMOBJ *o, uint16_t kind) {
  FORMFIELD *f = fieldOf(o);
  void *e = f ? textEditor(f) : nullptr;
  if (!e || !isDateTimeType(kind)) return 0;
  size_t n = 0;
  const char *text = Rs2EditGetText(e, &n);
  if (n) return 0; // a typed beginning stays as the user wrote it
  // An empty date or time field takes today's date or the time now.
  int32_t day = 0, ms = 0;
  SrvToday(&day);
  SrvNow(&ms);
  char out[RS2_VALUE_TEXTMAX];
  uint16_t format = FFgetFormatId(o);
  // A timestamp counts milliseconds: day 2 at 06:00 is 2 * 86400000 + 21600000 = 194400000. The
  // sum is done in double because a 32-bit integer would overflow from day 25 on.
  if (kind == FT_DATE)
    SrvFormatDate(out, 0, day, format);
  else if (kind == FT_TIME)
    SrvFormatTime(out, 0, ms, format);
  else
    SrvFormatTimestamp(out, 0, double(day) * 86400000.0 + ms, format);
  (void)text;
  Rs2EditSetText(e, out, std::strlen(out));
  // The text was set by code, so editing is marked here, in the editor and on the object.
  Rs2EditSetEditing(e, 1);
  o->selFlags |= SEL_EDITING;
  return 1;
}

// Returns 0 for refused, 1 for allowed with the editor opened or already in use, and 2 for an
// action this gate does not check. A refusal can leave `error` at 0, meaning there is nothing to
// report.
int JOVeditAllowed(FORMOBJ *o, uint16_t action, uint16_t *error) {
  FORMFIELD *f = fieldOf(o);
  if (error) *error = 0;
  if (!f) return 2;
  void *e = textEditor(f);
  int32_t display = 0;
  if (e) Rs2EditGetProperty(e, RS2EP_DISPLAYFLAGS, &display);
  // Editing under way was let in before, so the checks are not repeated, unless the editor has
  // RS2ED_OWNERLOOK set.
  if ((o->selFlags & SEL_EDITING) && !(display & RS2ED_OWNERLOOK)) return 1;
  // JOVKEYEDIT passes 0xFFFF for a typed key, which must be checked. The two ranges leave out
  // 2570.
  bool checked = action == 0xFFFF || (action >= ACT_DELETE_LEFT && action <= 2569) ||
                 (action >= 2571 && action <= ACT_PASTE) || action == ACT_TOGGLE_INSERT ||
                 action == ACT_CUT_TO_FILE || action == ACT_PASTE_FROM_FILE || action == ACT_LIST_SELECT;
  // A plain table field leaves this action to others, another bound field refuses it without a
  // code, and an unbound one must pass the check.
  if (action == ACT_FIELD_PROPERTIES) {
    if (f->binding.kind == FR_FIELD && !f->binding.summaryOp) return 2;
    if (f->binding.kind != FR_UNBOUND) return 0;
    checked = true;
  }
  // In memo view these three work inside the text, so they need the same permission as typing.
  if ((action == ACT_NEXT_FIELD || action == ACT_PREV_FIELD || action == ACT_ENTER) &&
      runFlag(docOf(o), RF_MEMOVIEW))
    checked = true;
  if (!checked) return 2;
  // Comes before the editor is opened, so a refused field keeps its state.
  if (uint16_t c = FFCANEDIT(o, 1)) {
    if (error) *error = c;
    return 0;
  }
  FFopenEditor(o);
  FFswitchEditState(o, 0, 0);
  return 1;
}

uint32_t JOVKEYEDIT(FORMOBJ *o, EVENTPACKET *p) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !p) return 0;
  uint16_t ch = p->u.key.ch, vk = p->u.key.vk, mods = p->u.key.mods;
  uint16_t type = 0, subtype = 0;
  if (f->binding.kind == FR_FIELD) FFbindingType(&f->binding, &type, &subtype);
  bool memo = FFhasTableLink(f) && type == FT_BLOB && (subtype == FST_MEMO || subtype == FST_FMTMEMO);
  // Memos leave control characters, and keys without a character, to the containers before the
  // gate can complain. Backspace is excepted because it edits.
  if (ch < 32 && ch != 8 && memo) return passUp(o, p);
  bool completion = ch == ' ' && !(mods & (JOVKEY_SHIFT | JOVKEY_CTRL | JOVKEY_ALT)) && isDateTimeType(type);
  bool altOnly = (mods & JOVKEY_ALT) && !ch;
  bool functionKey = vk >= VK_F1 && vk <= VK_F12;
  // Alt combinations without a character and function keys do not edit, so they must not open the
  // editor or raise a refusal.
  if (!altOnly && !functionKey) {
    uint16_t error = 0;
    if (!JOVeditAllowed(o, 0xFFFF, &error)) return result(p, error);
  }
  // The gate runs code that may delete the object, and `f` is part of it.
  if (!Rs2IsLiveObject(o)) return 0;
  void *e = textEditor(f);
  bool taken = false;
  if (e && completion && JOVcompleteDateTime(o, type)) {
    taken = true;
  } else if (e) {
    MaskContext m = maskOf(f);
    // Cleared because a 1 is read below as the mask's refusal; an old value could be mistaken for
    // it.
    p->result = 0;
    taken = Rs2EditKey(e, ch, p, m.ld, m.kind == Mask::None ? nullptr : acceptsText, &m);
    if (taken && p->result == 1) return result(p, FMERR_BADCHAR);
  }
  // Also reached when no editor is open, so the key still gets to the containers.
  if (!taken) return passUp(o, p);
  if (Rs2EditIsEditing(e)) o->selFlags |= SEL_EDITING;
  FFrepaint(f, 0);
  return result(p, 0);
}

uint32_t JOVACTIONEDIT(FORMOBJ *o, EVENTPACKET *p) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !p) return 0;
  FORMMGR *d = docOf(o);
  uint16_t a = p->u.action.code;
  bool fieldView = runFlag(d, RF_FIELDVIEW), memoView = runFlag(d, RF_MEMOVIEW);
  // Outside memo view these move between fields, which is the container's work.
  if (!memoView && (a == ACT_NEXT_FIELD || a == ACT_PREV_FIELD || a == ACT_ENTER)) return passUp(o, p);
  // The high byte groups the actions: 2571 is 0x0A0B, so its family is 0x0A and it goes on to the
  // switch. The three families tested here concern the field in field view alone.
  uint16_t family = a >> 8;
  if (!fieldView && (family == 0x08 || family == 0x09 || family == 0x0B)) return passUp(o, p);
  if ((a == ACT_MOVE_UP || a == ACT_MOVE_DOWN) && !(f->fieldFlags & FFF_MEMO)) return passUp(o, p);
  uint32_t r = 0;
  switch (a) {
  case ACT_COMMIT_FIELD:
  case ACT_POST_RECORD:
  case ACT_POST_KEEPLOCK:
    // The edit must close before the record is posted, or the typed value would not be part of it.
    // A refusal stops the action and is marked as reported.
    if (uint16_t e = JOVCANCLOSEEDIT(o, 1, 0)) {
      p->flags |= EPF_ERRORREPORTED;
      return result(p, e);
    }
    r = passUp(o, p);
    break;
  case ACT_FIELDVIEW:
  case ACT_MEMOVIEW:
  case ACT_PERSISTVIEW:
  case ACT_FIELD_FIRST:
  case ACT_FIELD_LAST:
  case ACT_FIELD_UP:
  case ACT_FIELD_DOWN:
  case ACT_FIELD_LEFT:
  case ACT_FIELD_RIGHT:
  case ACT_NEXT_PAGE:
  case ACT_PREV_PAGE:
  case ACT_ROTATE_COLUMNS: return passUp(o, p);
  case ACT_FIELDVIEW_ON:
  case ACT_PERSISTVIEW_ON:
    FFeditModeAction(o, 1);
    if (a == ACT_FIELDVIEW_ON)
      FDMsetFieldView(d, 1);
    else
      FDMsetPersistentView(d, 1);
    return result(p, 0);
  case ACT_FIELDVIEW_OFF:
  case ACT_PERSISTVIEW_OFF:
    // Persistent view keeps field view on, so switching field view off alone does nothing then.
    if (a == ACT_FIELDVIEW_OFF && runFlag(d, RF_PERSISTENTVIEW)) return result(p, 0);
    if (a == ACT_PERSISTVIEW_OFF && d) d->runFlags &= uint16_t(~RF_PERSISTENTVIEW);
    FFeditModeAction(o, 0);
    if (a == ACT_FIELDVIEW_OFF)
      FDMsetFieldView(d, 0);
    else
      FDMsetPersistentView(d, 0);
    // Memo view ends along with either of the other two views.
    FDMsetMemoView(d, 0);
    return result(p, 0);
  case ACT_MEMOVIEW_ON: {
    uint16_t type = 0, subtype = 0;
    if (f->binding.kind == FR_FIELD) FFbindingType(&f->binding, &type, &subtype);
    // A table field must be a memo for this view; a field without a table link may enter it
    // whatever its type.
    if (FFhasTableLink(f) && !(type == FT_BLOB && (subtype == FST_MEMO || subtype == FST_FMTMEMO)))
      return refuseOnce(o, p, FMERR_MEMOEDIT);
    FFeditModeAction(o, 1);
    FDMsetMemoView(d, 1);
    return result(p, 0);
  }
  case ACT_MEMOVIEW_OFF:
    FFeditModeAction(o, 0);
    FDMsetMemoView(d, 0);
    return result(p, 0);
  case ACT_2593:
    if (void *e = textEditor(f)) return result(p, Rs2EditAction(e, a));
    return passUp(o, p);
  default: {
    uint16_t error = 0;
    int gate = JOVeditAllowed(o, a, &error);
    // A refusal without a code ends the action silently with 0.
    if (!gate) return error ? refuseOnce(o, p, error) : result(p, 0);
    // The gate may have deleted the object, so it is tested before the editor is looked up.
    void *e = Rs2IsLiveObject(o) ? textEditor(f) : nullptr;
    // The last argument tells the editor whether the gate gave permission to edit; an unchecked
    // action (gate 2) is offered with 0. What the editor declines goes to the containers.
    if (e && Rs2EditCommand(e, a, gate == 1 ? 1 : 0)) {
      if (Rs2EditIsEditing(e)) o->selFlags |= SEL_EDITING;
      FFrepaint(f, 0);
      r = result(p, 0);
    } else {
      r = passUp(o, p);
    }
  }
  }
  // These change or replace the record, so the field is painted anew, provided the containers left
  // the object alive.
  if ((a == ACT_POST_RECORD || a == ACT_CANCEL_RECORD || a == ACT_DELETE_RECORD || a == ACT_POST_KEEPLOCK) &&
      Rs2IsLiveObject(o))
    FFrepaint(f, 1);
  return r;
}

} // extern "C"
