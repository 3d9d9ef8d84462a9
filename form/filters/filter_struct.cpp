// filter_struct.cpp - the filter structures of table links (fmfilter.h):
// making an editable copy, the setters, applying a structure to its link,
// installing it on the link's cursor (one engine filter per field), and
// dropping it; and the stored filter texts of the data model (records 55,
// tablelink_filters.cpp), which follow every applied structure so that a
// saved document keeps its filters and reopening the table reinstalls them.
//
// A structure is stale (FS_STALE) when the link's field count differs from
// the structure's or the document's tables are held by the host; a stale
// structure is never switched onto a cursor and its texts are not copied.
//
// Errors: 0x8101 out of memory; FMERR_BADFILTER an invalid text (the compiler has
// posted its message); FMERR_FIELDFILTER a field whose compiled filter the engine or
// the compiler refused at apply time ("Der Filterausdruck in Feld %s ist
// ungültig."); 0x8641 the index or range could not be switched; 0x9719 a
// field type that takes no filter; engine codes pass through.
#include "fmfilter.h"

#include "cvwform.h"
#include "datamodel.h"
#include "fmrecord.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Frees one field entry with the text and compiled tree it owns. A null entry is normal, because
// slots stay empty until fieldEntry fills them.
void freeField(FILTERFIELD *f) {
  if (!f) return;
  SrvFree(f->text);
  SrvFree(f->tree);
  SrvFree(f);
}

// A link without a document never counts as held.
bool heldTables(const TABLELINK *link) { return link->document && (link->document->heldFlags & RF_HELD); }
bool derivedRange(const TABLELINK *link) { return (link->flags3 & TL3_DERIVEDRANGE) != 0; }

// The length is passed in because ranges are counted byte blocks, not strings. The extra zero byte
// also lets copied filter texts be used as C strings.
char *copyBytes(const char *p, size_t n) {
  char *c = static_cast<char *>(SrvAlloc(n + 1));
  if (!c) return nullptr;
  std::memcpy(c, p, n);
  c[n] = 0;
  return c;
}

// Copies the link's own range into the structure; false when memory runs out.
bool takeLinkRange(FILTERSTRUCT *s, const TABLELINK *link) {
  // No range, one shorter than 3 bytes or a derived one is nothing to copy, and that is success,
  // so false is left to mean out of memory.
  if (!link->rangeTexts || link->rangeLength < 3 || derivedRange(link)) return true;
  s->rangeText = copyBytes(link->rangeTexts, link->rangeLength);
  if (!s->rangeText) return false;
  s->rangeLength = link->rangeLength;
  s->rangeFlag = (link->linkFlags & TL_FILTERRANGE) ? 1 : 0;
  // The first flag makes FLGETORDERRANGE hand the range out; the second makes an apply-only call
  // copy it back to the link.
  s->flags |= FS_EXPLICITRANGE | FS_RANGECHANGED;
  return true;
}

// Entries are made on first use and start zeroed. The caller must keep n within 0..fieldCount;
// null means out of memory and leaves the slot empty, so a later call can try again.
FILTERFIELD *fieldEntry(FILTERSTRUCT *s, uint16_t n) {
  if (!s->fields[n]) {
    s->fields[n] = static_cast<FILTERFIELD *>(SrvAlloc(sizeof(FILTERFIELD)));
    if (s->fields[n]) std::memset(s->fields[n], 0, sizeof(FILTERFIELD));
  }
  return s->fields[n];
}

// A missing entry, a null text and an empty text all mean that the field has no filter.
bool hasText(const FILTERFIELD *f) { return f && f->text && *f->text; }

SRVERRCTX *linkErrors(const TABLELINK *link) { return link->session; }

