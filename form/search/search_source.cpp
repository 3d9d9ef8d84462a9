// The records a search handle of the executor walks: a read-only clone of
// a table link's engine cursor (EngCloneCursor keeps the table, the index,
// the range and the position), read one record at a time into a buffer of
// its own. The link itself, its record buffer and its state stay as they
// are while the executor walks; when a match is found the form brings the
// link onto it (SRCHmoveLinkToMatch).
//
// Field values are read through the link's own readers (memos, the
// table's character set) from the clone's buffer: the reads use a copy of
// the link record whose cursor is the clone and whose record is the
// clone's buffer, without a document (nothing moves, nothing is told), so
// a memo is read from the record the clone stands on. A value reaches the executor typed (numbers,
// dates, logicals, texts) or as text in the display format asked for.
//
// Positions are the cursor's bookmarks, kept in a list that the first
// position asked of a locate starts afresh; the executor's position token
// is the index into that list. A record's identity is its bookmark too: it
// stays the record's when a change moves the record in the order, so a
// caller can come back to a record it found (SRCHsourceSeekIdentity) and
// have that one record alone looked at (SRCHsourceSingle).
//
// Errors: the engine's codes of a move or read; EXE_SOURCE_END at either
// end of the records (the clone then steps back onto the last record).
#include "search_internal.h"

#include "ffvalue.h"
#include "fmrecord.h"

#include <srv.h>

#include <cstring>
#include <map>
#include <new>
#include <vector>

struct SRCHSOURCE {
  TABLELINK *link = nullptr;
  TABLELINK shadow{}; // the link's record with the clone as its cursor: reads only
  ENGCUR cursor = nullptr;
  std::vector<uint8_t> record;
  std::vector<std::vector<uint8_t>> marks; // bookmarks handed out as positions
  // The record number of each identity handed out: a return to it reads
  // the record alone, without the engine counting the records before it
  // for a sequence number nobody asks for (a replace of every match goes
  // back to each one).
  std::map<SRCHIDENTITY, uint32_t> identityRecNums;
  uint16_t bookmarkSize = 0;
  bool hasRecord = false;
  bool fresh = true;   // the next tell starts a new list of positions
  bool single = false; // moves end at once: a locate looks at the current record alone
  uint32_t recNum = 0;
  std::string text; // the last text handed out
  EXESEARCHSOURCE routines{};
};

namespace {

uint16_t readHere(SRCHSOURCE &s) {
  ENGRECPROPS props{};
  uint16_t e = EngReadRecord(s.cursor, 0, s.record.data(), &props);
  if (!e) s.recNum = props.recNum;
  return e;
}

uint16_t srcMove(void *ctx, int dir) {
  auto &s = *static_cast<SRCHSOURCE *>(ctx);
  if (!s.hasRecord || s.single) return EXE_SOURCE_END;
  ENGRECPROPS props{};
  auto step = [&](int d) {
    return d > 0 ? EngNextRecord(s.cursor, 0, s.record.data(), &props)
                 : EngPriorRecord(s.cursor, 0, s.record.data(), &props);
  };
  uint16_t e = step(dir);
  if (e == ENGERR_EOF || e == ENGERR_BOF) {
    step(-dir); // back onto the last record met
    s.recNum = props.recNum;
    return EXE_SOURCE_END;
  }
  if (!e) s.recNum = props.recNum;
  return e;
}

// One value as the executor takes it.
uint16_t srcField(void *ctx, uint16_t field, uint16_t format, int asText, EXEVALUE *out) {
  auto &s = *static_cast<SRCHSOURCE *>(ctx);
  *out = EXEVALUE{};
  VALUEREC v;
  uint16_t e = FMFIELDGETVALUEPROP(&s.shadow, field, &v);
  if (e) {
    Rs2FreeValue(&v);
    return e;
  }
  if (asText && !(v.flags & RS2VF_BLANK)) {
    char buffer[RS2_VALUE_TEXTMAX] = {0};
    if (v.type == RS2VT_TEXT || v.type == RS2VT_FMTTEXT)
      s.text = v.data.text ? v.data.text : "";
    else if ((e = Rs2ValueToText(&v, format, buffer, sizeof buffer)) == 0)
      s.text = buffer;
    Rs2FreeValue(&v);
    if (e) return e;
    out->type = EXEVT_TEXT;
    out->text = s.text.c_str();
    out->length = static_cast<uint32_t>(s.text.size());
    return 0;
  }
  SRCHtoExeValue(v, out, s.text);
  Rs2FreeValue(&v);
  return 0;
}

uint16_t srcTell(void *ctx, uint32_t *position) {
  auto &s = *static_cast<SRCHSOURCE *>(ctx);
  if (s.fresh) s.marks.clear(), s.fresh = false;
  std::vector<uint8_t> mark(s.bookmarkSize ? s.bookmarkSize : 1);
  if (s.hasRecord && s.bookmarkSize)
    if (uint16_t e = EngGetBookmark(s.cursor, mark.data())) return e;
  s.marks.push_back(std::move(mark));
  *position = static_cast<uint32_t>(s.marks.size() - 1);
  return 0;
}

uint16_t srcSeek(void *ctx, uint32_t position) {
  auto &s = *static_cast<SRCHSOURCE *>(ctx);
  if (position >= s.marks.size()) return FMERR_NOTHING;
  if (!s.hasRecord || !s.bookmarkSize) return 0;
  if (uint16_t e = EngGotoBookmark(s.cursor, s.marks[position].data())) return e;
  return readHere(s);
}

// The clone onto the link's record, else the first record.
void position(SRCHSOURCE &s) {
  const TABLELINK *l = s.link;
  bool onRecord = (l->state & RS_VALID) && !(l->state & (RS_BOF | RS_EOF | RS_NOREC));
  if (onRecord && readHere(s) == 0) {
    s.hasRecord = true;
    return;
  }
  ENGRECPROPS props{};
  if (EngMoveToStart(s.cursor) == 0 && EngNextRecord(s.cursor, 0, s.record.data(), &props) == 0) {
    s.recNum = props.recNum;
    s.hasRecord = true;
  }
}

} // namespace

