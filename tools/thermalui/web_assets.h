// The web interface's page, style and script, compiled into the host (see cmake/embed.cmake).
#pragma once

#include <cstddef>
#include <vector>

namespace host {

struct WebAsset {
  const char* path;  // "/index.html"
  const char* type;  // content type
  const char* data;
  size_t size;
};

const std::vector<WebAsset>& WebAssets();

}  // namespace host
