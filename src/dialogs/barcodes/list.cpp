// The barcode fonts dialog: the list of the printer's barcode fonts, New, Change and Delete, and the
// barcode fonts file written whole on OK.
#include <cstring>

#include "database/readers/bcread.h"
#include "database/readers/papers.h"
#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "database/store/text.h"
#include "dialogs/barcodes/barcodes.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/namedlist.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"

namespace {

// Both ReadBarInfo calls in BcFillData use this one section, so the call that counts and the call
// that fills read the same list of types.
constexpr LPCSTR kBarcodeSection = "Barcodes";
// ValidBlock compares a block's signature field with this value, so a pointer to anything other
// than a dialog data block is refused before it is used.
constexpr LONG kSignature = DLGDATA_SIGNATURE;

// LPTR gives fixed, zero-filled memory, so a new font entry starts with every field 0; the result
// is null when the allocation fails.
template <typename T>
T* AllocZeroed(LONG count) {
  return static_cast<T*>(LocalAlloc(LPTR, sizeof(T) * static_cast<SIZE_T>(count)));
}

// The pointer is taken by reference and set to null, so freeing the same block twice, or freeing
// one that was never allocated, does nothing; the release functions rely on this.
template <typename T>
void Free(T*& block) {
  if (block != nullptr) LocalFree(block);
  block = nullptr;
}

// The name as the file keeps it: a line end would start a line (a section) of its own. Other
// characters, tabs among them, are read back as they are.
void CleanName(LPSTR name) {
  // The name is changed in place up to its terminator: for example "A\r\nB" becomes "A  B", which
  // keeps the name on one line of the file.
  for (; *name != '\0'; ++name)
    if (*name == '\r' || *name == '\n') *name = ' ';
}

// A refusal that names a file: string `textId` formatted with it, title "Error", stop icon.
void FileErrorBox(HWND owner, UINT textId, LPCSTR file) {
  // The format is loaded from the module's strings, and `file` is the argument for its %s.
  CHAR format[GETSTRING_SIZE];
  UILOADSTRING(hModule, textId, format, sizeof format);
  CHAR text[BC_DESCRIPTION_SIZE];
  wsprintfA(text, format, file);
  CHAR title[GETSTRING_SIZE];
  UILOADSTRING(hModule, STR_ERROR_TITLE, title, sizeof title);
  MessageBoxA(owner, text, title, MB_OK | MB_ICONSTOP);
}

bool ValidBlock(const DlgData* data) { return data != nullptr && data->signature == kSignature; }

// This is the printer's data file name, taken from the printer handle in the dialog data block;
// both callers copy it into a local buffer at once.
LPCSTR DataFile(const BcState* state) { return GetDATFileName(&state->dialogData->hPrinter); }

// This writes one font into the section the caller has just opened: Name, Kind and ID always, then
// the keys of its kind, then Flags.
void WriteFont(IniText& file, const FontInfo& info, const BarFontDialog& f) {
  // WORD fields are widened without a sign, so 65535 is written as 65535; ID and Expansion are
  // first cut to a SHORT, so a 16-bit value such as 0xFFFF is written as -1.
  auto word = [&](LPCSTR key, WORD value) { file.Long(key, static_cast<LONG>(value)); };
  CHAR name[FONT_NAME_SIZE];
  // This is a bounded local copy, so CleanName changes only what is written and leaves the family
  // name in fontInfo as it is.
  lstrcpynA(name, info.family, sizeof name);
  CleanName(name);
  file.Value("Name", name);
  file.Long("Kind", f.kind);
  file.Long("ID", static_cast<SHORT>(f.id));
  switch (f.kind) {
    case BARKIND_LINEAR:
      file.Long("Height", f.linear.height);
      file.Long("Expansion", static_cast<SHORT>(f.linear.expansion));
      file.Long("Ratio", f.linear.ratio);
      break;
    case BARKIND_PDF417:
      word("Height", f.pdf417.height);
      word("Width", f.pdf417.width);
      word("Security", f.pdf417.security);
      word("Columns", f.pdf417.columns);
      word("Rows", f.pdf417.rows);
      break;
    case BARKIND_MAXICODE:
      word("Mode", f.maxicode.mode);
      break;
    case BARKIND_DATAMATRIX: {
      const BarFontDataMatrix& d = f.datamatrix;
      word("Height", d.height);
      word("Width", d.width);
      word("Columns", d.columns);
      word("Rows", d.rows);
      word("FormatID", d.formatId);
      word("ECC", d.ecc);
      word("Border", d.border);
      word("Mirror", d.mirror);
      word("Inverse", d.inverse);
      word("QuietZone", d.quietZone);
      break;
    }
    default:
      return;  // an unknown kind keeps only its name and id
  }
  // Flags are written only for the four known kinds, because the default case returns before this
  // line; they come from the member that matches the kind.
  file.Long("Flags", static_cast<LONG>(BcFontFlags(&f, f.kind)));
}

}  // namespace

