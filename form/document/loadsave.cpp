// Loading and saving whole documents: LOADFORM (finding the file and its
// kind, the plain container and the code file of the executor, the
// document reader's set-up of the loaded document), SAVEFORM (a plain
// container), SAVEDESIGN and SAVEDESIGNAS (the design kept with its code),
// the mapping between file kinds and extensions, FMDELIVERTODLL and
// FMADDTEMPTOCATALOG.
//
// Every name passes through the runtime's one path resolver, so a path
// keeps the letter case it has on disk. A save writes a temporary file that
// replaces the old one only when complete: a failed save leaves the old
// file, the document's file name and its changed mark as they were, and
// posts FMERR_WRITE. A failed load leaves no document and posts what the reader
// met (formfile.h). A form opened on a table (LOADFORM's table name) shows
// that table through its master link; when the link cannot take it (the
// model has another link on that table: FMERR_LINKTABLE) the load fails.
#include "formloadsave.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfile.h"
#include "tablelink.h"

#include <exe.h>
#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

std::vector<std::string> extensions(uint16_t category) {
  std::vector<std::string> v;
  std::string list = Rs2FileCategoryExtensions(category);
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(';', at);
    std::string e = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!e.empty() && e.front() == ' ') e.erase(e.begin());
    v.push_back(e);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return v;
}

// Positions in an extension list and the file kinds they stand for.
constexpr uint16_t kKindOfPosition[3] = {FMKIND_CODEFILE, FMKIND_DELIVERED, FMKIND_CONTAINER};

bool exists(const std::string &path) {
  char native[4 * SRV_MAXPATH];
  if (!SrvPathToNative(path.c_str(), native, sizeof native)) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(native, ec);
}

std::string withExtension(const std::string &path, const std::string &ext) {
  const char *cur = SrvPathExtension(path.c_str());
  std::string base = path.substr(0, path.size() - std::strlen(cur));
  if (!base.empty() && base.back() == '.') base.pop_back();
  return base + "." + ext;
}

void postTo(uintptr_t window, uint16_t code, uint16_t severity, const char *text = nullptr) {
  SRVERRCTX *ctx = SrvErrorContextOf(hwnd(window));
  SrvErrorBegin(ctx);
  if (text)
    SrvErrorPostText(ctx, code, severity, text);
  else
    SrvErrorPost(ctx, code, severity);
  SrvErrorEnd(ctx);
}

// Kind 0: the kind by the file's extension, or by the first existing file
// of the category's extensions (lowest position first).
uint16_t findDesignFile(const std::string &full, uint16_t designType, std::string *path) {
  const char *ext = SrvPathExtension(full.c_str());
  if (*ext) {
    *path = full;
    if (!exists(full)) return FMKIND_NOTFOUND;
    return FMTYPEFROMEXTENSION(ext);
  }
  std::vector<std::string> list = extensions(designType);
  for (size_t i = 0; i < list.size() && i < 3; ++i) {
    std::string candidate = withExtension(full, list[i]);
    char resolved[SRV_MAXPATH];
    if (SrvFullPathName(nullptr, candidate.c_str(), resolved) == 0) candidate = resolved;
    if (exists(candidate)) {
      *path = candidate;
      return kKindOfPosition[i];
    }
  }
  path->clear();
  return FMKIND_NOTFOUND;
}

// What the document reader does with a document read from a file: its
// window, error context and device mapping, its links tied to the session.
void setUpLoaded(FORMMGR *d, uintptr_t window) {
  d->window = d->hostWindow = window;
  d->objectFlags |= DOF_NOSTATUS;
  d->sessionRecord = SrvErrorContextOf(hwnd(window));
  d->zoom = 0;
  HDC dc = window ? GetDC(hwnd(window)) : nullptr;
  if (dc) {
    Rs2SetDeviceMapping(d, reinterpret_cast<uintptr_t>(dc), 0);
    int32_t one[2] = {1, 1}, tw[2];
    Rs2DeviceToForm(d, tw, one, 1);
    d->pixelW = tw[0], d->pixelH = tw[1];
    ReleaseDC(hwnd(window), dc);
  } else {
    d->pixelW = d->pixelH = 15;
  }
  FMSETTABLESESSION(d, d->dataModel);
}

