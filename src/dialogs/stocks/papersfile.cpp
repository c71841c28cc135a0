// The papers file: the stocks written whole beside the printer's data file.
#include <cstring>
#include <new>
#include <string>

#include "database/readers/papers.h"
#include "database/store/ini.h"
#include "database/store/text.h"
#include "dialogs/plumbing/namedlist.h"
#include "dialogs/stocks/stocks.h"

namespace {

constexpr char kQuote = '"';

// A kind's text inside the double quotes of its value: a double quote goes in as backslash and
// double quote, which the reader's tokeniser turns back into the quote.
std::string KindField(const CHAR* text, size_t size) {
  std::string field;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    if (text[i] == kQuote) field += '\\';
    field += text[i];
  }
  return field;
}

// A paper's name; the reader skips leading blanks and strips one pair of enclosing double quotes,
// so a name that starts with either is written inside double quotes.
void WriteName(IniText& text, const PaperInfo& paper) {
  CHAR name[PAPER_NAME_SIZE + 1];
  lstrcpynA(name, paper.name, sizeof name);  // the field need not be terminated
  if (name[0] == kQuote || name[0] == ' ') {
    text.Quoted("Name", name);
  } else {
    text.String("Name", name);
  }
}

void WritePaper(IniText& text, const PaperInfo& paper, LONG position) {
  CHAR key[16];
  BuildKey(key, "PAPER", position);
  text.Section(key);
  WriteName(text, paper);
  text.Long("ID", position + 1);
  // ID is the position; the other 16-bit fields as signed numbers.
  for (const PaperWordKey& w : PaperWordKeys) {
    if (w.field != &PaperInfo::id) text.Long(w.key, static_cast<SHORT>(paper.*w.field));
  }
  text.Long("Flags", static_cast<LONG>(paper.flags));
  const SHORT areas = paper.areaCount < 0 ? 0 : paper.areaCount > PAPER_AREAS ? PAPER_AREAS : paper.areaCount;
  for (SHORT j = 0; j < areas; ++j) {
    const PaperArea& area = paper.areas[j];
    // Four 16-bit values and one 32-bit value, in decimal.
    const LONG numbers[5] = {static_cast<SHORT>(area.values[0]), static_cast<SHORT>(area.values[1]),
                             static_cast<SHORT>(area.values[2]), static_cast<SHORT>(area.values[3]),
                             static_cast<LONG>(area.value)};
    CHAR value[5 * 12 + 1];
    int length = 0;
    for (int n = 0; n < 5; ++n) {
      CHAR number[32];
      const int digits = MyLtoA(numbers[n], number, 0);
      if (n > 0) value[length++] = ',';
      std::memcpy(value + length, number, static_cast<size_t>(digits));
      length += digits;
    }
    value[length] = '\0';
    BuildKey(key, "AREA", j);
    text.String(key, value);
  }
}

LONG Failed(LPCSTR file, DWORD error) {
  ReportSaveFailure(nullptr, file, error);
  SetLastError(error);
  return -1;
}

}  // namespace

LONG SavePapers(const FormTable* papers, LPCSTR dataFile) {
  // Sections and keys are numbered with at most four digits: more would overwrite the first ones.
  if (papers == nullptr || !FormValid(papers) || papers->paperCount < 0 || papers->paperCount > SERIES_MAX ||
      papers->kindCount < 0 || papers->kindCount > SERIES_MAX || (papers->kindCount > 0 && papers->kinds == nullptr)) {
    return Failed(dataFile, ERROR_INVALID_PARAMETER);  // nothing sound to write: the file stays
  }
  CHAR file[INI_FILENAME_SIZE];
  if (!MakeSaveName(file, sizeof file, dataFile, PAPERS_EXTENSION)) return Failed(dataFile, GetLastError());

  IniText text;
  std::string value;
  text.Section("PaperKinds");
  CHAR key[16];
  for (LONG i = 0; i < papers->kindCount; ++i) {
    const PaperKind& kind = papers->kinds[i];
    try {
      value = std::string(2, kQuote) + KindField(kind.name, sizeof kind.name) + kQuote + ',' + kQuote +
              KindField(kind.text, sizeof kind.text) + kQuote + ',' + std::to_string(static_cast<LONG>(kind.value)) +
              kQuote;
    } catch (const std::bad_alloc&) {
      return Failed(file, ERROR_NOT_ENOUGH_MEMORY);
    }
    BuildKey(key, "KIND", i);
    text.String(key, value.c_str());
  }
  for (LONG i = 0; i < papers->paperCount; ++i) WritePaper(text, papers->papers[i], i);
  if (!text.Save(file)) return Failed(file, GetLastError());
  return papers->paperCount;
}
