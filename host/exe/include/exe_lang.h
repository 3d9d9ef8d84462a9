// exe_lang.h - the language executor's language: a document's methods,
// compiled into a program and run through the object system's method hook,
// and expressions for calculated fields and conditions.
//
// A method is a text the object system keeps per object and event id (the
// JOVEV_ ids; Rs2SetMethodText). When data mode starts the forms engine has
// every method text of a document compiled into a program and attaches it
// (ExeCompileAndAttach); from then on Rs2DispatchEvent offers each event to
// the receiver's method before its built-in handler. The language itself is
// described in docs/language.md.
//
// What a method does with its event:
//   - it ends without deciding: the built-in handler runs after it;
//   - `refuse` / `refuse CODE`: the packet's result becomes EXE_REFUSED (or
//     CODE), the method ends, the built-in handler does not run;
//   - `allow`: the packet's result becomes 0, the method ends, the built-in
//     handler does not run;
//   - `dodefault`: the built-in handler runs at once (its answer in the
//     packet's result and in @Ergebnis); it does not run again afterwards.
//
// Expressions (calculated fields, conditions) are compiled on their own with
// an operand resolver: every name the expression reads (a field, a
// qualified Table.Field, a special value @Name, a summary Summe(...)) is
// handed to the resolver at compile time, which binds it to an id of its own
// choosing; at evaluation the resolver gives each bound operand's value.
//
// Bounds: a method or expression text at most EXE_MAX_SOURCE bytes; a run
// executes at most EXE_STEP_LIMIT statements and loop rounds, then stops with
// EXEERR_STEPLIMIT at the line it reached (and the host is asked every
// EXE_BREAK_INTERVAL steps whether the user stopped it); nesting of expressions and blocks
// at most EXE_MAX_DEPTH; text values at most EXE_MAX_TEXT bytes. Single
// threaded: everything runs on the message thread.
//
// Errors: every compile or run error fills an EXEERROR with its code, the
// 1-based line and column in the text (0 when none), the object and event of
// the method (null / 0xFFFF for expressions) and a German message.
#pragma once

#include "exe.h"

#include <rs2.h>

#include <stddef.h>
#include <stdint.h>

// Result codes (owner byte 0x88, continuing exe.h's).
enum : uint16_t {
  EXEERR_SYNTAX = 0x8874,      // a compile error: the text is not a method or expression
  EXEERR_UNKNOWNNAME = 0x8875, // a name no one knows (field, variable, action, object, event)
  EXEERR_TYPE = 0x8876,        // an operation on values of the wrong type
  EXEERR_DIVZERO = 0x8877,     // division by zero
  EXEERR_STEPLIMIT = 0x8878,   // the run reached EXE_STEP_LIMIT (a loop that does not end)
  EXEERR_NOHOST = 0x8879,      // a statement needs a host routine that is not installed
  EXEERR_ARGS = 0x887A,        // a null or unknown handle, object or argument
  EXEERR_TOOLONG = 0x887B,     // a text beyond EXE_MAX_SOURCE, EXE_MAX_TEXT or EXE_MAX_DEPTH
  EXEERR_NOCODE = 0x887C,      // the document has no attached program
  EXE_REFUSED = 0x887D,        // the packet result `refuse` gives without its own code
};

enum : uint32_t {
  EXE_MAX_SOURCE = 65500,  // bytes of one method or expression text
  EXE_STEP_LIMIT = 100000, // statements and loop rounds of one run
  EXE_MAX_DEPTH = 64,      // nesting of expressions and blocks
  EXE_MAX_TEXT = 65500,    // bytes of one text value
  EXE_ERRTEXT_MAX = 256,   // bytes of an error message, zero included
  EXE_BREAK_INTERVAL = 64, // steps between two questions whether the user stopped the run
};

enum : uint16_t { EXE_NO_EVENT = 0xFFFF };

