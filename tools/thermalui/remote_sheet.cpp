// The remote UI driver of the web interface: one sheet, one thread, its modal loops waiting on the
// browser. Views are taken and actions performed on the sheet's own thread only; the HTTP threads
// see the published JSON and hand over the browser's answer.
#include "remote_sheet.h"

#include <fnmatch.h>

#include <algorithm>

#include "platform/compstui.h"
#include "platform/edits.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "host.h"
#include "ui_command.h"

namespace host {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using tu::ui::Action;
namespace fs = std::filesystem;

// Act waits at most this long for the sheet's thread to publish the state that follows an answer.
// If the wait runs out, Act replies with whatever state is current, which may still carry the old
// serial.
constexpr auto kAnswerWait = std::chrono::seconds(20);  // how long a request waits for the next view
// Help and ShellOpen drop the oldest notice once a push goes past this count, so a 21st notice
// leaves the newest 20.
constexpr size_t kNoticesKept = 20;

// A handle travels as the decimal text of its pointer value. FindDialog and NextInput compare that
// text to match the browser's "dialog" back to a window.
std::string HandleText(HWND h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }
std::string Utf8(std::u16string_view s) { return tu::ui::ToUtf8(s); }

// UTF-16 strings become UTF-8. Scroll goes out as [min, max, pos] and rect as [left, top, right,
// bottom].
ordered_json ControlJson(const tu::ui::ControlView& c) {
  ordered_json items = ordered_json::array();
  for (const auto& it : c.items) items.push_back({{"text", Utf8(it.text)}, {"selected", it.selected}});
  return {{"id", c.id},
          {"kind", c.kind},
          {"flags", c.flags},
          {"text", Utf8(c.text)},
          {"enabled", c.enabled},
          {"visible", c.visible},
          {"focused", c.focused},
          {"readOnly", c.readOnly},
          {"check", c.check},
          {"items", items},
          {"selection", c.selection},
          {"scroll", {c.scrollMin, c.scrollMax, c.scrollPos}},
          {"limit", c.limit},
          {"rect", {c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}}};
}

// Width and height are read from the window's client rectangle at conversion time, not from the
// view. A client rectangle starts at 0,0, so right and bottom are the size; if the call fails, the
// zeroed RECT gives 0 by 0.
ordered_json DialogJson(const tu::ui::DialogView& v) {
  RECT client{};
  GetClientRect(v.handle, &client);
  ordered_json controls = ordered_json::array();
  for (const auto& c : v.controls) controls.push_back(ControlJson(c));
  return {{"handle", HandleText(v.handle)},
          {"template", v.templateId},
          {"english", v.englishId},
          {"caption", Utf8(v.caption)},
          {"width", client.right},
          {"height", client.bottom},
          {"focus", v.focusId},
          {"controls", controls}};
}

// Only the first of pageDialogs is sent, as "pageDialog", alongside the page names, the option
// items and the frame's buttons.
ordered_json SheetJson(const tu::ui::DialogView& v) {
  ordered_json pages = ordered_json::array(), options = ordered_json::array();
  for (const auto& p : v.pages) pages.push_back(Utf8(p));
  for (const auto& o : v.options) {
    ordered_json choices = ordered_json::array();
    for (const auto& c : o.choices) choices.push_back(Utf8(c));
    options.push_back({{"id", o.id},
                       {"level", o.level},
                       {"type", o.type},
                       {"name", Utf8(o.name)},
                       {"value", Utf8(o.value)},
                       {"sel", o.sel},
                       {"enabled", o.enabled},
                       {"visible", o.visible},
                       {"stop", o.stop},
                       {"choices", choices},
                       {"low", o.low},
                       {"high", o.high}});
  }
  // the frame's own buttons (OK, Cancel and, where the sheet has it, Apply) in the sheet's language
  std::vector<const tu::ui::ControlView*> frame;
  // Any visible push button whose id is neither IDOK nor IDCANCEL is labelled "apply" below.
  for (const auto& c : v.controls)
    if ((c.kind == TU_KIND_PUSHBUTTON || c.kind == TU_KIND_DEFPUSHBUTTON) && c.visible) frame.push_back(&c);
  // Sorting by left edge gives the browser the on-screen order: buttons at x 300, 100 and 200 are
  // sent as 100, 200, 300.
  std::sort(frame.begin(), frame.end(), [](auto* a, auto* b) { return a->rect.left < b->rect.left; });  // as laid out
  ordered_json buttons = ordered_json::array();
  for (const tu::ui::ControlView* c : frame)
    buttons.push_back({{"action", c->id == IDOK ? "ok" : c->id == IDCANCEL ? "cancel" : "apply"},
                       {"text", Utf8(c->text)},
                       {"enabled", c->enabled}});
  // "pageDialog" is null when pageDialogs is empty, and FindDialog tests for that before comparing
  // handles.
  return {{"handle", HandleText(v.handle)},
          {"caption", Utf8(v.caption)},
          {"buttons", buttons},
          {"pages", pages},
          {"page", v.page},
          {"pageTemplate", v.pageTemplateId},  // -1: the option tree, shown from "options"
          {"options", options},
          {"pageDialog", v.pageDialogs.empty() ? ordered_json(nullptr) : DialogJson(v.pageDialogs.front())}};
}

// Returns the part of the published view whose handle equals the given text: the lone dialog, the
// sheet frame or the sheet's page dialog. It returns null for no view or no match, which Act
// reports as stale.
const ordered_json* FindDialog(const ordered_json& view, const std::string& handle) {
  if (view.is_null()) return nullptr;
  if (view["kind"] == "dialog") return view["dialog"]["handle"] == handle ? &view["dialog"] : nullptr;
  const ordered_json& sheet = view["sheet"];
  if (sheet["handle"] == handle) return &sheet;
  if (!sheet["pageDialog"].is_null() && sheet["pageDialog"]["handle"] == handle) return &sheet["pageDialog"];
  return nullptr;
}

// The actions of a request: "action" (one) or "actions" (a few, done in turn: a field typed and
// left is one gesture of the person).
constexpr size_t kMostActions = 8;
// "actions" wins only when it is an array; otherwise "action" is used. An empty result is refused
// by Act, which also caps the count at kMostActions.
std::vector<json> ActionsOf(const json& body) {
  if (body.contains("actions") && body["actions"].is_array()) return body["actions"].get<std::vector<json>>();
  if (body.contains("action")) return {body["action"]};
  return {};
}

// The two flags tell Act which checks an action needs: a control id in the named dialog, or a
// visible option item of the sheet.
struct ActionName {
  const char* name;
  Action::Kind kind;
  bool control;  // names a control of a dialog
  bool option;   // names an option item of a sheet
};
// ParseAction matches "kind" against these names exactly.
constexpr ActionName kActions[] = {
    {"click", Action::Kind::Click, true, false},        {"type", Action::Kind::Type, true, false},
    {"leave", Action::Kind::Leave, true, false},        {"select", Action::Kind::Select, true, false},
    {"selecttext", Action::Kind::SelectText, true, false}, {"dblclick", Action::Kind::DoubleClick, true, false},
    {"scroll", Action::Kind::Scroll, true, false},      {"enter", Action::Kind::Enter, false, false},
    {"escape", Action::Kind::Escape, false, false},     {"help", Action::Kind::Help, true, false},
    {"mousemove", Action::Kind::MouseMove, false, false}, {"mousedown", Action::Kind::MouseDown, false, false},
    {"page", Action::Kind::Page, false, false},         {"item", Action::Kind::Item, false, true},
    {"push", Action::Kind::Push, false, true},          {"ok", Action::Kind::Ok, false, false},
    {"cancel", Action::Kind::Cancel, false, false},     {"apply", Action::Kind::Apply, false, false},
};

// The action record of a browser's action; false with the reason for a malformed one.
bool ParseAction(const json& a, const ActionName*& name, Action& out, std::string& error) {
  if (!a.is_object() || !a.contains("kind") || !a["kind"].is_string()) {
    error = "\"action\" must be an object with a \"kind\"";
    return false;
  }
  // name is cleared first, so a kind not in the table leaves it null.
  name = nullptr;
  for (const ActionName& n : kActions)
    if (a["kind"] == n.name) name = &n;
  if (name == nullptr) {
    error = "unknown action kind " + a["kind"].dump();
    return false;
  }
  out.kind = name->kind;
  // Each numeric field, when present, must be an integer from -2147483647 to 2147483647. A value
  // such as 3.5 or 4294967296 is refused here, before value() converts it to int.
  for (const char* key : {"id", "index", "code", "position", "x", "y"}) {
    if (!a.contains(key)) continue;
    if (!a[key].is_number_integer() || a[key].get<long long>() < -2147483647LL || a[key].get<long long>() > 2147483647LL) {
      error = std::string("\"") + key + "\" must be a whole number";
      return false;
    }
  }
  // Absent fields default to 0, so an action without "id" aims at id 0.
  out.id = a.value("id", 0);
  out.index = a.value("index", 0);
  out.code = a.value("code", 0);
  out.position = a.value("position", 0);
  out.x = a.value("x", 0);
  out.y = a.value("y", 0);
  for (const char* key : {"shift", "control"})
    if (a.contains(key) && !a[key].is_boolean()) {
      error = std::string("\"") + key + "\" must be true or false";
      return false;
    }
  out.shift = a.value("shift", false);
  out.control = a.value("control", false);
  // "text" is optional; when absent it stays empty, which passes Act's line-break and NUL checks.
  if (a.contains("text")) {
    if (!a["text"].is_string()) {
      error = "\"text\" must be a string";
      return false;
    }
    out.text = tu::ui::FromUtf8(a["text"].get<std::string>());
    // Only an "item" action with text is marked to be resolved by its text; for every other kind,
    // byText keeps the Action record's default.
    out.byText = out.kind == Action::Kind::Item;
  }
  return true;
}

// Maps the MB_TYPEMASK bits to the button names the browser is offered, in that order. Any other
// type, MB_OK included, offers only "ok".
std::vector<const char*> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {"ok", "cancel"};
    case MB_YESNO: return {"yes", "no"};
    case MB_YESNOCANCEL: return {"yes", "no", "cancel"};
    case MB_RETRYCANCEL: return {"retry", "cancel"};
    case MB_ABORTRETRYIGNORE: return {"abort", "retry", "ignore"};
  }
  return {"ok"};
}
// An unknown name gives IDCANCEL; Act has already refused names the box did not offer.
int AnswerId(const std::string& name) {
  static const std::pair<const char*, int> kIds[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},
                                                     {"no", IDNO},       {"abort", IDABORT},   {"retry", IDRETRY},
                                                     {"ignore", IDIGNORE}};
  for (const auto& [n, id] : kIds)
    if (name == n) return id;
  return IDCANCEL;
}
// What a box answers when nobody does: its cancelling button, as closing it would.
int UnansweredId(UINT type) {
  // Looks for cancel, then no, then abort. For example, MB_YESNOCANCEL gives IDCANCEL, MB_YESNO
  // gives IDNO, and MB_OK falls through to IDOK.
  const std::vector<const char*> b = ButtonsOf(type);
  for (const char* n : {"cancel", "no", "abort"})
    if (std::find_if(b.begin(), b.end(), [&](const char* x) { return std::string(x) == n; }) != b.end())
      return AnswerId(n);
  return IDOK;
}

}  // namespace

