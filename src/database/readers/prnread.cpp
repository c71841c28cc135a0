// The two stages of reading the printer data record, the small readers they call, and the
// release.
#include "database/readers/prnread.h"

#include <algorithm>
#include <cstring>

#include "database/readers/bcread.h"
#include "database/readers/blocks.h"
#include "database/readers/cards.h"
#include "database/readers/codepagerows.h"
#include "database/readers/fonts.h"
#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/readers/resolution.h"
#include "database/store/ini.h"
#include "database/store/text.h"

namespace {

#define SLOT_VALUE_SIZE 199      // [MemoryCards] MCSlotN: at most 198 characters
#define FORMAT_TEXT_SIZE 300     // [FormatTables] FormatTableN: at most 299 characters
#define FORMAT_TEXT_CODES 256    // characters converted
#define KEY_SIZE 40
#define INSTALL_SLOT_OVERRIDE 101
#define INSTALL_BIDIR 102
#define INSTALL_SLOT_TYPE_LIMIT 17

// A count read from the database: negative counts as 0; no series has more than SERIES_MAX
// distinct keys.
LONG SeriesCount(LONG count) { return std::clamp<LONG>(count, 0, SERIES_MAX); }

LONG ResolutionCount(DatSource src) { return std::clamp<LONG>(ReadDATInt("Printer", "Resolutions", 1, src), 0, 1); }

void FreePictures(PictureList* list) {
  FreeBlock(&list->owner);
  list->items = nullptr;
  list->count = 0;
}

// Frees the blocks the second stage builds.
void FreeTables(PrnData* prn) {
  FreeBlock(&prn->proportOwner);
  prn->proportTables = nullptr;
  FreeBlock(&prn->ansiToOemOwner);
  prn->ansiToOem = nullptr;
  FreeBlock(&prn->formatOwner);
  prn->formatTables = nullptr;
  FreePictures(&prn->datePictures);
  FreePictures(&prn->timePictures);
  CleanResolutionData(&prn->resolution);
}

BOOL ReadCharMaps(PrnData* prn, DatSource src, BOOL loadTables) {
  prn->ansiToOemCount = SeriesCount(ReadDATInt("AnsiToOem", "AnsiToOemNum", 0, src));
  if (!loadTables || prn->ansiToOemCount == 0) return TRUE;
  prn->ansiToOem = AllocRecords<CharMap>(&prn->ansiToOemOwner, static_cast<SIZE_T>(prn->ansiToOemCount));
  if (prn->ansiToOem == nullptr) return FALSE;
  for (LONG i = 0; i < prn->ansiToOemCount; ++i) {
    CharMap* map = &prn->ansiToOem[i];
    map->index = static_cast<WORD>(i);
    for (int c = 0; c < 256; ++c) map->map[c] = static_cast<BYTE>(c);
    map->map[256] = 0;
    CHAR key[KEY_SIZE];
    BuildKey(key, "AnsiToOem", static_cast<int>(i));
    // The file back end keeps two characters fewer than its buffer: read alike on both, so that
    // a full map of 256 codes keeps its last one (and character 255 is not sent as a NUL).
    ReadDATTextFull("AnsiToOem", key, reinterpret_cast<LPSTR>(map->map), CHARMAP_SIZE, src);
    for (int c = 0; c < 32; ++c) map->map[c] = static_cast<BYTE>(c);
  }
  return TRUE;
}

BOOL ReadProportTables(PrnData* prn, DatSource src, LONG cardFonts, LONG* dbTables, BOOL loadTables) {
  const LONG num = SeriesCount(ReadDATInt("ProportTables", "ProportTableNum", 0, src));
  *dbTables = num;
  prn->proportCount = static_cast<DWORD>(num + cardFonts);
  prn->proportRes = static_cast<DWORD>(ReadDATInt("ProportTables", "ProportTableRes", 0, src));
  if (!loadTables || prn->proportCount == 0) return TRUE;
  prn->proportTables = AllocRecords<ProportTable>(&prn->proportOwner, prn->proportCount);
  if (prn->proportTables == nullptr) return FALSE;
  for (LONG i = 1; i <= num; ++i) {
    CHAR key[KEY_SIZE];
    BuildKey(key, "ProportTable", static_cast<int>(i));
    if (!ReadProportTable(key, prn->proportTables[i - 1], "ProportTables", src)) return FALSE;
  }
  return TRUE;
}

// A "0"/"1" string into a character set bitmap: position c of the text is the bit of code c, the
// first of every eight in the most significant bit; codes past the end of the text (or past 256)
// are not allowed, except line feed and carriage return, which always are.
void FormatBitmap(BYTE* bitmap, LPCSTR text) {
  std::memset(bitmap, 0, CHARSET_BITMAP_SIZE);
  for (size_t c = 0; c < FORMAT_TEXT_CODES && text[c] != 0; ++c) {
    if (text[c] == '1') CharsetAllow(bitmap, static_cast<unsigned>(c));
  }
  CharsetAllow(bitmap, CHARSET_LF);
  CharsetAllow(bitmap, CHARSET_CR);
}

BOOL ReadFormatTables(PrnData* prn, DatSource src, LONG cardFormats, LONG* dbTables, BOOL loadTables) {
  const LONG num = SeriesCount(ReadDATInt("FormatTables", "FormatTablesNum", 0, src));
  *dbTables = num;
  prn->formatCount = static_cast<DWORD>(num + cardFormats);
  if (!loadTables || prn->formatCount == 0) return TRUE;
  prn->formatTables = AllocRecords<FormatTable>(&prn->formatOwner, prn->formatCount);
  if (prn->formatTables == nullptr) return FALSE;
  for (LONG i = 0; i < num; ++i) {
    FormatTable* table = &prn->formatTables[i];
    table->kind = 0;
    table->id = static_cast<WORD>(FORMAT_ID_BASE + i);
    CHAR key[KEY_SIZE];
    BuildKey(key, "Name", static_cast<int>(i));
    ReadDATText("FormatTables", key, table->name, FORMAT_NAME_SIZE, src);
    CHAR text[FORMAT_TEXT_SIZE] = {};
    BuildKey(key, "FormatTable", static_cast<int>(i));
    ReadDATText("FormatTables", key, text, FORMAT_TEXT_SIZE, src);
    FormatBitmap(table->bitmap, text);
  }
  return TRUE;
}

void ApplyInstallDefines(PrnData* prn) {
  const LONG d = MyAtoL(GetInstallDefine(INSTALL_SLOT_OVERRIDE));
  ResolutionData* res = &prn->resolution;
  if (d >= 0) {
    for (LONG s = 0; s < PRN_SLOTS; ++s) {
      // The default is in kilobytes, as the database gives it; the slot holds bytes.
      res->defaults[P_MCSlotSize1 + s - DEV_FIRST] = static_cast<LONG>(prn->slots[s].size / 1024);
      prn->slots[s].size = 0;
    }
    if (d < INSTALL_SLOT_TYPE_LIMIT) {
      prn->slots[0].type = d;
      for (LONG r = 0; r < prn->resolutionCount; ++r) {
        res->defaults[P_MCSlotType1 - DEV_FIRST] = d;
        res->defaults[P_MCSlotSize1 - DEV_FIRST] = 0;
      }
    }
  }
  if (MyAtoL(GetInstallDefine(INSTALL_BIDIR)) == 0) res->constants[P_BiDir - CONST_FIRST] = 0;
}

}  // namespace

