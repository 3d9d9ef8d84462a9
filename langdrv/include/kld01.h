/*
 * kld01.h - the language-driver library.
 *
 * A language driver is one block of tables describing a language on a pair
 * of code pages: character classes, case, base characters, collation
 * weights with expansions and contractions, soundex codes, LICS maps and the
 * conversion between the driver's primary and alternate code page.  Clients
 * load drivers by name (resources of the library, then <name>.LD files in
 * the directory WIN.INI [Vostrel Language Drivers] LDPATH names) or by path
 * and receive an LdObject, which is shared by identity (id, revision, name)
 * and counted by its usage.
 *
 * Every export has C linkage and its historic name, so a host finds it with
 * dlsym.  Results are 16-bit: 0 for success, the LD_ERR_ codes for failures.
 * Clients read the header fields of an LdObject directly; those fields and
 * the source fields keep the byte offsets of the original record (header 0,
 * source 61, sourceKind 143).  Pointers after them are native, so the record
 * is larger than its 266 bytes of old.  Tables 5, 6, 10 and 11 are held as
 * native 16-bit words (the driver bytes are little-endian); the others as
 * the driver's bytes.
 */
#ifndef KLD01_H
#define KLD01_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KLD01_BUILD)
#define KLD01_API __attribute__((visibility("default")))
#else
#define KLD01_API
#endif

/* Failure codes. */
enum {
  LD_ERR_MEMORY = 0x70A1,      /* out of memory */
  LD_ERR_READ = 0x70A2,        /* read error, short read or corrupt table layout */
  LD_ERR_VERSION = 0x70A3,     /* unsupported format version */
  LD_ERR_UNSUPPORTED = 0x70A4, /* table not supported by the driver */
  LD_ERR_OPEN = 0x70A5,        /* driver file cannot be opened */
  LD_ERR_NOTFOUND = 0x70A6     /* driver not found; also the end of an enumeration */
};

/* Table numbers and the table-bit layout (supported, loaded, masks). */
enum {
  LD_TABLE_CLASS = 0,    /* 256 bytes: 0x01 digit, 0x02 upper, 0x04 lower */
  LD_TABLE_UPPER = 1,    /* 256 bytes */
  LD_TABLE_LOWER = 2,    /* 256 bytes */
  LD_TABLE_BASEX = 3,    /* 3-byte entries {char, base1, base2}, 0-ended */
  LD_TABLE_CONTRACT = 4, /* 6-byte entries {u16 key, u16 weight, u16 weightNoCase}, 0-ended */
  LD_TABLE_COLL = 5,     /* 256 u16 weights */
  LD_TABLE_COLLI = 6,    /* 256 u16 case-insensitive weights */
  LD_TABLE_SOUNDEX = 7,  /* 256 bytes */
  LD_TABLE_FROMLICS = 8, /* 256 bytes: driver character of each LICS code */
  LD_TABLE_TOLICS = 9,   /* 256 bytes: LICS code of each driver character */
  LD_TABLE_TOALT = 10,   /* 256 u16 conversion entries, primary to alternate */
  LD_TABLE_TOPRIM = 11,  /* 256 u16 conversion entries, alternate to primary */
  LD_TABLE_BASE = 12,    /* 256 bytes: character without accent, 0 = see table 3 */
  LD_TABLE_COUNT = 13
};
#define LD_BITS_TABLES0_4 0x1F00u /* tables 0..4: bits 0x0100..0x1000 */
#define LD_BIT_TABLE(t)   ((t) <= 4 ? (uint16_t)(0x0100u << (t)) : (uint16_t)(1u << ((t)-5)))

/* Table-flag byte of the loading calls: optional tables 5..12. */
enum {
  LD_LOAD_COLL = 0x01,
  LD_LOAD_COLLI = 0x02,
  LD_LOAD_SOUNDEX = 0x04,
  LD_LOAD_FROMLICS = 0x08,
  LD_LOAD_TOLICS = 0x10,
  LD_LOAD_TOALT = 0x20,
  LD_LOAD_TOPRIM = 0x40,
  LD_LOAD_BASE = 0x80
};

/* Collation weight coding (tables 5, 6 and the weights of table 4). */
#define LD_W_PRIMARY     0x00FFu
#define LD_W_SECONDARY   0x1F00u
#define LD_W_CASE        0x2000u
#define LD_W_KIND        0xC000u
#define LD_W_EXPANSION   0x4000u
#define LD_W_CONTRACTION 0x8000u
#define LD_W_IGNORABLE   0xC000u

