// ffvalue.h - the values of Fields: the typed value record (VALUEREC, the
// object system's, rs2value.h; FIELDVALUE is the Field's name for it), the
// services that read a field's value and convert it, tell its value type
// and display format, take a new value into the field; the display types
// with their lists and buttons of choices and the fill of a list of choices
// from a table; the typed-value entries of the record layer; the binding
// changes of a field.
//
// All of it runs on the document window's thread and keeps no state of its
// own beyond the Field record and its binding.
//
// Results are 16-bit codes: 0, an FMERR code (fmerrors.h, fmrecord.h, the
// constants below), a runtime code (srv.h: SRVERR_NOMEM, the parse codes
// of a conversion), RS2ERR_NOCONVERT, or an engine code passed on.
#pragma once

#include "fmapi.h"
#include "fieldref.h"
#include "fmerrors.h"
#include "fmflags.h"
#include "fieldservices.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "formfield.h"
#include "formobj.h"
#include "tablelink.h"

#include <rs2value.h>

#include <cstdint>
#include <vector>

// ---- result codes and limits ----------------------------------------------------------------
enum : uint16_t {
  FF_LIST_MAXITEMS = 2500, // entries of a list of choices filled from a table
  FF_VALUETEXT_MAX = 256,  // text buffer of FFgetValueText, zero included
};

// ---- display types ----------------------------------------------------------------------------
// FDT_* (formfield.h) are the stored and effective display types; their
// names (types 0 to 5) are string resources:
enum : uint16_t {
  FF_STR_DT_PLAIN = 5500,    // "Unbeschriftet"
  FF_STR_DT_DROPDOWN = 5501, // "Dropdown Editierfeld..."
  FF_STR_DT_LIST = 5502,     // "Liste..."
  FF_STR_DT_RADIO = 5503,    // "Schaltfelder..."
  FF_STR_DT_CHECKBOX = 5504, // "Auswahlfeld..."
  FF_STR_DT_LABELED = 5505,  // "Beschriftet"
};
// Behaviour flag (head) of the children a Field generates (List, Buttons,
// captions), and the button kinds it makes.
enum : uint16_t {
  BF_GENERATEDCHILD = FOF_UNGROUPABLE,
  FF_BUTTON_RADIO = 1,
  FF_BUTTON_CHECKBOX = 2,
  FF_BUTTON_WIDTH = 1440, // twips of a generated button
  FF_BUTTON_HEIGHT = 360,
  FF_BUTTON_STEP = 100, // twips between generated radio buttons, and above the first
};

// Document run flag: some field depends on the clock (repainted on the
// clock tick).
enum : uint16_t { FF_RF_DEPENDSONCLOCK = 0x8000 };

// Notification of a value change that put nothing into a table (FMNOTIFY;
// puts send NP_FIELDPUT or NP_INDEXFIELDPUT, fmrecord.h).
enum : uint8_t { NP_VALUECHANGED = 39 };

