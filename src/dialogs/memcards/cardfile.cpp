// The card folder, card names, card keys, the message boxes and installing a card file whole.
#include "dialogs/memcards/cardfile.h"

#include <cstring>
#include <vector>

#include "database/readers/cards.h"
#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "database/store/text.h"
#include "dialogs/memcards/memcards.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Text of string `id` with its "%s" replaced by `file` and its "%u" by `number`.
std::string Message(UINT id, LPCSTR file, DWORD number) {
  std::string text = GetString(id);
  const size_t s = text.find("%s");
  if (s != std::string::npos) text.replace(s, 2, file != nullptr ? file : "");
  // The search for "%u" starts after the inserted file name, so a "%u" inside the name stays.
  // Example: "%s error %u" with file "a%u" becomes "a%u error %u", and the search starts at 3,
  // reaching only the real one. Only the first "%s" and the first "%u" after it are replaced.
  const size_t u = text.find("%u", s == std::string::npos ? 0 : s + (file != nullptr ? std::strlen(file) : 0));
  if (u != std::string::npos) {
    CHAR digits[32];
    // 32 characters hold any DWORD in decimal.
    SPRINTF(digits, "%u", number);
    text.replace(u, 2, digits);
  }
  return text;
}

// Lines of INI text: [start, end) without the line end; `next` where the following line starts.
struct LineSpan {
  size_t start, end, next;
};
// Lines are split at LF, and one CR before the LF is dropped from the line. Example: "a\r\nb"
// gives {0,1,3} and {3,4,4}. Empty text gives no lines, and a last line without an LF has next
// equal to the text size.
std::vector<LineSpan> Lines(const std::string& text) {
  std::vector<LineSpan> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    const size_t next = lf == std::string::npos ? text.size() : lf + 1;
    size_t end = lf == std::string::npos ? text.size() : lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back({start, end, next});
    start = next;
  }
  return lines;
}

// Only spaces and tabs are trimmed.
std::string Trimmed(const std::string& text, size_t start, size_t end) {
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start);
}

// The whole file, read once: STR_MC_HUGE beyond CARD_FILE_MAX_BYTES, STR_MC_NOT_CARD when it
// holds a zero byte (no text file does), STR_MC_READ_FAILED (with the last error) when it cannot
// be opened or read to its end.
UINT ReadCardText(LPCSTR path, std::string& text, DWORD* error) {
  *error = 0;
  text.clear();
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return STR_MC_READ_FAILED;
  }
  DWORD high = 0;
  // INVALID_FILE_SIZE can also be a real low size, so the last error is cleared first and only a
  // set error marks failure.
  SetLastError(NO_ERROR);
  const DWORD size = GetFileSize(file, &high);
  UINT problem = 0;
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    *error = GetLastError();
    problem = STR_MC_READ_FAILED;
  } else if (high != 0 || size > CARD_FILE_MAX_BYTES) {
    problem = STR_MC_HUGE;
  } else {
    text.resize(size);
    DWORD read = 0;
    // An empty file skips ReadFile. A short read counts as a failure, with ERROR_READ_FAULT when
    // the system left no error.
    if (size > 0 && (!ReadFile(file, text.data(), size, &read, nullptr) || read != size)) {
      *error = GetLastError() != NO_ERROR ? GetLastError() : ERROR_READ_FAULT;
      problem = STR_MC_READ_FAILED;
    } else if (text.find('\0') != std::string::npos) {
      problem = STR_MC_NOT_CARD;
    }
  }
  // Once the file is open, every outcome reaches this close.
  CloseHandle(file);
  return problem;
}

}  // namespace

LONG CardFolder(const DlgData* dialogData, LPSTR folder, LONG size) {
  if (folder == nullptr || size <= 0) return 0;
  // The folder is emptied first, so every failure below leaves an empty string.
  folder[0] = 0;
  if (dialogData == nullptr || dialogData->hPrinter == nullptr) return 0;
  HANDLE printer = dialogData->hPrinter;  // GetDATFileName takes a record whose first field is the handle
  return datMCFolder(GetDATFileName(&printer), folder, size);
}

UINT CardNameProblem(LPCSTR name) {
  // The plain-name checks come before the length, so a long bad name reports STR_MC_BAD_NAME.
  if (name == nullptr || name[0] == 0 || name[0] == ' ' || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0)
    return STR_MC_BAD_NAME;
  for (LPCSTR p = name; *p != 0; ++p) {
    if (IsSeparator(*p) || *p == ':' || static_cast<unsigned char>(*p) < 32) return STR_MC_BAD_NAME;
  }
  // The length is counted in bytes of the code page, not in characters.
  return std::strlen(name) > CARD_NAME_MAX ? STR_MC_LONG_NAME : 0;
}

