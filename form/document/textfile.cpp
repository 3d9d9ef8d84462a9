// The single-object text file (format in fmtextfile.h): FMSELECTTEXTFILE
// with its dialog procedure, FMWRITETEXTFILE (copy or cut to a file) and
// FMREADTEXTFILE (paste from a file: native, RTF or plain text).
//
// A write goes through the runtime's file stream, which writes a
// temporary file and replaces the old file only when everything was
// written, so a failed write leaves the old file as it was; a cut deletes
// the object only after that. A file error is posted with the file's own
// message, an error of the object with the clipboard's.
#include "fmtextfile.h"

#include "cvwform.h"
#include "fmclipboard.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "lebytes.h"

#include <engbind.h>
#include <hostmsg.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <vector>
#include <win/le.h>

namespace {

// Moves the text of one object between a form and a file. FMWRITETEXTFILE and FMREADTEXTFILE pick
// the object, get a path from FMSELECTTEXTFILE, hand it to FMwriteTextFileTo or FMreadTextFileFrom
// and pass the outcome to post, which shows any message; the path-based pair just return their
// code. The dialog procedure and its caller share a TXFDIALOGPARAM, whose oem flag matters for
// reading plain text. A native file is a 64-byte header followed by one record with what the
// object's save slot writes.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// CFHi is a mark that CFLo has been set. Both exist from WM_INITDIALOG to WM_DESTROY, so commands
// outside that span get null and must cope with it.
TXFDIALOGPARAM *paramOf(HWND dialog) {
  if (!GetProp(dialog, "CFHi")) return nullptr;
  return static_cast<TXFDIALOGPARAM *>(GetProp(dialog, "CFLo"));
}

void showHelp(HWND dialog) {
  SRVFILEDIALOG *r = SrvFileDialogRecordOf(dialog);
  if (r && r->owner) SendMessage(r->owner, HM_SHOWHELP, 0, static_cast<LPARAM>(r->helpTopic));
}

int textFileProc(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    auto *p = reinterpret_cast<TXFDIALOGPARAM *>(lParam);
    SrvFileDialogInit(dialog, p->record);
    // The procedure serves more than one template; one without the character set buttons skips
    // this.
    if (GetDlgItem(dialog, TXF_OEM)) CheckRadioButton(dialog, TXF_OEM, TXF_ANSI, p->oem ? TXF_OEM : TXF_ANSI);
    SetProp(dialog, "CFLo", reinterpret_cast<HANDLE>(p));
    SetProp(dialog, "CFHi", reinterpret_cast<HANDLE>(1));
    return 1;
  }
  case WM_COMMAND: {
    uint16_t id = LOWORD(wParam);
    TXFDIALOGPARAM *p = paramOf(dialog);
    if (id == TXF_OEM || id == TXF_ANSI) {
      // Asks the button itself, so one line serves both ids. The parameter lives in
      // FMSELECTTEXTFILE's frame, which is still waiting for the dialog.
      if (p) p->oem = IsDlgButtonChecked(dialog, TXF_OEM) ? 1 : 0;
      return 1;
    }
    // A control's notification code is in the high word of lParam (the
    // 16-bit WM_COMMAND form): a double click in the file list is OK.
    if (id == IDOK || (id == SRVFD_LIST && HIWORD(lParam) == LBN_DBLCLK)) {
      // A double click is passed on as IDOK too, so both take the same path. Any answer but 0
      // keeps the dialog open.
      if (p && SrvFileDialogCommand(dialog, IDOK, message, p->record) == 0) EndDialog(dialog, 1);
      return 1;
    }
    if (id == IDCANCEL) {
      EndDialog(dialog, 0);
      return 1;
    }
    if (id == TXF_HELP) {
      showHelp(dialog);
      return 1;
    }
    return p ? SrvFileDialogCommand(dialog, id, message, p->record) : 0;
  }
  case HM_HELPREQUEST: showHelp(dialog); return 1;
  case WM_DESTROY:
    RemoveProp(dialog, "CFLo");
    RemoveProp(dialog, "CFHi");
    SrvFileDialogDone(dialog);
    return 1;
  default: return 0;
  }
}

// The layout is 32 + 2 + 8 + 2 + 4 + 4 + 12 = 64 bytes: signature padded with zeros, marker at
// 0x20, zeros, a word at 0x2A, two double words at 0x2C and 0x30, and zeros to the end.
// FMtextFileFormat depends on the marker's place.
std::vector<uint8_t> header() {
  FmByteWriter w;
  char sig[32] = {};
  std::memcpy(sig, "Vostrel Standard File", 21);
  w.bytes(sig, sizeof sig);
  w.u16(TXF_MARKER);
  for (int i = 0; i < 8; ++i) w.u8(0);
  w.u16(1);
  w.u32(64);
  w.u32(24);
  for (int i = 0; i < 12; ++i) w.u8(0);
  return w.take();
}

