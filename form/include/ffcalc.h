// ffcalc.h - calculated fields: a Field of binding kind 2 shows the result
// of an expression of the application language (docs/language.md). The
// expression text is the field's method 24 in the object system
// (Rs2SetMethodText); SETUPCALCEDITFIELD compiles it with the language
// executor's expression compiler (ExeCompileExpr) and an operand resolver
// of this module, which turns every name of the expression into an operand
// entry of the calculation; FFcalcEvaluate (exported as CALLFFCALCEVAL)
// runs it for the current record and keeps the result in the field's value.
//
// Operands (names as the expression writes them):
//   - a field: `Betrag` (the field of that name in the first table of the
//     data model, in link-number order, that has one; else the object so
//     named), `Auftrag.Betrag` or `[Auftrag.Betrag]` (table by name or
//     moniker), `[Kunden Nr]`;
//   - an object: the name of another object of the document (its value,
//     property 88);
//   - a summary: `Summe(Betrag)`, `Anzahl(Nr)`, `Summe(Menge * Preis)` -
//     a summary group over its argument, aggregated by the document's
//     summary registry (fmsummary.h) record by record;
//   - a special value: `@Seite`, `@Seiten`, `@Datensatz`, `@Datensaetze`
//     (also with the umlaut), `@Tabelle`, `@Felder`, `@Zeit`; `@Heute` is
//     the executor's own.
// Summary functions (either name): Summe/Sum, Anzahl/Count, Min/Minimum,
// Max/Maximum, Mittel/Durchschnitt/Avg/Average, StdAbw/Std, Varianz/Var,
// Erster/First, Letzter/Last.
//
// Operand entries: each operand the compiler binds is one CALCOPERAND (the
// 10-byte operand entry), in the order the compiler meets them; a summary
// group is followed by its member entries (which may be groups). Table ids
// are the links' numbers in the document's data model (FFtableFromId);
// object ids index the calculation's own list of the objects it names, so
// neither can reach beyond what the document holds.
//
// Sound forms kept here: a rejected expression leaves the previous text,
// the previous compiled calculation and the previous result as they were;
// an operand's table id or object id outside what the document holds reads
// as no table or no object (0x8102 / FMERR_CALCSYNTAX), never past an array.
//
// Results: 0, FMERR_CALCRECURSION (a calculation that depends on
// itself), FMERR_NOTDATAMODE, FMERR_CALCSYNTAX (no
// compiled calculation or an unknown operand kind), FMERR_NOTHING (0x8102,
// an operand's table is gone), an executor code (EXEERR_*, exe_lang.h: a
// division by zero is EXEERR_DIVZERO) or a conversion code.
#pragma once

#include "fmapi.h"
#include "fmerrors.h"
#include "fieldref.h"
#include "fmsummary.h"
#include "formfield.h"
#include "formobj.h"
#include "tablelink.h"

#include <exe_lang.h>
#include <rs2value.h>

#include <cstdint>

// ---- result codes -------------------------------------------------------------------------------------
enum : uint16_t {
  FFERR_CALCNOTEXT = 0x88F0, // a compile error without the compiler's text
};

// ---- operand entries -------------------------------------------------------------------------------------
enum : uint16_t {
  CALC_FIELD = 0,       // first: table id, second: field number, third: 0
  CALC_OBJECT = 1,      // first: object id, second/third: low/high word of the property id (88: the value)
  CALC_GROUP = 2,       // first: number of member entries that follow
  CALC_SPECIAL = 3,     // first: the special-field id (SPF_*, formfield.h)
  CALC_OPMASK = 0x001F, // flags: the summary operator (SUMOP_*), 0 none
  CALC_METHOD = 24,     // the method (event id) that holds the expression text
};
struct CALCOPERAND {
  uint16_t kind;  // CALC_*
  uint16_t flags; // low 5 bits: summary operator; a group with 0 is a plain group
  uint16_t first, second, third;
};

extern "C" {
// ---- the exports ------------------------------------------------------------------------------------------
// Gives the field the expression (null or "": removes it and the
// calculation). 1 accepted, 0 refused: a compile error is posted
// (FMERR_FORMCOMPILE with the compiler's text "Zeile L, Spalte C: ...",
// else FFERR_CALCNOTEXT) and the field keeps its previous expression,
// calculation and result. SETUPCALCEDITFIELD itself is declared in
// fieldservices.h.
FMAPI uint16_t CALLFFCALCEVAL(FORMOBJ *field, uint16_t group);
// FFcalcEvaluate (field, group) is declared in fieldservices.h: group 0
// evaluates the whole calculation (and clears the out-of-date flag), a
// group position only that summary group's argument.

// ---- what the summary registry calls (declared in fmneighbours.h) ------------------------------------------
// FFcalcValueForSummary (field, VALUEREC *out, operand index): the summary
// group's argument for the record being scanned; FFcalcSummaryStart
// (field, entry, VALUEREC *first, op): makes the entry's aggregate from the
// first value.

// ---- operands ---------------------------------------------------------------------------------------------------
// The link with the table id: the document's table-id map when it has one
// (entry id - 1, bounded by its count), else FMTABLEFROMID. Null when none.
TABLELINK *FFtableFromId(FORMMGR *document, uint16_t id);
// The object the calculation names with the object id (null when the id is
// beyond its list or the object is gone).
FORMOBJ *FFcalcObjectOperand(FORMMGR *document, FORMOBJ *field, uint16_t id);
// The row the field reads link at (the summary scan's record, the enclosing
// Record's row, else the link's current row).
int16_t FFoperandRow(FORMOBJ *field, TABLELINK *link);
// The calculation's operand entries (null and 0 without a compiled calculation).
const CALCOPERAND *FFcalcOperands(FORMOBJ *field, uint16_t *count);
// 1 when the field has a compiled calculation.
int FFcalcIsCompiled(FORMOBJ *field);
// The last compile or evaluation error of any calculation (code 0 when none),
// with its line and column in the expression text.
const EXEERROR *FFcalcLastError(void);
// 1 when a field operand (also inside a summary group) reads the link.
int FFcalcHasFieldOperand(FORMOBJ *field);
int FFcalcRefersToObject(FORMOBJ *field, FORMOBJ *object);
}
