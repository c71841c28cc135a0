// The resource compiler: reads a resource folder (strings/*.txt, dialogs/*.txt,
// images/images.txt), validates it and writes one C++ source with every string, dialog template
// and image, keyed by final id (English id + language offset).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace rescomp {

struct Diagnostic {
  std::string file;  // as given on the command line, joined with the folder
  int line = 0;
  std::string message;
  std::string Format() const;  // "file:line: message"
};

struct StringRes {
  int id = 0;  // final id
  std::u16string text;
  std::string file;
  int line = 0;
  int offset = 0;
};

struct ControlRes {
  int kind = 0;
  int id = 0;  // 0..65535 (0xFFFF: label without id)
  int x = 0, y = 0, cx = 0, cy = 0;
  uint32_t flags = 0;
  std::u16string text;
  int line = 0;
};

struct DialogRes {
  int id = 0;  // final id
  int x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  std::vector<ControlRes> controls;
  std::string file;  // relative to the folder ("dialogs/de.txt")
  int line = 0;
  int offset = 0;
  std::string language;  // file code ("de")
};

struct ImageRes {
  int type = 0;  // 2 bitmap, 1 cursor
  int id = 0;    // numeric id, 0 when named
  std::string name;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
  int hotX = 0, hotY = 0;
};

struct Resources {
  std::vector<StringRes> strings;  // sorted by id after Load
  std::vector<DialogRes> dialogs;  // sorted by id after Load
  std::vector<ImageRes> images;
  std::vector<int> languages;  // offsets present, ascending
};

// Reads and validates a whole resource folder. Returns false (with at least one diagnostic) when
// anything is refused; everything found is reported, not only the first fault.
bool LoadFolder(const std::string& dir, Resources& out, std::vector<Diagnostic>& diags);

// Every control text (and caption) that does not fit its control under the fixed font metrics.
std::vector<Diagnostic> CheckFit(const Resources& res);

// Writes the C++ source defining `extern "C" const TU_RESOURCES* <symbol>(void)`.
void WriteSource(const Resources& res, const std::string& symbol, std::ostream& out);

// Parsers used by LoadFolder, exposed for tests.
bool ParsePnm(const std::string& path, ImageRes& img, std::string& error);

}  // namespace rescomp
