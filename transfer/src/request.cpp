// The transfer request: its allocation with the defaults of WIN.INI
// [intl], the file type by name, the dispatch of imports and exports to the
// handler of the file type, the range list's release, and the services
// every format handler shares (error posting, status texts, paths, table
// drivers, default field descriptors, page lookup, the text file's
// language driver).
#include "internal.h"

#include "textfiles.h"

#include <hostmsg.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <vector>

namespace tran {

namespace {

// A null result means the type cannot be imported; dispatch turns it into a posted refusal.
// TFT_DOSTABLE has no case here, so a file named .DB can be exported but not imported.
TransferHandler importHandler(uint16_t type) {
  switch (type) {
  case TFT_DELIMITED: return ImportDelimitedText;
  case TFT_FIXED: return ImportFixedText;
  case TFT_WB1: return ImportNotebook;
  case TFT_WT1:
  case TFT_WKT:
  case TFT_WK1:
  case TFT_WKS: return ImportWorksheet;
  case TFT_XLS: return ImportExcelSheet;
  default: return nullptr;
  }
}

TransferHandler exportHandler(uint16_t type) {
  switch (type) {
  case TFT_DELIMITED: return ExportDelimitedText;
  case TFT_FIXED: return ExportFixedText;
  case TFT_WB1: return ExportNotebook;
  case TFT_WT1:
  case TFT_WKT:
  case TFT_WK1:
  case TFT_WKS: return ExportWorksheet;
  case TFT_XLS: return ExportExcelSheet;
  case TFT_DOSTABLE: return ExportDosTable;
  default: return nullptr;
  }
}

// A size of 2 leaves room for one character and the terminator. A missing or empty entry gives 0,
// which INITIALIZESTRUCTURE takes as the sign to use its own default.
char firstChar(const char *section, const char *key) {
  char buf[8] = {0};
  GetProfileString(section, key, "", buf, 2);
  return buf[0];
}

} // namespace

HWND ownerWindow(const TransferRequest *r) {
  return reinterpret_cast<HWND>(uintptr_t(r ? r->ownerWindow : 0));
}

// The request's own context wins over that of its window. A null request is accepted and ends at
// the context for a null window.
SRVERRCTX *errorContext(const TransferRequest *r) {
  if (r && r->errorContext) return r->errorContext;
  return SrvErrorContextOf(ownerWindow(r));
}

// Hands the code back so that callers can post and return in one statement; 0 posts nothing.
uint16_t post(const TransferRequest *r, uint16_t code) {
  if (code) SrvErrorPost(errorContext(r), code, 1);
  return code;
}

// Posts the cause first and the library's own message second, and returns the second. The caller
// therefore sees the TE_ code, while the engine's code survives only in the error context.
uint16_t post2(const TransferRequest *r, uint16_t first, uint16_t code) {
  post(r, first);
  return post(r, code);
}

uint16_t postSkipped(const TransferRequest *r, uint32_t count) {
  if (!count) return 0;
  // The library's text says that records were skipped; the count says how
  // many, so that a user knows what is missing.
  std::string text = loadString(TE_RECORDSSKIPPED);
  char tail[64];
  // The literals are split because a hex escape takes in every hex digit that follows: \xFC
  // directly before "be" would be read as one longer number. A count of 3 appends " (3 Datensätze
  // übersprungen)".
  std::snprintf(tail, sizeof tail, " (%lu %s)", static_cast<unsigned long>(count),
                count == 1 ? "Datensatz \xFC"
                             "bersprungen"
                           : "Datens\xE4"
                             "tze \xFC"
                             "bersprungen");
  text += tail;
  SrvErrorPostText(errorContext(r), TE_RECORDSSKIPPED, 1, text.c_str());
  return TE_RECORDSSKIPPED;
}

// Takes the byte in its source page and goes through UTF-8, which gives both the code point to
// print and the character to show. An empty field name leaves the field out of the sentence, as
// the whole-file recoding does, which knows just the line.
uint16_t postLackingChar(const TransferRequest *r, unsigned long record, const std::string &field, char byte,
                         uint16_t fromCp, uint16_t toCp) {
  char utf8[8] = {0};
  size_t n = SrvCodePageToUtf8(fromCp, &byte, 1, utf8, sizeof utf8 - 1);
  // The code point of the character, and the character itself where the
  // message's own page (1252) holds it.
  uint32_t cp = static_cast<unsigned char>(utf8[0]);
  // The mask strips the length bits of the lead byte, then each further byte adds six bits. For
  // the euro sign, E2 82 AC with n = 3: E2 & 0F = 2, then 2 << 6 | 02 = 82, then 82 << 6 | 2C =
  // 20AC. A single byte is already its own code point.
  if (n > 1) {
    cp = cp & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  }
  char ansi[4] = {0};
  int lossy = 0;
  // At most one byte is written into the zeroed buffer, so ansi stays terminated.
  SrvUtf8ToCodePage(kAnsiCodePage, utf8, n, ansi, 1, &lossy);
  char text[512];
  std::snprintf(text, sizeof text, loadString(TE_STRINGCONVERT).c_str(), static_cast<long>(record));
  std::string message = text;
  // \x84 and \x93 are the German opening and closing quotes in page 1252. A character that page
  // lacks is left out, and the message shows the U+ number alone.
  const std::string shown = lossy ? std::string() : "\x84" + std::string(ansi) + "\x93 ";
  const std::string where = field.empty() ? " Das" : " Feld " + field + ": das";
  std::snprintf(text, sizeof text, "%s Zeichen %s(U+%04X) gibt es in Codeseite %u nicht.", where.c_str(),
                shown.c_str(), unsigned(cp), unsigned(toCp));
  message += text;
  SrvErrorPostText(errorContext(r), TE_STRINGCONVERT, 1, message.c_str());
  return TE_STRINGCONVERT;
}

// Reads errno, so it must be called straight after the failed file operation, before another call
// can change it. A full disk or used-up quota is posted as an extra cause; the result is
// TE_FILEWRITE in both cases.
uint16_t postFileWrite(const TransferRequest *r) {
  if (errno == ENOSPC || errno == EDQUOT) return post2(r, ENGERR_DISKFULL, TE_FILEWRITE);
  return post(r, TE_FILEWRITE);
}

void statusText(const TransferRequest *r, const char *text, bool always) {
  if (r->silent && !always) return;
  HWND desk = SrvDesktopWindowOf(ownerWindow(r));
  // SendMessage returns after the window has handled the message, so a caller may pass the text of
  // a temporary string, as dispatch does.
  if (desk) SendMessage(desk, HM_SETSTATUSTEXT, 1, reinterpret_cast<LPARAM>(text));
}

// Asks the owner window first, if it still exists. A window that does not answer leaves h at 0,
// and the runtime's own lookup by window decides.
SRVSESSION *session(const TransferRequest *r) {
  HOSTSESSIONHANDLE h = 0;
  HWND owner = ownerWindow(r);
  if (owner && IsWindow(owner))
    SendMessage(owner, HM_QUERYHOSTVALUE, HOSTVALUE_SESSION, reinterpret_cast<LPARAM>(&h));
  if (h) return reinterpret_cast<SRVSESSION *>(h);
  return SrvSessionOfWindow(owner);
}

// Posts a failure itself and leaves *out as it was.
uint16_t fullPath(const TransferRequest *r, const char *name, std::string *out) {
  char buf[SRV_MAXPATH] = {0};
  if (uint16_t rc = SrvFullPathName(session(r), name, buf)) return post(r, rc);
  *out = buf;
  return 0;
}

bool pathValid(const std::string &path) { return SrvPathValid(0, path.c_str(), 0, 0) != 0; }

std::string toEngine(const std::string &name) {
  char buf[SRV_MAXPATH] = {0};
  // Copying one byte less than the zeroed buffer keeps it terminated; a longer name is cut. The
  // conversion then runs in place.
  std::strncpy(buf, name.c_str(), sizeof buf - 1);
  SrvNameToEngine(buf, buf);
  return buf;
}

std::string upperExtension(const char *name) {
  std::string ext = SrvPathExtension(name ? name : "");
  // The cast matters for umlauts and other bytes above 7F: toupper is undefined for negative char
  // values.
  for (char &c : ext) c = char(toupper(static_cast<unsigned char>(c)));
  return ext;
}

// A kind already set in the request wins over the extension, and a name without extension counts
// as native. With store the kind found is kept in the request for later steps. An extension of
// neither kind gives an empty string and leaves the request unchanged.
std::string tableDriver(TransferRequest *r, const std::string &tableName, bool store) {
  if (r->tableKind == TTK_NATIVE) return ENG_DRV_NATIVE;
  if (r->tableKind == TTK_DBASE) return ENG_DRV_DBASE;
  const char *ext = SrvPathExtension(tableName.c_str());
  if (!*ext || SrvIsExtensionOfKind(SRVKIND_TABLE, ext)) {
    if (store) r->tableKind = TTK_NATIVE;
    return ENG_DRV_NATIVE;
  }
  if (SrvIsExtensionOfKind(SRVKIND_DBASE, ext)) {
    if (store) r->tableKind = TTK_DBASE;
    return ENG_DRV_DBASE;
  }
  return std::string();
}

// Rewrites the descriptors in place, so callers that still need the transfer types pass a copy, as
// DefaultFieldDescs does.
void toEngineDescs(FLDDESC *descs, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    FLDDESC &d = descs[i];
    uint16_t sub = 0, type = d.type;
    switch (d.type) {
    case FT_ALPHA: type = ENG_FLD_ZSTRING; break;
    case FT_NUMBER: type = ENG_FLD_FLOAT; break;
    case FT_MONEY:
      type = ENG_FLD_FLOAT;
      sub = ENG_SUB_MONEY;
      break;
    case FT_DATE: type = ENG_FLD_DATE; break;
    case FT_SHORT: type = ENG_FLD_INT16; break;
    case FT_LONG: type = ENG_FLD_INT32; break;
    case FT_TIME: type = ENG_FLD_TIME; break;
    case FT_TIMESTAMP: type = ENG_FLD_TIMESTAMP; break;
    case FT_LOGICAL: type = ENG_FLD_BOOL; break;
    case FT_BLOB:
      type = ENG_FLD_BLOB;
      sub = ENG_SUB_MEMO;
      break;
    case FT_BCD:
      type = ENG_FLD_BCD;
      if (d.units1 == 0) d.units1 = 32;
      break;
    // The continue leaves the whole loop pass, so these fields also keep their subtype and units.
    default: continue; // dBASE codes and engine types stay
    }
    d.type = type;
    d.subType = sub;
    // Strings and BCD numbers carry their size in the units; for the other converted types a
    // leftover length is cleared.
    if (type != ENG_FLD_ZSTRING && type != ENG_FLD_BCD) {
      d.units1 = 0;
      d.units2 = 0;
    }
  }
}

