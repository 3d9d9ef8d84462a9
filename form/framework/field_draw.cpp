/*
 * Leaves the passed class untouched, so its draw slots stay as they were.
 */
#include "formfield.h"

void FFinstallDrawSlots(OBJCLASS &) {}
