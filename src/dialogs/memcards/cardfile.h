// What the memory card dialogs share: the card folder and the card names in it, reading a card
// file's keys, the dialogs' message boxes, and installing a card file whole.
#pragma once

#include <string>

#include "platform/platform.h"
#include "records/dlgdata.h"

// Strings of the memory card dialogs.
#define STR_MC_NONE 166          // " <none>"
#define STR_MC_FILTER 167        // the file-open dialog's filter, parts joined with "|"
#define STR_MC_OVERWRITE 168
#define STR_DRIVER 169           // title of warnings and questions
#define STR_MC_SURE 170
#define STR_MC_ASSIGNED 171
#define STR_MC_NOT_AVAILABLE 172
#define STR_MC_YES 173
#define STR_MC_NO 174
#define STR_MC_DOTS 175
#define STR_MC_NO_PRODUCTION 182
#define STR_MC_TOO_BIG 183
#define STR_MC_TWO_PRODUCTION 184
#define STR_MC_TWO_EXPANDED 185
#define STR_MC_OVERLAY_EXPANDED 186
#define STR_ERROR 188            // title of refusals
#define STR_MC_BAD_NAME 740      // "%s": not a plain file name
#define STR_MC_LONG_NAME 741     // "%s": longer than 79 characters
#define STR_MC_NOT_CARD 742      // "%s": not a memory card file
#define STR_MC_HUGE 743          // "%s", "%u" KB
#define STR_MC_READ_FAILED 744   // "%s", error "%u"
#define STR_MC_WRITE_FAILED 745  // "%s", error "%u"
#define STR_MC_DELETE_FAILED 746 // "%s", error "%u"
#define STR_MC_NO_FOLDER 747     // the printer's data file names no folder
#define STR_MC_DATA_FILE 748     // "%s": the card's file would be the printer's data file
#define STR_MC_NAME_LETTERS 749  // the chosen file's name has letters the code page cannot keep

#define CARD_PATH_SIZE MAX_PATH

// The card folder: the printer's data file up to and including its last separator. Its length;
// 0 (and an empty folder) when the block names no printer or its data file has no folder.
LONG CardFolder(const DlgData* dialogData, LPSTR folder, LONG size);
// 0 when `name` can name a card file of the card folder; else the id of the message that says why
// not: empty, ".", "..", a separator, a drive colon, a control character or a leading blank
// (STR_MC_BAD_NAME), or more than CARD_NAME_MAX characters (STR_MC_LONG_NAME).
UINT CardNameProblem(LPCSTR name);
// The card's name in the path of the file it comes from: the part after the last "\" or "/", cut
// at its last period.
std::string CardNameOf(LPCSTR sourcePath);
// The card file of card `name`: the existing one, whatever the case of its extension, else the
// path it would have. 0 (and an empty path) when the name is not a plain name or there is no folder.
BOOL CardPath(const DlgData* dialogData, LPCSTR name, LPSTR path, LONG size);

// A key of a card file through the module's INI reader: its value, or `def` when the key is
// missing or empty. The value's length.
DWORD CardString(LPCSTR path, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size);

// 0 when the file can be read as a card file, else the id of the message that says why not:
// larger than CARD_FILE_MAX_BYTES (STR_MC_HUGE) or holding bytes no text file holds
// (STR_MC_NOT_CARD). *error receives the last error when the file cannot be read
// (STR_MC_READ_FAILED).
UINT CheckCardFile(LPCSTR path, DWORD* error);

// Installs `source` over `target` (both in the card folder's Windows form): reads the source
// whole, sets [CARD] ORGNAME to `orgName` and writes the result beside the target, renamed over
// it. The message id on failure (*error: the last error), 0 on success.
UINT InstallCardFile(LPCSTR source, LPCSTR target, LPCSTR orgName, DWORD* error);
// Sets `key` of `section` in INI text, keeping every other line and the text's line ends. False
// when the value holds a line break.
bool SetIniValue(std::string& text, const char* section, const char* key, const std::string& value);
// True when the two paths name one existing file (the same file system and file index).
bool SameFile(LPCSTR a, LPCSTR b);
// A card's CARDSIZE (bytes) in whole kilobytes; a negative size, which no card has, is 0.
inline DWORD CardKb(LONG bytes) { return bytes > 0 ? static_cast<DWORD>(bytes) / 1024 : 0; }
// A file name found wide, in the ANSI code page; false when a letter of it has no place there.
bool CardNameInCodePage(LPCWSTR wide, LPSTR name, int size);
// Whether `path` is the printer's data file (names compared without regard to case).
bool CardIsDataFile(const DlgData* dialogData, LPCSTR path);
// STR_MC_DATA_FILE when the card `name` would be kept in the printer's data file, else 0.
UINT CardClash(const DlgData* dialogData, LPCSTR name);

// WM_INITDIALOG of a dialog given the data block: ends the dialog with Cancel when the block is
// missing or lacks its signature (false), else hides Help when the printer has no help file.
bool StartWithBlock(HWND dialog, const DlgData* dialogData);

// Message boxes of the dialogs: a refusal (stop icon, title "Error") whose text may name a file
// and a number, a warning (exclamation, OK, title "Driver"), a question (Yes/No): true for Yes.
void CardRefuse(HWND owner, UINT id, LPCSTR file = nullptr, DWORD number = 0);
void CardWarn(HWND owner, UINT id);
bool CardAsk(HWND owner, UINT id);
