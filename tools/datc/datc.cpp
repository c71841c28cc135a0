// The printer database compiler: INI reading, width tables, layout and C++ emission.
#include "datc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace datc {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string At(std::string_view path, int line, std::string_view message) {
  std::string s(path);
  s += ':';
  s += std::to_string(line);
  s += ": ";
  s += message;
  return s;
}

// What the module's reader makes of the text after the first "=": leading spaces skipped, one
// opening double quote dropped, trailing spaces trimmed (keeping at least one character), then the
// closing double quote of a quoted value dropped.
std::string ReaderValue(std::string_view raw) {
  size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') ++i;
  if (i == raw.size()) return {};
  bool quoted = raw[i] == '"';
  if (quoted) ++i;
  std::string v(raw.substr(i));
  while (v.size() > 1 && v.back() == ' ') v.pop_back();
  if (quoted && !v.empty() && v.back() == '"') v.pop_back();
  return v;
}

Section* FindSectionNoCase(Database& db, std::string_view name) {
  for (auto& s : db.sections)
    if (EqualNoCase(s.name, name)) return &s;
  return nullptr;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "ProportTable<n>_<k>" with n decimal digits and k in 1..7: the table's base name and k.
bool SplitWidthPartKey(std::string_view key, std::string& base, int& part) {
  if (key.substr(0, kWidthTablePrefix.size()) != kWidthTablePrefix) return false;
  size_t i = kWidthTablePrefix.size();
  size_t digits = 0;
  while (i + digits < key.size() && key[i + digits] >= '0' && key[i + digits] <= '9') ++digits;
  if (digits == 0) return false;
  i += digits;
  if (key.size() != i + 2 || key[i] != '_' || key[i + 1] < '1' || key[i + 1] > '0' + kWidthTableParts) return false;
  base = std::string(key.substr(0, i));
  part = key[i + 1] - '0';
  return true;
}

// Ordinary string literal text for any bytes: printable ASCII as it is, the rest as three-digit
// octal escapes (never followed by a digit that could extend them).
std::string CppLiteral(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    }
  }
  out += '"';
  return out;
}

}  // namespace

int StrCmp(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<signed char>(a[i]);
    auto y = static_cast<signed char>(b[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() > b.size() ? 1 : -1;
}

std::string ModelNameFromPath(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(base.substr(0, base.find('.')));
}

bool ParseIni(std::string_view path, std::string_view text, Database& db, std::string& error) {
  db.path = std::string(path);
  db.name = ModelNameFromPath(path);
  db.sections.clear();
  Section* current = nullptr;
  std::map<std::string, int> sectionLines;  // upper-cased name -> line
  size_t pos = 0;
  int lineNo = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    ++lineNo;
    pos = end;
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;

    if (line.find('\0') != std::string_view::npos) {
      error = At(path, lineNo, "NUL byte in line");
      return false;
    }
    if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
      error = At(path, lineNo, "byte-order mark at the start of the file; save it without one");
      return false;
    }
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size() || line[i] == ';') continue;
    if (line[i] == '\t') {
      error = At(path, lineNo, "line starts with a tab; indent with spaces only");
      return false;
    }
    if (line[i] == '[') {
      if (i != 0 || line.back() != ']') {
        error = At(path, lineNo, "malformed section header: write it as [name], alone on its line");
        return false;
      }
      std::string name(line.substr(1, line.size() - 2));
      if (name.empty()) {
        error = At(path, lineNo, "section without a name");
        return false;
      }
      std::string upper = name;
      std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
      auto [it, added] = sectionLines.emplace(upper, lineNo);
      if (!added) {
        error = At(path, lineNo, "duplicate section [" + name + "] (first at line " + std::to_string(it->second) + ")");
        return false;
      }
      db.sections.push_back(Section{name, lineNo, {}});
      current = &db.sections.back();
      continue;
    }
    size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) {
      error = At(path, lineNo, "malformed line: expected key=value, [section] or a ; comment");
      return false;
    }
    if (current == nullptr) {
      error = At(path, lineNo, "key before any section");
      return false;
    }
    std::string_view key = line.substr(i, eq - i);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    if (key.empty()) {
      error = At(path, lineNo, "key without a name");
      return false;
    }
    if (key.find('\t') != std::string_view::npos) {
      error = At(path, lineNo, "tab in key name");
      return false;
    }
    for (const auto& e : current->entries) {
      if (EqualNoCase(e.key, key)) {
        error = At(path, lineNo,
                   "duplicate key " + std::string(key) + " in section [" + current->name + "] (first at line " +
                       std::to_string(e.line) + ")");
        return false;
      }
    }
    current->entries.push_back(Entry{std::string(key), ReaderValue(line.substr(eq + 1)), lineNo});
  }
  return true;
}