// Compiles every field text that must be compiled; the failing field in *failed.
uint16_t compileFields(FILTERSTRUCT *s, SRVERRCTX *errors, uint16_t *errorPos, uint16_t *failed) {
  for (uint16_t n = 1; n <= s->fieldCount; ++n) {
    FILTERFIELD *f = s->fields[n];
    // Entries already compiled keep their tree, so calling this again for the same structure costs
    // nothing until a text changes.
    if (!hasText(f) || !(f->state & FF_MUSTCOMPILE)) continue;
    f->state |= FF_COMPILING;
    uint16_t e = FLcompileFilterText(f, s, errors, n, f->text, 1, errorPos);
    f->state &= static_cast<uint16_t>(~(FF_MUSTCOMPILE | FF_COMPILING));
    if (e) {
      // The mark is set again after a failure, so the next apply or switch compiles this text once
      // more instead of taking it as done.
      f->state |= FF_MUSTCOMPILE;
      if (failed) *failed = n;
      return e;
    }
  }
  return 0;
}

// The stored texts of the data model follow the structure.
uint16_t storeTexts(TABLELINK *link, const FILTERSTRUCT *s) {
  // Fields without a filter are passed on with an empty text, so a filter the user removed reaches
  // the stored records too. The first error ends the loop, with the earlier fields already handed
  // over.
  for (uint16_t n = 1; n <= s->fieldCount; ++n) {
    const FILTERFIELD *f = s->fields[n];
    if (uint16_t e = FMsetStoredFilterText(link, s->fieldCount, n, hasText(f) ? f->text : "")) return e;
  }
  return 0;
}

void copyRangeToLink(TABLELINK *link, const FILTERSTRUCT *s) {
  // The old range goes first, so a structure without a range leaves the link without one. The
  // length is set only after the copy succeeded, which keeps pointer and length in step.
  SrvFree(link->rangeTexts);
  link->rangeTexts = nullptr;
  link->rangeLength = 0;
  if (s->rangeLength && s->rangeText) {
    link->rangeTexts = copyBytes(s->rangeText, s->rangeLength);
    if (link->rangeTexts) link->rangeLength = s->rangeLength;
  }
  if (s->rangeFlag)
    link->linkFlags |= TL_FILTERRANGE;
  else
    link->linkFlags &= static_cast<uint16_t>(~TL_FILTERRANGE);
}

// Posts FMERR_FIELDFILTER naming the field.
uint16_t postFieldError(TABLELINK *link, SRVERRCTX *errors, uint16_t field) {
  char format[256] = {}, name[ENG_NAMELEN] = {}, text[512] = {};
  // The buffer is zeroed and one byte is held back, so the loaded string is terminated even at
  // full length.
  FMloadString(IDS_FLT_FIELDFILTER, format, sizeof format - 1);
  FMFIELDNAME(link, field, name);
  std::string f(format);
  size_t at = f.find("%s");
  // The name is spliced in by hand, so the loaded string never serves as a printf format. For
  // "Feld %s ist" and the name Ort, at is 5: the first 5 characters, then Ort, then everything
  // from position 7. Without a %s the string is posted unchanged.
  std::string full = at == std::string::npos ? f : f.substr(0, at) + name + f.substr(at + 2);
  std::snprintf(text, sizeof text, "%s", full.c_str());
  SrvErrorPostText(errors, FMERR_FIELDFILTER, 1, text);
  return FMERR_FIELDFILTER;
}

} // namespace

namespace {

// After the link's filter changed, the object that shows it (its record
// region or the document) shows the link's first record of the new view:
// the link moves there and is re-read with its details, a writable link
// keeping the empty row when nothing matches.
uint16_t resynchronise(TABLELINK *link) {
  uint16_t e = FMFIRSTRECORD(link);
  // Running into either end of the table only means that the new view is empty; the re-read below
  // must still happen then, so that the old record does not stay on show.
  if (e && e != ENGERR_EOF && e != ENGERR_BOF) return e;
  return FMRESYNCHRECORD(link, (link->flags2 & TL2_READONLY) ? 0 : 1);
}

} // namespace

// The language executor learns that the link's cursor changed its filters
// (the executor's cursor-changed notice, where one exists).
extern "C" __attribute__((weak)) void FLnotifyCursorChanged(TABLELINK *link) { (void)link; }

