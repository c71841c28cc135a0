// The control tables of the advanced printer set-up dialog, one block of rows per family template.
#include "dialogs/setup/tables.h"

#include "database/readers/params.h"
#include "database/readers/params.h"

namespace {
// Used as a dependent in TableChDisable; TableControlId casts a field to WORD, so -9 becomes
// control id 65527.
constexpr LONG kNeg9 = SETUP_STATIC_NEG9;

// The next row after `index` whose template id is `templateId`; 0 when none.
template <typename Row, size_t N>
LONG NextRow(const Row (&table)[N], LONG index, LONG templateId) {
  // A negative index is treated as 0, and the scan starts one past it. Row 0 (template -1) is
  // therefore never returned, and 0 can mean that no row is left.
  if (index < 0) index = 0;
  // Rows of one template need not be adjacent, so each call scans on to the end of the table. With
  // TableScroll (3 rows) and template 206, index 0 gives 1, index 1 gives 2, and index 2 gives 0
  // because the loop ends at i = 3.
  for (size_t i = static_cast<size_t>(index) + 1; i < N; ++i)
    if (table[i].templateId == templateId) return static_cast<LONG>(i);
  return 0;
}
}  // namespace

// Row {200, 301, P_CutValue, 0} disables control 301 of template 200 while P_CutValue is 0. A
// control can sit in several tables: control 102 of template 202 is also the P_RibbonSaver switch
// for value 1 in TableSwitch, and this table disables it while P_UseRibbonSaver is 0. Values other
// than 0 compare the same way, so the template 217 rows disable their controls while P_FontBuffer
// is 2.
const DisableRow TableDisable[TABLE_DISABLE_ROWS + 1] = {
    {-1, 0, 0, 0},
    {200, 301, P_CutValue, 0}, {200, 302, P_CutValue, 0}, {200, 304, P_CutValue, 0},
    {200, 120, P_UseRibbonSaver, 0}, {200, 121, P_UseRibbonSaver, 0}, {200, 122, P_UseRibbonSaver, 0},
    {200, 123, P_UseRibbonSaver, 0}, {200, 124, P_UseRibbonSaver, 0},
    {201, 150, P_UseRibbonSaver, 0},
    {202, 301, P_CutValue, 0}, {202, 302, P_CutValue, 0}, {202, 304, P_CutValue, 0},
    {202, 104, P_UseDrawMode, 0}, {202, 102, P_UseRibbonSaver, 0},
    {202, 112, P_MinBuffer, 1}, {202, 100, P_MinBuffer, 1}, {202, 101, P_MinBuffer, 1},
    {203, 115, P_UseRibbonSaver, 0}, {203, 114, P_UseRibbonSaver, 0},
    {204, 103, P_UseRibbonSaver, 0}, {204, 102, P_UseRibbonSaver, 0},
    {206, 120, P_UseRibbonSaver, 0}, {206, 127, P_UseRibbonSaver, 0},
    {209, 108, P_UseRibbonSaver, 0}, {209, 109, P_UseRibbonSaver, 0},
    {210, 106, P_CutEnabled, 0}, {210, 108, P_UseRibbonSaver, 0},
    {210, 112, P_UseDrawMode, 0}, {210, 105, P_UseDrawMode, 0},
    {213, 106, P_UseRibbonSaver, 0},
    {213, 301, P_CutValue, 0}, {213, 302, P_CutValue, 0}, {213, 304, P_CutValue, 0},
    {216, 121, P_UseRibbonSaver, 0}, {216, 110, P_CutEnabled, 0},
    {217, 301, P_CutValue, 0}, {217, 302, P_CutValue, 0}, {217, 304, P_CutValue, 0},
    {217, 138, P_FontBuffer, 2}, {217, 137, P_FontBuffer, 2}, {217, 149, P_FontBuffer, 2},
    {217, 108, P_FontBuffer, 2}, {217, 153, P_FontBuffer, 2}, {217, 156, P_FontBuffer, 2},
    {217, 155, P_FontBuffer, 2}, {217, 154, P_FontBuffer, 2}, {217, 152, P_FontBuffer, 2},
    {217, 150, P_FontBuffer, 2}, {217, 136, P_FontBuffer, 2}, {217, 148, P_FontBuffer, 2},
    {217, 144, P_FontBuffer, 2}, {217, 145, P_FontBuffer, 2}, {217, 146, P_FontBuffer, 2},
    {217, 147, P_FontBuffer, 2}, {217, 141, P_FontBuffer, 2}, {217, 140, P_FontBuffer, 2},
    {217, 139, P_FontBuffer, 2}, {217, 129, P_FontBuffer, 2},
    {218, 101, P_CutEnabled, 0}, {218, 113, P_CutEnabled, 0}, {218, 114, P_CutEnabled, 0},
    {220, 104, P_UseRibbonSaver, 2}, {220, 115, P_UseRibbonSaver, 2},
    {220, 110, P_UseRibbonSaver, 1}, {220, 113, P_UseRibbonSaver, 1}, {220, 114, P_UseRibbonSaver, 1},
    {222, 102, P_UseRibbonSaver, 1}, {222, 103, P_UseRibbonSaver, 1}, {222, 104, P_UseRibbonSaver, 1},
    {223, 301, P_CutValue, 0}, {223, 302, P_CutValue, 0}, {223, 304, P_CutValue, 0},
};

