// A printer's stocks and settings as a PPD file for CUPS, made from the driver module's own answers:
// its capability answers (DrvDeviceCapabilities), its default device mode (DrvConvertDevMode),
// the lists of its document sheet (DrvDocumentPropertySheets) and the forms it gave the spooler.
// `thermalui cups` hands the same file to a CUPS scheduler.
#pragma once

#include <string>
#include <vector>

#include "driver.h"

namespace host {

// One choice of a list option: its keyword in the PPD and the text shown for it (UTF-8).
struct PpdChoice {
  std::string keyword;
  std::string text;
};

// A list option of the printer beyond the page size: darkness, speed, orientation.
struct PpdOption {
  std::string keyword;
  std::string text;
  std::vector<PpdChoice> choices;
  size_t defaultChoice = 0;
};

// One entry of the printer's paper list.
struct PpdStock {
  std::string keyword;
  std::string name;     // as the driver names it (UTF-8)
  LONG width = 0;       // tenths of a millimetre
  LONG height = 0;
  LONG area[4] = {};    // printable area: left, bottom, right, top from the lower left corner, tenths of a mm
};

struct PrinterDescription {
  std::string printer;  // the printer's name in the spooler store
  std::string model;    // the model: the base name of its printer database
  std::vector<PpdStock> stocks;
  size_t defaultStock = 0;
  LONG minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;  // tenths of a millimetre
  LONG xdpi = 0, ydpi = 0;
  LONG maxCopies = 1;
  LONG copies = 1;         // the default number of copies
  bool rotatedLandscape = false;  // landscape turns the page clockwise (DC_ORIENTATION 270)
  std::vector<PpdOption> options;
};

// Asks the module everything the PPD carries. False with `error`.
bool DescribePrinter(DriverModule& module, const std::string& printer, PrinterDescription& out, std::string& error);
// The PPD text of a description.
std::string PpdText(const PrinterDescription& description);
// DescribePrinter and PpdText in one.
bool MakePpd(DriverModule& module, const std::string& printer, std::string& ppd, std::string& error);

// thermalui ppd PRINTER [--out FILE]: the PPD on standard output or written whole to FILE.
int PpdCommand(const std::string& modulePath, const std::string& printer, const std::string& out);

}  // namespace host