// Returns at the first error and may leave the record open, so the caller must abandon the stream
// then.
uint16_t writeBody(SRVSTREAM *st, void *object) {
  std::vector<uint8_t> h = header();
  if (uint16_t e = SrvStreamWrite(st, h.data(), h.size())) return e;
  SRVRECORD rec{};
  rec.tag = TXF_RECORD;
  if (uint16_t e = SrvStreamBeginRecord(st, &rec)) return e;
  auto save = own<RS2_SAVE>(object, FO_save);
  // A class without a save slot is found out after the header has gone into the stream; abandoning
  // the stream discards it.
  if (uint16_t e = save ? save(object, st, CLIPCODE_RICH) : uint16_t(FMERR_NOCOPY)) return e;
  return SrvStreamEndRecord(st, &rec);
}

// A code of the runtime's file layer keeps its own message; anything else
// is the object's and shows the clipboard's text.
bool fileError(uint16_t code) { return (code & 0xFF00) == 0x8100 && code != SRVERR_FAILED; }

// Returns the code that was shown, which may differ from `e`. Success and a cancel pass through
// without a message.
uint16_t post(FORMMGR *d, void *object, uint16_t e, uint16_t fallback) {
  if (!e || e == FMERR_CANCELLED) return e;
  uint16_t shown = fileError(e) ? e : FMmapInternalError(e, fallback);
  FMERROR(d, object, shown, 1);
  return shown;
}

// Reads from the stream's current position, so the caller must first place it inside the record or
// at the first text byte.
uint16_t readObjectText(void *object, SRVSTREAM *st, uint16_t format, const void *ld) {
  uint16_t out = 0;
  if (FOisKind(object, CID_TEXT) || Rs2IsKindOf(Rs2Head(object)->cls, Rs2TextClass(nullptr)))
    return Rs2LoadTextObject(object, st, format, ld, &out);
  if (FOisKind(object, CID_FIELD))
    return FFpasteTextFile(FMobj(object), st, format, const_cast<void *>(ld), &out);
  return 0; // any other object reads nothing
}

} // namespace

uint16_t FMtextFileFormat(const uint8_t *head, size_t size) {
  // Must come first: it makes the reads at 0x20 and of the first five bytes valid. A short RTF
  // file therefore counts as plain text.
  if (size < TXF_HEADER_SIZE) return CLIPCODE_TEXT;
  if (CvGetLe16(head + 0x20) == TXF_MARKER) return CLIPCODE_RICH;
  const char rtf[] = "{\\rtf";
  // Folds the case of the file's bytes, so `{\RTF1` matches; the version digit after the five
  // characters is not looked at.
  for (int i = 0; i < 5; ++i)
    if (std::tolower(head[i]) != rtf[i]) return CLIPCODE_TEXT;
  return CLIPCODE_RTF;
}

// `oem` is read for the first button and written back, even after a cancel. An unknown mode
// returns 0 and leaves `name` as it was, which is why callers also test for an empty path.
uint16_t FMSELECTTEXTFILE(SRVSESSION *session, char *name, uint16_t mode, uint16_t fileType, uint16_t *oem) {
  uint16_t dialogId, title = 0;
  uint32_t topic;
  switch (mode) {
  case TXF_MODE_OPEN: dialogId = TXF_DLG_PASTE, topic = TXF_HELP_OPEN; break;
  case TXF_MODE_COPY: dialogId = TXF_DLG_COPY, topic = TXF_HELP_COPY; break;
  case TXF_MODE_SAVEAS: dialogId = TXF_DLG_COPY, topic = TXF_HELP_SAVEAS, title = TXF_TITLE_SAVEAS; break;
  default: return 0;
  }
  HWND window = session ? session->desktopWindow : nullptr;
  SRVFILEDIALOG *r = SrvNewFileDialogRecord(window, TXF_FILEKIND, 1, 0, 0);
  if (!r) return SRVERR_NOMEM;
  *r->fileType = fileType;
  r->name[0] = 0;
  r->owner = window;
  r->helpTopic = topic;
  char caption[41] = {0};
  // The record just points at the local caption, so the dialog must run before this function
  // returns.
  if (title && FMloadString(title, caption, 40) > 0) r->title = caption;
  TXFDIALOGPARAM param{r, static_cast<uint16_t>(oem && *oem ? 1 : 0)};
  int end = SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, dialogId, window, textFileProc,
                         reinterpret_cast<intptr_t>(&param));
  // The dialog procedure ends with 1 for OK and 0 for cancel; a negative value means the dialog
  // could not run. The name is read here, before the record is freed.
  uint16_t answer = 0;
  if (end > 0 && name)
    answer = SrvFullPathName(session, r->name, name);
  else if (end == 0)
    answer = FMERR_CANCELLED;
  else if (end < 0)
    answer = SRVERR_FAILED;
  SrvFreeFileDialogRecord(r);
  if (oem) *oem = param.oem;
  return answer;
}

