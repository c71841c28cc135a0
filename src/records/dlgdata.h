// The dialog data block: the one record every printer dialog receives as its creation parameter.
// It lives inside the sheet data record of an open property sheet, which fills it from the
// document settings and writes it back when the sheet closes with OK. The dialogs edit the
// working device mode inside it in place.
//
// An in-memory record (it holds pointers): its byte size is not an exchange format.
#pragma once

#include <type_traits>

#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define DLGDATA_SIGNATURE 170  // first word of a valid block
#define DLGDATA_SATO_VALUES 5

struct _UIData;  // the sheet data record that holds the block

typedef struct _DlgData {
  LONG signature;      // DLGDATA_SIGNATURE
  LONG unit;           // display unit: 1 metric, 0 inch (UnitMM)
  LONG width;          // label width, tenths of a millimetre (PageWidth)
  LONG height;         // label height (PageHeight)
  LONG gapLength;      // GapLen on printers with the advanced dialog 208, else 0
  LONG orientation;    // Orientation, 0 to 3
  LONG xOffset;        // XOffset
  LONG yOffset;        // YOffset
  LONG copies;         // Quantity
  LONG speedIndex;     // position of Speed in the printer's SpeedLimits (-1 when absent)
  LONG darknessIndex;  // position of Darkness in DarknessLimits (-1 when absent)
  LONG stockIndex;     // position in the paper list; 0 = user defined
  PrnData* record;     // the printer data record
  THDEVMODE dm;        // the working device mode the dialogs edit
  HANDLE hPrinter;     // per-printer data and the raw channel to the printer
  struct _UIData* sheetData;  // back to the sheet data record
  FormTable papers;    // the printer's stocks
  // Filled by the advanced printer setup before it opens the SATO immediate dialog.
  LONG satoSensor;     // sensor code
  LONG satoMedia;      // media flag
  LONG satoContinuous; // continuous flag
  LONG satoScroll1;    // first scroll position
  LONG satoScroll2;    // second scroll position
} DlgData;

static_assert(std::is_standard_layout_v<DlgData> && std::is_trivially_copyable_v<DlgData>);
static_assert(offsetof(DlgData, signature) == 0 && sizeof(THDEVMODE) == THDM_SIZE);
static_assert(offsetof(DlgData, satoScroll2) - offsetof(DlgData, satoSensor) ==
              (DLGDATA_SATO_VALUES - 1) * sizeof(LONG));