/* Collation option bits of the header. */
enum {
  LD_COLL_FRENCH = 0x01,     /* last secondary difference decides */
  LD_COLL_EXP_AT_END = 0x02, /* expansion difference before secondary at the end */
  LD_COLL_CLIENT = 0x04,     /* carried for clients only */
  LD_COLL_EXP_FIRST = 0x08,  /* expansion first when found before any secondary */
  LD_COLL_EXP_AFTER = 0x10   /* with 0x01: expansion first when found after the last secondary */
};

/* The 61-byte driver header, as it stands at the start of every driver. */
typedef struct __attribute__((packed)) LdHeader {
  uint16_t id;                /* unique driver id; ids 0..200 also map through "LDID" */
  uint16_t country;           /* DOS country code, for clients */
  uint16_t primaryCodePage;   /* code page of tables 0-9 and 12 */
  uint16_t alternateCodePage; /* code page tables 10 and 11 convert to and from */
  uint16_t family;            /* driver family code, for clients */
  uint8_t primaryCharSet;     /* 1 OEM, 2 ANSI */
  uint8_t alternateCharSet;   /* 1 OEM, 2 ANSI */
  uint8_t collation;          /* LD_COLL_ option bits */
  uint8_t compareKind;        /* 1 binary, 2 collating */
  uint8_t version;            /* format version, must be 1 */
  uint8_t reserved;           /* 1 in every driver */
  uint8_t revision;           /* revision of the tables; part of the identity */
  char description[20];       /* zero-terminated display text, at most 19 characters */
  char name[20];              /* zero-terminated name, at most 8 characters */
  uint16_t supported;         /* supported-tables mask (table-bit layout) */
  uint16_t count;             /* entries of the offset array that follows */
} LdHeader;

enum { LD_HEADER_SIZE = 61, LD_SOURCE_SIZE = 82 };
enum { LD_SOURCE_RESOURCE = 1, LD_SOURCE_FILE = 2 };
enum { LD_CHARSET_OEM = 1, LD_CHARSET_ANSI = 2 };
enum { LD_COMPARE_BINARY = 1, LD_COMPARE_COLLATING = 2 };

struct LdObject;
struct LdSearch;

typedef int16_t (*LdCompareFn)(struct LdObject *obj, const char *s1, const char *s2);
typedef int16_t (*LdCompareNFn)(struct LdObject *obj, const char *s1, const char *s2, uint16_t n);
typedef int16_t (*LdCountedCompareFn)(struct LdObject *obj, const char *s1, uint16_t len1, const char *s2,
                                      uint16_t len2, uint16_t whole);
typedef uint16_t (*LdTableLoaderFn)(struct LdObject *obj, uint16_t table);

/* The caller's record for enumeration, lookup by id and resource reading. */
typedef struct LdSearch {
  uint16_t id;         /* id to look up, or the next string id of an enumeration */
  char name[20];       /* out: driver name found */
  const char *library; /* library to search; NULL = "KLD01.DLL" */
  void *module;        /* loaded library while the record uses it, else NULL */
  uintptr_t owner;     /* resource reading: resource handle; file phase: starting task */
  const void *data;    /* resource reading: resource bytes; file phase: the search buffer */
  uint16_t position;   /* read position within the resource */
  uint32_t size;       /* resource reading: size of the resource in bytes (reads stay inside) */
} LdSearch;