// Fills in what the caller left blank, then has the engine convert the result as a test. The third
// field without a name gets the pattern with number 3; a field without a type becomes a
// one-character text field. Returns the engine's code and posts nothing.
uint16_t DefaultFieldDescs(FLDDESC *descs, uint16_t count, uint16_t kind) {
  std::string pattern = toEngine(loadString(IDS_FIELDPATTERN));
  for (uint16_t i = 0; i < count; ++i) {
    FLDDESC &d = descs[i];
    if (!d.name[0]) std::snprintf(d.name, sizeof d.name, pattern.c_str(), unsigned(i + 1));
    if (d.type == 0) {
      d.type = kind == TTK_NATIVE ? FT_ALPHA : FT_DBCHAR;
      d.units1 = 1;
    }
    // The limit applies to units1 of every field, whatever its type; larger values are lowered
    // without an error.
    uint16_t limit = kind == TTK_NATIVE ? 255 : 254;
    if (d.units1 > limit) d.units1 = limit;
  }
  const char *drv = kind == TTK_NATIVE ? ENG_DRV_NATIVE : ENG_DRV_DBASE;
  // The test runs on a copy, so descs keeps the transfer types, and the converted descriptors in
  // out are dropped: the return code is all that is wanted.
  std::vector<FLDDESC> check(descs, descs + count);
  toEngineDescs(check.data(), count);
  std::vector<FLDDESC> out(count);
  return EngConvertFieldDescs(kind == TTK_NATIVE ? "" : drv, drv, count, check.data(), out.data());
}

