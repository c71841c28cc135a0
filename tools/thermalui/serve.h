// thermalui serve: the printers of the spooler store in a browser. An HTTP server on the loopback
// address by default, refusing every request without the access token it makes at start.
#pragma once

#include <string>
#include <vector>

namespace host {

struct ServeOptions {
  std::string listen = "127.0.0.1:8631";  // ADDR:PORT; port 0 takes any free port
  std::vector<std::string> allow;         // folders data files may be taken from
  std::vector<std::string> portFolders;   // folders file: ports of added printers may write into
  std::string store;                      // the spooler store opened (empty: the default one), as the page shows it
  int sessionTimeout = 600;               // seconds a sheet may wait for the browser before it is cancelled
  std::string cupsServer;                 // HOST:PORT of the CUPS scheduler of "Add to CUPS" (empty: libcups' own)
};

// Serves until the process is stopped. 1 with one line on standard error when it cannot start.
int ServeCommand(const std::string& module, const ServeOptions& options);

// ServeCommand from libthermalui-serve.so beside the module (<folder of the host>/../lib): the
// web server and the libraries it needs (HTTP, TLS, compression) are loaded only by the process
// that serves, not by every command of the host.
int ServeFromPlugin(const std::string& module, const ServeOptions& options);

}  // namespace host
