// thermalui ui: the property sheets of a printer under a scripted user.
#include "ui_command.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "driver.h"
#include "platform/compstui.h"
#include "platform/edits.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"

namespace host {

// The step grammar that ParseScript reads; a step or keyword added to the parser belongs in this
// text too. The IDs it lists are the driver's dialog template and control IDs as the driver uses
// them.
const char* const kUiScriptHelp =
    "The script: one step a line; '#' starts a comment; texts in double quotes with \\\" and \\\\.\n"
    "  on ID | on any | on caption \"TEXT\" | on sheet   the dialog the next steps act on (a dialog page\n"
    "                                                 of the sheet by its template ID; 'on sheet' the sheet)\n"
    "  click ID            type ID \"TEXT\" (replaces the text)   leave ID (the field loses the focus)\n"
    "  select ID INDEX     select ID \"TEXT\"     dblclick ID INDEX     scroll ID CODE [POS]\n"
    "                      (CODE: a number or lineup, linedown, pageup, pagedown, thumbposition,\n"
    "                      thumbtrack, top, bottom, endscroll)\n"
    "  enter   escape   help ID\n"
    "  answer ok|cancel|yes|no          the next message box\n"
    "  file \"PATH\" | file cancel        the next file-open dialog\n"
    "  page N            the sheet's tab N, counted from 0\n"
    "  item ID VALUE     an option item: a number, an entry index or \"text\" (its page comes forward)\n"
    "  push ID           an option item's button\n"
    "  ok   cancel   apply\n"
    "  wait              says so on standard error and holds the sheet open until a line comes on\n"
    "                    standard input (not with --script -)\n"
    "The document sheet's buttons: push 110 printer memory (107), 111 advanced set-up (200-223),\n"
    "112 barcode fonts (108), 114 stocks (114), 121 code pages (131). The Device page (page 0, on 130):\n"
    "click 125 barcode fonts, 128 printer settings (110), 132 language (113).\n"
    "A script that runs out, or a step that goes wrong, cancels what is open: nothing is stored.";

namespace {

// One word of a script line. `quoted` keeps a text apart from a bare word, so "ok" in quotes is
// not the keyword ok, and "" still counts as an argument although its text is empty.
struct Token {
  std::string text;
  bool quoted = false;
};

// The words of a line; false with the reason for an unterminated text or a bad escape.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
  // Scans left to right. Blanks separate words and '#' outside a text ends the line. A double
  // quote also ends a bare word, so abc"d e" yields the bare word abc followed by the text d e.
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Only reached outside a text; inside quotes '#' is kept as part of the text.
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // Inside a text a backslash takes only the next character, which must be " or \. A
        // backslash as the last character of the line fails too.
        if (d == '\\') {
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
            why = "a backslash in a text escapes only \" and \\";
            return false;
          }
          t.text += line[i++];
          continue;
        }
        t.text += d;
      }
      if (!closed) {
        why = "a text without its closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') t.text += line[i++];
    }
    // Pushed even when its text is empty, so "" is an argument with an empty text.
    out.push_back(std::move(t));
  }
  return true;
}

