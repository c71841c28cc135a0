// The card details: the card's size and description, its fonts with a sample drawn in the selected
// one, and its graphics.
#include <cstring>
#include <string>

#include "database/store/ini.h"
#include "database/store/text.h"
#include "dialogs/memcards/cardfile.h"
#include "dialogs/memcards/memcards.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"

namespace {

#define SECTION_SIZE 24
#define VALUE_SIZE 100          // a key read as text: at most 99 characters
#define SAMPLE_SIZE 100         // the sample text: at most 99 characters
#define GRAPHIC_NAME_SIZE 300   // a graphic's file: at most 299 characters
#define SAMPLE_DEFAULT "ABCabc"
#define OUT_RASTER_PRECIS 6

// What the details dialog receives (the block and the card file) and what it owns while it is
// open: the read-only fields' background, its brush and the sample's font. Each open dialog has its
// own: sheets on several threads may each show one.
struct DetailsParam {
  DlgData* dialogData;
  LPCSTR cardPath;
  COLORREF col = 0;
  HBRUSH hbr = nullptr;
  HFONT hFont = nullptr;
};

void Section(LPSTR section, LPCSTR prefix, LONG n) { BuildKey(section, prefix, static_cast<int>(n)); }

// Fills a list with the series' entries (prefix0, prefix1, ... up to the first without
// Downloaded), item data = section number; the first entry selected. `baseName`: shows only the
// part of Name after its last backslash.
void FillSeries(HWND dialog, int id, LPCSTR cardPath, LPCSTR prefix, bool baseName) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  LONG added = 0;
  for (LONG n = 0; n < CARD_SECTIONS_MAX; ++n) {
    CHAR section[SECTION_SIZE], value[VALUE_SIZE], name[GRAPHIC_NAME_SIZE];
    Section(section, prefix, n);
    if (CardString(cardPath, section, "Downloaded", "", value, sizeof value) == 0) break;
    CardString(cardPath, section, "Name", "", name, sizeof name);
    LPCSTR shown = name;
    if (baseName) {
      LPCSTR slash = mystrrchr(name, '\\');
      if (slash != nullptr) shown = slash + 1;
    }
    const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
    if (index < 0) continue;
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), n);
    ++added;
  }
  if (added > 0) SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// The section of the entry selected in a list; false when none is or its data is negative.
bool SelectedSection(HWND dialog, int id, LPCSTR prefix, LPSTR section) {
  HWND list = GetDlgItem(dialog, id);
  const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (index < 0) return false;
  const LRESULT n = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (n < 0) return false;
  Section(section, prefix, static_cast<LONG>(n));
  return true;
}

// "Yes, ID = <DownloadId>" or "No".
void ShowDownloaded(HWND dialog, int id, LPCSTR cardPath, LPCSTR section) {
  if (GetProfInt(section, "Downloaded", 0, cardPath) != 0) {
    std::string text = GetString(STR_MC_YES);
    CHAR number[32];
    SPRINTF(number, "%d", GetProfInt(section, "DownloadId", 0, cardPath));
    text += ", ID = ";
    text += number;
    SetDlgItemTextA(dialog, id, text.c_str());
  } else {
    SetDlgItemTextA(dialog, id, GetString(STR_MC_NO));
  }
}

void ShowDots(HWND dialog, int id, LONG value) {
  std::string text = std::to_string(value);
  text += ' ';
  text += GetString(STR_MC_DOTS);
  SetDlgItemTextA(dialog, id, text.c_str());
}

bool ReadOnlyField(int id) {
  return id == IDC_CD_NAME || id == IDC_CD_GRAPHIC_FILE || id == IDC_CD_SOURCE || id == IDC_CD_DESCRIPTION;
}

void Release(DetailsParam* param) {
  if (param->hbr != nullptr) DeleteObject(param->hbr);
  if (param->hFont != nullptr) DeleteObject(param->hFont);
  param->hbr = nullptr;
  param->hFont = nullptr;
}

}  // namespace

LONG GetProfInt(LPCSTR section, LPCSTR key, LONG def, LPCSTR file) {
  CHAR text[VALUE_SIZE];
  if (CardString(file, section, key, "", text, sizeof text) == 0) return def;
  return MyAtoL(text);
}

void ShowCardDetails(HWND dialog, LPCSTR cardPath, HFONT* font) {
  ClearIniBuffer();  // the card is read as it is now
  SetDlgItemTextA(dialog, IDC_CD_SAMPLE_TEXT, SAMPLE_DEFAULT);
  SetDlgItemTextA(dialog, IDC_CD_NAME, cardPath);
  CHAR text[GRAPHIC_NAME_SIZE];
  CardString(cardPath, "CARD", "ORGNAME", "", text, sizeof text);
  SetDlgItemTextA(dialog, IDC_CD_SOURCE, text);
  std::string size = std::to_string(CardKb(GetProfInt("CARD", "CARDSIZE", 0, cardPath)));
  size += " KB";
  SetDlgItemTextA(dialog, IDC_CD_SIZE, size.c_str());
  CardString(cardPath, "CARD", "DESCRIPTION", "", text, sizeof text);
  SetDlgItemTextA(dialog, IDC_CD_DESCRIPTION, text);
  FillSeries(dialog, IDC_CD_FONTS, cardPath, "FONT", false);
  DetailsDisplayFontInfo(dialog, cardPath, font, TRUE);
  FillSeries(dialog, IDC_CD_GRAPHICS, cardPath, "GRAPHIC", true);
  DetailsDisplayGraphicsInfo(dialog, cardPath);
}