// touched_ starts at construction, so the idle limit counts from creation until a browser first
// reads the state.
SheetSession::SheetSession(DriverModule& module, SheetRequest request)
    : module_(module), request_(std::move(request)), touched_(std::chrono::steady_clock::now()) {}

// Cancel makes any waiting Publish return false, so the sheet's loops unwind and Run ends before
// the join.
SheetSession::~SheetSession() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

// Blocks until Run has published a first state (serial_ above 0) or has ended, so the caller's
// first State already has a view or an end.
void SheetSession::Start() {
  thread_ = std::thread([this] { Run(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return serial_ > 0 || ended_; });
}

// While registered as driver, the sheet's dialogs reach NextInput, MessageBox, OpenFile, Help and
// ShellOpen on this thread. OpenPrinterSheet returns only when the sheet closes; what follows
// turns its outcome and the refused stores into the "end" result.
void SheetSession::Run() {
  tu::ui::SetDriver(this);
  // the page's language, for this sheet's thread only: it wins over the printer's language file
  // for what the page shows; other sheets and the spooler's calls keep their own
  PlatformSetThreadLangID(request_.language);
  ordered_json result;
  std::string error;
  OpenedPrinter printer;
  // Document sheets are the printing preferences; device sheets are the printer's properties.
  const char* entry = request_.document ? "DrvDocumentPropertySheets" : "DrvDevicePropertySheets";
  auto sheetFunction = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(module_.handle(), entry));
  // Stays -1 when the export is missing or the printer does not open; otherwise OpenPrinterSheet's
  // result decides.
  LONG pages = -1;
  DWORD outcome = CPSUI_CANCEL;
  std::vector<uint8_t> dmIn = request_.devmode, dmOut;
  if (sheetFunction == nullptr) error = module_.path() + " does not export " + entry;
  else if (printer.Open(request_.printer, error))
    pages = OpenPrinterSheet(sheetFunction, printer.get(), request_.printer, request_.document, dmIn, dmOut, outcome,
                             error);
  // What the sheet's dialogs and its OK could not store (refused because someone else changed it
  // meanwhile, or failed), in the order it happened.
  std::vector<PlatformNotStored> notStored = PlatformTakeNotStored();
  // A negative result with CPSUI_OK means OK was pressed but nothing was kept. It is reported as
  // "ok" with stored false, not as "failed".
  const bool okNotKept = pages < 0 && outcome == CPSUI_OK;
  if (okNotKept) {
    // closed with OK, but the driver or the store refused the result: nothing of it was kept
    const std::string prefix = "not stored: ";
    // Strips a leading "not stored: " so the prefix is not doubled. For example, "not stored:
    // someone else changed it" becomes "someone else changed it" and marks changedMeanwhile.
    const std::string why = error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
    notStored.push_back({why, why.find("someone else changed") != std::string::npos});
  }
  // "failed" is only for a sheet that did not open; an empty error gets a fixed message.
  if (pages < 0 && !okNotKept) {
    result = {{"result", "failed"}, {"error", error.empty() ? "the sheet did not open" : error}};
  } else if (outcome == CPSUI_OK && request_.document) {
    // The printing preferences' result becomes the printer's default settings, as the commands
    // and the job check read them; stored through the handle the sheet was opened with, so that
    // preferences someone else stored meanwhile are not overwritten.
    const auto* dm = reinterpret_cast<const DEVMODEW*>(dmOut.data());
    // The length stored is dmSize plus dmDriverExtra, read only when the buffer holds a whole
    // DEVMODEW. For example, dmSize 220 and dmDriverExtra 1000 need at least 1220 bytes returned.
    const size_t size = dmOut.size() >= sizeof(DEVMODEW) ? static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra : 0;
    // A zero or oversized length stores nothing and becomes a not-stored entry instead.
    if (size == 0 || size > dmOut.size())
      notStored.push_back({"the driver gave back no device mode", false});
    else if (!SpoolerSetDevModeFor(printer.get(), dmOut.data(), size, &error))
      notStored.push_back({error, GetLastError() == ERROR_CHANGED_SINCE_READ});
  }
  // "stored" appears after OK, and after Cancel only when something still failed. Messages are
  // joined with "; ", and changedMeanwhile is true if any single entry was such a refusal.
  if (pages >= 0 || okNotKept) {
    result = {{"result", outcome == CPSUI_OK ? "ok" : "cancelled"}};
    if (outcome == CPSUI_OK || !notStored.empty()) result["stored"] = notStored.empty();
    if (!notStored.empty()) {
      std::string all;
      bool changedMeanwhile = false;
      for (const PlatformNotStored& n : notStored) {
        all += (all.empty() ? "" : "; ") + n.message;
        changedMeanwhile |= n.changedMeanwhile;
      }
      result["error"] = all;
      result["changedMeanwhile"] = changedMeanwhile;
    }
  }
  tu::ui::SetDriver(nullptr);
  {
    // Clearing the view and advancing serial_ under the lock wakes Start, Act and Cancel on
    // changed_, and each then sees ended_.
    std::lock_guard lock(mutex_);
    ended_ = true;
    result_ = result;
    view_ = nullptr;
    modal_ = nullptr;
    handles_.clear();
    picture_.clear();
    ++serial_;
    changed_.notify_all();
  }
  // The callback runs after the lock is released, so it can take the session's lock through State
  // or Ended.
  if (request_.ended) request_.ended();
}

