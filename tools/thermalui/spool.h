// The commands that play the spooler and the application around the driver module: printers of
// the spooler store, capability queries, device modes, job checks and the driver upgrade. Each
// returns the process exit status: 0 done, 1 failed (one line on standard error).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver.h"

namespace host {

struct PrinterOptions {
  std::string name;
  std::string data;      // POSIX path of the printer database
  std::string driver;    // rendering driver; empty: the default one beside the host
  std::string helpFile;  // may be empty
  std::string port;      // "file:/path", "socket://host:port" or empty
};

// Adds the printer to the store and runs the installation event through the module. A printer
// whose data the module cannot read is taken out again.
bool AddPrinter(DriverModule& module, const PrinterOptions& options, std::string& error);

// A capability's answer: the result and the entries written (numbers, [x, y] pairs or names).
struct CapsAnswer {
  LONG result = DC_ERROR;
  std::vector<nlohmann::ordered_json> entries;
};
// The capability named by `word` (its name without "DC_" in any case, or its number). False with
// `error` for a word that is neither.
bool ParseCapability(const std::string& word, WORD& capability, std::string& error);
// The name of a capability without "DC_" ("papers"); false for a number that names none.
bool CapabilityName(WORD capability, std::string& name);
// Asks the module with the two-call pattern. False with `error` when the answer is -1.
bool QueryCapability(DriverModule& module, const std::string& printer, WORD capability, const DEVMODEW* dm,
                     CapsAnswer& answer, std::string& error);

// The printer's default device mode (DrvConvertDevMode, CDM_DRIVER_DEFAULT, two calls).
bool DefaultDevMode(DriverModule& module, const std::string& printer, std::vector<uint8_t>& bytes,
                    std::string& error);
// The job check: `refusal` empty when the job can print. The reason is asked into a buffer of
// `bufferChars` characters; with the default size a longer reason is asked for again whole.
// *needed (may be null) receives the characters the reason needs, 0 when the job can print.
// False with `error` when the check gave no reason (the printer's data cannot be had).
constexpr DWORD kReasonChars = 256;
bool CheckJob(DriverModule& module, const std::string& printer, DEVMODEW* dm, std::string& refusal,
              std::string& error, DWORD bufferChars = kReasonChars, DWORD* needed = nullptr);

int PrinterAddCommand(const std::string& module, const PrinterOptions& options);
int PrinterListCommand();
int PrinterShowCommand(const std::string& name);
// The forms of the forms database, one a line: name, width x height in thousandths of a millimetre,
// and who made it ("this printer's stock", "added", or with `all` also "built in").
int PrinterFormsCommand(const std::string& name, bool all);
int PrinterRemoveCommand(const std::string& name);
int CapsCommand(const std::string& module, const std::string& printer, const std::string& capability,
                const std::string& devmodeFile, bool json);
int DevmodeDefaultCommand(const std::string& module, const std::string& printer, const std::string& out);
// Every field of a device mode file, named; the device parameters by the names the module's
// database reader gives them (its diagnostic table).
int DevmodeShowCommand(const std::string& module, const std::string& file, bool json);
int DevmodeConvertCommand(const std::string& module, const std::string& file, const std::string& to,
                          const std::string& out);
// bufferChars < 0: the whole reason; otherwise the reason as a buffer of that many characters
// holds it, then "needed N".
int CheckJobCommand(const std::string& module, const std::string& printer, const std::string& devmodeFile,
                    int bufferChars);
int UpgradeCommand(const std::string& module, const std::string& printer);
// The main job: the sample printers in a store of their own, with their papers, extents,
// resolution and a job check each. `modelsDir` holds the models' data files (empty: the samples).
int SpoolDemo(const std::string& module, const std::string& modelsDir);

}  // namespace host