void DetailsDisplayFontInfo(HWND dialog, LPCSTR cardPath, HFONT* font, BOOL rebuild) {
  HWND sample = GetDlgItem(dialog, IDC_CD_SAMPLE);
  if (rebuild) {
    SetWindowTextA(sample, "");
    CHAR section[SECTION_SIZE];
    if (!SelectedSection(dialog, IDC_CD_FONTS, "FONT", section)) return;
    ShowDownloaded(dialog, IDC_CD_FONT_LOADED, cardPath, section);
    LOGFONTA description{};
    CardString(cardPath, section, "OrigFaceName", "", description.lfFaceName, LF_FACESIZE);
    description.lfHeight = GetProfInt(section, "Height", 1, cardPath);
    description.lfWidth = GetProfInt(section, "AveWidth", 1, cardPath);
    description.lfWeight = GetProfInt(section, "Bold", 0, cardPath) != 0 ? FW_BOLD : FW_NORMAL;
    description.lfItalic = static_cast<BYTE>(GetProfInt(section, "Italic", 0, cardPath));
    description.lfCharSet = static_cast<BYTE>(GetProfInt(section, "CharSet", 0, cardPath));
    description.lfOutPrecision = OUT_RASTER_PRECIS;
    description.lfPitchAndFamily = static_cast<BYTE>(GetProfInt(section, "Family", 32, cardPath));
    if (font != nullptr) {
      if (*font != nullptr) DeleteObject(*font);
      *font = CreateFontIndirectA(&description);
    }
  }
  CHAR text[SAMPLE_SIZE];
  GetDlgItemTextA(dialog, IDC_CD_SAMPLE_TEXT, text, sizeof text);
  if (font != nullptr) SendMessageA(sample, WM_SETFONT, reinterpret_cast<WPARAM>(*font), FALSE);
  SetWindowTextA(sample, text);
}

void DetailsDisplayGraphicsInfo(HWND dialog, LPCSTR cardPath) {
  CHAR section[SECTION_SIZE];
  if (!SelectedSection(dialog, IDC_CD_GRAPHICS, "GRAPHIC", section)) return;
  ShowDownloaded(dialog, IDC_CD_GRAPHIC_LOADED, cardPath, section);
  CHAR name[GRAPHIC_NAME_SIZE];
  CardString(cardPath, section, "Name", "", name, sizeof name);
  SetDlgItemTextA(dialog, IDC_CD_GRAPHIC_FILE, name);
  ShowDots(dialog, IDC_CD_WIDTH, GetProfInt(section, "Width", 0, cardPath));
  ShowDots(dialog, IDC_CD_HEIGHT, GetProfInt(section, "Height", 0, cardPath));
}

INT_PTR OpenDetailsDlg(HWND parent, DlgData* dialogData, LPCSTR cardName) {
  CHAR path[CARD_PATH_SIZE];
  const UINT problem = CardNameProblem(cardName);
  if (problem != 0) {
    CardRefuse(parent, problem, cardName != nullptr ? cardName : "");
    return IDCANCEL;
  }
  if (!CardPath(dialogData, cardName, path, CARD_PATH_SIZE)) {
    CardRefuse(parent, STR_MC_NO_FOLDER);
    return IDCANCEL;
  }
  // A file that cannot be a card is not shown; a missing one shows empty fields.
  DWORD error = 0;
  const UINT unusable = CheckCardFile(path, &error);
  if (unusable == STR_MC_HUGE || unusable == STR_MC_NOT_CARD) {
    CardRefuse(parent, unusable, path, static_cast<DWORD>(CARD_FILE_MAX_BYTES / 1024));
    return IDCANCEL;
  }
  DetailsParam param{dialogData, path};
  const INT_PTR result =
      DIALOGBOXPARAM(nullptr, DLG_CARD_DETAILS, parent, DetailsDlgFn, reinterpret_cast<LPARAM>(&param));
  Release(&param);  // also when the dialog could not be shown whole
  return result;
}

INT_PTR CALLBACK DetailsDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* param = static_cast<DetailsParam*>(ParseLParam(dialog, message, lParam));
  if (message == WM_INITDIALOG) {
    if (param == nullptr || param->cardPath == nullptr || param->dialogData == nullptr) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    HelpInitDialog(dialog, param->dialogData);
    Release(param);
    param->col = GetSysColor(COLOR_BTNFACE);
    param->hbr = CreateSolidBrush(param->col);
    ShowCardDetails(dialog, param->cardPath, &param->hFont);
    return TRUE;
  }
  if (param == nullptr) return FALSE;
  if (HelpMessage(dialog, message, wParam, lParam, param->dialogData, DLG_CARD_DETAILS, DLG_CARD_DETAILS)) return TRUE;
  switch (message) {
    case WM_DESTROY:
      Release(param);
      return FALSE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (!ReadOnlyField(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))) return FALSE;
      SetBkColor(reinterpret_cast<HDC>(wParam), param->col);
      return reinterpret_cast<INT_PTR>(param->hbr);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wParam));
          Release(param);
          return TRUE;
        case IDC_CD_FONTS:
          if (HIWORD(wParam) == LBN_SELCHANGE) DetailsDisplayFontInfo(dialog, param->cardPath, &param->hFont, TRUE);
          return TRUE;
        case IDC_CD_SAMPLE_TEXT:
          if (HIWORD(wParam) == EN_CHANGE) DetailsDisplayFontInfo(dialog, param->cardPath, &param->hFont, FALSE);
          return TRUE;
        case IDC_CD_GRAPHICS:
          if (HIWORD(wParam) == LBN_SELCHANGE) DetailsDisplayGraphicsInfo(dialog, param->cardPath);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
