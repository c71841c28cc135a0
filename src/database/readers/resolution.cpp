// Reading and releasing the resolution block.
#include "database/readers/resolution.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "database/readers/bcread.h"
#include "database/readers/blocks.h"
#include "database/readers/cards.h"
#include "database/readers/codepagerows.h"
#include "database/readers/escapes.h"
#include "database/readers/fonts.h"
#include "database/readers/params.h"

namespace {

// More fonts than a 16-bit index can name are never allocated.
#define FONT_CAPACITY_MAX 0xFFFF

// Clamps a count to zero or more, so a failed count such as -1 adds nothing to the font capacity.
LONG NonNegative(LONG v) { return v < 0 ? 0 : v; }

// The escape pool: each escape's text at its offset, byte 0 the empty string. Each text is read
// once, kept while the pool's size is summed, and copied within the room measured for it.
BOOL ReadEscapes(ResolutionData* res, DatSource src) {
  // Scratch room of one ESC_TEXT_SIZE slot per id up to ESC_LAST. Texts are packed at strlen + 1
  // bytes each, and that is at most ESC_TEXT_SIZE once the text is cut below.
  constexpr SIZE_T kKept = static_cast<SIZE_T>(ESC_LAST) * ESC_TEXT_SIZE;
  auto* texts = static_cast<CHAR*>(GlobalAlloc(GMEM_FIXED, kKept));
  if (texts == nullptr) return FALSE;
  DWORD starts[ESC_OFFSETS] = {};
  WORD sizes[ESC_OFFSETS] = {};
  // Starts at 1 for pool byte 0, the empty string that every escape without text points at.
  DWORD total = 1;
  DWORD kept = 0;
  for (LONG id = ESC_FIRST; id <= ESC_LAST; ++id) {
    // Each text is read at the end of the texts kept so far, so the scratch stays packed.
    CHAR* text = texts + kept;
    const DWORD r = ReadEscape(id, text, ESCAPES_SECTION, src);
    // Terminates the slot at its last byte whatever the read left there, so the strlen below stays
    // inside the slot.
    text[ESC_TEXT_SIZE - 1] = 0;
    // The pool room for this escape is the read length, capped at ESC_TEXT_SIZE, plus one for the
    // terminator. For example, r = 5 reserves 6 bytes and r = 0 reserves 1.
    sizes[id] = static_cast<WORD>(std::min<DWORD>(r, ESC_TEXT_SIZE) + 1);
    total += sizes[id];
    starts[id] = kept;
    // Advances by the stored length, not by r, because the scratch holds the cut text.
    kept += static_cast<DWORD>(std::strlen(text)) + 1;
  }
  // The pool is total bytes: 1 plus every reserved size. It is owned through escPoolOwner and
  // freed by CleanResolutionData.
  res->escPool = AllocRecords<CHAR>(&res->escPoolOwner, total);
  if (res->escPool == nullptr) {
    GlobalFree(texts);
    return FALSE;
  }
  res->escPool[0] = 0;
  DWORD offset = 1;
  for (LONG id = ESC_FIRST; id <= ESC_LAST; ++id) {
    const CHAR* text = texts + starts[id];
    // An empty escape gets offset 0, the shared empty string. Its reserved bytes are still skipped
    // below, so the offsets match the sizes summed into total.
    if (text[0] != 0) {
      res->escOffsets[id] = static_cast<WORD>(offset);
      // Copies at most sizes[id] - 1 characters plus a terminator, within the room measured for
      // this id.
      lstrcpynA(res->escPool + offset, text, sizes[id]);
    } else {
      res->escOffsets[id] = 0;
    }
    offset += sizes[id];
  }
  GlobalFree(texts);
  return TRUE;
}

// Adds a font (or a code page variant of one) to the block.
void AddFont(ResolutionData* res, const FontInfo& font, LONG entries, LONG capacity, BOOL loadTables, LONG* stored) {
  // Once capacity records are stored, further fonts are neither stored nor counted, and their
  // entries are not added to fontCount.
  if (*stored >= capacity) return;
  // Without loadTables only the count moves; res->fonts may then be null.
  if (loadTables) res->fonts[*stored] = font;
  ++*stored;
  // fontCount grows by the font's entry count, which can differ from the one record stored.
  res->fontCount += entries;
}

}  // namespace

DWORD ReadEscape(LONG id, LPSTR buffer, LPCSTR section, DatSource src) {
  // An id outside ESC_FIRST..ESC_LAST or a null buffer returns 0 with the buffer untouched.
  if (id < ESC_FIRST || id > ESC_LAST || buffer == nullptr) return 0;
  buffer[0] = 0;
  return ReadDATString(section, EscapeName(id), buffer, ESC_TEXT_SIZE, src);
}