// ---- values -------------------------------------------------------------------
// A value of the language. Text is 1252 bytes (length given, no zero
// needed). A value handed to the executor is copied before the call returns;
// a value the executor hands out stays valid until the next call on the same
// program or expression.
enum : uint16_t {
  EXEVT_NONE = 0,    // no value (blank of no type)
  EXEVT_NUMBER = 1,  // number
  EXEVT_TEXT = 2,    // text
  EXEVT_DATE = 3,    // date: number holds the engine's day number (1 = 1 January of year 1)
  EXEVT_LOGICAL = 4, // logical: number holds 1 (true) or 0 (false)
};
enum : uint16_t { EXEVF_BLANK = 0x0001 }; // the value is blank (an empty field)

struct EXEVALUE {
  uint16_t type;    // EXEVT_*
  uint16_t flags;   // EXEVF_*
  double number;    // EXEVT_NUMBER, EXEVT_DATE, EXEVT_LOGICAL
  const char *text; // EXEVT_TEXT: the bytes
  uint32_t length;  // EXEVT_TEXT: their count
};

// ---- errors -------------------------------------------------------------------
struct EXEERROR {
  uint16_t code;                 // 0 or an EXEERR_* code
  uint16_t line, column;         // 1-based position in the text; 0 when none
  uint16_t eventId;              // the method's event, EXE_NO_EVENT for an expression
  void *object;                  // the method's object, null for an expression
  char message[EXE_ERRTEXT_MAX]; // German text (1252), without the position
};
// The error as one line: "Objekt NAME, Ereignis EVENT, Zeile L, Spalte C:
// MESSAGE" (the parts that are known). Answers the length written.
EXEAPI size_t ExeFormatError(const EXEERROR *err, char *out, size_t size);
// The text of the last compile error (ExeFormatError of it) into out; an
// empty text and 0 when the last compile had no error.
EXEAPI size_t ExeLastCompileError(char *out, size_t size);

// ---- what the forms engine does for the language ---------------------------------
// The host routines a method calls. Installed once by the forms engine
// (copied; null removes them). A routine left null makes the statement that
// needs it fail with EXEERR_NOHOST, except those noted.
struct EXEHOSTCALLS {
  void *ctx; // handed to every routine
  // The value of a field for a method running on self in document: name a
  // field or field object ("Name"), table the table part of a qualified name
  // ("Kunden" of Kunden.Name) or null. 0, EXEERR_UNKNOWNNAME, or the host's error.
  uint16_t (*getField)(void *ctx, void *document, void *self, const char *table, const char *name,
                       EXEVALUE *out);
  // Sets the field so named to the value. 0 or an error (which ends the method).
  uint16_t (*setField)(void *ctx, void *document, void *self, const char *table, const char *name,
                       const EXEVALUE *value);
  // Shows a message box with the text and caption ("" when none). On the
  // command line the host prints it.
  uint16_t (*message)(void *ctx, void *document, const char *text, const char *caption);
  // The action code of an action name (case-blind; "NEXT_FIELD" ...):
  // 0 and *code, or EXEERR_UNKNOWNNAME. Null: only codes by number.
  uint16_t (*actionCode)(void *ctx, const char *name, uint16_t *code);
  // Raises the action on target (the object the method runs on, or the
  // object the statement names); answers the action's result (0 done).
  uint32_t (*raiseAction)(void *ctx, void *document, void *target, uint16_t code);
  // The built-in handling of the event (what `dodefault` runs). Null: the
  // handler the receiver's class registered for the event (Rs2FindEventEntry).
  uint32_t (*callDefault)(void *ctx, void *receiver, uint16_t eventId, EVENTPACKET *packet);
  // The object so named in the document. Null: Rs2FindObjectInForm.
  void *(*findObject)(void *ctx, void *document, const char *name);
  // A special value @name the executor does not know itself (see
  // docs/language.md for its own). 0, EXEERR_UNKNOWNNAME or an error.
  uint16_t (*special)(void *ctx, void *document, void *self, const char *name, EXEVALUE *out);
  // Whether the user asked to stop the run (Ctrl+Break in the document's
  // window): 0 goes on, any other code ends the run with that code at the
  // line it reached. Asked with start 1 when an outermost run begins (a
  // request from before that run is dropped; the answer is not used), then
  // every EXE_BREAK_INTERVAL steps. Null: runs are never stopped this way.
  uint16_t (*checkBreak)(void *ctx, void *document, int start);
};
EXEAPI void ExeSetHostCalls(const EXEHOSTCALLS *calls);

