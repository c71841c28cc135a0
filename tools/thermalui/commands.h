// The host's commands. Each returns the process exit status: 0 done, 1 failed (one line on
// standard error).
#pragma once

#include <string>
#include <vector>

namespace host {

struct SourceOptions {
  std::string module;  // the driver module whose reader is used; empty: the default one
  std::string file;    // POSIX path of an INI database
  std::string model;   // model of the compiled database
  std::string driver;  // rendering driver; empty: the default one
};

int DbGet(const SourceOptions& source, const std::string& section, const std::string& key, unsigned size, bool json);
int DbInt(const SourceOptions& source, const std::string& section, const std::string& key, long def);
int DbDump(const SourceOptions& source);
// The whole printer data record after both reading stages, the named cards in slots 0, 1, ...
int DbRecord(const SourceOptions& source, const std::vector<std::string>& cards, bool json);
// The test print of a printer database (the POSIX path of its data file) as one raw job: its
// TestPrint command string, the control characters it names (<ESC>, <CR>, ...) and the values
// ($(name): a printer constant, or a device parameter's default, Quantity 1) filled in. `offered`
// says whether the database has such a command at all; false with `error` when no job is made. It
// reads through the loaded driver module's diagnostic table.
bool TestPrintJob(const std::string& posixDataFile, std::string& job, bool& offered, std::string& error);
// Sends `bytes` to the printer's port as one raw job named `document`. False with `error`.
bool SendRawJob(const std::string& printerName, const std::string& document, const std::string& bytes,
                std::string& error);
// thermalui db compare: a few keys of every model of the rendering driver, read through the
// compiled database and through the model's INI file, side by side. `modelsDir` holds the models'
// INI files (empty: the folder the driver was built from).
int DbCompare(const std::string& modulePath, const std::string& driver, const std::string& modelsDir);

// Draws dialog template `templateId` (its English id) of the module in a language as SVG into
// `outPath`. `language` is a language code (en, sl, hr, de, da, fr, it, fi, pl, sk, lt) or a
// language number (1 = English).
int RenderCommand(const std::string& modulePath, unsigned templateId, const std::string& language,
                  const std::string& outPath);

// Sends immediate command `name` with its arguments to the printer through the module (the
// printer's current device mode folded with `devmodeFile` when given), or lists the commands the
// printer offers.
int ImmediateCommand(const std::string& modulePath, const std::string& printer, const std::string& name,
                     const std::vector<std::string>& arguments, const std::string& devmodeFile, bool list);
// Sends a file unchanged as one raw job to the printer's port.
int SendFileCommand(const std::string& printer, const std::string& path);

}  // namespace host
