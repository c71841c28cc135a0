// The files the dialogs save, read back: the input is a papers file (the part before a line
// "%%BAR") and a barcode fonts file (after it) beside a copy of a sample printer's data file. Each
// is read, saved as the stocks and barcode font dialogs save it, read again and compared with what
// was read first; saved again unchanged it must come out byte for byte the same. Then the list is
// changed as the dialogs change it (the first entry deleted, an entry added) and the round trip is
// made again. Any difference aborts.
#include <cstring>
#include <fstream>
#include <iterator>

#include "database/readers/bcread.h"
#include "database/readers/papers.h"
#include "database/store/ini.h"
#include "dialogs/barcodes/barcodes.h"
#include "dialogs/plumbing/namedlist.h"
#include "dialogs/stocks/stocks.h"
#include "fuzz_util.h"
#include "platform/ui_script.h"
#include "records/dlgdata.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void SamePapers(const FormTable& a, const FormTable& b) {
  Check(a.kindCount == b.kindCount && a.paperCount == b.paperCount);
  for (LONG i = 0; i < a.kindCount; ++i) {
    Check(strncmp(a.kinds[i].name, b.kinds[i].name, sizeof a.kinds[i].name) == 0);
    Check(strncmp(a.kinds[i].text, b.kinds[i].text, sizeof a.kinds[i].text) == 0);
    Check(a.kinds[i].value == b.kinds[i].value);
  }
  for (LONG i = 0; i < a.paperCount; ++i) {
    PaperInfo x = a.papers[i], y = b.papers[i];
    x.id = y.id = 0;  // the file numbers them
    Check(std::memcmp(&x, &y, sizeof x) == 0);
  }
}

// Read, save, read, compare; save again: the same bytes.
void PapersRoundTrip(const FormTable& table, const std::string& dataFile, const std::filesystem::path& file) {
  if (SavePapers(&table, dataFile.c_str()) < 0) return;  // refused as a whole: nothing to compare
  const std::string written = ReadAll(file);
  FormTable back{};
  ReadPapers(&back, dataFile.c_str());
  SamePapers(table, back);
  Check(SavePapers(&back, dataFile.c_str()) == back.paperCount);
  Check(ReadAll(file) == written);
  FormDestroy(&back);
}

void Papers(const std::string& dataFile, const std::filesystem::path& file) {
  FormTable table{};
  ReadPapers(&table, dataFile.c_str());
  if (!FormValid(&table)) return;
  PapersRoundTrip(table, dataFile, file);
  // As the stocks dialog changes them: the first stock deleted, a new one added at the end.
  if (table.paperCount > 0) FormDelete(&table, 0);
  if (table.paperCount < SERIES_MAX && FormRealloc(&table, table.paperCount + 1)) {
    PaperInfo& added = table.papers[table.paperCount - 1];
    std::memset(&added, 0, sizeof added);
    std::strcpy(added.name, " Added \"stock\",");
    added.width = 500;
    added.height = 300;
    PapersRoundTrip(table, dataFile, file);
  }
  FormDestroy(&table);
}

struct Fonts {
  BcState state{};
  explicit Fonts(DlgData* data) {
    state.dialogData = data;
    Check(BcFillData(nullptr, &state));
  }
  ~Fonts() { BcReleaseData(nullptr, &state); }
};

void SameFonts(const BcState& a, const BcState& b) {
  Check(a.fontCount == b.fontCount);
  for (LONG i = 0; i < a.fontCount; ++i) {
    Check(strncmp(a.fontInfo[i].family, b.fontInfo[i].family, sizeof a.fontInfo[i].family) == 0);
    Check(std::memcmp(&a.fonts[i], &b.fonts[i], sizeof a.fonts[i]) == 0);
  }
}

void BarFonts(DlgData* data, const std::filesystem::path& file) {
  Fonts first(data);
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      // As the list dialog deletes: the first font goes, the others move up.
      if (first.state.fontCount == 0) return;
      for (LONG i = 1; i < first.state.fontCount; ++i) {
        first.state.fonts[i - 1] = first.state.fonts[i];
        first.state.fontInfo[i - 1] = first.state.fontInfo[i];
      }
      --first.state.fontCount;
    }
    if (!BcSaveData(nullptr, &first.state)) return;
    const std::string written = ReadAll(file);
    Fonts back(data);
    SameFonts(first.state, back.state);
    Check(BcSaveData(nullptr, &back.state));
    Check(ReadAll(file) == written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static HANDLE printer = [] {
    std::ifstream in(THERMALUI_SOURCE_DIR "/samples/printers/LBX203.DAT", std::ios::binary);
    fuzz::Put("FUZZ.DAT", std::string(std::istreambuf_iterator<char>(in), {}));
    std::string error;
    if (!SpoolerResetMemoryStore(&error)) std::abort();
    SpoolerPrinterConfig p;
    p.name = "Fuzz";
    p.driverName = "Thermal fuzz";
    p.dataFile = fuzz::ZPath(fuzz::ScratchDir() / "FUZZ.DAT");
    if (!SpoolerAddPrinter(p, &error)) std::abort();
    std::u16string name = u"Fuzz";
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) std::abort();
    return h;
  }();
  tu::ui::Script script;  // a refused save's message box is answered with its default
  tu::ui::ScopedDriver driver(script);
  const std::string_view text(reinterpret_cast<const char*>(input), size);
  const auto parts = fuzz::SplitParts(text);
  std::string_view papers = parts[0].text, fonts;
  for (const auto& part : parts)
    if (part.name == "BAR") fonts = part.text;
  const std::string dataFile = fuzz::ZPath(fuzz::ScratchDir() / "FUZZ.DAT");
  fuzz::Put("FUZZ.PPR", papers);
  fuzz::Put("FUZZ.BAR", fonts);
  ClearIniBuffer();
  Papers(dataFile, fuzz::ScratchDir() / "FUZZ.PPR");
  DlgData data{};
  data.signature = DLGDATA_SIGNATURE;
  data.hPrinter = printer;
  BarFonts(&data, fuzz::ScratchDir() / "FUZZ.BAR");
  ClearIniBuffer();
  return 0;
}
