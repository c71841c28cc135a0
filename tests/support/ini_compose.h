// Printer database fixtures composed at run time: one base file and the few keys a test changes,
// instead of a copy of the whole file per case.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"

namespace tu::test {

// A key of a section and the value it takes.
struct IniChange {
  std::string section;
  std::string key;
  std::string value;
};

// `base` with each change applied: a key of the base takes the new value where it stands (the
// last change of a key wins); a key the section lacks is added at the section's end, and a
// section the base lacks at the end of the text. Comments and blank lines stay as they are.
inline std::string ComposeIni(std::string_view base, const std::vector<IniChange>& changes) {
  std::vector<bool> done(changes.size(), false);
  std::vector<std::string> out;
  std::string section;
  bool inSection = false;
  // The changes of `section` not applied yet go before the blank lines that end it.
  auto closeSection = [&] {
    size_t blanks = 0;
    while (blanks < out.size() && out[out.size() - 1 - blanks].empty()) ++blanks;
    const auto at = out.end() - static_cast<std::ptrdiff_t>(blanks);
    std::vector<std::string> added;
    for (size_t i = 0; i < changes.size(); ++i) {
      if (done[i] || changes[i].section != section) continue;
      done[i] = true;
      added.push_back(changes[i].key + "=" + changes[i].value);
    }
    out.insert(at, added.begin(), added.end());
  };
  std::istringstream in{std::string(base)};
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') {
      if (inSection) closeSection();
      section = line.substr(1, line.find(']') - 1);
      inSection = true;
      out.push_back(line);
      continue;
    }
    const size_t equals = line.find('=');
    if (inSection && equals != std::string::npos && line[0] != ';') {
      const std::string key = line.substr(0, equals);
      const std::string* value = nullptr;
      for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].section != section || changes[i].key != key) continue;
        done[i] = true;
        value = &changes[i].value;
      }
      if (value != nullptr) {
        out.push_back(key + "=" + *value);
        continue;
      }
    }
    out.push_back(line);
  }
  if (inSection) closeSection();
  for (size_t i = 0; i < changes.size(); ++i) {
    if (done[i]) continue;
    section = changes[i].section;
    out.push_back("[" + section + "]");
    closeSection();
  }
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

// Composes `base` (a file) with the changes into folder/name and returns the new file's path.
inline std::filesystem::path WriteComposedIni(const std::filesystem::path& base, const std::vector<IniChange>& changes,
                                              const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path out = folder / name;
  WriteFileBytes(out, ComposeIni(ReadFileBytes(base), changes));
  return out;
}

}  // namespace tu::test