// Example: "C:\cards\Big.Card.mmf" gives "Big.Card". A name without a period is kept whole, ".mmf"
// gives "", and a path ending in a separator gives "".
std::string CardNameOf(LPCSTR sourcePath) {
  std::string name = sourcePath != nullptr ? sourcePath : "";
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

bool CardNameInCodePage(LPCWSTR wide, LPSTR name, int size) {
  if (wide == nullptr || name == nullptr || size < 1) return false;
  name[0] = 0;
  BOOL usedDefault = FALSE;
  // With a UTF-8 code page, WideCharToMultiByte accepts neither WC_NO_BEST_FIT_CHARS nor a
  // used-default pointer. There, only a failed conversion rejects the name.
  const bool utf8 = GetACP() == CP_UTF8;
  const int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, name, size, nullptr,
                                    utf8 ? nullptr : &usedDefault);
  // Any failure, including a buffer too small for the name, leaves the name empty.
  if (n <= 0 || usedDefault) {
    name[0] = 0;
    return false;
  }
  return true;
}

bool CardIsDataFile(const DlgData* dialogData, LPCSTR path) {
  if (dialogData == nullptr || path == nullptr) return false;
  HANDLE printer = dialogData->hPrinter;
  LPCSTR dataFile = GetDATFileName(&printer);
  // The names are compared as text, so two different spellings of one file do not match. An empty
  // data-file name never matches.
  return dataFile != nullptr && dataFile[0] != 0 && lstrcmpiA(dataFile, path) == 0;
}

UINT CardClash(const DlgData* dialogData, LPCSTR name) {
  CHAR folder[CARD_PATH_SIZE];
  const LONG length = CardFolder(dialogData, folder, CARD_PATH_SIZE);
  if (length == 0 || name == nullptr) return 0;
  // The name is not checked here. The path is simply the folder, the name and ".MMF".
  const std::string path = std::string(folder) + name + ".MMF";
  return CardIsDataFile(dialogData, path.c_str()) ? STR_MC_DATA_FILE : 0;
}

BOOL CardPath(const DlgData* dialogData, LPCSTR name, LPSTR path, LONG size) {
  if (path == nullptr || size <= 0) return FALSE;
  path[0] = 0;
  if (CardNameProblem(name) != 0) return FALSE;
  CHAR folder[CARD_PATH_SIZE];
  const LONG length = CardFolder(dialogData, folder, CARD_PATH_SIZE);
  if (length == 0) return FALSE;
  // An existing card file found by datMCFindCard is used as it is named; otherwise the ".MMF" path
  // is built.
  if (!datMCFindCard(folder, name, path, size)) {
    // There must be room for the folder, the name, ".MMF" and the terminator. Example: with size
    // 260 and a 200-byte folder, a 55-byte name needs 259 and fits, while a 56-byte name is
    // refused.
    if (length + static_cast<LONG>(std::strlen(name)) + 4 >= size) return FALSE;
    SPRINTF(path, "%s%s.MMF", folder, name);
  }
  // The printer's own data file is never a card: it is not read, replaced or deleted as one.
  if (CardIsDataFile(dialogData, path)) {
    path[0] = 0;
    return FALSE;
  }
  return TRUE;
}

DWORD CardString(LPCSTR path, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  // A missing path and an empty or absent key both fall through to the default, which is cut to
  // size - 1 characters.
  const LONG n = path != nullptr && path[0] != 0 ? MyGetProfileString(section, key, out, static_cast<LONG>(size), path) : 0;
  if (n > 0) return static_cast<DWORD>(n);
  lstrcpynA(out, def != nullptr ? def : "", static_cast<int>(size));
  return static_cast<DWORD>(lstrlenA(out));
}

UINT CheckCardFile(LPCSTR path, DWORD* error) {
  std::string text;
  // The whole file is read only for its checks, and the text is dropped.
  return ReadCardText(path, text, error);
}