// Publishes view_ and modal_ as a new serial, then blocks the sheet's thread (the wait releases
// the lock) until Act hands over an answer or the session is cancelled. It returns true with
// answer_ set, false when cancelled.
bool SheetSession::Publish(std::unique_lock<std::mutex>& lock) {
  ++serial_;
  // A leftover answer must not be taken for this new state.
  answer_.reset();
  changed_.notify_all();
  while (!answer_ && !cancelled_) {
    // The deadline is recomputed on each wake because State, Act and Picture move touched_
    // forward. With a 10-minute idle limit and touches at minutes 0 and 8, a wake at minute 10
    // keeps waiting until 18.
    const auto deadline = touched_ + request_.idle;
    // Only a timeout with the idle time truly passed cancels; a notify or a spurious wake loops
    // again.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && std::chrono::steady_clock::now() >= touched_ + request_.idle)
      cancelled_ = true;  // nobody looked at the sheet for too long: it ends storing nothing
  }
  return !cancelled_;
}

// Requires Publish to have returned true, so answer_ holds a value.
json SheetSession::Take() {
  json answer = std::move(*answer_);
  answer_.reset();
  // Act refuses new bodies while taken_ equals serial_, that is, from this take until the next
  // Publish or the end.
  taken_ = serial_;  // until the next state is published, the sheet is busy with this answer
  return answer;
}

