// The printer's help file, the context numbers and the help requests of the printer dialogs.
#include "dialogs/plumbing/help.h"

#include <string>

#include "database/store/datstore.h"
#include "entry/frame.h"

namespace {

constexpr DWORD kDriverInfoHelpLevel = 3;  // DRIVER_INFO_3: the driver's help file
constexpr char kHelpExtension[] = ".HLP";

// The help file named in the printer's driver information, empty when it names none.
std::string DriverHelpFile(HANDLE hPrinter) {
  std::string file;
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(MyGetPrinterDriver(hPrinter, kDriverInfoHelpLevel));
  if (info == nullptr) return file;
  if (info->pHelpFile != nullptr && info->pHelpFile[0] != 0) {
    const int bytes = WideCharToMultiByte(CP_ACP, 0, info->pHelpFile, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 1) {
      file.resize(static_cast<size_t>(bytes));
      WideCharToMultiByte(CP_ACP, 0, info->pHelpFile, -1, file.data(), bytes, nullptr, nullptr);
      file.resize(static_cast<size_t>(bytes) - 1);
    }
  }
  GlobalFree(info);
  return file;
}

// The folder of the printer's data file (with its last backslash) and install define 100 with
// ".HLP"; empty when the define is.
std::string DataFolderHelpFile(HANDLE hPrinter) {
  const std::string base = GetInstallDefine(INSTALL_DEFINE_HELP);
  if (base.empty()) return base;
  const std::string dataFile = GetDATFileName(&hPrinter);  // a record whose first field is the handle
  const size_t slash = dataFile.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : dataFile.substr(0, slash + 1);
  return folder + base + kHelpExtension;
}

}  // namespace

BOOL HelpFilename(LPSTR buffer, const DlgData* dialogData, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  if (dialogData == nullptr) return FALSE;
  std::string file = DriverHelpFile(dialogData->hPrinter);
  if (file.empty()) file = DataFolderHelpFile(dialogData->hPrinter);
  if (file.empty()) return FALSE;
  if (buffer != nullptr && size > 0) lstrcpynA(buffer, file.c_str(), size);
  return TRUE;
}

LONG ContextHelpId(LONG dialogId, LONG controlId) {
  return static_cast<LONG>(static_cast<DWORD>(dialogId) * 65536u + static_cast<WORD>(controlId));
}

void ContextHelp(HWND dialog, const DlgData* dialogData, LONG dialogId, const HELPINFO* info) {
  if (info == nullptr) return;
  const LONG number = ContextHelpId(dialogId, info->iCtrlId);
  CHAR file[HELP_FILE_SIZE];
  if (number > 0 && HelpFilename(file, dialogData, sizeof file))
    WinHelpA(dialog, file, HELP_CONTEXTPOPUP, static_cast<ULONG_PTR>(number));
}

void HelpInitDialog(HWND dialog, const DlgData* dialogData) {
  HWND button = GetDlgItem(dialog, HELP_BUTTON_ID);
  if (button != nullptr && !HelpFilename(nullptr, dialogData, 0)) ShowWindow(button, SW_HIDE);
}

void HelpTopic(HWND dialog, const DlgData* dialogData, LONG topicId) {
  CHAR file[HELP_FILE_SIZE];
  if (HelpFilename(file, dialogData, sizeof file)) WinHelpA(dialog, file, HELP_CONTEXT, static_cast<ULONG_PTR>(topicId));
}

BOOL HelpMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const DlgData* dialogData, LONG dialogId,
                 LONG topicId) {
  if (message == WM_HELP) {
    ContextHelp(dialog, dialogData, dialogId, reinterpret_cast<const HELPINFO*>(lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == HELP_BUTTON_ID && HIWORD(wParam) == BN_CLICKED) {
    HelpTopic(dialog, dialogData, topicId);
    return TRUE;
  }
  return FALSE;
}
