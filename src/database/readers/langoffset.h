// The user-interface language offset: every resource is named by its English id, the chosen
// language's resource by that id plus this offset (0 for English, 1000 x (language number - 1)).
#pragma once

#include "platform/platform.h"

extern LONG iDrvLanguageOffset;
