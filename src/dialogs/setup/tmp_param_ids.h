// Parameter ids the set-up dialogs name, until the readers name every id.
#pragma once
#include "database/readers/params.h"
// Under the range rule in tables.h, the ids below 300 here (219 to 260) fall outside 300..365 and
// are printer constants read from the data record. Ids 306 to 338 are device parameters of the
// working device mode.
enum SetupParamIds : LONG {
  PX_CutEnabled = 219, PX_CutValue = 220, PX_FontBuffer = 225, PX_AdvancedDlg = 227, PX_UseDrawMode = 241,
  PX_UseRibbonSaver = 242, PX_DirectPrintOnly = 255, PX_TCSupport = 260,
  PX_Cutter = 306, PX_BatchCut = 307, PX_SensorType = 310, PX_GapLen = 311, PX_GapOffset = 312, PX_RibbonSaver = 313,
  PX_FormEdge = 314, PX_PaperOut = 315, PX_PeelOff = 316, PX_FormLength = 317, PX_ContinuousForm = 318,
  PX_DrawMode = 319, PX_SlashedZero = 320, PX_ImmediatePrint = 321, PX_XOffset = 322, PX_YOffset = 323,
  PX_CutterTime = 333, PX_DualBuffer = 334, PX_PrintMode = 335, PX_MediaType = 336, PX_PauseLabel = 337,
  PX_GroupCount = 338, PX_MCSlotType2 = 326, PX_MCSlotType3 = 327, PX_MCSlotType4 = 328,
};
