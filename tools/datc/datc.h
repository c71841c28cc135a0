// datc: the printer database compiler. Turns INI-format printer databases (one model a file, plus
// the shared database) into the compiled table layout of database/store/dattable.h and emits it
// as C++ source that a rendering driver is built from.
//
// The INI rules are those of the module's own reader, so the compiled back end and the file back
// end read the same values: lines end at CR or LF, leading spaces are skipped, ";" starts a
// comment line, "[name]" opens a section, "key=value" holds a value (spaces around "=" ignored,
// trailing spaces trimmed, one pair of surrounding double quotes stripped). Section and key names
// are compared without regard to ASCII case when looking for duplicates, as the reader does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datc {

struct Entry {
  std::string key;
  std::string value;  // may hold any bytes (binary width tables)
  int line = 0;
};

struct Section {
  std::string name;
  int line = 0;
  std::vector<Entry> entries;
};

struct Database {
  std::string path;  // as given, for messages
  std::string name;  // model name: base name cut at its first "."
  std::vector<Section> sections;
};

struct InstallDefineEntry {
  int32_t id = 0;
  std::string value;
};

// One compiled record, laid out as DATMODEL wants it.
struct CompiledSection {
  uint32_t nameOffset = 0;
  uint32_t firstKey = 0;
  uint32_t endKey = 0;
};
struct CompiledModel {
  std::string name;
  std::vector<uint8_t> pool;
  std::vector<CompiledSection> sections;
  std::vector<uint32_t> keys;  // one record per key, then the end record
};

// The section of the shared database that holds the install defines (keys are the numeric ids).
inline constexpr std::string_view kInstallDefinesSection = "InstallDefines";
// The section and key prefix of the width tables given in hexadecimal parts.
inline constexpr std::string_view kWidthTableSection = "ProportTables";
inline constexpr std::string_view kWidthTablePrefix = "ProportTable";
inline constexpr int kWidthTableParts = 7;
inline constexpr int kWidthsPerPart = 32;

// Byte comparison as signed 8-bit characters, case-sensitive: -1, 0 or +1 (a against b).
int StrCmp(std::string_view a, std::string_view b);

// The model name of a database file: base name without directory, cut at its first ".".
std::string ModelNameFromPath(std::string_view path);

// Parses the text of an INI database. On failure returns false with "PATH:LINE: message".
bool ParseIni(std::string_view path, std::string_view text, Database& db, std::string& error);
// Reads and parses a file.
bool LoadIni(const std::string& path, Database& db, std::string& error);

// Adds "<table>_bin" (224 widths, 16-bit little-endian) to the width-table section for every table
// whose seven hexadecimal parts are all present. Refuses a part that is not 128 hexadecimal digits
// and a "_bin" key that would clash; a table with missing parts gets no binary value and a warning.
bool AddBinaryWidthTables(Database& db, std::string& error, std::vector<std::string>& warnings);

// Takes the [InstallDefines] section out of the shared database and turns it into the table.
bool ExtractInstallDefines(Database& shared, std::vector<InstallDefineEntry>& defines, std::string& error);

// Lays out one record: sections and keys sorted with StrCmp; the pool holds every section name,
// then "key\0value\0" for every key in record order, so a value's extent follows from the offsets.
bool CompileModel(const Database& db, CompiledModel& out, std::string& error);

// The C++ source of the driver's table: the records (models in order, the shared record last), the
// install defines and the two exports GetCDatStructure and InstallDefine.
std::string EmitSource(const std::vector<CompiledModel>& records, const std::vector<InstallDefineEntry>& defines,
                       const std::vector<std::string>& inputs);

// Writes a file through a temporary in the same folder and a rename, so that a failure leaves no
// partial output.
bool WriteFileAtomic(const std::string& path, const std::string& content, std::string& error);

// The whole job: load the models and the shared database, compile, emit and write `output`.
// Every problem goes to `error` (one message a line) and nothing is written. Warnings are
// collected in `warnings`.
bool CompileDatabases(const std::vector<std::string>& models, const std::string& shared, const std::string& output,
                      std::string& error, std::vector<std::string>& warnings);

}  // namespace datc
