// The advanced printer set-up dialog: sensor type, gap or black-mark length and offset, reference
// offsets, label handling, backfeed and, for other printer families, further switches, lists,
// scroll bars and cutter choices. Everything it shows, validates and stores follows from the
// control tables (tables.h) of the printer's template (printer constant AdvancedDlg), plus the
// control groups of a few families (groups.h) and the commands sent straight to the printer
// (immediate.h).
//
// The dialog edits the working device mode of the dialog data block in place: switch clicks and
// corrected field values land there while it runs (Cancel keeps them), OK stores the rest.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define SETUP_OTHER_BUTTON 306     // "Other": the immediate commands
#define SETUP_TWOCOLOR_BUTTON 149  // shown when the printer has two-colour zones
#define SETUP_UNIT_NAME_SIZE 33    // unit name: at most 32 characters

// Opens template AdvancedDlg of the block's printer with AdvancedDlgFn. 1 after OK, 2 after Cancel
// or a refused block, -1 when the template is missing (nothing shown, nothing changed).
INT_PTR AdvancedDlg(HINSTANCE instance, HWND owner, DlgData* dialogData);
// The block's settings were sent to the printer: Cancel of its open advanced dialog keeps them.
void AdvancedKeepSettings(const DlgData* dialogData);
INT_PTR CALLBACK AdvancedDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Stores the dialog's state into the device mode. 0 (nothing stored) when the record is not null
// and does not carry the signature 170 in its first 16 bits; 1 otherwise. A null record applies
// no table rows.
BOOL AdvancedOKHandler(HWND dialog, THDEVMODE* dm, const PrnData* record);

// A parameter's value as the dialog reads it: a device parameter (300..365) of the device mode,
// any other id a printer constant of the record.
LONG SetupParamValue(const THDEVMODE* dm, const PrnData* record, LONG param);
// The template id of the printer (printer constant AdvancedDlg); 0 without a record.
LONG SetupTemplateId(const PrnData* record);
