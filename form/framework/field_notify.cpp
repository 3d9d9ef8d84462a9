/*
 * Adds no notify slots; the class reference is neither read nor written.
 */
#include "formfield.h"

void FFinstallNotifySlots(OBJCLASS &) {}
