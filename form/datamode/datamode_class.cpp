// The slots of FormData, the class of a running form: its constructor
// (Form's, then the document is out of design mode), its window procedure
// (FDMwindowProc), its operand values (FormData_operandValue: slot 42,
// which in Form gives a binding's display text), its refresh slot
// (FormData_refresh) and its move-record slot (FormData_moveRecord). Every
// other slot is Form's.
#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmrecactions.h"
#include "fmrefresh.h"

namespace {

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

void *FormData_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = Rs2Slot<RS2_CREATE>(&FormClass, FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (made) FMdoc(made)->docFlags &= uint16_t(~DF_DESIGNMODE);
  return made;
}

} // namespace

void FMinstallFormDataSlots() {
  FormDataClass.slots[FO_create] = P(FormData_create);
  FormDataClass.slots[SLOT_Form_WndProc] = P(FDMwindowProc);
  FormDataClass.slots[SLOT_Form_getOperandValue] = P(FormData_operandValue);
  FormDataClass.slots[SLOT_Form_refresh] = P(FormData_refresh);
  FormDataClass.slots[SLOT_Form_moveRecord] = P(FormData_moveRecord);
}
