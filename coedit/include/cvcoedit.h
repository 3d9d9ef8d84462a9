/*
 * cvcoedit.h - the coedit and refresh layers on engine cursors (CVCOEDIT).
 *
 * A refresh layer keeps the row window a form shows around the current
 * record and brackets the refresh passes in which the form re-reads those
 * rows.  A coedit layer turns record editing into a pending record image
 * that reaches the table only when it is posted, posts it by itself before
 * the cursor moves, shows the pending record in its place during a pass and
 * undoes one level.  Both are engine cursor layers (eng.h): the engine calls
 * the top layer's method for every cursor operation, and a layer passes on
 * what it does not handle.
 *
 * The begin and end calls take a pointer to the caller's handle variable,
 * which afterwards holds the new top of the stack.  The other calls take
 * any handle at or above the coedit layer.  Every call answers a 16-bit
 * engine result, 0 for success.
 */
#ifndef CV_COEDIT_H
#define CV_COEDIT_H

#include <eng.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CVCOEDIT_BUILD)
#define CVCOEDIT_API __attribute__((visibility("default")))
#else
#define CVCOEDIT_API
#endif

/* Coedit modes answered by KVIGETCOEDMODE. */
enum {
  COED_MODE_NONE = 0, /* the cursor has no coedit layer */
  COED_MODE_BROWSE = 1,
  COED_MODE_EDIT = 2,  /* an existing record is being edited */
  COED_MODE_INSERT = 3 /* a new record is pending */
};

/* Layer kinds and ids as pushed onto the engine's layer stack. */
#define COED_REFRESH_KIND 3
#define COED_REFRESH_ID   49
#define COED_COEDIT_KIND  1
#define COED_COEDIT_ID    101

CVCOEDIT_API ENGRESULT KVIBEGINREFRESH(ENGCUR *cursor);                /* ordinal 2 */
CVCOEDIT_API ENGRESULT KVIENDREFRESH(ENGCUR *cursor);                  /* ordinal 3 */
CVCOEDIT_API ENGRESULT KVIBEGINCOED(ENGCUR *cursor);                   /* ordinal 4 */
CVCOEDIT_API ENGRESULT KVIENDCOED(ENGCUR *cursor);                     /* ordinal 5 */
CVCOEDIT_API ENGRESULT KVIEDITCOEDRECORD(ENGCUR cursor, void *record); /* ordinal 6 */
CVCOEDIT_API ENGRESULT KVICOMMITCOEDRECORD(ENGCUR cursor, uint16_t returnToRecord, uint16_t keepEditing,
                                           uint16_t *out);            /* ordinal 7 */
CVCOEDIT_API ENGRESULT KVIUNDOCOED(ENGCUR cursor);                    /* ordinal 8 */
CVCOEDIT_API ENGRESULT KVIGETCOEDMODE(ENGCUR cursor, uint16_t *mode); /* ordinal 9 */

#ifdef __cplusplus
}
#endif

#endif /* CV_COEDIT_H */
