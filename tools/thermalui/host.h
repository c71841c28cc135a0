// The host's services for its commands: the rendering driver, the paths it hands to the module
// and the two database back ends as the module sees them.
#pragma once

#include <string>
#include <vector>

#include "database/store/datstore.h"

namespace host {

// The rendering driver loaded through the platform's module loader, set as the loaded driver
// module's compiled database for its lifetime (through its diagnostic table, as the driver frame
// sets it). The driver module must be loaded before and unloaded after it.
class RenderDriver {
 public:
  RenderDriver() = default;
  RenderDriver(const RenderDriver&) = delete;
  RenderDriver& operator=(const RenderDriver&) = delete;
  ~RenderDriver();
  // Loads `posixPath` (empty: the default driver beside the host). False with `error` set.
  bool Load(const std::string& posixPath, std::string& error);
  const std::string& path() const { return path_; }

 private:
  HMODULE module_ = nullptr;
  std::string path_;
};

// The default rendering driver: <folder of the host>/../lib/libthermalui-render.so.
std::string DefaultDriverPath();

// A POSIX path as the module takes it: a Z: path in the ANSI code page. False with `error` set
// when the path cannot be expressed so or is too long for the module's reader.
bool ModulePath(const std::string& posixPath, std::string& out, std::string& error);

// The names of the compiled database: models in table order, and the shared record's name.
// (These and Source read through the loaded driver module's diagnostic table.)
struct CompiledNames {
  std::vector<std::string> models;
  std::string shared;
};
CompiledNames CompiledDatabaseNames();
// Sections and their keys of model `name` of the compiled database, in table order.
struct SectionKeys {
  std::string section;
  std::vector<std::string> keys;
};
std::vector<SectionKeys> CompiledModelKeys(const std::string& name);
// Section and key names of an INI database as the module's reader finds them: a header is a line
// that is exactly "[name]"; a later section or key of the same name (ignoring case) is never
// reached and is left out.
bool IniFileKeys(const std::string& posixPath, std::vector<SectionKeys>& out, std::string& error);

// A database source for the module: --file (a path kept alive here) or --model (a model index).
class Source {
 public:
  // `posixFile` non-empty: the INI file; otherwise `model` of the loaded driver's database.
  bool OpenFile(const std::string& posixFile, std::string& error);
  bool OpenModel(const std::string& model, std::string& error);
  DatSource value() const;
  bool compiled() const { return compiled_; }

 private:
  std::string path_;  // ANSI Z: path (file back end)
  DatSource model_ = 0;
  bool compiled_ = false;
};

// ANSI text (the platform's code page) as UTF-8, for JSON and the terminal.
std::string AnsiToUtf8(const std::string& ansi);

// The value bytes of a read whose result is `result` (the two back ends count differently), as
// text, or as "hex:..." when they hold control bytes.
std::string DisplayValue(const std::vector<char>& buffer, DWORD result, bool compiled);

}  // namespace host
