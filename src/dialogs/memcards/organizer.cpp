// The memory card organiser: installs, updates and removes card files and shows their status.
#include <cstring>
#include <string>

#include "database/store/ini.h"
#include "database/store/text.h"
#include "dialogs/memcards/cardfile.h"
#include "dialogs/memcards/memcards.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"

namespace {

// Holds the ORGNAME key, the path the card came from, in a buffer the size of the file-open
// dialog's.
#define ORGNAME_SIZE CARD_FILE_NAME_SIZE

// The card selected in the list; empty when none is, or the entry begins with a blank.
std::string SelectedCard(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_ORG_LIST);
  const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (index < 0) return {};
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length <= 0) return {};
  // One extra byte for the terminator; the string is then cut to the length actually read.
  std::string name(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name.data()));
  name.resize(std::strlen(name.c_str()));
  // An entry that begins with a blank counts as no card, just as in GetCardStatus.
  if (name.empty() || name[0] == ' ') return {};
  return name;
}

// The card's own file, after saying why there is none.
bool OwnCardPath(HWND dialog, DlgData* dd, const std::string& name, LPSTR path) {
  // CardClash is checked only when the name itself has no problem, and the first problem found is
  // the one reported.
  UINT problem = CardNameProblem(name.c_str());
  if (problem == 0) problem = CardClash(dd, name.c_str());
  if (problem != 0) {
    CardRefuse(dialog, problem, name.c_str());
    return false;
  }
  if (!CardPath(dd, name.c_str(), path, CARD_PATH_SIZE)) {
    CardRefuse(dialog, STR_MC_NO_FOLDER);
    return false;
  }
  return true;
}

// The time a file was last written; false when it cannot be opened or read.
bool LastWrite(LPCSTR path, FILETIME* time) {
  // A missing file and one that cannot be opened both give false, which GetCardStatus reads as
  // "missing".
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileTime(file, nullptr, nullptr, time);
  CloseHandle(file);
  return ok != FALSE;
}

// The filter of the file-open dialog: string 167's parts, joined there with "|", ended by two
// terminators.
void Filter(LPSTR filter, int size) {
  // Taking at most size - 2 characters leaves room for the second terminator written at length +
  // 1.
  lstrcpynA(filter, GetString(STR_MC_FILTER), size - 1);
  const int length = lstrlenA(filter);
  for (int i = 0; i < length; ++i)
    if (filter[i] == '|') filter[i] = 0;
  filter[length] = 0;
  filter[length + 1] = 0;
}

// CopyCard with the card to copy over named: `targetName`, or null for the source's own name.
BOOL CopyCardTo(HWND dialog, LPCSTR source, DlgData* dd, BOOL ask, LPCSTR targetName) {
  if (source == nullptr || dd == nullptr) return FALSE;
  // Order of steps: check the name, ask only if the list already shows it, build the target path,
  // skip when source and target are one file, then install.
  const std::string name = targetName != nullptr ? targetName : CardNameOf(source);
  UINT problem = CardNameProblem(name.c_str());
  if (problem == 0) problem = CardClash(dd, name.c_str());
  if (problem != 0) {
    CardRefuse(dialog, problem, name.c_str());
    return FALSE;
  }
  if (ask && SendDlgItemMessageA(dialog, IDC_ORG_LIST, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(name.c_str())) != LB_ERR &&
      !CardAsk(dialog, STR_MC_OVERWRITE))
    return FALSE;
  CHAR target[CARD_PATH_SIZE];
  if (!CardPath(dd, name.c_str(), target, CARD_PATH_SIZE)) {
    CardRefuse(dialog, STR_MC_NO_FOLDER);
    return FALSE;
  }
  if (SameFile(source, target)) return TRUE;  // the card is its own source: nothing to copy
  DWORD error = 0;
  const UINT failure = InstallCardFile(source, target, source, &error);
  if (failure != 0) {
    const bool aboutTarget = failure == STR_MC_WRITE_FAILED;
    // A write failure names the target; every other failure names the source. The "too big"
    // message gets the limit in KB (4096) instead of an error code.
    CardRefuse(dialog, failure, aboutTarget ? target : source,
               failure == STR_MC_HUGE ? static_cast<DWORD>(CARD_FILE_MAX_BYTES / 1024) : error);
    return FALSE;
  }
  return TRUE;
}

