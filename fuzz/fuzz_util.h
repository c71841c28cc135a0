// Shared by the fuzz targets: a scratch folder of the process (on /dev/shm when there is one, so
// the many small writes stay in memory) where a target puts the files it builds from its input,
// and the Z: paths the module sees for them.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/spooler_admin.h"

namespace fuzz {

inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::filesystem::path d = base / ("thermalui-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return d;
  }();
  return dir;
}

inline std::string ZPath(const std::filesystem::path& posix) {
  CHAR out[2048];
  if (!PlatformPathFromPosix(posix.c_str(), out, sizeof out)) std::abort();
  return out;
}

// Writes `bytes` to the scratch file `name` (or removes it for an absent part) and returns its
// Z: path.
inline std::string Put(const std::string& name, std::string_view bytes, bool present = true) {
  const std::filesystem::path p = ScratchDir() / name;
  if (!present) {
    std::error_code ec;
    std::filesystem::remove(p, ec);
    return ZPath(p);
  }
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return ZPath(p);
}

// Splits an input into parts at lines that are exactly `marker` followed by a part name: the
// first part has the name "", the others the name after the marker ("%%PPR" gives "PPR").
struct Part {
  std::string name;
  std::string_view text;
};
inline std::vector<Part> SplitParts(std::string_view input, std::string_view marker = "%%") {
  std::vector<Part> parts{{"", {}}};
  size_t start = 0, line = 0;
  while (line <= input.size()) {
    size_t end = input.find('\n', line);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view text = input.substr(line, end - line);
    if (text.substr(0, marker.size()) == marker && text.size() > marker.size()) {
      parts.back().text = input.substr(start, line - start);
      parts.push_back({std::string(text.substr(marker.size())), {}});
      start = end + 1 <= input.size() ? end + 1 : input.size();
    }
    line = end + 1;
  }
  parts.back().text = input.substr(std::min(start, input.size()));
  return parts;
}

// The driver module and the sample rendering driver stay loaded for the life of the process: the
// code under test loads and frees them, and libFuzzer keeps counters in every loaded library.
inline void KeepModulesLoaded() {
  for (const char* lib : {THERMALUI_BINARY_DIR "/lib/libthermalui.so", THERMALUI_BINARY_DIR "/lib/libthermalui-render.so"})
    if (::dlopen(lib, RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();
}

// A printer of the sample rendering driver on the data file `dataFile` (a POSIX path).
inline SpoolerPrinterConfig SamplePrinter(const std::string& name, const std::string& model,
                                          const std::filesystem::path& dataFile) {
  SpoolerPrinterConfig p;
  p.name = name;
  p.driverName = "Thermal " + model;
  p.driverPath = ZPath(THERMALUI_BINARY_DIR "/lib/libthermalui-render.so");
  p.dataFile = ZPath(dataFile);
  return p;
}

}  // namespace fuzz
