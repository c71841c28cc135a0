// The user-interface language offset: every resource is named by its English id, the chosen
// language's resource by that id plus this offset (0 for English, 1000 x (language number - 1)).
#pragma once

#include <atomic>

#include "platform/platform.h"

// Written when a data file is loaded or a device mode chooses a language, read by every resource
// lookup, from any thread: atomic. A thread's own language wins over it: resources are looked up
// with LanguageOffset (database/readers/language.h).
extern std::atomic<LONG> iDrvLanguageOffset;

