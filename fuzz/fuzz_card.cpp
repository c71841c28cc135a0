// A memory card file: the input is the card FUZZ.MMF, named in slots 1 and 3 of a sample printer
// whose slots take cards; read with the printer's whole record.
#include <fstream>
#include <iterator>

#include "fuzz_util.h"
#include "record_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    std::ifstream in(THERMALUI_SOURCE_DIR "/samples/printers/LBX203.DAT", std::ios::binary);
    return fuzz::Put("FUZZ.DAT", std::string(std::istreambuf_iterator<char>(in), {}));
  }();
  fuzz::Put("FUZZ.MMF", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::ReadRecord(file);
  return 0;
}