// Looks for the exact name on all pages first, then for its upper-case form, so an exact match on
// a later page beats an upper-case match on an earlier one. Returns -1 when neither is found.
int FindPageIndex(const TransferRequest *r, const char *name) {
  std::string n = name ? name : "";
  // A range behind the page name is dropped: "A:B2..C5" is looked up as "A".
  if (size_t colon = n.find(':'); colon != std::string::npos) n.resize(colon);
  if (n.size() >= TRANSFER_PAGENAMELEN) n.resize(TRANSFER_PAGENAMELEN - 1);
  auto entry = [&](int i) {
    // strnlen bounds the read for an entry that fills its whole array without a terminator.
    return std::string(r->pageNames[i], strnlen(r->pageNames[i], TRANSFER_PAGENAMELEN));
  };
  for (int i = 0; i < TRANSFER_PAGES; ++i)
    if (entry(i) == n) return i;
  std::string up = n;
  // Just the wanted name is raised, not the entries: "sales" finds a page stored as "SALES" but
  // not one stored as "Sales".
  AnsiUpper(up.data());
  for (int i = 0; i < TRANSFER_PAGES; ++i) {
    std::string e = entry(i);
    if (e.empty()) break;
    if (e == up) return i;
  }
  return -1;
}

// Also records the table's driver in the request, so calling it changes r even when the result is
// ignored; textCodePage has the same effect.
ENGLD TextLangDriver(TransferRequest *r, ENGLD tableLd) {
  r->tableLd = tableLd;
  ENGLD chosen;
  // For a table with charSet 2, ANSI text uses the table's driver and other text the alternate
  // one. For the remaining tables it is the reverse: ANSI text uses the default driver, other text
  // the table's own.
  if (tableLd && tableLd->charSet == 2)
    chosen = r->ansi ? tableLd : AltLangDriver();
  else
    chosen = r->ansi ? DefaultLangDriver() : tableLd;
  // Covers a missing table or alternate driver. The default can be null as well, which is why
  // textCodePage tests the result again.
  return chosen ? chosen : DefaultLangDriver();
}

