// The module's diagnostic export.
#include "entry/diagnostics.h"

#include "database/store/ini.h"
#include "records/modstate.h"

namespace {

// Replaces the module's rendering driver under the module lock, as LoadDATDll changes it, and
// signals the change through DatModuleChanged so that cached records keyed on the old module are
// not reused.
void SetRenderDriver(HMODULE driver) {
  ModuleLock lock;
  hDatModule = driver;
  DatModuleChanged();
}

// Positional initialisation: the entries must follow the member order of THERMALUI_DIAGNOSTICS.
const THERMALUI_DIAGNOSTICS kDiagnostics = {
    sizeof(THERMALUI_DIAGNOSTICS), THERMALUI_DIAGNOSTICS_VERSION,
    ReadDATString, ReadDATInt, GetMemDAT, localGetCDatStructure, GetInstallDefine, ClearIniBuffer, SetRenderDriver,
    datReadPrnData, datCompletePrnData, datDestroyPrnData, GetEscape, datSetDevLong, datConstLong, datDefLong,
    ParamName, StringName, EscapeName, ParamNames, QuorNames,
};

}  // namespace

// A host built for another version gets null.
TU_EXPORT const THERMALUI_DIAGNOSTICS* WINAPI ThermaluiDiagnostics(DWORD version) {
  return version == THERMALUI_DIAGNOSTICS_VERSION ? &kDiagnostics : nullptr;
}
