// Shared inside the transfer library: posting errors, status texts, the
// library's strings, paths and names of a request, and the field-type
// codes the format handlers build descriptors with.
#pragma once

#include <cvnrtran.h>
#include <eng.h>
#include <engbind.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace tran {

// String ids of the library's string table.
enum : unsigned {
  IDS_IMPORTSPEC = 1409,
  IDS_EXPORTSPEC = 1410,
  IDS_TABLEEXISTS = 1417,
  IDS_NORANGE = 1418,
  IDS_FIELDPATTERN = 1421,
  IDS_SCANNING = 1436, // "Block durchsuchen..."
  IDS_IMPORTING = 1432,
  IDS_EXPORTING = 1433,
  IDS_FILEEXISTS = 1434,
  IDS_LINEERROR = 1438,
  IDS_FIELDPATTERN2 = 1439,
  IDS_WARNING = 1441,
  IDS_TOOMANYROWS = 1444, // more records than the sheet takes
  IDS_IMPORTDONE = 1446,
  IDS_EXPORTDONE = 1447,
  IDS_NUMBERFORMAT = 1448,
  IDS_INTL = 1449,
  IDS_SLIST = 1450,
  IDS_SDECIMAL = 1451,
  IDS_SCURRENCY = 1452,
  IDS_STHOUSAND = 1453,
  IDS_SSHORTDATE = 1454,
  IDS_APPENDTOTABLE = 1455, // the question before an append
};

// The progress dialog and its controls.
enum : unsigned { IDD_PROGRESS = 1209, IDC_THERMO = 1327 };

// Controls of the host's range dialog that the range list's release clears:
// the combo box of ranges and the two corner fields.
enum : unsigned { IDC_RANGELIST = 1307, IDC_FIRSTCELL = 1305, IDC_LASTCELL = 1306 };

// Field-type codes of the descriptors the handlers build: the table
// kind in the high byte (1 native, 2 dBASE), the type in the low byte.
enum : uint16_t {
  FT_ALPHA = 0x0101,
  FT_NUMBER = 0x0102,
  FT_MONEY = 0x0103,
  FT_DATE = 0x0104,
  FT_SHORT = 0x0105,
  FT_LONG = 0x010B,
  FT_TIME = 0x010C,
  FT_TIMESTAMP = 0x010D,
  FT_LOGICAL = 0x010E,
  FT_BLOB = 0x010F,
  FT_BCD = 0x0111,
  FT_DBCHAR = 0x0201,
  FT_DBNUMERIC = 0x0202,
  FT_DBLOGICAL = 0x0204,
  FT_DBDATE = 0x0205,
  FT_DBFLOAT = 0x0206,
};

// The module handle of the library (for its strings and its dialog).
HINSTANCE instance();
// String `id` of the library's table (1252); "" when missing.
std::string loadString(unsigned id);

// The error context of a request (the one it carries, else the owner's).
SRVERRCTX *errorContext(const TransferRequest *r);
// Posts a code with severity 1 (0 is ignored); answers the code.
uint16_t post(const TransferRequest *r, uint16_t code);
// Posts first the engine's or host's code, then the transfer code; answers
// the transfer code.
uint16_t post2(const TransferRequest *r, uint16_t first, uint16_t code);
// Posts that `count` records were skipped (TE_RECORDSSKIPPED with the
// count in its text); nothing for 0. Answers the code posted, or 0.
uint16_t postSkipped(const TransferRequest *r, uint32_t count);
// Posts that a value of record `record` (1-based; a line of a text file)
// in `field` (may be empty) holds a character, `byte` of code page fromCp,
// that code page toCp lacks: TE_STRINGCONVERT with the record, the field
// and the character named. Answers TE_STRINGCONVERT.
uint16_t postLackingChar(const TransferRequest *r, unsigned long record, const std::string &field, char byte,
                         uint16_t fromCp, uint16_t toCp);
// Posts a failed file write (TE_FILEWRITE), led by the engine's full-disk
// code when errno says the disk or quota is full; answers TE_FILEWRITE.
uint16_t postFileWrite(const TransferRequest *r);

HWND ownerWindow(const TransferRequest *r);
// Sends a status text to the host frame (nothing when the request is silent
// and `always` is false).
void statusText(const TransferRequest *r, const char *text, bool always = false);
// The session of the request's desktop (asked of the host).
SRVSESSION *session(const TransferRequest *r);

// Full path of a name: 0 and the path, else the runtime's code (posted).
uint16_t fullPath(const TransferRequest *r, const char *name, std::string *out);
bool pathValid(const std::string &path);
std::string toEngine(const std::string &name);

// Extension of a name without the dot, upper-cased.
std::string upperExtension(const char *name);
// Driver name for a table of a kind; kind 0 decides by the name's
// extension and, when `store` is set, stores the kind it found.
std::string tableDriver(TransferRequest *r, const std::string &tableName, bool store);

// Descriptors in the handlers' codes become the engine's: native codes are
// turned into the engine's logical types, dBASE codes pass as they are
// (the dBASE driver takes them).
void toEngineDescs(FLDDESC *descs, uint16_t count);

