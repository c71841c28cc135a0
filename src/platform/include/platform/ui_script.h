// The scripted driver: steps that act on dialogs and property sheets as they wait for input, the
// answers to message boxes and file dialogs, and what was asked. Drivers, actions and views are in
// ui_driver.h.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_driver.h"

namespace tu::ui {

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

// Steps run in order, each on the dialog named by the last On/OnCaption/OnAny/OnSheet (the dialog
// on top when the step's turn comes). In a property sheet, On(templateId) names the dialog page
// shown with that template and OnSheet the sheet itself; a step for any dialog acts on the page
// shown when it is a dialog page, else on the sheet. A step meant for another dialog than the one waiting, a control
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
  // Property sheets
  Script& OnSheet();
  Script& Page(int index);              // the tabs counted from 0
  Script& Item(int id, int value);      // a number, an entry's index or a choice's index
  Script& ItemText(int id, std::string_view utf8);  // an entry's or choice's name
  Script& Push(int id);
  Script& Ok();
  Script& Cancel();
  Script& Apply();
  // Any action as one step.
  Script& Do(const Action& action);
  // The line of the script file the following steps come from (0: none); errors name it.
  Script& AtLine(int line);
  // After the first error no further step runs: every dialog still open, the sheet too, is
  // cancelled, so a script that went wrong stores nothing. The steps left count as never run.
  Script& StopAtFirstError(bool stop = true) {
    stopAtFirstError_ = stop;
    return *this;
  }

  const std::vector<std::string>& Errors() const { return errors_; }
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<HelpRecord>& HelpRequests() const { return help_; }
  const std::vector<ShellRecord>& ShellOpens() const { return shell_; }
  const std::vector<FileOpenRecord>& FileOpens() const { return fileOpens_; }
  const std::vector<int>& DialogsShown() const { return dialogsShown_; }  // template ids
  bool Done() const { return steps_.empty(); }
  // The steps that never ran, described.
  std::vector<std::string> Unfinished() const;
  int InspectionsAdded() const { return inspectionsAdded_; }
  int InspectionsRun() const { return inspectionsRun_; }

  bool NextInput(HWND dialog) override;
  int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
  bool OpenFile(const OPENFILENAMEA& request, std::string& chosen) override;
  void Help(HWND window, const std::string& file, UINT command, ULONG_PTR data) override;
  void ShellOpen(HWND window, const std::string& verb, const std::string& file, const std::string& parameters,
                 const std::string& directory, int show) override;

 public:
  // The steps, for the script's own helpers.
  enum class Kind { Click, Type, Leave, Select, SelectText, DoubleClick, Scroll, Enter, Escape, Help, MouseMove,
                    MouseDown, Inspect, AnswerBox, AnswerFile, CancelFile, Action };
  struct Target {
    int templateId = -1;  // -1: any
    std::u16string caption;
    bool sheet = false;   // the property sheet itself
  };
  struct Step {
    Kind kind;
    Target target;
    int id = 0, index = 0, code = 0, position = 0, x = 0, y = 0;
    bool shift = false, control = false;
    std::u16string text;
    std::string file;
    std::function<void(HWND)> look;
    tu::ui::Action action;  // Kind::Action
    int line = 0;
  };

 private:
  Script& Add(Step step);
  std::string Describe(const Step& step) const;
  // The window a step acts on while dialog waits for input, or null when the step is not for it.
  HWND Resolve(const Target& target, HWND dialog) const;

  Target target_;
  int line_ = 0;
  int inspectionsAdded_ = 0, inspectionsRun_ = 0;
  bool stopAtFirstError_ = false;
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
