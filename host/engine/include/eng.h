/*
 * eng.h - what the database engine KAVRO01 and its callers share.
 *
 * The engine is a loadable module reached only by ordinal through the engine
 * binding (engbind.h).  This header holds everything both sides must agree
 * on: handle types, result codes, the records the engine fills for its
 * callers (FLDDESC, CURPROPS, INDEXINFO, VCHKDESC, record properties), the
 * table-creation record, the cursor-layer head and method numbering, the
 * ordinal of every entry, and the signature of every entry as a function
 * type (ENGFN_<name>).
 *
 * Conventions:
 *  - Every entry returns a 16-bit result: 0 success, else an ENGERR_ code
 *    whose high byte is the error class.
 *  - Field numbers are 1-based.  Texts are bytes in the table's character
 *    set (code page 1252 unless a language driver says otherwise).
 *  - Closing a cursor or database, entering or leaving link mode, pushing
 *    or popping a layer and switching the index take a pointer to the
 *    caller's handle variable; every other entry takes handles by value.
 *  - Records the engine fills belong to the caller.  The records below keep
 *    the byte layout of the original engine (checked by static_assert), so
 *    fields can be named by their historical offsets in comments.
 */
#ifndef CV_ENG_H
#define CV_ENG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Handles                                                            */
/* ------------------------------------------------------------------ */

typedef uint16_t ENGRESULT;  /* 0 = success, else ENGERR_* */
typedef uint32_t ENGDB;      /* database handle, 0 = none */
typedef uint32_t ENGQUERY;   /* query handle, 0 = none */
typedef uint32_t ENGFILTER;  /* filter handle, 0 = none */
typedef uint32_t ENGSESSION; /* session value, 0 = default session */
typedef struct ENGLAYERHEAD ENGLAYERHEAD;
/* A cursor handle designates a record that starts with an ENGLAYERHEAD:
 * the engine's own cursor (kind ENG_LAYER_BASE) or a layer stacked on it.
 * Records are owned by the engine and never returned to the system while
 * it is loaded; a closed cursor or popped layer has its self field cleared,
 * so a stale handle is recognised (head->self != handle) and refused. */
typedef ENGLAYERHEAD *ENGCUR;
typedef struct ENGLDOBJ ENGLDOBJ;
typedef const ENGLDOBJ *ENGLD; /* language-driver object */

typedef int32_t ENGDATE;     /* days since 1 January of year 1 (day 1) */
typedef uint32_t ENGTIME;    /* milliseconds since midnight */
typedef double ENGTIMESTAMP; /* date * 86400000 + time, in ms */

/* ------------------------------------------------------------------ */
/* Result codes                                                       */
/* ------------------------------------------------------------------ */

enum {
  ENGERR_NONE = 0x0000,
  ENGERR_BOF = 0x2201,          /* before the first record */
  ENGERR_EOF = 0x2202,          /* after the last record */
  ENGERR_RECMOVED = 0x2203,     /* the record moved out of the range */
  ENGERR_RECDELETED = 0x2204,   /* the record is no longer there */
  ENGERR_POSSTATE = 0x2205,     /* position state / end of a walk */
  ENGERR_NOCURRREC = 0x2206,    /* no record in the buffer */
  ENGERR_BUFFTOOSMALL = 0x2207, /* partial result (counts as success where noted) */
  ENGERR_RECNOTFOUND = 0x2208,  /* no record with that key, number or bookmark */
  ENGERR_ENDOFBLOB = 0x2209,

  ENGERR_DISKFULL = 0x2101,   /* the file system has no room left for a write */
  ENGERR_NOSUCHFILE = 0x2108, /* binding: library file or path not found */
  ENGERR_LOADFAILED = 0x2109, /* binding: other load error */
  ENGERR_NOENGINE = 0x210A,   /* binding: engine library neither loaded nor loadable */

  ENGERR_NOMEMORY = 0x2501,
  ENGERR_TOOMANYFIELDS = 0x2505, /* description the table level cannot take */

  ENGERR_INVALIDPARAM = 0x2702,
  ENGERR_INVALIDHNDL = 0x2706,
  ENGERR_NOSUCHINDEX = 0x270D,
  ENGERR_INVALIDFIELDTYPE = 0x2716,
  ENGERR_INVALIDRECSTRUCT = 0x2717,
  ENGERR_INVALIDOPTION = 0x2723,
  ENGERR_NOSUCHTABLE = 0x2728,      /* the table does not exist */
  ENGERR_INDEXOPEN = 0x272C,        /* index file already open (success) */
  ENGERR_INVALIDFIELDNAME = 0x2736, /* a field name was refused */
  ENGERR_NOTSUPPORTED_ORD = 0x274F, /* binding: engine has no entry for the ordinal */

  ENGERR_KEYVIOL = 0x2601, /* a unique key already exists */
  ENGERR_MINVALREQ = 0x2602,
  ENGERR_MAXVALERR = 0x2603,

  ENGERR_POSTCONFLICT = 0x280F, /* post conflict: refresh, one retry */
  ENGERR_POSTREFUSED_A = 0x2813,
  ENGERR_POSTREFUSED_B = 0x2814,

  ENGERR_NOTSUFFRIGHTS = 0x2902, /* rights too low, or password needed */
  ENGERR_FILELOCKED = 0x2904,    /* access mode refused */
  ENGERR_DIRLOCKED = 0x2905,
  ENGERR_LOCKED = 0x3302, /* table or record locked by another session */

  ENGERR_BLOBOPENED = 0x2A02, /* BLOB already open (success) */
  ENGERR_NOTINSTATE = 0x2A04, /* not allowed in the current state */
  ENGERR_INDEXUNUSABLE = 0x2A05,
  ENGERR_NOTINUSE = 0x2A06, /* binding: no start entry / engine not in use */
  ENGERR_ACCESSREFUSED = 0x2A0B,
  ENGERR_SWITCHREFUSED = 0x2A0E, /* index switch refused, tolerated */
  ENGERR_NOTINITIALIZED = 0x2A07,
  ENGERR_CFGNOTFOUND = 0x2C01,   /* configuration file missing or unreadable */
  ENGERR_CFGINVALID = 0x2C02,    /* not a configuration file */
  ENGERR_CFGNOSUCHNODE = 0x2C03, /* no node at that path */
  ENGERR_CFGNOCHILD = 0x2C04,    /* the node has no child at this position */
  ENGERR_CFGNODEEXISTS = 0x2C05, /* a node to be added exists */
  ENGERR_CFGWRITE = 0x2C06,      /* the configuration file cannot be written */
  ENGERR_ALREADYINIT = 0x2C09,
  ENGERR_INDEXMISSING = 0x2F02,
  ENGERR_NOMEMOFILE = 0x2F03,  /* a dBASE table's memo file (.DBT) is missing */
  ENGERR_FOXPROTABLE = 0x2F04, /* a FoxPro table: not read */
  ENGERR_DBASE7TABLE = 0x2F05, /* a dBASE 7 table: not read */
  ENGERR_FILEEXISTS = 0x2D04,  /* the table exists and overwrite was not asked */

  ENGERR_NOTSUPPORTED = 0x3001, /* operation not offered */
  ENGERR_INTERRUPTED = 0x3002   /* the run was interrupted (Ctrl-C): record work stops */
};

/* ------------------------------------------------------------------ */
/* Field types (logical, translation mode 2)                          */
/* ------------------------------------------------------------------ */

enum {
  ENG_FLD_UNKNOWN = 0,
  ENG_FLD_ZSTRING = 1,    /* "A": text, record length = size + 1 */
  ENG_FLD_DATE = 2,       /* "D": ENGDATE */
  ENG_FLD_BLOB = 3,       /* "B": subtype says the kind */
  ENG_FLD_BOOL = 4,       /* "L": 16-bit 0/1 */
  ENG_FLD_INT16 = 5,      /* "S" */
  ENG_FLD_INT32 = 6,      /* "I"; subtype 29 auto-increment */
  ENG_FLD_FLOAT = 7,      /* "N": double; subtype 21 money */
  ENG_FLD_BCD = 8,        /* "#": ENGBCD, 34 bytes */
  ENG_FLD_BYTES = 9,      /* "Y": fixed bytes */
  ENG_FLD_TIME = 10,      /* "T": ENGTIME */
  ENG_FLD_TIMESTAMP = 11, /* "@": ENGTIMESTAMP */
  ENG_FLD_UINT16 = 12,    /* "u" */
  ENG_FLD_UINT32 = 13,    /* "U" */
  ENG_FLD_FLOATIEEE = 14, /* "E" */
  ENG_FLD_VARBYTES = 15,  /* "V" */
  ENG_FLD_LOCKINFO = 16   /* "K" */
};

