// A driver module whose sheets are the test caller's: the document sheet gives back a device mode
// whose copies are the sheet's copies item; the device sheet shows the same pages. Its dialogs are
// the window manager's fixture templates.
#include <cstring>

#include "platform/compstui.h"
#include "platform/platform.h"
#include "platform/compstui/sheet_fixture.h"

using namespace sheet_fixture;

namespace {

HINSTANCE g_self = nullptr;
thread_local Caller t_sheet;
thread_local const DOCUMENTPROPERTYHEADER* t_header = nullptr;

LONG Sheet(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    t_sheet = Caller{};
    t_sheet.module = g_self;
    t_sheet.Build();
  }
  SetCaller(&t_sheet);
  LONG r = SheetFunction(info, lParam);
  SetCaller(nullptr);
  return r;
}

}  // namespace

extern "C" {

TU_EXPORT BOOL WINAPI DllInitialize(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

TU_EXPORT const TU_RESOURCES* WINAPI ThermaluiResources(void) { return TuFixtureResources(); }

TU_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (!info) return sizeof(DEVMODEW);  // the size of the device mode given back
  if (info->Reason == PROPSHEETUI_REASON_INIT) t_header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(lParam);
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT && reinterpret_cast<PSETRESULT_INFO>(lParam)->Result == CPSUI_OK &&
      t_header && t_header->pdmOut) {
    DEVMODEW dm{};
    if (t_header->pdmIn) std::memcpy(&dm, t_header->pdmIn, sizeof dm);
    dm.dmSize = sizeof dm;
    dm.dmDriverExtra = 0;
    dm.dmCopies = static_cast<short>(t_sheet.Find(kCopies)->Sel);
    std::memcpy(t_header->pdmOut, &dm, sizeof dm);
  }
  return Sheet(info, lParam);
}

TU_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return info ? Sheet(info, lParam) : -1;
}

}  // extern "C"
