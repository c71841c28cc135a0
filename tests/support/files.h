// Files of the tests: whole-file reads and writes, and a fresh temporary folder removed afterwards.
// (Windows paths of them: winpath.h.)
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tu::test {

// The whole file (empty when it cannot be read).
inline std::string ReadFileBytes(const std::filesystem::path& posix) {
  std::ifstream in(posix, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes as the whole file.
inline void WriteFileBytes(const std::filesystem::path& posix, std::string_view bytes) {
  std::ofstream(posix, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, named for `what` and this process; it goes
// with everything in it when the object does.
class TempFolder {
 public:
  explicit TempFolder(const std::string& what = "tu") {
    const auto base = std::filesystem::temp_directory_path();
    static int counter = 0;
    for (int i = 0;; ++i) {
      path_ = base / (what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(i));
      std::error_code ec;
      if (std::filesystem::create_directory(path_, ec)) break;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tu::test
