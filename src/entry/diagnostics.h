// The module's diagnostic export: what the host's printer database commands (thermalui db get,
// int, dump, record and compare) and its device mode display need of the module beyond the
// spooler's entry points. The one export ThermaluiDiagnostics hands out a table of the module's
// own functions; the host takes it through the platform's module loader (GetProcAddress) as it
// takes every entry point, and reaches nothing else of the module.
#pragma once

#include "database/readers/escapes.h"
#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "database/store/datstore.h"
#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define THERMALUI_DIAGNOSTICS_VERSION 1

typedef struct _THERMALUI_DIAGNOSTICS {
  DWORD size;     // sizeof(THERMALUI_DIAGNOSTICS)
  DWORD version;  // THERMALUI_DIAGNOSTICS_VERSION

  // The printer database as the module reads it (database/store/datstore.h).
  decltype(&::ReadDATString) ReadDATString;
  decltype(&::ReadDATInt) ReadDATInt;
  decltype(&::GetMemDAT) GetMemDAT;
  decltype(&::localGetCDatStructure) localGetCDatStructure;
  decltype(&::GetInstallDefine) GetInstallDefine;
  // Drops the kept INI files of the calling thread (database/store/ini.h).
  void (*ClearIniBuffer)(void);
  // The rendering driver whose compiled database the reads use, null for none: the module's
  // hDatModule, changed as its frame changes it (DatModuleChanged). The caller keeps the module
  // loaded until it sets another one or null.
  void (*SetRenderDriver)(HMODULE driver);

  // The printer data record through both reading stages (database/readers/prnread.h).
  decltype(&::datReadPrnData) datReadPrnData;
  decltype(&::datCompletePrnData) datCompletePrnData;
  decltype(&::datDestroyPrnData) datDestroyPrnData;
  decltype(&::GetEscape) GetEscape;
  decltype(&::datSetDevLong) datSetDevLong;
  decltype(&::datConstLong) datConstLong;
  decltype(&::datDefLong) datDefLong;

  // The names of the database's values (database/readers/params.h).
  decltype(&::ParamName) ParamName;
  decltype(&::StringName) StringName;
  decltype(&::EscapeName) EscapeName;
  const ParamEntry* ParamNames;  // ends with the row of id PARAM_END_ID
  const ParamEntry* QuorNames;
} THERMALUI_DIAGNOSTICS;

// The table when `version` is the one this module was built with, else null.
TU_EXPORT const THERMALUI_DIAGNOSTICS* WINAPI ThermaluiDiagnostics(DWORD version);