// Each row binds an edit control to a length parameter, with the control id of its unit label and
// a limit kind; rows of kind UNIT_LIMIT_NONE carry limits of 0..0. Row {218, 108, P_PeelOff, 119,
// UNIT_LIMIT_TENTHS, -254, 254} allows -25.4 mm to 25.4 mm. Row {210, 118, P_FormLength, 117,
// UNIT_LIMIT_VDOTS, 100, 4800} allows 100 to 4800 dots, so its range in millimetres follows the
// vertical resolution.
const UnitRow TableUnit[TABLE_UNIT_ROWS + 1] = {
    {-1, 0, 0, 0, 0, 0, 0},
    {200, 118, P_XOffset, 127, UNIT_LIMIT_HDOTS, 0, 999}, {200, 119, P_YOffset, 128, UNIT_LIMIT_VDOTS, 0, 999},
    {202, 109, P_FormEdge, 115, UNIT_LIMIT_NONE, 0, 0}, {202, 110, P_PeelOff, 116, UNIT_LIMIT_NONE, 0, 0},
    {202, 111, P_PaperOut, 117, UNIT_LIMIT_NONE, 0, 0},
    {203, 105, P_GapLen, 108, UNIT_LIMIT_NONE, 0, 0}, {203, 106, P_GapOffset, 109, UNIT_LIMIT_NONE, 0, 0},
    {203, 116, P_FormEdge, 117, UNIT_LIMIT_VDOTS, -30, 30},
    {204, 109, P_GapLen, 105, UNIT_LIMIT_NONE, 0, 0}, {204, 113, P_PeelOff, 114, UNIT_LIMIT_NONE, 0, 0},
    {205, 100, P_FormEdge, 127, UNIT_LIMIT_NONE, 0, 0},
    {206, 120, P_GapOffset, 127, UNIT_LIMIT_NONE, 0, 0},
    {207, 109, P_FormEdge, 115, UNIT_LIMIT_NONE, 0, 0}, {207, 110, P_PeelOff, 116, UNIT_LIMIT_NONE, 0, 0},
    {207, 111, P_PaperOut, 117, UNIT_LIMIT_NONE, 0, 0},
    {209, 103, P_GapOffset, 104, UNIT_LIMIT_NONE, 0, 0}, {209, 105, P_GapLen, 106, UNIT_LIMIT_NONE, 0, 0},
    {210, 100, P_FormEdge, 113, UNIT_LIMIT_VDOTS, 0, 9999}, {210, 101, P_GapOffset, 114, UNIT_LIMIT_VDOTS, -10, 4000},
    {210, 102, P_PeelOff, 115, UNIT_LIMIT_VDOTS, -30, 30}, {210, 107, P_GapLen, 116, UNIT_LIMIT_VDOTS, 0, 399},
    {210, 118, P_FormLength, 117, UNIT_LIMIT_VDOTS, 100, 4800},
    {211, 105, P_GapLen, 106, UNIT_LIMIT_NONE, 0, 0}, {211, 107, P_GapOffset, 108, UNIT_LIMIT_NONE, 0, 0},
    {212, 125, P_GapLen, 129, UNIT_LIMIT_VDOTS, -400, 400}, {212, 126, P_GapOffset, 130, UNIT_LIMIT_VDOTS, -99, 99},
    {213, 111, P_GapLen, 113, UNIT_LIMIT_NONE, 0, 0}, {213, 112, P_GapOffset, 114, UNIT_LIMIT_NONE, 0, 0},
    {213, 107, P_PeelOff, 115, UNIT_LIMIT_NONE, 0, 0},
    {214, 100, P_GapLen, 101, UNIT_LIMIT_NONE, 0, 0},
    {215, 105, P_GapLen, 108, UNIT_LIMIT_TENTHS, 0, 999}, {215, 113, P_FormEdge, 109, UNIT_LIMIT_TENTHS, 0, 999},
    {216, 105, P_GapLen, 106, UNIT_LIMIT_NONE, 0, 0}, {216, 107, P_GapOffset, 108, UNIT_LIMIT_NONE, 0, 0},
    {217, 118, P_XOffset, 127, UNIT_LIMIT_HDOTS, 0, 999}, {217, 119, P_YOffset, 128, UNIT_LIMIT_VDOTS, 0, 999},
    {217, 136, P_GapOffset, 129, UNIT_LIMIT_VDOTS, -99, 99}, {217, 120, P_PeelOff, 130, UNIT_LIMIT_VDOTS, -99, 99},
    {218, 118, P_GapOffset, 107, UNIT_LIMIT_NONE, 0, 0}, {218, 117, P_GapLen, 105, UNIT_LIMIT_TENTHS, 0, 254},
    {218, 112, P_XOffset, 109, UNIT_LIMIT_NONE, 0, 0}, {218, 110, P_YOffset, 111, UNIT_LIMIT_NONE, 0, 0},
    {218, 108, P_PeelOff, 119, UNIT_LIMIT_TENTHS, -254, 254},
    {219, 100, P_XOffset, 101, UNIT_LIMIT_TENTHS, 0, 9999}, {219, 102, P_YOffset, 103, UNIT_LIMIT_TENTHS, 0, 1080},
    {220, 100, P_GapLen, 101, UNIT_LIMIT_TENTHS, -999, 999}, {220, 102, P_GapOffset, 103, UNIT_LIMIT_TENTHS, 1, 999},
    {220, 104, P_PeelOff, 105, UNIT_LIMIT_TENTHS, 1, 100},
    {221, 100, P_GapLen, 101, UNIT_LIMIT_NONE, 0, 0},
    {223, 118, P_XOffset, 127, UNIT_LIMIT_HDOTS, 0, 999}, {223, 119, P_YOffset, 128, UNIT_LIMIT_VDOTS, 0, 999},
    {223, 120, P_PeelOff, 130, UNIT_LIMIT_VDOTS, -99, 99},
};