uint16_t textCodePage(TransferRequest *r, ENGLD tableLd) {
  ENGLD ld = TextLangDriver(r, tableLd);
  if (ld && ld->codePage) return ld->codePage;
  return r->ansi ? kAnsiCodePage : kOemCodePage;
}

uint16_t tableCodePage(ENGLD tableLd) {
  return tableLd && tableLd->codePage ? tableLd->codePage : uint16_t(kAnsiCodePage);
}

FILE *OpenTransferFile(const char *path, unsigned mode) {
  // Only the low two bits count: 1 creates or empties the file, 2 updates an existing one, 0 and 3
  // read. A mode of 5 gives 5 & 3 = 1 and so writes.
  const char *m = (mode & 3) == 1 ? "wb" : (mode & 3) == 2 ? "r+b" : "rb";
  char native[SRV_MAXPATH * 3];
  if (!SrvPathToNative(path, native, sizeof native)) return nullptr;
  FILE *f = std::fopen(native, m);
  // The buffer must be set before the first read or write on the stream.
  if (f) std::setvbuf(f, nullptr, _IOFBF, 4096);
  return f;
}

// A nonzero flag is refused before the disk is touched. Otherwise an existing file is emptied, and
// the stream can be read back as well as written.
FILE *CreateTransferFile(const char *path, int flag) {
  if (flag) return nullptr;
  char native[SRV_MAXPATH * 3];
  if (!SrvPathToNative(path, native, sizeof native)) return nullptr;
  FILE *f = std::fopen(native, "w+b");
  if (f) std::setvbuf(f, nullptr, _IOFBF, 4096);
  return f;
}