uint16_t FMwriteTextFileTo(FORMMGR *d, void *object, const char *path) {
  SRVSTREAM *st = nullptr;
  if (uint16_t e = SrvStreamOpen(&st, hwnd(d->window), path, SRVSTREAM_WRITE)) return e;
  uint16_t e = writeBody(st, object);
  // Must precede the close, or the close would put the incomplete file in place of the old one.
  if (e) SrvStreamAbandon(st);
  uint16_t closed = SrvStreamClose(st);
  // The first error wins, but a failing close alone also makes the write fail.
  return e ? e : closed;
}

uint16_t FMreadTextFileFrom(FORMMGR *d, void *object, const char *path, uint16_t oem) {
  SRVSTREAM *st = nullptr;
  if (uint16_t e = SrvStreamOpen(&st, hwnd(d->window), path, SRVSTREAM_READ)) return e;
  uint8_t head[TXF_HEADER_SIZE];
  // A file shorter than the header is read as far as it goes. An empty one skips the read, counts
  // as plain text and loads as such.
  size_t got = std::min<size_t>(SrvStreamSize(st), sizeof head);
  uint16_t e = got ? SrvStreamRead(st, head, got) : 0;
  uint16_t format = e ? 0 : FMtextFileFormat(head, got);
  SRVRECORD rec{};
  // This format needs a full header, so the stream already stands behind it, at the record.
  if (!e && format == CLIPCODE_RICH) {
    e = SrvStreamBeginRecord(st, &rec);
    if (!e && rec.tag != TXF_RECORD) e = FMERR_CORRUPT;
  } else if (!e) {
    e = SrvStreamSeek(st, 0, 0); // the text starts at the first byte
  }
  // A null driver leaves the bytes as they are. One is fetched for plain text marked as OEM: byte
  // 0x81 then becomes 0xFC.
  const void *ld = nullptr;
  if (!e && format == CLIPCODE_TEXT && oem) {
    ENGLD def = nullptr;
    if (EngDefaultLd(&def) == 0) ld = def;
  }
  if (!e) e = readObjectText(object, st, format, ld);
  if (!e && format == CLIPCODE_RICH) e = SrvStreamEndRecord(st, &rec);
  uint16_t closed = SrvStreamClose(st);
  return e ? e : closed;
}

uint16_t FMWRITETEXTFILE(FORMMGR *d, void *object, uint16_t cut) {
  void *obj = object ? object : (d ? d->activeObject : nullptr);
  if (!d || !obj) return SRVERR_FAILED;
  char path[SRV_MAXPATH] = {0};
  uint16_t oem = 0;
  uint16_t e = FMSELECTTEXTFILE(d->sessionRecord, path, TXF_MODE_COPY, TXF_FILETYPE, &oem);
  if (!e && !path[0]) return 0;
  if (!e) e = FMwriteTextFileTo(d, obj, path);
  // Reached once the file has been written and closed. The object's own key handler deletes if its
  // class has one; otherwise the object goes to the undo stack.
  if (!e && cut) {
    FMGETDC(d);
    if (auto key = own<uint16_t (*)(void *, uint16_t, uint16_t)>(obj, FO_keyDown))
      key(obj, VK_DELETE, 127);
    else
      FMDELETETOUNDOSTACK(0, 0, obj);
    FMRELEASEDC(d);
  }
  // After a cut the object may be gone, but `e` is 0 then and post returns without touching it.
  return post(d, obj, e, FMERR_NOCOPY);
}

uint16_t FMREADTEXTFILE(FORMMGR *d, void *object) {
  void *obj = object ? object : (d ? d->activeObject : nullptr);
  if (!d || !obj) return SRVERR_FAILED;
  char path[SRV_MAXPATH] = {0};
  // Pasting starts with OEM checked; the dialog may change it before the file is read.
  uint16_t oem = 1;
  uint16_t e = FMSELECTTEXTFILE(d->sessionRecord, path, TXF_MODE_OPEN, TXF_FILETYPE, &oem);
  if (!e && !path[0]) return 0;
  if (!e) e = FMreadTextFileFrom(d, obj, path, oem);
  return post(d, obj, e, FMERR_NOPASTE);
}
