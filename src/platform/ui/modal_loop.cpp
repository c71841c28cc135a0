// The modal loop of DialogBoxParam and of property sheets, and the thread's UI driver it takes
// its input from.
#include "ui_internal.h"

namespace tu::ui::detail {
namespace {

// Sends the dialog's posted messages one at a time, in arrival order. It looks the dialog up again
// before each one because a handler may destroy it. It stops when the queue is empty or the dialog
// is gone.
void DeliverPosted(HWND dialog) {
  while (WindowPtr d = FindQuiet(dialog)) {
    if (d->posted.empty()) return;
    Posted p = d->posted.front();
    d->posted.pop_front();
    Send(dialog, p.message, p.wParam, p.lParam, false);
  }
}

// Used when no driver is set. It never supplies input, so a modal dialog is cancelled at once.
// Each message box gets the cancelling or negative answer of its set of buttons.
class NullDriver : public Driver {
 public:
  bool NextInput(HWND) override { return false; }
  int MessageBox(HWND, const std::u16string&, const std::u16string&, UINT type) override {
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL: case MB_RETRYCANCEL: return IDCANCEL;
      case MB_YESNO: return IDNO;
      case MB_YESNOCANCEL: return IDCANCEL;
      case MB_ABORTRETRYIGNORE: return IDABORT;
      default: return IDOK;
    }
  }
  bool OpenFile(const OPENFILENAMEA&, std::string&) override { return false; }
  void Help(HWND, const std::string&, UINT, ULONG_PTR) override {}
  void ShellOpen(HWND, const std::string&, const std::string&, const std::string&, const std::string&, int) override {}
};

thread_local Driver* t_driver = nullptr;

}  // namespace

// Each turn delivers posted messages, paints, then asks the driver for one input. The dialog is
// looked up again after each step because any of them may end or destroy it. When the driver has
// no more input, Escape is pressed, and a dialog still open is ended with IDCANCEL. Returns the
// end code, or IDCANCEL if the dialog is gone.
INT_PTR RunModalLoop(HWND dh) {
  while (WindowPtr d = FindQuiet(dh)) {
    DeliverPosted(dh);
    d = FindQuiet(dh);
    if (!d || d->ended) break;
    PaintDirty(dh);
    bool more = tu::ui::CurrentDriver()->NextInput(dh);
    d = FindQuiet(dh);
    if (!d || d->ended) break;
    if (!more) {
      tu::ui::PressEscape(dh, nullptr);
      if (WindowPtr still = FindQuiet(dh); still && !still->ended) EndDialog(dh, IDCANCEL);
    }
  }
  WindowPtr d = FindQuiet(dh);
  return d ? d->endCode : IDCANCEL;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

namespace tu::ui {

void SetDriver(Driver* driver) { t_driver = driver; }

Driver* CurrentDriver() {
  static NullDriver null;  // keeps no state: one serves every thread
  Driver* d = t_driver;
  return d ? d : &null;
}

}  // namespace tu::ui

extern "C" {

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const TU_DIALOG_RES* t =
      IS_INTRESOURCE(name) ? FindDialogRes(instance, static_cast<int>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  if (owner && !FindQuiet(owner)) owner = nullptr;
  // EnableWindow returns whether the owner was already disabled, so re-enabling it with the
  // negation later brings back its earlier state.
  BOOL ownerWasDisabled = owner ? EnableWindow(owner, FALSE) : FALSE;
  HWND previousFocus = FocusWindow();
  HWND dh = CreateAndInit(instance, t, owner, proc, param);
  INT_PTR result = RunModalLoop(dh);
  if (FindQuiet(dh)) DestroyTree(dh);
  if (owner && FindQuiet(owner)) EnableWindow(owner, !ownerWasDisabled);
  if (previousFocus && FindQuiet(previousFocus)) SetFocusWindow(previousFocus);
  return result;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  // Only integer names are found. They pass to the wide version unchanged.
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return DialogBoxParamW(instance, reinterpret_cast<LPCWSTR>(name), owner, proc, param);
}

}  // extern "C"