/* A loaded language driver.  Allocated with LDCALLOC, shared by identity. */
typedef struct LdObject {
  LdHeader header;                   /* offset 0: copy of the driver header */
  char source[LD_SOURCE_SIZE];       /* offset 61: file path, or the library name */
  uint8_t sourceKind;                /* offset 143: LD_SOURCE_RESOURCE or LD_SOURCE_FILE */
  const uint16_t *ansiToOem;         /* conversion table ANSI to OEM, NULL if not loaded */
  const uint16_t *oemToAnsi;         /* conversion table OEM to ANSI, NULL if not loaded */
  LdCompareFn compare;               /* LDSTRCMP_ or LDSTRCOLL_ */
  LdCompareFn compareNoCase;         /* LDSTRCMPI_ or LDSTRCOLLI_ */
  LdCompareNFn compareN;             /* LDSTRNCMP_ or LDSTRNCOLL_ */
  LdCompareNFn compareNNoCase;       /* LDSTRNCMPI_ or LDSTRNCOLLI_ */
  LdCompareFn binaryCompare;         /* always LDSTRCMP_ */
  LdCompareFn binaryCompareNoCase;   /* always LDSTRCMPI_ */
  LdCompareNFn binaryCompareN;       /* always LDSTRNCMP_ */
  LdCompareNFn binaryCompareNNoCase; /* always LDSTRNCMPI_ */
  LdCountedCompareFn countedCompare; /* always LDEXSTRCMP_ */
  LdTableLoaderFn tableLoader;       /* loads one table from the driver's source */
  uint16_t file;                     /* open driver file during a load, else 0 */
  LdSearch *reader;                  /* open resource reader during a load, else NULL */
  uint16_t *offsets;                 /* the offset array, header.count entries */
  uint16_t loaded;                   /* loaded-tables word (table-bit layout) */
  uint8_t *tables[LD_TABLE_COUNT];   /* table 0..12, NULL when not loaded */
  void *reservedPtr;                 /* cleared when the object is listed */
  struct LdObject *next;             /* next object of the global list */
  uint16_t usage;                    /* holders; 0 while being built, 1 once listed */
} LdObject;

/* Registration and version. */
KLD01_API int16_t LDINIT(uint16_t versionHigh, uint16_t versionLow);
KLD01_API void LDEXIT(void);
KLD01_API uint16_t LDGETAPIVERSION(void);
KLD01_API uint16_t LDGETAPIREVISION(void);
KLD01_API const char *LDGETAPIDATE(void);

/* Loading and release. */
KLD01_API uint16_t LDLOADOBJ(LdObject **out, const char *path, const uint8_t *flags);
KLD01_API uint16_t LDLOADRESOBJ(LdObject **out, const char *name, const uint8_t *flags, const char *library);
KLD01_API uint16_t LDUNLOADOBJ(LdObject **obj);
KLD01_API uint16_t LDLOADOBJTABLE(LdObject *obj, uint16_t table);
KLD01_API uint16_t LDUNLOADOBJTABLE(LdObject *obj, uint16_t table);
KLD01_API uint16_t LDRESETOBJTABLES(LdObject *obj, const uint8_t *flags);
KLD01_API uint16_t LDISOBJTABLESUPPORTED(LdObject *obj, uint16_t table);
KLD01_API uint16_t LDISOBJTABLELOADED(LdObject *obj, uint16_t table);
KLD01_API uint16_t LDWHICHOBJTABLESSUPPORTED(LdObject *obj);
KLD01_API uint16_t LDWHICHOBJTABLESLOADED(LdObject *obj);
KLD01_API void *LDGETOBJTABLEADDR(LdObject *obj, const uint16_t *mask);
KLD01_API LdObject *LDFINDFIRSTLDOBJ(void);
KLD01_API LdObject *LDFINDNEXTLDOBJ(LdObject *obj);
KLD01_API uint16_t LDGETLDOBJUSAGE(LdObject *obj);
KLD01_API uint16_t LDINCLDOBJUSAGE(LdObject *obj);

/* Headers, enumeration and names. */
KLD01_API int16_t LDREADOBJINFO(void *header61, const char *path);
KLD01_API int16_t LDREADRESOBJINFO(void *header61, const char *name, const char *library);
KLD01_API uint16_t LDFINDFIRSTRESOBJ(LdSearch *search);
KLD01_API uint16_t LDFINDNEXTRESOBJ(LdSearch *search);
KLD01_API int16_t LDGETRESNAMEBYID(LdSearch *search);

/* Memory. */
KLD01_API void *LDCALLOC(uint16_t count, uint16_t size);
KLD01_API uint16_t LDFREE(void *block);

