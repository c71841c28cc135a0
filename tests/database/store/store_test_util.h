// Temporary files for the store tests, named by the Windows paths the module sees.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "support/winpath.h"

namespace storetest {

using tu::test::WinPath;

class TempDir {
 public:
  TempDir() {
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0;; ++i) {
      dir_ = base / ("tu_store_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + "_" +
                     std::to_string(i));
      if (std::filesystem::create_directory(dir_)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }

  // Writes the bytes to dir/name and returns the file's Windows path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    auto file = dir_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return WinPath(file);
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
};

}  // namespace storetest
