// The printer dialogs the sheets' buttons open.
#pragma once

#include "platform/platform.h"
#include "sheets/dlgdata.h"

#if __has_include("dialogs/setup/advanced.h")
#include "dialogs/setup/advanced.h"
#define SHEETS_HAVE_ADVANCED 1
#endif
#if __has_include("dialogs/memcards/memcards.h")
#include "dialogs/memcards/memcards.h"
#define SHEETS_HAVE_MEMCARDS 1
#endif
#if __has_include("dialogs/barcodes/barcodes.h")
#include "dialogs/barcodes/barcodes.h"
#define SHEETS_HAVE_BARCODES 1
#endif
#if __has_include("dialogs/stocks/stocks.h")
#include "dialogs/stocks/stocks.h"
#define SHEETS_HAVE_STOCKS 1
#endif
#if __has_include("dialogs/international/international.h")
#include "dialogs/international/international.h"
#define SHEETS_HAVE_INTERNATIONAL 1
#endif

#define IDD_MEMORY 107  // the printer memory dialog
