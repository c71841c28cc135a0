// The printer dialogs the sheets' buttons open.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"

#include "dialogs/barcodes/barcodes.h"
#include "dialogs/international/international.h"
#include "dialogs/memcards/memcards.h"
#include "dialogs/setup/advanced.h"
#include "dialogs/stocks/stocks.h"

#define IDD_MEMORY 107  // the printer memory dialog