void FillList(HWND dialog, DlgData* dd) { ShowCards(GetDlgItem(dialog, IDC_ORG_LIST), dd, FALSE); }

}  // namespace

// Checked in order: no data or no card path gives "missing"; no name or a leading blank gives "no
// card"; an unreadable card gives "missing"; no ORGNAME or an unreadable source gives "source
// missing"; a card older than its source gives "source newer". Equal times give OK.
LONG GetCardStatus(DlgData* dialogData, LPCSTR cardName) {
  if (dialogData == nullptr) return CARD_STATUS_MISSING;
  if (cardName == nullptr || cardName[0] == 0 || cardName[0] == ' ') return CARD_STATUS_NO_CARD;
  CHAR path[CARD_PATH_SIZE], source[ORGNAME_SIZE];
  if (!CardPath(dialogData, cardName, path, CARD_PATH_SIZE)) return CARD_STATUS_MISSING;
  CardString(path, "CARD", "ORGNAME", "", source, ORGNAME_SIZE);
  FILETIME card, original;
  if (!LastWrite(path, &card)) return CARD_STATUS_MISSING;
  if (source[0] == 0 || !LastWrite(source, &original)) return CARD_STATUS_SOURCE_MISSING;
  return CompareFileTime(&card, &original) < 0 ? CARD_STATUS_SOURCE_NEWER : CARD_STATUS_OK;
}

void DisplayCardInfo(HWND dialog, DlgData* dialogData) {
  // Fields are cleared and Update is disabled first, so with no selection they stay that way.
  SetDlgItemTextA(dialog, IDC_ORG_LOCATION, "");
  SetDlgItemTextA(dialog, IDC_ORG_STATUS, "");
  EnableWindow(GetDlgItem(dialog, IDC_ORG_UPDATE), FALSE);
  const std::string name = SelectedCard(dialog);
  if (name.empty()) return;
  ClearIniBuffer();  // the card may have changed since it was last read
  const LONG status = GetCardStatus(dialogData, name.c_str());
  CHAR path[CARD_PATH_SIZE], source[ORGNAME_SIZE];
  CardPath(dialogData, name.c_str(), path, CARD_PATH_SIZE);
  // The "?" default is shown when the card has no ORGNAME key.
  CardString(path, "CARD", "ORGNAME", "?", source, ORGNAME_SIZE);
  SetDlgItemTextA(dialog, IDC_ORG_LOCATION, source);
  SetDlgItemTextA(dialog, IDC_ORG_STATUS, GetString(static_cast<UINT>(status)));
  // Update is enabled only when the source is newer than the installed card.
  EnableWindow(GetDlgItem(dialog, IDC_ORG_UPDATE), status == CARD_STATUS_SOURCE_NEWER);
}

BOOL CopyCard(HWND dialog, LPCSTR source, DlgData* dialogData, BOOL ask) {
  return CopyCardTo(dialog, source, dialogData, ask, nullptr);
}

void AddCard(HWND dialog, DlgData* dialogData) {
  // The filter gets two extra bytes for the double terminator, and the file buffer starts empty so
  // the dialog opens with no name.
  CHAR filter[GETSTRING_SIZE + 2], file[CARD_FILE_NAME_SIZE] = {};
  Filter(filter, sizeof filter);
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  request.lpstrFilter = filter;
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  // Cancel returns quietly; only an invalid file name is reported.
  if (!GetOpenFileNameA(&request)) {
    if (CommDlgExtendedError() == FNERR_INVALIDFILENAME) CardRefuse(dialog, STR_MC_NAME_LETTERS);
    return;
  }
  CopyCard(dialog, file, dialogData, TRUE);
  // The list is filled again even when the copy failed.
  FillList(dialog, dialogData);
}