enum {
  ENG_SUB_MONEY = 21,
  ENG_SUB_MEMO = 22,        /* "M" */
  ENG_SUB_BINARY = 23,      /* "B" */
  ENG_SUB_FMTMEMO = 24,     /* "F" */
  ENG_SUB_OLEOBJ = 25,      /* "O" */
  ENG_SUB_GRAPHIC = 26,     /* "G" */
  ENG_SUB_DBSOLEOBJ = 27,   /* "O" (dBASE OLE) */
  ENG_SUB_TYPEDBINARY = 28, /* "B" */
  ENG_SUB_AUTOINC = 29
};

/* Physical field types of native ("CORVANE") tables (translation mode 0). */
enum {
  ENG_NAT_ALPHA = 0x01,
  ENG_NAT_DATE = 0x02,
  ENG_NAT_SHORT = 0x03,
  ENG_NAT_LONG = 0x04,
  ENG_NAT_MONEY = 0x05,
  ENG_NAT_NUMBER = 0x06,
  ENG_NAT_LOGICAL = 0x09,
  ENG_NAT_MEMO = 0x0C,
  ENG_NAT_BINARY = 0x0D,
  ENG_NAT_FMTMEMO = 0x0E,
  ENG_NAT_OLE = 0x0F,
  ENG_NAT_GRAPHIC = 0x10,
  ENG_NAT_TIME = 0x14,
  ENG_NAT_TIMESTAMP = 0x15,
  ENG_NAT_AUTOINC = 0x16,
  ENG_NAT_BCD = 0x17,
  ENG_NAT_BYTES = 0x18
};

/* Physical field types of dBASE tables: the type character of the file. */
enum {
  ENG_DBF_CHAR = 'C',
  ENG_DBF_NUMERIC = 'N',
  ENG_DBF_FLOAT = 'F',
  ENG_DBF_DATE = 'D',
  ENG_DBF_LOGICAL = 'L',
  ENG_DBF_MEMO = 'M',
  ENG_DBF_BINARY = 'B',
  ENG_DBF_GENERAL = 'G'
};

/* Translation modes of EngOpenTable. */
enum { ENG_XLT_NONE = 0, ENG_XLT_FIELD = 2 };
/* Open and share modes. */
enum { ENG_OPEN_READWRITE = 0, ENG_OPEN_READONLY = 1 };
enum { ENG_SHARE_SHARED = 0, ENG_SHARE_EXCLUSIVE = 1 };
/* Lock words of the record-reading entries and lock kinds of EngLockTable. */
enum { ENG_NOLOCK = 0, ENG_WRITELOCK = 1, ENG_READLOCK = 2 };
/* Bookmark comparison results. */
enum { ENG_CMP_BEFORE = -1, ENG_CMP_EQUAL = 0, ENG_CMP_AFTER = 1, ENG_CMP_NOTCOMPARABLE = 2 };

/* Property numbers of EngSetProperty. */
#define ENG_PROP_XLTMODE      0x00050005u /* value: translation mode */
#define ENG_PROP_SOFTDELETEON 0x00050009u /* value: 1 show deleted records */
#define ENG_PROP_QUOTEALL     0x03050000u /* text driver: value 1 quotes every field on write */
/* Value 1 drops the job's writes to a table opened exclusively (every
 * write since the open or the last end-of-edit step, none of which is in
 * the file yet): the table reads as before them.  The cursor is to be
 * positioned anew.  A table not opened exclusively: ENGERR_NOTSUPPORTED. */
#define ENG_PROP_DROPJOB 0x7F000001u
/* Value 1 groups the writes to a table not opened exclusively into shared
 * commits until value 0 ends the group (levels nest; the last close of
 * the table ends it too): a run of posts (a replace of every match) then
 * costs one commit and its syncs per group instead of one per record. A
 * group commits what it holds at the first write after it has been open
 * 200 ms, so that another process's writer waits about that long at most
 * (its busy wait allows seconds).
 * A table opened exclusively groups its job's writes anyway: no effect. */
#define ENG_PROP_GROUPWRITES 0x7F000002u

/* Driver type names. */
#define ENG_DRV_NATIVE "CORVANE"
#define ENG_DRV_DBASE  "DBASE"
#define ENG_DRV_ASCII  "ASCIIDRV"

/* Optional-parameter names of table creation. */
#define ENG_OPT_LEVEL      "LEVEL"
#define ENG_OPT_LANGDRIVER "LANGDRIVER"

/* ------------------------------------------------------------------ */
/* Records                                                            */
/* ------------------------------------------------------------------ */

#define ENG_NAMELEN 32  /* field, index tag, driver and ld names, with zero */
#define ENG_PATHLEN 260 /* table and file paths, with zero */

/* FLDDESC: one field descriptor, 52 bytes, field n is entry n - 1. */
typedef struct FLDDESC {
  uint16_t fieldNum;      /*  0: 1-based field number */
  char name[ENG_NAMELEN]; /*  2: zero-terminated, table character set */
  uint16_t type;          /* 34: ENG_FLD_* (logical) or physical type */
  uint16_t subType;       /* 36: ENG_SUB_* or 0 */
  uint16_t units1;        /* 38: size (text width, bytes, BCD precision) */
  uint16_t units2;        /* 40: decimals */
  uint16_t offset;        /* 42: offset of the value in the record buffer */
  uint16_t length;        /* 44: bytes in the record buffer (text: size + 1) */
  uint16_t nullOffset;    /* 46: offset of the blank flag byte in the buffer */
  uint16_t validity;      /* 48: non-zero when the field has validity checks */
  uint16_t rights;        /* 50: 0 read/write, 1 read only, 2 none, 3 unknown */
} FLDDESC;

/* CURPROPS: cursor properties, 286 bytes. */
typedef struct CURPROPS {
  char tableName[130];          /*   0: file-name part of the table */
  char driverType[ENG_NAMELEN]; /* 130: "CORVANE", "DBASE", "ASCIIDRV" ... */
  uint16_t fieldCount;          /* 162 */
  uint16_t keyFieldCount;       /* 164: fields of the primary key (0: none) */
  uint16_t recordSize;          /* 166: bytes of a record buffer */
  uint16_t reserved168;         /* 168 */
  uint16_t indexCount;          /* 170 */
  uint16_t vchkCount;           /* 172: validity-check descriptors */
  uint16_t refIntCount;         /* 174 */
  uint16_t bookmarkSize;        /* 176: bytes of a bookmark */
  uint16_t stableBookmarks;     /* 178: 1 when bookmarks survive changes */
  uint16_t openMode;            /* 180: ENG_OPEN_* (1 read-only) */
  uint16_t shareMode;           /* 182: ENG_SHARE_* */
  uint16_t indexed;             /* 184: 1 the cursor has a current index */
  int16_t seqNums;              /* 186: 1 native table with sequence numbers, 0 record numbers */
  uint16_t softDeletes;         /* 188: records carry a deleted flag */
  uint16_t deletedOn;           /* 190: deleted records are shown */
  uint16_t refRange;            /* 192: 1 a range is set */
  uint16_t xltMode;             /* 194: translation mode */
  uint16_t restructVersion;     /* 196: changes with every restructure */
  uint16_t blobCount;           /* 198: blob fields */
  uint16_t rightsLevel;         /* 200: 0..15; editing needs 3, inserting 7 */
  uint16_t reserved202[4];      /* 202 */
  uint16_t tableLevel;          /* 210: native 4, 5 or 7; dBASE 3 or 4 */
  char ldName[ENG_NAMELEN];     /* 212: language-driver name */
  uint16_t reserved244[4];      /* 244 */
  uint16_t noEndEditStep;       /* 252: 1: posts need no end-of-edit step */
  uint16_t uniDirectional;      /* 254 */
  uint16_t tableType;           /* 256: ENG_TT_* */
  uint16_t reserved258[14];     /* 258 */
} CURPROPS;

enum { ENG_TT_NATIVE = 1, ENG_TT_DBASE = 2, ENG_TT_ASCII = 3, ENG_TT_LIST = 4 };

