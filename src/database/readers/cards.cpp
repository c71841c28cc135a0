// Memory card files.
#include "database/readers/cards.h"

#include <cstring>
#include <string_view>

#include "database/readers/fonts.h"
#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/store/datstore.h"
#include "database/store/datfile.h"
#include "database/store/ini.h"
#include "database/store/text.h"

namespace {

// Locates a printer's memory card files and reads their formats, downloaded fonts and graphics
// into the printer data record. datMCFolder and datMCPath turn a device mode's slot name into a
// path in the data file's folder, and datMCFindCard resolves that path against the files on disk,
// falling back to a case-insensitive folder listing. ReadCard is called once per slot with a
// shared CardCursor whose format, font, proportional-table and graphic positions advance across
// calls, so each card's entries follow the previous card's; with no record it only counts font
// entries. GetNumberOfMCElements and CountINIElements count the same series without storing them.
#define CARD_SECTION_SIZE 24
#define CARD_EXP_SIZE 128

// A card file is read by its path, which is passed as the DatSource value.
DatSource FileSource(LPCSTR path) { return reinterpret_cast<DatSource>(path); }

// Asks for the key's length without a buffer; a nonzero result is taken to mean the key is
// present.
BOOL Has(LPCSTR section, LPCSTR key, DatSource src) { return ReadDATString(section, key, nullptr, 0, src) != 0; }

// A card name names a file of the database folder and nothing else: no separator, no drive, not
// "." or ".." (dots inside a name, as in "Card..1", are part of it).
BOOL PlainCardName(LPCSTR name, size_t length) {
  // For example, "FUZZ" passes, while "C:X", "..\X" and "a/b" each fail on a separator.
  for (size_t i = 0; i < length; ++i) {
    const CHAR c = name[i];
    if (c == '\\' || c == '/' || c == ':') return FALSE;
  }
  const std::string_view whole(name, length);
  return whole != "." && whole != "..";
}

// The card file of the slot when it holds a card with [CARD] CardSize; 0 otherwise (and for a
// path that cannot be made, with *pathOk 0).
BOOL OpenCard(const THDEVMODE* dm, LONG slot, LPCSTR file, LPSTR path, LONG size, BOOL* pathOk) {
  *pathOk = datMCPath(dm, slot, file, path, size);
  // datMCPath answers TRUE with an empty path for an empty or rejected slot name, so path[0] must
  // be checked; a card also needs a [CARD] CardSize key to count.
  return *pathOk && path[0] != 0 && Has("CARD", "CardSize", FileSource(path));
}

// Entries of an expansion list before the first 255.
WORD ExpansionCount(const BYTE* list) {
  // For example, {1, 2, 255, ...} gives 2, and a list with no 255 in its EXPANSION_SIZE entries
  // gives EXPANSION_SIZE.
  WORD n = 0;
  while (n < EXPANSION_SIZE && list[n] != EXPANSION_END) ++n;
  return n;
}

// Counts entries in a series of sections, as CountINIElements, stopping at the series' end.
LONG CountSeries(DatSource src, LPCSTR prefix, LPCSTR key, BOOL check, LONG first) {
  LONG count = 0;
  CHAR section[CARD_SECTION_SIZE];
  // With check set, a section whose key is 0 is passed over without ending the series: FONT0=1,
  // FONT1=0, FONT2=1 and no FONT3 counts 2.
  for (LONG n = first; n < SERIES_MAX; ++n) {
    BuildKey(section, prefix, static_cast<int>(n));
    if (!Has(section, key, src)) break;
    if (!check || ReadDATInt(section, key, 0, src) != 0) ++count;
  }
  return count;
}

void ReadCardFont(PrnData* prn, LPCSTR section, DatSource src, LONG slot, FontInfo* font) {
  // Cleared first, so the fields left unread when prn is null stay 0.
  std::memset(font, 0, sizeof *font);
  CHAR text[CARD_EXP_SIZE];
  if (prn != nullptr) {
    font->index = static_cast<WORD>(ReadDATInt(section, "DownloadID", 0, src));
    font->slot = static_cast<WORD>(slot);
    // Card fonts carry 0xFFFF in spare, where barcode placeholder fonts carry their index.
    font->spare = 0xFFFF;
    ReadDATText(section, "Name", font->family, FONT_NAME_SIZE, src);
    ReadDATText(section, "OrigFaceName", font->origFaceName, FONT_NAME_SIZE, src);
    font->width = static_cast<WORD>(ReadDATInt(section, "AveWidth", 1, src));
    font->height = static_cast<WORD>(ReadDATInt(section, "Height", 1, src));
    font->minWidth = font->width;
    font->minHeight = font->height;
    font->extLeading = static_cast<WORD>(ReadDATInt(section, "ExtLeading", 0, src));
    font->intLeading = static_cast<WORD>(ReadDATInt(section, "IntLeading", 0, src));
    font->descent = static_cast<WORD>(ReadDATInt(section, "Descent", 0, src));
  }
  text[0] = 0;
  // The expansion lists come from the printer's P_MCXExp and P_MCYExp constants and not from the
  // card, so every card font shares them; text is cleared before each read so nothing is left over
  // from the previous one.
  datConstString(prn, text, CARD_EXP_SIZE, P_MCXExp);
  GetExpansions(font->xExpansions, text);
  text[0] = 0;
  datConstString(prn, text, CARD_EXP_SIZE, P_MCYExp);
  GetExpansions(font->yExpansions, text);
  if (prn != nullptr) {
    font->italic = static_cast<WORD>(ReadDATInt(section, "Italic", 0, src));
    font->bold = static_cast<WORD>(ReadDATInt(section, "Bold", 0, src));
    font->vector = 0;
    // Family defaults to 32 and is masked with CARD_FAMILY_MASK.
    font->fontFamily = static_cast<WORD>(ReadDATInt(section, "Family", 32, src) & CARD_FAMILY_MASK);
    font->ansiToOem = 0;
    // The pitch bounds are the printer's card limits, the same for every font.
    font->minPitch = static_cast<WORD>(datQuorLong(prn, P_MCFntMinPitch));
    font->maxPitch = static_cast<WORD>(datQuorLong(prn, P_MCFntMaxPitch));
    font->codepage = static_cast<WORD>(ReadDATInt(section, "CharSet", 0, src));
    font->format = static_cast<WORD>(ReadDATInt(section, "FormatID", 0, src));
  }
  // Counted from the y list just parsed; ReadCard adds this count to its entries when vectors are
  // not used.
  font->yExpansionCount = ExpansionCount(font->yExpansions);
}

}  // namespace