// The state lives on this stack frame for the whole modal dialog, and its address reaches the
// dialog procedure through lParam; a currentFont of -1 means no font is selected.
INT_PTR BarcodeDlg(HINSTANCE instance, HWND parent, DlgData* dialogData) {
  BcState state{};
  state.dialogData = dialogData;
  state.instance = instance;
  state.currentFont = -1;
  const INT_PTR result = DIALOGBOXPARAM(instance, IDD_BARCODES, parent, BarcodeDlgFn, reinterpret_cast<LPARAM>(&state));
  BcReleaseData(nullptr, &state);  // the dialog released them; anything left after a failed start goes here
  return result;
}

// Blocks from an earlier fill are released first, so a refill does not leak memory. The function
// returns TRUE with empty lists when the printer has no barcode types, or when the file holds no
// fonts.
BOOL BcFillData(HWND dialog, BcState* state) {
  if (state == nullptr || !ValidBlock(state->dialogData)) return FALSE;
  BcReleaseData(dialog, state);
  CHAR dataFile[INI_FILENAME_SIZE];
  lstrcpynA(dataFile, DataFile(state), sizeof dataFile);
  // No name (the spooler could not be asked): no list to show, and none to save over the file.
  if (dataFile[0] == '\0') return FALSE;
  const DatSource src = GetMemDAT(reinterpret_cast<DatSource>(dataFile));

  // The first call passes no buffer, and its result sizes the allocation; a negative result is
  // taken as failure.
  const LONG types = ReadBarInfo(src, kBarcodeSection, nullptr);
  if (types < 0) return FALSE;
  if (types == 0) return TRUE;  // a printer without barcode types has no barcode fonts
  state->types = AllocZeroed<BarcodeInfo>(types);
  if (state->types == nullptr) return FALSE;
  state->typeCount = ReadBarInfo(src, kBarcodeSection, state->types, types);
  // If the second read returns a different count, everything is released, so a half-filled list of
  // types is never kept.
  if (state->typeCount != types) {
    BcReleaseData(dialog, state);
    return FALSE;
  }

  // Fonts are counted and then read the same way, but these reads take the file name rather than
  // src.
  const LONG fonts = ReadBarFonts(dataFile, nullptr, nullptr, nullptr);
  if (fonts < 0) {
    BcReleaseData(dialog, state);
    return FALSE;
  }
  if (fonts > 0) {
    state->fonts = AllocZeroed<BarFontDialog>(fonts);
    state->fontInfo = AllocZeroed<FontInfo>(fonts);
    if (state->fonts == nullptr || state->fontInfo == nullptr) {
      BcReleaseData(dialog, state);
      return FALSE;
    }
    // The file may have changed between the two reads: never more than the blocks hold.
    state->fontCount = ReadBarFonts(dataFile, state->fontInfo, nullptr, state->fonts, fonts);
    if (state->fontCount < 0) {
      BcReleaseData(dialog, state);
      return FALSE;
    }
    // If the file lost all its fonts between the two reads, the blocks are freed, so null blocks
    // and a count of 0 go together, just as when no fonts are found.
    if (state->fontCount == 0) BcReleaseFonts(dialog, state);
  }
  ClearIniBuffer();
  return TRUE;
}