BOOL ReadResConstData(ResolutionData* res, LPCSTR resKey, DatSource src, DWORD flags) {
  (void)resKey;
  (void)flags;
  if (res == nullptr) return FALSE;
  for (size_t i = 0; QuorNames[i].id != PARAM_END_ID; ++i) {
    const LONG id = QuorNames[i].id;
    if (id >= QUOR_FIRST && id <= QUOR_LAST) res->limits[id - QUOR_FIRST] = ReadDATInt("QuorInfo", QuorNames[i].name, 0, src);
  }
  for (LONG id = STR_FIRST; id <= STR_LAST; ++id)
    ReadDATText("ConstParams", StringName(id), res->strings[id - STR_FIRST], STR_SIZE, src);
  for (size_t i = 0; ParamNames[i].id != PARAM_END_ID; ++i) {
    const LONG id = ParamNames[i].id;
    if (id >= CONST_FIRST && id <= CONST_LAST)
      res->constants[id - CONST_FIRST] = ReadDATInt("ConstParams", ParamNames[i].name, 0, src);
    else if (id >= DEV_FIRST && id <= DEV_LAST)
      res->defaults[id - DEV_FIRST] = ReadDATInt("Defaults", ParamNames[i].name, 0, src);
  }
  return TRUE;
}

BOOL ReadPictures(PictureList* list, LPCSTR section, DatSource src) {
  if (list == nullptr) return FALSE;
  FreePictures(list);
  const LONG count = static_cast<SHORT>(ReadDATInt(section, "NumPictures", 0, src));
  if (count <= 0) return TRUE;
  list->items = AllocRecords<PictureText>(&list->owner, static_cast<SIZE_T>(count));
  if (list->items == nullptr) return FALSE;
  list->count = count;
  for (LONG i = 0; i < count; ++i) {
    CHAR key[KEY_SIZE];
    BuildKey(key, "Picture", static_cast<int>(i));
    ReadDATText(section, key, list->items[i], PICTURE_SIZE, src);
  }
  return TRUE;
}

