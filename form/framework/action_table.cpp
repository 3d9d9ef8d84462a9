// The menu-command table of data mode: the commands of the frame menu that
// are built-in actions. A menu event the document does not handle itself
// is looked up here (first match wins) and raised as the action on the
// menu packet's target. The third word of a row is kept as the table
// carries it and is not read.
#include "fmdatamode.h"

const FDMCOMMANDROW FDMcommandTable[FDM_COMMANDROWS + 1] = {
    {7420, ACT_FIRST_RECORD, 0},
    {7421, ACT_PREV_SET10, 0},
    {7422, ACT_PREV_RECORD, 0},
    {7423, ACT_NEXT_RECORD, 0},
    {7424, ACT_NEXT_SET10, 0},
    {7425, ACT_LAST_RECORD, 0},
    {7433, ACT_LOCATE_VALUE, 0},
    {7434, ACT_LOCATE_REPLACE, 0},
    {7444, ACT_LOCATE_NEXT, 0},
    {7445, ACT_LOCATE_RECNO, 0},
    {7430, ACT_TOGGLE_LOCK, 0},
    {7431, ACT_INSERT_RECORD, 0},
    {7432, ACT_TOGGLE_DELETE, 0},
    {7448, ACT_POST_KEEPLOCK, 0},
    {7460, ACT_LOOKUP, 0},
    {7461, ACT_LOOKUP_FILL, 0},
    {7520, ACT_EXIT_RUN, 0},
    {7409, ACT_TOGGLE_EDIT, 0},
    {7410, ACT_EDIT_OFF, 0},
    {7426, ACT_3087, 0},
    {7704, ACT_FIELDVIEW, 0},
    {7393, ACT_MEMOVIEW, 0},
    {7392, ACT_PERSISTVIEW, 0},
    {7446, ACT_FILTER_TABLES, 0},
    {7465, ACT_FILTER_TABLES, 0},
    {7447, ACT_TOGGLE_SHOWDELETED, 0},
    {158, ACT_SELECT_LAST, 0},
    {7401, ACT_PRINT, 0},
    {7453, ACT_NEXT_PAGE, 0},
    {7454, ACT_PREV_PAGE, 0},
    {151, ACT_CUT, 0},
    {152, ACT_COPY, 0},
    {7104, ACT_2594, 0},
    {153, ACT_PASTE, 0},
    {150, ACT_CANCEL_RECORD, 0},
    {7449, ACT_CANCEL_RECORD, 0},
    {159, ACT_CUT_TO_FILE, 0},
    {160, ACT_COPY_TO_FILE, 0},
    {162, ACT_PASTE_FROM_FILE, 0},
    {161, ACT_2593, 0},
    {154, ACT_CLEAR, 0},
    {7212, ACT_FIELD_PROPERTIES, 0},
    {0, 0, 0},
};

uint16_t FDMactionForCommand(uint16_t command) {
  for (const FDMCOMMANDROW *row = FDMcommandTable; row->command; ++row)
    if (row->command == command) return row->action;
  return 0;
}
