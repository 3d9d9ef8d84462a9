// fmexchange.h - the requests of an object's exchange slot (FO_exchange),
// through which the document and the host's drop target drive pictures and
// OLE objects: pasting as OLE objects, the data formats offered for drag
// and drop, dropped data, OLE verbs and in-place activation; and the two
// records the drag-and-drop requests fill and read.
#pragma once

#include <cstdint>

// Requests of the exchange slot (FO_exchange: object, request, argument,
// record; the document sends them to its current object). A class that
// does not answer a request returns 0. The Bitmap answers FOX_FORMATCOUNT,
// FOX_DESCRIBEFORMAT, FOX_DROP and FOX_DRAGFEEDBACK, and only while its
// document is in design mode or in edit mode.
enum : uint16_t {
  FOX_CANPASTEOLE = 0,    // argument 0 embedded, 1 linked: nonzero = the clipboard pastes as an OLE object
  FOX_PASTEOLE = 1,       // argument: link flag; 1 = pasted
  FOX_FORMATCOUNT = 2,    // number of data formats offered for drag and drop
  FOX_DESCRIBEFORMAT = 3, // argument n, record FOXFORMAT: 1 = filled
  FOX_DROP = 4,           // argument FOXDROPINFO: 1 = taken
  FOX_MAYINSERTOLE = 5,   // 1 = OLE insert and paste commands may be offered
  FOX_INSERTOLE = 6,      // insert a new OLE object (dialog): 1 = done
  FOX_VERBMENU = 7,       // argument popup menu, record: first command id (low word), last (high word)
  FOX_DOVERB = 8,         // argument: verb n
  FOX_ENDINPLACE = 9,     // end in-place activation
  FOX_ISINPLACE = 10,     // 1 = an OLE object is in-place active
  FOX_ISLINKED = 11,      // 1 = the object is a linked OLE object
  FOX_DRAGFEEDBACK = 12,  // argument: RS2POINT (document twips); 1 = drawn
};
// The exchange slot's signature. Integer arguments (n, flags) travel in
// the pointer-sized argument.
typedef uint32_t (*FO_EXCHANGE)(void *self, uint16_t request, void *argument, void *record);
// Storage media of a described format.
enum : uint16_t { FOXM_GLOBAL = 1, FOXM_STORAGE = 8, FOXM_GDI = 16 };
// One format offered for drag and drop: what FOX_DESCRIBEFORMAT fills in.
struct FOXFORMAT {
  uint16_t format;     // clipboard format (CF_DIB, CF_BITMAP, a registered one)
  char name[32];       // the format's name, zero-ended
  char resultName[32]; // the name of what a drop makes, zero-ended
  uint16_t medium;     // FOXM_*
  uint16_t last;       // 0, or 1 on the last format of a series that may change
};
// What a drop hands over (FOX_DROP): how, where it comes from, the
// container, a word, a storage handle and, for dropped clipboard data
// (where FOXW_DROPPED), the data's handle and its clipboard format.
struct FOXDROPINFO {
  uint16_t how;    // 1 = load from a storage
  uint16_t where;  // FOXW_*
  void *container; // set by the receiving site
  uint16_t word;
  uint32_t storage; // storage handle, 0 = the site supplies one
  uintptr_t data;   // FOXW_INTERFACE: an interface pointer; FOXW_DROPPED: a global block or device bitmap
  uint16_t format;  // FOXW_DROPPED: the clipboard format of data
};
enum : uint16_t { FOXW_LOAD = 1, FOXW_INTERFACE = 2, FOXW_DROPPED = 4 };
