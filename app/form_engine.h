// form_engine.h - what every `cvhost form` command does first and last:
// start the forms engine as the host does (FMINITINSTANCE once per task,
// then class registration), tell a document container file from a code
// file, open a document (with or without its window) and save it.
#pragma once

#include <cvhost/command.h>

#include "ole_host.h"

#include <cvwform.h>
#include <engbind.h>
#include <exe.h>
#include <fmdatamode.h>
#include <fmrecord.h>
#include <fmrefresh.h>
#include <fmwindow.h>
#include <tablelink.h>
#include <formfile.h>
#include <formloadsave.h>
#include <rs2.h>
#include <srv.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>
#include <string>
#include <strings.h>
#include <vector>

// false when the window class or the classes could not be registered.
inline bool cvStartFormEngine(CvHost &host) {
  uintptr_t instance = reinterpret_cast<uintptr_t>(GetModuleHandle("CVWFORM"));
  if (!FMINITINSTANCE(instance, 0, 0, 0) && !FMINITINSTANCE(instance, 0, 0, 1)) return false;
  cvOleService(host); // OLE objects of the documents are reached through it
  return REGISTERFORMOBJECTS(reinterpret_cast<uintptr_t>(host.frameWindow())) != 0;
}

// The load kind of a file: a container file (its signature) or a code file
// (anything else); 0 when the file cannot be read.
inline uint16_t cvFormFileKind(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  char sig[sizeof FMFILE_SIGNATURE] = {};
  size_t n = std::fread(sig, 1, sizeof sig, f);
  std::fclose(f);
  return n == sizeof sig && std::memcmp(sig, FMFILE_SIGNATURE, sizeof sig) == 0 ? FMKIND_CONTAINER
                                                                                : FMKIND_CODEFILE;
}

// The runtime's 1252 spelling of a UTF-8 command-line text, whole (a 1252
// text is never longer than its UTF-8 form).
inline std::string cvAnsiOf(const std::string &utf8) {
  std::vector<char> ansi(utf8.size() + 1);
  SrvUtf8ToAnsi(utf8.c_str(), ansi.data(), ansi.size());
  return ansi.data();
}

// Values typed for a command (names of files, tables, fields and objects,
// expression and filter texts) that the system takes as 1252 text: 0, or
// the usage error naming the value and the character 1252 lacks.
inline int cvCheckAnsiArgs(CvHost &host, std::initializer_list<std::string> values) {
  for (const std::string &v : values) {
    std::string problem;
    if (cvCheckText(1252, v, &problem)) continue;
    bool valid = problem.rfind("kein gültiges", 0) != 0; // shown as far as it converts
    return host.wrongArgs("„" + (valid ? v : cvToUtf8(cvToAnsi(v))) + "“: " + problem);
  }
  return CV_EXIT_OK;
}

