// The property sheets of the driver module as the host meets them without a window: the document
// settings set through the document sheet's own option items and callback.
#pragma once

#include <string>
#include <vector>

namespace host {

// thermalui devmode edit: opens the printer's document settings (DrvDocumentPropertySheets)
// on `devmodeFile` (empty: the printer's own settings), sets each NAME=VALUE of `sets` through the
// sheet's items as a person would, closes the sheet with OK and writes the device mode to `out`.
// A value the sheet holds to the printer's limits is said on standard output. 0, or 1 with one
// line on standard error (an unknown name or value, a setting the printer does not offer); nothing
// is written then.
int DevmodeEditCommand(const std::string& modulePath, const std::string& printer, const std::string& devmodeFile,
                       const std::vector<std::string>& sets, const std::string& out);

}  // namespace host
