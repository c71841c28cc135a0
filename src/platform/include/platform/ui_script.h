// UI drivers: where a modal dialog takes its input and where message boxes, help requests, shell
// actions and file-open dialogs go. The scripted driver serves tests; a remote driver serves the
// web interface through the same small interface.
#pragma once

#include <deque>
#include <functional>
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

// The driver every thread's modal loops and message boxes use; null restores the default, which
// cancels every dialog and answers every message box with its default button.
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
  int id = 0;
  int kind = 0;  // TU_KIND_*
  std::u16string text;
  bool enabled = false, visible = false;
  int check = 0;
  std::vector<ItemView> items;
  int selection = -1;
  int scrollMin = 0, scrollMax = 0, scrollPos = 0;
  int limit = 0;
  RECT rect{};  // dialog units, in the dialog
};
bool GetControl(HWND dialog, int id, ControlView& out);
std::vector<ControlView> GetControls(HWND dialog);
int DialogTemplateId(HWND dialog);       // the template shown (language id)
int DialogEnglishId(HWND dialog);        // the template's English id
std::u16string DialogCaption(HWND dialog);
HCURSOR CurrentCursor();

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// ---- SVG ----
std::string RenderDialogSvg(HWND dialog);
// False when the template is absent.
bool RenderTemplateSvg(HINSTANCE module, int englishId, int languageOffset, std::string& svg);

// ---- The scripted driver ----
struct MessageBoxRecord {
  std::string text, caption;  // UTF-8
  UINT type = 0;
  int answer = 0;
};
struct HelpRecord {
  std::string file;
  UINT command = 0;
  ULONG_PTR data = 0;
};
struct ShellRecord {
  std::string verb, file, parameters, directory;
  int show = 0;
};
struct FileOpenRecord {
  std::string title, filter, initialDir;  // filter pairs joined with '|'
  DWORD flags = 0;
  std::string answer;  // empty when cancelled
};

// Steps run in order, each on the dialog named by the last On/OnCaption/OnAny (the dialog on top
// when the step's turn comes). A step meant for another dialog than the one waiting, a control
// that is missing, hidden or disabled, an unexpected message box or file dialog, or a dialog still
// open when the script has run out is recorded as an error; the dialog waiting is then cancelled
// (Escape, then forced with IDCANCEL), so a test never hangs.
class Script : public Driver {
 public:
  Script& On(int templateId);  // the English id or the language's id of the template
  Script& OnCaption(std::string_view utf8);
  Script& OnAny();
  Script& Click(int id);
  Script& Type(int id, std::string_view utf8);
  Script& Leave(int id);
  Script& Select(int id, int index);
  Script& SelectText(int id, std::string_view utf8);
  Script& DoubleClick(int id, int index);
  Script& Scroll(int id, int code, int position = 0);
  Script& Enter();
  Script& Escape();
  Script& Help(int id);
  Script& MouseMove(int x, int y);
  Script& MouseDown(int x, int y, bool shift = false, bool control = false);
  Script& Inspect(std::function<void(HWND)> look);
  Script& AnswerMessageBox(int result);
  Script& AnswerFile(std::string_view windowsPath);
  Script& CancelFile();

  const std::vector<std::string>& Errors() const { return errors_; }
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<HelpRecord>& HelpRequests() const { return help_; }
  const std::vector<ShellRecord>& ShellOpens() const { return shell_; }
  const std::vector<FileOpenRecord>& FileOpens() const { return fileOpens_; }
  const std::vector<int>& DialogsShown() const { return dialogsShown_; }  // template ids
  bool Done() const { return steps_.empty(); }

  bool NextInput(HWND dialog) override;
  int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
  bool OpenFile(const OPENFILENAMEA& request, std::string& chosen) override;
  void Help(HWND window, const std::string& file, UINT command, ULONG_PTR data) override;
  void ShellOpen(HWND window, const std::string& verb, const std::string& file, const std::string& parameters,
                 const std::string& directory, int show) override;

 public:
  // The steps, for the script's own helpers.
  enum class Kind { Click, Type, Leave, Select, SelectText, DoubleClick, Scroll, Enter, Escape, Help, MouseMove,
                    MouseDown, Inspect, AnswerBox, AnswerFile, CancelFile };
  struct Target {
    int templateId = -1;  // -1: any
    std::u16string caption;
  };
  struct Step {
    Kind kind;
    Target target;
    int id = 0, index = 0, code = 0, position = 0, x = 0, y = 0;
    bool shift = false, control = false;
    std::u16string text;
    std::string file;
    std::function<void(HWND)> look;
  };

 private:
  Script& Add(Step step);
  std::string Describe(const Step& step) const;
  bool Matches(const Target& target, HWND dialog) const;

  Target target_;
  std::deque<Step> steps_;
  std::vector<std::string> errors_;
  std::vector<MessageBoxRecord> messageBoxes_;
  std::vector<HelpRecord> help_;
  std::vector<ShellRecord> shell_;
  std::vector<FileOpenRecord> fileOpens_;
  std::vector<int> dialogsShown_;
  std::vector<HWND> seen_;
};

// Installs a driver for the life of a scope.
class ScopedDriver {
 public:
  explicit ScopedDriver(Driver& driver) : previous_(CurrentDriver()) { SetDriver(&driver); }
  ~ScopedDriver() { SetDriver(previous_); }
  ScopedDriver(const ScopedDriver&) = delete;
  ScopedDriver& operator=(const ScopedDriver&) = delete;

 private:
  Driver* previous_;
};

}  // namespace tu::ui
