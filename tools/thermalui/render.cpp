// thermalui render: a dialog template of the driver module drawn as SVG.
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "commands.h"
#include "driver.h"
#include "platform/platform.h"

namespace host {

namespace {

// The language sets the module carries: code and language number (the resource offset is
// 1000 x (number - 1)).
constexpr std::pair<const char*, int> kLanguages[] = {
    {"en", 1}, {"sl", 2}, {"hr", 3}, {"de", 4}, {"da", 5}, {"fr", 6},
    {"it", 8}, {"fi", 9}, {"pl", 13}, {"sk", 20}, {"lt", 21},
};

// Accepts a code from kLanguages or a plain number from 1 to 65; for example "de" is language 4,
// giving offset 3000.
bool LanguageOffset(const std::string& word, LONG& offset) {
  for (const auto& [code, number] : kLanguages)
    if (word == code) {
      offset = 1000 * (number - 1);
      return true;
    }
  char* end = nullptr;
  // The end pointer must reach the terminator, so "4x" or " 4" is refused; an empty word is
  // refused too.
  const long number = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || number < 1 || number > 65) return false;
  offset = static_cast<LONG>(1000 * (number - 1));
  return true;
}

}  // namespace

// Exits 2 for a bad language or id, 1 when the drawing fails, 0 on success.
int RenderCommand(const std::string& modulePath, unsigned templateId, const std::string& language,
                  const std::string& outPath) {
  LONG offset = 0;
  if (!LanguageOffset(language, offset)) {
    std::cerr << "thermalui: unknown language '" << language << "' (a code such as de, or a number such as 4)\n";
    return 2;
  }
  // Id plus offset must fit a 16-bit resource id: template 600 in language 65 gives 64600 and is
  // accepted, while 2000 would give 66000 and is refused.
  if (templateId == 0 || templateId + static_cast<unsigned>(offset) > 65535) {
    std::cerr << "thermalui: template id " << templateId << " is out of range\n";
    return 2;
  }
  DriverModule module;
  std::string error;
  if (!module.Load(modulePath, error)) return Fail(error);
  if (!PlatformRenderTemplateSvg(reinterpret_cast<HINSTANCE>(module.handle()), templateId, offset, outPath.c_str())) {
    // The last error tells a missing template apart from any other failure, which is reported as
    // an unwritable output.
    if (GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND)
      std::cerr << "thermalui: the module has no template " << templateId << " in language '" << language << "'\n";
    else
      std::cerr << "thermalui: cannot write " << outPath << "\n";
    return 1;
  }
  return 0;
}

}  // namespace host