/* ------------------------------------------------------------------ */
/* Query processor (EngNewQuery ... EngAnswerToTable, 902-933)        */
/* ------------------------------------------------------------------ */
/*
 * A query is a set of query-by-example lines, one per (table occurrence,
 * field): EngAddQueryLine(query, table, 0, 0, field, occurrence, check
 * kind, expression).  EngPrepareQuery checks the lines and translates them
 * into one SQL statement over the tables (the line language and the
 * translation: host/engine/docs/queries.md); EngRunQuery runs it into the
 * answer table named by EngSetQueryAnswer (a native table, replaced when it
 * exists; without a name a private table in TMPDIR, removed
 * with the query), EngRunQueryCursor into a cursor on the answer.
 *
 * EngReadQueryText makes a query from the readable text (form 80: the
 * format of query files, host/engine/docs/queries.md); answer, when not
 * null, names the answer in place of the text's; *errLine receives the
 * 1-based line of a refused text (0 otherwise).
 *
 * Answer fields: the checked fields in line order, then one field per
 * "calc" operator in line order; a field may be named with "as NAME".
 * Without an order list the answer is sorted by its checked fields (each
 * descending where its check kind says so); duplicates are removed unless
 * a line keeps them (check kind 2) or the query has calc operators (one
 * record per group).
 */
enum { ENG_QUERY_MAXEXPR = 255 }; /* bytes of one line's expression, without the zero */
enum { ENG_QUERY_MAXLINES = 512, ENG_QUERY_MAXTABLES = 32, ENG_QUERY_MAXOCCURRENCE = 255 };
/* Query kinds of EngNewQuery: 0 an answer of the checked fields; 1..3 are
 * accepted and kept (EngGetQueryOption ENG_QUERYOPT_KIND) and answer alike. */
enum { ENG_QUERYKIND_ANSWER = 0, ENG_QUERYKIND_LAST = 3 };
/* Check kinds of a query line. */
enum {
  ENG_CHECK_NONE = 0,      /* the field is not in the answer */
  ENG_CHECK_PLAIN = 1,     /* in the answer, ascending, duplicates removed */
  ENG_CHECK_KEEPDUPS = 2,  /* in the answer, every record kept */
  ENG_CHECK_DESCENDING = 3 /* in the answer, descending */
};
/* Options of EngSetQueryOption / EngGetQueryOption. */
enum {
  ENG_QUERYOPT_LANGUAGE = 1, /* text: the session's language (kept, answered back) */
  ENG_QUERYOPT_DATEFMT = 2,  /* ENG_QUERY_DATEFMT_SIZE bytes: separator text (4 bytes), then 5 order bytes */
  ENG_QUERYOPT_NUMFMT = 3,   /* ENG_QUERY_NUMFMT_SIZE bytes: decimal point, thousands separator, 2 bytes */
  ENG_QUERYOPT_KIND = 4,     /* get only: uint16_t query kind */
  ENG_QUERYOPT_LDNAME = 11   /* get only: the language-driver name of the answer (text, ENG_NAMELEN) */
};
enum { ENG_QUERY_NUMFMT_SIZE = 4, ENG_QUERY_DATEFMT_SIZE = 9 };
/* Line length of the readable query text (EngQueryTextLength, form 80). */
enum { ENG_QUERYTEXT_FORM80 = 80 };
/* Result codes of the query processor (class 0x2E). */
enum {
  ENGERR_QRYSYNTAX = 0x2E01,        /* an expression the line language does not have */
  ENGERR_QRYNOFIELD = 0x2E02,       /* a line names a field its table does not have */
  ENGERR_QRYEXPRLONG = 0x2E03,      /* an expression longer than ENG_QUERY_MAXEXPR */
  ENGERR_QRYNOANSWER = 0x2E04,      /* no line checks a field or calculates */
  ENGERR_QRYEXAMPLE = 0x2E05,       /* an example element joining values of different kinds */
  ENGERR_QRYNOTPREPARED = 0x2E06,   /* run or answer properties before EngPrepareQuery */
  ENGERR_QRYTYPE = 0x2E07,          /* a constant that is no value of its field's type */
  ENGERR_QRYORDER = 0x2E08,         /* an order list naming a field the answer does not have */
  ENGERR_QRYTOOMANYLINES = 0x2E09,  /* more than ENG_QUERY_MAXLINES lines */
  ENGERR_QRYOCCURRENCE = 0x2E0A,    /* an occurrence outside 1 to ENG_QUERY_MAXOCCURRENCE */
  ENGERR_QRYTOOMANYTABLES = 0x2E0B, /* more than ENG_QUERY_MAXTABLES (table, occurrence) pairs */
  ENGERR_QRYINVALID = 0x2E28        /* lines that give no single answer (a table joined to none) */
};

/* INDEXINFO: index descriptor, 728 bytes.  All zero = no index. */
typedef struct INDEXINFO {
  char name[128];            /*   0: index name or index file name */
  uint16_t indexId;          /* 128: native secondary index number, 0 primary */
  char tagName[ENG_NAMELEN]; /* 130: dBASE tag */
  char format[ENG_NAMELEN];  /* 162: "PRIMARY", "SECONDARY", "MDX", "NDX" */
  uint16_t primary;          /* 194 */
  uint16_t unique;           /* 196 */
  uint16_t descending;       /* 198 */
  uint16_t maintained;       /* 200 */
  uint16_t subset;           /* 202 */
  uint16_t expIdx;           /* 204: expression index */
  uint16_t cost;             /* 206 */
  uint16_t fldsInKey;        /* 208: key field count */
  uint16_t keyLen;           /* 210: bytes of a key */
  uint16_t outOfDate;        /* 212: set and not maintained: not listed */
  uint16_t keyExpType;       /* 214 */
  uint16_t keyFields[16];    /* 216: key field numbers; below 1 an expression part */
  char keyExp[205];          /* 248: key expression */
  uint8_t caseInsensitive;   /* 453 */
  char keyCond[236];         /* 454: condition expression */
  uint16_t condExpr;         /* 690: non-zero for a conditional (expression) index */
  uint16_t blockSize;        /* 692 */
  uint16_t restructVersion;  /* 694 */
  char reserved696[32];      /* 696 */
} INDEXINFO;

/* VCHKDESC: validity checks of one field, 1038 bytes. */
typedef struct VCHKDESC {
  uint16_t fieldNum;       /*   0 */
  uint16_t required;       /*   2 */
  uint16_t hasMin;         /*   4 */
  uint16_t hasMax;         /*   6 */
  uint16_t hasDefault;     /*   8 */
  uint8_t minVal[256];     /*  10 */
  uint8_t maxVal[256];     /* 266 */
  uint8_t defaultVal[256]; /* 522 */
  char picture[176];       /* 778 */
  uint16_t lookupType;     /* 954: 0..4 */
  char lookupTable[82];    /* 956 */
} VCHKDESC;

/* Record properties, filled by read and move entries when asked. */
typedef struct ENGRECPROPS {
  uint32_t seqNum;     /*  0: 1-based position in the current order (native) */
  uint32_t recNum;     /*  4: physical record number (1-based) */
  uint16_t reserved8;  /*  8 */
  uint16_t locked;     /* 10: 1 when this session holds the record lock */
  uint16_t deleted;    /* 12: 1 when the record is marked deleted */
  uint16_t reserved14; /* 14 */
} ENGRECPROPS;

/* BCD value, the engine's 34-byte form: precision, sign and places, then
 * 32 bytes of decimal digits two to a byte (high nibble first), the digits
 * left-aligned in precision positions of which the last `places` are the
 * fraction. */
typedef struct ENGBCD {
  uint8_t precision;  /* 1..64 digits */
  uint8_t signPlaces; /* bit 7 negative, bit 6 special (blank), bits 0-5 places */
  uint8_t fraction[32];
} ENGBCD;

/* Table description for EngCreateTable and EngCreateTempTable.  Field
 * descriptors carry logical types (ENG_FLD_*, as translation mode 2 shows
 * them; EngConvertFieldDescs turns a driver's own types into them).
 * Optional parameters are named by descriptors (name, type, offset, length)
 * into the value buffer: "LEVEL" (text "3", "4", "5", "7"; native tables of
 * level 3 and 4 take only text, date, short, number, money and, from 4,
 * blobs, within 255 fields and 1350 bytes keyed / 4000 unkeyed),
 * "LANGDRIVER" (a driver name, e.g. "ANSIINTL", "DEUTSCH", "ascii").
 * A native table may carry a master password (only its salted hash is
 * stored; a cursor then opens only for a session that added the password
 * with EngAddPassword, else 0x2902) and validity checks, one VCHKDESC per
 * field (fieldNum 1..fieldCount, each field once, lookup type 0-4), which
 * EngGetVchkDesc, EngOpenVchkList and CURPROPS vchkCount / FLDDESC
 * validity report.  Other drivers refuse both with 0x3001. */
