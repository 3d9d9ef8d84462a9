// datamode_recactions_internal.h - what the files of the record editing actions
// share: the active field and its relation to a link, the document's
// refresh, its move-record slot with the usual flag words, and the device
// context held for the length of an action.
#pragma once

#include "fmrecactions.h"
#include "fmrecord.h"
#include "fmrefresh.h"
#include "formfield.h"

namespace dmrec {

// Move flags used here (fmrefresh.h): a lock brings the link and its
// masters to the rows their regions show and the other links along; a
// post or cancel re-reads the link at its row (MV_USUAL).
constexpr uint16_t kMoveSyncAll = uint16_t(MV_SYNC) | uint16_t(MV_SYNCOTHERS);
constexpr uint16_t kMoveReread = MV_USUAL;

inline bool editMode(const FORMMGR *d) { return d && (d->runFlags & RF_EDITMODE); }

// The document's active object when it is a Field, else null.
FORMOBJ *activeField(const FORMMGR *d);
// The field's link when it is bound to a table field, else null.
TABLELINK *fieldLink(const FORMOBJ *field);
// The field is bound to a table field of the link or of a link below it.
bool relatedTo(const FORMOBJ *field, const TABLELINK *link);
// The document's refresh slot (40).
void refresh(FORMMGR *d);
// FMNOTIFY of an insert or delete (FDMNP_INSERTED, FDMNP_DELETED).
void notifyRows(FORMMGR *d, uint8_t type, TABLELINK *link, void *target);
// The move-record slot for the target (the document stands for none).
uint16_t moveRecord(FORMMGR *d, void *target, TABLELINK *link, uint16_t flags);
// The status text of a successful action.
void status(FORMMGR *d, uint16_t stringId);

// The document's device context, held while the object lives.
class HeldDC {
 public:
  explicit HeldDC(FORMMGR *d);
  ~HeldDC();
  HeldDC(const HeldDC &) = delete;
  HeldDC &operator=(const HeldDC &) = delete;

 private:
  FORMMGR *d_;
};

} // namespace dmrec