// Decimal integers only. Quoted tokens, empty words and trailing characters such as 12x fail. The
// accepted range is -2147483647 to 2147483647, so the most negative int is refused.
bool Number(const Token& t, int& out) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(t.text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

// A scroll code is one of the nine names or any number Number accepts. A quoted name is not looked
// up and then fails in Number as well, so "top" in quotes is refused.
bool ScrollCode(const Token& t, int& out) {
  static const std::map<std::string, int> kCodes = {
      {"lineup", SB_LINEUP},     {"linedown", SB_LINEDOWN},       {"pageup", SB_PAGEUP},
      {"pagedown", SB_PAGEDOWN}, {"thumbposition", SB_THUMBPOSITION}, {"thumbtrack", SB_THUMBTRACK},
      {"top", SB_TOP},           {"bottom", SB_BOTTOM},           {"endscroll", SB_ENDSCROLL}};
  if (auto it = kCodes.find(t.text); !t.quoted && it != kCodes.end()) {
    out = it->second;
    return true;
  }
  return Number(t, out);
}

// Reads the script into the scripted driver; false with "LINE N: reason".
bool ParseScript(std::istream& in, tu::ui::Script& script, std::string& error, bool waitAllowed) {
  // Lines are counted from 1. AtLine gives the script the number of each non-empty line before
  // that line's step is added.
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::vector<Token> w;
    std::string why;
    if (!Tokenize(line, w, why)) {
      error = "line " + std::to_string(n) + ": " + why;
      return false;
    }
    // Blank and comment-only lines add nothing, not even an AtLine.
    if (w.empty()) continue;
    script.AtLine(n);
    const std::string& step = w[0].text;
    // args counts the words after the step name; w is non-empty here, so size - 1 cannot wrap. On
    // a miss it writes a reason such as "'scroll' takes 2 or 3 arguments" or "'click' takes 1
    // argument".
    auto args = [&](size_t low, size_t high) {
      if (w.size() - 1 >= low && w.size() - 1 <= high) return true;
      why = "'" + step + "' takes " + (low == high ? std::to_string(low) : std::to_string(low) + " or " + std::to_string(high)) +
            " argument" + (high == 1 ? "" : "s");
      return false;
    };
    // Filled by needId and needNumber. extra stays 0 when scroll is given no position, and that 0
    // is passed on.
    int id = 0, value = 0, extra = 0;
    auto needId = [&](size_t at) {
      if (Number(w[at], id)) return true;
      why = "'" + w[at].text + "' is no control or item id";
      return false;
    };
    auto needNumber = [&](size_t at, int& out, const char* what) {
      if (Number(w[at], out)) return true;
      why = "'" + w[at].text + "' is no " + what;
      return false;
    };
    bool ok = true;
    // Checked first, so a quoted "click" is not taken as the step click.
    if (w[0].quoted) {
      ok = false;
      why = "a step begins with its name, not a text";
    } else if (step == "on") {
      // The forms are tried in order. When needId fails it has already written its reason, which
      // the last branch keeps. The generic message covers the rest, e.g. on caption TEXT without
      // quotes, which has three words and so never reaches needId.
      ok = args(1, 2);
      if (ok && w.size() == 2 && !w[1].quoted && w[1].text == "any") script.OnAny();
      else if (ok && w.size() == 2 && !w[1].quoted && w[1].text == "sheet") script.OnSheet();
      else if (ok && w.size() == 3 && w[1].text == "caption" && w[2].quoted) script.OnCaption(w[2].text);
      else if (ok && w.size() == 2 && needId(1)) script.On(id);
      else if (ok) {
        ok = false;
        if (why.empty()) why = "'on' takes an ID, any, sheet or caption \"TEXT\"";
      }
    } else if (step == "click" || step == "leave" || step == "help" || step == "push") {
      ok = args(1, 1) && needId(1);
      if (ok) {
        if (step == "click") script.Click(id);
        else if (step == "leave") script.Leave(id);
        else if (step == "help") script.Help(id);
        else script.Push(id);
      }
    } else if (step == "type") {
      ok = args(2, 2) && needId(1);
      if (ok && !w[2].quoted) {
        ok = false;
        why = "'type' takes its text in double quotes";
      }
      if (ok) script.Type(id, w[2].text);
    } else if (step == "select" || step == "item") {
      // A quoted third word picks the text variant; anything else must be a number. When args,
      // needId or needNumber fails, its reason is already in why and only ok is cleared.
      ok = args(2, 2) && needId(1);
      if (ok && w[2].quoted) {
        if (step == "select") script.SelectText(id, w[2].text);
        else script.ItemText(id, w[2].text);
      } else if (ok && needNumber(2, value, step == "select" ? "entry index" : "value")) {
        if (step == "select") script.Select(id, value);
        else script.Item(id, value);
      } else {
        ok = false;
      }
    } else if (step == "dblclick") {
      ok = args(2, 2) && needId(1) && needNumber(2, value, "entry index");
      if (ok) script.DoubleClick(id, value);
    } else if (step == "scroll") {
      ok = args(2, 3) && needId(1);
      // The code may be a name or a number. With three arguments the fourth word is the position;
      // with two, the position is 0.
      if (ok && !ScrollCode(w[2], value)) {
        ok = false;
        why = "'" + w[2].text + "' is no scroll code";
      }
      if (ok && w.size() == 4) ok = needNumber(3, extra, "position");
      if (ok) script.Scroll(id, value, extra);
    } else if (step == "enter" || step == "escape" || step == "ok" || step == "cancel" || step == "apply") {
      ok = args(0, 0);
      if (ok) {
        if (step == "enter") script.Enter();
        else if (step == "escape") script.Escape();
        else if (step == "ok") script.Ok();
        else if (step == "cancel") script.Cancel();
        else script.Apply();
      }
    } else if (step == "wait") {
      ok = args(0, 0);
      // With --script - the script itself came from standard input, which a wait would read again.
      if (ok && !waitAllowed) {
        ok = false;
        why = "'wait' reads standard input, which holds the script itself";
      }
      // Holds the sheet open until a line (or the end) comes on standard input: another person or
      // program may act on the printer meanwhile.
      if (ok) script.Inspect([](HWND) {
          std::cerr << "thermalui: waiting for a line on standard input" << std::endl;
          std::string go;
          std::getline(std::cin, go);
        });
    } else if (step == "page") {
      ok = args(1, 1) && needNumber(1, value, "page number");
      if (ok) script.Page(value);
    } else if (step == "answer") {
      static const std::map<std::string, int> kAnswers = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
      ok = args(1, 1);
      // find runs only when the count is right; otherwise the iterator stays at end() and is never
      // dereferenced.
      auto it = ok ? kAnswers.find(w[1].text) : kAnswers.end();
      if (ok && (w[1].quoted || it == kAnswers.end())) {
        ok = false;
        why = "'answer' takes ok, cancel, yes or no";
      }
      if (ok) script.AnswerMessageBox(it->second);
    } else if (step == "file") {
      ok = args(1, 1);
      // Only an unquoted cancel declines the dialog; a quoted "cancel" is a path.
      if (ok && !w[1].quoted && w[1].text == "cancel") {
        script.CancelFile();
      } else if (ok && w[1].quoted) {
        std::string path = w[1].text;
        // A path starting with '/' is turned into its Windows form in place. Other paths, and an
        // empty text, go to the dialog unchanged.
        if (!path.empty() && path[0] == '/' && !WindowsPath(path, path)) {
          ok = false;
          why = "cannot map the path " + w[1].text;
        }
        if (ok) script.AnswerFile(path);
      } else if (ok) {
        ok = false;
        why = "'file' takes \"PATH\" or cancel";
      }
    } else {
      ok = false;
      why = "unknown step '" + step + "'";
    }
    // The first bad step stops the parse, and nothing after it is added. UiCommand then fails
    // before it loads or opens anything.
    if (!ok) {
      error = "line " + std::to_string(n) + ": " + why;
      return false;
    }
  }
  return true;
}