// The count and the selection are reset together with the blocks, so later loops over fontCount
// and uses of currentFont never reach freed memory.
void BcReleaseFonts(HWND, BcState* state) {
  if (state == nullptr) return;
  Free(state->fonts);
  Free(state->fontInfo);
  state->fontCount = 0;
  state->currentFont = -1;
}

// Fonts are released first, then types; because Free sets each pointer to null, calling this again
// has no further effect.
void BcReleaseData(HWND dialog, BcState* state) {
  if (state == nullptr) return;
  BcReleaseFonts(dialog, state);
  Free(state->types);
  state->typeCount = 0;
}

// The list box position that LB_ADDSTRING returns need not equal i, so each row's item data stores
// its index into fonts, and lookups go through that item data.
void BcFillListBox(HWND dialog, BcState* state) {
  SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_RESETCONTENT, 0, 0);
  CHAR name[BC_DESCRIPTION_SIZE];
  for (LONG i = 0; i < state->fontCount; ++i) {
    GetBcfDescription(name, sizeof name, state, i, FALSE);
    const LRESULT at = SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_SETITEMDATA, static_cast<WPARAM>(at), i);
  }
}

// An index of -1 means the index is read from the list box's current selection through its item
// data.
void BcMakeSelection(HWND dialog, BcState* state, LONG index) {
  if (index < 0) {
    const LRESULT at = SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_GETCURSEL, 0, 0);
    index = at < 0 ? -1 : static_cast<LONG>(SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_GETITEMDATA, at, 0));
  }
  // The index is capped to the list's range: with 3 fonts, an index of 5 becomes 2, and with 0
  // fonts any index becomes -1.
  if (index > state->fontCount - 1) index = state->fontCount - 1;
  if (index < 0) index = -1;
  state->currentFont = index;
  if (index >= 0) {
    const LRESULT count = SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_GETCOUNT, 0, 0);
    // A linear search is needed because list positions and array indices may differ.
    for (LRESULT at = 0; at < count; ++at) {
      if (SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_GETITEMDATA, at, 0) == index) {
        SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_SETCURSEL, at, 0);
        break;
      }
    }
  }
  CHAR text[BC_DESCRIPTION_SIZE];
  // With an index of -1 the description comes back empty, which clears the description text.
  GetBcfDescription(text, sizeof text, state, index, TRUE);
  SetDlgItemTextA(dialog, IDC_BC_DESCRIPTION, text);
  EnableWindow(GetDlgItem(dialog, IDC_BC_CHANGE), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_BC_DELETE), TRUE);
}

