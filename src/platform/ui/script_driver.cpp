// The scripted driver: a list of steps that act on the dialogs as they wait for input, answer
// message boxes and file dialogs, and record what was asked.
#include <algorithm>
#include <cstring>

#include "ui_internal.h"

using namespace tu::ui::detail;

namespace {
// A null string gives an empty result.
std::string Utf8OfAnsi(LPCSTR s) { return s ? tu::ui::ToUtf8(FromAnsi(s)) : std::string(); }
}  // namespace

namespace tu::ui {

// Stamps the current target and source line onto the step, so each builder call applies to the
// steps added after it. Also counts the inspection steps.
Script& Script::Add(Step step) {
  step.target = target_;
  step.line = line_;
  if (step.kind == Kind::Inspect) ++inspectionsAdded_;
  steps_.push_back(std::move(step));
  return *this;
}

// Sets the line reported with every later step, until it is set again.
Script& Script::AtLine(int line) {
  line_ = line;
  return *this;
}

// Later steps go to the property sheet itself; the template id and caption are cleared.
Script& Script::OnSheet() {
  target_ = {};
  target_.sheet = true;
  return *this;
}

Script& Script::Do(const tu::ui::Action& action) {
  Step s;
  s.kind = Kind::Action;
  s.action = action;
  return Add(std::move(s));
}

namespace {
tu::ui::Action SheetAction(tu::ui::Action::Kind kind, int id = 0, int index = 0) {
  tu::ui::Action a;
  a.kind = kind;
  a.id = id;
  a.index = index;
  return a;
}
}  // namespace

Script& Script::Page(int index) { return Do(SheetAction(tu::ui::Action::Kind::Page, 0, index)); }
Script& Script::Item(int id, int value) { return Do(SheetAction(tu::ui::Action::Kind::Item, id, value)); }
Script& Script::ItemText(int id, std::string_view utf8) {
  tu::ui::Action a = SheetAction(tu::ui::Action::Kind::Item, id);
  a.byText = true;
  a.text = FromUtf8(utf8);
  return Do(a);
}
Script& Script::Push(int id) { return Do(SheetAction(tu::ui::Action::Kind::Push, id)); }
Script& Script::Ok() { return Do(SheetAction(tu::ui::Action::Kind::Ok)); }
Script& Script::Cancel() { return Do(SheetAction(tu::ui::Action::Kind::Cancel)); }
Script& Script::Apply() { return Do(SheetAction(tu::ui::Action::Kind::Apply)); }

// Later steps apply only to a dialog or page with this template id, whatever its caption.
Script& Script::On(int templateId) {
  target_ = {templateId, {}};
  return *this;
}
Script& Script::OnCaption(std::string_view utf8) {
  // A template id of -1 matches any template, but the caption must match exactly.
  target_ = {-1, FromUtf8(utf8)};
  return *this;
}
// Later steps go to whichever dialog waits for input.
Script& Script::OnAny() {
  target_ = {};
  return *this;
}
namespace {
// A step of a kind with its control id and number arguments.
Script::Step MakeStep(Script::Kind kind, int id = 0, int a = 0, int b = 0) {
  // The number arguments fill several fields at once, so each kind reads the field it needs: a as
  // index, code or x, and b as position or y.
  Script::Step s;
  s.kind = kind;
  s.id = id;
  s.index = s.code = s.x = a;
  s.position = s.y = b;
  return s;
}
}  // namespace

Script& Script::Click(int id) { return Add(MakeStep(Kind::Click, id)); }
Script& Script::Type(int id, std::string_view utf8) {
  Step s = MakeStep(Kind::Type, id);
  s.text = FromUtf8(utf8);
  return Add(std::move(s));
}
Script& Script::Leave(int id) { return Add(MakeStep(Kind::Leave, id)); }
Script& Script::Select(int id, int index) { return Add(MakeStep(Kind::Select, id, index)); }
Script& Script::SelectText(int id, std::string_view utf8) {
  Step s = MakeStep(Kind::SelectText, id);
  s.text = FromUtf8(utf8);
  return Add(std::move(s));
}
Script& Script::DoubleClick(int id, int index) { return Add(MakeStep(Kind::DoubleClick, id, index)); }
Script& Script::Scroll(int id, int code, int position) { return Add(MakeStep(Kind::Scroll, id, code, position)); }
Script& Script::Enter() { return Add(MakeStep(Kind::Enter)); }
Script& Script::Escape() { return Add(MakeStep(Kind::Escape)); }
Script& Script::Help(int id) { return Add(MakeStep(Kind::Help, id)); }
Script& Script::MouseMove(int x, int y) { return Add(MakeStep(Kind::MouseMove, 0, x, y)); }
Script& Script::MouseDown(int x, int y, bool shift, bool control) {
  Step s = MakeStep(Kind::MouseDown, 0, x, y);
  s.shift = shift;
  s.control = control;
  return Add(std::move(s));
}
Script& Script::Inspect(std::function<void(HWND)> look) {
  Step s = MakeStep(Kind::Inspect);
  s.look = std::move(look);
  return Add(std::move(s));
}
Script& Script::AnswerMessageBox(int result) { return Add(MakeStep(Kind::AnswerBox, 0, result)); }
Script& Script::AnswerFile(std::string_view windowsPath) {
  Step s = MakeStep(Kind::AnswerFile);
  s.file = std::string(windowsPath);
  return Add(std::move(s));
}
Script& Script::CancelFile() { return Add(MakeStep(Kind::CancelFile)); }

// Returns the window a step acts on, or null if the step does not apply to the waiting dialog. A
// sheet target needs a property sheet. Inside a sheet the current page is tried first, matched by
// its template id or English id and by caption; an untargeted step then goes to the sheet. Outside
// a sheet the dialog itself must match.
HWND Script::Resolve(const Target& t, HWND dialog) const {
  // In a property sheet the dialog waiting is the sheet; a step may name one of its pages.
  const HWND sheet = SheetOf(dialog);
  const HWND page = sheet ? SheetPageDialog(sheet) : nullptr;
  if (t.sheet) return sheet;
  auto fits = [&](HWND w) {
    if (t.templateId >= 0 && t.templateId != DialogTemplateId(w) && t.templateId != DialogEnglishId(w)) return false;
    return t.caption.empty() || t.caption == DialogCaption(w);
  };
  if (page && fits(page)) return page;
  if (sheet && t.templateId < 0 && t.caption.empty()) return sheet;
  return !sheet && fits(dialog) ? dialog : nullptr;
}

std::string Script::Describe(const Step& s) const {
  // The names are looked up by the kind's numeric value, so they must stay in the order of the
  // kinds.
  static const char* const kNames[] = {"click", "type", "leave", "select", "select text", "double-click", "scroll",
                                       "Enter", "Escape", "help", "mouse move", "mouse down", "inspect",
                                       "message box answer", "file answer", "file cancel"};
  std::string d = s.line > 0 ? "line " + std::to_string(s.line) + ": " : std::string();
  d += s.kind == Kind::Action ? tu::ui::Describe(s.action) : kNames[static_cast<int>(s.kind)];
  if (s.target.sheet) d += " on the property sheet";
  if (s.target.templateId >= 0) d += " on dialog " + std::to_string(s.target.templateId);
  if (!s.target.caption.empty()) d += " on dialog \"" + ToUtf8(s.target.caption) + "\"";
  return d;
}

// Consumed steps are removed, so what remains here are the steps that never ran.
std::vector<std::string> Script::Unfinished() const {
  std::vector<std::string> out;
  for (const Step& s : steps_) out.push_back(Describe(s));
  return out;
}

// Called when a dialog waits for input. Returning false makes the modal loop cancel the dialog.
// Returning true means one step ran, even a failed one; its error is recorded and the loop goes
// on.
bool Script::NextInput(HWND dialog) {
  const HWND page = SheetPageDialog(dialog);
  std::string name = SheetOf(dialog) ? "the property sheet \"" + ToUtf8(DialogCaption(dialog)) + "\""
                                     : "dialog " + std::to_string(DialogTemplateId(dialog)) + " \"" +
                                           ToUtf8(DialogCaption(dialog)) + "\"";
  // Each dialog or page with a positive template id is recorded once, on the first wait that shows
  // it.
  for (HWND shown : {dialog, page})
    if (shown && DialogTemplateId(shown) > 0 && std::find(seen_.begin(), seen_.end(), shown) == seen_.end()) {
      seen_.push_back(shown);
      dialogsShown_.push_back(DialogTemplateId(shown));
    }
  // While stopAtFirstError_ is set, any recorded error makes every later wait cancel without
  // adding a new error.
  if (stopAtFirstError_ && !errors_.empty()) return false;  // cancelled, without a further error
  if (steps_.empty()) {
    errors_.push_back("the script ran out while " + name + " was open; it was cancelled");
    return false;
  }
  Step s = steps_.front();
  // An answer step at the front means the script expected a message box or a file dialog, not this
  // wait.
  if (s.kind == Kind::AnswerBox || s.kind == Kind::AnswerFile || s.kind == Kind::CancelFile) {
    errors_.push_back(name + " waits for input but the script expects a " + Describe(s) + "; it was cancelled");
    return false;
  }
  const HWND target = Resolve(s.target, dialog);
  if (!target) {
    errors_.push_back(name + " waits for input but the next step is a " + Describe(s) + "; it was cancelled");
    return false;
  }
  // The step is popped only once its target is found, so a step that fails to resolve still shows
  // in Unfinished.
  steps_.pop_front();
  dialog = target;
  std::string why;
  bool ok = true;
  switch (s.kind) {
    case Kind::Click: ok = tu::ui::Click(dialog, s.id, &why); break;
    case Kind::Type: ok = tu::ui::Type(dialog, s.id, s.text, &why); break;
    case Kind::Leave: ok = tu::ui::Leave(dialog, s.id, &why); break;
    case Kind::Select: ok = tu::ui::Select(dialog, s.id, s.index, &why); break;
    case Kind::SelectText: ok = tu::ui::SelectText(dialog, s.id, s.text, &why); break;
    case Kind::DoubleClick: ok = tu::ui::DoubleClick(dialog, s.id, s.index, &why); break;
    case Kind::Scroll: ok = tu::ui::Scroll(dialog, s.id, s.code, s.position, &why); break;
    case Kind::Enter: ok = tu::ui::PressEnter(dialog, &why); break;
    case Kind::Escape: ok = tu::ui::PressEscape(dialog, &why); break;
    case Kind::Help: ok = tu::ui::AskHelp(dialog, s.id, &why); break;
    case Kind::MouseMove: tu::ui::MouseMove(dialog, s.x, s.y); break;
    case Kind::MouseDown: tu::ui::MouseDown(dialog, s.x, s.y, s.shift, s.control); break;
    case Kind::Inspect:
      ++inspectionsRun_;
      if (s.look) s.look(dialog);
      break;
    case Kind::Action: ok = tu::ui::Perform(dialog, s.action, &why); break;
    default: break;
  }
  // The error names the step, with its script line, the dialog and the reason the action gave.
  if (!ok) errors_.push_back(Describe(s) + " in " + name + ": " + why);
  return true;
}

// Consumes an answer step only if it is first. Otherwise it records an error and answers as
// NullDriver would. The box is recorded either way.
int Script::MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
  MessageBoxRecord rec{ToUtf8(text), ToUtf8(caption), type, 0};
  if (!steps_.empty() && steps_.front().kind == Kind::AnswerBox) {
    rec.answer = steps_.front().code;
    steps_.pop_front();
  } else {
    errors_.push_back("unexpected message box \"" + rec.text + "\" (" + rec.caption + ")");
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL: case MB_RETRYCANCEL: case MB_YESNOCANCEL: rec.answer = IDCANCEL; break;
      case MB_YESNO: rec.answer = IDNO; break;
      case MB_ABORTRETRYIGNORE: rec.answer = IDABORT; break;
      default: rec.answer = IDOK;
    }
  }
  messageBoxes_.push_back(rec);
  return rec.answer;
}

