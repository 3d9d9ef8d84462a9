// fieldservices.h - what the Field calls of the services around it that
// other parts of the engine build: the value, editing, display-type,
// calculation, label and rebinding services of the Field, the in-place
// editors of data mode, summaries, filters, the crosstab and the record
// regions, and the FastText objects of report output.
//
// Each entry is declared with the arguments, result and effect the Field
// relies on. The code that implements a service defines it; until then
// field_pending.cpp carries a placeholder (a weak definition) that does
// nothing and answers "nothing done": 0, null, or the code named below.
#pragma once

#include "fmapi.h"
#include "fieldref.h"
#include "fmfilter.h"
#include "fmplace.h"
#include "formfield.h"
#include "formobj.h"
#include "tablelink.h"

#include <cstdint>

extern "C" {
// ---- values (placeholders: blank value, nothing converted) -----------------------------
// The field's value for the current record (data mode) into out; design
// mode and placeholders give a blank text value.
uint16_t FFgetValue(FORMOBJ *field, FIELDVALUE *out);
// The value as display text into out (size bytes); 0 or an error.
uint16_t FFgetValueText(FORMOBJ *field, char *out, int size);
// Sets the value property (88, 65, 188) of the field; 0 or an error.
uint16_t FFsetValueProperty(FORMOBJ *field, FIELDVALUE *value);
// The value type of the field's binding (engine type; 8 text for unbound).
uint16_t FFvalueTypeOfBinding(FORMOBJ *field, uint16_t flag);
// Makes the five format ids suit the binding.
void FFvalidateFormatId(FORMOBJ *field);
// Marks the format ids as used in the document's format table (save) and
// maps stored ids to current ones (load).
void FFmarkFormats(FORMOBJ *field);
void FFmapFormats(FORMOBJ *field);
// Nonzero when the display-format family of property id applies to the field.
int FFformatPropertyApplies(FORMOBJ *field, uint16_t id, uint16_t format);
// Converts a value to text (type 8); 0 or an error (placeholder: text
// values only, anything else 0x8102).
uint16_t FFconvertToText(const FIELDVALUE *value, char *out, int size);
void FFnotifyValueChanged(FORMOBJ *field, uint16_t flag);
void FFraiseValueChanged(FORMOBJ *field, uint16_t flag);
uint16_t FFadaptUnboundEditor(FORMOBJ *field, FIELDVALUE *value);
void *FFvalueObject(FORMOBJ *field);
int FFisEditing(FORMOBJ *field);
uint16_t FFselectListValue(FORMOBJ *field, const FIELDVALUE *value);
uint16_t FFcheckButtonsFor(FORMOBJ *field, const FIELDVALUE *value);
uint16_t FFcheckButtons(FORMOBJ *field, uint16_t flag);
void FFrefreshDisplay(FORMOBJ *field);
// Display types, labels, layout, rebinding.
uint16_t FFsetDisplayType(FORMOBJ *field, uint16_t type, uint16_t fromProperty266);
void FFrelayout(FORMOBJ *field, uint16_t flag);
// Rebinds the field to a new binding (the caller's record is copied); 0 or an error.
uint16_t FFrebind(FORMOBJ *field, const FIELDREF *binding);
// Calculations.
void FFfreeCalc(FORMOBJ *field, uint16_t dropCode);
// Gives the field its expression (ffcalc.h): 1 accepted, 0 refused.
FMAPI uint16_t SETUPCALCEDITFIELD(FORMOBJ *field, const char *expression);
uint16_t FFcalcNotify(FORMOBJ *field, NOTIFYPACKET *packet);
uint32_t FFcalcUsesLink(FORMOBJ *field, TABLELINK *link);
uint16_t FFcalcEvaluate(FORMOBJ *field, uint16_t flag);
int FFdependsOnClock(FORMOBJ *field);
int FFbindingNeedsRecord(FORMOBJ *field);
int16_t FFrowOfField(FORMOBJ *field);
// The operands of a calculation as the notifications see them.
uint32_t FFcalcNextOperand(FORMOBJ *field, NOTIFYPACKET *packet);
uint32_t FFcalcCheckBinding(FORMOBJ *field, uint16_t check, uint16_t one);
// 0, or nonzero when an operand's link is gone (the calculation is dropped).
uint16_t FFcalcResolveLinks(FORMOBJ *field, TABLELINK *root);
uint32_t FFcalcRemapLinks(FORMOBJ *field, TABLELINK *model);
uint32_t FFvisitOperandLinks(FORMOBJ *field, NOTIFYPACKET *packet);
void FFcalcSetOperandField(FORMOBJ *field, NOTIFYPACKET *packet);
void FFcalcFirstFieldOperand(FORMOBJ *field, TABLELINK **link, uint16_t *fieldNumber, int16_t *row);
void FFcalcSetupSummaries(FORMOBJ *field);
// Labels: a labeled field in a table-frame row renames its column heading.
void TFrenameColumnHeading(FORMOBJ *field);
// Editing (data mode). FFCANEDIT: 1 when the field may be edited now (open
// non-zero opens its editor), else the first refusal, reported.
FMAPI uint16_t FFCANEDIT(FORMOBJ *field, uint16_t open);
FMAPI uint16_t JOVOPENEDIT(FORMOBJ *field, FORMOBJ *editRegion, uint16_t memo);
FMAPI void JOVCLOSEEDIT(FORMOBJ *field);
uint16_t JOVopenGraphicEdit(FORMOBJ *field, FORMOBJ *editRegion, uint16_t one);
void JOVcloseGraphicEdit(FORMOBJ *field);
uint16_t JOVopenOleEdit(FORMOBJ *field, FORMOBJ *editRegion, uint16_t one);
void JOVcloseOleEdit(FORMOBJ *field);
FMAPI void JOVDRAWTEXT(FORMOBJ *object, uintptr_t dc, const char *text, const int32_t deviceRect[4]);
FMAPI void JOVDRAWMEMO(FORMOBJ *field, FORMOBJ *region, uintptr_t dc, const RS2RECT *rect);
void JOVshowGraphicValue(FORMOBJ *field, FORMOBJ *region, uint16_t one);
void JOVhideGraphicValue(FORMOBJ *field);
void JOVshowOleValue(FORMOBJ *field, FORMOBJ *region, uint16_t one);
void JOVhideOleValue(FORMOBJ *field);
// Summaries, filters, links.
uint16_t FMsumUnregisterField(FORMOBJ *field, TABLELINK *model);
uint16_t FMsumRegisterField(FORMOBJ *field, FIELDREF *binding, FORMOBJ *record);
// FLGETFILTERSTRUCT and FLSETFLDFILTEREXPR: fmfilter.h.
FMAPI uint16_t FMFIELDFILTERDIALOG(FORMMGR *document, TABLELINK *link, uint16_t field, uintptr_t window,
                                   uint16_t zero);
int32_t FMNUMBERRECORDSOFLINK(TABLELINK *link);
TABLELINK *FMfindLinkLike(TABLELINK *tree, TABLELINK *link);
// Asks a running form's window for a deferred repaint.
void FDMrequestRepaint(FORMMGR *document);
// Nonzero when the List's drop-down is open.
int LSisDroppedDown(FORMOBJ *list);
// Crosstab and record regions.
int CTfieldDropTest(FORMOBJ *crosstab, FORMOBJ *field, uint16_t context, uint16_t flag);
// FastText (report output): text, font, fit, memo.
uint16_t FTsetText(FORMOBJ *fastText, const char *text);
void FTfitSize(FORMOBJ *fastText, int32_t height);
uint16_t FTopenMemoBlob(FORMOBJ *field, FIELDVALUE *value);
uint16_t FTloadMemoText(FORMOBJ *fastText, char **text);
void FTcloseMemoBlob(FIELDVALUE *value);
}