/* Character classes and case mapping. */
KLD01_API uint16_t LDISCHARALPHANUMERIC(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDISCHARALPHA(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDISCHARDIGIT(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDISCHARUPPER(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDISCHARLOWER(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDGETCHARDEFINITION(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDCHARTOUPPER(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDCHARTOLOWER(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDCHARTOSOUNDEX(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDLICSTOCHAR(LdObject *obj, uint16_t lics);
KLD01_API uint16_t LDCHARTOLICS(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDCHARTOBASE(LdObject *obj, uint16_t ch);
KLD01_API char *LDSTRTOUPPER(LdObject *obj, char *s);
KLD01_API char *LDSTRTOLOWER(LdObject *obj, char *s);
KLD01_API char *LDSTRNTOUPPER(LdObject *obj, char *s, uint16_t n);
KLD01_API char *LDSTRNTOLOWER(LdObject *obj, char *s, uint16_t n);

/* Compare and collation. */
KLD01_API int16_t LDSTRCMP_(LdObject *obj, const char *s1, const char *s2);
KLD01_API int16_t LDSTRNCMP_(LdObject *obj, const char *s1, const char *s2, uint16_t n);
KLD01_API int16_t LDSTRCMPI_(LdObject *obj, const char *s1, const char *s2);
KLD01_API int16_t LDSTRNCMPI_(LdObject *obj, const char *s1, const char *s2, uint16_t n);
KLD01_API int16_t LDSTRCOLL_(LdObject *obj, const char *s1, const char *s2);
KLD01_API int16_t LDSTRCOLLI_(LdObject *obj, const char *s1, const char *s2);
KLD01_API int16_t LDSTRNCOLL_(LdObject *obj, const char *s1, const char *s2, uint16_t n);
KLD01_API int16_t LDSTRNCOLLI_(LdObject *obj, const char *s1, const char *s2, uint16_t n);
KLD01_API int16_t LDEXSTRCMP_(LdObject *obj, const char *s1, uint16_t len1, const char *s2, uint16_t len2,
                              uint16_t whole);
KLD01_API int16_t LDEXSTRCMP(LdObject *obj, const char *s1, uint16_t len1, const char *s2, uint16_t len2,
                             uint16_t whole);

/* Code-page conversion.  A table is 256 u16 entries: a non-zero low byte is
 * the exact counterpart; a zero low byte means none, the high byte being the
 * substitute. */
KLD01_API uint16_t LDCHARTOPRIM(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDCHARTOALT(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDCHARCONVERT(const uint16_t *table, uint16_t ch);
KLD01_API uint16_t LDSTRTOPRIM(LdObject *obj, char *s);
KLD01_API uint16_t LDSTRTOALT(LdObject *obj, char *s);
KLD01_API uint16_t LDSTRCONVERT(const uint16_t *table, char *s);
KLD01_API uint16_t LDSTRNTOPRIM(LdObject *obj, char *s, uint16_t n);
KLD01_API uint16_t LDSTRNTOALT(LdObject *obj, char *s, uint16_t n);
KLD01_API uint16_t LDSTRNCONVERT(const uint16_t *table, char *s, uint16_t n);
KLD01_API uint16_t LDSTRTOPRIMSTR(LdObject *obj, const char *src, char *dst);
KLD01_API uint16_t LDSTRTOALTSTR(LdObject *obj, const char *src, char *dst);
KLD01_API uint16_t LDSTRCONVERTSTR(const uint16_t *table, const char *src, char *dst);
KLD01_API uint16_t LDSTRNTOPRIMSTR(LdObject *obj, const char *src, char *dst, uint16_t n);
KLD01_API uint16_t LDSTRNTOALTSTR(LdObject *obj, const char *src, char *dst, uint16_t n);
KLD01_API uint16_t LDSTRNCONVERTSTR(const uint16_t *table, const char *src, char *dst, uint16_t n);
KLD01_API uint16_t LDISALTCHARINPRIMCP(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDISPRIMCHARINALTCP(LdObject *obj, uint16_t ch);
KLD01_API uint16_t LDISCHARCONVERT(const uint16_t *table, uint16_t ch);
KLD01_API uint16_t LDISALTSTRINPRIMCP(LdObject *obj, const char *s);
KLD01_API uint16_t LDISPRIMSTRINALTCP(LdObject *obj, const char *s);
KLD01_API uint16_t LDISSTRCONVERT(const uint16_t *table, const char *s);
KLD01_API uint16_t LDISALTSTRNINPRIMCP(LdObject *obj, const char *s, uint16_t n);
KLD01_API uint16_t LDISPRIMSTRNINALTCP(LdObject *obj, const char *s, uint16_t n);
KLD01_API uint16_t LDISSTRNCONVERT(const uint16_t *table, const char *s, uint16_t n);

#ifdef __cplusplus
}
#endif

#endif /* KLD01_H */