// Called each time a dialog waits for input. It snapshots the dialog or its whole sheet, publishes
// it, waits for the answer and performs the answer's actions on this thread. It returns false when
// cancelled or when no view could be taken.
bool SheetSession::NextInput(HWND dialog) {
  std::unique_lock lock(mutex_);
  if (cancelled_) return false;
  // A page dialog belongs to a sheet, and then the whole sheet is viewed, so the browser sees the
  // frame and the current page together.
  const HWND sheet = tu::ui::SheetOf(dialog);
  tu::ui::DialogView v;
  std::string why;
  if (!tu::ui::TakeView(sheet ? sheet : dialog, v, &why)) return false;
  // handles_ lists the windows an answer may name: the viewed window and, for a sheet, each of its
  // page dialogs.
  handles_ = {v.handle};
  if (sheet) {
    view_ = {{"kind", "sheet"}, {"sheet", SheetJson(v)}};
    for (const auto& page : v.pageDialogs) handles_.push_back(page.handle);
    // The option tree page (-1) gets no picture, since the browser draws it from "options".
    picture_ = v.pageTemplateId != -1 && !v.pageDialogs.empty() ? tu::ui::RenderDialogSvg(v.pageDialogs.front().handle)
                                                                : std::string();
  } else {
    view_ = {{"kind", "dialog"}, {"dialog", DialogJson(v)}};
    picture_ = tu::ui::RenderDialogSvg(dialog);
  }
  // A dialog waiting for input has no message box or file dialog over it.
  modal_ = nullptr;
  if (!Publish(lock)) return false;
  const json answer = Take();
  HWND target = nullptr;
  // The browser names the dialog by its handle text, which Act matched against the published view;
  // if none of handles_ matches, target stays null.
  for (HWND h : handles_)
    if (HandleText(h) == answer["dialog"].get<std::string>()) target = h;
  // The lock is released while performing because an action can open a message box or file dialog,
  // which reenters MessageBox or OpenFile and locks again.
  lock.unlock();
  std::string refused;
  for (const json& a : ActionsOf(answer)) {
    const ActionName* name = nullptr;
    Action action;
    ParseAction(a, name, action, why);  // checked when it was handed over
    why.clear();
    // Stops at the first refused action and skips the rest of the request; the refusal appears in
    // the next state as "refused".
    if (!tu::ui::Perform(target, action, &why)) {
      refused = tu::ui::Describe(action) + ": " + why;
      break;
    }
  }
  // refused_ is written under the lock; Act cleared it before handing the answer over.
  lock.lock();
  refused_ = refused;
  return true;
}