LONG datMCFolder(LPCSTR file, LPSTR dest, LONG size) {
  if (dest == nullptr || size <= 0) return 0;
  dest[0] = 0;
  if (file == nullptr) return 0;
  // Either separator ends the folder: paths written with forward slashes name the same folders.
  LPCSTR back = std::strrchr(file, '\\'), forward = std::strrchr(file, '/');
  // The later of the two separators wins: for "Z:\a/b.DAT" the forward slash at index 4 ends the
  // folder, giving "Z:\a/" with length 5.
  LPCSTR last = back == nullptr || (forward != nullptr && forward > back) ? forward : back;
  if (last == nullptr) return 0;
  const LONG length = static_cast<LONG>(last - file) + 1;
  // The folder and its terminator must fit in size bytes; a folder that is too long gives 0 and
  // leaves dest empty.
  if (length > size - 1) return 0;
  std::memcpy(dest, file, static_cast<size_t>(length));
  dest[length] = 0;
  return length;
}

BOOL datMCPath(const THDEVMODE* dm, LONG slot, LPCSTR file, LPSTR dest, LONG size) {
  if (dest == nullptr || size <= 0) return FALSE;
  dest[0] = 0;
  // Only a valid device mode and a slot below THDM_SLOT_COUNT are looked at.
  if (!CheckDevMode(dm) || slot < 0 || slot >= THDM_SLOT_COUNT) return FALSE;
  const LONG folder = datMCFolder(file, dest, size);
  // A data file path with no folder cannot place a card, so the call answers FALSE.
  if (folder == 0) return FALSE;
  // The name as the record holds it: 80 bytes, not always terminated, and only the bytes that lie
  // inside the record's claimed size.
  CHAR name[THDM_SLOT_SIZE + 1] = {};
  if (!DevModeRead(dm, offsetof(THDEVMODE, dmSlotFiles) + static_cast<size_t>(slot) * THDM_SLOT_SIZE, name,
                   THDM_SLOT_SIZE))
    name[0] = 0;
  const size_t length = std::strlen(name);
  // An empty slot, or a name that is not a plain file name, is not an error: the call answers TRUE
  // with an empty path, which OpenCard reads as no card.
  if (length == 0 || !PlainCardName(name, length)) {
    dest[0] = 0;
    return TRUE;
  }
  // The whole card path and its terminator must fit, or the call fails instead of cutting the path
  // short.
  if (static_cast<LONG>(folder + length + std::strlen(CARD_EXTENSION)) >= size - 1) {
    dest[0] = 0;
    return FALSE;
  }
  CHAR folderPath[MAX_PATH];
  if (folder >= MAX_PATH) {
    dest[0] = 0;
    return FALSE;
  }
  // The folder is copied out of dest because datMCFindCard clears dest and writes into it while it
  // still reads the folder.
  std::memcpy(folderPath, dest, static_cast<size_t>(folder) + 1);
  if (!datMCFindCard(folderPath, name, dest, size)) {
    // Not there (yet): the path the card file would have.
    std::memcpy(dest, folderPath, static_cast<size_t>(folder));
    std::memcpy(dest + folder, name, length);
    // sizeof CARD_EXTENSION includes the terminator, so this copy also ends the path.
    std::memcpy(dest + folder + length, CARD_EXTENSION, sizeof CARD_EXTENSION);
  }
  return TRUE;
}

