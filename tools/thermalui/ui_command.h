// thermalui ui: a printer's document or device property sheet, opened through the driver
// module's exported entry points as an application or the printers folder opens it, and driven by
// a script of steps.
#pragma once

#include <string>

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

}  // namespace host