// The table path of an import with the kind's extension added when missing
// (TE_TABLENAME, posted).
uint16_t importTablePath(TransferRequest *r, std::string *tablePath);

// Full paths of an export's file and table, checked: a bad name, or a file
// of the table itself (0x8F30, posted); with the overwrite question for an
// existing file unless silent (1: declined). 0 to go on.
uint16_t exportPaths(TransferRequest *r, std::string *filePath, std::string *tablePath);

// Creates the new table of an import (overwriting its build file); when the
// engine refuses field names, the refused fields (each tried alone) get
// their generic names "FELD%03d" and the others keep theirs. The engine's
// code, not posted.
uint16_t createImportTable(ENGDB db, ENGTABLEDESC &desc, const std::string &createPath,
                           const std::string &driver);

// "Tabelle bereits vorhanden" check: 0 go on, 1 declined, else the code
// (posted).
uint16_t checkExistingTable(TransferRequest *r, const std::string &fullName);

// Fills field descriptors' empty names, types and widths (kind 1 native,
// else dBASE) and checks them with the engine.
uint16_t DefaultFieldDescs(FLDDESC *descs, uint16_t count, uint16_t kind);
// Index of a notebook page by name, or -1.
int FindPageIndex(const TransferRequest *r, const char *name);
// A table's text is in its language driver's primary code page; a text
// file's is ANSI or OEM as the request says. TextLangDriver chooses the
// driver of the text for the request's character set and the table's
// driver (the table's own when the kinds agree, else the standard ANSI or
// OEM one) and keeps the table's driver in the request; textCodePage is that
// driver's page, tableCodePage the table's. The text handlers convert the
// file between the two; the engine's text driver copies bytes as they are.
ENGLD TextLangDriver(TransferRequest *r, ENGLD tableLd);
uint16_t textCodePage(TransferRequest *r, ENGLD tableLd);
uint16_t tableCodePage(ENGLD tableLd);
enum : uint16_t { kAnsiCodePage = 1252, kOemCodePage = 850 };
// Opens a file for a transfer (mode: OF_READ, OF_WRITE or OF_READWRITE in
// the low bits, share bits such as OF_SHARE_EXCLUSIVE above them).
FILE *OpenTransferFile(const char *path, unsigned mode);
// The mode the text handlers read their input with.
constexpr unsigned kReadTextFile = OF_READ | OF_SHARE_EXCLUSIVE;
FILE *CreateTransferFile(const char *path, int flag);

// The delimited and fixed-length text handlers.
uint16_t ImportDelimitedText(TransferRequest *r);
uint16_t ExportDelimitedText(TransferRequest *r);
uint16_t ImportFixedText(TransferRequest *r);
uint16_t ExportFixedText(TransferRequest *r);
// The handlers of the notebook, worksheet, Excel and DOS-table formats.
uint16_t ImportNotebook(TransferRequest *r);
uint16_t ExportNotebook(TransferRequest *r);
uint16_t ImportWorksheet(TransferRequest *r);
uint16_t ExportWorksheet(TransferRequest *r);
uint16_t ImportExcelSheet(TransferRequest *r);
uint16_t ExportExcelSheet(TransferRequest *r);
uint16_t ExportDosTable(TransferRequest *r);

// Parts of the delimited text transfer the fixed-length one shares.
uint16_t CountDelimitedFields(const TransferRequest *r, const char *text, size_t length);
std::string TextDriverName(const TransferRequest *r);
uint16_t SelectExportFields(uint16_t kind, uint16_t count, const FLDDESC *source, FLDDESC *out,
                            uint16_t *outCount, uint16_t *fieldMap);
// Scans a delimited file: descriptors (SrvAlloc'ed, in the handlers'
// codes) and count, or the error code (posted).
uint16_t ScanDelimitedText(TransferRequest *r, FLDDESC **descs, uint16_t *count);

// The host runtime's transfer services as the handlers call them
// (runtime.cpp).
int RunDialog(HWND owner, unsigned templateId, DLGPROC proc, LPARAM param);
// Opens a table through the engine to see whether it exists: 0 (opened; the
// cursor and database are handed out), ENGERR_NOSUCHTABLE, or the code.
uint16_t OpenTableChecked(const std::string &fullName, const char *driver, ENGDB *db, ENGCUR *cur);
// Table lock for the duration of a copy (kind 2 write lock; 0 releases).
uint16_t LockTable(ENGDB db, const std::string &table, const std::string &driver, uint16_t kind);
ENGLD DefaultLangDriver();
ENGLD AltLangDriver();
// The private directory alias of the session (for the layout tables).
std::string PrivateAlias(SRVSESSION *s);

// RAII holders of engine handles.
struct Db {
  ENGDB h = 0;
  ~Db() {
    if (h) EngCloseDatabase(&h);
  }
};
struct Cur {
  ENGCUR h = nullptr;
  ~Cur() {
    if (h) EngCloseCursor(&h);
  }
};

} // namespace tran
