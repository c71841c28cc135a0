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

// The papers reader takes a KINDn value into 100 bytes through the file lookup, which hands the
// profile reader one byte less: at most 98 characters come back.
constexpr LONG kKindValueRead = 99;

// A field inside double quotes, each double quote after a backslash; `closed`: with the closing
// quote (a last field may end without it).
std::string QuotedField(const std::string& text, bool closed) {
  std::string field(1, kQuote);
  for (char c : text) {
    if (c == kQuote) field += '\\';
    field += c;
  }
  if (closed) field += kQuote;
  return field;
}

std::string Terminated(const CHAR* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Whether the reader gets `kind` back from the value `written`.
bool KindReadsBack(const std::string& written, const PaperKind& kind) {
  CHAR value[kKindValueRead];
  IniValueAsRead(written.c_str(), value, sizeof value);
  CHAR name[sizeof kind.name], text[sizeof kind.text];
  LONG pos = 0;
  GetNextBufferString(value, name, &pos, sizeof name);
  GetNextBufferString(value, text, &pos, sizeof text);
  const LONG number = GetNextBufferLong(value, &pos);
  return Terminated(kind.name, sizeof kind.name) == name && Terminated(kind.text, sizeof kind.text) == text &&
         number == static_cast<LONG>(kind.value);
}

// A kind's value: in double quotes, the name and the text each quoted inside them, as papers files
// have always held them; when that does not read back (too long for the reader, or a backslash the
// tokeniser would pair with a quote), the shortest form that does: fields bare where they hold no
// comma or double quote, a number of 0 left out (and an empty text before it), a last quoted field
// left open, and a value that would start with a double quote (which the reader would strip) led by
// another character that the tokeniser drops. Never throws.
bool KindValue(const PaperKind& kind, std::string& value) {
  try {
    const std::string name = Terminated(kind.name, sizeof kind.name), text = Terminated(kind.text, sizeof kind.text);
    const std::string number = std::to_string(static_cast<LONG>(kind.value));
    value = kQuote + QuotedField(name, true) + ',' + QuotedField(text, true) + ',' + number + kQuote;
    if (KindReadsBack(value, kind)) return true;
    const bool nameBare = name.find_first_of(",\"") == std::string::npos && (name.empty() || name[0] != ' ');
    const bool textBare = text.find_first_of(",\"") == std::string::npos;
    std::string best;
    // Each field bare, quoted or (the last one) left open; a text that is empty may be left out
    // with the number, which leaves the name last.
    for (int form = 0; form < 3 * 4 * 2 * 2; ++form) {
      const int nameForm = form % 3, textForm = form / 3 % 4, numberForm = form / 12 % 2, lead = form / 24;
      if (nameForm == 0 && !nameBare) continue;
      if (textForm == 0 && !textBare) continue;
      const bool withNumber = numberForm == 0 || kind.value != 0;
      if (textForm == 2 && withNumber) continue;  // only a last field may stay open
      if (textForm == 3 && (withNumber || !text.empty())) continue;
      if (nameForm == 2 && textForm != 3) continue;
      std::string candidate = nameForm == 0 ? name : QuotedField(name, nameForm == 1);
      if (textForm != 3) candidate += ',' + (textForm == 0 ? text : QuotedField(text, textForm == 1));
      if (withNumber) candidate += ',' + number;
      if (candidate.empty()) continue;  // an empty value is a missing kind to the reader
      if (candidate[0] == kQuote || candidate[0] == ' ') {
        candidate = lead == 0 ? kQuote + candidate + kQuote : '_' + candidate;
      } else if (lead == 1) {
        continue;
      }
      if ((best.empty() || candidate.size() < best.size()) && KindReadsBack(candidate, kind)) best = candidate;
    }
    if (!best.empty()) value = best;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// A paper's name, bare when the reader gives it back so (no leading double quote, no blank at
// either end), else inside double quotes. Line ends cannot be kept in a line: they become blanks.
void WriteName(IniText& text, const PaperInfo& paper) {
  CHAR name[PAPER_NAME_SIZE + 1];
  lstrcpynA(name, paper.name, sizeof name);  // the field need not be terminated
  for (CHAR* c = name; *c != '\0'; ++c)
    if (*c == '\r' || *c == '\n') *c = ' ';
  text.Value("Name", name);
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
    if (!KindValue(papers->kinds[i], value)) return Failed(file, ERROR_NOT_ENOUGH_MEMORY);
    BuildKey(key, "KIND", i);
    text.String(key, value.c_str());
  }
  // An empty list is marked, or the reader would take the printer's default papers instead.
  if (papers->paperCount == 0) {
    text.Section(PAPERS_EMPTY_SECTION);
    text.Long("ID", 1);
  }
  for (LONG i = 0; i < papers->paperCount; ++i) WritePaper(text, papers->papers[i], i);
  if (!text.Save(file)) return Failed(file, GetLastError());
  return papers->paperCount;
}