// ---- event names ----------------------------------------------------------------
// The event ids the executor knows by name (the JOVEV_ names without their
// prefix, case-blind: "Open", "CanDepart", "Action" ...; also "Calc" 24 and
// "Run" 25). 0 and *id, or EXEERR_UNKNOWNNAME.
EXEAPI uint16_t ExeEventIdByName(const char *name, uint16_t *id);
// The name of an event id ("" when unknown).
EXEAPI const char *ExeEventName(uint16_t id);

// ---- programs: a document's methods -----------------------------------------------
struct EXEPROGRAM; // every method of one document, compiled

// Checks that a method text compiles (nothing is kept). 0 or EXEERR_SYNTAX
// (or EXEERR_TOOLONG) with err filled; err may be null.
EXEAPI uint16_t ExeCheckMethod(const char *text, EXEERROR *err);
// The same for the text of an event: the calculated field's expression
// (event 24, every operand name accepted) or a method.
EXEAPI uint16_t ExeCheckEventText(uint16_t eventId, const char *text, EXEERROR *err);
// Compiles every method text of the document and its objects (the object
// system's Rs2GetMethodText of each event the object has; the calculated
// field's expression, event 24, is compiled as an expression check only).
// 0 and *program, or the first error (err names object, event, line and
// column) and no program.
EXEAPI uint16_t ExeCompileCode(void *document, EXEPROGRAM **program, EXEERROR *err);
// Frees a program (detaching it first when attached); null or a program
// freed already does nothing.
EXEAPI void ExeFreeCompiledCode(EXEPROGRAM *program);
// Attaches the program to the document: from now on the method hook runs
// its methods for the document's objects, and those objects are marked as
// having code (Rs2SetObjectHasCode). The executor owns the program from here;
// a program attached before to the document is freed. 0 or EXEERR_ARGS.
EXEAPI uint16_t ExeAttachDocument(void *document, EXEPROGRAM *program);
// Detaches and frees the document's program; the code marks are cleared.
// 0, or EXEERR_NOCODE when none was attached.
EXEAPI uint16_t ExeDetachDocument(void *document);
// The entry of data mode: ExeCompileCode then ExeAttachDocument. 0, or the
// compile error (err filled; nothing attached, an old program stays).
EXEAPI uint16_t ExeCompileAndAttach(void *document, EXEERROR *err);
// The program attached to the document, or null.
EXEAPI EXEPROGRAM *ExeAttachedProgram(const void *document);
// Nonzero when the program holds a method for the object and event.
EXEAPI int ExeHasMethod(const EXEPROGRAM *program, const void *object, uint16_t eventId);
// Runs the method of (object, event) on the packet. *handled (may be null)
// becomes nonzero when the method answered the event (refuse, allow or
// dodefault). 0, or the run error (err filled; the packet's result is then
// that code and the event counts as handled).
EXEAPI uint16_t ExeRunMethod(EXEPROGRAM *program, void *object, uint16_t eventId, EVENTPACKET *packet,
                             int *handled, EXEERROR *err);
// The last run error of the document's methods (code 0 when none); the
// forms engine reads it when a method's result is an executor error.
EXEAPI const EXEERROR *ExeLastRunError(void);

// ---- a document's life ----------------------------------------------------------
// What the forms engine tells the executor: a code context per document
// (made at create and clone; freed by ExeFreeCodeContext, or with the
// document by ExeReleaseDocument), pending work finished (ExeSyncState:
// none, methods run to their end), the document's code stopped (detached,
// when a program is attached), the document released at its end, and its
// code handle (a program of ExeCompileCode) freed; freeing a handle twice
// or after the release freed it does nothing.
EXEAPI void *ExeCreateCodeContext(void *document);
EXEAPI void ExeFreeCodeContext(void *context);
EXEAPI void ExeSyncState(void *document);
EXEAPI void ExeStopDocumentCode(void *document);
EXEAPI void ExeReleaseDocument(void *document);
EXEAPI void ExeFreeCodeHandle(void *handle);