typedef struct ENGTABLEDESC {
  char tableName[ENG_PATHLEN];  /* name or path; extension optional */
  char driverType[ENG_NAMELEN]; /* "CORVANE", "DBASE", "ASCIIDRV" or "" (from the extension) */
  char password[ENG_NAMELEN];   /* native tables: master password ("" none); other drivers: empty */
  uint16_t pack;                /* unused */
  uint16_t fieldCount;
  const uint16_t *fieldOps; /* one operation word per field (1 = add), may be null */
  const FLDDESC *fields;    /* fieldCount descriptors */
  uint16_t indexCount;
  const INDEXINFO *indexes; /* a primary index keys the table on its leading fields */
  uint16_t vchkCount;
  const VCHKDESC *vchks;
  uint16_t optParamCount;
  const FLDDESC *optParamDescs;
  const void *optParamValues;
} ENGTABLEDESC;

/* Language-driver object as the engine hands it out. */
struct ENGLDOBJ {
  uint16_t id;                   /* engine's number for the driver */
  uint16_t codePage;             /* e.g. 1252, 850, 437 */
  uint16_t kind;                 /* 1 table driver */
  uint8_t charSet;               /* 1 OEM, 2 ANSI */
  uint8_t caseSensitive;         /* 1 when keys compare case-sensitively */
  char description[ENG_NAMELEN]; /* human description */
  char name[ENG_NAMELEN];        /* e.g. "intl", "ascii", "ANSI_INTL" */
  void *impl;                    /* the engine's own driver record */
};

/* System information. */
typedef struct ENGSYSINFO {
  uint16_t version;             /* engine version, e.g. 0x0200 */
  uint16_t sessions;            /* open sessions */
  uint16_t databases;           /* open databases */
  uint16_t cursors;             /* open cursors */
  char defaultLd[ENG_NAMELEN];  /* name of the default language driver */
  char configFile[ENG_PATHLEN]; /* active configuration file */
  char workDir[ENG_PATHLEN];    /* working directory (default database) */
} ENGSYSINFO;

/* The configuration entries (EngConfig...).  Handle 0 is the active
 * configuration, other handles come from EngConfigOpen.  Parameters travel
 * as descriptors (the name in FLDDESC.name, type ENG_FLD_ZSTRING) and
 * values in slots of ENG_CFG_VALUESLOT bytes, the value of descriptor i in
 * slot i.  EngConfigReadNode takes the number of slots the caller has in
 * *count (0 means ENG_CFG_CALLSLOTS) and answers the node's parameter count
 * there; when the node has more parameters than slots, the slots are
 * filled and the result is ENGERR_BUFFTOOSMALL, so the caller can read the
 * node whole with more slots.  Add and modify take any count.
 * EngConfigNextChild answers ENGERR_CFGNOCHILD past a node's last child and
 * ENGERR_POSSTATE past the root's last child (the end of a walk).  Texts
 * are stored as given (the configuration utility sends OEM). */
#define ENG_CFG_VALUESLOT 128 /* bytes of a value slot, zero-terminated */
#define ENG_CFG_CALLSLOTS 17  /* slots a caller traditionally has */
#define ENG_CFG_HELPLEN   256 /* bytes of the text buffer of EngConfigParamHelp */
#define ENG_CFG_PATHLEN   128 /* node paths, with zero */
/* Start-up record of KVIINITFN: ENG_STARTREC_SIZE bytes, zero but for the
 * zero-terminated path of the configuration file to use at byte
 * ENG_STARTREC_CFGPATH (a file that does not exist: the built-in defaults). */
#define ENG_STARTREC_SIZE    232
#define ENG_STARTREC_CFGPATH 82

/* Transaction information. */
typedef struct ENGXINFO {
  uint16_t state; /* 0 none, 1 active */
  uint16_t isolation;
} ENGXINFO;

/* ------------------------------------------------------------------ */
/* Cursor layers                                                      */
/* ------------------------------------------------------------------ */

/* A method of a cursor-method table: each slot has its own signature
 * (ENGM_*); the table stores them as this generic pointer type. */
typedef void (*ENGMETHOD)(void);

/* Number of slots in a cursor-method table.  A layer hands the engine a
 * table of ENG_METHOD_SLOTS pointers; a null slot passes the call to the
 * cursor below. */
#define ENG_METHOD_SLOTS 104

typedef struct ENGMETHODTABLE {
  ENGMETHOD slot[ENG_METHOD_SLOTS];
} ENGMETHODTABLE;

/* Layer kinds. */
enum { ENG_LAYER_BASE = 0, ENG_LAYER_COEDIT = 1, ENG_LAYER_REFRESH = 3 };

/* Head of every cursor record.  Layers read it by field name; the private
 * area of a pushed layer follows the head (ENG_LAYER_PRIVATE). */
struct ENGLAYERHEAD {
  const ENGMETHODTABLE *methods; /* installed table: own methods, pass-through in empty slots */
  ENGLAYERHEAD *self;            /* the record itself while the handle is valid, else null */
  uint16_t id;                   /* the layer's id (49 refresh, 101 coedit) */
  uint16_t kind;                 /* ENG_LAYER_* */
  ENGSESSION session;            /* session of the cursor */
  ENGCUR lower;                  /* cursor below this layer; null for the engine's cursor */
  uint32_t privateSize;          /* bytes of the private area */
  uint32_t reserved;
};

#define ENG_LAYER_PRIVATE(h) ((void *)((unsigned char *)(h) + sizeof(ENGLAYERHEAD)))

/* Cursor-method slots.  Every method receives the layer (or cursor)
 * record first and returns the engine's result. */