// A form opened on a table: a document without a data model gets a link
// to the table as its model; one with a model has its master link pointed
// at the table. The table is only named here; it is opened with the
// document's data (FMOPENALLTABLES). 0 or the code to post.
uint16_t openOnTable(FORMMGR *d, const char *table) {
  bool query = strcasecmp(SrvPathExtension(table), "qbe") == 0;
  if (!d->dataModel) {
    TABLELINK *link = FMNEWTABLELINK(table);
    if (!link) return SRVERR_NOMEM;
    link->linkFlags |= static_cast<uint16_t>(TL_PRIMARY | (query ? TL_QUERY : 0));
    d->dataModel = link;
    FMSETTABLESESSION(d, link);
  } else if (uint16_t e = FMretargetTableLink(d, d->dataModel, table)) {
    return e;
  }
  char *copy = SrvStrDup(table);
  if (!copy) return SRVERR_NOMEM;
  SrvFree(d->tableName);
  d->tableName = copy;
  return 0;
}

// The loaded document's run mode; 0 or the class's error.
uint16_t enterRunMode(FORMMGR *d) {
  d->runFlags |= 0x0008;
  d->objectFlags |= DOF_NOSTATUSTEXT11;
  uint16_t e = 0;
  if (auto run = Rs2Slot<RS2_SETRUNMODE>(d->head.cls, FO_setRunMode)) e = run(d, 1);
  d->objectFlags &= ~DOF_NOSTATUSTEXT11;
  return e;
}

// The document reader: the document of a stream set up for the window,
// opened on the table when one is named, or null with the error posted.
FORMMGR *readStream(SRVSTREAM *st, uintptr_t window, const char *table) {
  uint16_t raw = 0;
  FORMMGR *d = FMreadDocumentFile(st, window, SrvErrorContextOf(hwnd(window)), &raw);
  uint16_t e = raw ? FMmapReadError(raw) : 0;
  if (d) {
    setUpLoaded(d, window);
    if (table && *table) e = openOnTable(d, table);
    if (!e) e = FMmapReadError(enterRunMode(d));
    if (e) {
      Rs2DestroyObject(d); // nothing of a document that cannot be set up is kept
      d = nullptr;
    }
  }
  if (e) postTo(window, e, 1);
  return d;
}

FORMMGR *readContainer(const std::string &path, uintptr_t window, const char *table) {
  SRVSTREAM *st = nullptr;
  if (SrvStreamOpen(&st, hwnd(window), path.c_str(), SRVSTREAM_READ)) return nullptr;
  FORMMGR *d = readStream(st, window, table);
  SrvStreamClose(st);
  return d;
}

FORMMGR *readCodeFile(const std::string &path, uintptr_t window, const char *table) {
  EXECODEFILE *cf = nullptr;
  if (ExeOpenCodeFile(path.c_str(), &cf)) {
    postTo(window, FMERR_READ, 1);
    return nullptr;
  }
  const void *data = nullptr;
  size_t size = 0;
  ExeDesignData(cf, &data, &size);
  SRVSTREAM *st = nullptr;
  FORMMGR *d = nullptr;
  if (SrvStreamOpenMemory(&st, data, size, SRVSTREAM_READ) == 0) {
    d = readStream(st, window, table);
    SrvStreamClose(st);
  }
  // The code part: the method texts of the document's objects (empty in
  // files written before methods were kept). A damaged part refuses the file.
  if (d && ExeCodeData(cf, &data, &size) == 0 && ExeApplyMethodTexts(d, data, size)) {
    Rs2DestroyObject(d);
    d = nullptr;
    postTo(window, FMERR_READ, 1);
  }
  ExeCloseCodeFile(cf);
  return d;
}

// The design stream of a document in memory.
uint16_t designBytes(FORMMGR *d, std::vector<uint8_t> *out) {
  FMSAVEPLAN plan;
  if (!FMplanSave(d, &plan)) return FMERR_TOOMANYCLASSES;
  SRVSTREAM *st = nullptr;
  if (uint16_t e = SrvStreamOpenMemory(&st, nullptr, 0, SRVSTREAM_WRITE)) return e;
  uint16_t e = FMwriteDocumentFile(st, d, &plan);
  if (!e) {
    const void *data = nullptr;
    size_t size = 0;
    e = SrvStreamMemoryData(st, &data, &size);
    if (!e) out->assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  }
  SrvStreamClose(st);
  return e;
}

// Writes the design and the document's method texts as a code file.
uint16_t writeCodeFile(FORMMGR *d, const char *path, const std::vector<uint8_t> &design, uint16_t flags) {
  uint8_t *code = nullptr;
  size_t codeSize = 0;
  uint16_t e = ExeEncodeMethodTexts(d, &code, &codeSize);
  if (!e) e = ExeWriteCodeFile(path, design.data(), design.size(), code, codeSize, flags);
  ExeFreeBytes(code);
  return e;
}