// The scripted driver that also draws every dialog and sheet page when it is first shown.
class PictureScript : public tu::ui::Script {
 public:
  // An empty dir turns the pictures off; NextInput then only forwards.
  explicit PictureScript(std::string dir) : dir_(std::move(dir)) {}
  // Runs before each scripted input on a dialog. The picture therefore shows the dialog before the
  // first step on it acts.
  bool NextInput(HWND dialog) override {
    if (!dir_.empty()) Picture(dialog);
    return Script::NextInput(dialog);
  }
  // Paths of the pictures written, and the reasons of failed writes. UiCommand lists the first and
  // counts the second as errors.
  std::vector<std::string> written, failed;

 private:
  void Picture(HWND dialog) {
    std::string name;
    // A sheet page is named by its tab index from the sheet's view, so each tab is drawn once. Any
    // other dialog is named by its template ID, e.g. dialog-110.svg. If the view cannot be taken,
    // nothing is drawn and no name is remembered.
    if (HWND sheet = tu::ui::SheetOf(dialog)) {
      tu::ui::DialogView v;
      if (!tu::ui::TakeView(sheet, v)) return;
      name = "sheet-page-" + std::to_string(v.page);
    } else {
      name = "dialog-" + std::to_string(tu::ui::DialogTemplateId(dialog));
    }
    // insert returns false for a name already drawn, so each page or dialog gets one picture.
    if (!seen_.insert(name).second) return;
    const std::string path = dir_ + "/" + name + ".svg";
    const std::string svg = tu::ui::RenderDialogSvg(dialog);
    std::string error;
    if (WriteFile(path, svg.data(), svg.size(), error)) written.push_back(path);
    else failed.push_back(error);
  }
  std::string dir_;
  std::set<std::string> seen_;
};

// Only the button-group bits count. MB_OK and any type not listed give "ok".
const char* BoxType(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return "okcancel";
    case MB_YESNO: return "yesno";
    case MB_YESNOCANCEL: return "yesnocancel";
    case MB_RETRYCANCEL: return "retrycancel";
    case MB_ABORTRETRYIGNORE: return "abortretryignore";
  }
  return "ok";
}