enum {
  ENGSLOT_GETPROPS = 0,        /* (CURPROPS*) */
  ENGSLOT_GETFIELDDESCS = 1,   /* (FLDDESC*) */
  ENGSLOT_NEXT = 2,            /* (lock, buf, ENGRECPROPS*) */
  ENGSLOT_PRIOR = 3,           /* (lock, buf, ENGRECPROPS*) */
  ENGSLOT_READ = 4,            /* (lock, buf, ENGRECPROPS*) */
  ENGSLOT_MOVEBY = 5,          /* (n, lock, buf, ENGRECPROPS*, int32_t* moved) */
  ENGSLOT_BLANK = 6,           /* (buf) */
  ENGSLOT_INSERT = 7,          /* (lock, buf, reserved, uint16_t* out) */
  ENGSLOT_DELETE = 8,          /* (buf or null: receives the deleted record) */
  ENGSLOT_MODIFY = 9,          /* (buf, reserved, release, uint16_t* out) */
  ENGSLOT_TOSTART = 10,        /* () */
  ENGSLOT_TOEND = 11,          /* () */
  ENGSLOT_TOCURSOR = 12,       /* (ENGCUR source) */
  ENGSLOT_GETBOOKMARK = 13,    /* (void* bookmark) */
  ENGSLOT_GOTOBOOKMARK = 14,   /* (const void* bookmark) */
  ENGSLOT_CMPBOOKMARKS = 15,   /* (const void*, const void*, int16_t* result) */
  ENGSLOT_CLONE = 16,          /* (readOnly, flags, ENGCUR* out) */
  ENGSLOT_SWITCHINDEX = 19,    /* (name, tag, id, keepRecord, ENGCUR* out) */
  ENGSLOT_GETINDEXINFO = 20,   /* (n, INDEXINFO*) */
  ENGSLOT_SETTOKEY = 21,       /* (searchCond, fields, partialLen, const void* key, reserved) */
  ENGSLOT_EXTRACTKEY = 22,     /* (const void* buf, void* key) */
  ENGSLOT_SETRANGE = 23,       /* (keySearch, f1, len1, key1, incl1, f2, len2, key2, incl2) */
  ENGSLOT_GETSEQNO = 24,       /* (uint32_t* out) */
  ENGSLOT_GOTOSEQNO = 25,      /* (uint32_t seqNo) */
  ENGSLOT_RECCOUNT = 26,       /* (uint32_t* out) */
  ENGSLOT_CLOSE = 27,          /* () */
  ENGSLOT_GETFIELD = 28,       /* (field, const void* buf, void* value, uint16_t* blank) */
  ENGSLOT_PUTFIELD = 29,       /* (field, void* buf, const void* value or null = blank) */
  ENGSLOT_READMEMOINREC = 30,  /* (field, const void* buf, void* out) */
  ENGSLOT_CHECKFIELD = 31,     /* (field, const void* value, uint16_t* ok) */
  ENGSLOT_UNDELETE = 32,       /* () */
  ENGSLOT_ISRECLOCKED = 33,    /* (uint16_t* locked) */
  ENGSLOT_SETROWWINDOW = 34,   /* (uint16_t* before, uint16_t* after) */
  ENGSLOT_BEGINREFRESH = 35,   /* (word, buf or null) */
  ENGSLOT_ENDREFRESH = 36,     /* (buf or null) */
  ENGSLOT_GETROWWINDOW = 37,   /* (ownOnly, uint16_t* before, uint16_t* after) */
  ENGSLOT_REFRESH = 38,        /* () */
  ENGSLOT_CURSORLD = 39,       /* (ENGLD* out) */
  ENGSLOT_SETPROPERTY = 40,    /* (uint32_t prop, uint32_t value) */
  ENGSLOT_OPENBLOB = 42,       /* (buf, field, mode) */
  ENGSLOT_BLOBSIZE = 43,       /* (buf, field, uint32_t* size) */
  ENGSLOT_READBLOB = 44,       /* (buf, field, start, count, dst, uint32_t* got) */
  ENGSLOT_WRITEBLOB = 45,      /* (buf, field, start, count, src) */
  ENGSLOT_TRUNCBLOB = 46,      /* (buf, field, length) */
  ENGSLOT_CLOSEBLOB = 47,      /* (buf, field; 0 = all) */
  ENGSLOT_GOTORECNO = 48,      /* (uint32_t recNo) */
  ENGSLOT_GETRECNO = 49,       /* (uint32_t* out) */
  ENGSLOT_LOCKSTEP = 53,       /* (word): record-lock step */
  ENGSLOT_ENDEDIT = 54,        /* (word): end-of-edit step */
  ENGSLOT_BLOBOP = 56,         /* (buf, field, word, word) */
  ENGSLOT_SETPOSSTATE = 58,    /* (word) */
  ENGSLOT_GETPOSSTATE = 59,    /* (): 0 on a record, 0x2201 before, 0x2202 after */
  ENGSLOT_CMPKEYS = 82,        /* (key1, key2, fields, partialLen, int16_t* result) */
  ENGSLOT_SETFIELDLAYOUT = 84, /* (count, const FLDDESC* or null = reset) */
  ENGSLOT_RECORDOP = 85,       /* () */
  ENGSLOT_FIELDLAYOUTOP = 94   /* (count, const FLDDESC*, word, word) */
};

typedef ENGRESULT (*ENGM_GETPROPS)(ENGCUR, CURPROPS *);
typedef ENGRESULT (*ENGM_GETFIELDDESCS)(ENGCUR, FLDDESC *);
typedef ENGRESULT (*ENGM_READ)(ENGCUR, uint16_t lock, void *buf, ENGRECPROPS *props); /* 2, 3, 4 */
typedef ENGRESULT (*ENGM_MOVEBY)(ENGCUR, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props,
                                 int32_t *moved);
typedef ENGRESULT (*ENGM_BLANK)(ENGCUR, void *buf);
typedef ENGRESULT (*ENGM_INSERT)(ENGCUR, uint16_t lock, void *buf, uint16_t reserved, uint16_t *out);
typedef ENGRESULT (*ENGM_DELETE)(ENGCUR, void *buf);
typedef ENGRESULT (*ENGM_MODIFY)(ENGCUR, void *buf, uint16_t reserved, uint16_t release, uint16_t *out);
typedef ENGRESULT (*ENGM_VOID)(ENGCUR); /* 10, 11, 27, 32, 38, 59, 85 */
typedef ENGRESULT (*ENGM_TOCURSOR)(ENGCUR, ENGCUR source);
typedef ENGRESULT (*ENGM_GETBOOKMARK)(ENGCUR, void *bookmark);
typedef ENGRESULT (*ENGM_GOTOBOOKMARK)(ENGCUR, const void *bookmark);
typedef ENGRESULT (*ENGM_CMPBOOKMARKS)(ENGCUR, const void *a, const void *b, int16_t *result);
typedef ENGRESULT (*ENGM_CLONE)(ENGCUR, uint16_t readOnly, uint16_t flags, ENGCUR *out);
typedef ENGRESULT (*ENGM_SWITCHINDEX)(ENGCUR, const char *name, const char *tag, uint16_t id,
                                      uint16_t keepRecord, ENGCUR *out);
typedef ENGRESULT (*ENGM_GETINDEXINFO)(ENGCUR, uint16_t n, INDEXINFO *);
typedef ENGRESULT (*ENGM_SETTOKEY)(ENGCUR, uint16_t searchCond, uint16_t fields, uint16_t partialLen,
                                   const void *key, uint16_t reserved);
typedef ENGRESULT (*ENGM_EXTRACTKEY)(ENGCUR, const void *buf, void *key);
typedef ENGRESULT (*ENGM_SETRANGE)(ENGCUR, uint16_t keySearch, uint16_t fields1, uint16_t len1,
                                   const void *key1, uint16_t incl1, uint16_t fields2, uint16_t len2,
                                   const void *key2, uint16_t incl2);
typedef ENGRESULT (*ENGM_GETU32)(ENGCUR, uint32_t *out);  /* 24, 26, 49 */
typedef ENGRESULT (*ENGM_SETU32)(ENGCUR, uint32_t value); /* 25, 48 */
typedef ENGRESULT (*ENGM_GETFIELD)(ENGCUR, uint16_t field, const void *buf, void *value, uint16_t *blank);
typedef ENGRESULT (*ENGM_PUTFIELD)(ENGCUR, uint16_t field, void *buf, const void *value);
typedef ENGRESULT (*ENGM_READMEMOINREC)(ENGCUR, uint16_t field, const void *buf, void *out);
typedef ENGRESULT (*ENGM_CHECKFIELD)(ENGCUR, uint16_t field, const void *value, uint16_t *ok);
typedef ENGRESULT (*ENGM_GETWORD)(ENGCUR, uint16_t *out); /* 33 */
typedef ENGRESULT (*ENGM_SETROWWINDOW)(ENGCUR, uint16_t *before, uint16_t *after);
typedef ENGRESULT (*ENGM_BEGINREFRESH)(ENGCUR, uint16_t word, void *buf);
typedef ENGRESULT (*ENGM_ENDREFRESH)(ENGCUR, void *buf);
typedef ENGRESULT (*ENGM_GETROWWINDOW)(ENGCUR, uint16_t ownOnly, uint16_t *before, uint16_t *after);
typedef ENGRESULT (*ENGM_CURSORLD)(ENGCUR, ENGLD *out);
typedef ENGRESULT (*ENGM_SETPROPERTY)(ENGCUR, uint32_t prop, uint32_t value);
typedef ENGRESULT (*ENGM_OPENBLOB)(ENGCUR, void *buf, uint16_t field, uint16_t mode);
typedef ENGRESULT (*ENGM_BLOBSIZE)(ENGCUR, void *buf, uint16_t field, uint32_t *size);
typedef ENGRESULT (*ENGM_READBLOB)(ENGCUR, void *buf, uint16_t field, uint32_t start, uint32_t count,
                                   void *dst, uint32_t *got);
typedef ENGRESULT (*ENGM_WRITEBLOB)(ENGCUR, void *buf, uint16_t field, uint32_t start, uint32_t count,
                                    const void *src);
typedef ENGRESULT (*ENGM_TRUNCBLOB)(ENGCUR, void *buf, uint16_t field, uint32_t length);
typedef ENGRESULT (*ENGM_CLOSEBLOB)(ENGCUR, void *buf, uint16_t field);
typedef ENGRESULT (*ENGM_SETWORD)(ENGCUR, uint16_t word); /* 53, 54, 58 */
typedef ENGRESULT (*ENGM_BLOBOP)(ENGCUR, void *buf, uint16_t field, uint16_t a, uint16_t b);
typedef ENGRESULT (*ENGM_CMPKEYS)(ENGCUR, const void *key1, const void *key2, uint16_t fields,
                                  uint16_t partialLen, int16_t *result);