// The modification time of a file in nanoseconds, 0 when it has none.
int64_t fileStamp(const char *path) {
  char native[4 * SRV_MAXPATH];
  std::error_code ec;
  if (!path || !SrvPathToNative(path, native, sizeof native)) return 0;
  auto t = std::filesystem::last_write_time(native, ec);
  return ec ? 0 : static_cast<int64_t>(t.time_since_epoch().count());
}

bool replaceFileName(FORMMGR *d, const char *name) {
  char *copy = SrvStrDup(name);
  if (!copy) return false;
  SrvFree(d->fileName);
  d->fileName = copy;
  return true;
}

} // namespace

FMAPI void *LOADFORM(uintptr_t window, const char *name, uint16_t kind, uint16_t designType,
                     const char *table) {
  if (!name || !*name) return nullptr;
  SRVSESSION *session = SrvSessionOfWindow(hwnd(window));
  char full[SRV_MAXPATH];
  if (SrvFullPathName(session, name, full)) return nullptr;
  std::string path = full;
  if (kind == FMKIND_UNKNOWN) kind = findDesignFile(path, designType ? designType : uint16_t(DT_FORM), &path);
  FORMMGR *d = nullptr;
  switch (kind) {
  case FMKIND_UNKNOWN: postTo(window, FMERR_BADEXTENSION, 1); return nullptr;
  case FMKIND_CODEFILE:
  case FMKIND_DELIVERED: d = readCodeFile(path, window, table); break;
  case FMKIND_NONE: return nullptr;
  case FMKIND_CONTAINER: d = readContainer(path, window, table); break;
  case FMKIND_NOTFOUND: {
    char fmt[128], text[SRV_MAXPATH + 160];
    if (FMloadString(310, fmt, sizeof fmt) <= 0)
      std::snprintf(fmt, sizeof fmt, "%%s kann nicht gefunden werden.");
    std::snprintf(text, sizeof text, fmt, name);
    postTo(window, FMERR_NOTFOUND, 1, text);
    return nullptr;
  }
  default: return nullptr;
  }
  if (!d) return nullptr;
  if (!replaceFileName(d, path.c_str())) {
    Rs2DestroyObject(d);
    postTo(window, SRVERR_NOMEM, 1);
    return nullptr;
  }
  if (designType) d->designType = designType;
  d->fileStamp = fileStamp(path.c_str());
  if (kind == FMKIND_DELIVERED) d->docFlags |= DF_FROMFILE;
  return d;
}

FMAPI uint16_t SAVEFORM(void *document, const char *fileName, uint16_t flag) {
  FORMMGR *d = FMdoc(document);
  if (!d || !fileName || !*fileName) return 0;
  FmErrorFrame frame(d);
  FMSAVEPLAN plan;
  if (!FMplanSave(d, &plan)) {
    // More classes than a file can hold: the save fails and says so.
    FMpostError(d, FMERR_TOOMANYCLASSES, 1);
    return 0;
  }
  char full[SRV_MAXPATH];
  SRVSTREAM *st = nullptr;
  uint16_t e = SrvFullPathName(d->sessionRecord, fileName, full);
  if (!e) e = SrvStreamOpen(&st, hwnd(d->hostWindow), full, SRVSTREAM_WRITE);
  if (!e) {
    e = FMwriteDocumentFile(st, d, &plan);
    if (e) SrvStreamAbandon(st); // a failed write must not replace the old file
    uint16_t c = SrvStreamClose(st);
    if (!e) e = c;
  }
  if (e) {
    FMpostError(d, FMERR_WRITE, 1);
    return 0;
  }
  if (flag && !replaceFileName(d, full)) return 0;
  FMCATALOGVTREE(d->dataModel, 1);
  return 1;
}