BOOL ReadSlot(LONG index, SlotInfo* slot, LPCSTR section, DatSource src) {
  if (slot == nullptr || index < 0 || index >= PRN_SLOTS) return FALSE;
  std::memset(slot, 0, sizeof *slot);
  CHAR key[KEY_SIZE];
  BuildKey(key, "MCSlot", static_cast<int>(index + 1));
  CHAR value[SLOT_VALUE_SIZE];
  ReadDATText(section, key, value, SLOT_VALUE_SIZE, src);
  LONG pos = 0;
  GetNextBufferString(value, slot->name, &pos, SLOT_NAME_SIZE);
  slot->size = static_cast<DWORD>(GetNextBufferLong(value, &pos)) * 1024u;
  slot->type = static_cast<SHORT>(GetNextBufferShort(value, &pos));
  slot->value = static_cast<SHORT>(GetNextBufferShort(value, &pos));
  GetNextBufferString(value, slot->text1, &pos, SLOT_NAME_SIZE);
  GetNextBufferString(value, slot->text2, &pos, SLOT_NAME_SIZE);
  return TRUE;
}

BOOL datReadPrnData(PrnData* prn, LPCSTR file, const THDEVMODE* dm, DWORD flags, LONG useVector, LONG substLines,
                    LONG numZeros, LONG spoolMode) {
  (void)dm;
  if (prn == nullptr) return FALSE;
  // A record that still holds blocks is released before it is zeroed: nothing is lost.
  if (prn->state == PRN_STATE_VALID) datDestroyPrnData(prn);
  std::memset(prn, 0, sizeof *prn);
  prn->state = PRN_STATE_EMPTY;
  const DatSource src = GetMemDAT(reinterpret_cast<DatSource>(file));

  prn->version = ReadDATInt("Version", "Version", 0, src);
  ReadDATText("Printer", "Name", prn->name, PRN_NAME_SIZE, src);
  BOOL ok = prn->version >= PRN_MIN_VERSION;
  if (ok) {
    ReadCodepage(prn->codepages, src);
    prn->resolutionCount = ResolutionCount(src);
    for (LONG i = 0; i < prn->resolutionCount; ++i) {
      CHAR key[KEY_SIZE];
      BuildKey(key, "Resolution", static_cast<int>(i));
      ResolutionData* res = &prn->resolution;
      ReadResConstData(res, key, src, flags);
      if (useVector >= 0) res->constants[P_UseVector - CONST_FIRST] = useVector;
      if (substLines >= 0) res->constants[P_SubstLines - CONST_FIRST] = substLines;
      if (numZeros >= 1 && res->constants[P_NumZeros - CONST_FIRST] >= 1)
        res->constants[P_NumZeros - CONST_FIRST] = numZeros;
      if (spoolMode >= 0) res->constants[P_SpoolMode - CONST_FIRST] = spoolMode;
    }
  }
  for (LONG s = 0; s < PRN_SLOTS; ++s) ReadSlot(s, &prn->slots[s], "MemoryCards", src);
  ApplyInstallDefines(prn);
  if (ok) {
    ReadPapers(&prn->forms, file);
    if (FormValid(&prn->forms)) {
      prn->state = PRN_STATE_VALID;
    } else {
      // The papers could not be held (no memory): the record is not complete, and is released as a
      // failing stage releases it, rather than answering with no papers.
      datDestroyPrnData(prn);
      ok = FALSE;
    }
  }
  ClearIniBuffer();
  return ok;
}