namespace {

// Whether two paths name one file: the same name in any letter case, or,
// when both exist, the same file on disk (links, "./" parts).
bool sameFile(const std::string &a, const std::string &b) {
  std::string x = toEngine(a), y = toEngine(b);
  // The comparison by name comes first because it also works when neither file exists yet.
  if (strcasecmp(x.c_str(), y.c_str()) == 0) return true;
  char nx[SRV_MAXPATH * 3], ny[SRV_MAXPATH * 3];
  struct stat sx, sy;
  // The order of the tests matters: sx and sy are read after both stat calls have filled them. If
  // either file is missing, the answer is false.
  return SrvPathToNative(x.c_str(), nx, sizeof nx) && SrvPathToNative(y.c_str(), ny, sizeof ny) &&
         ::stat(nx, &sx) == 0 && ::stat(ny, &sy) == 0 && sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

// Whether an export would write onto a file of its own table: the table
// file (its name given with or without the extension of its kind) or, for
// a dBASE table, its memo file.
bool exportOntoItsTable(TransferRequest *r) {
  std::string filePath, tablePath;
  char buf[SRV_MAXPATH] = {0};
  // A path that cannot be expanded counts as no clash here; exportPaths expands the same names
  // beforehand and reports the failure.
  if (SrvFullPathName(session(r), r->fileName, buf)) return false;
  filePath = buf;
  if (SrvFullPathName(session(r), r->tableName, buf)) return false;
  tablePath = buf;
  std::string ext = upperExtension(tablePath.c_str());
  std::vector<std::string> files = {tablePath};
  // Without an extension both spellings are tested: for a dBASE table CUST the list holds CUST and
  // CUST.DBF. Setting ext as well lets the memo step below apply.
  if (ext.empty()) {
    files.push_back(tablePath + (r->tableKind == TTK_DBASE ? ".DBF" : ".DB"));
    ext = r->tableKind == TTK_DBASE ? "DBF" : "DB";
  }
  // Swaps the last letter, so CUST.DBF adds CUST.DBT. It builds on the last entry, which by now
  // has its extension in either case.
  if (ext == "DBF") files.push_back(files.back().substr(0, files.back().size() - 1) + "T");
  for (const std::string &f : files)
    if (sameFile(filePath, f)) return true;
  return false;
}

} // namespace

// A name without extension gets that of the table kind, which dispatch has settled before the
// handler runs. Failures are posted here.
uint16_t importTablePath(TransferRequest *r, std::string *tablePath) {
  std::string name = r->tableName;
  if (!*SrvPathExtension(name.c_str())) name += r->tableKind == TTK_DBASE ? ".dbf" : ".db";
  if (uint16_t rc = fullPath(r, name.c_str(), tablePath)) return rc;
  if (!pathValid(*tablePath)) return post(r, TE_TABLENAME);
  return 0;
}

// Returns 0 to go on, 1 when the user declines, with nothing posted, or a code that has already
// been posted.
uint16_t exportPaths(TransferRequest *r, std::string *filePath, std::string *tablePath) {
  if (uint16_t rc = fullPath(r, r->fileName, filePath)) return rc;
  if (!pathValid(*filePath)) return post(r, TE_FILENAME);
  if (uint16_t rc = fullPath(r, r->tableName, tablePath)) return rc;
  if (!pathValid(*tablePath)) return post(r, TE_TABLENAME);
  // Tested before the question, so the user is not asked to confirm an overwrite that is refused
  // anyway.
  if (exportOntoItsTable(r)) return post(r, TE_FILENAME);
  // A silent request replaces an existing file without asking.
  if (!r->silent && fileExists(toEngine(*filePath))) {
    std::string text = loadString(IDS_FILEEXISTS), caption = loadString(IDS_WARNING);
    if (MessageBox(ownerWindow(r), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) ==
        IDCANCEL)
      return 1;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }
  return 0;
}

// Tries up to three times: with the given names, with the refused names replaced, and with all
// names replaced. Other errors are returned at once, unposted. The new names are written into
// desc.fields despite its const, so the caller must pass an array that may be changed.
uint16_t createImportTable(ENGDB db, ENGTABLEDESC &desc, const std::string &createPath,
                           const std::string &driver) {
  uint16_t rc = EngCreateTable(db, 1, &desc);
  if (rc != ENGERR_INVALIDFIELDNAME) return rc;
  // Each field alone in a scratch table beside the new one tells which
  // names the engine refuses; only those get their generic names.
  std::string pattern = toEngine(loadString(IDS_FIELDPATTERN));
  auto *fields = const_cast<FLDDESC *>(desc.fields);
  auto generic = [&](uint16_t i) {
    std::snprintf(fields[i].name, sizeof fields[i].name, pattern.c_str(), unsigned(i + 1));
  };
  bool renamed = false;
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    NewTable probe(createPath, driver);
    // The copy shares its pointers with desc and is then narrowed to one field. Indexes are
    // dropped because they may refer to fields the scratch table lacks.
    ENGTABLEDESC one = desc;
    std::string name = toEngine(probe.buildPath());
    std::snprintf(one.tableName, sizeof one.tableName, "%s", name.c_str());
    one.fieldCount = 1;
    one.fields = &fields[i];
    one.fieldOps = desc.fieldOps ? desc.fieldOps + i : nullptr;
    one.indexCount = 0;
    one.indexes = nullptr;
    // Any other outcome, including a different error, says nothing against the name, so it is
    // kept.
    if (EngCreateTable(db, 1, &one) != ENGERR_INVALIDFIELDNAME) continue;
    generic(i);
    renamed = true;
  }
  // If no single name was refused, rc still holds the first error and the step below takes over.
  if (renamed) rc = EngCreateTable(db, 1, &desc);
  if (rc == ENGERR_INVALIDFIELDNAME) {
    // Names fine alone that clash together: every field gets its generic name.
    for (uint16_t i = 0; i < desc.fieldCount; ++i) generic(i);
    rc = EngCreateTable(db, 1, &desc);
  }
  return rc;
}