// Covers the four answers ParseScript accepts plus abort, retry and ignore, which a script cannot
// give. Any other code prints "?".
const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDYES: return "yes";
    case IDNO: return "no";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
  }
  return "?";
}


}  // namespace

// Each entry gives a code, a display name, a language ID and a number. UiCommand expects the
// module's texts for a language at offset 1000 * (number - 1), so de (4) needs 3000. The numbers
// are not consecutive.
const std::vector<SheetLanguage>& SheetLanguages() {
  static const std::vector<SheetLanguage> languages = {
      {"en", "English", 0x0409, 1},   {"sl", "Slovenščina", 0x0424, 2}, {"hr", "Hrvatski", 0x041a, 3},
      {"de", "Deutsch", 0x0407, 4},   {"da", "Dansk", 0x0406, 5},       {"fr", "Français", 0x040c, 6},
      {"it", "Italiano", 0x0410, 8},  {"fi", "Suomi", 0x040b, 9},       {"pl", "Polski", 0x0415, 13},
      {"sk", "Slovenčina", 0x041b, 20}, {"lt", "Lietuvių", 0x0427, 21},
  };
  return languages;
}

LONG OpenPrinterSheet(PFNPROPSHEETUI sheetFunction, HANDLE printer, const std::string& printerName, bool document,
                      std::vector<uint8_t>& dmIn, std::vector<uint8_t>& dmOut, DWORD& result, std::string& error) {
  // Starts as cancelled, so a return before the sheet opens reads as cancelled.
  result = CPSUI_CANCEL;
  // compstui.dll is loaded per call and freed on every path out of this function.
  HMODULE compstui = LoadLibraryExW(u"compstui.dll", nullptr, 0);
  auto open = compstui ? reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(GetProcAddress(compstui, "CommonPropertySheetUIW"))
                       : nullptr;
  if (!open) {
    if (compstui) FreeLibrary(compstui);
    error = "the common property sheet (compstui.dll) cannot be loaded";
    return -1;
  }
  std::u16string name = Wide(printerName);
  LONG pages = -1;
  if (document) {
    DOCUMENTPROPERTYHEADER doc{};
    doc.cbSize = sizeof doc;
    doc.hPrinter = printer;
    // The header points into name, which lives past the sheet call until the function returns.
    doc.pszPrinterName = reinterpret_cast<LPWSTR>(name.data());
    doc.pdmIn = dmIn.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(dmIn.data());
    // the size of the device mode the sheet gives back, asked as an application asks
    const LONG need = sheetFunction(nullptr, reinterpret_cast<LPARAM>(&doc));
    // A size of 0 or less, or over 131070 bytes (twice 65535), is refused before any buffer is
    // made.
    if (need <= 0 || need > 2 * 65535) {
      FreeLibrary(compstui);
      error = "the driver module gave no device mode size for printer " + printerName;
      return -1;
    }
    // dmOut is zero-filled to the size asked. It belongs to the caller, which writes it out after
    // the sheet has closed.
    dmOut.assign(static_cast<size_t>(need), 0);
    doc.pdmOut = reinterpret_cast<PDEVMODEW>(dmOut.data());
    doc.cbOut = static_cast<DWORD>(need);
    // DM_COPY fills dmOut and DM_PROMPT shows the sheet. DM_MODIFY is added only when an input
    // device mode was given, so that it is merged in.
    doc.fMode = DM_COPY | DM_PROMPT | (doc.pdmIn ? DM_MODIFY : 0);
    pages = open(nullptr, sheetFunction, reinterpret_cast<LPARAM>(&doc), &result);
  } else {
    DEVICEPROPERTYHEADER dev{};
    dev.cbSize = sizeof dev;
    dev.hPrinter = printer;
    dev.pszPrinterName = reinterpret_cast<LPWSTR>(name.data());
    pages = open(nullptr, sheetFunction, reinterpret_cast<LPARAM>(&dev), &result);
  }
  FreeLibrary(compstui);
  // A negative count with OK means the user confirmed but the settings were not taken. The
  // spooler's last failure gives the reason when it has one.
  if (pages < 0 && result == CPSUI_OK) {
    const std::string why = SpoolerLastFailureMessage();
    error = "not stored: " + (why.empty() ? std::string("the driver could not give back its settings") : why);
  }
  return pages;
}