void UpdateCard(HWND dialog, DlgData* dialogData) {
  const std::string name = SelectedCard(dialog);
  CHAR path[CARD_PATH_SIZE], source[ORGNAME_SIZE];
  if (name.empty() || !OwnCardPath(dialog, dialogData, name, path)) return;
  ClearIniBuffer();
  // The " " default marks a missing key, and then nothing is copied.
  CardString(path, "CARD", "ORGNAME", " ", source, ORGNAME_SIZE);
  // The source copied over the selected card's own file, whatever name the source has.
  if (std::strcmp(source, " ") != 0) CopyCardTo(dialog, source, dialogData, FALSE, name.c_str());
}

void DeleteCard(HWND dialog, DlgData* dialogData) {
  const std::string name = SelectedCard(dialog);
  CHAR path[CARD_PATH_SIZE];
  if (name.empty() || !OwnCardPath(dialog, dialogData, name, path)) return;
  if (!CardAsk(dialog, STR_MC_SURE)) return;
  // For each slot naming this card the user is asked again. A "no" stops before the file is
  // deleted.
  for (LONG slot = 0; slot < THDM_SLOT_COUNT; ++slot) {
    CHAR assigned[THDM_SLOT_SIZE + 1];
    std::memcpy(assigned, dialogData->dm.dmSlotFiles[slot], THDM_SLOT_SIZE);
    assigned[THDM_SLOT_SIZE] = 0;
    if (mystrcmpi_(assigned, name.c_str()) != 0) continue;
    if (!CardAsk(dialog, STR_MC_ASSIGNED)) return;  // slots cleared so far stay cleared
    std::memset(dialogData->dm.dmSlotFiles[slot], 0, THDM_SLOT_SIZE);
  }
  // With all three arguments null, the call flushes the system's cached copy of the INI file. This
  // is done before deleting and again after.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
  // A failed delete is reported with its error code, and the list is still filled again.
  if (!DeleteFileA(path)) CardRefuse(dialog, STR_MC_DELETE_FAILED, path, GetLastError());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
  ClearIniBuffer();
  FillList(dialog, dialogData);
}

INT_PTR OpenOrganizeDlg(HWND parent, DlgData* dialogData) {
  return DIALOGBOXPARAM(nullptr, DLG_ORGANIZE, parent, OrganizeDlgFn, reinterpret_cast<LPARAM>(dialogData));
}

INT_PTR CALLBACK OrganizeDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgData* dd = ParseLPDI(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    if (!StartWithBlock(dialog, dd)) return TRUE;
    FillList(dialog, dd);
    return TRUE;
  }
  if (dd == nullptr) return FALSE;
  if (HelpMessage(dialog, message, wParam, lParam, dd, DLG_ORGANIZE, DLG_ORGANIZE)) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_ORG_LIST:
      // A selection change updates the status. A double click falls through to open the details of
      // the selected card.
      if (HIWORD(wParam) == LBN_SELCHANGE) DisplayCardInfo(dialog, dd);
      if (HIWORD(wParam) != LBN_DBLCLK) return TRUE;
      [[fallthrough]];
    case IDC_ORG_DETAILS: {
      const std::string name = SelectedCard(dialog);
      if (!name.empty()) OpenDetailsDlg(dialog, dd, name.c_str());
      return TRUE;
    }
    case IDC_ORG_INSTALL:
      AddCard(dialog, dd);
      return TRUE;
    case IDC_ORG_UPDATE:
      UpdateCard(dialog, dd);
      return TRUE;
    case IDC_ORG_DEINSTALL:
      DeleteCard(dialog, dd);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}