BOOL datMCFindCard(LPCSTR folder, LPCSTR name, LPSTR dest, LONG size) {
  if (dest == nullptr || size <= 0) return FALSE;
  dest[0] = 0;
  if (folder == nullptr || name == nullptr) return FALSE;
  const size_t folderLength = std::strlen(folder), nameLength = std::strlen(name);
  const size_t fileLength = nameLength + sizeof CARD_EXTENSION - 1;
  // The built path and its terminator must fit in dest, and the folder is bounded before the
  // MAX_PATH pattern is built from it; an empty name never matches.
  if (nameLength == 0 || folderLength + fileLength >= static_cast<size_t>(size) || folderLength + 6 > MAX_PATH)
    return FALSE;
  std::memcpy(dest, folder, folderLength);
  std::memcpy(dest + folderLength, name, nameLength);
  std::memcpy(dest + folderLength + nameLength, CARD_EXTENSION, sizeof CARD_EXTENSION);
  const DWORD attributes = GetFileAttributesA(dest);
  // A file at the exact path wins at once; a folder with that name does not count.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return TRUE;
  dest[0] = 0;
  // What the folder's listing gives has no file stamp of its own.
  NoteDatUnstamped();
  CHAR pattern[MAX_PATH];
  std::memcpy(pattern, folder, folderLength);
  std::memcpy(pattern + folderLength, "*" CARD_EXTENSION, sizeof "*" CARD_EXTENSION);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  // The name as written wins; else the first whose name differs in case.
  CHAR best[MAX_PATH] = {};
  BOOL exact = FALSE;
  do {
    // Only files whose name has exactly the length of the name plus the extension are candidates,
    // so "FUZZ2" plus the extension never matches "FUZZ".
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || std::strlen(found.cFileName) != fileLength)
      continue;
    if (mystrncmpi(found.cFileName + nameLength, CARD_EXTENSION, -1) != 0) continue;
    if (std::strncmp(found.cFileName, name, nameLength) == 0) {  // only the extension's case differs
      lstrcpynA(best, found.cFileName, MAX_PATH);
      exact = TRUE;
    } else if (best[0] == 0 && mystrncmpi(found.cFileName, name, static_cast<int>(nameLength)) == 0) {
      lstrcpynA(best, found.cFileName, MAX_PATH);
    }
  } while (!exact && FindNextFileA(find, &found));
  FindClose(find);
  if (best[0] == 0) return FALSE;
  std::memcpy(dest, folder, folderLength);
  // The found name replaces the given one, so the returned path has the case of the file on disk.
  std::memcpy(dest + folderLength, best, fileLength + 1);
  return TRUE;
}