// The buffer is always returned, and it stays empty when the index is outside 0..fontCount-1.
// Without details it holds only the family name; with details it holds STR_BC_DESCRIPTION
// formatted with the name and the barcode type name, followed by the text for the font's kind.
LPSTR GetBcfDescription(LPSTR buffer, int size, const BcState* state, LONG index, BOOL withDetails) {
  if (buffer == nullptr || size < 1) return buffer;
  buffer[0] = '\0';
  if (state == nullptr || state->fonts == nullptr || state->fontInfo == nullptr || index < 0 ||
      index >= state->fontCount) {
    return buffer;
  }
  CHAR name[FONT_NAME_SIZE];
  lstrcpynA(name, state->fontInfo[index].family, sizeof name);
  if (!withDetails) {
    lstrcpynA(buffer, name, size);
    return buffer;
  }
  const BarFontDialog& f = state->fonts[index];
  CHAR typeName[GETSTRING_SIZE];
  GetBarcodeName(state->instance, typeName, sizeof typeName, f.id);
  CHAR format[GETSTRING_SIZE];
  CHAR text[BC_DESCRIPTION_SIZE * 2];
  UILOADSTRING(state->instance, STR_BC_DESCRIPTION, format, sizeof format);
  const int head = wsprintfA(text, format, name, typeName);
  CHAR detail[BC_DESCRIPTION_SIZE];
  detail[0] = '\0';
  switch (f.kind) {
    case BARKIND_LINEAR:
      UILOADSTRING(state->instance, STR_BC_LINEAR, format, sizeof format);
      // The height from CalcHeight is divided by 10 as an integer, so 157 is shown as 15.
      wsprintfA(detail, format, static_cast<LONG>(CalcHeight(state, &f) / 10), static_cast<int>(f.linear.expansion));
      break;
    case BARKIND_PDF417:
      UILOADSTRING(state->instance, STR_BC_PDF417, format, sizeof format);
      wsprintfA(detail, format, static_cast<LONG>(f.pdf417.height), static_cast<LONG>(f.pdf417.width));
      break;
    case BARKIND_MAXICODE:
      UILOADSTRING(state->instance, STR_BC_MAXICODE, format, sizeof format);
      wsprintfA(detail, format, static_cast<LONG>(f.maxicode.mode));
      break;
    case BARKIND_DATAMATRIX:
      UILOADSTRING(state->instance, STR_BC_DATAMATRIX, format, sizeof format);
      wsprintfA(detail, format, static_cast<LONG>(f.datamatrix.ecc));
      break;
    default:
      break;
  }
  // The detail text is appended at head, the length that wsprintfA returned, and is bounded by the
  // room left in text; the result is then cut to the caller's size.
  lstrcpynA(text + head, detail, static_cast<int>(sizeof text) - head);
  lstrcpynA(buffer, text, size);
  return buffer;
}

// New and Change open the define dialog, and state->command tells it which of the two it is.
// Delete works at once and returns IDOK, so the caller refills the list. An unknown command, no
// selection, or a kind outside linear to DataMatrix returns IDCANCEL.
INT_PTR BarCodeChange(HINSTANCE instance, HWND dialog, BcState* state, LONG command) {
  switch (command) {
    case BC_CMD_NEW:
      break;
    case BC_CMD_CHANGE: {
      const LONG current = state->currentFont;
      if (current < 0 || current >= state->fontCount || state->fonts == nullptr) return IDCANCEL;
      const LONG kind = state->fonts[current].kind;
      if (kind < BARKIND_LINEAR || kind > BARKIND_DATAMATRIX) {
        OopsBox(dialog);
        return IDCANCEL;
      }
      break;
    }
    case BC_CMD_DELETE:
      if (state->currentFont < 0) return IDCANCEL;
      BcDeleteFont(dialog, state, state->currentFont);
      return IDOK;
    default:
      return IDCANCEL;
  }
  state->command = command;
  // The define dialog's end code is returned, and the caller refills the list only for IDOK.
  return DIALOGBOXPARAM(instance, IDD_BARCODE_DEFINE, dialog, BarcodeChgDlgFn, reinterpret_cast<LPARAM>(state));
}

// Later entries move down one place in both arrays and the blocks keep their size. For example,
// with 4 fonts and index 1, behind is 2, entries 2 and 3 move to 1 and 2, and the count becomes 3.
BOOL BcDeleteFont(HWND dialog, BcState* state, LONG index) {
  if (state == nullptr || state->fonts == nullptr || state->fontInfo == nullptr || index < 0 ||
      index >= state->fontCount) {
    return FALSE;
  }
  // When the last font is deleted, the blocks are freed, so an empty list has null blocks just as
  // after a fill that found no fonts.
  if (state->fontCount == 1) {
    const LONG current = state->currentFont;
    BcReleaseFonts(dialog, state);
    state->currentFont = current;  // capped when the selection is made again
    return TRUE;
  }
  const auto behind = static_cast<size_t>(state->fontCount - index - 1);
  std::memmove(&state->fonts[index], &state->fonts[index + 1], behind * sizeof(BarFontDialog));
  std::memmove(&state->fontInfo[index], &state->fontInfo[index + 1], behind * sizeof(FontInfo));
  --state->fontCount;
  return TRUE;
}

