/*
 * Installs no command slots: the class passed in keeps its slots unchanged.
 */
#include "formfield.h"

void FFinstallCommandSlots(OBJCLASS &) {}