// The sheet name, the options, the script, the svg folder, the language and the device mode file
// are all checked first. A mistake in any of them fails before the module is loaded or the printer
// opened.
int UiCommand(const std::string& modulePath, const UiOptions& o) {
  if (o.sheet != "document" && o.sheet != "device") return Fail("the sheet is document or device, not '" + o.sheet + "'");
  if (o.sheet == "device" && (!o.devmode.empty() || !o.out.empty()))
    return Fail("--devmode and --out belong to the document sheet; the device sheet stores the printer's own settings");

  // the script first: a bad script opens nothing
  PictureScript script(o.svgDir);
  script.StopAtFirstError();  // a step that went wrong cancels the sheet: nothing is stored
  if (!o.script.empty()) {
    std::ifstream file;
    // "-" reads the script from standard input; any other value is a file path.
    std::istream* in = &std::cin;
    if (o.script != "-") {
      file.open(o.script);
      if (!file) return Fail("cannot read the script " + o.script);
      in = &file;
    }
    std::string error;
    // The error is prefixed with the script's path, or with "the script" for standard input.
    if (!ParseScript(*in, script, error, o.script != "-")) return Fail((o.script == "-" ? std::string("the script") : o.script) + ": " + error);
  }
  if (!o.svgDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(o.svgDir, ec)) return Fail("--svg " + o.svgDir + ": no such folder");
  }
  int languageNumber = 1;
  if (!o.lang.empty()) {
    bool known = false;
    std::string codes;
    // Walks every entry, even after a match, to build the list of codes for the error message.
    for (const SheetLanguage& l : SheetLanguages()) {
      codes += std::string(codes.empty() ? "" : ", ") + l.code;
      if (o.lang != l.code) continue;
      // The language asked for is shown, as a page's is: also Slovak and Lithuanian, which are a
      // choice and never taken from the system's language, and whatever a language file says.
      PlatformSetUserDefaultLangID(l.id);
      PlatformSetThreadLangID(l.id);
      languageNumber = l.number;
      known = true;
    }
    if (!known) return Fail("unknown language '" + o.lang + "' (" + codes + ")");
  }
  std::vector<uint8_t> dmIn;
  if (!o.devmode.empty()) {
    std::string error;
    if (!ReadDevModeFile(o.devmode, dmIn, error)) return Fail(error);
  }

  // the module, as the spooler loads it
  const std::string path = modulePath.empty() ? DefaultModulePath() : modulePath;
  std::string winPath;
  // The module must be an existing regular file with a Windows form of its path, since
  // LoadLibraryExW takes the wide Windows path.
  if (!std::filesystem::is_regular_file(path) || !WindowsPath(path, winPath)) return Fail("driver module not found: " + path);
  const std::u16string wideModule = Wide(winPath);
  HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(wideModule.c_str()), nullptr, 0);
  if (!module) return Fail("cannot load the driver module " + path);
  // Unload runs on every return after the load. It sends DLL_PROCESS_DETACH through DllInitialize
  // when the module exports it, then frees the module.
  struct Unload {
    HMODULE m;
    decltype(&::DllInitialize) init;
    ~Unload() {
      if (init) init(reinterpret_cast<HINSTANCE>(m), DLL_PROCESS_DETACH, nullptr);
      FreeLibrary(m);
    }
  } unload{module, reinterpret_cast<decltype(&::DllInitialize)>(GetProcAddress(module, "DllInitialize"))};
  const char* entry = o.sheet == "document" ? "DrvDocumentPropertySheets" : "DrvDevicePropertySheets";
  auto sheetFunction = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(module, entry));
  if (!sheetFunction) return Fail("the driver module " + path + " does not export " + entry);
  // The attach is sent only once the sheet entry has been found.
  if (unload.init) unload.init(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_ATTACH, nullptr);
  if (!o.lang.empty()) {
    const TU_RESOURCES* res = PlatformGetResources(reinterpret_cast<HINSTANCE>(module));
    bool carried = false;
    // The module carries a language when one of its resource offsets equals 1000 * (number - 1);
    // e.g. lt, number 21, needs 20000. A module without resources counts as carrying none, and
    // only a warning follows.
    for (DWORD i = 0; res && i < res->languageCount; ++i) carried |= res->languageOffsets[i] == 1000 * (languageNumber - 1);
    if (!carried) std::cerr << "thermalui: the module has no texts in language '" << o.lang << "'; English is shown\n";
  }

  OpenedPrinter printer;
  std::string error;
  if (!printer.Open(o.printer, error)) return Fail(error);

  DWORD result = CPSUI_CANCEL;
  std::vector<uint8_t> dmOut;
  LONG pages = -1;
  {
    // The scripted driver is in effect only inside this block, while the sheet is open. The
    // script's results are read after the block ends.
    tu::ui::ScopedDriver driver(script);
    pages = OpenPrinterSheet(sheetFunction, printer.get(), o.printer, o.sheet == "document", dmIn, dmOut, result, error);
  }
  const bool notStored = pages < 0 && result == CPSUI_OK;
  // Failures that left an error before the sheet could run end here, such as no compstui or no
  // device mode size. A negative count with no error goes on and is reported as "did not open"
  // with its number.
  if (pages < 0 && !notStored && !error.empty()) return Fail(error);

  // Every problem is gathered so each one is printed and any of them makes the exit status 1. That
  // covers step errors, settings the platform did not store, steps never reached, pictures not
  // written and a sheet that could not store.
  std::vector<std::string> errors = script.Errors();
  for (const PlatformNotStored& n : PlatformTakeNotStored()) errors.push_back(n.message);
  for (const std::string& s : script.Unfinished()) errors.push_back(s + ": never ran");
  for (const std::string& f : script.failed) errors.push_back(f);
  if (notStored) errors.push_back(error);
  else if (pages < 0) errors.push_back("the sheet did not open (error " + std::to_string(pages) + ")");
  std::string written;
  // The device mode is written only after a clean run in which the sheet opened and the user chose
  // OK.
  if (!o.out.empty() && errors.empty() && pages > 0 && result == CPSUI_OK) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(dmOut.data());
    // The buffer is as big as the driver asked, but only dmSize plus dmDriverExtra is written,
    // never more than the buffer; e.g. 220 + 1000 gives 1220 bytes of a 2000-byte buffer.
    const size_t size = std::min<size_t>(dmOut.size(), static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra);
    if (WriteFile(o.out, dmOut.data(), size, error)) written = o.out;
    else errors.push_back(error);
  }

  if (o.json) {
    nlohmann::json j;
    // When the sheet did not open, the result is its negative return; otherwise it is the common
    // property sheet's result.
    j["result"] = pages < 0 && !notStored ? static_cast<long>(pages) : static_cast<long>(result);
    j["stored"] = pages > 0 && result == CPSUI_OK;
    j["dialogs"] = script.DialogsShown();
    j["messages"] = nlohmann::json::array();
    for (const auto& m : script.MessageBoxes())
      j["messages"].push_back({{"caption", m.caption}, {"text", m.text}, {"type", BoxType(m.type)}, {"answer", AnswerName(m.answer)}});
    j["help"] = nlohmann::json::array();
    for (const auto& h : script.HelpRequests()) j["help"].push_back({{"file", h.file}, {"command", h.command}, {"data", h.data}});
    j["errors"] = errors;
    j["devmode"] = written.empty() ? nlohmann::json(nullptr) : nlohmann::json(written);
    if (!o.svgDir.empty()) j["pictures"] = script.written;
    // The replace handler writes invalid UTF-8 from captions or texts as replacement characters
    // instead of throwing.
    std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    // Four outcomes: OK, OK but not stored, not opened, and cancelled. The number follows the same
    // rule as the JSON result.
    std::cout << "result: "
              << (notStored ? "OK, not stored" : pages < 0 ? "not opened" : result == CPSUI_OK ? "OK" : "cancelled")
              << " (" << (pages < 0 && !notStored ? pages : static_cast<LONG>(result)) << ")\n";
    std::cout << "dialogs shown:";
    for (int id : script.DialogsShown()) std::cout << ' ' << id;
    std::cout << "\n";
    for (const auto& m : script.MessageBoxes())
      std::cout << "message box \"" << m.caption << "\": " << m.text << " -> " << AnswerName(m.answer) << "\n";
    for (const auto& h : script.HelpRequests()) std::cout << "help: " << h.file << " " << h.command << " " << h.data << "\n";
    for (const auto& p : script.written) std::cout << "picture: " << p << "\n";
    if (!written.empty()) std::cout << "device mode written to " << written << "\n";
  }
  // Errors go to standard error after the report, in the order they were gathered.
  for (const std::string& e : errors) std::cerr << "thermalui: " << e << "\n";
  // A cancelled sheet with no errors still exits 0. Any error, or a sheet that gave 0 or fewer
  // pages, exits 1.
  return errors.empty() && pages > 0 ? 0 : 1;
}

}  // namespace host
