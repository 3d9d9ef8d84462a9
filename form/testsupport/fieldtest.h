// fieldtest.h - what the Field's tests share: a document whose data model
// is a root link (no engine table behind it unless a test gives the link
// field descriptors), and fields put into a container with a binding.
#pragma once

#include "formfield.h"
#include "formtest.h"
#include "tablelink.h"

namespace fieldtest {

class FieldFixture : public formtest::FormFixture {
 protected:
  // A new document of the class whose data model is a root link of the table.
  FORMMGR *docWithModel(const char *table, OBJCLASS *cls = &FormClass) {
    FORMMGR *d = makeDoc(cls);
    TABLELINK *root = FMCREATETABLELINK(session_, table);
    root->linkFlags |= TL_PRIMARY;
    d->dataModel = root;
    FMSETTABLESESSION(d, root);
    FMNUMBERTABLELINKS(root, d, 0);
    return d;
  }
  // A field of the class at (l, t), w x h in the container, bound as asked
  // (link and field number for table and special fields).
  FORMFIELD *boundField(void *container, uint8_t kind, TABLELINK *link = nullptr, uint16_t field = 1,
                        OBJCLASS *cls = &FieldClass, RS2RECT at = {0, 0, 1440, 360}) {
    auto *f = FFfield(add(container, cls, at.left, at.top, at.right - at.left, at.bottom - at.top));
    f->binding.kind = kind;
    if (kind == FR_FIELD || kind == FR_SPECIAL) {
      f->binding.link = link;
      f->binding.field = field;
    }
    return f;
  }
};

} // namespace fieldtest