// Publishes the box as modal_ over the last view and returns the id of the button chosen. A
// cancelled or abandoned session gets the id that closing the box would give.
int SheetSession::MessageBox(HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
  std::unique_lock lock(mutex_);
  if (cancelled_) return UnansweredId(type);
  // 0xF0 keeps the icon bits. Stop, exclamation and question map to their names; anything else, no
  // icon included, maps to "information".
  const UINT icon = type & 0xF0;
  modal_ = {{"kind", "message"},
            {"caption", Utf8(caption)},
            {"text", Utf8(text)},
            {"icon", icon == MB_ICONSTOP ? "stop" : icon == MB_ICONEXCLAMATION ? "warning" : icon == MB_ICONQUESTION ? "question" : "information"},
            {"buttons", ButtonsOf(type)}};
  // Act has refused answers that are not among the offered buttons; the "cancel" default only
  // covers a missing field.
  const int id = Publish(lock) ? AnswerId(Take().value("answer", "cancel")) : UnansweredId(type);
  modal_ = nullptr;
  return id;
}

// Lists the names of regular files directly in dataFolder, skipping links, that match any pattern
// case-insensitively, sorted. An empty pattern list accepts every file, and an unreadable folder
// yields an empty list through ec.
std::vector<std::string> SheetSession::PickerFiles(const std::vector<std::string>& patterns) const {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(request_.dataFolder, ec)) {
    const std::string name = e.path().filename().string();
    // only plain files of the folder itself, never through a link that leads out of it
    if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
    // fnmatch returns 0 on a match; with FNM_CASEFOLD, "*.txt" matches "Notes.TXT".
    bool fits = patterns.empty();
    for (const auto& p : patterns) fits |= fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    if (fits) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The browser may pick only a file from dataFolder. The method returns true with chosen holding
// the Windows form of the path, and false when cancelled or when nothing was chosen.
bool SheetSession::OpenFile(const OPENFILENAMEA& request, std::string& chosen) {
  // The filter: pairs of description and patterns; the one at nFilterIndex (from 1) applies.
  std::vector<std::string> patterns;
  std::string description;
  if (request.lpstrFilter != nullptr) {
    const char* at = request.lpstrFilter;
    // lpstrFilter is a run of NUL-terminated strings ending with an empty one, read as description
    // and patterns pairs; n counts the pairs from 1.
    for (DWORD n = 1; *at != 0; ++n) {
      const std::string desc = at;
      at += desc.size() + 1;
      const std::string pats = at;
      at += pats.size() + 1;
      // An nFilterIndex of 0 is treated as 1.
      if (n == std::max<DWORD>(request.nFilterIndex, 1)) {
        description = desc;
        // Splits on ';', dropping empty pieces and "*.*". For example, "*.txt;*.*;;*.ini" keeps
        // "*.txt" and "*.ini"; "*.*" alone leaves the list empty, so every file fits.
        for (size_t s = 0; s <= pats.size();) {
          const size_t e = std::min(pats.find(';', s), pats.size());
          if (e > s && pats.substr(s, e - s) != "*.*") patterns.push_back(pats.substr(s, e - s));
          s = e + 1;
        }
      }
      if (*at == 0) break;
    }
  }
  std::unique_lock lock(mutex_);
  if (cancelled_) return false;
  // pickerFiles_ is kept so that Act accepts only a name from exactly this list.
  pickerFiles_ = PickerFiles(patterns);
  modal_ = {{"kind", "file"},
            {"title", request.lpstrTitle ? AnsiToUtf8(request.lpstrTitle) : std::string()},
            {"filter", AnsiToUtf8(description)},
            {"folder", request_.dataFolder.string()},
            {"files", pickerFiles_}};
  std::string file;
  if (Publish(lock))
    if (const json answer = Take(); answer.contains("file") && answer["file"].is_string()) file = answer["file"];
  modal_ = nullptr;
  // A null or empty file, or a cancelled session, counts as cancelling the dialog.
  if (file.empty()) return false;
  // The name joined here is a plain file name from dataFolder's own listing, because Act refused
  // anything else.
  return WindowsPath((request_.dataFolder / file).string(), chosen);
}

// A help request opens nothing; it becomes a notice in the state that says whether the help file
// exists on this side.
void SheetSession::Help(HWND, const std::string& file, UINT command, ULONG_PTR data) {
  if (command == HELP_QUIT) return;  // the help file closing: nothing for the person to see
  std::lock_guard lock(mutex_);
  const std::string path = PosixPath(AnsiToUtf8(file));
  std::error_code ec;
  // noticed_ numbers the notices in increasing order, so a browser can tell which ones it has
  // shown even after old ones are dropped.
  notices_.push_back({{"n", ++noticed_},
                      {"kind", "help"},
                      {"file", path},
                      {"command", command},
                      {"topic", static_cast<uint64_t>(data)},
                      {"available", !path.empty() && fs::is_regular_file(path, ec)}});
  if (notices_.size() > kNoticesKept) notices_.erase(notices_.begin());
}

// Opening a document or link is likewise only recorded as a notice; nothing is started.
void SheetSession::ShellOpen(HWND, const std::string& verb, const std::string& file, const std::string&,
                             const std::string&, int) {
  std::lock_guard lock(mutex_);
  notices_.push_back({{"n", ++noticed_}, {"kind", "open"}, {"verb", AnsiToUtf8(verb)}, {"target", AnsiToUtf8(file)}});
  if (notices_.size() > kNoticesKept) notices_.erase(notices_.begin());
}

ordered_json SheetSession::StateLocked() const {
  // After the end, the reply carries "end" instead of "view" and "modal"; "refused" is included
  // only when not empty. The caller holds the lock.
  ordered_json out = {{"serial", serial_},
                      {"printer", request_.printer},
                      {"sheet", request_.document ? "document" : "device"},
                      {"state", ended_ ? "ended" : "open"},
                      {"timeout", std::chrono::duration_cast<std::chrono::seconds>(request_.idle).count()}};
  if (ended_) out["end"] = result_;
  else {
    out["view"] = view_;
    out["modal"] = modal_;
  }
  out["notices"] = notices_;
  if (!refused_.empty()) out["refused"] = refused_;
  return out;
}

// A peek reads without counting as attention, so polling with peek does not keep an abandoned
// sheet alive.
ordered_json SheetSession::State(bool peek) {
  std::lock_guard lock(mutex_);
  if (!peek) touched_ = std::chrono::steady_clock::now();
  return StateLocked();
}

// Checks the body against the published state: serial, open modal, named dialog, controls, options
// and pages. On a refusal it returns an HTTP status with error set; otherwise it hands the body to
// the sheet's thread and returns 200 with the next state in out.
int SheetSession::Act(const json& body, ordered_json& out, std::string& error) {
  std::unique_lock lock(mutex_);
  touched_ = std::chrono::steady_clock::now();
  const auto refuse = [&](int status, const std::string& why) {
    error = why;
    return status;
  };
  if (!body.is_object()) return refuse(400, "the body is not a JSON object");
  if (!body.contains("serial") || !body["serial"].is_number_unsigned())
    return refuse(400, "\"serial\" must be the serial of the state the page shows");
  if (ended_) return refuse(409, "the sheet has ended");
  // One answer at a time: while an answer waits to be taken, or has been taken with nothing new
  // published yet, other bodies are refused.
  if (answer_ || taken_ == serial_) return refuse(409, "the sheet is still busy with the previous action");
  // The serial must match exactly; a page showing state 4 while the sheet is at 5 gets 409.
  if (body["serial"].get<uint64_t>() != serial_)
    return refuse(409, "stale state " + body["serial"].dump() + ": the sheet shows state " + std::to_string(serial_) +
                           " now; reload it");
  if (!modal_.is_null()) {
    if (modal_["kind"] == "message") {
      if (!body.contains("answer") || !body["answer"].is_string())
        return refuse(409, "a message box is open: answer it with \"answer\"");
      const std::string a = body["answer"];
      bool offered = false;
      // The buttons are the names ButtonsOf offered, compared as JSON strings.
      for (const auto& b : modal_["buttons"]) offered |= b == a;
      if (!offered) return refuse(400, "the message box has no button \"" + a + "\"");
    } else {
      if (!body.contains("file") || !(body["file"].is_null() || body["file"].is_string()))
        return refuse(409, "a file dialog is open: answer it with \"file\" (a name, or null to cancel)");
      // Only a name from the offered list passes, so a path such as "../x" is refused.
      if (body["file"].is_string() &&
          std::find(pickerFiles_.begin(), pickerFiles_.end(), body["file"].get<std::string>()) == pickerFiles_.end())
        return refuse(403, "\"" + body["file"].get<std::string>() + "\" is not one of the files offered in " +
                               request_.dataFolder.string());
    }
  } else {
    if (!body.contains("dialog") || !body["dialog"].is_string()) return refuse(400, "\"dialog\" must name the dialog acted on");
    const std::vector<json> actions = ActionsOf(body);
    if (actions.empty() || actions.size() > kMostActions)
      return refuse(400, "\"action\" (one) or \"actions\" (1 to " + std::to_string(kMostActions) + ") is missing");
    const ordered_json* dialog = FindDialog(view_, body["dialog"]);
    if (dialog == nullptr) return refuse(409, "dialog " + body["dialog"].dump() + " is not shown (stale)");
    // isSheet holds only when the named dialog is the sheet frame itself, not its page dialog;
    // option and page actions require it.
    const bool isSheet = view_["kind"] == "sheet" && &view_["sheet"] == dialog;
    for (const json& a : actions) {
      const ActionName* name = nullptr;
      Action action;
      std::string why;
      if (!ParseAction(a, name, action, why)) return refuse(400, why);
      bool multiline = false;
      // A control action must name an id shown in that dialog; only a multiline edit control may
      // then take line breaks.
      if (name->control) {
        bool found = false;
        if (dialog->contains("controls"))
          for (const auto& c : (*dialog)["controls"])
            if (c["id"] == action.id) {
              found = true;
              // If several controls share the id, the last one decides multiline.
              multiline = c["kind"] == TU_KIND_EDITTEXT && (c["flags"].get<uint32_t>() & TU_FLAG_MULTILINE) != 0;
            }
        if (!found) return refuse(409, "the dialog shows no control " + std::to_string(action.id) + " (stale)");
      }
      // a field of one line never holds a line break (it would become a line of a file) or a NUL
      if (!multiline && action.text.find_first_of(u"\r\n", 0) != std::u16string::npos)
        return refuse(400, "a single-line field takes no line breaks");
      if (action.text.find(u'\0') != std::u16string::npos) return refuse(400, "a field takes no NUL characters");
      if (name->option) {
        bool found = false;
        if (isSheet)
          for (const auto& o : (*dialog)["options"]) found |= o["id"] == action.id && o["visible"] == true;
        if (!found) return refuse(409, "the sheet shows no option item " + std::to_string(action.id) + " (stale)");
      }
      // A page index must lie from 0 to the page count minus 1; with three pages, 0, 1 and 2 are
      // accepted.
      if (action.kind == Action::Kind::Page &&
          (!isSheet || action.index < 0 || action.index >= static_cast<int>((*dialog)["pages"].size())))
        return refuse(409, "the sheet has no page " + std::to_string(action.index));
    }
  }
  // before lets the wait below notice the sheet's next publish.
  const uint64_t before = serial_;
  refused_.clear();
  answer_ = body;
  changed_.notify_all();
  // the answer is taken on the sheet's thread; what it shows next is the reply
  changed_.wait_for(lock, kAnswerWait, [&] { return serial_ != before || ended_; });
  // After kAnswerWait the reply is the current state, even if the sheet has not moved on.
  out = StateLocked();
  return 200;
}

// Returns the SVG of the dialog last viewed, or empty for the option tree page and after the end.
// Reading it counts as attention, like State.
std::string SheetSession::Picture() {
  std::lock_guard lock(mutex_);
  touched_ = std::chrono::steady_clock::now();
  return picture_;
}

// Sets cancelled_, so Publish stops waiting and NextInput, MessageBox and OpenFile give up. If the
// thread was started, it waits for Run to end; the destructor calls it too.
void SheetSession::Cancel() {
  std::unique_lock lock(mutex_);
  cancelled_ = true;
  changed_.notify_all();
  if (thread_.joinable()) changed_.wait(lock, [this] { return ended_; });
}

// Reports under the lock whether Run has finished and published its end result.
bool SheetSession::Ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace host