extern "C" {
// ---- reading values ----------------------------------------------------------------------------
// The field's value into out (always filled: blank on failure, with empty
// text or graphic data where the type has data). Design mode reads the
// binding's display text. 0 or the read's code.
uint16_t FFgetValue(FORMOBJ *field, FIELDVALUE *out);
// The value converted to type (VALUEREC *); blank and the conversion's code
// on a conversion error; unconverted when it already has the type.
uint16_t FFgetValueAs(FORMOBJ *field, void *value, uint16_t type);
// The value as text into out (size bytes, FF_VALUETEXT_MAX expected): ""
// when blank or on an error. 0 or the code.
uint16_t FFgetValueText(FORMOBJ *field, char *out, int size);
// The text the field shows for its value: FFgetValueText's, except that a
// calculated field whose last evaluation failed (a division by zero, an
// operand's error) shows the error text IDS_CALCERROR instead of a blank
// that could not be told from a blank value.
uint16_t FFshownValueText(FORMOBJ *field, char *out, int size);
// The value type a read fills in: RS2VT_TEXT when run is 0; the kept
// value's type for unbound and calculated fields; else the value type of
// the bound engine field.
uint16_t FFvalueTypeOfBinding(FORMOBJ *field, uint16_t run);
// Engine type and subtype of a binding (a summary's result type for a
// summary; the binding's value-type word for kinds other than table field).
uint16_t FFbindingType(const FIELDREF *binding, uint16_t *type, uint16_t *subtype);
// A value as display text in its own formats (FIELDVALUE's text form).
uint16_t FFconvertToText(const FIELDVALUE *value, char *out, int size);

// ---- display formats ------------------------------------------------------------------------------
// The display-format id for the field's current type, 0 when it has none.
uint16_t FFgetFormatId(FORMOBJ *field);
// The five format ids a value read from the field carries: the field's,
// except that a money value whose number slot holds the user's number
// format (the one every new field starts with) shows the user's money
// format, with its currency and two places.
void FFdisplayFormats(const FORMFIELD *field, uint16_t out[5]);
// Makes the field's five format ids suit its binding.
void FFvalidateFormatId(FORMOBJ *field);
// Nonzero when the format id suits the binding's type.
int FFformatSuitsBinding(const FIELDREF *binding, uint16_t format);
// 1 when the display-format property id (85, 86, 87, 142, 143) applies.
int FFformatPropertyApplies(FORMOBJ *field, uint16_t id, uint16_t format);
// Before saving: the ids are marked in the format table; after loading:
// mapped to current ids, an unsuitable one becoming 0.
void FFmarkFormats(FORMOBJ *field);
void FFmapFormats(FORMOBJ *field);
// 1 for table and calculated bindings and special fields 3 and 4.
int FFbindingNeedsRecord(FORMOBJ *field);

// ---- taking values in --------------------------------------------------------------------------------
// The one path by which a new value enters a field: edit check, picture,
// conversion to the field's type, put, repaint. Errors are reported
// (FMERROR) and returned; the field keeps its old value.
uint16_t FFcommitValue(FORMOBJ *field, FIELDVALUE *value);
// Setting the value property (88, 65, 188): through language event 23
// unless already inside it.
uint16_t FFsetValueProperty(FORMOBJ *field, FIELDVALUE *value);
// Puts engine-form data (null or RS2VF_BLANK: blank) into the bound field
// of the field's row, in an error frame of the document.
uint16_t FFputRecordValue(FORMOBJ *field, const void *data, uint16_t flags);
// Document notification of a changed value (put 1: 21 or 42; 0: 39).
void FFnotifyValueChanged(FORMOBJ *field, uint16_t put);
// Language event 26, unless already inside it.
void FFraiseValueChanged(FORMOBJ *field, uint16_t word);
// Pushes the current value into out-of-date display children.
void FFrefreshDisplay(FORMOBJ *field);
// Row of the link's visible window the field shows.
int16_t FFrowOfField(FORMOBJ *field);

// ---- display types and choices -------------------------------------------------------------------------
// Changes the display type (children made, converted or removed; the
// choices carried over). 0, SRVERR_NOMEM when a label cannot be made.
uint16_t FFsetDisplayType(FORMOBJ *field, uint16_t type, uint16_t fromProperty266);
// The choices of the current display type into out (deep copies; out is
// overwritten). FMERR_NOTHING for a list field without its List.
uint16_t FFcollectDisplayValues(FORMOBJ *field, VALUELIST *out);
// Builds the children of the field's type from the choices; consumes both
// lists. 0.
uint16_t FFsetDisplayValues(FORMOBJ *field, VALUELIST *old, VALUELIST *next, uint16_t previousType);
// Switches the generated buttons on exactly when they hold the value.
uint16_t FFcheckButtons(FORMOBJ *field, uint16_t repaint);
uint16_t FFcheckButtonsFor(FORMOBJ *field, const FIELDVALUE *value);
// The first generated button holding the value (its off-value when off).
FORMOBJ *FFfindButton(FORMOBJ *field, const FIELDVALUE *value, uint16_t off);
// The List child of list-style fields (field_lists.cpp). Each takes the
// list it is given over. FFcreateListChild makes the List (a copy of the
// prototype's List, else a new one) inside the field; FFbuildListChild
// gives an existing or new List the items, clears its selection and fits
// it to the field. FFcollectListValues copies the items (SRVERR_FAILED
// without a List); FFsetListDisplayValues builds the List of types 1 and 2
// (switching an existing one between its forms) and answers 1, or 0 for
// another type.
FORMOBJ *FFcreateListChild(FORMOBJ *field, VALUELIST *items);
void FFbuildListChild(FORMOBJ *field, VALUELIST *items);
uint16_t FFcollectListValues(FORMOBJ *field, VALUELIST *out);
int FFsetListDisplayValues(FORMOBJ *field, VALUELIST *old, VALUELIST *next, uint16_t previousType);
// Destroys the field's generated children (label, list, buttons) and clears child.
void FFremoveGeneratedChildren(FORMOBJ *field);
// The Buttons of display types 3 and 4 (form/shapes/button_field.cpp):
// radio buttons for the choices of next (old: the choices before), the
// check box of a two-value list (off-value, on-value), a generated Button
// of the kind (1 when made now), a caption from the on-value, the choices
// the Buttons hold, and the write of their value when the focus leaves.
void FFbuildRadioButtons(FORMOBJ *field, VALUELIST *old, VALUELIST *next, uint16_t previousType);
void FFbuildCheckBox(FORMOBJ *field, VALUELIST *values, uint16_t previousType);
uint16_t FFgetButtonChild(FORMOBJ *field, FORMOBJ **out, uint16_t kind);
void FFsetButtonCaption(FORMOBJ *button);
uint16_t FFcollectButtonValues(FORMOBJ *field, VALUELIST *out);
uint16_t FFcommitButtons(FORMOBJ *field);
// Selects the List item equal to the value: 1 when one matched.
uint16_t FFselectListValue(FORMOBJ *field, const FIELDVALUE *value);
uint16_t FFsyncListSelection(FORMOBJ *field);
// Fills out with field n of every record of the link's table, as text in
// the format id. No open cursor: FMERR_TABLESNOTOPENED; a table of more
// than FF_LIST_MAXITEMS records gives an empty list and FMERR_LISTTOOLONG
// (reported); an unknown record count (-1) fills as far as the table goes,
// within the limit; the end of the table ends the fill. Any other
// error frees out and is returned. The clone cursor is always deleted.
uint16_t FFvalueListFromTable(TABLELINK *link, uint16_t n, VALUELIST *out, uint16_t format);

// ---- typed values of table links (record layer) ----------------------------------------------------------
// Field n of the current record as a typed value (value is initialised
// first): FMERR_NOTHING when the field type has no value type.
FMAPI uint16_t FMFIELDGETVALUEPROP(TABLELINK *link, uint16_t n, VALUEREC *value);
// The same from a given record buffer, without moving the document's row;
// FMERR_NOTHING (value marked blank and error) without a document.
FMAPI uint16_t FMRECBUFGETVALUEPROPRPONLY(TABLELINK *link, void *record, uint16_t n, VALUEREC *value);
// Puts a typed value (converted to the field's type first when needed; any
// of RS2VF_BLANKMASK: blank) through FMFIELDPUT. FMERR_BADVALUETYPE when the
// field type has no value type; a conversion's code unchanged.
FMAPI uint16_t FMFIELDPUTVALUEPROP(TABLELINK *link, uint16_t n, const VALUEREC *value);
// Converts as FMFIELDPUTVALUEPROP and puts into any record buffer with
// SrvFieldPut, without locking or checks; FMERR_NOTHING without a value type.
uint16_t FMputTextValue(TABLELINK *link, void *record, uint16_t n, const VALUEREC *value);
// The picture and the table's checks of a typed value for field n.
FMAPI uint16_t FMFIELDVALIDVALUEPROP(TABLELINK *link, uint16_t n, const VALUEREC *value);
// Puts into field n the value it has in the record before the current one.
uint16_t FMdittoFieldValue(FORMOBJ *field, TABLELINK *link, uint16_t n);
}

