// datc: compiles INI printer databases into the C++ source of a rendering driver's table.
#include <CLI/CLI.hpp>

#include <iostream>
#include <sstream>

#include "datc.h"

// The exit status is 2 for a command line that CLI11 refuses, 1 when compiling fails and 0 on
// success; a help request exits through app.exit instead.
int main(int argc, char** argv) {
  CLI::App app{
      "datc: compiles INI-format printer databases into the compiled table of a rendering driver.\n\n"
      "Each MODEL file holds one printer model; the model name is the file's base name without\n"
      "directory, cut at its first \".\" (LBX203.DAT gives LBX203). The SHARED database becomes the\n"
      "shared record, last in the table, searched before the model on every read.\n\n"
      "INI rules (those of the module's own reader): lines end at CR or LF; leading spaces are skipped;\n"
      "a line starting with \";\" is a comment; \"[name]\" alone on its line opens a section;\n"
      "\"key=value\" lines hold the values (spaces around \"=\" and trailing spaces are dropped, one\n"
      "pair of surrounding double quotes is stripped). Section and key names keep their case; the same\n"
      "name twice (ignoring case) in one scope is refused, as is a key before any section, a line\n"
      "starting with a tab, and any other malformed line.\n\n"
      "Install defines: the section [InstallDefines] of the SHARED database lists them, one per line,\n"
      "as ID=VALUE with ID a decimal number (e.g. 100=THERMAL); it is taken out of the shared record\n"
      "and served by the export InstallDefine.\n\n"
      "Width tables: in section [ProportTables], a table given in seven hexadecimal parts\n"
      "ProportTable<n>_1 .. ProportTable<n>_7 (each 32 widths of 4 hex digits, 128 digits) is also\n"
      "stored as ProportTable<n>_bin: 224 widths, 16-bit little-endian, characters 32 to 255.\n\n"
      "Output: a C++ source file with the table and the extern \"C\" exports GetCDatStructure and\n"
      "InstallDefine; it includes \"database/store/dattable.h\". On any error nothing is written and\n"
      "the exit status is 1.",
      "datc"};
  std::string shared;
  std::string output;
  std::vector<std::string> models;
  // Both options are required, so leaving either out raises a CLI::ParseError below and ends with
  // status 2 before any database is read.
  app.add_option("-s,--shared", shared, "the shared database (INI)")->required();
  app.add_option("-o,--output", output, "the C++ source file to write")->required();
  // Positional and unbounded: every remaining argument is one model file, and giving none at all
  // still passes parsing here.
  app.add_option("MODEL", models, "printer model databases (INI), one model each");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // app.exit prints the help text and returns CLI11's exit code for a help request.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "datc: " << e.what() << " (see datc --help)\n";
    return 2;
  }
  std::string error;
  std::vector<std::string> warnings;
  // CompileDatabases fills error and warnings through the references; the warnings are printed
  // whether or not it succeeds.
  bool ok = datc::CompileDatabases(models, shared, output, error, warnings);
  for (const auto& w : warnings) std::cerr << "datc: warning: " << w << "\n";
  if (!ok) {
    // The error text may span several lines, and each one is printed on its own line with the
    // datc: prefix so every line of output names the tool.
    std::istringstream lines(error);
    for (std::string line; std::getline(lines, line);) std::cerr << "datc: " << line << "\n";
    return 1;
  }
  return 0;
}
