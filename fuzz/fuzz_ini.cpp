// The INI store: a data file's text, then lookups of the sections and keys it names (and some it
// lacks) into buffers of exactly the size passed, so that a read past the end is caught.
#include <cstring>
#include <memory>
#include <set>

#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "fuzz_util.h"

namespace {

// Up to `limit` section names and keys, as they are written in the text.
void Harvest(std::string_view text, std::vector<std::pair<std::string, std::string>>& lookups, size_t limit) {
  std::string section = "Printer";
  size_t line = 0;
  while (line < text.size() && lookups.size() < limit) {
    size_t end = text.find('\n', line);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(line, end - line);
    if (!l.empty() && l.front() == '[') {
      const size_t close = l.find(']');
      section = std::string(l.substr(1, close == std::string_view::npos ? l.size() - 1 : close - 1));
      lookups.emplace_back(section, "");
    } else if (const size_t eq = l.find('='); eq != std::string_view::npos) {
      lookups.emplace_back(section, std::string(l.substr(0, eq)));
    }
    line = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string file = fuzz::Put("store.DAT", text);
  std::vector<std::pair<std::string, std::string>> lookups = {
      {"Printer", "Name"}, {"Printer", "Resolutions"}, {"Missing", "Key"}, {"", ""}};
  Harvest(text, lookups, 24);
  for (const auto& [section, key] : lookups) {
    for (DWORD n : {1u, 2u, 3u, 8u, 31u, 32u, 600u}) {
      auto buffer = std::make_unique<char[]>(n);  // exactly n bytes: a longer write is caught
      ReadDATString(section.c_str(), key.c_str(), buffer.get(), n, reinterpret_cast<DatSource>(file.c_str()));
      if (std::memchr(buffer.get(), 0, n) == nullptr) std::abort();  // always terminated
      MyGetProfileString(section.c_str(), key.empty() ? nullptr : key.c_str(), buffer.get(), static_cast<LONG>(n),
                         file.c_str());
    }
    ReadDATInt(section.c_str(), key.c_str(), -7, reinterpret_cast<DatSource>(file.c_str()));
  }
  ClearIniBuffer();
  return 0;
}