// The record form of a value of field n's value type, for FMFIELDPUT: a
// BCD field's 34 bytes, a byte field's exact length (in buffer), else the
// value's own data; null for a value that puts a blank. *error: 0 or the
// engine's code.
const void *FMrecordFormOfValue(TABLELINK *link, uint16_t n, const VALUEREC *value,
                                std::vector<uint8_t> &buffer, uint16_t *error);
// The value converted to field n's value type into out (a copy when it has
// it already), with the display format given (0: the value's own): 0,
// noType when the field has no value type, or the conversion's code.
uint16_t FMvalueForField(TABLELINK *link, uint16_t n, const VALUEREC *value, VALUEREC *out, uint16_t format,
                         uint16_t noType);

extern "C" {

// ---- binding changes -----------------------------------------------------------------------------------------
// Rebinds the field (and in data mode its counterparts in every row of its
// record region, each with its own row): 0, FMERR_BADFIELD when the binding
// does not suit the field where it stands (nothing changed), or the first
// error of a row.
uint16_t FFrebind(FORMOBJ *field, const FIELDREF *binding);
// One field: focus moved away while it changes, FFsetBinding, repaint.
uint16_t FFrebindOne(FORMOBJ *field, const FIELDREF *binding);
// Applies a binding: 0, FMERR_NOACCESS for a table field without link,
// SRVERR_NOMEM. A refused or failed rebinding leaves the old binding whole
// (its value, picture text and calculation are released only once the new
// binding is in place).
uint16_t FFsetBinding(FORMOBJ *field, const FIELDREF *binding);
// Sets the field's bound record from its data context.
void FFcheckBindingContext(FORMOBJ *field);
// 1 when a summary operator may be applied to values of an engine type.
int FFsummaryAllowed(uint16_t fieldType, uint16_t op);
// Nonzero when the field's enclosing Record is the row of a TableFrame.
int FFinTableRow(FORMOBJ *field);
// 1 when the field's value depends on the current time (special fields
// time, date and time).
int FFdependsOnClock(FORMOBJ *field);
// The read-only and memo bits and the text style after a binding change
// (oldForced: the old binding was read-only by its kind).
void FFupdateReadOnly(FORMOBJ *field, uint16_t oldForced);
}
