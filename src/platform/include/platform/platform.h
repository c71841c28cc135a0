// Everything the module may call of the platform.
#pragma once

#include "platform/wintypes.h"
#include "platform/core.h"
#include "platform/debug.h"
#include "platform/spooler.h"
#include "platform/ui.h"
#include "platform/compstui.h"