typedef ENGRESULT (*ENGM_SETFIELDLAYOUT)(ENGCUR, uint16_t count, const FLDDESC *descs);
typedef ENGRESULT (*ENGM_FIELDLAYOUTOP)(ENGCUR, uint16_t count, const FLDDESC *descs, uint16_t a, uint16_t b);

/* Change-notice callback: kind (5 this cursor's table changed by another
 * session or process), the client data given to EngSetNotify.  A notice is
 * delivered on the cursor's next engine call, or when the host polls
 * (EngPollNotify, EngCheckState). */
typedef ENGRESULT (*ENGNOTIFYPROC)(uint16_t kind, uintptr_t clientData, void *info);

/* ------------------------------------------------------------------ */
/* Entries: ordinal, name, parameters                                 */
/* ------------------------------------------------------------------ */

/*
 * ENG_ENTRIES(X) calls X(ordinal, name, (parameter list), (argument list))
 * once per named engine entry, in ascending ordinal order.  The binding
 * makes one stub per entry from it; the engine checks its export table
 * against it.
 */
#define ENG_ENTRIES(X)                                                                                       \
  X(4, EngOpenDatabase,                                                                                      \
    (const char *name, const char *type, uint16_t openMode, uint16_t shareMode, const char *password,        \
     uint16_t optCount, const FLDDESC *optDescs, const void *optValues, ENGDB *db),                          \
    (name, type, openMode, shareMode, password, optCount, optDescs, optValues, db))                          \
  X(5, EngCloseDatabase, (ENGDB * db), (db))                                                                 \
  X(6, EngOpenTable,                                                                                         \
    (ENGDB db, const char *table, const char *driverType, const char *indexName, const char *indexTag,       \
     uint16_t indexId, uint16_t openMode, uint16_t shareMode, uint16_t xltMode, uint16_t uniDirectional,     \
     const void *optParams, ENGCUR *cursor),                                                                 \
    (db, table, driverType, indexName, indexTag, indexId, openMode, shareMode, xltMode, uniDirectional,      \
     optParams, cursor))                                                                                     \
  X(7, EngGetCurProps, (ENGCUR cur, CURPROPS * props), (cur, props))                                         \
  X(9, EngGetFieldDescs, (ENGCUR cur, FLDDESC * descs), (cur, descs))                                        \
  X(10, EngAddPassword, (const char *password), (password))                                                  \
  X(11, EngDropPassword, (const char *password), (password))                                                 \
  X(12, EngCloseCursor, (ENGCUR * cur), (cur))                                                               \
  X(13, EngMoveToStart, (ENGCUR cur), (cur))                                                                 \
  X(14, EngMoveToEnd, (ENGCUR cur), (cur))                                                                   \
  X(15, EngMoveToCursor, (ENGCUR cur, ENGCUR source), (cur, source))                                         \
  X(16, EngNextRecord, (ENGCUR cur, uint16_t lock, void *buf, ENGRECPROPS *props), (cur, lock, buf, props))  \
  X(17, EngPriorRecord, (ENGCUR cur, uint16_t lock, void *buf, ENGRECPROPS *props), (cur, lock, buf, props)) \
  X(18, EngReadRecord, (ENGCUR cur, uint16_t lock, void *buf, ENGRECPROPS *props), (cur, lock, buf, props))  \
  X(19, EngMoveBy, (ENGCUR cur, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved),    \
    (cur, n, lock, buf, props, moved))                                                                       \
  X(21, EngRecordCount, (ENGCUR cur, uint32_t * count), (cur, count))                                        \
  X(22, EngInsertRecord, (ENGCUR cur, uint16_t lock, void *buf), (cur, lock, buf))                           \
  X(23, EngWriteRecord, (ENGCUR cur, void *buf, uint16_t release), (cur, buf, release))                      \
  X(24, EngDeleteRecord, (ENGCUR cur, void *buf), (cur, buf))                                                \
  X(28, EngSetRange,                                                                                         \
    (ENGCUR cur, uint16_t keySearch, uint16_t fields1, uint16_t len1, const void *key1, uint16_t incl1,      \
     uint16_t fields2, uint16_t len2, const void *key2, uint16_t incl2),                                     \
    (cur, keySearch, fields1, len1, key1, incl1, fields2, len2, key2, incl2))                                \
  X(35, EngOpenIndexList, (ENGDB db, const char *table, const char *driverType, ENGCUR *list),               \
    (db, table, driverType, list))                                                                           \
  X(37, EngOpenLdList, (ENGCUR * list), (list))                                                              \
  X(38, EngOpenVchkList,                                                                                     \
    (ENGDB db, const char *table, const char *driverType, uint16_t reserved, ENGCUR *list),                  \
    (db, table, driverType, reserved, list))                                                                 \
  X(50, EngEnterLinkMode, (ENGCUR * cur), (cur))                                                             \
  X(51, EngLeaveLinkMode, (ENGCUR * cur), (cur))                                                             \
  X(52, EngLinkDetail,                                                                                       \
    (ENGCUR master, ENGCUR detail, uint16_t fieldCount, const uint16_t *masterFields,                        \
     const uint16_t *detailFields),                                                                          \
    (master, detail, fieldCount, masterFields, detailFields))                                                \
  X(53, EngUnlinkDetail, (ENGCUR detail), (detail))                                                          \
  X(55, EngIsRecordLocked, (ENGCUR cur, uint16_t * locked), (cur, locked))                                   \
  X(58, EngLinkDetailExpr, (ENGCUR master, ENGCUR detail, uint16_t keyLen, const char *expr),                \
    (master, detail, keyLen, expr))                                                                          \
  X(59, EngCursorOp59, (ENGCUR cur), (cur))                                                                  \
  X(63, EngLockTable, (ENGDB db, const char *table, const char *driverType, uint16_t lockKind),              \
    (db, table, driverType, lockKind))                                                                       \
  X(64, EngUnlockTable, (ENGDB db, const char *table, const char *driverType, uint16_t lockKind),            \
    (db, table, driverType, lockKind))                                                                       \
  X(65, EngCursorOp65, (ENGCUR cur, uint16_t word), (cur, word))                                             \
  X(66, EngRefreshCursor, (ENGCUR cur), (cur))                                                               \
  X(100, EngOpenBlob, (ENGCUR cur, void *buf, uint16_t field, uint16_t mode), (cur, buf, field, mode))       \
  X(101, EngBlobSize, (ENGCUR cur, void *buf, uint16_t field, uint32_t *size), (cur, buf, field, size))      \
  X(102, EngReadBlob,                                                                                        \
    (ENGCUR cur, void *buf, uint16_t field, uint32_t start, uint32_t count, void *dst, uint32_t *got),       \
    (cur, buf, field, start, count, dst, got))                                                               \
  X(103, EngWriteBlob,                                                                                       \
    (ENGCUR cur, void *buf, uint16_t field, uint32_t start, uint32_t count, const void *src),                \
    (cur, buf, field, start, count, src))                                                                    \
  X(104, EngTruncateBlob, (ENGCUR cur, void *buf, uint16_t field, uint32_t length),                          \
    (cur, buf, field, length))                                                                               \
  X(105, EngCloseBlob, (ENGCUR cur, void *buf, uint16_t field), (cur, buf, field))                           \
  X(106, EngReadMemoInRecord, (ENGCUR cur, uint16_t field, const void *buf, void *out),                      \
    (cur, field, buf, out))                                                                                  \
  X(121, EngSystemInfo, (ENGSYSINFO * info), (info))                                                         \
  X(206, EngSetNotify,                                                                                       \
    (ENGCUR cur, uint16_t kind, uintptr_t clientData, uint16_t infoSize, void *info, ENGNOTIFYPROC proc),    \
    (cur, kind, clientData, infoSize, info, proc))                                                           \
  X(207, EngGetFieldValue, (ENGCUR cur, uint16_t field, const void *buf, void *value, uint16_t *blank),      \
    (cur, field, buf, value, blank))                                                                         \
  X(208, EngPutFieldValue, (ENGCUR cur, uint16_t field, void *buf, const void *value),                       \
    (cur, field, buf, value))                                                                                \
  X(210, EngEncodeDate, (uint16_t month, uint16_t day, int16_t year, ENGDATE * date),                        \
    (month, day, year, date))                                                                                \
  X(211, EngDecodeDate, (ENGDATE date, uint16_t * month, uint16_t * day, int16_t * year),                    \
    (date, month, day, year))                                                                                \
  X(212, EngOpenIndexFile, (ENGCUR cur, const char *indexName, uint16_t indexId), (cur, indexName, indexId)) \
  X(213, EngCloseIndexFile, (ENGCUR cur, const char *indexName, uint16_t indexId),                           \
    (cur, indexName, indexId))                                                                               \
  X(214, EngSwitchIndex,                                                                                     \
    (ENGCUR * cur, const char *indexName, const char *tagName, uint16_t indexId, uint16_t keepRecord),       \
    (cur, indexName, tagName, indexId, keepRecord))                                                          \
  X(215, EngGetIndexInfo, (ENGCUR cur, uint16_t n, INDEXINFO * info), (cur, n, info))                        \
  X(216, EngSetToKey,                                                                                        \
    (ENGCUR cur, uint16_t searchCond, uint16_t fields, uint16_t partialLen, const void *key),                \
    (cur, searchCond, fields, partialLen, key))                                                              \
  X(217, EngGetBookmark, (ENGCUR cur, void *bookmark), (cur, bookmark))                                      \
  X(218, EngGotoBookmark, (ENGCUR cur, const void *bookmark), (cur, bookmark))                               \
  X(219, EngCompareBookmarks, (ENGCUR cur, const void *a, const void *b, int16_t *result),                   \
    (cur, a, b, result))                                                                                     \
  X(220, EngCloneCursor, (ENGCUR cur, uint16_t readOnly, uint16_t flags, ENGCUR * clone),                    \
    (cur, readOnly, flags, clone))                                                                           \
  X(221, EngBlankRecord, (ENGCUR cur, void *buf), (cur, buf))                                                \
  X(222, EngGotoSeqNo, (ENGCUR cur, uint32_t seqNo), (cur, seqNo))                                           \
  X(223, EngGetSeqNo, (ENGCUR cur, uint32_t * seqNo), (cur, seqNo))                                          \
  X(224, EngCheckFieldValue, (ENGCUR cur, uint16_t field, const void *value, uint16_t *ok),                  \
    (cur, field, value, ok))                                                                                 \
  X(230, EngCreateTable, (ENGDB db, uint16_t overwrite, const ENGTABLEDESC *desc), (db, overwrite, desc))    \
  X(234, EngDeleteTable, (ENGDB db, const char *table, const char *driverType), (db, table, driverType))     \
  X(238, EngIndexNumber,                                                                                     \
    (ENGCUR cur, const char *indexName, const char *tagName, uint16_t indexId, uint16_t *number),            \
    (cur, indexName, tagName, indexId, number))                                                              \
  X(239, EngGotoRecNo, (ENGCUR cur, uint32_t recNo), (cur, recNo))                                           \
  X(242, EngEncodeTime, (uint16_t hour, uint16_t minute, uint16_t second, ENGTIME * time),                   \
    (hour, minute, second, time))                                                                            \
  X(243, EngDecodeTime, (ENGTIME time, uint16_t * hour, uint16_t * minute, uint16_t * second),               \
    (time, hour, minute, second))                                                                            \
  X(244, EngEncodeTimestamp, (ENGDATE date, ENGTIME time, ENGTIMESTAMP * ts), (date, time, ts))              \
  X(245, EngDecodeTimestamp, (ENGTIMESTAMP ts, ENGDATE * date, ENGTIME * time), (ts, date, time))            \
  X(257, EngSetFieldLayout, (ENGCUR cur, uint16_t count, const FLDDESC *descs), (cur, count, descs))         \
  X(293, EngCursorLd, (ENGCUR cur, ENGLD * ld), (cur, ld))                                                   \
  X(295, EngCreateTempTable, (ENGDB db, const ENGTABLEDESC *desc, ENGCUR *cur), (db, desc, cur))             \
  X(330, EngSetRowWindow, (ENGCUR cur, uint16_t before, uint16_t after), (cur, before, after))               \
  X(331, EngSaveCursorState, (ENGCUR cur, uint16_t word, void *buf), (cur, word, buf))                       \
  X(332, EngRestoreCursorState, (ENGCUR cur, void *buf), (cur, buf))                                         \
  X(400, EngSaveActiveConfig, (const char *fileName), (fileName))                                            \
  X(401, EngConfigBegin,                                                                                     \
    (uint32_t handle, uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4, uint16_t w5, uint16_t w6,          \
     char *rootPath),                                                                                        \
    (handle, w1, w2, w3, w4, w5, w6, rootPath))                                                              \
  X(402, EngConfigSetNode, (uint32_t handle, const char *path), (handle, path))                              \
  X(403, EngConfigNextChild, (uint32_t handle, char *name), (handle, name))                                  \
  X(404, EngConfigReadNode,                                                                                  \
    (uint32_t handle, const char *path, uint16_t *count, FLDDESC *descs, void *values),                      \
    (handle, path, count, descs, values))                                                                    \
  X(405, EngConfigAddNode,                                                                                   \
    (uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs, const void *values),           \
    (handle, path, count, descs, values))                                                                    \
  X(406, EngConfigModifyNode,                                                                                \
    (uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs, const void *values),           \
    (handle, path, count, descs, values))                                                                    \
  X(407, EngConfigDeleteNode, (uint32_t handle, const char *path), (handle, path))                           \
  X(409, EngConfigParamHelp, (uint32_t handle, const char *path, const char *param, char *text),             \
    (handle, path, param, text))                                                                             \
  X(410, EngConfigMerge, (uint32_t target, uint32_t source, uint16_t w1, uint16_t w2),                       \
    (target, source, w1, w2))                                                                                \
  X(600, EngMemAlloc, (uint32_t size, void **block), (size, block))                                          \
  X(601, EngMemAllocArray, (uint16_t count, const uint32_t *sizes, void **blocks), (count, sizes, blocks))   \
  X(603, EngMemFree, (void *block), (block))                                                                 \
  X(785, EngDefaultLd, (ENGLD * ld), (ld))                                                                   \
  X(789, EngLdByName, (const char *name, ENGLD *ld), (name, ld))                                             \
  X(797, EngLdStringOp797, (ENGLD ld, uint16_t mode, char *text, uint16_t length), (ld, mode, text, length)) \
  X(802, EngAnsiToNative, (ENGLD ld, char *dst, const char *src, uint32_t length, uint16_t *lossy),          \
    (ld, dst, src, length, lossy))                                                                           \
  X(803, EngNativeToAnsi, (ENGLD ld, char *dst, const char *src, uint32_t length, uint16_t *lossy),          \
    (ld, dst, src, length, lossy))                                                                           \
  X(808, EngReleaseLd, (ENGLD ld), (ld))                                                                     \
  X(814, EngLdEnumStart, (void), ())                                                                         \
  X(815, EngLdEnumNext, (ENGLD * ld), (ld))                                                                  \
  X(830, EngUndeleteRecord, (ENGCUR cur), (cur))                                                             \
  X(840, EngAddFilter,                                                                                       \
    (ENGCUR cur, uint32_t clientData, uint16_t priority, uint16_t canAbort, const void *expr,                \
     void *callback, ENGFILTER *filter),                                                                     \
    (cur, clientData, priority, canAbort, expr, callback, filter))                                           \
  X(841, EngDropFilter, (ENGCUR cur, ENGFILTER filter), (cur, filter))                                       \
  X(842, EngActivateFilter, (ENGCUR cur, ENGFILTER filter), (cur, filter))                                   \
  X(845, EngCopyRecords,                                                                                     \
    (ENGCUR source, ENGCUR target, uint16_t mapCount, const uint16_t *sourceFields,                          \
     const uint16_t *targetFields, uint32_t maxRecords, uint32_t *copied, uint32_t *failed, uint16_t all),   \
    (source, target, mapCount, sourceFields, targetFields, maxRecords, copied, failed, all))                 \
  X(862, EngTransactionInfo, (ENGDB db, uint16_t w1, uint16_t w2, ENGXINFO * info), (db, w1, w2, info))      \
  X(876, EngPushCursorLayer,                                                                                 \
    (ENGCUR * cur, uint16_t kind, uint16_t id, const ENGMETHOD *methods, uint16_t privateSize),              \
    (cur, kind, id, methods, privateSize))                                                                   \
  X(877, EngPopCursorLayer, (ENGCUR * cur), (cur))                                                           \
  X(901, EngReadQueryText,                                                                                   \
    (ENGDB db, const char *text, const char *answer, ENGQUERY *query, uint16_t *errLine),                    \
    (db, text, answer, query, errLine))                                                                      \
  X(902, EngNewQuery, (ENGDB db, const char *name, uint16_t kind, ENGQUERY *query), (db, name, kind, query)) \
  X(903, EngAddQueryLine,                                                                                    \
    (ENGQUERY query, const char *table, uint16_t w1, uint16_t w2, const char *field, uint16_t occurrence,    \
     uint16_t checkKind, const char *expr),                                                                  \
    (query, table, w1, w2, field, occurrence, checkKind, expr))                                              \
  X(904, EngPrepareQuery, (ENGQUERY query), (query))                                                         \
  X(905, EngFreeQuery, (ENGQUERY * query), (query))                                                          \
  X(907, EngQueryAnswerProps, (ENGQUERY query, uint16_t w1, uint16_t w2, CURPROPS * props),                  \
    (query, w1, w2, props))                                                                                  \
  X(908, EngQueryAnswerFields, (ENGQUERY query, FLDDESC * descs), (query, descs))                            \
  X(910, EngRunQuery, (ENGQUERY query), (query))                                                             \
  X(916, EngQueryTextLength, (ENGQUERY query, uint16_t lineLen, uint16_t w, uint32_t * length),              \
    (query, lineLen, w, length))                                                                             \
  X(917, EngGetQueryText, (ENGQUERY query, char *text), (query, text))                                       \
  X(920, EngSetQueryAnswer, (ENGQUERY query, const char *name, uint16_t orderCount, const uint16_t *order),  \
    (query, name, orderCount, order))                                                                        \
  X(928, EngRunQueryCursor, (ENGQUERY query, ENGCUR * cur), (query, cur))                                    \
  X(929, EngSetQueryOption, (ENGQUERY query, uint16_t option, const void *value), (query, option, value))    \
  X(931, EngLogicalFieldDesc, (FLDDESC * desc, const char *driverType), (desc, driverType))                  \
  X(932, EngGetQueryOption, (ENGQUERY query, uint16_t option, void *value), (query, option, value))          \
  X(933, EngAnswerToTable, (ENGQUERY query, ENGDB db, const char *table), (query, db, table))                \
  X(1043, EngSelectSession, (ENGSESSION session), (session))                                                 \
  X(1044, EngStartSession, (ENGSESSION * session), (session))                                                \
  X(1045, EngCloseSession, (ENGSESSION session), (session))                                                  \
  X(1046, EngGetCurrSession, (ENGSESSION * session), (session))                                              \
  X(1049, EngCheckState, (void), ())                                                                         \
  X(1064, EngConfigOpen, (const char *fileName, uint16_t w, uint32_t *handle), (fileName, w, handle))        \
  X(1065, EngConfigClose, (uint32_t * handle, uint16_t write, uint16_t w), (handle, write, w))               \
  X(1072, EngSetProperty, (ENGCUR cur, uint32_t prop, uint32_t value), (cur, prop, value))                   \
  X(1077, EngBcdToDouble, (const ENGBCD *bcd, double *value), (bcd, value))                                  \
  X(1078, EngDoubleToBcd, (double value, uint16_t precision, uint16_t places, ENGBCD *bcd),                  \
    (value, precision, places, bcd))                                                                         \
  X(1089, EngConvertFieldDescs,                                                                              \
    (const char *fromDriver, const char *toDriver, uint16_t count, const FLDDESC *from, FLDDESC *to),        \
    (fromDriver, toDriver, count, from, to))                                                                 \
  X(1097, EngGetVchkDesc, (ENGCUR cur, uint16_t n, VCHKDESC * desc), (cur, n, desc))                         \
  X(1098, EngGetRefIntegrity, (ENGCUR cur, uint16_t n, void *desc), (cur, n, desc))                          \
  X(1099, EngReplaceTable, (ENGDB db, const char *table, const char *source, const char *driverType),        \
    (db, table, source, driverType))                                                                         \
  X(1100, EngTestFailNext, (const char *entry, uint16_t code, uint16_t times), (entry, code, times))         \
  X(1101, EngPollNotify, (void), ())