// Returns 0 to go on, 1 when the user declines, or the posted TE_DBOPEN. A table that does not
// exist is a good outcome here; one that exists but cannot be opened stops the import.
uint16_t checkExistingTable(TransferRequest *r, const std::string &fullName) {
  ENGDB db = 0;
  ENGCUR cur = nullptr;
  uint16_t rc = OpenTableChecked(fullName, nullptr, &db, &cur);
  if (rc == ENGERR_NOSUCHTABLE) return 0;
  if (rc) return post2(r, rc, TE_DBOPEN);
  EngCloseCursor(&cur);
  SrvCloseDatabase(session(r), db);
  EngCloseDatabase(&db);
  if (!r->silent) {
    // An append keeps the table's records: the question says what happens.
    std::string text = loadString(r->append ? IDS_APPENDTOTABLE : IDS_TABLEEXISTS);
    std::string caption = loadString(IDS_WARNING);
    if (MessageBox(ownerWindow(r), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) ==
        IDCANCEL)
      return 1;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }
  return 0;
}

namespace {

// Settles file type and table kind before choosing a handler, since handlers rely on both. Any
// nonzero result of the handler, including 1 for a declined question, is passed on without a
// success text or change notice.
uint16_t dispatch(TransferRequest *r, bool import) {
  statusText(r, "");
  // The result can be ignored: an unknown type finds no handler and is refused below.
  if (r->fileType == TFT_UNKNOWN) FILETYPEBYNAME(r);
  if (import && r->tableKind == TTK_UNKNOWN)
    r->tableKind = upperExtension(r->tableName) == "DBF" ? TTK_DBASE : TTK_NATIVE;
  // A table is never exported onto its own file, whatever the format.
  if (!import && exportOntoItsTable(r)) return post(r, TE_FILENAME);
  TransferHandler h = import ? importHandler(r->fileType) : exportHandler(r->fileType);
  // A file type without a handler for the direction is refused.
  if (!h) return post2(r, ENGERR_NOTSUPPORTED, import ? TE_BADINPUT : TE_FILENAME);
  uint16_t rc = h(r);
  if (rc == 0) {
    if (!r->silent) SrvNotifyFilesChanged(SrvDesktopWindowOf(ownerWindow(r)), 0, 0, nullptr);
    // A silent request shows no success text.
    statusText(r, loadString(import ? IDS_IMPORTDONE : IDS_EXPORTDONE).c_str());
  }
  return rc;
}

} // namespace

} // namespace tran

using namespace tran;