LONG CountINIElements(LPCSTR file, LPCSTR prefix, LPCSTR key, BOOL check, LONG first) {
  if (file == nullptr || prefix == nullptr || key == nullptr) return 0;
  return CountSeries(FileSource(file), prefix, key, check, first);
}

BOOL GetNumberOfMCElements(const THDEVMODE* dm, LPCSTR file, LONG* formats, LONG* fonts, LONG* graphics) {
  LONG f = 0, n = 0, g = 0;
  // A null device mode gives 0 for all three counts; slots without a card file are skipped, and
  // the result is always TRUE.
  for (LONG slot = 0; dm != nullptr && slot < PRN_SLOTS; ++slot) {
    CHAR path[MAX_PATH];
    BOOL pathOk = FALSE;
    if (!OpenCard(dm, slot, file, path, MAX_PATH, &pathOk)) continue;
    // Formats are counted from FORMAT1 by the presence of Id; fonts and graphics are counted from
    // index 0, and only those with a nonzero Downloaded, which is what ReadCard stores.
    f += CountINIElements(path, "FORMAT", "Id", FALSE, 1);
    n += CountINIElements(path, "FONT", "Downloaded", TRUE, 0);
    g += CountINIElements(path, "GRAPHIC", "Downloaded", TRUE, 0);
  }
  if (formats != nullptr) *formats = f;
  if (fonts != nullptr) *fonts = n;
  if (graphics != nullptr) *graphics = g;
  return TRUE;
}

