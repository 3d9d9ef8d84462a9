// filter_rewrite.cpp - a filter text rewritten for the link's table as it is
// now (after a restructure): the text is read token by token and written
// again, each token followed by one blank; field names are re-found through
// the descriptors saved with the document (FMrefindFieldName).
//
// Values are written between double quotes with a backslash before every
// double quote and backslash inside them, so the rewritten text reads back
// the same values. The result is a new block of FL_REWRITEBLOCK bytes owned
// by the caller; a result that would not fit, or running out of memory,
// gives null and the caller keeps the old text.
#include "filter_parse.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

extern "C" {

char *FMrefindFieldName(TABLELINK *link, const char *name, uint16_t flag) {
  (void)flag;
  if (!link || !link->used || !name) return nullptr;
  const USEDFIELDS *u = link->used;
  for (uint16_t i = 0; i < u->count; ++i) {
    if (strcasecmp(u->descs[i].name, name) != 0) continue;
    uint16_t now = FMrefindSavedField(link, &u->descs[i]);
    const char *own = now ? FMNAMEOFFIELD(link, now) : nullptr;
    return own ? SrvStrDup(own) : nullptr;
  }
  return nullptr;
}

char *FLrewriteFilterText(USEDFIELDS *used, FILTERSTRUCT *filter, uint16_t field, const char *text) {
  (void)used;
  if (!filter || !text) return nullptr;
  try {
    std::unique_ptr<FilterParse> p(new (std::nothrow) FilterParse);
    if (!p) return nullptr;
    p->filter = filter;
    p->link = filter->owner;
    p->field = field;
    p->rewrite = true;
    p->input = text;
    p->length = uint16_t(std::min<size_t>(std::strlen(text), 0xFFFF));
    std::string out;
    for (;;) {
      const char *t = "";
      int token = FLfilterLex(p.get(), &t);
      if (token == TOK_END) break;
      switch (token) {
      case TOK_VALUE: {
        out += '"';
        for (const char *c = t; *c; ++c) {
          if (*c == '"' || *c == '\\') out += '\\';
          out += *c;
        }
        out += '"';
        break;
      }
      case TOK_FIELD: {
        char *now = FMrefindFieldName(p->link, t, 0);
        out += "[" + std::string(now ? now : "") + "]";
        SrvFree(now);
        break;
      }
      case TOK_PREFIX: out += std::string(t) + ".."; break;
      default: out += t; break;
      }
      out += ' ';
    }
    if (p->messageId || out.size() + 1 > FL_REWRITEBLOCK) return nullptr;
    char *block = static_cast<char *>(SrvAlloc(FL_REWRITEBLOCK));
    if (!block) return nullptr;
    std::memcpy(block, out.c_str(), out.size() + 1);
    return block;
  } catch (const std::bad_alloc &) { return nullptr; }
}

} // extern "C"
