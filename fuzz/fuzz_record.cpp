// The whole printer data record: a data file and its companion files built from one input, read
// through both stages and released. The input is the data file's text, then optionally parts
// opened by a line "%%PPR" (papers), "%%BAR" (barcode fonts), "%%MMF" (the card FUZZ.MMF, named
// in slots 1 and 3), "%%LANG" (QXLANG.DAT); a missing part is a missing file.
#include "fuzz_util.h"
#include "record_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string file = fuzz::Put("FUZZ.DAT", parts[0].text);
  for (const auto& [name, target] : {std::pair{"PPR", "FUZZ.PPR"}, {"BAR", "FUZZ.BAR"}, {"MMF", "FUZZ.MMF"},
                                     {"LANG", "QXLANG.DAT"}}) {
    const fuzz::Part* found = nullptr;
    for (const auto& p : parts)
      if (p.name == name) found = &p;
    fuzz::Put(target, found != nullptr ? found->text : std::string_view(), found != nullptr);
  }
  fuzz::ReadRecord(file);
  return 0;
}