SRCHSOURCE *SRCHnewSource(TABLELINK *link) {
  if (!link || !link->cursor) return nullptr;
  auto *s = new (std::nothrow) SRCHSOURCE;
  if (!s) return nullptr;
  s->link = link;
  if (EngCloneCursor(link->cursor, 1, 0, &s->cursor) != 0) {
    delete s;
    return nullptr;
  }
  CURPROPS props{};
  EngGetCurProps(s->cursor, &props);
  s->bookmarkSize = props.bookmarkSize;
  s->record.assign(static_cast<size_t>(link->props.recordSize) + 16, 0);
  s->shadow = *link;
  s->shadow.cursor = s->cursor;
  s->shadow.mode &= static_cast<uint16_t>(~LM_CHANGEDNOTICE);
  s->shadow.record = s->record.data();
  s->shadow.state = RS_VALID;
  s->shadow.document = nullptr; // reads only: no record moves, no notices
  s->routines = {s, srcMove, srcField, srcTell, srcSeek};
  position(*s);
  return s;
}

void SRCHfreeSource(SRCHSOURCE *s) {
  if (!s) return;
  if (s->cursor) EngCloseCursor(&s->cursor);
  delete s;
}

const EXESEARCHSOURCE *SRCHsourceRoutines(SRCHSOURCE *s) {
  s->fresh = true;
  return &s->routines;
}

int SRCHsourceHasRecord(const SRCHSOURCE *s) { return s && s->hasRecord; }

ENGCUR SRCHsourceCursor(const SRCHSOURCE *s) { return s ? s->cursor : nullptr; }

uint32_t SRCHsourceRecordNumber(const SRCHSOURCE *s) { return s && s->hasRecord ? s->recNum : 0; }

SRCHIDENTITY SRCHsourceIdentity(SRCHSOURCE *s) {
  if (!s || !s->hasRecord || !s->bookmarkSize) return {};
  SRCHIDENTITY mark(s->bookmarkSize);
  if (EngGetBookmark(s->cursor, mark.data())) return {};
  s->identityRecNums[mark] = s->recNum;
  return mark;
}

uint16_t SRCHsourceSeekIdentity(SRCHSOURCE *s, const SRCHIDENTITY &identity) {
  if (!s || identity.empty() || identity.size() != s->bookmarkSize) return FMERR_NOTHING;
  if (uint16_t e = EngGotoBookmark(s->cursor, identity.data())) return e;
  auto known = s->identityRecNums.find(identity);
  if (known == s->identityRecNums.end()) return readHere(*s);
  uint16_t e = EngReadRecord(s->cursor, 0, s->record.data(), nullptr);
  if (!e) s->recNum = known->second;
  return e;
}

void SRCHsourceSingle(SRCHSOURCE *s, bool on) {
  if (s) s->single = on;
}

void SRCHtoExeValue(const VALUEREC &v, EXEVALUE *out, std::string &keep) {
  *out = EXEVALUE{};
  bool text = v.type == RS2VT_TEXT || v.type == RS2VT_FMTTEXT;
  if (v.flags & RS2VF_BLANK) {
    out->flags = EXEVF_BLANK;
    out->type = text ? EXEVT_TEXT : EXEVT_NONE;
    out->text = "";
    return;
  }
  out->type = EXEVT_NUMBER;
  switch (v.type) {
  case RS2VT_LOGICAL:
    out->type = EXEVT_LOGICAL;
    out->number = v.data.i16 ? 1 : 0;
    return;
  case RS2VT_SHORT: out->number = v.data.i16; return;
  case RS2VT_LONG: out->number = v.data.i32; return;
  case RS2VT_USHORT: out->number = v.data.u16; return;
  case RS2VT_ULONG:
  case RS2VT_TIME: out->number = v.data.u32; return;
  case RS2VT_BCD:
  case RS2VT_NUMBER:
  case RS2VT_MONEY:
  case RS2VT_TIMESTAMP: out->number = v.data.number; return;
  case RS2VT_DATE:
    out->type = EXEVT_DATE;
    out->number = v.data.i32;
    return;
  default: break;
  }
  if (text) {
    keep = v.data.text ? v.data.text : "";
  } else {
    char buffer[RS2_VALUE_TEXTMAX] = {0};
    Rs2ValueToText(&v, 0, buffer, sizeof buffer);
    keep = buffer;
  }
  out->type = EXEVT_TEXT;
  out->text = keep.c_str();
  out->length = static_cast<uint32_t>(keep.size());
}