extern "C" {

// Returns 1 for success and 0 for failure, unlike the calls that return an error code. On lack of
// memory *out is null. The owner serves just to post that error and is not stored in the request.
int INITIALIZESTRUCTURE(uint16_t owner, TransferRequest **out, uint16_t quiet) {
  if (!out) return 0;
  auto *r = static_cast<TransferRequest *>(SrvAlloc(sizeof(TransferRequest)));
  *out = r;
  if (!r) {
    if (!quiet) SrvErrorPost(SrvErrorContextOf(reinterpret_cast<HWND>(uintptr_t(owner))), SRVERR_NOMEM, 1);
    return 0;
  }
  std::string intl = loadString(IDS_INTL);
  char list = firstChar(intl.c_str(), loadString(IDS_SLIST).c_str());
  char decimal = firstChar(intl.c_str(), loadString(IDS_SDECIMAL).c_str());
  char currency = firstChar(intl.c_str(), loadString(IDS_SCURRENCY).c_str());
  char thousand = firstChar(intl.c_str(), loadString(IDS_STHOUSAND).c_str());
  char shortDate[64] = {0};
  GetProfileString(intl.c_str(), loadString(IDS_SSHORTDATE).c_str(), "", shortDate, sizeof shortDate);

  r->quote = '"';
  char sep = list;
  // The separator must differ from the decimal sign, or numbers would split into two fields. A
  // list sign and decimal sign both "," give ";"; both ";" give ",". Without a list sign, a
  // decimal "," gives ";" and anything else ",".
  if (list && list == decimal) sep = list == ';' ? ',' : ';';
  if (!list) sep = decimal == ',' ? ';' : ',';
  r->separator = sep;
  r->currency = currency ? currency : '$';
  r->thousands = thousand ? thousand : ',';
  // "dd.MM.yyyy" sets four-digit years, "dd.MM.yy" does not.
  r->fourDigitYears = std::strstr(shortDate, "yyyy") ? 1 : 0;
  r->append = 0;
  return 1;
}

// Overwrites fileType in either case and returns 1 when the extension is not listed. Text files
// are not in the table, so a caller must set delimited or fixed itself. The comparison ignores
// letter case.
uint16_t FILETYPEBYNAME(TransferRequest *r) {
  static const struct {
    const char *ext;
    uint16_t type;
  } kTypes[] = {{"XLS", TFT_XLS}, {"WKS", TFT_WKS}, {"WK1", TFT_WK1},    {"WKT", TFT_WKT},
                {"WT1", TFT_WT1}, {"WB1", TFT_WB1}, {"DB", TFT_DOSTABLE}};
  const char *ext = SrvPathExtension(r->fileName);
  for (const auto &t : kTypes) {
    if (strcasecmp(ext, t.ext) == 0) {
      r->fileType = t.type;
      return 0;
    }
  }
  r->fileType = TFT_UNKNOWN;
  return 1;
}

// A null request returns an error code without posting anything.
uint16_t DOIMPORTENGINE(TransferRequest *r) { return r ? dispatch(r, true) : SRVERR_FAILED; }
uint16_t DOEXPORTENGINE(TransferRequest *r) { return r ? dispatch(r, false) : SRVERR_FAILED; }

// Walks to the tail by next and frees backwards by prev, so the prev links must lead back to the
// head or the loop does not end. The head is freed separately, and its prev is not read. An empty
// list returns early and leaves the dialog's controls alone.
void CLEANUPLINKEDLIST(HWND dialog, TransferRequest *r) {
  if (!r || !r->ranges) return;
  RangeNode *first = r->ranges;
  RangeNode *last = first;
  while (last->next) last = last->next;
  while (last != first) {
    // Must be read before the node is freed.
    RangeNode *prev = last->prev;
    SrvFree(last);
    last = prev;
  }
  SrvFree(first);
  // Clearing the pointer makes a second call return at once instead of freeing the nodes again.
  r->ranges = nullptr;
  if (!r->silent) {
    SendDlgItemMessage(dialog, IDC_RANGELIST, CB_RESETCONTENT, 0, 0);
    SetDlgItemText(dialog, IDC_FIRSTCELL, "");
    SetDlgItemText(dialog, IDC_LASTCELL, "");
  }
}

} // extern "C"