// The point of an option "X,Y" (two whole numbers of twips, nothing else)
// into *at, which keeps its value when the option is not given: 0, or the
// usage error naming the value.
inline int cvPointArg(CvHost &host, const CvArgs &args, const char *option, RS2POINT *at) {
  if (!args.has(option)) return CV_EXIT_OK;
  const std::string text = args.get(option, "");
  long long x = 0, y = 0;
  int used = -1;
  if (std::sscanf(text.c_str(), "%lld,%lld%n", &x, &y, &used) != 2 || used != int(text.size()) ||
      x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
    return host.wrongArgs("--" + std::string(option) + " " + text +
                          ": X,Y in Twips erwartet (etwa 720,1440)");
  *at = RS2POINT{int32_t(x), int32_t(y)};
  return CV_EXIT_OK;
}

// The end of a failed open or save of FILE: the errors pending are shown
// (naming the file); when there were none, the fallback failure naming the
// file is. The exit code.
inline int cvReportNotOpened(CvHost &host, const std::string &file, int printedBefore, uint16_t fallback) {
  CvErrorSubject about(host, file);
  host.showPendingErrors();
  if (host.errorsPrinted() == printedBefore) host.fail(fallback, file);
  return CV_EXIT_FAILURE;
}

// Opens a document file as the host does (CREATEDESIGNMANAGER on the
// file's kind). Null when it cannot be read: the reader's errors have been
// shown naming the file, and *rc is the exit code (the usage code for a
// name 1252 cannot hold).
inline FORMMGR *cvOpenDesignManager(CvHost &host, const std::string &file, int *rc) {
  if ((*rc = cvCheckAnsiArgs(host, {file}))) return nullptr;
  int printed = host.errorsPrinted();
  FORMMGR *d;
  {
    CvErrorSubject about(host, file);
    d = CREATEDESIGNMANAGER(reinterpret_cast<uintptr_t>(host.frameWindow()), cvAnsiOf(file).c_str(),
                            cvFormFileKind(file), 0, 0, nullptr, nullptr);
  }
  *rc = d ? CV_EXIT_OK : cvReportNotOpened(host, file, printed, SRVERR_FAILED);
  return d;
}

// The document's window (mode FMCW_DESIGN or the data-mode one) as a child
// of parent, cx x cy pixels. Null when it could not be made (errors pending).
inline HWND cvCreateFormWindow(HWND parent, FORMMGR *d, uint16_t mode, int cx, int cy) {
  FMWINSETUP setup{WS_CHILD | WS_VISIBLE, 0, 0, int16_t(cx), int16_t(cy)};
  uintptr_t instance = reinterpret_cast<uintptr_t>(GetModuleHandle("CVWFORM"));
  return reinterpret_cast<HWND>(
      CREATEFORMMGRWINDOW(reinterpret_cast<uintptr_t>(parent), instance, 0, d, mode, &setup));
}

// True when the document or one of its objects carries a method text. An
// unreadable code part counts as methods: the caller then keeps them.
inline bool cvHasMethods(FORMMGR *doc) {
  uint8_t *data = nullptr;
  size_t size = 0;
  uint16_t e = ExeEncodeMethodTexts(doc, &data, &size);
  ExeFreeBytes(data);
  return e != 0 || size > 0;
}

// A new document file over an existing one replaces it only when the
// question "Datei bereits vorhanden. Überschreiben?" is answered OK (the
// answer script, or --yes): 0 go on, else the exit code (the file stays).
inline int cvMayReplaceFile(CvHost &host, const std::string &file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return CV_EXIT_OK;
  if (MessageBox(host.frameWindow(), cvToAnsi("Datei bereits vorhanden. Überschreiben?").c_str(),
                 cvToAnsi("Warnung").c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) == IDOK)
    return CV_EXIT_OK;
  host.out("Abgebrochen: die vorhandene Datei bleibt unverändert.");
  return CV_EXIT_FAILURE;
}

// The name a save of a document of designType under file writes: a code
// file carries the extension of its design type (a report given "b.fsl" is
// saved as "b.rsl"), any other name is written as given. Every command
// prints, and asks about, this name.
inline std::string cvSavedFileName(uint16_t designType, const std::string &file) {
  if (FMTYPEFROMEXTENSION(SrvPathExtension(cvAnsiOf(file).c_str())) != FMKIND_CODEFILE) return file;
  char ext[16];
  FMEXTENSIONFROMTYPE(designType, FMKIND_CODEFILE, ext);
  size_t slash = file.rfind('/'), dot = file.rfind('.');
  if (!*ext || dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file;
  std::string cur = file.substr(dot + 1);
  return strcasecmp(cur.c_str(), ext) == 0 ? file : file.substr(0, dot + 1) + ext;
}

// Saves the document under the name cvSavedFileName gives for named (asking
// first when that is another, existing file) and prints "<done>: file". A name with
// the code-file extension keeps the design with its methods (SAVEDESIGNAS);
// any other name is a plain container (SAVEFORM), which holds the design
// alone, so a document with methods is refused there rather than saved
// without them. CV_EXIT_FAILURE when the save failed (its errors shown,
// naming the file), the usage code when a container would drop methods or
// 1252 cannot hold the name.
inline int cvSaveForm(CvHost &host, FORMMGR *doc, const std::string &named,
                      const char *done = "Gespeichert") {
  const std::string file = cvSavedFileName(doc->designType, named);
  if (int rc = cvCheckAnsiArgs(host, {file})) return rc;
  if (file != named)
    if (int rc = cvMayReplaceFile(host, file)) return rc;
  const std::string ansi = cvAnsiOf(file);
  const bool codeFile = FMTYPEFROMEXTENSION(SrvPathExtension(ansi.c_str())) == FMKIND_CODEFILE;
  if (!codeFile && cvHasMethods(doc))
    return host.wrongArgs(file + ": eine Containerdatei hält keine Methoden; als Codedatei (.fsl) speichern");
  int printed = host.errorsPrinted();
  bool saved;
  {
    CvErrorSubject about(host, file);
    if (codeFile) {
      char full[SRV_MAXPATH];
      saved = !SrvFullPathName(host.session(), ansi.c_str(), full) && SAVEDESIGNAS(doc, full);
    } else {
      saved = SAVEFORM(doc, ansi.c_str(), 1);
    }
  }
  if (!saved) return cvReportNotOpened(host, file, printed, SRVERR_WRITE);
  host.out(std::string(done) + ": " + file);
  return CV_EXIT_OK;
}

// The field pairs "MASTERFIELD=DETAILFIELD" of a tie, in the 1252 set: the
// names of the pairs before the first text that is not a pair (bad: its
// place, or the number of texts when every one is a pair).
struct CvFieldPairs {
  std::vector<std::string> master, detail;
  size_t bad = 0;
};
inline CvFieldPairs cvFieldPairs(const std::vector<std::string> &texts) {
  CvFieldPairs p;
  for (p.bad = 0; p.bad < texts.size(); ++p.bad) {
    size_t eq = texts[p.bad].find('=');
    if (eq == std::string::npos) break;
    p.master.push_back(cvAnsiOf(texts[p.bad].substr(0, eq)));
    p.detail.push_back(cvAnsiOf(texts[p.bad].substr(eq + 1)));
  }
  return p;
}

// Ties detail to its master on the pairs (FMTIEDETAIL): 0, or its code
// (with the field missing in fault). Without pairs nothing is tied.
inline uint16_t cvTieDetail(TABLELINK *detail, const CvFieldPairs &pairs, FMTIEFAULT &fault) {
  if (pairs.master.empty()) return 0;
  std::vector<const char *> master, names;
  for (size_t i = 0; i < pairs.master.size(); ++i) {
    master.push_back(pairs.master[i].c_str());
    names.push_back(pairs.detail[i].c_str());
  }
  return FMTIEDETAIL(detail, static_cast<uint16_t>(master.size()), master.data(), names.data(), &fault);
}

// What is wrong with a field of a tie: the field named with its table.
inline std::string cvTieFaultText(const FMTIEFAULT &fault) {
  const char *table = fault.table && fault.table->tableName ? fault.table->tableName : "";
  return "Feld \"" + cvToUtf8(fault.field ? fault.field : "") + "\" gibt es in " + cvToUtf8(table) + " nicht";
}

// The tables of the document open for data as a form opens them (a detail
// tied to its master through an index its fields lead), else the document
// saved could not be run: 0, or the exit code after the errors (the
// failure naming what).
inline int cvOpensForData(CvHost &host, FORMMGR *doc, const std::string &what) {
  uint16_t flags = doc->docFlags, runMode = doc->runModeFlags;
  doc->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  doc->runModeFlags |= RMF_TABLESOPENED;
  uint16_t e = FMOPENALLTABLES(doc);
  FMCLOSEALLTABLES(doc);
  doc->docFlags = flags, doc->runModeFlags = runMode;
  if (!e) return CV_EXIT_OK;
  host.showPendingErrors();
  return host.fail(e, what);
}

// The end of a command on a document: the document goes, pending errors
// are shown; the command's own failure code wins over the display's.
inline int cvCloseForm(CvHost &host, FORMMGR *doc, int rc) {
  Rs2DestroyObject(doc);
  int shown = host.showPendingErrors();
  return rc ? rc : shown;
}

// A document file read by LOADFORM (a container or a code file, told apart by
// its signature), or, when the file does not exist and mayCreate is set, a new
// empty form. Null when the file cannot be read or does not exist and may
// not be made: the errors have been shown naming the file, and *rc is the
// exit code (the usage code for a name 1252 cannot hold).
inline FORMMGR *cvLoadOrNewForm(CvHost &host, const std::string &file, bool mayCreate, int *rc) {
  if ((*rc = cvCheckAnsiArgs(host, {file}))) return nullptr;
  struct stat st {};
  uintptr_t frame = reinterpret_cast<uintptr_t>(host.frameWindow());
  int printed = host.errorsPrinted();
  FORMMGR *d = nullptr;
  bool exists = ::stat(file.c_str(), &st) == 0;
  if (exists || !mayCreate) { // the reader says when the file is missing
    CvErrorSubject about(host, file);
    d = static_cast<FORMMGR *>(LOADFORM(frame, cvAnsiOf(file).c_str(), cvFormFileKind(file), 0, nullptr));
  } else {
    FMCREATEINFO info{frame, host.session(), DT_FORM};
    d = static_cast<FORMMGR *>(Rs2CreateObjectEx(Rs2ClassByName("Form"), &info, 0, 0));
  }
  if (!d) *rc = cvReportNotOpened(host, file, printed, exists ? SRVERR_FAILED : SRVERR_NOTFOUND);
  return d;
}

// The link of a table (its name in 1252) in the document's data model; one
// not yet there is hung in as the new root or as a sibling of the root.
// Null when no link can be made.
inline TABLELINK *cvModelTableLink(FORMMGR *doc, const std::string &table) {
  TABLELINK *l = FMTABLEFROMNAME(doc, table.c_str(), 1);
  if (l) return l;
  l = FMCREATETABLELINK(doc->sessionRecord, table.c_str());
  if (!l) return nullptr;
  if (!doc->dataModel) {
    doc->dataModel = l;
    l->linkFlags |= TL_PRIMARY;
    FMmakeUniqueMoniker(l, l);
  } else {
    FMADDTABLELINK(l, doc->dataModel, 0);
  }
  return l;
}

// The placement of an object `form add` puts: --at X,Y (720,720 twips by
// default) and --size B,H (defaultSize when not given), B and H above 0.
// 0, or the exit code after the message.
inline int cvPlacementArgs(CvHost &host, const CvArgs &args, RS2POINT defaultSize, RS2RECT *out) {
  RS2POINT at{720, 720}, size = defaultSize;
  if (int rc = cvPointArg(host, args, "at", &at)) return rc;
  if (int rc = cvPointArg(host, args, "size", &size)) return rc;
  if (size.x <= 0 || size.y <= 0) return host.wrongArgs("--size: Breite und Höhe müssen größer als 0 sein");
  *out = RS2RECT{at.x, at.y, at.x + size.x, at.y + size.y};
  return 0;
}

// `form add` of an object over a table: FILE is read (a new form when it
// does not exist), TABLE (1252; `shown` names it in messages) is hung into
// its data model and opened, add(doc, link) puts the object (it answers an
// exit code, its failure printed), the table is closed again and the form
// saved when add succeeded. Returns the exit code.
template <typename Add>
int cvAddOverTable(CvHost &host, const std::string &file, const std::string &table, const std::string &shown,
                   Add add) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, true, &opened);
  if (!doc) return opened;
  FMSETTABLESESSION(doc, doc->dataModel);
  TABLELINK *link = cvModelTableLink(doc, table);
  if (!link) return Rs2DestroyObject(doc), host.fail(SRVERR_NOMEM);
  FMSETTABLESESSION(doc, doc->dataModel);
  int rc = CV_EXIT_OK;
  if (uint16_t e = FMOPENTABLE(link, OT_NOINTERACTION))
    rc = host.fail(e, shown);
  else
    rc = add(doc, link);
  FMCLOSETABLE(doc->dataModel);
  if (!rc) rc = cvSaveForm(host, doc, file);
  return cvCloseForm(host, doc, rc);
}