/* Ordinal constants ENGORD_<name> and function types ENGFN_<name>. */
#define ENG_ORD_ENUM_(ord, name, params, args) ENGORD_##name = ord,
enum { ENG_ENTRIES(ENG_ORD_ENUM_) ENGORD_LAST_ = 0xFFFF };
#undef ENG_ORD_ENUM_
#define ENG_FN_TYPE_(ord, name, params, args) typedef ENGRESULT ENGFN_##name params;
ENG_ENTRIES(ENG_FN_TYPE_)
#undef ENG_FN_TYPE_

/*
 * The complete ordinal table of the engine: 553 ordinals in ascending
 * order from 4 to 1101.  Named entries are those of ENG_ENTRIES; the other
 * ordinals belong to entries no caller uses yet, which answer
 * ENGERR_NOTSUPPORTED.
 */
#define ENG_ORDINAL_COUNT 553
#define ENG_FIRST_ORDINAL 4
#define ENG_LAST_ORDINAL  1101
/* The list itself is ENG_ORDINAL_LIST in engords.h. */

/* Names the engine exports for the binding besides its ordinals. */
#define ENG_EXPORT_CLIENTINIT "DLLINITFUNCTION" /* (const ENGCLIENTINFO*) */
#define ENG_EXPORT_CLIENTEXIT "DLLEXITFUNCTION" /* () */
#define ENG_EXPORT_START      "KVIINITFN"       /* (uint16_t version, const void* startup) */
#define ENG_EXPORT_STOP       "KVIEXIT"         /* () */

