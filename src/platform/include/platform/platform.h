// Everything the module may call of the platform.
#pragma once

#include "platform/wintypes.h"
#include "platform/core.h"
#if __has_include("platform/spooler.h")
#include "platform/spooler.h"
#endif
#if __has_include("platform/ui.h")
#include "platform/ui.h"
#endif
#if __has_include("platform/compstui.h")
#include "platform/compstui.h"
#endif
