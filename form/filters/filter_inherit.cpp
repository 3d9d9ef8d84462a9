// filter_inherit.cpp - a link takes over the index, range and filter of
// another link on an equivalent table (FMINHERITFILTER), as when the data
// model is moved to the position of a search or lookup cursor and should
// show what that cursor shows.
//
// The range texts and the filter structure are shared when the link shares
// its buffers with another link (LM_SHARED), else copied. A copied filter
// belongs to the link and is installed on its cursor at once (without
// copyIndex on the link's own index, without copyRange with its own range). A
// source whose filter is missing or was made for another field count
// leaves the link without a filter; when the range was inherited it stays,
// even though the link's own structure held no explicit range.
//
// The result is 0; out of memory while copying the range or the filter
// is 0x8101 and leaves the link without them; a filter the cursor refuses
// gives FLSWITCHFILTERSTRUCT's code (posted there).
#include "fmfilter.h"

#include "fmrefresh.h"
#include "fmwindow.h"

#include <cstring>

namespace {

bool shares(const TABLELINK *l) { return (l->mode & LM_SHARED) != 0; }

void setBits(uint16_t &word, uint16_t bits, bool on) {
  word = static_cast<uint16_t>(on ? (word | bits) : (word & ~bits));
}

uint16_t inheritRange(TABLELINK *link, const TABLELINK *source) {
  if (link->rangeTexts != source->rangeTexts && !shares(link)) SrvFree(link->rangeTexts);
  link->rangeTexts = nullptr;
  link->rangeLength = 0;
  setBits(link->linkFlags, TL_FILTERRANGE, source->linkFlags & TL_FILTERRANGE);
  setBits(link->flags3, TL3_DERIVEDRANGE, source->flags3 & TL3_DERIVEDRANGE);
  if (!source->rangeTexts || !source->rangeLength) return 0;
  if (shares(link)) {
    link->rangeTexts = source->rangeTexts;
  } else {
    link->rangeTexts = static_cast<char *>(SrvAlloc(source->rangeLength));
    if (!link->rangeTexts) return FMERR_NOMEM;
    std::memcpy(link->rangeTexts, source->rangeTexts, source->rangeLength);
  }
  link->rangeLength = source->rangeLength;
  return 0;
}

// What the copy of the source's structure must not change on the link:
// its index (without copyIndex) and its own range (without copyRange).
uint16_t keepOwn(FILTERSTRUCT *copy, const TABLELINK *link, uint16_t copyIndex, uint16_t copyRange) {
  if (!copyIndex) {
    copy->flags = static_cast<uint16_t>((copy->flags & ~FS_INDEXMASK) | FS_KEEPINDEX);
    SrvFree(copy->index);
    copy->index = nullptr;
  }
  if (copyRange) return 0;
  SrvFree(copy->rangeText);
  copy->rangeText = nullptr;
  copy->rangeLength = 0;
  copy->flags &= static_cast<uint16_t>(~(FS_EXPLICITRANGE | FS_RANGECHANGED));
  if (!link->rangeTexts || link->rangeLength < 3 || (link->flags3 & TL3_DERIVEDRANGE)) return 0;
  copy->rangeText = static_cast<char *>(SrvAlloc(link->rangeLength));
  if (!copy->rangeText) return FMERR_NOMEM;
  std::memcpy(copy->rangeText, link->rangeTexts, link->rangeLength);
  copy->rangeLength = link->rangeLength;
  copy->rangeFlag = (link->linkFlags & TL_FILTERRANGE) ? 1 : 0;
  copy->flags |= FS_EXPLICITRANGE;
  return 0;
}

// The link's own structure goes, its range stays.
void forgetFilter(TABLELINK *link) {
  if (!link->filter) return;
  if (!shares(link)) FLFREEFILTERSTRUCT(link->filter);
  link->filter = nullptr;
  if (link->cursor) EngDropFilter(link->cursor, 0);
}

} // namespace

extern "C" uint16_t FMINHERITFILTER(TABLELINK *link, TABLELINK *source, uint16_t copyIndex,
                                    uint16_t copyRange) {
  if (!link || !source || link == source) return 0;
  if (copyIndex) link->index = source->index;
  link->linkFlags &= static_cast<uint16_t>(~TL_FILTERRANGE);
  link->flags3 &= static_cast<uint16_t>(~TL3_DERIVEDRANGE);
  uint16_t e = copyRange ? inheritRange(link, source) : 0;
  if (link->props.fieldCount) {
    FILTERSTRUCT *from = source->filter;
    if (!from || from->fieldCount != link->props.fieldCount) {
      if (copyRange || !link->filter)
        forgetFilter(link);
      else
        FLDROPFILTERSTRUCT(link);
    } else if (shares(link)) {
      link->filter = from;
    } else {
      FILTERSTRUCT *copy = FLGETFILTERSTRUCT(source, FL_LINKFIELDCOUNT);
      forgetFilter(link);
      uint16_t k = copy ? keepOwn(copy, link, copyIndex, copyRange) : uint16_t(FMERR_NOMEM);
      if (k) {
        FLFREEFILTERSTRUCT(copy);
        if (!e) e = k;
      } else {
        copy->owner = link;
        link->filter = copy;
        // Installed now: the cursor shows what the source's shows.
        if (link->cursor && !e) e = FLSWITCHFILTERSTRUCT(link, copy);
      }
    }
  }
  FMshowDeletedRecords(link, (source->linkFlags & TL_SHOWDELETED) ? 1 : 0);
  return e;
}
