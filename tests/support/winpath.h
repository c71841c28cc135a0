// The Windows path (Z:\...) the module sees for a POSIX path, through the platform's own mapping.
#pragma once

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace tu::test {

// Empty when the path has none.
inline std::string WinPath(const std::filesystem::path& posix) {
  char out[4096];
  if (!PlatformPathFromPosix(posix.c_str(), out, sizeof out)) return {};
  return out;
}

}  // namespace tu::test
