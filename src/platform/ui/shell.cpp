// Message boxes, help requests, the shell's open action and the file-open dialog: all go to the
// current UI driver.
#include <algorithm>
#include <cstring>

#include "ui_internal.h"
#include "platform/ui_driver.h"

using namespace tu::ui::detail;

namespace {
thread_local DWORD t_commDlgError = 0;
std::string AnsiArg(LPCSTR s) { return s ? std::string(s) : std::string(); }
}  // namespace

extern "C" {

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::u16string c = caption ? Str(caption) : u"Error";
  return tu::ui::CurrentDriver()->MessageBox(owner, Str(text), c, type);
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::u16string t = FromAnsi(text), c = caption ? FromAnsi(caption) : u"Error";
  return tu::ui::CurrentDriver()->MessageBox(owner, t, c, type);
}

BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  if (!helpFile && command != HELP_QUIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tu::ui::CurrentDriver()->Help(window, AnsiArg(helpFile), command, data);
  return TRUE;
}

HINSTANCE WINAPI ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
  if (!file || !*file) return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(2));  // SE_ERR_FNF
  tu::ui::CurrentDriver()->ShellOpen(window, verb ? verb : "open", AnsiArg(file), AnsiArg(parameters),
                                     AnsiArg(directory), show);
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // above 32: success
}

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) {
  t_commDlgError = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_commDlgError = 0x0002;  // CDERR_INITIALIZATION
    return FALSE;
  }
  std::string answer;
  if (!tu::ui::CurrentDriver()->OpenFile(*ofn, answer)) return FALSE;
  // Drivers answer in UTF-8; the caller reads the ANSI code page. A name it cannot keep would
  // name another file (or none): it is refused as an invalid file name.
  const std::u16string wide = tu::ui::FromUtf8(answer);
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL lost = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, utf8 ? nullptr : &lost);
  if (lost || (bytes <= 0 && !wide.empty())) {
    t_commDlgError = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  std::string chosen(static_cast<size_t>(bytes), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        chosen.data(), bytes, nullptr, nullptr);
  if (chosen.size() + 1 > ofn->nMaxFile) {
    // the buffer's first two bytes receive the size it would need
    if (ofn->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<size_t>(chosen.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    t_commDlgError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
  size_t slash = chosen.find_last_of("\\/");
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = chosen.find_last_of('.');
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : chosen.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) lstrcpynA(ofn->lpstrFileTitle, chosen.c_str() + name, static_cast<int>(ofn->nMaxFileTitle));
  return TRUE;
}

DWORD WINAPI CommDlgExtendedError(void) { return t_commDlgError; }

}  // extern "C"