bool SetIniValue(std::string& text, const char* section, const char* key, const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) return false;
  const std::vector<LineSpan> lines = Lines(text);
  // The line end for new lines follows the first line: "\r\n" when that line ended in CR LF,
  // otherwise "\n", which is also used for empty text or text with no line break.
  const std::string eol = !lines.empty() && lines[0].next > lines[0].end + 1 ? "\r\n" : "\n";
  bool inSection = false, found = false;
  size_t insertAt = std::string::npos;  // after the section's last entry (or its header)
  for (const LineSpan& line : lines) {
    const std::string t = Trimmed(text, line.start, line.end);
    if (!t.empty() && t[0] == '[') {
      // Only the first section of that name is searched. Its end is the next header, and later
      // sections with the same name are not looked at.
      if (found) break;  // the section ended
      const size_t close = t.find(']');
      // The section name runs from "[" to the first "]", or to the end of the line when there is
      // none.
      const std::string name = Trimmed(t, 1, close == std::string::npos ? t.size() : close);
      inSection = mystrcmpi_(name.c_str(), section) == 0;
      if (inSection) {
        found = true;
        // The insertion point starts just after the header, so an empty section gets the new key
        // first.
        insertAt = line.next;
      }
      continue;
    }
    if (!inSection || t.empty() || t[0] == ';') continue;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    // The insertion point moves only past entries, so comments and blank lines at the end of the
    // section stay after a new key.
    insertAt = line.next;
    if (mystrcmpi_(Trimmed(t, 0, eq).c_str(), key) != 0) continue;
    // Keeps the key as the file spells it and whatever indents it.
    const size_t keyStart = text.find_first_not_of(" \t", line.start);
    const size_t equals = text.find('=', keyStart);
    // Everything after the line's first "=" up to the line end is replaced. The line end itself
    // stays.
    text.replace(equals + 1, line.end - equals - 1, value);
    return true;
  }
  const std::string entry = std::string(key) + "=" + value + eol;
  if (found) {
    // When the section's last entry is the final line and has no line end, one is added first so
    // the new key starts its own line.
    if (insertAt > text.size() || (insertAt == text.size() && !text.empty() && text.back() != '\n')) {
      text += eol;
      insertAt = text.size();
    }
    text.insert(insertAt, entry);
    return true;
  }
  if (!text.empty() && text.back() != '\n') text += eol;
  // A missing section is added at the end of the text with its header.
  text += "[" + std::string(section) + "]" + eol + entry;
  return true;
}

bool SameFile(LPCSTR a, LPCSTR b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  LPCSTR names[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    HANDLE file = CreateFileA(names[i], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Any file that cannot be opened or queried makes the answer false.
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileInformationByHandle(file, &info[i]);
    CloseHandle(file);
    if (!ok) return false;
  }
  // Identity comes from the volume serial number and the file index, so two spellings or two links
  // of one file compare equal.
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

UINT InstallCardFile(LPCSTR source, LPCSTR target, LPCSTR orgName, DWORD* error) {
  std::string text;
  const UINT problem = ReadCardText(source, text, error);
  if (problem != 0) return problem;
  // A card file describes a card: without [CARD] CardSize it is some other file.
  const auto hasCardSize = [&] {
    bool inCard = false;
    // A CardSize key in any section named CARD is enough; keys in other sections do not count.
    for (const LineSpan& line : Lines(text)) {
      const std::string t = Trimmed(text, line.start, line.end);
      if (!t.empty() && t[0] == '[') {
        const size_t close = t.find(']');
        inCard = mystrcmpi_(Trimmed(t, 1, close == std::string::npos ? t.size() : close).c_str(), "CARD") == 0;
      } else if (inCard && t.find('=') != std::string::npos &&
                 mystrcmpi_(Trimmed(t, 0, t.find('=')).c_str(), "CARDSIZE") == 0) {
        return true;
      }
    }
    return false;
  };
  if (!hasCardSize()) return STR_MC_NOT_CARD;
  // An original name holding a line break is refused as a bad name, and nothing is written.
  if (!SetIniValue(text, "CARD", "ORGNAME", orgName)) return STR_MC_BAD_NAME;
  if (!PlatformWriteFileWholeA(target, text.data(), static_cast<DWORD>(text.size()))) {
    *error = GetLastError();
    return STR_MC_WRITE_FAILED;
  }
  ClearIniBuffer();  // the reader may hold the card file as it was
  return 0;
}

void CardRefuse(HWND owner, UINT id, LPCSTR file, DWORD number) {
  // The message is built into its own string and the title copied into a local buffer before the
  // next GetString call is used.
  const std::string text = Message(id, file, number);
  CHAR title[GETSTRING_SIZE];
  lstrcpynA(title, GetString(STR_ERROR), GETSTRING_SIZE);
  MessageBoxA(owner, text.c_str(), title, MB_OK | MB_ICONSTOP);
}

void CardWarn(HWND owner, UINT id) {
  CHAR text[GETSTRING_SIZE];
  // The text is copied before GetString(STR_DRIVER) is called for the title.
  lstrcpynA(text, GetString(id), GETSTRING_SIZE);
  MessageBoxA(owner, text, GetString(STR_DRIVER), MB_OK | MB_ICONEXCLAMATION);
}

bool CardAsk(HWND owner, UINT id) {
  CHAR text[GETSTRING_SIZE];
  lstrcpynA(text, GetString(id), GETSTRING_SIZE);
  return MessageBoxA(owner, text, GetString(STR_DRIVER), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool StartWithBlock(HWND dialog, const DlgData* dialogData) {
  // A missing block or one with the wrong signature ends the dialog at once, and help is not set
  // up.
  if (dialogData == nullptr || dialogData->signature != DLGDATA_SIGNATURE) {
    EndDialog(dialog, IDCANCEL);
    return false;
  }
  HelpInitDialog(dialog, dialogData);
  return true;
}
