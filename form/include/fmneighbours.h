// fmneighbours.h - what the document framework calls of its neighbours:
// the field and control objects (fields, lists, buttons, bitmaps, OLE
// objects, BLOB values) and the record regions, reports and printing, and
// the other framework and data-mode services the document class uses.
//
// Each entry is declared with the arguments, result and effect its callers
// rely on. The code that implements a service defines it; until then its
// row in the table of owed services (module/owed_services.h) says what it
// answers (0, null, or 0x8102 where an error is expected), so a document
// can already be created, saved, loaded and destroyed.
#pragma once

#include "fmapi.h"
#include "fmdesign.h"
#include "fmevents.h"
#include "fmprint.h"
#include "fmrecactions.h"
#include "fmreport.h"
#include "fmsheets.h"
#include "formobj.h"
#include "rs2.h"

#include <rs2value.h>

#include <cstdint>

struct FIELDREF;     // 55-byte reference from an object to data
struct SUMMARYENTRY; // shared engine aggregate
struct VTFIELD;      // field list of one table link in a virtual tuple
struct STYLESHEET;   // style sheet of prototype objects
struct NOTIFYPACKET; // request packet of FO_notify

extern "C" {

// ---- field services ------------------------------------------------------------
uint16_t FFbindingType(const FIELDREF *binding, uint16_t *type, uint16_t *subtype);
// FFCANEDIT: fieldservices.h.
uint16_t FFcalcSummaryStart(FORMOBJ *field, SUMMARYENTRY *entry, void *value, uint16_t op);
uint16_t FFcalcValueForSummary(FORMOBJ *field, void *out, uint16_t operand);
FORMOBJ *FFcreateLabel(FORMOBJ *field);
void FFeditModeAction(FORMOBJ *field, uint16_t on);
FORMOBJ *FFfindActiveField(FORMMGR *document);
FORMOBJ *FFfindEditRegion(FORMOBJ *field);
uint16_t FFgetFormatId(FORMOBJ *field);
uint16_t FFgetValueAs(FORMOBJ *field, void *value, uint16_t type);
int FFmustCloseEdit(FORMOBJ *field);
// Marks the value object of a field (a picture, an OLE object) as the one
// being edited (on 1) or not, inverting its rectangle on screen with draw.
int FFmarkValueEditing(FORMOBJ *field, uint16_t on, uint16_t draw);
uint16_t FFnameFromBinding(FORMOBJ *field); // 1 when named (fflabel.h)
uint16_t FFopenEditor(FORMOBJ *field);      // 1 when the field has or got an editor (fmeditor.h)
uint16_t FFpasteTextFile(FORMOBJ *field, void *stream, uint16_t format, void *ld, uint16_t *out);
uint16_t FFrefreshValueState(FORMOBJ *field, uint16_t full);
void FFrestoreEditState(FORMOBJ *field, void *buffer);
int FFsaveEditState(FORMOBJ *field, void *state, uint16_t flag); // state: a FIELDEDITSTATE (fmeditor.h)
void FFsetEditingFlag(FORMOBJ *field, uint16_t on);
int FFsummaryAllowed(uint16_t fieldType, uint16_t op);
void FFswitchEditState(FORMOBJ *field, uint16_t state, uint16_t force);
void FFupdateFocusLook(FORMOBJ *field);
void FFupdateReadOnly(FORMOBJ *field, uint16_t flag);
void LSnotifySelection(FORMOBJ *list, uint16_t flag);

// ---- bitmap value services ---------------------------------------------------------
uint16_t BMcopyToFileDialog(FORMMGR *document, FORMOBJ *object, uint16_t cut);
uint16_t BMpasteFromFile(FORMMGR *document, FORMOBJ *object);
uint16_t BMfieldClear(FORMOBJ *field);
uint16_t BMfieldCopy(FORMOBJ *field);
uint16_t BMfieldCut(FORMOBJ *field);
uint16_t BMfieldPaste(FORMOBJ *field);
uint16_t BMfieldCopyToFile(FORMOBJ *field, uint16_t clear);
uint16_t BMfieldPasteFromFile(FORMOBJ *field);
uint16_t BMfieldScroll(FORMOBJ *field, uint16_t action);
int BMmarkEditing(FORMOBJ *field, uint16_t on, uint16_t repaint);
int BMrealizePalette(FORMOBJ *object);
uint16_t BMsetFromValue(FORMOBJ *bitmap, void *value);

// ---- OLE services -------------------------------------------------------------------
int FormOLE_createContainer(FORMMGR *document);
void FormOLE_destroyContainer(void *container);
void FormOLE_addVerbMenu(FORMMGR *document, uintptr_t menu);
uint16_t FormOLE_copy(FORMOBJ *ole);
void FormOLE_deactivate(FORMMGR *document);
void FormOLE_editLinks(FORMMGR *document);
uint16_t FormOLE_fieldClear(FORMOBJ *field);
uint16_t FormOLE_fieldCopy(FORMOBJ *field);
uint16_t FormOLE_fieldCut(FORMOBJ *field);
uint16_t FormOLE_fieldInsertObject(FORMOBJ *field, uint16_t link);
uint16_t FormOLE_fieldPasteSpecial(FORMOBJ *field);
uint16_t FormOLE_fieldUpdateLink(FORMOBJ *field);
uint16_t FormOLE_fieldDoVerb(FORMOBJ *field);
uint16_t FormOLE_fieldScroll(FORMOBJ *field, uint16_t action);
void FormOLE_focusToInPlace(FORMMGR *document, uintptr_t window);
void *FormOLE_getStorage(FORMOBJ *ole);
uint16_t FormOLE_insertObject(FORMMGR *document, uint16_t link);
int FormOLE_markEditing(FORMOBJ *field, uint16_t on, uint16_t repaint);
uint16_t FormOLE_pasteSpecial(FORMMGR *document);
int FormOLE_realizePalette(FORMOBJ *object);
uint16_t FormOLE_saveClipboardData(FORMOBJ *ole, uint16_t format, uintptr_t memory);
void FormOLE_setStorage(FORMOBJ *ole, void *storage);
uint16_t FormOLE_verbCommand(FORMMGR *document, uint16_t command);
FMAPI int OLE2ISINPLACECTN(FORMMGR *document);
// The host's activation of a document's container (its WMACTIVATE).
FMAPI uint16_t OLE2ACTIVATECTN(void *container, uint16_t flag);

// ---- BLOB values of table fields --------------------------------------------------------
uint16_t FPGETMEMOBLOB(TABLELINK *link, uint16_t field, void *record, uint16_t subtype, void **value,
                       uint16_t *flags, uint16_t readOnly);
uint16_t FPGETMEMOTUPLE(TABLELINK *link, uint16_t field, void *record, void *out);
uint16_t FPPUTMEMOBLOB(TABLELINK *link, uint16_t field, void *record, uint16_t subtype, void *text);
// The engine cursor is the link's (ENGCUR, passed untyped).
uint16_t FPMEMOSEARCH(TABLELINK *link, uint16_t field, void *record, uint16_t subtype, uint16_t readOnly,
                      const char *pattern, uint16_t *result);
uint16_t FBREADBITMAPBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void **value,
                          uint16_t *flags, uint16_t readOnly);
