// The control tables of the advanced printer set-up dialog. One dialog procedure serves every
// printer family; the family's template id (the printer constant AdvancedDlg) selects the rows
// that bind the template's controls to parameters. Every table starts with an unused row 0
// (template id -1); the walkers return the index of the next row of a template after the index
// given, or 0 when there is none, so a walk starts at 0.
//
// A parameter id in 300..365 is a device parameter of the working device mode; any other id is a
// printer constant, read from the printer data record and never written.
#pragma once

#include "platform/platform.h"

#define SETUP_STATIC_NEG9 (-9)  // a table field of -9 names the static control 65527

// The control is disabled when the parameter equals `value`.
typedef struct _DisableRow {
  LONG templateId, control, param, value;
} DisableRow;

#define UNIT_LIMIT_NONE 0    // limit kinds (low byte of `kind`)
#define UNIT_LIMIT_TENTHS 1  // limits in tenths of a millimetre
#define UNIT_LIMIT_HDOTS 2   // limits in dots at the horizontal resolution
#define UNIT_LIMIT_VDOTS 3   // limits in dots at the vertical resolution
// A length field with its unit label.
typedef struct _UnitRow {
  LONG templateId, control, param, label, kind, low, high;
} UnitRow;

// A number field; limits apply when the low byte of `check` is non-zero.
typedef struct _NumberRow {
  LONG templateId, control, param, check, low, high;
} NumberRow;

// A radio button or check box standing for `value` of the parameter.
typedef struct _SwitchRow {
  LONG templateId, control, param, value;
} SwitchRow;

// A drop-down list filled from the database string list String<list>.
typedef struct _ComboRow {
  LONG templateId, control, param, list;
} ComboRow;

// A scroll bar over low..high.
typedef struct _ScrollRow {
  LONG templateId, control, param, low, high;
} ScrollRow;

// The dependent control is disabled while the switch's check state equals `state`.
typedef struct _ChDisableRow {
  LONG templateId, control, dependent, state;
} ChDisableRow;

#define TABLE_DISABLE_ROWS 72
#define TABLE_UNIT_ROWS 52
#define TABLE_NUMBER_ROWS 12
#define TABLE_SWITCH_ROWS 140
#define TABLE_COMBO_ROWS 7
#define TABLE_SCROLL_ROWS 2
#define TABLE_CHDISABLE_ROWS 10

// Row 0 included.
extern const DisableRow TableDisable[TABLE_DISABLE_ROWS + 1];
extern const UnitRow TableUnit[TABLE_UNIT_ROWS + 1];
extern const NumberRow TableNumber[TABLE_NUMBER_ROWS + 1];
extern const SwitchRow TableSwitch[TABLE_SWITCH_ROWS + 1];
extern const ComboRow TableCombo[TABLE_COMBO_ROWS + 1];
extern const ScrollRow TableScroll[TABLE_SCROLL_ROWS + 1];
extern const ChDisableRow TableChDisable[TABLE_CHDISABLE_ROWS + 1];

LONG NextDevDisable(LONG index, LONG templateId);
LONG NextDevUnit(LONG index, LONG templateId);
LONG NextDevNumber(LONG index, LONG templateId);
LONG NextDevSwitch(LONG index, LONG templateId);
LONG NextDevCombo(LONG index, LONG templateId);
LONG NextDevScroll(LONG index, LONG templateId);
LONG NextDevChDisable(LONG index, LONG templateId);

// The 16-bit control id a table field names (-9 is 65527).
inline int TableControlId(LONG field) { return static_cast<int>(static_cast<WORD>(field)); }
