// UI drivers: where a modal dialog or property sheet takes its input and where message boxes,
// help requests, shell actions and file-open dialogs go. Each thread has its own driver, so two
// threads can each run their own dialogs at once. A driver speaks in user actions (one record,
// performed by Perform) and views (what a dialog or sheet shows, taken by TakeView), both on the
// dialog's own thread. The scripted driver (ui_script.h) serves tests and the command line; a
// remote driver serves the web interface through the same interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace tu::ui {

class Driver {
 public:
  virtual ~Driver() = default;
  // A modal dialog waits for input: act on it through the user actions below and return true, or
  // return false when there is no more input (the loop then cancels the dialog).
  virtual bool NextInput(HWND dialog) = 0;
  // The answer to a message box (IDOK, IDYES, ...).
  virtual int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) = 0;
  // The file-open dialog: the chosen path (a Windows path), or false for Cancel.
  virtual bool OpenFile(const OPENFILENAMEA& request, std::string& chosen) = 0;
  virtual void Help(HWND window, const std::string& file, UINT command, ULONG_PTR data) = 0;
  virtual void ShellOpen(HWND window, const std::string& verb, const std::string& file, const std::string& parameters,
                         const std::string& directory, int show) = 0;
};

// The driver of the calling thread's modal loops and message boxes; null restores the default,
// which cancels every dialog and answers every message box with its default button. Each thread
// has its own.
void SetDriver(Driver* driver);
Driver* CurrentDriver();

// ---- User actions: what a user does with mouse and keyboard. False (with a reason) when the
// control is missing, hidden or disabled, or the action does not apply to it.
bool Click(HWND dialog, int id, std::string* why = nullptr);
bool Type(HWND dialog, int id, std::u16string_view text, std::string* why = nullptr);
bool Leave(HWND dialog, int id, std::string* why = nullptr);
bool Select(HWND dialog, int id, int index, std::string* why = nullptr);
bool SelectText(HWND dialog, int id, std::u16string_view text, std::string* why = nullptr);
bool DoubleClick(HWND dialog, int id, int index, std::string* why = nullptr);
bool Scroll(HWND dialog, int id, int code, int position, std::string* why = nullptr);
bool PressEnter(HWND dialog, std::string* why = nullptr);
bool PressEscape(HWND dialog, std::string* why = nullptr);
bool AskHelp(HWND dialog, int id, std::string* why = nullptr);
bool MouseMove(HWND dialog, int x, int y);  // dialog client pixels
bool MouseDown(HWND dialog, int x, int y, bool shift, bool control);

// ---- Looking at a dialog ----
struct ItemView {
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;
};
struct ControlView {
  int id = 0;     // -1 for an unlabelled control
  int kind = 0;   // TU_KIND_*
  HWND handle = nullptr;
  DWORD flags = 0;  // TU_FLAG_* of the template
  std::u16string text;
  bool enabled = false, visible = false, focused = false, readOnly = false;
  int check = 0;
  std::vector<ItemView> items;
  int selection = -1;
  int scrollMin = 0, scrollMax = 0, scrollPos = 0;
  int limit = 0;
  RECT rect{};  // dialog units, in the dialog
};
// One control by its id (the first with that id), or every control, each as itself.
bool GetControl(HWND dialog, int id, ControlView& out);
std::vector<ControlView> GetControls(HWND dialog);
int DialogTemplateId(HWND dialog);       // the template shown (language id)
int DialogEnglishId(HWND dialog);        // the template's English id
std::u16string DialogCaption(HWND dialog);
HCURSOR CurrentCursor();

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// ---- The user action: one record, performed by one function ----
struct Action {
  enum class Kind {
    Click,        // id
    Type,         // id, text: replaces the field's text as selecting all and typing would
    Leave,        // id: the field loses the focus
    Select,       // id, index
    SelectText,   // id, text
    DoubleClick,  // id, index
    Scroll,       // id, code (SB_*), position
    Enter,
    Escape,
    Help,         // id
    MouseMove,    // x, y (dialog client pixels)
    MouseDown,    // x, y, shift, control
    // property sheets (the action may name the sheet or any of its pages)
    Page,         // index: brings the page forward, as a click on its tab
    Item,         // id (the option item's id), index or text: sets the item's value
    Push,         // id: presses the option item's button
    Ok,
    Cancel,
    Apply,
  };
  Kind kind = Kind::Click;
  int id = 0, index = 0, code = 0, position = 0, x = 0, y = 0;
  bool shift = false, control = false;
  bool byText = false;  // Item: the value is text (an entry's or choice's name) rather than index
  std::u16string text;
};
// Performs the action on the dialog (or sheet) as a user would; false with the reason when the
// dialog is not open, a control or item is missing, hidden or disabled, or the action does not
// apply. Must run on the dialog's own thread.
bool Perform(HWND dialog, const Action& action, std::string* why = nullptr);
// The action as a short text ("click 102", "item 120 3"), for transcripts and errors.
std::string Describe(const Action& action);

// ---- A view of a dialog or property sheet ----
struct OptionView {  // an option item of a property sheet
  int id = 0;        // the item's id (DMPubID)
  int level = 0;
  int type = -1;     // TVOT_*; -1 for a header
  std::u16string name;
  std::u16string value;  // the value as shown (entry or choice name, number with its postfix)
  LONG sel = 0;
  bool enabled = true, visible = true, stop = false, selected = false;
  std::vector<std::u16string> choices;  // list entries or two-state choices shown
  LONG low = 0, high = 0;               // up-down range
};
struct DialogView {
  HWND handle = nullptr;
  int templateId = -1, englishId = -1;  // -1 for a property sheet's frame
  std::u16string caption;
  bool enabled = false, visible = false;
  std::vector<HWND> owners;  // the owner chain, nearest first
  HWND focus = nullptr;
  int focusId = 0;           // the control id of the focus (0: none in this dialog)
  std::vector<ControlView> controls;
  // property sheets
  bool sheet = false;
  std::vector<std::u16string> pages;  // the tabs
  int page = -1;                      // the page shown
  int pageTemplateId = -1;            // the template of the page shown (-1: the option tree)
  std::vector<OptionView> options;    // the option tree of the page shown
  std::vector<DialogView> pageDialogs;  // the dialog of the page shown
};
// The view of a dialog or sheet; false with the reason when the window is no open dialog or the
// call is made on another thread than the dialog's.
bool TakeView(HWND dialog, DialogView& out, std::string* why = nullptr);
// The sheet a window belongs to (the frame itself, or the frame of a page), or null.
HWND SheetOf(HWND window);
// The dialog of the page a sheet shows, or null (the option tree, or no sheet).
HWND SheetPageDialog(HWND sheet);

}  // namespace tu::ui
