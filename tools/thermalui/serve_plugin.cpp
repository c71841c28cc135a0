// thermalui serve: the web server lives in a library of its own, loaded when it is asked for.
#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include "serve.h"

namespace host {

int ServeFromPlugin(const std::string& module, const ServeOptions& options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const std::string path =
      ec ? std::string("libthermalui-serve.so") : (exe.parent_path().parent_path() / "lib" / "libthermalui-serve.so").string();
  // Kept loaded to the end of the process: the server's threads and handlers live in it.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  using Serve = int (*)(const std::string*, const ServeOptions*);
  auto serve = library != nullptr ? reinterpret_cast<Serve>(dlsym(library, "ThermaluiServe")) : nullptr;
  if (serve == nullptr) {
    const char* why = dlerror();
    std::cerr << "thermalui: serve: cannot load the web server " << path << ": " << (why != nullptr ? why : "")
              << "\n";
    return 1;
  }
  return serve(&module, &options);
}

}  // namespace host