// The list grows by one zero-filled entry at the end, and its index is the old count; at
// BC_FONTS_MAX the result is -1. BcReallocData also clears currentFont.
LONG BcAddFont(HWND dialog, BcState* state) {
  if (state == nullptr || state->fontCount >= BC_FONTS_MAX) return -1;
  if (!BcReallocData(dialog, state, state->fontCount + 1)) return -1;
  return state->fontCount - 1;
}

// New zero-filled blocks of `count` entries are allocated and the first min(old, count) entries
// are copied into them. For example, 3 fonts resized to 5 keeps all 3 and adds 2 zeroed entries,
// while resizing to 2 keeps the first 2. If allocation fails, the old blocks stay as they were and
// FALSE is returned.
BOOL BcReallocData(HWND dialog, BcState* state, LONG count) {
  if (state == nullptr || count < 0) return FALSE;
  if (count == 0) {
    BcReleaseFonts(dialog, state);
    return TRUE;
  }
  auto* fonts = AllocZeroed<BarFontDialog>(count);
  auto* fontInfo = AllocZeroed<FontInfo>(count);
  if (fonts == nullptr || fontInfo == nullptr) {
    Free(fonts);
    Free(fontInfo);
    return FALSE;
  }
  const LONG kept = state->fontCount < count ? state->fontCount : count;
  if (kept > 0 && state->fonts != nullptr && state->fontInfo != nullptr) {
    std::memcpy(fonts, state->fonts, sizeof(BarFontDialog) * static_cast<size_t>(kept));
    std::memcpy(fontInfo, state->fontInfo, sizeof(FontInfo) * static_cast<size_t>(kept));
  }
  Free(state->fonts);
  Free(state->fontInfo);
  state->fonts = fonts;
  state->fontInfo = fontInfo;
  state->fontCount = count;
  // The selection is cleared because the old index may now be past the new count.
  state->currentFont = -1;
  return TRUE;
}

// Each kind keeps its flags in its own member; any other kind gives 0.
DWORD BcFontFlags(const BarFontDialog* font, LONG kind) {
  switch (kind) {
    case BARKIND_LINEAR: return font->linear.flags;
    case BARKIND_PDF417: return font->pdf417.flags;
    case BARKIND_MAXICODE: return font->maxicode.flags;
    case BARKIND_DATAMATRIX: return font->datamatrix.flags;
    default: return 0;
  }
}

// The search returns the first type whose id matches, or null when there are no types or none
// matches.
const BarcodeInfo* BcGetInfo(const BcState* state, LONG id) {
  if (state == nullptr || state->types == nullptr) return nullptr;
  for (LONG i = 0; i < state->typeCount; ++i)
    if (state->types[i].type == id) return &state->types[i];
  return nullptr;
}

// ownIndex is the entry being edited and is skipped, so a font may keep its own name; an index
// that is not in the list compares the name against every font. Only the first failure is
// reported: empty, then code page, then duplicate.
BOOL BcTestFontName(HWND dialog, BcState* state, LONG ownIndex) {
  CHAR name[BC_NAME_READ];
  if (GetDlgItemName(dialog, IDC_BCD_NAME, name, sizeof name) == 0) {
    NameErrorBox(dialog, STR_BC_ENTER_NAME);
    return FALSE;
  }
  if (!NameFitsCodePage(dialog, IDC_BCD_NAME)) return FALSE;
  for (LONG i = 0; state->fontInfo != nullptr && i < state->fontCount; ++i) {
    if (i != ownIndex && NamesEqual(state->fontInfo[i].family, name)) {
      NameErrorBox(dialog, STR_BC_NAME_USED);
      return FALSE;
    }
  }
  return TRUE;
}