bool LoadIni(const std::string& path, Database& db, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = path + ": cannot read";
    return false;
  }
  return ParseIni(path, text.str(), db, error);
}

bool AddBinaryWidthTables(Database& db, std::string& error, std::vector<std::string>& warnings) {
  Section* section = FindSectionNoCase(db, kWidthTableSection);
  if (section == nullptr) return true;
  struct Table {
    const Entry* parts[kWidthTableParts] = {};
  };
  std::map<std::string, Table> tables;
  for (const auto& e : section->entries) {
    std::string base;
    int part = 0;
    if (!SplitWidthPartKey(e.key, base, part)) continue;
    if (e.value.size() != kWidthsPerPart * 4) {
      error = At(db.path, e.line,
                 e.key + ": a width table part must be " + std::to_string(kWidthsPerPart * 4) +
                     " hexadecimal digits (" + std::to_string(kWidthsPerPart) + " widths of 4 digits), found " +
                     std::to_string(e.value.size()) + " characters");
      return false;
    }
    for (size_t i = 0; i < e.value.size(); ++i) {
      if (HexDigit(e.value[i]) < 0) {
        error = At(db.path, e.line,
                   e.key + ": character " + std::to_string(i + 1) + " of the width table part is not a hexadecimal digit");
        return false;
      }
    }
    tables[base].parts[part - 1] = &e;
  }
  std::vector<Entry> added;
  for (const auto& [base, table] : tables) {
    std::string missing;
    for (int k = 0; k < kWidthTableParts; ++k)
      if (table.parts[k] == nullptr) missing += (missing.empty() ? "" : ", ") + std::to_string(k + 1);
    if (!missing.empty()) {
      warnings.push_back(db.path + ": width table " + base + " lacks part(s) " + missing + "; no binary value made");
      continue;
    }
    std::string binKey = base + "_bin";
    for (const auto& e : section->entries) {
      if (EqualNoCase(e.key, binKey)) {
        error = At(db.path, e.line, e.key + " is made from the hexadecimal parts of " + base + "; remove it");
        return false;
      }
    }
    std::string bytes;
    bytes.reserve(kWidthTableParts * kWidthsPerPart * 2);
    for (const Entry* part : table.parts) {
      for (int w = 0; w < kWidthsPerPart; ++w) {
        unsigned v = 0;
        for (int d = 0; d < 4; ++d) v = v * 16 + static_cast<unsigned>(HexDigit(part->value[w * 4 + d]));
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
      }
    }
    added.push_back(Entry{binKey, std::move(bytes), table.parts[0]->line});
  }
  for (auto& e : added) section->entries.push_back(std::move(e));
  return true;
}