extern "C" {

// Builds an independent copy for editing: from the link's current structure if it has one,
// otherwise from the link's own range. The caller owns the result until FLAPPLYFILTERSTRUCT hands
// it to the link. Null means no link or no memory.
FILTERSTRUCT *FLGETFILTERSTRUCT(TABLELINK *link, uint16_t fieldCount) {
  if (!link) return nullptr;
  uint16_t count = fieldCount == FL_LINKFIELDCOUNT ? link->props.fieldCount : fieldCount;
  auto *s = static_cast<FILTERSTRUCT *>(SrvAlloc(sizeof(FILTERSTRUCT)));
  if (!s) return nullptr;
  // Zeroing matters for the error path: FLFREEFILTERSTRUCT can then release a structure that is
  // only partly built.
  std::memset(s, 0, sizeof *s);
  s->owner = link;
  s->fieldCount = count;
  // Fields are numbered from 1, so there is one slot more than fields and slot 0 stays null: 5
  // fields take 6 pointers.
  s->fields = static_cast<FILTERFIELD **>(SrvAlloc((size_t(count) + 1) * sizeof(FILTERFIELD *)));
  if (!s->fields) {
    SrvFree(s);
    return nullptr;
  }
  std::memset(s->fields, 0, (size_t(count) + 1) * sizeof(FILTERFIELD *));
  bool ok = true;
  const FILTERSTRUCT *l = link->filter;
  if (!l) {
    if (count != link->props.fieldCount || heldTables(link)) s->flags |= FS_STALE;
    ok = takeLinkRange(s, link);
  } else {
    // The two in-progress marks must not be inherited. A copy made during an apply would otherwise
    // carry FS_APPLYING, and applying it later would return 0 without doing anything.
    s->flags = l->flags & static_cast<uint16_t>(~(FS_APPLYING | FS_SWITCHING));
    if (count != link->props.fieldCount) s->flags |= FS_STALE;
    if (l->index) {
      s->index = static_cast<INDEXINFO *>(SrvAlloc(sizeof(INDEXINFO)));
      if (s->index) *s->index = *l->index;
      ok = s->index != nullptr;
    }
    // The link's own range takes precedence over the one in its structure. The range flags are
    // cleared first and set afresh by takeLinkRange; in the other branch the flags copied above
    // already fit the range.
    if (ok && link->rangeTexts && link->rangeLength >= 3 && !derivedRange(link)) {
      s->flags &= static_cast<uint16_t>(~(FS_EXPLICITRANGE | FS_RANGECHANGED));
      ok = takeLinkRange(s, link);
    } else if (ok && l->rangeText && l->rangeLength) {
      s->rangeText = copyBytes(l->rangeText, l->rangeLength);
      s->rangeLength = l->rangeLength;
      s->rangeFlag = l->rangeFlag;
      ok = s->rangeText != nullptr;
    }
    // In a stale structure the field numbers may no longer mean the same fields, so the texts are
    // left behind.
    if (ok && !(s->flags & FS_STALE))
      for (uint16_t n = 1; ok && n <= count && n <= l->fieldCount; ++n) {
        if (!l->fields || !hasText(l->fields[n])) continue;
        FILTERFIELD *f = fieldEntry(s, n);
        if (f) f->text = copyBytes(l->fields[n]->text, std::strlen(l->fields[n]->text));
        ok = f && f->text;
        // Only the text is copied, not the compiled tree; the mark makes compileFields build a new
        // tree for this copy.
        if (f) f->state = FF_MUSTCOMPILE;
      }
    if (ok && l->formats && !link->document) ok = FLsetFormatArray(s, l->formats) == 0;
  }
  if (!ok) {
    FLFREEFILTERSTRUCT(s);
    return nullptr;
  }
  return s;
}

// Releases the structure and all it owns; null is accepted. It does not touch the link, so a
// caller freeing the link's structure must clear link->filter itself.
uint16_t FLFREEFILTERSTRUCT(FILTERSTRUCT *filter) {
  if (!filter) return 0;
  // The counter is wider than the 16-bit field count: at 65535 fields a 16-bit counter would wrap
  // to 0 and the loop would not end.
  if (filter->fields)
    for (uint32_t n = 0; n <= filter->fieldCount; ++n) freeField(filter->fields[n]);
  SrvFree(filter->fields);
  SrvFree(filter->rangeText);
  SrvFree(filter->formats);
  SrvFree(filter->index);
  SrvFree(filter->scratch);
  SrvFree(filter);
  return 0;
}

// Replaces the format array with a copy, so the caller keeps its own. Null just drops the old one.
// The array must have at least fieldCount entries, one fewer than the fields array has slots.
uint16_t FLsetFormatArray(FILTERSTRUCT *filter, const uint16_t *formats) {
  if (!filter) return FMERR_NOTHING;
  SrvFree(filter->formats);
  filter->formats = nullptr;
  if (!formats || !filter->fieldCount) return 0;
  filter->formats = static_cast<uint16_t *>(SrvAlloc(filter->fieldCount * sizeof(uint16_t)));
  if (!filter->formats) return FMERR_NOMEM;
  std::memcpy(filter->formats, formats, filter->fieldCount * sizeof(uint16_t));
  return 0;
}

uint16_t FLSETFILTERINDEX(FILTERSTRUCT *filter, uint16_t choice, const INDEXINFO *index) {
  // FS_KEEPINDEX and values above FS_OWNINDEX change nothing and still report success.
  if (!filter || choice == FS_KEEPINDEX || choice > FS_OWNINDEX) return 0;
  filter->flags = static_cast<uint16_t>((filter->flags & ~FS_INDEXMASK) | choice);
  // The other choices only record the flag. Index and range stay in the structure, so turning
  // sorting off and on again with the same index keeps the range.
  if (choice != FS_OWNINDEX) return 0;
  // Without an index of its own the structure stands for the link's index, so that is the one to
  // compare with.
  const INDEXINFO *current =
      filter->index ? filter->index : (filter->owner ? &filter->owner->index : nullptr);
  // Choosing the current index again must not reach the code below, which would discard the range.
  if (FMsameIndex(filter->owner, index, current)) return 0;
  if (index) {
    if (!filter->index) filter->index = static_cast<INDEXINFO *>(SrvAlloc(sizeof(INDEXINFO)));
    if (!filter->index) return FMERR_NOMEM;
    *filter->index = *index;
  } else {
    SrvFree(filter->index);
    filter->index = nullptr;
  }
  // A range is made for the keys of one index and means nothing on another, so it goes when the
  // index changes.
  SrvFree(filter->rangeText);
  filter->rangeText = nullptr;
  filter->rangeLength = 0;
  filter->flags &= static_cast<uint16_t>(~(FS_EXPLICITRANGE | FS_RANGECHANGED));
  return 0;
}

// Hands out the structure's own index, not a copy: the caller must not free it, and it dies with
// the structure. If there is none yet, the link's index is copied in first, so even this getter
// can run out of memory. The flags come back whole; mask them with FS_INDEXMASK to get the choice.
uint16_t FLGETFILTERINDEX(FILTERSTRUCT *filter, uint16_t *flags, INDEXINFO **index) {
  if (!filter) return FMERR_NOTHING;
  if (!filter->index && filter->owner) {
    filter->index = static_cast<INDEXINFO *>(SrvAlloc(sizeof(INDEXINFO)));
    if (!filter->index) return FMERR_NOMEM;
    *filter->index = filter->owner->index;
  }
  if (flags) *flags = filter->flags;
  if (index) *index = filter->index;
  return 0;
}

// The text returned is a copy the caller must free. The outputs are cleared first, so a return of
// 0 with a null text means that there is no explicit range.
uint16_t FLGETORDERRANGE(FILTERSTRUCT *filter, char **text, uint16_t *length, uint16_t *flag) {
  if (text) *text = nullptr;
  if (length) *length = 0;
  if (flag) *flag = 0;
  if (!filter || !(filter->flags & FS_EXPLICITRANGE) || !filter->rangeText) return 0;
  char *copy = copyBytes(filter->rangeText, filter->rangeLength);
  if (!copy) return FMERR_NOMEM;
  if (text)
    *text = copy;
  else
    SrvFree(copy);
  if (length) *length = filter->rangeLength;
  if (flag) *flag = filter->rangeFlag;
  return 0;
}

// Takes over the text, which must come from SrvAlloc, and frees it even when it is too short to be
// used. Only with a null filter does it stay with the caller.
uint16_t FLSETORDERRANGE(FILTERSTRUCT *filter, char *text, uint16_t length, uint16_t flag) {
  if (!filter) return FMERR_NOTHING;
  SrvFree(filter->rangeText);
  filter->rangeText = nullptr;
  filter->rangeLength = 0;
  if (length >= 3 && text) {
    filter->rangeText = text;
    filter->rangeLength = length;
    filter->rangeFlag = flag;
    // A range only works on an index, so setting one also turns any other index choice into
    // FS_OWNINDEX.
    filter->flags = static_cast<uint16_t>((filter->flags & ~FS_INDEXMASK) | FS_OWNINDEX);
    filter->flags |= FS_EXPLICITRANGE | FS_RANGECHANGED;
  } else {
    SrvFree(text);
    filter->flags &= static_cast<uint16_t>(~FS_EXPLICITRANGE);
    // Removing a range is a change as well: with this flag an apply-only call runs
    // copyRangeToLink, which then empties the link's range. A length of 2 ends up here just like a
    // null text.
    filter->flags |= FS_RANGECHANGED;
  }
  return 0;
}

// The pointer belongs to the structure and holds only until this field's text is set again or the
// structure is freed. Null covers a bad field number as well as a field without a text.
const char *FLGETFLDFILTEREXPR(FILTERSTRUCT *filter, uint16_t field) {
  if (!filter || !filter->fields || field < 1 || field > filter->fieldCount || !filter->fields[field])
    return nullptr;
  return filter->fields[field]->text;
}

// Checks a text and stores it in the structure; the cursor is not touched until the structure is
// applied. If the text is refused, the field keeps its old one. A null or empty text removes the
// filter.
uint16_t FLSETFLDFILTEREXPR(FILTERSTRUCT *filter, SRVERRCTX *errors, uint16_t field, const char *text,
                            uint16_t *errorPos) {
  if (!filter || !filter->fields || field < 1 || field > filter->fieldCount) return FMERR_NOTHING;
  TABLELINK *link = filter->owner;
  // Without matching field information the text is stored unchecked, and errors in it show up only
  // when compileFields runs.
  bool checkable = !(filter->flags & FS_STALE) && link && link->fields;
  if (checkable && text && *text) {
    uint16_t type = FMFIELDTYPE(link, field);
    if (type == ENG_FLD_BLOB || type == ENG_FLD_BYTES ||
        (type >= ENG_FLD_FLOATIEEE && type <= ENG_FLD_LOCKINFO))
      return FLERR_NOFILTERTYPE;
    // This is a trial run: no field entry is passed, so only the verdict is used here, and the
    // tree is built at apply time. Apart from lack of memory, each error is reported as
    // FMERR_BADFILTER.
    if (uint16_t e = FLcompileFilterText(nullptr, filter, errors, field, text, 0, errorPos))
      return e == FMERR_NOMEM ? e : uint16_t(FMERR_BADFILTER);
  }
  FILTERFIELD *f = fieldEntry(filter, field);
  if (!f) return FMERR_NOMEM;
  char *copy = nullptr;
  if (text && *text) {
    // The copy is made before the old text is freed. Running out of memory thus leaves the field
    // as it was, and the caller may even pass the pointer it got from FLGETFLDFILTEREXPR.
    copy = copyBytes(text, std::strlen(text));
    if (!copy) return FMERR_NOMEM;
  }
  SrvFree(f->text);
  f->text = copy;
  SrvFree(f->tree);
  f->tree = nullptr;
  f->state = FF_MUSTCOMPILE;
  return 0;
}

// Puts the structure onto the cursor in a fixed order: compile the texts, switch index and range,
// drop the old engine filters, add the new ones. A stale structure, or one already being switched,
// returns 0 with nothing done, so 0 does not prove that a filter is active.
uint16_t FLSWITCHFILTERSTRUCT(TABLELINK *link, FILTERSTRUCT *filter) {
  if (!link || !filter || (filter->flags & (FS_STALE | FS_SWITCHING))) return 0;
  // FS_RESTRUCTURE lets a structure through while the tables are held, but a different field count
  // always makes it stale.
  if ((heldTables(link) && !(filter->flags & FS_RESTRUCTURE)) ||
      filter->fieldCount != link->props.fieldCount) {
    filter->flags |= FS_STALE;
    return 0;
  }
  filter->flags |= FS_SWITCHING;
  SRVERRCTX *errors = linkErrors(link);
  bool any = false;
  uint16_t e = 0, failed = 0;
  for (uint16_t n = 1; n <= filter->fieldCount; ++n) any = any || hasText(filter->fields[n]);
  if (any) e = compileFields(filter, errors, nullptr, &failed);
  bool indexFailure = false;
  // Only top links switch here. A detail must keep the index it is linked on, and links of a
  // report document keep their order.
  if (!e && !link->master && !(link->document && link->document->designType == DT_REPORT)) {
    e = FLswitchIndexAndRange(link, filter);
    indexFailure = e != 0;
  }
  // The old filters go only after compiling and index switch have succeeded, so a bad text leaves
  // the cursor's present filters in place.
  if (!e && link->cursor) {
    EngDropFilter(link->cursor, 0);
    FLnotifyCursorChanged(link);
  }
  if (!e && any && link->cursor) {
    for (uint16_t n = 1; n <= filter->fieldCount && !e; ++n) {
      FILTERFIELD *f = filter->fields[n];
      if (!f || !f->tree) continue;
      ENGFILTER handle = 0;
      e = EngAddFilter(link->cursor, FT_ADD_CLIENTDATA, FT_ADD_PRIORITY, FT_ADD_CANABORT, f->tree, nullptr,
                       &handle);
      // Adding a filter does not make it work; each one must also be activated. If either step
      // fails, failed names the field for the message.
      if (!e) e = EngActivateFilter(link->cursor, handle);
      if (e) failed = n;
    }
  }
  // FLAPPLYFILTERSTRUCT reads this flag after the switch to decide whether the structure is worth
  // keeping.
  if (any)
    filter->flags &= static_cast<uint16_t>(~FS_NOFIELDFILTER);
  else
    filter->flags |= FS_NOFIELDFILTER;
  filter->flags &= static_cast<uint16_t>(~FS_SWITCHING);
  if (!e) return 0;
  // The underlying code is posted first and the broader message after it, whose code is returned.
  // If the engine refuses the filter of field 3, its own code is posted, then the message naming
  // field 3, and the caller gets FMERR_FIELDFILTER.
  SrvErrorPost(errors, e, 1);
  if (indexFailure) {
    SrvErrorPost(errors, FLERR_INDEXSWITCH, 1);
    return FLERR_INDEXSWITCH;
  }
  if (!failed) {
    SrvErrorPost(errors, FMERR_BADFILTER, 1);
    return FMERR_BADFILTER;
  }
  return postFieldError(link, errors, failed);
}

// Makes the structure the link's own. On success the link owns it and the previous one is freed,
// but a structure without field filters is freed at once, so the caller must not use its pointer
// afterwards. On failure the previous structure goes back on the link and the new one stays with
// the caller. A stale structure returns 0 and is not taken over.
uint16_t FLAPPLYFILTERSTRUCT(TABLELINK *link, FORMMGR *document, uint16_t applyOnly, FILTERSTRUCT *filter,
                             uint16_t *errorPos) {
  if (!link || !filter || (filter->flags & (FS_STALE | FS_APPLYING))) return 0;
  // Worked out before anything changes, since link->index may be overwritten below; the error path
  // needs the answer to know whether to restore it.
  bool sameIndex = !filter->index || FMsameIndex(link, &link->index, filter->index);
  filter->flags |= FS_APPLYING;
  SRVERRCTX *errors = document ? document->sessionRecord : linkErrors(link);
  // When the link's own structure is applied again there is no previous one; otherwise it would be
  // freed at the end while still in use.
  bool wasOwn = link->filter == filter;
  FILTERSTRUCT *previous = wasOwn ? nullptr : link->filter;
  INDEXINFO keptIndex = link->index;
  uint16_t failed = 0;
  // Compiling comes before any change to the link, so a bad text needs no undoing. The switch
  // below then finds these entries already compiled.
  uint16_t e = compileFields(filter, errors, errorPos, &failed);
  // A text refused now (a constant of the wrong kind) is named by its field.
  if (e == FMERR_BADFILTER && failed) e = postFieldError(link, errors, failed);
  if (!e) {
    link->filter = filter;
    // Apply-only records index and range in the link and leaves the cursor alone.
    if (applyOnly) {
      if (filter->index && !sameIndex) link->index = *filter->index;
      if (filter->flags & FS_RANGECHANGED) copyRangeToLink(link, filter);
    } else {
      void *object = link->document && link->boundRegion ? link->boundRegion : static_cast<void *>(document);
      e = FLSWITCHFILTERSTRUCT(link, filter);
      // The previous structure goes back onto the cursor. Its own result is ignored so that the
      // caller gets the error that started this.
      if (e && previous) {
        link->filter = previous;
        FLSWITCHFILTERSTRUCT(link, previous);
      }
      if (!e && object) {
        e = resynchronise(link);
        if (e == ENGERR_EOF) e = 0;
      }
    }
  }
  // The stored texts follow only after everything else has worked, so a filter that was refused is
  // not written to them.
  if (!e) e = storeTexts(link, filter);
  if (e) {
    if (!wasOwn) link->filter = previous;
    filter->flags &= static_cast<uint16_t>(~FS_APPLYING);
    if (!sameIndex) {
      link->index = keptIndex;
      // In apply-only mode the cursor never left its index, so restoring the link's field is
      // enough.
      if (!applyOnly) FMSWITCHINDEX(link, 1);
    }
    // FMERR_FIELDFILTER has already been posted together with the field's name.
    if (e != FMERR_FIELDFILTER) SrvErrorPost(errors, e, 1);
    return e;
  }
  FLFREEFILTERSTRUCT(previous);
  filter->flags &= static_cast<uint16_t>(~FS_APPLYING);
  if (filter->flags & FS_NOFIELDFILTER) {
    FLFREEFILTERSTRUCT(filter);
    link->filter = nullptr;
  }
  return 0;
}

// Takes the filter off the link and its cursor. A shared link does not own its structure or range
// text, so there only the pointers are cleared and nothing is freed.
uint16_t FLDROPFILTERSTRUCT(TABLELINK *link) {
  if (!link || !link->filter) return 0;
  FILTERSTRUCT *s = link->filter;
  bool shared = (link->mode & LM_SHARED) != 0;
  // A range that was set explicitly stays on the link when the filter goes; otherwise the range
  // and its flags are cleared with it.
  if (!(s->flags & FS_EXPLICITRANGE)) {
    if (!shared) SrvFree(link->rangeTexts);
    link->rangeTexts = nullptr;
    link->rangeLength = 0;
    link->linkFlags &= static_cast<uint16_t>(~TL_FILTERRANGE);
    link->flags3 &= static_cast<uint16_t>(~TL3_DERIVEDRANGE);
  }
  if (!shared) FLFREEFILTERSTRUCT(s);
  link->filter = nullptr;
  return link->cursor ? EngDropFilter(link->cursor, 0) : 0;
}

// Carries the texts of a structure over to the link's new field numbers and applies them without
// touching the cursor. The old structure is only read here, but if it is the link's own, a
// successful apply frees it.
uint16_t FLUSERRESTRUCTUREFILTER(HWND window, FILTERSTRUCT *old, TABLELINK *link, FLFIELDMAPPER mapper,
                                 uintptr_t arg1, uintptr_t arg2, const uint16_t *formats) {
  if (!link || !old) return 0;
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(link, FL_LINKFIELDCOUNT);
  if (!s) return FMERR_NOMEM;
  SRVERRCTX *errors = SrvErrorContextOf(window);
  uint16_t e = formats ? FLsetFormatArray(s, formats) : 0;
  // A held document marks the new copy stale, and the apply below would then do nothing.
  s->flags &= static_cast<uint16_t>(~FS_STALE);
  for (uint16_t n = 1; !e && n <= old->fieldCount; ++n) {
    const char *text = FLGETFLDFILTEREXPR(old, n);
    if (!text || !*text) continue;
    // The mapper gives the field's new number, or 0 if it has none: when old field 3 is now 5, its
    // text goes to field 5; with 0 the text is dropped. Without a mapper the numbers stay the
    // same.
    uint16_t now = mapper ? mapper(arg1, arg2, old->owner, link, n) : n;
    if (now) e = FLSETFLDFILTEREXPR(s, errors, now, text, nullptr);
  }
  if (e) {
    FLFREEFILTERSTRUCT(s);
    return e;
  }
  s->flags |= FS_RESTRUCTURE;
  e = FLAPPLYFILTERSTRUCT(link, link->document, 1, s, nullptr);
  if (e) {
    if (link->filter != s) FLFREEFILTERSTRUCT(s);
    return e;
  }
  // The apply may already have freed the structure, so its flags may be touched only if the link
  // still holds it.
  if (link->filter == s) s->flags &= static_cast<uint16_t>(~FS_RESTRUCTURE);
  return 0;
}

uint16_t FLtakeFieldFilter(TABLELINK *link, uint16_t fieldCount, uint16_t field, const char *text,
                           SRVERRCTX *errors) {
  if (!link || !text) return FMERR_NOTHING;
  // With the table closed, or a text meant for another field count, the text is only stored and
  // waits for the table to be opened.
  if (!link->cursor || fieldCount != link->props.fieldCount)
    return FMsetStoredFilterText(link, fieldCount, field, text);
  // The table is open: the text is applied at once.
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(link, FL_LINKFIELDCOUNT);
  if (!s) return FMERR_NOMEM;
  uint16_t e = FLSETFLDFILTEREXPR(s, errors, field, text, nullptr);
  if (!e) e = FLAPPLYFILTERSTRUCT(link, link->document, 0, s, nullptr);
  if (link->filter != s) FLFREEFILTERSTRUCT(s);
  return e;
}

uint16_t FLopenLinkFilters(TABLELINK *link) {
  if (!link) return 0;
  // While the document's tables are held, the stored texts wait for the
  // revalidation, which re-finds their fields (FMOPENALLTABLES calls again).
  if (!link->filter && heldTables(link)) return 0;
  // Stored texts are read only if the link has no structure yet; an existing one wins and is
  // simply switched on again.
  if (!link->filter && link->filterRecords && link->filterRecordsSize) {
    // The texts saved with the document become the link's structure.
    FILTERSTRUCT *s = FLGETFILTERSTRUCT(link, FL_LINKFIELDCOUNT);
    if (!s) return FMERR_NOMEM;
    struct Ctx {
      FILTERSTRUCT *s;
      uint16_t e;
    } ctx{s, 0};
    FMenumStoredFilters(
        link,
        [](void *v, uint16_t count, uint16_t field, const char *text) {
          auto *c = static_cast<Ctx *>(v);
          // A record saved for a different number of fields makes the structure stale. Its texts
          // are then kept unchecked, and the switch at the end returns 0 without installing them.
          if (count != c->s->fieldCount) c->s->flags |= FS_STALE;
          if (field <= c->s->fieldCount) c->e = FLSETFLDFILTEREXPR(c->s, nullptr, field, text, nullptr);
          return c->e ? 1 : 0;
        },
        &ctx);
    if (ctx.e) {
      FLFREEFILTERSTRUCT(s);
      return ctx.e;
    }
    // From here on the link owns the structure.
    link->filter = s;
  }
  return link->filter ? FLSWITCHFILTERSTRUCT(link, link->filter) : 0;
}

} // extern "C"