// The whole file is rebuilt from memory: the NULL section, then one BARFONT<i> section per font in
// list order, saved under the data file's name with BARFONTS_EXTENSION.
BOOL BcSaveData(HWND dialog, BcState* state) {
  if (state == nullptr || !ValidBlock(state->dialogData)) return FALSE;
  CHAR dataFile[INI_FILENAME_SIZE];
  lstrcpynA(dataFile, DataFile(state), sizeof dataFile);
  CHAR path[INI_FILENAME_SIZE];
  if (!MakeSaveName(path, sizeof path, dataFile, BARFONTS_EXTENSION)) {
    FileErrorBox(dialog, STR_BC_NO_FILE_NAME, dataFile);
    return FALSE;
  }
  // [NULL] marks the file as present: without it an empty list would read the default fonts.
  IniText file;
  file.Section("NULL");
  file.Long("ID", 1);
  if (state->fonts != nullptr && state->fontInfo != nullptr) {
    CHAR section[16];
    for (LONG i = 0; i < state->fontCount; ++i) {
      // Sections are numbered from 0 by position, so after a delete the later fonts are saved
      // under new numbers.
      BuildKey(section, "BARFONT", i);
      file.Section(section);
      WriteFont(file, state->fontInfo[i], state->fonts[i]);
    }
  }
  if (!file.Save(path)) {
    // GetLastError is read right after the failed Save, before any other call can change it.
    ReportSaveFailure(dialog, path, GetLastError());
    return FALSE;
  }
  return TRUE;
}

INT_PTR CALLBACK BarcodeDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = static_cast<BcState*>(ParseLParam(dialog, message, lParam));
  const DlgData* data = state != nullptr ? state->dialogData : nullptr;
  // Help messages are handled first, and only when the state holds a valid block.
  if (ValidBlock(data) && HelpMessage(dialog, message, wParam, lParam, data, IDD_BARCODES, IDD_BARCODES)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // Any failure ends the dialog with IDCANCEL, and BarcodeDlg then releases whatever was
      // allocated.
      if (state == nullptr || !ValidBlock(data) || !BcFillData(dialog, state)) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      HelpInitDialog(dialog, data);
      BcFillListBox(dialog, state);
      // The first row is selected so that BcMakeSelection(-1) can read it; with an empty list
      // LB_GETCURSEL fails and nothing is selected.
      SendDlgItemMessageA(dialog, IDC_BC_LIST, LB_SETCURSEL, 0, 0);
      BcMakeSelection(dialog, state, -1);
      return TRUE;
    case WM_COMMAND: {
      if (state == nullptr) return FALSE;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDC_BC_LIST:
          if (code == LBN_SELCHANGE) {
            BcMakeSelection(dialog, state, -1);
          } else if (code == LBN_DBLCLK) {
            // The double-clicked row is made current before Change opens it.
            BcMakeSelection(dialog, state, -1);
            if (BarCodeChange(state->instance, dialog, state, BC_CMD_CHANGE) == IDOK) {
              BcFillListBox(dialog, state);
              // The list was reset, so the font is found again by its index.
              BcMakeSelection(dialog, state, state->currentFont);
            }
          }
          return TRUE;
        case IDC_BC_NEW:
        case IDC_BC_CHANGE:
        case IDC_BC_DELETE:
          if (code == BN_CLICKED && BarCodeChange(state->instance, dialog, state, id) == IDOK) {
            BcFillListBox(dialog, state);
            BcMakeSelection(dialog, state, state->currentFont);
          }
          return TRUE;
        case IDOK:
          // A failed save keeps the dialog and the list open: nothing the user did is lost.
          if (!BcSaveData(dialog, state)) return TRUE;
          // The data is released before EndDialog, so the release in BarcodeDlg finds nothing
          // left.
          BcReleaseData(dialog, state);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          BcReleaseData(dialog, state);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
