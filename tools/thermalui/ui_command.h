// thermalui ui: a printer's document or device property sheet, opened through the driver
// module's exported entry points as an application or the printers folder opens it, and driven by
// a script of steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/compstui.h"

namespace host {

struct UiOptions {
  std::string printer;
  std::string sheet;    // "document" or "device"
  std::string devmode;  // device mode file to start from (document sheet)
  std::string out;      // where the device mode the sheet gave back goes (document sheet)
  std::string lang;     // language code of the texts shown
  std::string script;   // the script file; "-" for standard input; empty: no steps (the sheet is cancelled)
  std::string svgDir;   // a picture of every dialog and sheet page shown goes here
  bool json = false;
};

// The script language, for --help and the README.
extern const char* const kUiScriptHelp;

int UiCommand(const std::string& module, const UiOptions& options);

// The languages the module's texts come in: code ("de"), name, the user language id and the
// module's language number (its language sets are 1000 apart).
struct SheetLanguage {
  const char* code;
  const char* name;
  LANGID id;
  int number;
};
const std::vector<SheetLanguage>& SheetLanguages();

// Opens the printer's document sheet (`document`) or device sheet through the common property
// sheet, as an application or the printers folder does, under the calling thread's UI driver.
// The document sheet starts from `dmIn` (empty: the printer's own settings) and gives its device
// mode back in `dmOut`. The sheet's page count (negative: not opened) with `result` CPSUI_OK or
// CPSUI_CANCEL; `error` says why it did not open. A sheet closed with OK whose results were not
// stored (the driver or the spooler's store refused them: nothing of them is kept) gives a
// negative count with `result` CPSUI_OK, and `error` says "not stored: " and why.
LONG OpenPrinterSheet(PFNPROPSHEETUI sheetFunction, HANDLE printer, const std::string& printerName, bool document,
                      std::vector<uint8_t>& dmIn, std::vector<uint8_t>& dmOut, DWORD& result, std::string& error);

}  // namespace host
