// The Windows layer: every declaration of the API subset this system uses.
#pragma once

#include "win/types.h"
#include "win/kernel.h"
#include "win/user.h"
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif
#if __has_include("win/dialogs.h")
#include "win/dialogs.h"
#endif