uint16_t FBREADOLE2OBJBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void **value,
                           uint16_t *flags, uint16_t readOnly);
uint16_t FBREADBINARYBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void **value,
                          uint16_t *flags, uint16_t readOnly, TABLELINK *link);
uint16_t FBWRITEBITMAPBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void *bitmap);
uint16_t FBWRITEOLE2OBJBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void *ole);
uint16_t FBWRITEBINARYBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void *value,
                           TABLELINK *link);

// ---- record regions -------------------------------------------------------------------------
FORMOBJ *FRactiveRecordCopy(FORMOBJ *region);
uint16_t FRdeleteRecord(TABLELINK *link);
FORMOBJ *FRfindRecord(FORMOBJ *object);
// 1 when the object lies in a Record (exported for the host and the language), else 0.
FMAPI uint16_t FRHASRECORDCONTAINER(FORMOBJ *object);
FORMOBJ *FRfindRecordContainer(FORMOBJ *object);
uint16_t FRinsertRecord(TABLELINK *link);
FORMOBJ *FRobjectInRow(FORMOBJ *object, int16_t row);
uint16_t FRpostRecord(TABLELINK *link, uint16_t flags);
FORMOBJ *FRrecordOfCurrentRow(FORMOBJ *record);
// The Record a copy of a repeated Record was made from (itself when it is none).
FORMOBJ *FRrecordOrigin(FORMOBJ *record);
uint16_t FRresynchRecord(FORMOBJ *record, TABLELINK *link);
uint16_t MRlayoutCopies(FORMOBJ *multirecord, uint16_t zero);
void MRsyncCurrentRecord(FORMOBJ *multirecord);
// The TableFrame services (TF*): form/regions/fmtableframe.h.
// JOVCREATEMULTIRECREGION and the Multirecord services (MR*): form/regions/fmmultirecord.h.