// Records the request. The filter is a list of strings ended by an empty one, and its parts are
// joined with '|'.
bool Script::OpenFile(const OPENFILENAMEA& request, std::string& chosen) {
  FileOpenRecord rec;
  rec.title = Utf8OfAnsi(request.lpstrTitle);
  rec.initialDir = Utf8OfAnsi(request.lpstrInitialDir);
  rec.flags = request.Flags;
  for (const char* f = request.lpstrFilter; f && *f; f += std::strlen(f) + 1) {
    if (!rec.filter.empty()) rec.filter += '|';
    rec.filter += Utf8OfAnsi(f);
  }
  bool answered = false;
  if (!steps_.empty() && steps_.front().kind == Kind::AnswerFile) {
    rec.answer = chosen = steps_.front().file;
    answered = true;
    steps_.pop_front();
  } else if (!steps_.empty() && steps_.front().kind == Kind::CancelFile) {
    steps_.pop_front();
  } else {
    errors_.push_back("unexpected file-open dialog; it was cancelled");
  }
  fileOpens_.push_back(rec);
  return answered;
}

// Help and shell requests are only recorded, never carried out.
void Script::Help(HWND, const std::string& file, UINT command, ULONG_PTR data) { help_.push_back({file, command, data}); }

void Script::ShellOpen(HWND, const std::string& verb, const std::string& file, const std::string& parameters,
                       const std::string& directory, int show) {
  shell_.push_back({verb, file, parameters, directory, show});
}

}  // namespace tu::ui
