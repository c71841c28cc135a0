// Barcode symbologies and barcode fonts.
#include "database/readers/bcread.h"

#include <cstring>

#include "database/readers/papers.h"
#include "database/store/ini.h"
#include "database/store/text.h"

namespace {

// Reads a resolution's barcode symbologies and the user's barcode fonts out of DAT sections.
// ReadBarcode parses one comma-separated "Barcode" + i value field by field with the GetNextBuffer
// readers, which share one position cursor, and ReadBarInfo bounds the count and loops it over
// BarcodeNum. ReadBarFonts walks the BARFONT sections of the companion barcode fonts file, turning
// each section into up to three forms: a placeholder font for the font list, the per-kind record
// and the dialogs' form. It wraps that walk in the INI reader's failure counter, so a read that
// ran short of memory comes back as -1 rather than as a short list.
constexpr LONG kBarcodeValueSize = 499;  // "Barcode" + i: at most 498 characters
constexpr LONG kBarcodeNameField = 64;   // a name field before it is cut to the record

// A fixed-pitch font record standing for barcode font n in the printer's font list.
void FillPlaceholderFont(FontInfo* font, LONG n, LPCSTR section, DatSource src) {
  *font = FontInfo{};
  // The font's index and spare both carry n, the barcode font's place in the BARFONT series; the
  // slot marks it as being on no card.
  font->index = static_cast<WORD>(n);
  font->slot = FONT_NO_SLOT;
  font->spare = static_cast<WORD>(n);
  ReadDATText(section, "Name", font->family, sizeof font->family, src);
  lstrcpynA(font->origFaceName, BARFONT_FONT_FACE, sizeof font->origFaceName);
  font->width = font->minWidth = BARFONT_FONT_WIDTH;
  font->height = font->minHeight = BARFONT_FONT_HEIGHT;
  // Every expansion entry is first set to the end marker, so each list below holds just the single
  // 1x entry, which yExpansionCount 1 matches.
  std::memset(font->xExpansions, EXPANSION_END, sizeof font->xExpansions);
  std::memset(font->yExpansions, EXPANSION_END, sizeof font->yExpansions);
  font->xExpansions[0] = 1;
  font->yExpansions[0] = 1;
  font->fontFamily = BARFONT_FONT_FAMILY;
  font->yExpansionCount = 1;
}

void ReadBarFontKeys(BarFontInfo* record, LPCSTR section, DatSource src) {
  auto word = [&](LPCSTR key) { return static_cast<WORD>(ReadDATInt(section, key, 0, src)); };
  auto dword = [&](LPCSTR key) { return static_cast<DWORD>(ReadDATInt(section, key, 0, src)); };
  // Each kind reads only the keys of its own part of the record; a key the section lacks reads as
  // 0.
  switch (record->kind) {
    case BARKIND_PDF417: {
      BarFontPdf417& p = record->pdf417;
      p.height = word("Height");
      p.width = word("Width");
      p.security = word("Security");
      p.columns = word("Columns");
      p.rows = word("Rows");
      p.flags = dword("Flags");
      break;
    }
    case BARKIND_MAXICODE:
      record->maxicode.mode = word("Mode");
      record->maxicode.flags = dword("Flags");
      break;
    case BARKIND_DATAMATRIX: {
      BarFontDataMatrix& d = record->datamatrix;
      d.width = word("Width");
      d.height = word("Height");
      d.columns = word("Columns");
      d.rows = word("Rows");
      d.formatId = word("FormatID");
      d.ecc = word("ECC");
      d.border = word("Border");
      d.mirror = word("Mirror");
      d.inverse = word("Inverse");
      d.quietZone = word("QuietZone");
      d.flags = dword("Flags");
      break;
    }
    // Every kind other than the three two-dimensional ones fills the linear part.
    default: {
      BarFontLinear& l = record->linear;
      l.height = static_cast<LONG>(dword("Height"));
      l.ratio = static_cast<LONG>(dword("Ratio"));
      l.expansion = word("Expansion");
      l.flags = dword("Flags");
      break;
    }
  }
}

// The dialogs' form: every kind's part at a position of its own, the others zero.
BarFontDialog ToDialogForm(const BarFontInfo& record) {
  // Zero-filled first, so only the part that matches the kind carries values.
  BarFontDialog form{};
  form.kind = record.kind;
  form.id = record.id;
  switch (record.kind) {
    case BARKIND_PDF417: form.pdf417 = record.pdf417; break;
    case BARKIND_MAXICODE: form.maxicode = record.maxicode; break;
    case BARKIND_DATAMATRIX: form.datamatrix = record.datamatrix; break;
    default: form.linear = record.linear; break;
  }
  return form;
}

}  // namespace

// Only three type ids map to kinds of their own: type 24 gives BARKIND_DATAMATRIX, while type 3
// falls through to BARKIND_LINEAR.
LONG BarcodeKind(LONG type) {
  switch (type) {
    case BARTYPE_PDF417: return BARKIND_PDF417;
    case BARTYPE_DATAMATRIX: return BARKIND_DATAMATRIX;
    case BARTYPE_MAXICODE: return BARKIND_MAXICODE;
    default: return BARKIND_LINEAR;
  }
}