BOOL CleanResolutionData(ResolutionData* res) {
  if (res == nullptr) return FALSE;
  FreeBlock(&res->escPoolOwner);
  res->escPool = nullptr;
  FreeBlock(&res->fontsOwner);
  res->fonts = nullptr;
  res->fontCount = 0;
  FreeBlock(&res->barFontsOwner);
  res->barFonts = nullptr;
  res->barFontCount = 0;
  // Each card's name is freed before the array that holds its owner. The null test lets the loop
  // run on a block whose card array was never allocated.
  for (LONG i = 0; res->cardEntries != nullptr && i < res->cardEntryCount; ++i) {
    FreeBlock(&res->cardEntries[i].nameOwner);
    res->cardEntries[i].name = nullptr;
  }
  FreeBlock(&res->cardEntriesOwner);
  res->cardEntries = nullptr;
  res->cardEntryCount = 0;
  FreeBlock(&res->barcodesOwner);
  res->barcodes = nullptr;
  res->barcodeCount = 0;
  return TRUE;
}

BOOL ReadResolutionData(PrnData* prn, LPCSTR section, const THDEVMODE* dm, LPCSTR file,
                        const ResolutionCounts* counts, BOOL loadTables) {
  if (prn == nullptr || section == nullptr || counts == nullptr) return FALSE;
  ResolutionData* res = &prn->resolution;
  // Becomes a model index when the compiled table has a model of the file's base name; otherwise
  // src stays the path and reads go to the file.
  const DatSource src = GetMemDAT(reinterpret_cast<DatSource>(file));
  const BOOL useVector = datConstLong(prn, P_UseVector) != 0;
  // Each later step runs only while ok holds. Any failure cleans the whole block at the end.
  BOOL ok = ReadEscapes(res, src);

  // Barcode types.
  CHAR barSection[BARCODES_KEY_SIZE] = {};
  if (ok) {
    ReadDATString(section, "Barcodes", barSection, BARCODES_KEY_SIZE, src);
    // A resolution with no Barcodes key fails the whole read.
    ok = barSection[0] != 0;
  }
  if (ok) {
    // The first call only counts, with null records. The second fills at most count records.
    const LONG count = ReadBarInfo(src, barSection, nullptr);
    if (count > 0) {
      res->barcodes = AllocRecords<BarcodeInfo>(&res->barcodesOwner, static_cast<SIZE_T>(count));
      if (res->barcodes == nullptr) {
        ok = FALSE;
      } else {
        const LONG read = ReadBarInfo(src, barSection, res->barcodes, count);
        // A barcode section that yields no records on the second pass fails the read.
        ok = read > 0;
        res->barcodeCount = std::min(read, count);
      }
    }
  }

  // Font capacity: printer fonts in every selected code page, card fonts and barcode fonts.
  LONG selected = 0;
  // Counts the code page rows the device mode selects; with no device mode, none are counted.
  for (LONG row = 0; dm != nullptr && row < PRN_CODEPAGES; ++row)
    if (datDevLong(dm, P_CPSel0 + row) != 0) ++selected;
  const LONG numFonts = datConstLong(prn, P_NumFonts);
  const LONG barFontsRead = counts->barFontsCounted ? counts->barFonts : ReadBarFonts(file, nullptr, nullptr, nullptr);
  if (barFontsRead < 0) ok = FALSE;  // the fonts file could not be read: no record short of its fonts
  const LONG barFonts = NonNegative(barFontsRead);
  // Computed in 64 bits before the cap. Code page fonts count once under their own name and once
  // per selected row. For example, barFonts 4 + NumFontsCP 10 × (2 selected + 1) + NoCP 5 + card
  // fonts 3 = 42.
  const int64_t wanted = int64_t{barFonts} + int64_t{NonNegative(datConstLong(prn, P_NumFontsCP))} * (selected + 1) +
                         NonNegative(datConstLong(prn, P_NumFontsNoCP)) + NonNegative(counts->cardFonts);
  const LONG capacity = static_cast<LONG>(std::min<int64_t>(wanted, FONT_CAPACITY_MAX));
  if (ok && loadTables && capacity > 0) {
    res->fonts = AllocRecords<FontInfo>(&res->fontsOwner, static_cast<SIZE_T>(capacity));
    if (res->fonts == nullptr) ok = FALSE;
    if (ok && barFonts > 0) {
      res->barFonts = AllocRecords<BarFontInfo>(&res->barFontsOwner, static_cast<SIZE_T>(barFonts));
      // A failed barcode font allocation does not fail the read; barFontCount stays 0.
      if (res->barFonts != nullptr) res->barFontCount = barFonts;
    }
  }

  // Printer fonts and their code page variants.
  LONG stored = 0;
  // Fonts are read one by one when tables are loaded, or when counting with no vector fonts.
  // Counting with vector fonts takes the capacity as the count instead.
  if (ok && (loadTables || !useVector)) {
    LONG defaultCharset = 0;
    if (dm != nullptr) {
      const LONG row = datDevLong(dm, P_CPDefault);
      // The default charset comes from the row the device mode names as default; a row out of
      // range leaves it 0.
      if (row >= 0 && row < PRN_CODEPAGES) defaultCharset = prn->codepages[row].charset;
    }
    for (LONG i = 0; ok && i < numFonts; ++i) {
      FontInfo font;
      // Zeroed so any field ReadFont leaves unset is 0 in the stored record.
      std::memset(&font, 0, sizeof font);
      LONG entries = 0;
      if (!ReadFont(i, useVector, &font, &entries, section, src)) {
        ok = FALSE;
        break;
      }
      const LONG cs = font.codepage;
      // A font goes in under its own name only when it has no code page or its code page is the
      // default charset. Other fonts appear only as variants.
      if (cs == FONT_NO_CODEPAGE || cs == defaultCharset) AddFont(res, font, entries, capacity, loadTables, &stored);
      if (cs == FONT_NO_CODEPAGE) continue;
      const LONG row = FindCodepageRow(prn->codepages, cs);
      // A variant is made only for a code page found in the printer's table whose row the device
      // mode selects.
      if (row < 0 || datDevLong(dm, P_CPSel0 + row) == 0) continue;
      FontInfo variant = font;
      CHAR name[FONT_NAME_SIZE + CP_NAME_SIZE + 4];
      // Builds "family (code page name)" and cuts it to FONT_VARIANT_CHARS characters, e.g.
      // "Arial" and "Latin" give "Arial (Latin)".
      lstrcpynA(name, font.family, FONT_NAME_SIZE);
      lstrcatA(name, " (");
      lstrcatA(name, prn->codepages[row].name);
      lstrcatA(name, ")");
      lstrcpynA(variant.family, name, FONT_VARIANT_CHARS + 1);
      AddFont(res, variant, entries, capacity, loadTables, &stored);
    }
  } else if (ok) {
    res->fontCount = capacity;
  }

  // Memory card graphics and the cards themselves.
  LONG graphicLimit = 0;
  // graphicLimit stays 0 without the array, so the cards store no graphics.
  if (ok && loadTables && counts->cardGraphics > 0) {
    res->cardEntries = AllocRecords<CardGraphic>(&res->cardEntriesOwner, static_cast<SIZE_T>(counts->cardGraphics));
    if (res->cardEntries == nullptr) ok = FALSE;
    else graphicLimit = counts->cardGraphics;
  }
  if (ok) {
    CardCursor cursor = {NonNegative(counts->dbFormats), NonNegative(counts->dbProport), stored, capacity, 0,
                         graphicLimit};
    for (LONG slot = 0; slot < PRN_SLOTS; ++slot) {
      LONG entries = 0;
      // With tables, ReadCard fills records through the cursor. When counting with no vector
      // fonts, only the entries are counted. When counting with vector fonts, the cards are
      // skipped.
      if (loadTables && dm != nullptr) ReadCard(prn, dm, file, slot, &cursor, &entries);
      else if (!useVector) ReadCard(nullptr, dm, file, slot, nullptr, &entries);
      else continue;
      res->fontCount += entries;
    }
    // ReadCard advanced the cursor, so its font field is the next free font record after the card
    // fonts.
    if (loadTables) stored = cursor.font;
    res->cardEntryCount = cursor.graphic;
  }

  // Barcode fonts after the other fonts.
  if (ok && loadTables && res->fonts != nullptr && stored + barFonts <= capacity) {
    const LONG read = ReadBarFonts(file, res->fonts + stored, res->barFonts, nullptr, barFonts);
    if (read < 0) {
      ok = FALSE;
    } else {
      stored += read;
      res->fontCount += read;
    }
  }

  // P_NumFonts is set to the records actually stored, so later reads see what the block holds
  // rather than the database's figure.
  if (ok) res->constants[P_NumFonts - CONST_FIRST] = stored;
  // On failure everything allocated is freed, so the caller never sees a partly filled block.
  if (!ok) CleanResolutionData(res);
  return ok;
}
