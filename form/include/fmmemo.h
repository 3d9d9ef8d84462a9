// fmmemo.h - the memo window (document class MemoWindow, 39) and the six
// memo services of the table view: painting a memo into a cell
// (TVPAINTMEMO) and editing one in place (TVBEGINEDITMEMO, TVSETMEMO,
// TVALLOWEDITMEMO, TVACTIONMEMO, TVENDEDITMEMO).
//
// A paint builds a hidden MemoWindow document for the one call: its text
// object gets the memo and draws into the caller's device context, which is
// never released here. An editor is a MemoWindow document with one Page
// and the text object on it, in a child window (id MW_CHILD_ID) of the
// table view's window; its window procedure keeps the table view's
// function, clipboard and navigation keys and its menu commands away from
// the text (they go to the table view as WM_KEYDOWN with key data 0, or
// are swallowed) and hands everything else to the text.
//
// Memos are the object system's memo buffers (rs2memo.h); subtype 24 is a
// formatted memo (its RTF is shown as its text). TVBEGINEDITMEMO frees the
// buffer it was given when it cannot open the editor, and leaves no
// document, device context or window behind. TVENDEDITMEMO destroys the
// document once, then its window (whose own destruction then finds no
// document to destroy a second time).
#pragma once

#include "fmapi.h"
#include "formobj.h"

#include <rs2memo.h>

#include <cstdint>

enum : uint16_t {
  MW_CHILD_ID = 1882,         // child id of the editor window
  MW_STR_CLASSNAME = 155,     // "MemoFenster"
  MW_CREATE_OPTIONS = 0x183F, // the option word of a new document
  MW_EDIT_OPTIONS = 0x187F,   // ... of an editor document
};
enum : int32_t { MW_PAINT_EXTENT = 100000 }; // twips of a paint document while its text is placed

// The font record a table view may pass: a font id and a colour, as a Field keeps them.
struct MWFONT {
  uint16_t id;
  uint32_t colour;
};

extern "C" {
FMAPI uint16_t TVPAINTMEMO(uintptr_t window, const RECT16 *cell, uintptr_t dc, const RS2MEMO *memo,
                           const MWFONT *font, uintptr_t hostWindow);
FMAPI FORMMGR *TVBEGINEDITMEMO(uintptr_t parent, const RECT16 *cell, RS2MEMO *memo, uint16_t editable,
                               uint32_t colour, const char *text, uint16_t subtype, const MWFONT *font,
                               uintptr_t hostWindow);
FMAPI uint16_t TVSETMEMO(FORMMGR *editor, const RS2MEMO *memo, uint16_t keepSelection);
FMAPI uint16_t TVENDEDITMEMO(FORMMGR *editor);
FMAPI void TVALLOWEDITMEMO(FORMMGR *editor, uint16_t allow);
FMAPI uint16_t TVACTIONMEMO(FORMMGR *editor, uint16_t action);
// The editor's text object, null for a document without page or text.
void *MWtextOf(FORMMGR *editor);
// The editor window's filters: a key (vk 0 for a character alone) goes to
// the table view, to the text or to the document's own key handling; an
// Alt key the table view takes (1); a command that is swallowed (1).
void MWfilterKey(FORMMGR *editor, uint16_t vk, uint16_t ch, uint32_t keyData);
int MWaltKey(FORMMGR *editor, uint16_t vk, uint32_t keyData);
int MWfilterCommand(FORMMGR *editor, uint16_t id, int32_t lParam);
// Page and text follow the document's size after a resize.
void MWfitContents(FORMMGR *editor);
}