bool ExtractInstallDefines(Database& shared, std::vector<InstallDefineEntry>& defines, std::string& error) {
  defines.clear();
  auto it = std::find_if(shared.sections.begin(), shared.sections.end(),
                         [](const Section& s) { return EqualNoCase(s.name, kInstallDefinesSection); });
  if (it == shared.sections.end()) return true;
  std::map<int32_t, int> seen;
  for (const auto& e : it->entries) {
    std::string_view k = e.key;
    bool negative = !k.empty() && k[0] == '-';
    std::string_view digits = k.substr(negative ? 1 : 0);
    int64_t v = 0;
    bool ok = !digits.empty() && digits.size() <= 10;
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
      error = At(shared.path, e.line, "install define id " + e.key + " is not a 32-bit decimal number");
      return false;
    }
    auto [prev, added] = seen.emplace(static_cast<int32_t>(v), e.line);
    if (!added) {
      error = At(shared.path, e.line,
                 "install define " + std::to_string(v) + " defined twice (first at line " + std::to_string(prev->second) + ")");
      return false;
    }
    defines.push_back(InstallDefineEntry{static_cast<int32_t>(v), e.value});
  }
  shared.sections.erase(it);
  return true;
}

bool CompileModel(const Database& db, CompiledModel& out, std::string& error) {
  out = CompiledModel{};
  out.name = db.name;
  std::vector<const Section*> sections;
  for (const auto& s : db.sections) sections.push_back(&s);
  std::sort(sections.begin(), sections.end(),
            [](const Section* a, const Section* b) { return StrCmp(a->name, b->name) < 0; });
  auto append = [&](std::string_view bytes) {
    out.pool.insert(out.pool.end(), bytes.begin(), bytes.end());
    out.pool.push_back(0);
  };
  for (const Section* s : sections) {
    out.sections.push_back(CompiledSection{static_cast<uint32_t>(out.pool.size()), 0, 0});
    append(s->name);
  }
  for (size_t si = 0; si < sections.size(); ++si) {
    std::vector<const Entry*> entries;
    for (const auto& e : sections[si]->entries) entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return StrCmp(a->key, b->key) < 0; });
    out.sections[si].firstKey = static_cast<uint32_t>(out.keys.size());
    for (const Entry* e : entries) {
      out.keys.push_back(static_cast<uint32_t>(out.pool.size()));
      append(e->key);
      append(e->value);
    }
    out.sections[si].endKey = static_cast<uint32_t>(out.keys.size());
  }
  out.keys.push_back(static_cast<uint32_t>(out.pool.size()));
  if (out.pool.size() > UINT32_MAX) {
    error = db.path + ": the compiled database is larger than 4 GiB";
    return false;
  }
  return true;
}

std::string EmitSource(const std::vector<CompiledModel>& records, const std::vector<InstallDefineEntry>& defines,
                       const std::vector<std::string>& inputs) {
  std::ostringstream o;
  o << "// Compiled printer database, generated by datc. Do not edit: change the INI databases and rebuild.\n"
       "// Records (the shared record last):";
  for (const auto& in : inputs) o << ' ' << std::filesystem::path(in).filename().string();
  o << "\n#include \"database/store/dattable.h\"\n\nnamespace {\n";
  for (size_t r = 0; r < records.size(); ++r) {
    const CompiledModel& m = records[r];
    std::string p = "rec" + std::to_string(r);
    o << "\n// Record " << r << ": " << CppLiteral(m.name) << "\n";
    // The pool: section names, then one line per "key\0value\0" entry.
    o << "const unsigned char " << p << "_pool[] =\n";
    std::vector<size_t> cuts;
    for (const auto& s : m.sections) cuts.push_back(s.nameOffset);
    for (size_t k = 0; k < m.keys.size(); ++k) cuts.push_back(m.keys[k]);
    cuts.push_back(m.pool.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    bool any = false;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
      std::string_view piece(reinterpret_cast<const char*>(m.pool.data()) + cuts[c], cuts[c + 1] - cuts[c]);
      o << "    " << CppLiteral(piece) << "\n";
      any = true;
    }
    if (!any) o << "    \"\"\n";
    o << "    ;\n";
    if (!m.sections.empty()) {
      o << "const DATSECTION " << p << "_sections[] = {\n";
      for (const auto& s : m.sections) o << "    {" << s.nameOffset << "u, " << s.firstKey << "u, " << s.endKey << "u},\n";
      o << "};\n";
    }
    o << "const DWORD " << p << "_keys[] = {";
    for (size_t k = 0; k < m.keys.size(); ++k) o << (k % 12 == 0 ? "\n    " : " ") << m.keys[k] << "u,";
    o << "\n};\n";
    o << "const DATMODEL " << p << " = {" << CppLiteral(m.name) << ", " << p << "_pool, "
      << (m.sections.empty() ? std::string("nullptr") : p + "_sections") << ", " << m.sections.size() << ", " << p
      << "_keys};\n";
  }
  o << "\nconst DATMODEL* const kTable[] = {";
  for (size_t r = 0; r < records.size(); ++r) o << (r ? ", " : "") << "&rec" << r;
  if (records.empty()) o << "nullptr";
  o << "};\nconst LONG kTableSize = " << records.size() << ";\n\n";
  o << "const INSTALLDEFINE kInstallDefines[] = {\n";
  for (const auto& d : defines) o << "    {" << d.id << ", " << CppLiteral(d.value) << "},\n";
  o << "    {0, nullptr},\n};\n\n}  // namespace\n\n";
  o << "// The compiled database: the table of records and their count.\n"
       "TU_EXPORT BOOL WINAPI GetCDatStructure(const DATMODEL* const** table, LONG* count) {\n"
       "  if (table == nullptr || count == nullptr) return 0;\n"
       "  *table = kTable;\n"
       "  *count = kTableSize;\n"
       "  return 1;\n"
       "}\n\n"
       "// The install define `id`: 1 with its string, 0 when it is not defined.\n"
       "TU_EXPORT BOOL WINAPI InstallDefine(LONG id, const CHAR** value) {\n"
       "  for (const INSTALLDEFINE* d = kInstallDefines; d->value != nullptr; ++d) {\n"
       "    if (d->id == id) {\n"
       "      if (value != nullptr) *value = d->value;\n"
       "      return 1;\n"
       "    }\n"
       "  }\n"
       "  return 0;\n"
       "}\n";
  return o.str();
}