// The detail of a failed move to record N (the option's text): the
// option and how many records the link's table has.
// The position of the link's record and the count of records the link
// shows, walked on a clone of its cursor (its filter and range with it):
// the form's own numbers are unknown (-1) for a filtered table. False when
// they cannot be had.
inline bool cvCountThroughClone(TABLELINK *l, int32_t *position, int32_t *count) {
  ENGCUR clone = nullptr;
  if (!l->cursor || EngCloneCursor(l->cursor, 1, 1, &clone) || !clone) return false;
  std::vector<uint8_t> here(l->props.bookmarkSize ? l->props.bookmarkSize : 1), at(here.size());
  bool onRecord = EngGetBookmark(l->cursor, here.data()) == 0;
  *position = 0, *count = 0;
  bool ok = EngMoveToStart(clone) == 0;
  while (ok && EngNextRecord(clone, 0, nullptr, nullptr) == 0) {
    ++*count;
    int16_t same = ENG_CMP_NOTCOMPARABLE;
    if (onRecord && !*position && EngGetBookmark(clone, at.data()) == 0 &&
        EngCompareBookmarks(clone, here.data(), at.data(), &same) == 0 && same == ENG_CMP_EQUAL)
      *position = *count;
  }
  EngCloseCursor(&clone);
  return ok;
}

inline std::string cvRecordDetail(TABLELINK *link, const std::string &n) {
  int32_t count = FMNUMBERRECORDS(link), position = 0;
  if (count < 0) cvCountThroughClone(link, &position, &count); // a filtered table's own count is unknown
  return "--record " + n + ": " + cvToUtf8(link->tableName ? link->tableName : "") + " hat " +
         std::to_string(count) + " Datensätze";
}

// Puts a running document's link on its record n (sequence number) as a
// move of the form: a clone of the link's cursor seeks the record, and the
// data model is moved to the clone's position (FMRESYNCHDATAMODEL), which
// re-reads the links and tells the objects (calculated fields and
// summaries follow, fields repaint).
inline uint16_t cvMoveToRecord(FORMMGR *doc, TABLELINK *link, int32_t n) {
  TABLELINK *clone = FMCREATECLONEDCURSOR(link, CL_BUFFER | CL_CURSOR | CL_READONLY);
  if (!clone) return FMERR_NOMEM;
  uint16_t e = FMMOVESEQNO(clone, n);
  if (!e) e = FMRESYNCHDATAMODEL(doc, link, clone, 0);
  FMDELETECLONEDCURSOR(clone);
  return e;
}
