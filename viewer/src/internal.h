// Private declarations of the project viewer shared by its source files:
// string ids of the resource script, the module's own resources, the
// record of a window, and the routines each file offers the others.
#pragma once

#include <cvnrfvw.h>
#include <hostmsg.h>

#include <string>

// String ids (cvnrfvw.rc).
#define FVS_TITLE     100 /* "Projektfenster" */
#define FVS_LABEL     101 /* "Arbeitsverzeichnis:" */
#define FVS_VIEWFIRST 102 /* 102-105: the views */
#define FVS_WIDEST    110 /* the widest short file name */
#define FVS_FACE      111 /* "MS Sans Serif" */
#define FVS_HISTORY   112 /* "History" */
#define FVS_ITEM      113 /* "Item" */
#define FVS_EXTFIRST  114 /* 114-132: the extensions of the kinds table */
#define FVS_SEARCHING 133 /* "Suche nach: %s" */

// Bitmap ids.
#define FVB_VIEWS        100
#define FVB_FILES_SMALL  101
#define FVB_FILES_LARGE  102
#define FVB_FOLDER_SMALL 103
#define FVB_FOLDER_LARGE 104

// Child ids of the frame's controls.
#define FVID_COMBO  200
#define FVID_FOLDER 201

// Help topics.
#define FV_HELP_VIEWER 112

namespace fvw {

HINSTANCE instance();
std::string loadString(unsigned id);

// The record of the viewer window, or of the viewer that is the parent of
// a child window; null while it is missing.
TAGFILEVIEWINFO *infoOfViewer(HWND viewer);
TAGFILEVIEWINFO *infoOfChild(HWND child);
// The viewer or one of its parents is minimized.
bool viewerMinimized(const TAGFILEVIEWINFO *info);
// Status line of the host (null or "" empties it).
void setStatus(const TAGFILEVIEWINFO *info, const char *text);
// Copies at most FV_SLOTSIZE - 1 characters and terminates.
void copySlot(char *slot, const char *text);
// An icon of a bitmap of icons with their masks (row k at y = (size + 1)
// x k + 1, image at x = 1, mask at x = size + 2): the mask with MERGEPAINT,
// then the image with SRCAND, so the background around the icon stays.
void drawIcon(HDC dc, HBITMAP bitmap, int size, int row, int x, int y);
// Spaces cut off at both ends.
std::string trimmed(const char *text);
// Host profile reads (section, key) through HM_READSETTING; found tells
// whether the host had the setting.
std::string readSetting(HWND hostFrame, const char *section, const char *key, bool *found, uint16_t flags);
bool writeSetting(HWND hostFrame, const char *section, const char *key, const char *value, uint16_t flags);

// entry.cpp
HWND CreateViewerWindow(HWND window, const HOSTTOOLREQUEST *request);
uint16_t ReadReferencesOnly(HWND window);

// frame.cpp
void SwitchViewerMenu(TAGFILEVIEWINFO *info, bool on, bool restoring);
void ViewerMenuCommand(TAGFILEVIEWINFO *info, unsigned command);
LRESULT ViewerHelp(TAGFILEVIEWINFO *info, unsigned kind, unsigned command);
void DrawFolderButton(TAGFILEVIEWINFO *info, const DRAWITEMSTRUCT *item);

// objlist.cpp
void FillKindsTable(TAGFILEVIEWINFO *info);
uint16_t ObjectKindOf(const TAGFILEVIEWINFO *info, const char *name);
bool AddObjectEntry(TAGFILEVIEWINFO *info, const char *name);
void MoveColonNamesToEnd(TAGFILEVIEWINFO *info);
void FreeObjectList(FVOBJECTENTRY *first);
void RefreshObjectList(TAGFILEVIEWINFO *info);
FVOBJECTENTRY *lastEntry(const TAGFILEVIEWINFO *info);
// The tool callback of the host (after an import or export).
void ViewerFilesChanged(void *record, uint16_t flag, uint16_t kind, const char *name);

// filepane.cpp
void LayoutFilePane(TAGFILEVIEWINFO *info, int cx, int cy);
void OpenCurrentObject(TAGFILEVIEWINFO *info, bool open);
void UpdateVerticalScrollBox(TAGFILEVIEWINFO *info);

// viewlist.cpp
void SetCurrentView(TAGFILEVIEWINFO *info, unsigned view);

// workdir.cpp
void CreateDirectoryControls(TAGFILEVIEWINFO *info, int width);
// The edit field inside the combo box (the combo box when it has none).
HWND comboEdit(const TAGFILEVIEWINFO *info);
void MakeDirectoryCurrent(TAGFILEVIEWINFO *info, const char *path);
void ApplyTypedDirectory(TAGFILEVIEWINFO *info);
void CancelDirectoryEdit(TAGFILEVIEWINFO *info);
void ChooseDirectory(TAGFILEVIEWINFO *info);
void WriteDirectoryHistory(TAGFILEVIEWINFO *info);

} // namespace fvw