FMAPI uint16_t SAVEDESIGN(void *document, uint16_t overwrite) {
  FORMMGR *d = FMdoc(document);
  if (!d) return 0;
  FmErrorFrame frame(d);
  if (!d->fileName) {
    FMpostError(d, SRVERR_NONAME, 1);
    return 0;
  }
  FMCLEARUNDOSTACK(d);
  char ext[16];
  FMEXTENSIONFROMTYPE(d->designType, FMKIND_CODEFILE, ext);
  const char *cur = SrvPathExtension(d->fileName);
  if (strcasecmp(cur, ext) != 0) {
    std::string renamed = withExtension(d->fileName, ext);
    if (!replaceFileName(d, renamed.c_str())) {
      FMpostError(d, SRVERR_NOMEM, 1);
      return 0;
    }
  }
  // Another program changed the file since it was loaded or saved here:
  // the user decides; without an answer the file is kept.
  int64_t now = fileStamp(d->fileName);
  if (!overwrite && d->fileStamp && now && now != d->fileStamp) {
    FMpostError(d, FMERR_FILECHANGED, 1);
    frame.close();
    char question[64];
    if (FMloadString(753, question, sizeof question) <= 0) std::snprintf(question, sizeof question, "?");
    int answer =
        MessageBox(hwnd(d->hostWindow), d->fileName, question, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    return answer == IDYES ? SAVEDESIGN(d, 1) : 0;
  }
  std::vector<uint8_t> design;
  uint16_t e = designBytes(d, &design);
  if (!e) e = writeCodeFile(d, d->fileName, design, 0);
  if (e) {
    FMpostError(d, e == FMERR_TOOMANYCLASSES ? FMERR_TOOMANYCLASSES : FMERR_WRITE, 1);
    return 0;
  }
  d->fileStamp = fileStamp(d->fileName);
  FMSETCHANGED(d, 0);
  FMSETTITLE(d, nullptr);
  return 1;
}

FMAPI uint16_t SAVEDESIGNAS(void *document, const char *newName) {
  FORMMGR *d = FMdoc(document);
  if (!d || !newName) return 0;
  bool renamed = newName != d->fileName;
  if (renamed && !replaceFileName(d, newName)) return 0;
  uint16_t r = SAVEDESIGN(d, 1);
  if (r && renamed) {
    if (d->sessionRecord) {
      SRVNOTIFYPACKET p{d->designType, 0, d};
      SrvNotify(d->sessionRecord, 10, &p);
    }
    SrvNotifyFilesChanged(hwnd(d->hostWindow), 1, FMDESIGNTOFILETYPE(d->designType), d->fileName);
  }
  return r;
}

FMAPI void FMEXTENSIONFROMTYPE(uint16_t category, uint16_t kind, char *out) {
  if (!out) return;
  out[0] = 0;
  std::vector<std::string> list = extensions(category);
  std::string e;
  if (kind == FMKIND_NONE) {
    std::string all = Rs2FileCategoryExtensions(category);
    e = all.substr(0, all.empty() ? 0 : 1);
  } else {
    for (size_t i = 0; i < 3; ++i)
      if (kKindOfPosition[i] == kind && i < list.size()) e = list[i];
  }
  std::snprintf(out, 16, "%s", e.c_str());
}

FMAPI uint16_t FMTYPEFROMEXTENSION(const char *ext) {
  if (!ext || !*ext) return FMKIND_UNKNOWN;
  std::vector<std::string> list = extensions(DT_FORM);
  for (size_t i = 0; i < list.size() && i < 3; ++i)
    if (list[i].size() == std::strlen(ext) && strcasecmp(list[i].c_str() + 1, ext + 1) == 0)
      return kKindOfPosition[i];
  return FMKIND_UNKNOWN;
}

FMAPI uint16_t FMDELIVERTODLL(uintptr_t window, void *document, const char *fileName) {
  FORMMGR *d = FMdoc(document);
  bool loaded = false;
  if (!d) {
    if (!fileName) return FMERR_READ;
    const char *ext = SrvPathExtension(fileName);
    d = FMdoc(LOADFORM(window, fileName, FMKIND_UNKNOWN, Rs2DocTypeFromExtension(ext), nullptr));
    // The load has posted its error; nothing is delivered.
    if (!d) return FMERR_READ;
    loaded = true;
  }
  uint16_t e = 0;
  if (!(d->docFlags & DF_DESIGNMODE)) e = FMERR_READONLYDOC;
  if (!e) {
    char ext[16];
    FMEXTENSIONFROMTYPE(d->designType, FMKIND_DELIVERED, ext);
    std::string target = withExtension(d->fileName ? d->fileName : fileName, ext);
    std::vector<uint8_t> design;
    e = designBytes(d, &design);
    if (!e) e = writeCodeFile(d, target.c_str(), design, EXEF_DELIVERED);
  }
  if (e) {
    FmErrorFrame frame(d);
    FMpostError(d, e, 0);
  }
  if (loaded) Rs2DestroyObject(d);
  return e;
}

FMAPI intptr_t FMADDTEMPTOCATALOG(uintptr_t frame, const char *fileName) {
  if (!fileName) return 0;
  HOSTCATALOGENTRY entry{};
  std::snprintf(entry.name, sizeof entry.name, "%s", fileName);
  entry.words[1] = 1;
  entry.docType = static_cast<uint16_t>(Rs2DocTypeFromExtension(SrvPathExtension(fileName)) + 3);
  entry.spare1 = entry.spare2 = -1;
  return SendMessage(hwnd(frame), HM_ADDCATALOGENTRY, 1, reinterpret_cast<LPARAM>(&entry));
}