/* The record the binding hands the engine's per-client initialisation. */
typedef struct ENGCLIENTINFO {
  uint16_t version;        /* 1 */
  const char *libraryName; /* "KAVRO01.DLL" */
  const char *clientToken; /* 3 characters and a terminating zero */
} ENGCLIENTINFO;

typedef ENGRESULT (*ENGCLIENTINITFN)(const ENGCLIENTINFO *);
typedef ENGRESULT (*ENGCLIENTEXITFN)(void);
typedef ENGRESULT (*ENGSTARTFN)(uint16_t version, const void *startup);
typedef ENGRESULT (*ENGSTOPFN)(void);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(FLDDESC) == 52, "FLDDESC is 52 bytes");
static_assert(offsetof(FLDDESC, type) == 34 && offsetof(FLDDESC, offset) == 42 &&
                  offsetof(FLDDESC, rights) == 50,
              "FLDDESC layout");
static_assert(sizeof(CURPROPS) == 286, "CURPROPS is 286 bytes");
static_assert(offsetof(CURPROPS, fieldCount) == 162 && offsetof(CURPROPS, recordSize) == 166 &&
                  offsetof(CURPROPS, bookmarkSize) == 176 && offsetof(CURPROPS, seqNums) == 186 &&
                  offsetof(CURPROPS, rightsLevel) == 200 && offsetof(CURPROPS, tableLevel) == 210 &&
                  offsetof(CURPROPS, ldName) == 212 && offsetof(CURPROPS, noEndEditStep) == 252,
              "CURPROPS layout");
static_assert(sizeof(INDEXINFO) == 728, "INDEXINFO is 728 bytes");
static_assert(offsetof(INDEXINFO, indexId) == 128 && offsetof(INDEXINFO, primary) == 194 &&
                  offsetof(INDEXINFO, expIdx) == 204 && offsetof(INDEXINFO, fldsInKey) == 208 &&
                  offsetof(INDEXINFO, outOfDate) == 212 && offsetof(INDEXINFO, keyFields) == 216 &&
                  offsetof(INDEXINFO, caseInsensitive) == 453 && offsetof(INDEXINFO, condExpr) == 690,
              "INDEXINFO layout");
static_assert(sizeof(VCHKDESC) == 1038 && offsetof(VCHKDESC, lookupType) == 954, "VCHKDESC layout");
static_assert(offsetof(ENGRECPROPS, deleted) == 12, "record properties layout");
static_assert(sizeof(ENGBCD) == 34, "BCD is 34 bytes");
#endif

#endif /* CV_ENG_H */
