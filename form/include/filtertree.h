// filtertree.h - the filter language and its tree: the wire format of a
// compiled filter (FILTERTREE, the engine's filter expression), the tokens
// of the language, the keyword and message strings, and the limits of the
// compiler.
//
// The byte layout of a tree (header, root slot, node classes FNC_,
// operators FOP_, node sizes and word offsets FN_, constant sizes FT_SIZE_)
// is the engine's, in <engfilter.h>, because the engine evaluates it; this
// header adds what only the compiler and its callers share.
//
// A tree is one SrvAlloc'ed block of FtWord(tree, FT_OFF_SIZE) bytes, owned
// by its FILTERFIELD (fmfilter.h).
#pragma once

#include <engfilter.h>

#include <cstdint>

// The tree block as the filter structures keep it (bytes; see <engfilter.h>).
struct FILTERTREE;

// ---- tokens of the lexer --------------------------------------------------------------------------
// 0 is the end of the text; the characters ( ) + - * / % , stand for themselves.
enum : uint16_t {
  TOK_END = 0,
  TOK_ERROR = 256, // the parser's error token
  TOK_VALUE = 257,
  TOK_FIELD = 258,
  TOK_BLANK = 259,
  TOK_NOT = 260,
  TOK_GT = 261, // >
  TOK_GE = 262, // >=
  TOK_LT = 263, // <
  TOK_LE = 264, // <=
  TOK_EQ = 265, // =
  TOK_NE = 266, // <>
  TOK_AND = 267,
  TOK_OR = 268,
  TOK_TODAY = 269,
  TOK_TIMESTAMP = 270,
  TOK_TIME = 271,
  TOK_DATE = 272,
  TOK_NOW = 273,
  TOK_PREFIX = 274,
  TOK_BADSTRING = 275, // a quoted value without its closing quote; no rule takes it
};

// ---- keyword strings (cvwform.rc): English, then the local (German) ones -------------------------------
enum : uint16_t {
  IDS_KW_AND = 771,
  IDS_KW_OR = 772,
  IDS_KW_NOT = 773,
  IDS_KW_TODAY = 774,
  IDS_KW_NOW = 775,
  IDS_KW_BLANK = 776,
  IDS_KW_LOCAL_AND = 777,
  IDS_KW_LOCAL_OR = 778,
  IDS_KW_LOCAL_NOT = 779,
  IDS_KW_LOCAL_TODAY = 780,
  IDS_KW_LOCAL_NOW = 781,
  IDS_KW_LOCAL_BLANK = 782,
  FL_KEYWORD_COUNT = 12,
  FL_KEYWORD_AREA = 255, // bytes of the one text area the keywords are loaded into
};

// ---- messages of the compiler (string ids in cvwform.rc) -----------------------------------------------
enum : uint16_t {
  IDS_FLT_AFTERCOMMA = 3041, // "Zusätzliche Bedingung nach ,-Operator erwartet"
  IDS_FLT_AFTERAND = 3042,
  IDS_FLT_AFTEROR = 3043,
  IDS_FLT_AFTERNOT = 3044,
  IDS_FLT_AFTERGT = 3045,
  IDS_FLT_AFTERGE = 3046,
  IDS_FLT_AFTERLT = 3047,
  IDS_FLT_AFTERLE = 3048,
  IDS_FLT_AFTEREQ = 3049,
  IDS_FLT_AFTERNE = 3050,
  IDS_FLT_AFTERADD = 3051,
  IDS_FLT_AFTERSUB = 3052,
  IDS_FLT_AFTERMUL = 3053,
  IDS_FLT_AFTERDIV = 3054,
  IDS_FLT_AFTERMOD = 3055,
  IDS_FLT_CONVINT16 = 3056, // "Konvertierung von %s in fldInt16 nicht möglich"
  IDS_FLT_CONVUINT16 = 3057,
  IDS_FLT_CONVINT32 = 3058,
  IDS_FLT_CONVUINT32 = 3059,
  IDS_FLT_CONVBOOL = 3060,
  IDS_FLT_CONVDATE = 3061,
  IDS_FLT_CONVTIME = 3062,
  IDS_FLT_CONVTIMESTAMP = 3063,
  IDS_FLT_CONVFLOAT = 3064,
  IDS_FLT_NOFILTERTYPE = 3065, // "Bei diesem Feldtyp werden keine Filter unterstützt."
  IDS_FLT_CLOSEPAREN = 3067,   // "Schließende Klammer erwartet"
  // Bounds of the compiler's own buffers, reported instead of overrunning them.
  IDS_FLT_TOOLONG = 3068,     // "Der Filterausdruck ist zu lang."
  IDS_FLT_RANGETOOLONG = 3069 // "Der Wertebereich ist zu lang."
};

// ---- limits ---------------------------------------------------------------------------------------------
enum : uint16_t {
  FL_TOKENBUF = 512,      // token texts of one compilation, each zero-ended
  FL_MESSAGEBUF = 512,    // a formatted message
  FL_STACKDEPTH = 500,    // parser value and state stacks
  FL_AREA_STEP = 1024,    // node and literal areas grow by this many bytes
  FL_OPERAND_STEP = 20,   // operand stack grows by this many entries
  FL_REWRITEBLOCK = 1024, // a rewritten text with its zero
  FL_RANGETEXTMAX = 1536, // a derived range text
  FL_FIELDTEXTMAX = 511,  // a field's filter text as the dialogs take it
};