// The fourth field is the check. It is 1 in every limited row here, and 0 with limits of 0..0 in
// the rest. So {216, 115, P_SlashedZero, 1, 50, 115} limits the field to 50..115, while {202, 112,
// P_CutterTime, 0, 0, 0} sets no limits.
const NumberRow TableNumber[TABLE_NUMBER_ROWS + 1] = {
    {-1, 0, 0, 0, 0, 0},
    {200, 124, P_GroupCount, 1, 0, 32},
    {201, 100, P_GroupCount, 0, 0, 0},
    {202, 112, P_CutterTime, 0, 0, 0},
    {207, 112, P_CutterTime, 0, 0, 0},
    {210, 105, P_ImmediatePrint, 1, 0, 999}, {210, 120, P_SlashedZero, 1, 0, 10},
    {216, 115, P_SlashedZero, 1, 50, 115}, {216, 116, P_GroupCount, 1, 10, 50}, {216, 117, P_ImmediatePrint, 0, 0, 0},
    {217, 304, P_Cutter, 0, 0, 0},
    {218, 116, P_Cutter, 1, 0, 127},
    {223, 304, P_Cutter, 0, 0, 0},
};

// Rows that share a template and a parameter form one group, and each control stands for its own
// value. Template 212 binds controls 102 to 105 to P_SensorType 1 to 4, so control 104 stands for
// 3. A pair such as {217, 137, P_ContinuousForm, 1} and {217, 138, P_ContinuousForm, 0} gives each
// of the two values its own button. A group need not start at 0 or run in order: template 213
// lists SensorType values 0, 2, 1, 3 at controls 100, 103, 101, 102.
const SwitchRow TableSwitch[TABLE_SWITCH_ROWS + 1] = {
    {-1, 0, 0, 0},
    {200, 102, P_SensorType, 0}, {200, 103, P_SensorType, 1}, {200, 104, P_SensorType, 2},
    {200, 302, P_CutEnabled, 1}, {200, 303, P_CutEnabled, 0}, {200, 107, P_ImmediatePrint, 1},
    {200, 120, P_PauseLabel, 1},
    {201, 101, P_PrintMode, 0}, {201, 102, P_PrintMode, 1}, {201, 103, P_PrintMode, 2}, {201, 104, P_PrintMode, 3},
    {201, 150, P_MediaType, 0}, {201, 106, P_MediaType, 1}, {201, 108, P_SensorType, 0},
    {201, 109, P_SensorType, 1}, {201, 110, P_PauseLabel, 1},
    {202, 100, P_ImmediatePrint, 1}, {202, 101, P_DualBuffer, 1}, {202, 102, P_RibbonSaver, 1},
    {202, 103, P_SlashedZero, 1}, {202, 104, P_DrawMode, 1}, {202, 118, P_PauseLabel, 1},
    {202, 108, P_SensorType, 0}, {202, 106, P_SensorType, 1}, {202, 150, P_SensorType, 3},
    {202, 120, P_GroupCount, 1},
    {203, 104, P_SensorType, 0}, {203, 101, P_SensorType, 1}, {203, 102, P_SensorType, 2},
    {203, 111, P_PrintMode, 1}, {203, 110, P_ContinuousForm, 1}, {203, 112, P_DrawMode, 3},
    {203, 115, P_MediaType, 1}, {203, 114, P_MediaType, 0},
    {204, 103, P_MediaType, 1}, {204, 102, P_RibbonSaver, 1}, {204, 104, P_SensorType, 0},
    {204, 106, P_SensorType, 1}, {204, 108, P_SensorType, 2}, {204, 112, P_SensorType, 3},
    {204, 110, P_PrintMode, 0}, {204, 111, P_PrintMode, 1}, {204, 115, P_DrawMode, 3},
    {205, 102, P_SensorType, 0}, {205, 103, P_SensorType, 1}, {205, 104, P_SensorType, 2},
    {206, 110, P_SensorType, 0}, {206, 111, P_SensorType, 1}, {206, 112, P_SensorType, 2},
    {206, 109, P_MediaType, 0}, {206, 108, P_MediaType, 1}, {206, 115, P_ContinuousForm, 1},
    {207, 103, P_SlashedZero, 1}, {207, 104, P_DrawMode, 1}, {207, 118, P_PauseLabel, 1},
    {207, 108, P_SensorType, 0}, {207, 106, P_SensorType, 1}, {207, 150, P_SensorType, 2},
    {207, 119, P_ContinuousForm, 1},
    {208, 104, P_SensorType, 0}, {208, 108, P_SensorType, 2},
    {209, 101, P_SensorType, 0}, {209, 102, P_SensorType, 1}, {209, 107, P_DrawMode, 3},
    {209, 108, P_ImmediatePrint, 0}, {209, 109, P_ImmediatePrint, 1}, {209, 110, P_PauseLabel, 1},
    {210, 109, P_SensorType, 0}, {210, 110, P_SensorType, 1}, {210, 111, P_SensorType, 2},
    {210, 103, P_MediaType, 0}, {210, 104, P_MediaType, 1}, {210, 106, P_Cutter, 1},
    {210, 108, P_RibbonSaver, 1}, {210, 112, P_ContinuousForm, 1}, {210, 121, P_PauseLabel, 1},
    {211, 109, P_ContinuousForm, 1}, {211, 110, P_PrintMode, 1},
    {212, 100, P_MediaType, 0}, {212, 101, P_MediaType, 1}, {212, 102, P_SensorType, 1},
    {212, 103, P_SensorType, 2}, {212, 104, P_SensorType, 3}, {212, 105, P_SensorType, 4},
    {212, 106, P_CutterTime, 1}, {212, 107, P_ImmediatePrint, 1},
    {213, 100, P_SensorType, 0}, {213, 103, P_SensorType, 2}, {213, 101, P_SensorType, 1},
    {213, 102, P_SensorType, 3}, {213, 105, P_PrintMode, 1}, {213, 106, P_RibbonSaver, 1},
    {213, 109, P_SlashedZero, 1}, {213, 108, P_PauseLabel, 1}, {213, 110, P_DualBuffer, 1},
    {213, 104, P_DrawMode, 3}, {213, 302, P_CutEnabled, 1}, {213, 303, P_CutEnabled, 0},
    {216, 121, P_RibbonSaver, 1}, {216, 125, P_PauseLabel, 0}, {216, 110, P_PauseLabel, 1},
    {216, 122, P_PauseLabel, 2}, {216, 123, P_PauseLabel, 3}, {216, 124, P_PauseLabel, 4},
    {216, 114, P_PrintMode, 0}, {216, 113, P_PrintMode, 1},
    {217, 107, P_ImmediatePrint, 1}, {217, 137, P_ContinuousForm, 1}, {217, 138, P_ContinuousForm, 0},
    {217, 141, P_SensorType, 0}, {217, 140, P_SensorType, 1}, {217, 139, P_SensorType, 2},
    {217, 148, P_MediaType, 0}, {217, 144, P_MediaType, 1}, {217, 145, P_MediaType, 2},
    {217, 146, P_MediaType, 3}, {217, 147, P_MediaType, 4},
    {218, 100, P_SensorType, 0}, {218, 101, P_SensorType, 1}, {218, 102, P_SensorType, 2},
    {218, 115, P_PrintMode, 0}, {218, 103, P_PrintMode, 1}, {218, 114, P_PrintMode, 2},
    {218, 113, P_PrintMode, 3},
    {219, 104, P_PrintMode, 0}, {219, 105, P_PrintMode, 2},
    {220, 106, P_PrintMode, 0}, {220, 107, P_PrintMode, 1}, {220, 108, P_PrintMode, 2},
    {220, 109, P_PrintMode, 3}, {220, 110, P_ContinuousForm, 1}, {220, 111, P_MediaType, 1},
    {220, 115, P_ImmediatePrint, 1}, {220, 116, P_DualBuffer, 1}, {220, 113, P_PauseLabel, 1},
    {220, 114, P_SensorType, 1},
    {222, 102, P_PrintMode, 1}, {222, 103, P_RibbonSaver, 1}, {222, 104, P_PauseLabel, 1},
    {223, 107, P_ImmediatePrint, 1},
};

