// field_calc_internal.h - the working data of a calculated field between the
// files of the calculation (field_calc_compile.cpp: the compile and
// SETUPCALCEDITFIELD; field_calc.cpp: the evaluation, its operands and the
// summaries; field_calc_deps.cpp: what the notifications ask about operands).
//
// Each calculated field with a compiled expression has one CalcState,
// kept by the calculation (a table by field) and freed by FFfreeCalc or
// when a new expression replaces it. Operand ids handed to the expression
// compiler are entry indexes.
#pragma once

#include "ffcalc.h"
#include "fmobject.h"

#include <string>
#include <vector>

enum : size_t { CALC_MAX_OPERANDS = 1000 }; // operand entries of one expression

struct CalcState {
  EXEEXPR *expr = nullptr;
  std::vector<CALCOPERAND> entries;  // the operand entries, in the compiler's order
  std::vector<uint16_t> groupOf;     // per entry: a group's number k (1-based), else 0
  std::vector<std::string> argument; // per entry: a group's argument text, else ""
  std::vector<std::string> name;     // per entry: the operand as written (field operands)
  std::vector<FORMOBJ *> objects;    // the objects of object operands, id - 1
  std::vector<FIELDREF> refs;        // per entry: a group's registered summary (sized once)
  VALUEREC groupValue{};             // the last evaluation of one group
  uint16_t position = 0;             // operand walks: 1-based entry position, 0 outside one
  uint16_t lastStatus = 0;           // the last evaluation's status
  bool groupRunning = false;         // a group is being evaluated (re-entry guard)
  CalcState() { Rs2InitValue(&groupValue); }
  ~CalcState();
  CalcState(const CalcState &) = delete;
  CalcState &operator=(const CalcState &) = delete;
};

// Compiles text for the field: a new state, or null with err filled.
CalcState *FFcalcCompile(FORMFIELD *field, const char *text, EXEERROR *err);
// The field's state; with compile, one is made from its method text when
// it has none (null when there is no text or it does not compile).
CalcState *FFcalcStateOf(FORMOBJ *field, bool compile);
// Gives the field its new state (the old one leaves its summaries and is
// freed); the result is out of date; in data mode the summaries are set up.
void FFcalcInstall(FORMFIELD *field, CalcState *next);
// Drops the field's state (summaries left, state freed).
void FFcalcDrop(FORMFIELD *field);
void FFcalcSetLastError(const EXEERROR *err);
// The link a field operand entry reads (null when its table is gone).
TABLELINK *FFcalcEntryLink(FORMFIELD *field, const CALCOPERAND &entry);
