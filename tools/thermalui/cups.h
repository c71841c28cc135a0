// A printer of the store as a CUPS queue: its PPD (thermalui ppd) and its port as the device URI,
// handed to a CUPS scheduler with libcups' own IPP request (CUPS-Add-Modify-Printer), so that
// every application's print dialog offers its stocks and settings.
#pragma once

#include <string>

#include "driver.h"

namespace host {

struct CupsQueueResult {
  std::string queue;      // the queue's name in the scheduler
  std::string uri;        // ipp://HOST:PORT/printers/QUEUE
  std::string deviceUri;  // the printer's port
  size_t stocks = 0;      // page sizes in the PPD
};

// "HOST:PORT" of the scheduler to use: `server` when given, else libcups' own choice (CUPS_SERVER,
// client.conf, the local scheduler).
// Makes this thread's CUPS calls refuse a scheduler that asks for a password (nobody would answer).
void CupsRefusePasswords();
std::string CupsServerName(const std::string& server);
// Whether a scheduler answers there (an IPP request, not only an open port).
bool CupsSchedulerAnswers(const std::string& server);
// The default queue name of a printer: its name with the characters CUPS refuses in a queue name
// (space, '/', '\\', '?', '#', quotes, control characters) as '_'.
std::string CupsQueueName(const std::string& printer);
// Makes or updates the queue. False with `error` (no scheduler, no port, a refusal by the scheduler).
bool AddCupsQueue(DriverModule& module, const std::string& printer, const std::string& queue,
                  const std::string& server, CupsQueueResult& result, std::string& error);

// thermalui cups PRINTER [--queue NAME] [--server HOST:PORT]
int CupsCommand(const std::string& modulePath, const std::string& printer, const std::string& queue,
                const std::string& server);

}  // namespace host