// The last field picks the database list. {216, 120, P_ContinuousForm, 8} fills control 120 from
// String8, and {211, 112, P_SensorType, 2} fills control 112 from String2.
const ComboRow TableCombo[TABLE_COMBO_ROWS + 1] = {
    {-1, 0, 0, 0},
    {210, 119, P_PrintMode, 1},
    {211, 112, P_SensorType, 2}, {211, 111, P_MediaType, 1},
    {214, 102, P_MediaType, 1},
    {216, 112, P_SensorType, 2}, {216, 111, P_MediaType, 4}, {216, 120, P_ContinuousForm, 8},
};

// Both rows belong to template 206, so only that template's walk finds a scroll bar. {206, 114,
// P_DualBuffer, 0, 6000} runs its bar from 0 to 6000.
const ScrollRow TableScroll[TABLE_SCROLL_ROWS + 1] = {
    {-1, 0, 0, 0, 0},
    {206, 113, P_RibbonSaver, 0, 400}, {206, 114, P_DualBuffer, 0, 6000},
};

// The fields are template, switch, dependent and state. {218, 102, 117, 1} disables control 117
// while switch 102 is checked, and switch 102 governs four dependents (117, 107, 118, 105). {218,
// 114, kNeg9, 0} disables static 65527 while switch 114 is unchecked. In TableSwitch, switch 102
// of template 218 stands for P_SensorType value 2.
const ChDisableRow TableChDisable[TABLE_CHDISABLE_ROWS + 1] = {
    {-1, 0, 0, 0},
    {203, 111, 116, 0}, {203, 111, 117, 0},
    {218, 114, 116, 0}, {218, 114, kNeg9, 0}, {218, 102, 117, 1}, {218, 102, 107, 1},
    {218, 102, 118, 1}, {218, 102, 105, 1}, {218, 115, 108, 1}, {218, 115, 119, 1},
};

// Each walker fixes one table for NextRow. A walk starts at index 0 and feeds each result back in
// until 0 comes back: for TableCombo and template 216 it yields rows 5, 6 and 7, then 0.
LONG NextDevDisable(LONG index, LONG templateId) { return NextRow(TableDisable, index, templateId); }
LONG NextDevUnit(LONG index, LONG templateId) { return NextRow(TableUnit, index, templateId); }
LONG NextDevNumber(LONG index, LONG templateId) { return NextRow(TableNumber, index, templateId); }
LONG NextDevSwitch(LONG index, LONG templateId) { return NextRow(TableSwitch, index, templateId); }
LONG NextDevCombo(LONG index, LONG templateId) { return NextRow(TableCombo, index, templateId); }
LONG NextDevScroll(LONG index, LONG templateId) { return NextRow(TableScroll, index, templateId); }
LONG NextDevChDisable(LONG index, LONG templateId) { return NextRow(TableChDisable, index, templateId); }