bool WriteFileAtomic(const std::string& path, const std::string& content, std::string& error) {
  std::random_device rd;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(rd()));
  std::string tmp = path + suffix;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = path + ": cannot write: " + std::strerror(errno);
      return false;
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
      error = path + ": cannot write";
      out.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    error = path + ": cannot write: " + ec.message();
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool CompileDatabases(const std::vector<std::string>& models, const std::string& shared, const std::string& output,
                      std::string& error, std::vector<std::string>& warnings) {
  std::vector<std::string> errors;
  std::vector<Database> dbs(models.size() + 1);
  std::vector<std::string> inputs = models;
  inputs.push_back(shared);
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string e;
    if (!LoadIni(inputs[i], dbs[i], e)) {
      errors.push_back(e);
      continue;
    }
    if (!AddBinaryWidthTables(dbs[i], e, warnings)) errors.push_back(e);
  }
  std::vector<InstallDefineEntry> defines;
  if (errors.empty()) {
    std::string e;
    if (!ExtractInstallDefines(dbs.back(), defines, e)) errors.push_back(e);
  }
  for (size_t i = 0; i < models.size(); ++i) {
    std::string name = ModelNameFromPath(models[i]);
    if (name.empty()) errors.push_back(models[i] + ": no model name (the file name is empty before its first \".\")");
    if (name.size() > 99) errors.push_back(models[i] + ": the model name is longer than 99 characters");
    for (size_t j = 0; j < i; ++j)
      if (!name.empty() && EqualNoCase(name, ModelNameFromPath(models[j])))
        errors.push_back(models[i] + ": model " + name + " is already given by " + models[j]);
  }
  std::vector<CompiledModel> records(dbs.size());
  if (errors.empty()) {
    for (size_t i = 0; i < dbs.size(); ++i) {
      std::string e;
      if (!CompileModel(dbs[i], records[i], e)) errors.push_back(e);
    }
  }
  if (!errors.empty()) {
    error.clear();
    for (const auto& e : errors) error += (error.empty() ? "" : "\n") + e;
    return false;
  }
  return WriteFileAtomic(output, EmitSource(records, defines, inputs), error);
}

}  // namespace datc
