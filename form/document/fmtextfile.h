// fmtextfile.h - the single-object text file: the text of one text object
// (or of a field being edited) written to a file and read back, and the
// file dialog behind both.
//
// File written (little-endian):
//   0x00  32 bytes  "Vostrel Standard File", zero-padded
//   0x20  word      0xFE81 (a document file has 0xFE01 here)
//   0x22  8 bytes   0
//   0x2A  word 1, 0x2C dword 64, 0x30 dword 24 (a one-entry directory's
//                   description; no directory follows and readers use none)
//   0x34  12 bytes  0
//   0x40  record 0xFE82: the object's save slot output for the native rich
//                   text (clipboard code 4)
// Reading also takes Rich Text Format (a file starting "{\rtf", any case)
// and plain text in the OEM or the ANSI character set; a file shorter than
// the 64-byte header is plain text.
//
// Errors: SRVERR_FAILED (no object), FMERR_CANCELLED (the dialog was
// cancelled; never shown), a file error of the runtime's streams (posted
// as the file's own message), the object's error mapped to FMERR_NOCOPY
// (write) or FMERR_NOPASTE (read).
#pragma once

#include "fmobject.h"
#include "formobj.h"

#include <srv.h>

#include <cstdint>

enum : uint16_t {
  TXF_MARKER = 0xFE81, // word at 0x20 of a single-object text file
  TXF_RECORD = 0xFE82, // the record of the object's text
  TXF_HEADER_SIZE = 64,
  TXF_FILETYPE = 8,  // file-type word both callers pass
  TXF_FILEKIND = 6,  // the runtime's file kind of text files
  TXF_MODE_OPEN = 0, // dialog modes of FMSELECTTEXTFILE
  TXF_MODE_COPY = 1,
  TXF_MODE_SAVEAS = 2,
  TXF_DLG_COPY = 280,  // "In Datei kopieren"
  TXF_DLG_PASTE = 281, // "Einfügen aus Datei"
  TXF_OEM = 801,       // radio buttons of the character set
  TXF_ANSI = 802,
  TXF_HELP = 998,
  TXF_TITLE_SAVEAS = 375, // "Speichern unter"
};
enum : uint32_t { TXF_HELP_OPEN = 104, TXF_HELP_COPY = 61, TXF_HELP_SAVEAS = 38 };

// The parameter record of the dialog procedure.
struct TXFDIALOGPARAM {
  SRVFILEDIALOG *record;
  uint16_t oem; // 1 OEM, 0 ANSI
};

extern "C" {
FMAPI uint16_t FMSELECTTEXTFILE(SRVSESSION *session, char *name, uint16_t mode, uint16_t fileType,
                                uint16_t *oem);
FMAPI uint16_t FMWRITETEXTFILE(FORMMGR *document, void *object, uint16_t cut);
FMAPI uint16_t FMREADTEXTFILE(FORMMGR *document, void *object);
}
// The format of a file's first bytes: 4 native, 5 RTF, 3 plain text.
uint16_t FMtextFileFormat(const uint8_t *head, size_t size);
// Writing and reading a named file, as the exports do after the dialog.
uint16_t FMwriteTextFileTo(FORMMGR *document, void *object, const char *path);
uint16_t FMreadTextFileFrom(FORMMGR *document, void *object, const char *path, uint16_t oem);
