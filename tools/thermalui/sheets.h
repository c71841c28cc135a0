// The property sheets of the driver module as the host meets them without a window: the document
// settings set through the document sheet's own option items and callback.
#pragma once

#include <string>
#include <vector>

#include "driver.h"
#include "platform/compstui.h"
#include "platform/headless_sheet.h"

namespace host {

// A printer's document sheet (DrvDocumentPropertySheets) built without a window, as the printing
// preferences would show it: its option items, changed through the sheet's own callback, on the
// platform's windowless sheet service.
class HeadlessDocumentSheet {
 public:
  HeadlessDocumentSheet() = default;
  HeadlessDocumentSheet(const HeadlessDocumentSheet&) = delete;
  HeadlessDocumentSheet& operator=(const HeadlessDocumentSheet&) = delete;
  ~HeadlessDocumentSheet();  // cancels a sheet still open
  // Builds the sheet on `in` (null: the printer's own settings). False with `error`.
  bool Open(DriverModule& module, HANDLE printer, const std::string& name, DEVMODEW* in, std::string& error);
  // The visible item with this id, or null.
  POPTITEM Item(BYTE id) const;
  // Selects `sel` in the item and calls the sheet back as a click would.
  LONG Change(POPTITEM item, LONG sel) { return service_.Change(item, sel); }
  // Closes the sheet with OK (the device mode is then in devmode()) or Cancel. False when the
  // sheet was not open, or the driver could not give its result back after OK.
  bool Close(bool ok);
  const std::vector<uint8_t>& devmode() const { return devmode_; }

 private:
  HeadlessSheet service_;
  DOCUMENTPROPERTYHEADER header_{};
  std::u16string name_;
  std::vector<uint8_t> devmode_;
  bool open_ = false;
};

// The entries of a list item in order; a hidden entry is an empty name.
std::vector<std::string> EntryNames(POPTITEM item);
// The first whole number in a text ("4 ips" 4, "Darkness -5" -5).
bool FirstNumber(const std::string& text, LONG& out);

// thermalui devmode edit: opens the printer's document settings (DrvDocumentPropertySheets)
// on `devmodeFile` (empty: the printer's own settings), sets each NAME=VALUE of `sets` through the
// sheet's items as a person would, closes the sheet with OK and writes the device mode to `out`.
// A value the sheet holds to the printer's limits is said on standard output. 0, or 1 with one
// line on standard error (an unknown name or value, a setting the printer does not offer); nothing
// is written then.
int DevmodeEditCommand(const std::string& modulePath, const std::string& printer, const std::string& devmodeFile,
                       const std::vector<std::string>& sets, const std::string& out);

}  // namespace host