BOOL datCompletePrnData(PrnData* prn, LPCSTR file, const THDEVMODE* dm, BOOL loadTables) {
  if (prn == nullptr) return FALSE;
  prn->state = PRN_STATE_EMPTY;
  // Tables of an earlier second stage are dropped, not leaked.
  FreeTables(prn);
  const DatSource src = GetMemDAT(reinterpret_cast<DatSource>(file));
  ResolutionCounts counts = {};
  GetNumberOfMCElements(dm, file, &counts.cardFormats, &counts.cardFonts, &counts.cardGraphics);
  // The barcode fonts are counted here, next to the card files, rather than between the
  // database's escapes and its fonts: the INI reader searches one file at a time, and reading
  // the companion in the middle would switch away from the database and back.
  counts.barFonts = ReadBarFonts(file, nullptr, nullptr, nullptr);
  counts.barFontsCounted = TRUE;

  BOOL ok = ReadCharMaps(prn, src, loadTables) &&
            ReadProportTables(prn, src, counts.cardFonts, &counts.dbProport, loadTables) &&
            ReadFormatTables(prn, src, counts.cardFormats, &counts.dbFormats, loadTables) &&
            ReadPictures(&prn->datePictures, "DatePictures", src) && ReadPictures(&prn->timePictures, "TimePictures", src);
  if (ok) {
    prn->resolutionCount = ResolutionCount(src);
    for (LONG i = 0; ok && i < prn->resolutionCount; ++i) {
      CHAR key[KEY_SIZE];
      BuildKey(key, "Resolution", static_cast<int>(i));
      ok = ReadResolutionData(prn, key, dm, file, &counts, loadTables);
    }
  }
  if (ok) {
    prn->state = PRN_STATE_VALID;
    ClearIniBuffer();
  } else {
    datDestroyPrnData(prn);
  }
  return ok;
}

namespace {

// Gives *owner a block of its own with the same bytes, and moves *records to the same place in
// it. False when out of memory: *owner and *records are then null.
template <typename T>
bool OwnBlock(HGLOBAL* owner, T** records) {
  const HGLOBAL shared = *owner;
  *owner = nullptr;
  T* const at = *records;
  *records = nullptr;
  if (shared == nullptr) return true;
  const SIZE_T size = GlobalSize(shared);
  const auto* base = static_cast<const BYTE*>(GlobalLock(shared));
  const HGLOBAL copy = GlobalAlloc(GMEM_FIXED, size);
  if (copy == nullptr || base == nullptr) {
    if (copy != nullptr) GlobalFree(copy);
    return false;
  }
  auto* bytes = static_cast<BYTE*>(GlobalLock(copy));
  std::memcpy(bytes, base, size);
  *owner = copy;
  if (at != nullptr) *records = reinterpret_cast<T*>(bytes + (reinterpret_cast<const BYTE*>(at) - base));
  return true;
}

}  // namespace

BOOL datCopyPrnData(PrnData* to, const PrnData* from) {
  if (to == nullptr || from == nullptr) return FALSE;
  std::memcpy(to, from, sizeof *to);
  to->extra = nullptr;
  ResolutionData& res = to->resolution;
  // Every block is taken over first, so that a failure part way releases only copies.
  bool ok = OwnBlock(&to->proportOwner, &to->proportTables);
  ok = OwnBlock(&to->ansiToOemOwner, &to->ansiToOem) && ok;
  ok = OwnBlock(&to->formatOwner, &to->formatTables) && ok;
  ok = OwnBlock(&to->datePictures.owner, &to->datePictures.items) && ok;
  ok = OwnBlock(&to->timePictures.owner, &to->timePictures.items) && ok;
  ok = OwnBlock(&to->forms.kindsOwner, &to->forms.kinds) && ok;
  ok = OwnBlock(&to->forms.papersOwner, &to->forms.papers) && ok;
  ok = OwnBlock(&res.escPoolOwner, &res.escPool) && ok;
  ok = OwnBlock(&res.fontsOwner, &res.fonts) && ok;
  ok = OwnBlock(&res.barFontsOwner, &res.barFonts) && ok;
  ok = OwnBlock(&res.barcodesOwner, &res.barcodes) && ok;
  const bool entries = OwnBlock(&res.cardEntriesOwner, &res.cardEntries);
  if (!entries) res.cardEntryCount = 0;
  for (LONG i = 0; res.cardEntries != nullptr && i < res.cardEntryCount; ++i) {
    ok = OwnBlock(&res.cardEntries[i].nameOwner, &res.cardEntries[i].name) && ok;
  }
  if (ok && entries) return TRUE;
  datDestroyPrnData(to);
  return FALSE;
}

BOOL datDestroyPrnData(PrnData* prn) {
  if (prn == nullptr) return FALSE;
  FreeTables(prn);
  FormDestroy(&prn->forms);
  prn->state = PRN_STATE_EMPTY;
  ClearIniBuffer();
  return TRUE;
}