BOOL ReadCard(PrnData* prn, const THDEVMODE* dm, LPCSTR file, LONG slot, CardCursor* cursor, LONG* fontEntries) {
  LONG entries = 0;
  if (fontEntries != nullptr) *fontEntries = 0;
  // Filling a record needs a cursor; with no record, the call only counts font entries.
  if (prn != nullptr && cursor == nullptr) return FALSE;
  BOOL success = TRUE;
  // Without a record, each font counts as one entry, as it does in vector mode.
  const BOOL useVector = prn != nullptr ? datConstLong(prn, P_UseVector) != 0 : TRUE;
  CHAR path[MAX_PATH];
  BOOL pathOk = FALSE;
  // An empty slot counts as success; only a path that cannot be made returns FALSE.
  if (!OpenCard(dm, slot, file, path, MAX_PATH, &pathOk)) return pathOk;
  const DatSource src = FileSource(path);
  CHAR section[CARD_SECTION_SIZE];

  if (prn != nullptr) {
    ReadDATText("CARD", "Description", prn->resolution.cardDescriptions[slot], CARD_DESCRIPTION_SIZE, src);
    // Formats, from FORMAT1 on.
    for (LONG n = 1; n < SERIES_MAX; ++n) {
      BuildKey(section, "FORMAT", static_cast<int>(n));
      if (!Has(section, "Id", src)) break;
      // Running past formatCount stops the formats and marks failure, but the fonts and graphics
      // are still read.
      if (prn->formatTables == nullptr || cursor->format < 0 ||
          static_cast<DWORD>(cursor->format) >= prn->formatCount) {
        success = FALSE;
        break;
      }
      // cursor->format advances across calls, so a second card's formats follow the first card's.
      FormatTable* table = &prn->formatTables[cursor->format++];
      std::memset(table, 0, sizeof *table);
      table->kind = 0;
      table->id = static_cast<WORD>(ReadDATInt(section, "Id", CARD_FORMAT_DEFAULT_ID, src));
      ReadDATText(section, "Name", table->name, FORMAT_NAME_SIZE, src);
      CHAR codes[CARD_CODES_SIZE];
      ReadDATText(section, "Codes", codes, CARD_CODES_SIZE, src);
      FillFormatTable(table->bitmap, codes);
    }
  }

  // Fonts, from FONT0 on; those not downloaded are skipped.
  for (LONG n = 0; n < SERIES_MAX; ++n) {
    BuildKey(section, "FONT", static_cast<int>(n));
    if (!Has(section, "Downloaded", src)) break;
    if (ReadDATInt(section, "Downloaded", 0, src) == 0) continue;
    FontInfo scratch;
    FontInfo* font = &scratch;
    if (prn != nullptr) {
      // A font needs room both in the font list (below fontLimit) and in the proportional tables;
      // when either is full, the font loop ends.
      const BOOL fits = prn->resolution.fonts != nullptr && cursor->font >= 0 && cursor->font < cursor->fontLimit &&
                        prn->proportTables != nullptr && cursor->proport >= 0 &&
                        static_cast<DWORD>(cursor->proport) < prn->proportCount;
      if (!fits) {
        success = FALSE;
        break;
      }
      font = &prn->resolution.fonts[cursor->font];
      // A bad proportional table marks failure, but the font is still read and uses up its cursor
      // positions.
      if (!ReadProportTable("ProportTable", prn->proportTables[cursor->proport], section, src)) success = FALSE;
    }
    ReadCardFont(prn, section, src, slot, font);
    entries += useVector ? 1 : font->yExpansionCount;
    if (prn != nullptr) {
      // proportTable is stored 1-based: the table at cursor position 0 is recorded as 1.
      font->proportTable = static_cast<WORD>(cursor->proport + 1);
      // A font with zero height or width is kept, but the call then reports failure.
      if (font->height == 0 || font->width == 0) success = FALSE;
      ++cursor->font;
      ++cursor->proport;
    }
  }

  // Graphics, from GRAPHIC0 on.
  for (LONG n = 0; prn != nullptr && n < SERIES_MAX; ++n) {
    BuildKey(section, "GRAPHIC", static_cast<int>(n));
    if (!Has(section, "Downloaded", src)) break;
    if (ReadDATInt(section, "Downloaded", 0, src) == 0) continue;
    // Graphics are read only into a record, and counting mode skips them; each graphic takes one
    // cardEntries slot, up to graphicLimit.
    if (prn->resolution.cardEntries == nullptr || cursor->graphic < 0 || cursor->graphic >= cursor->graphicLimit) {
      success = FALSE;
      break;
    }
    CardGraphic* entry = &prn->resolution.cardEntries[cursor->graphic++];
    std::memset(entry, 0, sizeof *entry);
    entry->slot = static_cast<WORD>(slot);
    entry->downloadId = static_cast<WORD>(ReadDATInt(section, "DownloadID", 0, src));
    CHAR name[CARD_GRAPHIC_NAME_SIZE];
    ReadDATText(section, "Name", name, CARD_GRAPHIC_NAME_SIZE, src);
    const SIZE_T bytes = std::strlen(name) + 1;
    // Each name gets a block of its own, sized to the text and owned through nameOwner; a failed
    // allocation leaves the name null and marks failure, but the entry is kept.
    entry->nameOwner = GlobalAlloc(GPTR, bytes);
    if (entry->nameOwner == nullptr) {
      success = FALSE;
    } else {
      entry->name = static_cast<LPSTR>(GlobalLock(entry->nameOwner));
      std::memcpy(entry->name, name, bytes);
    }
    entry->width = static_cast<SHORT>(ReadDATInt(section, "Width", 1, src));
    entry->height = static_cast<SHORT>(ReadDATInt(section, "Height", 1, src));
  }
  // entries is reported even when the call fails part way, and it then counts only the fonts read
  // so far.
  if (fontEntries != nullptr) *fontEntries = entries;
  return success;
}
