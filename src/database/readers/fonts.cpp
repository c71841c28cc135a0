// Printer fonts and proportional width tables.
#include "database/readers/fonts.h"

#include <cstring>
#include <iterator>

#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/store/text.h"

namespace {

constexpr LONG kFontKeySize = 499;       // "Font" + i: at most 498 characters
constexpr LONG kCompactSize = 500;       // the key "font": at most 499 characters
constexpr LONG kNumberListSize = 128;    // one expansion list field
constexpr LONG kPartSize = 600;          // a width table part or binary value: at most 599
constexpr LONG kTableKeySize = 64;       // key + "_bin" / "_k"


void SetWords(FontInfo* font, WORD FontInfo::* const* members, size_t count, FieldReader* fields) {
  for (size_t k = 0; k < count; ++k) font->*members[k] = static_cast<WORD>(fields->Long());
}

// The compact description: every field of the record in one comma-separated value.
void ReadCompactFont(FontInfo* font, LPCSTR value) {
  FieldReader fields(value);
  fields.String(font->family, sizeof font->family);
  fields.String(font->origFaceName, sizeof font->origFaceName);
  fields.String(font->esc, sizeof font->esc);
  static constexpr WORD FontInfo::*kSizes[] = {&FontInfo::width,      &FontInfo::height,     &FontInfo::minWidth,
                                               &FontInfo::minHeight,  &FontInfo::extLeading, &FontInfo::intLeading,
                                               &FontInfo::descent};
  SetWords(font, kSizes, std::size(kSizes), &fields);
  CHAR list[kNumberListSize];
  GetExpansions(font->xExpansions, fields.String(list, sizeof list));
  GetExpansions(font->yExpansions, fields.String(list, sizeof list));
  static constexpr WORD FontInfo::*kRest[] = {&FontInfo::italic,     &FontInfo::bold,      &FontInfo::vector,
                                              &FontInfo::fontFamily, &FontInfo::proportTable, &FontInfo::ansiToOem,
                                              &FontInfo::minPitch,   &FontInfo::maxPitch,  &FontInfo::format,
                                              &FontInfo::codepage};
  SetWords(font, kRest, std::size(kRest), &fields);
}

// One key per field.
void ReadKeyedFont(FontInfo* font, LPCSTR section, DatSource src) {
  ReadDATText(section, "Family", font->family, sizeof font->family, src);
  ReadDATText(section, "OrigFaceName", font->origFaceName, sizeof font->origFaceName, src);
  ReadDATText(section, "Esc", font->esc, sizeof font->esc, src);
  const struct {
    LPCSTR key;
    WORD FontInfo::*field;
    LONG def;
  } numbers[] = {
      {"Width", &FontInfo::width, 0},
      {"Height", &FontInfo::height, 0},
      {"MinWidth", &FontInfo::minWidth, 0},
      {"MinHeight", &FontInfo::minHeight, 0},
      {"ExtLeading", &FontInfo::extLeading, 0},
      {"IntLeading", &FontInfo::intLeading, 0},
      {"Descent", &FontInfo::descent, 0},
      {"bItalic", &FontInfo::italic, 0},
      {"bBold", &FontInfo::bold, 0},
      {"bVectorFont", &FontInfo::vector, 0},
      {"FontFamily", &FontInfo::fontFamily, 0},
      {"ProportTable", &FontInfo::proportTable, 0},
      {"AnsiToOem", &FontInfo::ansiToOem, 0},
      {"MinPitch", &FontInfo::minPitch, 0},
      {"MaxPitch", &FontInfo::maxPitch, 0},
      {"Format", &FontInfo::format, FONT_DEFAULT_FORMAT},
      {"Codepage", &FontInfo::codepage, -1},
  };
  for (const auto& n : numbers) font->*n.field = static_cast<WORD>(ReadDATInt(section, n.key, n.def, src));
  ReadDATExpansions(section, font->xExpansions, "XExpansions", src);
  ReadDATExpansions(section, font->yExpansions, "YExpansions", src);
}

// Widths from the text of one hexadecimal part: only whole groups of four digits are taken.
void SetHexWidths(WORD* table, LONG firstChar, LPCSTR text) {
  const LONG groups = lstrlenA(text) / 4;
  for (LONG g = 0; g < PROPORT_PART_WIDTHS && g < groups; ++g) table[1 + firstChar + g] = GetHex(text, g);
}

}  // namespace