// ---- reports and printing ----------------------------------------------------------------------
// RMDESIGNMODE, RMcheckObjectsFitPage, RMrecordBandSortList, RMtreeOpenModes,
// TOGGLEBANDLABLES: fmreport.h.
FMAPI uint16_t RMMODECHANGE(FORMMGR *report, uint16_t mode, uint16_t flag);
void RMfreePageTable(FORMMGR *output);
// Moves the preview: relative to the page shown (0 next, -2 previous), or to a page index (-1 the last).
FMAPI uint16_t RMgotoPage(FORMMGR *view, int32_t page, uint16_t relative);
// FMPRINT, FMNODLGPRINTFORM, CHECKFORCANCEL, PRINTERROR, RMprogressDialog: fmprint.h.

// ---- framework and data-mode services used by the document class ----------------------------------
// Language events and focus movement (FMCALLMETHOD, JOVMOVETO ...): fmevents.h.
// JOVDESTROYDISPLAY: fmwindow.h.
// FDMRECORDLOCKED and the other record queries: fmrecactions.h.
// FDMDOACTION (a built-in action for an object in data mode): fmdatamode.h.
void FDMstatusLineThrottled(FORMMGR *document, uint16_t force);
void FDMkeyHeld(FORMMGR *document, uint16_t key);
void FDMkeyReleased(FORMMGR *document, uint16_t key);
void FOdesignModeStatus(FORMMGR *document);
FMAPI void FMDIRTYDESIGN(FORMMGR *document);
FMAPI void FMSETCHANGED(FORMMGR *document, uint16_t changed);
void FMupdateExtent(FORMMGR *document);
void FMarrangePages(FORMMGR *document);
void FMclearSelection(FORMMGR *document);
int FMgroupInfo(FORMMGR *document);
uint16_t FMgroupSelection(FORMMGR *document, uint16_t group);
uint32_t FMsendToFrame(FORMMGR *document, unsigned message, uintptr_t wParam, intptr_t lParam);
void FMsetupGrid(FORMMGR *document);
// FMCUTCOPYPASTE (may the clipboard operation run): fmclipboard.h.
void FMrecomputeWindowStyle(FORMMGR *document);
// FMGETLOADVERSION: formfile.h. FMZOOM: fmwindow.h. JOVNEWVTF: fmlayout.h.
// AFTERCLONE (re-links a fresh copy): fmclipboard.h.
// Data model (table links).
void FMfreeDataModel(FORMMGR *document);
// FMNUMBERTABLELINKS and FMCLONETABLELINK: tablelink.h.
uint16_t FMsaveDataModel(FORMMGR *document, void *stream);
uint16_t FMloadDataModelRecord(FORMMGR *document, void *stream, uint16_t tag, const uint8_t *data,
                               uint32_t size, uint16_t version);
// Record numbers, counts and states of a link: fmrecord.h.
TABLELINK *FMactiveTable(FORMMGR *document);
const char *FMmasterTableName(FORMMGR *document);
uint16_t FMtableDisplayFlags(TABLELINK *link);
uint16_t FMtableFlags(TABLELINK *link);
void FMsetTableFlags(TABLELINK *link, uint16_t flags);
uint16_t FMtableOptionByte(TABLELINK *link);
uint16_t FMsetTableRefresh(TABLELINK *link, uint16_t on);
// Style sheets: fmsheets.h.
// The language executor.
void *ExeCreateCodeContext(void *document);
void ExeFreeCodeContext(void *context);
void ExeSyncState(void *document);
void ExeStopDocumentCode(void *document);
void ExeReleaseDocument(void *document);
void ExeFreeCodeHandle(void *handle);
// SRCHEND (frees a search context): fmsearch.h.
// The host frame services (Rs2FrameSyncDocument, Rs2FrameRelayout,
// Rs2NotifyHostFlag, Rs2GetScreenDimensions) are the object system's (rs2.h).

} // extern "C"