BOOL ReadBarcode(LONG index, BarcodeInfo* record, LPCSTR section, DatSource src) {
  if (record == nullptr) return FALSE;
  CHAR key[16];
  BuildKey(key, "Barcode", index);
  CHAR value[kBarcodeValueSize + 1];
  value[0] = '\0';
  // A missing key clears the value, so the field readers below start on an empty string and not on
  // whatever the buffer held.
  if (ReadDATString(section, key, value, kBarcodeValueSize, src) == 0) value[0] = '\0';

  *record = BarcodeInfo{};
  LONG pos = 0;
  // Each GetNextBuffer call advances pos, so the fields must be read in exactly this order: type,
  // number, name, the kind's parameters, then the options mask.
  const LONG type = GetNextBufferLong(value, &pos);
  record->type = static_cast<WORD>(type);
  record->number = static_cast<WORD>(GetNextBufferShort(value, &pos));
  CHAR name[kBarcodeNameField];
  GetNextBufferString(value, name, &pos, sizeof name);
  // The name is read into a 64-byte field first and then cut to the size of the record's own name.
  lstrcpynA(record->name, name, sizeof record->name);
  record->kind = BarcodeKind(record->type);
  if (record->kind == BARKIND_LINEAR) {
    BarcodeLinear& l = record->linear;
    l.p1 = static_cast<WORD>(GetNextBufferShort(value, &pos));
    l.p2 = GetNextBufferLong(value, &pos);
    l.p3 = GetNextBufferLong(value, &pos);
    l.p4 = GetNextBufferLong(value, &pos);
    l.p5 = GetNextBufferLong(value, &pos);
    l.p6 = static_cast<WORD>(GetNextBufferShort(value, &pos));
    l.p7 = static_cast<WORD>(GetNextBufferShort(value, &pos));
  } else {
    // A non-linear kind takes one LONG for each entry of params, as many as the array holds.
    for (LONG& p : record->params) p = GetNextBufferLong(value, &pos);
  }
  CHAR mask[kBarcodeNameField];
  // The last field is a text of binary digits, which BinToInt turns into the options bit mask.
  record->options = BinToInt(GetNextBufferString(value, mask, &pos, sizeof mask));
  return TRUE;
}

LONG ReadBarInfo(DatSource src, LPCSTR section, BarcodeInfo* records, LONG capacity) {
  LONG count = ReadDATInt(section, "BarcodeNum", 0, src);
  // The count is clamped before records are looked at: BarcodeNum -3 gives 0, and a count above
  // SERIES_MAX gives SERIES_MAX.
  if (count < 1) return 0;
  if (count > SERIES_MAX) count = SERIES_MAX;
  // Without records the clamped count is returned as it is, without being cut to capacity.
  if (records == nullptr) return count;
  if (capacity >= 0 && count > capacity) count = capacity;
  for (LONG i = 0; i < count; ++i) {
    if (!ReadBarcode(i, &records[i], section, src)) return 0;
  }
  return count;
}

namespace {

LONG ReadBarFontsOf(LPCSTR dataFile, FontInfo* fonts, BarFontInfo* barFonts, BarFontDialog* dialog, LONG capacity) {
  CHAR name[INI_FILENAME_SIZE];
  // Picks the barcode fonts file beside the data file from the BAR and BA0 extensions; when none
  // is chosen there are no fonts.
  if (!ChooseCompanionFile(name, sizeof name, dataFile, BARFONTS_EXTENSION, BARFONTS_DEFAULT_EXTENSION, "BARFONT0",
                           "ID", "NULL", "ID")) {
    return 0;
  }
  const auto src = reinterpret_cast<DatSource>(name);
  // A capacity of -1, or of SERIES_MAX or more, reads up to SERIES_MAX fonts; a capacity of 5
  // stops after five.
  const LONG limit = capacity >= 0 && capacity < SERIES_MAX ? capacity : SERIES_MAX;
  CHAR section[16];
  LONG n = 0;
  for (; n < limit; ++n) {
    BuildKey(section, "BARFONT", n);
    // The series ends at the first BARFONT section without ID, so a gap in the numbering hides
    // every later section.
    if (ReadDATString(section, "ID", nullptr, 0, src) == 0) break;
    if (fonts != nullptr) FillPlaceholderFont(&fonts[n], n, section, src);
    // When only the placeholder fonts are wanted, the kind keys are not parsed at all.
    if (barFonts == nullptr && dialog == nullptr) continue;
    BarFontInfo record{};
    record.kind = ReadDATInt(section, "Kind", -1, src);
    // A Kind outside BARKIND_LINEAR..BARKIND_DATAMATRIX is read as linear.
    if (record.kind < BARKIND_LINEAR || record.kind > BARKIND_DATAMATRIX) record.kind = BARKIND_LINEAR;
    record.id = static_cast<WORD>(ReadDATInt(section, "ID", 0, src));
    ReadBarFontKeys(&record, section, src);
    if (barFonts != nullptr) barFonts[n] = record;
    if (dialog != nullptr) dialog[n] = ToDialogForm(record);
  }
  return n;
}

}  // namespace

LONG ReadBarFonts(LPCSTR dataFile, FontInfo* fonts, BarFontInfo* barFonts, BarFontDialog* dialog, LONG capacity) {
  // Takes a snapshot of the reader's failure counter; any failure added during the walk turns the
  // result into -1.
  const DWORD failures = IniReadFailures();
  const LONG n = ReadBarFontsOf(dataFile, fonts, barFonts, dialog, capacity);
  // A file the reader could not hold reads as missing keys: neither "no fonts" nor the fonts
  // before it is an answer, and a dialog must not write that back over the file.
  return IniReadFailures() == failures ? n : -1;
}
