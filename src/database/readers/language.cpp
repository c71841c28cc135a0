// The user-interface language file and the language offset.
#include "database/readers/language.h"

#include <cstring>

#include "database/readers/cards.h"
#include "database/store/datstore.h"
#include "database/store/datfile.h"
#include "database/store/ini.h"
#include "database/store/text.h"

const LangAbr NumToAbr[LANG_TABLE_ROWS] = {
    {0x0409, "ENG"}, {0x0424, "SLO"}, {0x041A, "CRO"}, {0x0407, "GER"}, {0x0406, "DAN"}, {0x040C, "FRA"},
    {0x040A, "ESP"}, {0x0410, "ITA"}, {0x040B, "FIN"}, {0x0413, "DUT"}, {0x0416, "POR"}, {0x0405, "CHE"},
    {0x0415, "POL"}, {0x040E, "HUN"}, {0x0419, "RUS"}, {0x0408, "GRE"}, {0x041F, "TUR"}, {0x041D, "SWE"},
};

namespace {

#define LANG_PRIMARY_MASK 0x03FF
#define LANG_SUBLANG_ONE 0x0400

LONG OffsetOf(LONG language) { return language * LANG_OFFSET_STEP - LANG_OFFSET_STEP; }

// Language numbers past the table's last row, with the language id of each.
constexpr struct {
  WORD langId;
  LONG number;
} kBeyondTable[] = {{0x041B, 20}, {0x0427, 21}};

// The language file's path beside `dataFile` (see datLangFile); 0 when size is below 100.
BOOL LangFileBeside(LPCSTR dataFile, LPSTR dest, LONG size) {
  if (dest == nullptr || size <= 0) return FALSE;
  dest[0] = 0;
  if (size < LANG_PATH_MIN) return FALSE;
  const LONG folder = datMCFolder(dataFile != nullptr ? dataFile : "", dest, size - 10);
  lstrcpynA(dest + folder, LANG_FILE_NAME, size - folder);
  return TRUE;
}

// The language file's path for `printer`, or for a record holding `hPrinter` when it is null.
// None when the spooler does not name the printer's data file (last error ERROR_FILE_NOT_FOUND):
// the bare file name would be the current folder's. None either when that path is the printer's
// data file (ERROR_ACCESS_DENIED): a printer database may carry the language file's name, and it
// is never read or written as one.
BOOL LangPath(void* printer, HANDLE hPrinter, LPSTR dest, LONG size) {
  HANDLE record[1] = {hPrinter};
  void* source = printer != nullptr ? printer : static_cast<void*>(record);
  CHAR dataFile[MAX_PATH];
  lstrcpynA(dataFile, GetDATFileName(source), MAX_PATH);
  if (dataFile[0] == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!LangFileBeside(dataFile, dest, size)) return FALSE;
  if (lstrcmpiA(dataFile, dest) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

LONG GetCurrentLanguage(void) {
  const WORD lang = GetUserDefaultLangID();
  const auto matches = [lang](WORD id) {
    return id == lang ||
           ((id & LANG_PRIMARY_MASK) == (lang & LANG_PRIMARY_MASK) && (id & ~LANG_PRIMARY_MASK) == LANG_SUBLANG_ONE);
  };
  for (LONG i = 0; i < LANG_TABLE_ROWS; ++i)
    if (matches(NumToAbr[i].langId)) return i + 1;
  // The sets beyond the table's rows are a choice, never the system's language: a language the
  // host chose for this thread (a page's) may name them, as the language file may.
  if (PlatformThreadLangID() != 0)
    for (const auto& [id, number] : kBeyondTable)
      if (matches(id)) return number;
  return 0;
}

LONG LanguageOffset(void) {
  if (PlatformThreadLangID() == 0) return iDrvLanguageOffset;
  const LONG language = GetCurrentLanguage();
  return OffsetOf(language < 1 ? 1 : language);
}

BOOL datLangFile(void* printer, LPSTR dest, LONG size) {
  return LangFileBeside(printer != nullptr ? GetDATFileName(printer) : "", dest, size);
}

namespace {

LONG LanguageFileNumber(LPCSTR path) {
  WCHAR wide[LANG_PATH_WIDE];
  CopyStr2Unicode(wide, path, LANG_PATH_WIDE);
  LONG language = 0;
  BYTE b[LANG_FILE_SIZE] = {};
  DWORD read = 0, bytes = 0;
  if (ReadDatFileStart(wide, b, LANG_FILE_SIZE, &read, &bytes) && bytes >= LANG_FILE_SIZE && read == LANG_FILE_SIZE) {
    language = static_cast<SHORT>(static_cast<WORD>(b[2] | (b[3] << 8)));
  }
  // A number beyond the last language names no set: as if none were stored.
  return language >= 1 && language <= LANG_NUMBER_MAX ? language : 0;
}

}  // namespace

namespace {

// The language the host set for this thread (a browser page's): it wins over the language file
// for what the thread shows, and leaves the offset of the other threads alone; 0 when none is set.
LONG ThreadLanguage() {
  if (PlatformThreadLangID() == 0) return 0;
  const LONG language = GetCurrentLanguage();
  return language < 1 ? 1 : language;
}

}  // namespace

LONG datUseLanguage(LONG fileNumber) {
  if (const LONG own = ThreadLanguage()) return own;
  LONG language = fileNumber;
  if (language < 1 || language > LANG_NUMBER_MAX) language = GetCurrentLanguage();
  if (language < 1) language = 1;
  // Stored only when it changes: threads that answer queries at once do not take turns at it.
  const LONG offset = OffsetOf(language);
  if (iDrvLanguageOffset.load(std::memory_order_relaxed) != offset) iDrvLanguageOffset = offset;
  return language;
}

LONG datLanguageFileNumber(LPCSTR dataFile) {
  CHAR path[MAX_PATH];
  LangFileBeside(dataFile, path, MAX_PATH);
  if (dataFile != nullptr && lstrcmpiA(dataFile, path) == 0) return 0;  // the data file is no language file
  return LanguageFileNumber(path);
}

LONG datReadLanguage(void* printer, HANDLE hPrinter) {
  if (const LONG own = ThreadLanguage()) return own;
  iDrvLanguageOffset = 0;
  CHAR path[MAX_PATH];
  SetLastError(ERROR_SUCCESS);
  if (!LangPath(printer, hPrinter, path, MAX_PATH)) {
    const DWORD why = GetLastError();
    return why == ERROR_ACCESS_DENIED || why == ERROR_FILE_NOT_FOUND ? datUseLanguage(0) : 1;
  }
  return datUseLanguage(LanguageFileNumber(path));
}

LONG datWriteLanguage(void* printer, HANDLE hPrinter, LONG language) {
  CHAR path[MAX_PATH];
  if (!LangPath(printer, hPrinter, path, MAX_PATH)) return 0;
  const WORD number = static_cast<WORD>(language);
  const BYTE data[LANG_FILE_SIZE] = {LANG_FILE_MARK, 0, static_cast<BYTE>(number & 0xFF),
                                     static_cast<BYTE>(number >> 8)};
  // Written beside the old file and renamed over it: a failed write keeps the old language.
  return PlatformWriteFileWholeA(path, data, LANG_FILE_SIZE) ? 1 : 0;
}

LONG setParamLanguage(const THDEVMODE* dm) {
  if (!CheckDevMode(dm)) return 0;
  const size_t end = DevModeEnd(dm);
  SHORT version = 0;
  if (end < THDM_END_VERSION || !DevModeRead(dm, end - THDM_END_VERSION, &version, sizeof version)) return 0;
  const LONG major = version / 100;
  const LONG minor = version % 100;
  if (minor < LANG_DM_MINOR_MIN || ThreadLanguage() != 0) return major;
  SHORT language = 0;
  if (!DevModeRead(dm, offsetof(THDEVMODE, dmLanguage), &language, sizeof language) || language < 1) return major;
  iDrvLanguageOffset = OffsetOf(language);
  return iDrvLanguageOffset;
}
