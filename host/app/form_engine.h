// form_engine.h - what every `cvhost form` command does first and last:
// start the forms engine as the host does (FMINITINSTANCE once per task,
// then class registration), tell a document container file from a code
// file, open a document (with or without its window) and save it.
#pragma once

#include <cvhost/command.h>

#include <cvwform.h>
#include <exe.h>
#include <fmrecord.h>
#include <fmrefresh.h>
#include <fmwindow.h>
#include <tablelink.h>
#include <formfile.h>
#include <formloadsave.h>
#include <rs2.h>
#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

// false when the window class or the classes could not be registered.
inline bool cvStartFormEngine(CvHost &host) {
  uintptr_t instance = reinterpret_cast<uintptr_t>(GetModuleHandle("CVWFORM"));
  if (!FMINITINSTANCE(instance, 0, 0, 0) && !FMINITINSTANCE(instance, 0, 0, 1)) return false;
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

// Opens a document file as the host does (CREATEDESIGNMANAGER on the
// file's kind). Null when it cannot be read; the reader's errors are then
// pending in the host's error display.
inline FORMMGR *cvOpenDesignManager(CvHost &host, const std::string &file) {
  return CREATEDESIGNMANAGER(reinterpret_cast<uintptr_t>(host.frameWindow()), cvAnsiOf(file).c_str(),
                             cvFormFileKind(file), 0, 0, nullptr, nullptr);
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

// Saves the document under file and prints "<done>: file". A name with
// the code-file extension keeps the design with its methods (SAVEDESIGNAS);
// any other name is a plain container (SAVEFORM), which holds the design
// alone, so a document with methods is refused there rather than saved
// without them. CV_EXIT_FAILURE when the save failed (its error pending),
// the usage code when a container would drop methods.
inline int cvSaveForm(CvHost &host, FORMMGR *doc, const std::string &file, const char *done = "Gespeichert") {
  const std::string ansi = cvAnsiOf(file);
  if (FMTYPEFROMEXTENSION(SrvPathExtension(ansi.c_str())) == FMKIND_CODEFILE) {
    char full[SRV_MAXPATH];
    if (SrvFullPathName(host.session(), ansi.c_str(), full) || !SAVEDESIGNAS(doc, full))
      return CV_EXIT_FAILURE;
  } else if (cvHasMethods(doc)) {
    return host.wrongArgs(file + ": eine Containerdatei hält keine Methoden; als Codedatei (.fsl) speichern");
  } else if (!SAVEFORM(doc, ansi.c_str(), 1)) {
    return CV_EXIT_FAILURE;
  }
  host.out(std::string(done) + ": " + file);
  return CV_EXIT_OK;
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
// empty form. Null when the file cannot be read (the reader's errors pending)
// or does not exist and may not be made.
inline FORMMGR *cvLoadOrNewForm(CvHost &host, const std::string &file, bool mayCreate) {
  struct stat st {};
  uintptr_t frame = reinterpret_cast<uintptr_t>(host.frameWindow());
  if (::stat(file.c_str(), &st) == 0)
    return static_cast<FORMMGR *>(LOADFORM(frame, cvAnsiOf(file).c_str(), cvFormFileKind(file), 0, nullptr));
  if (!mayCreate) return nullptr;
  FMCREATEINFO info{frame, host.session(), DT_FORM};
  return static_cast<FORMMGR *>(Rs2CreateObjectEx(Rs2ClassByName("Form"), &info, 0, 0));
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
