// Placeholders of the neighbour services declared in fmneighbours.h. Each
// is a weak definition: the code that implements the service defines the
// strong one, which the linker takes instead. The placeholders have default
// visibility so that the real definition decides: an exported service stays
// exported, an internal one (hidden) stays hidden. A placeholder does nothing
// and answers 0 or null; the few below the generated block behave as the
// document class needs them to until their own code exists.
#include "fmneighbours.h"
#include "fmservices.h"

#include "fmclasses.h"

#include <string>
#include <vector>

// Lets the engine link and run while services it calls have no code of their own: a call made
// through the ordinary declaration lands in an empty body here. The bodies share no state and need
// no order of calls. C linkage makes the linker match by plain name, so a replacement needs the
// same name and C linkage, and a difference in parameters goes unreported at link time. A weak
// definition already satisfies the symbol, so a strong one sitting in a static archive is not
// searched for on its account; its object file has to enter the link some other way.
#define FM_PENDING extern "C" __attribute__((weak, visibility("default")))

FM_PENDING void LSnotifySelection(FORMOBJ *list, uint16_t flag) {}
FM_PENDING uint16_t BMcopyToFileDialog(FORMMGR *document, FORMOBJ *object, uint16_t cut) { return 0; }
FM_PENDING uint16_t BMpasteFromFile(FORMMGR *document, FORMOBJ *object) { return 0; }
FM_PENDING uint16_t BMfieldClear(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t BMfieldCopy(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t BMfieldCut(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t BMfieldPaste(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t BMfieldCopyToFile(FORMOBJ *field, uint16_t clear) { return 0; }
FM_PENDING uint16_t BMfieldPasteFromFile(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t BMfieldScroll(FORMOBJ *field, uint16_t action) { return 0; }
FM_PENDING int BMmarkEditing(FORMOBJ *field, uint16_t on, uint16_t repaint) { return 0; }
// Nothing is written through the bitmap pointer. The caller has to initialise its variable first,
// because the 0 answered here does not mean that a bitmap was delivered.
FM_PENDING uint16_t BMreadBlob(const void *data, uint32_t size, void **bitmap) { return 0; }
FM_PENDING int BMrealizePalette(FORMOBJ *object) { return 0; }
FM_PENDING uint16_t BMsetFromValue(FORMOBJ *bitmap, void *value) { return 0; }
FM_PENDING int FormOLE_createContainer(FORMMGR *document) { return 0; }
// The container is neither freed nor remembered, so whoever created it still holds it after this
// call.
FM_PENDING void FormOLE_destroyContainer(void *container) {}
FM_PENDING void FormOLE_addVerbMenu(FORMMGR *document, uintptr_t menu) {}
FM_PENDING uint16_t FormOLE_copy(FORMOBJ *ole) { return 0; }
FM_PENDING void FormOLE_deactivate(FORMMGR *document) {}
FM_PENDING void FormOLE_editLinks(FORMMGR *document) {}
FM_PENDING uint16_t FormOLE_fieldClear(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t FormOLE_fieldCopy(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t FormOLE_fieldCut(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t FormOLE_fieldInsertObject(FORMOBJ *field, uint16_t link) { return 0; }
FM_PENDING uint16_t FormOLE_fieldPasteSpecial(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t FormOLE_fieldUpdateLink(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t FormOLE_fieldDoVerb(FORMOBJ *field) { return 0; }
FM_PENDING uint16_t FormOLE_fieldScroll(FORMOBJ *field, uint16_t action) { return 0; }
FM_PENDING void FormOLE_focusToInPlace(FORMMGR *document, uintptr_t window) {}
// Does not mirror FormOLE_setStorage: that placeholder drops the pointer it is given, so null
// comes back here even right after a set.
FM_PENDING void *FormOLE_getStorage(FORMOBJ *ole) { return nullptr; }
FM_PENDING uint16_t FormOLE_insertObject(FORMMGR *document, uint16_t link) { return 0; }
FM_PENDING int FormOLE_markEditing(FORMOBJ *field, uint16_t on, uint16_t repaint) { return 0; }
FM_PENDING uint16_t FormOLE_pasteSpecial(FORMMGR *document) { return 0; }
FM_PENDING int FormOLE_realizePalette(FORMOBJ *object) { return 0; }
// The memory handle is not stored, locked or freed; ownership stays where it was before the call.
FM_PENDING uint16_t FormOLE_saveClipboardData(FORMOBJ *ole, uint16_t format, uintptr_t memory) { return 0; }
FM_PENDING void FormOLE_setStorage(FORMOBJ *ole, void *storage) {}
FM_PENDING uint16_t FormOLE_verbCommand(FORMMGR *document, uint16_t command) { return 0; }
FM_PENDING int OLE2ISINPLACECTN(FORMMGR *document) { return 0; }
// The three read placeholders leave both value and flags as the caller set them. A variable that
// held null before the call still holds null after it, together with an answer of 0, so the answer
// alone cannot tell whether a value arrived.
FM_PENDING uint16_t FBREADBITMAPBLOB(uint32_t cursor, void *record, uint16_t field, uint16_t subtype,
                                     void **value, uint16_t *flags, uint16_t readOnly) {
  return 0;
}
FM_PENDING uint16_t FBREADOLE2OBJBLOB(uint32_t cursor, void *record, uint16_t field, uint16_t subtype,
                                      void **value, uint16_t *flags, uint16_t readOnly) {
  return 0;
}
FM_PENDING uint16_t FBREADBINARYBLOB(uint32_t cursor, void *record, uint16_t field, uint16_t subtype,
                                     void **value, uint16_t *flags, uint16_t readOnly, TABLELINK *link) {
  return 0;
}
// The write side takes the object pointer itself, not a pointer to it as the read side does.
// Nothing reaches the record, and the object is not released.
FM_PENDING uint16_t FBWRITEBITMAPBLOB(uint32_t cursor, void *record, uint16_t field, uint16_t subtype,
                                      void *bitmap) {
  return 0;
}
FM_PENDING uint16_t FBWRITEOLE2OBJBLOB(uint32_t cursor, void *record, uint16_t field, uint16_t subtype,
                                       void *ole) {
  return 0;
}
// As in FBREADBINARYBLOB, the binary form takes a trailing table link that the bitmap and OLE
// forms lack, so the three cannot share one function pointer type.
FM_PENDING uint16_t FBWRITEBINARYBLOB(uint32_t cursor, void *record, uint16_t field, uint16_t subtype,
                                      void *value, TABLELINK *link) {
  return 0;
}
// The lookups of this group that return an object answer null for any input, so their callers must
// test the result before using it.
FM_PENDING FORMOBJ *FRactiveRecordCopy(FORMOBJ *region) { return nullptr; }
FM_PENDING uint16_t FRdeleteRecord(TABLELINK *link) { return 0; }
FM_PENDING FORMOBJ *FRfindRecord(FORMOBJ *object) { return nullptr; }
FM_PENDING uint16_t FRinsertRecord(TABLELINK *link) { return 0; }
FM_PENDING FORMOBJ *FRobjectInRow(FORMOBJ *object, int16_t row) { return nullptr; }
FM_PENDING uint16_t FRpostRecord(TABLELINK *link, uint16_t flags) { return 0; }
FM_PENDING FORMOBJ *FRrecordOfCurrentRow(FORMOBJ *record) { return nullptr; }
FM_PENDING uint16_t FRresynchRecord(FORMOBJ *record, TABLELINK *link) { return 0; }
FM_PENDING void MRsyncCurrentRecord(FORMOBJ *multirecord) {}
FM_PENDING int TFcolumnAtX(FORMOBJ *tableFrame, int32_t x, RS2RECT *out) { return 0; }
// The output rectangle comes before the input one. With this body it keeps its old contents, just
// as out does in TFcolumnAtX.
FM_PENDING int TFcolumnsInRect(FORMOBJ *tableFrame, RS2RECT *out, const RS2RECT *in) { return 0; }
FM_PENDING void TFinvalidateCurrentRow(FORMOBJ *tableFrame) {}
// Both array parameters are plain pointers in C++, so the length 2 is a convention between caller
// and callee that the compiler does not enforce.
FM_PENDING void TFlayoutColumns(FORMOBJ *tableFrame, const int32_t point[2], const int32_t growth[2],
                                uint16_t one) {}
FM_PENDING void TFsyncCurrentRow(FORMOBJ *tableFrame) {}
FM_PENDING uint16_t JOVCREATEMULTIRECREGION(FORMMGR *document, TABLELINK *link) { return 0; }
FM_PENDING uint16_t RMMODECHANGE(FORMMGR *report, uint16_t mode, uint16_t flag) { return 0; }
FM_PENDING void RMfreePageTable(FORMMGR *output) {}
FM_PENDING void RMgotoPage(FORMMGR *view, uint16_t page, uint16_t relative) {}
FM_PENDING void *RMrecordBandSortList(FORMOBJ *section) { return nullptr; }
FM_PENDING uint16_t TOGGLEBANDLABLES(FORMMGR *report) { return 0; }
// From here to FMsetTableRefresh the names also have rows in owed_services.h, which give a second
// weak definition of each. The linker keeps one of the two, and the answers agree at present (0,
// null or nothing), so a changed answer has to be changed in both places.
FM_PENDING uint16_t FMPRINT(FORMMGR *form) { return 0; }
FM_PENDING uint16_t CHECKFORCANCEL(FORMMGR *output) { return 0; }
FM_PENDING uint16_t PRINTERROR(FORMMGR *output, uintptr_t window, uint16_t one, uint16_t stringId) {
  return 0;
}
FM_PENDING void FOdesignModeStatus(FORMMGR *document) {}
FM_PENDING void FMDIRTYDESIGN(FORMMGR *document) {}
FM_PENDING void FMrecomputeWindowStyle(FORMMGR *document) {}
FM_PENDING TABLELINK *FMactiveTable(FORMMGR *document) { return nullptr; }
FM_PENDING const char *FMmasterTableName(FORMMGR *document) { return nullptr; }
FM_PENDING uint16_t FMtableDisplayFlags(TABLELINK *link) { return 0; }
FM_PENDING uint16_t FMtableOptionByte(TABLELINK *link) { return 0; }
FM_PENDING uint16_t FMsetTableRefresh(TABLELINK *link, uint16_t on) { return 0; }

// Every layout mode is open while no table tells otherwise.
FM_PENDING uint16_t RMtreeOpenModes(TABLELINK *) { return 0x1F0; }

// ---- table links as the binding checks see them (fmobject.h) ----------------------
// Without the table-link layer no link resolves and none relates to another.
