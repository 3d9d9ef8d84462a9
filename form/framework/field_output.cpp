/*
 * Changes no output slot; being a strong definition, it allows no second one.
 */
#include "formfield.h"

void FFinstallOutputSlots(OBJCLASS &) {}