BOOL ReadFont(LONG i, BOOL useVector, FontInfo* font, LONG* entryCount, LPCSTR section, DatSource src) {
  CHAR key[16];
  BuildKey(key, "Font", i);
  CHAR value[kFontKeySize + 1];
  value[0] = '\0';
  if (ReadDATString(section, key, value, kFontKeySize, src) == 0) value[0] = '\0';
  LONG pos = 0;
  CHAR fontSection[FONT_SECTION_SIZE];
  GetNextBufferString(value, fontSection, &pos, sizeof fontSection);
  if (!useVector && entryCount != nullptr) *entryCount = GetNextBufferLong(value, &pos);
  if (font == nullptr) {
    if (useVector && entryCount != nullptr) *entryCount = 1;
    return TRUE;
  }

  *font = FontInfo{};
  font->index = static_cast<WORD>(i);
  font->slot = FONT_NO_SLOT;
  font->spare = FONT_NO_SLOT;
  // An expansion list that is missing or not a number list stays empty.
  std::memset(font->xExpansions, EXPANSION_END, sizeof font->xExpansions);
  std::memset(font->yExpansions, EXPANSION_END, sizeof font->yExpansions);
  // One read is also the presence test: it finds a value exactly when a presence test would.
  CHAR compact[kCompactSize];
  compact[0] = '\0';
  if (ReadDATString(fontSection, "font", compact, sizeof compact, src) != 0) {
    ReadCompactFont(font, compact);
  } else {
    ReadKeyedFont(font, fontSection, src);
  }

  WORD count = 0;
  while (count < EXPANSION_SIZE && font->yExpansions[count] != EXPANSION_END) ++count;
  font->yExpansionCount = count;
  if (entryCount != nullptr) *entryCount = useVector ? 1 : count;
  return font->height != 0 && font->width != 0;
}

BOOL ReadProportTable(LPCSTR key, WORD* table, LPCSTR section, DatSource src) {
  if (table == nullptr) return FALSE;
  for (LONG c = 1; c < PROPORT_TABLE_SIZE; ++c) table[c] = PROPORT_DEFAULT_WIDTH;
  if (key == nullptr || lstrlenA(key) + 5 > kTableKeySize) return FALSE;
  CHAR name[kTableKeySize];
  CHAR value[kPartSize];

  if (IsModelIndex(src)) {
    SPRINTF(name, "%s_bin", key);
    const DWORD result = ReadDATString(section, name, value, sizeof value, src);
    if (result != 0) {
      // The compiled back end returns the bytes copied with their terminator, plus one: the
      // value's own bytes are two fewer. A short value gives only the widths it holds.
      const LONG bytes = result >= 2 ? static_cast<LONG>(result) - 2 : 0;
      const LONG widths = bytes / 2 < PROPORT_BIN_WIDTHS ? bytes / 2 : PROPORT_BIN_WIDTHS;
      for (LONG w = 0; w < widths; ++w) {
        const auto lo = static_cast<BYTE>(value[2 * w]);
        const auto hi = static_cast<BYTE>(value[2 * w + 1]);
        table[1 + PROPORT_FIRST_CHAR + w] = static_cast<WORD>(lo | (hi << 8));
      }
      return TRUE;
    }
  }

  for (LONG part = 1; part <= PROPORT_PART_COUNT; ++part) {
    SPRINTF(name, "%s_%d", key, part);
    value[0] = '\0';
    if (ReadDATString(section, name, value, sizeof value, src) == 0 || value[0] == '\0') return FALSE;
    SetHexWidths(table, PROPORT_PART_WIDTHS * part, value);
  }
  return TRUE;
}