// The method hook the executor installs into the object system
// (Rs2SetMethodHook) on its first attach: it runs the receiver's method when
// the receiver's document has a program attached.
EXEAPI int ExeMethodHook(void *receiver, uint16_t eventId, EVENTPACKET *packet, uint32_t *result);

// ---- expressions ----------------------------------------------------------------
struct EXEEXPR; // one compiled expression

// Operand kinds handed to the resolver.
enum : uint16_t {
  EXEOK_NAME = 0,    // a plain name: Betrag
  EXEOK_FIELD = 1,   // a qualified name: Auftrag.Betrag (table in EXEOPERANDREF.table)
  EXEOK_SPECIAL = 2, // a special value: @Name (name without the '@')
  EXEOK_SUMMARY = 3, // a summary: FUNC(argument), func the function's name as written
};

// One operand as the compiler meets it.
struct EXEOPERANDREF {
  uint16_t kind;         // EXEOK_*
  uint16_t group;        // 0 top level; k: a member of summary group k
  uint16_t ownGroup;     // EXEOK_SUMMARY: its own group number k (1-based, in order of appearance)
  const char *func;      // EXEOK_SUMMARY: the function name; else null
  const char *table;     // EXEOK_FIELD: the table part; else null
  const char *name;      // the name; EXEOK_SUMMARY: the argument's text
  uint16_t line, column; // where it stands in the text
};

// The operand resolver of an expression: the caller's routines that bind
// the names of an expression and give their values.
struct EXERESOLVER {
  void *ctx;
  // Compile time, once per operand in order of appearance (a summary before
  // the operands of its argument, which follow as members of its group):
  // 0 and *id (the caller's choice), or EXEERR_UNKNOWNNAME (the compile
  // fails at the operand's position) or another error. Null: every name is
  // unknown.
  uint16_t (*bind)(void *ctx, const EXEOPERANDREF *ref, uint32_t *id);
  // Run time: the value of a bound operand (a summary: its aggregate). 0 or
  // an error that ends the evaluation.
  uint16_t (*value)(void *ctx, uint32_t id, EXEVALUE *out);
};

// Compiles an expression. 0 and *expr, or an error (err filled).
EXEAPI uint16_t ExeCompileExpr(const char *text, const EXERESOLVER *resolver, EXEEXPR **expr, EXEERROR *err);
EXEAPI void ExeFreeExpr(EXEEXPR *expr);
// Evaluates the expression with the resolver's values. 0 and *result, or an
// error (err may be null).
EXEAPI uint16_t ExeEvalExpr(EXEEXPR *expr, const EXERESOLVER *resolver, EXEVALUE *result, EXEERROR *err);
// Evaluates the argument of summary group k (1-based) alone: the value a
// summary registry aggregates record by record.
EXEAPI uint16_t ExeEvalExprGroup(EXEEXPR *expr, uint16_t group, const EXERESOLVER *resolver, EXEVALUE *result,
                                 EXEERROR *err);
// Summary groups of the expression and the bound operand ids in order of
// appearance (kind, group and id of each).
EXEAPI uint16_t ExeExprGroupCount(const EXEEXPR *expr);
EXEAPI uint16_t ExeExprOperandCount(const EXEEXPR *expr);
EXEAPI uint16_t ExeExprOperand(const EXEEXPR *expr, uint16_t index, uint16_t *kind, uint16_t *group,
                               uint32_t *id);
// Nonzero when the value counts as true in a condition: a true logical, a
// nonzero number, a non-empty text, a date; blank values are false.
EXEAPI int ExeValueIsTrue(const EXEVALUE *value);
