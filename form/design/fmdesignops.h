// fmdesignops.h - design operations on the selection that stand on the
// document model: grouping and ungrouping (the Group class, id 15), and
// the selection services they use.
//
// Grouping needs at least two selected objects that lie side by side in
// one container that is not the document itself (the objects of one page,
// of one band). The new group lies at the union of their rectangles and is
// 30 twips wider and higher; its children keep their places on the form
// (their positions become relative to the group, and back again when the
// group is dissolved). Dissolving a group puts its children into the
// group's place in the drawing order, selected. The selection walk
// (FOBSELECTALL) is the design services' (fmdesignsvc.h).
//
// Errors: SRVERR_FAILED (the selection cannot be grouped), SRVERR_NOMEM
// (no group could be made), the container's code when it refuses the
// group, FMERR_BADPROPERTY (a property a group has not).
#pragma once

#include "fmdesignsvc.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstdint>

// The summary FMgroupSummary fills (a record of the caller's).
struct FMGROUPSUMMARY {
  uint16_t mode;   // 1 while gathering, 0 while moving into a new group
  RS2RECT bounds;  // union of the gathered objects' form rectangles
  void *group;     // the new group (moving)
  void *container; // common container of the gathered objects
  void *last;      // the last object gathered
  uint16_t count;  // objects gathered
  uint16_t groups; // how many of them are groups
};

enum : int32_t { FMGROUP_MARGIN = 30 }; // twips beyond the objects at the right and the bottom
enum : uint16_t {
  GRP_STRING_HASCODE = 353,  // "%s enthält ObjectJOV-Text. ... Gruppe wirklich entfernen?"
  GRP_STRING_WARNING = 216,  // "WARNUNG"
  GRP_WSF_GROUPING = 0x0800, // window-state bit while objects move into a group
  GRP_CLASS_LAYOUT = 0x0004 | 0x0008 | 0x0010 | 0x0020,
  GRP_NOHIT = 0x2000, // object flag of a group whose children leave it
};

// 1 the selection can be grouped, -1 it is exactly one group, 0 neither.
int FMgroupSummary(FORMMGR *document, FMGROUPSUMMARY *summary);
// Groups the selection: 0 or an error code.
uint16_t FMgroupObjects(FORMMGR *document);
// Dissolves the selected groups: 0, or the code of a failed child move.
uint16_t FMungroupSelection(FORMMGR *document);

// The document's menu commands of these operations (Form_command passes
// them on): true when the command was one of them, its result in *result.
enum : uint16_t {
  FMCMD_GROUP = 7201,   // group the selection, or dissolve the selected group
  FMCMD_NEWPAGE = 7404, // add a page to a form
};
bool FMdesignOpsCommand(FORMMGR *document, uint16_t command, uint32_t *result);
