// TEMPORARY until the full parameter-id enumeration lands.
#pragma once
#include "database/readers/params.h"
enum TmpSetupIds : LONG {
  P_CutEnabled = 219, P_CutValue = 220, P_FontBuffer = 225, P_AdvancedDlg = 227, P_UseDrawMode = 241,
  P_UseRibbonSaver = 242, P_DirectPrintOnly = 255, P_TCSupport = 260,
  P_Cutter = 306, P_BatchCut = 307, P_SensorType = 310, P_GapLen = 311, P_GapOffset = 312, P_RibbonSaver = 313,
  P_FormEdge = 314, P_PaperOut = 315, P_PeelOff = 316, P_FormLength = 317, P_ContinuousForm = 318,
  P_DrawMode = 319, P_SlashedZero = 320, P_ImmediatePrint = 321, P_XOffset = 322, P_YOffset = 323,
  P_CutterTime = 333, P_DualBuffer = 334, P_PrintMode = 335, P_MediaType = 336, P_PauseLabel = 337,
  P_GroupCount = 338, P_MCSlotType2 = 326, P_MCSlotType3 = 327, P_MCSlotType4 = 328,
};
