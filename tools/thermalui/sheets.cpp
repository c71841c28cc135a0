// thermalui devmode edit: the document settings a person would click in the printing preferences,
// set through the document sheet's own option items and callback (so that the sheet's limits and
// constraints apply), without showing the sheet.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/compstui.h"
#include "sheets.h"

namespace host {
namespace {

// The option items the command sets, by their id in the sheet.
struct Setting {
  const char* name;
  // The sheet id of the option item; Apply's switch picks how the value is read by it (101 unit,
  // 119 orientation, 115/117/118 list entries, anything else a plain number).
  BYTE id;
  // The phrase put after "expected" in Apply's error when a value cannot be read at all.
  const char* what;
};
// DevmodeEditCommand matches NAME against these in lower case; this order is only the order of the
// names in its usage error, since the order of applying comes from the sort there.
constexpr Setting kSettings[] = {
    {"unit", 101, "cm or inch"},
    {"stock", 115, "a stock's name, or \"User defined\""},
    {"copies", 120, "a number"},
    {"speed", 117, "a speed as the sheet names it, or its number"},
    {"darkness", 118, "a darkness as the sheet names it, or its number"},
    {"orientation", 119, "portrait, landscape, rotated-portrait or rotated-landscape"},
    {"width", 104, "a length in the sheet's unit (cm/100 or inch/100)"},
    {"height", 105, "a length in the sheet's unit (cm/100 or inch/100)"},
    {"gap", 108, "a length in the sheet's unit (cm/100 or inch/100)"},
};
// Index k lines up with the sheet texts in Apply's `wanted` list, and k itself is also accepted as
// a value: "1" asks for landscape whatever position that entry has in the sheet's list.
constexpr const char* kOrientations[] = {"portrait", "landscape", "rotated-portrait", "rotated-landscape"};

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Accepts only a whole base-10 number: "300" gives 300, while "12cm" or "3e2" fail because strtoll
// stops before the end. Values past the signed 32-bit range fail too.
bool ParseNumber(const std::string& text, LONG& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != 0 || v < -2147483647LL || v > 2147483647LL) return false;
  out = static_cast<LONG>(v);
  return true;
}

// The entry of a list item that `value` names: its text (any case) or, for a number, the entry
// whose value it is (speeds and darknesses carry their value, so that named speeds are found by
// it too) or else whose first number it is.
bool FindEntry(POPTITEM item, const std::string& value, LONG& sel, bool valued = false) {
  // Hidden entries come back empty and are skipped, so a hidden entry is never chosen by name.
  const std::vector<std::string> names = EntryNames(item);
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && Lower(names[i]) == Lower(value)) return sel = static_cast<LONG>(i), true;
  // Three tries in order: the entry's text in any case, then (only when `valued`) the entry whose
  // lParam is the number, then the entry whose text starts its first number with it. For "4"
  // against "2 ips" and "4 ips" with no lParam of 4, the third loop picks "4 ips".
  LONG number = 0, shown = 0;
  if (!ParseNumber(value, number)) return false;
  for (size_t i = 0; valued && i < names.size(); ++i)
    if (!names[i].empty() && item->pOptType->pOptParam[i].lParam == number) return sel = static_cast<LONG>(i), true;
  // Hidden entries have empty names, on which FirstNumber finds nothing, so this loop skips them
  // too.
  for (size_t i = 0; i < names.size(); ++i)
    if (FirstNumber(names[i], shown) && shown == number) return sel = static_cast<LONG>(i), true;
  return false;
}

// The visible entry texts joined by ", ", for the "not one of" error.
std::string Choices(POPTITEM item) {
  std::string out;
  for (const std::string& n : EntryNames(item))
    if (!n.empty()) out += (out.empty() ? "" : ", ") + n;
  return out;
}

bool Apply(HeadlessDocumentSheet& sheet, const Setting& s, const std::string& value, std::string& error) {
  POPTITEM item = sheet.Item(s.id);
  // Null covers both an item the driver did not build and one that is not visible.
  if (item == nullptr) {
    error = std::string("the printer offers no ") + s.name + " setting";
    return false;
  }
  // A disabled item is refused rather than changed, e.g. a width fixed by the chosen stock; the
  // caller then cancels the whole sheet.
  if (item->Flags & OPTIF_DISABLED) {
    error = std::string(s.name) + " is set by the chosen stock";
    return false;
  }
  LONG sel = 0;
  bool ok = false;
  switch (s.id) {
    // `sel` is computed even for a bad value, but `ok` stays false so the error below is reached;
    // entry 1 is cm, entry 0 inch.
    case 101:
      ok = Lower(value) == "cm" || Lower(value) == "inch";
      sel = Lower(value) == "cm" ? 1 : 0;
      break;
    // Only entries whose text is exactly one of the four sheet names count. `own` gathers the
    // offered ones for the error, and `sel` is the entry's position in the list, not k.
    case 119: {
      // The list offers the printer's rotations: the entry of the named one.
      const std::vector<std::string> names = EntryNames(item);
      std::string own;
      for (size_t k = 0; k < 4; ++k) {
        const char* wanted[] = {"Portrait", "Landscape", "Rotated Portrait", "Rotated Landscape"};
        for (size_t i = 0; i < names.size(); ++i) {
          if (names[i] != wanted[k]) continue;
          own += std::string(own.empty() ? "" : ", ") + kOrientations[k];
          if (Lower(value) == kOrientations[k] || value == std::to_string(k)) ok = true, sel = static_cast<LONG>(i);
        }
      }
      // A text outside the four known names can still match by name or number through FindEntry.
      if (!ok) ok = FindEntry(item, value, sel);
      if (!ok) {
        error = std::string(s.name) + "=" + value + ": not one of " + own;
        return false;
      }
      break;
    }
    // Speed and darkness entries are also looked up by their lParam value; stock entries are
    // looked up only by text or first number.
    case 115:
    case 117:
    case 118:
      ok = FindEntry(item, value, sel, s.id != 115);
      if (!ok) {
        error = std::string(s.name) + "=" + value + ": not one of " + Choices(item);
        return false;
      }
      break;
    // Width, height, gap and copies: a plain number, in the sheet's unit for lengths.
    default:
      ok = ParseNumber(value, sel);
      break;
  }
  if (!ok) {
    error = std::string(s.name) + "=" + value + ": expected " + s.what;
    return false;
  }
  // A number is held to its item's range, as the sheet's up-down field holds what is typed; the
  // sheet itself then holds a dimension to the printer's limits.
  const LONG typed = sel;
  const char* limit = nullptr;
  const bool number = item->pOptType->Type == TVOT_UDARROW;
  if (number && item->pOptType->Count > 1) {
    // For an up-down item, pOptParam[1] holds the range: IconID the low end and lParam the high
    // end. With 100..1000 and a typed 1200, sel becomes 1000 and limit "maximum".
    const LONG low = static_cast<LONG>(item->pOptType->pOptParam[1].IconID);
    const LONG high = static_cast<LONG>(item->pOptType->pOptParam[1].lParam);
    if (sel < low) sel = low, limit = "minimum";
    else if (sel > high) sel = high, limit = "maximum";
  }
  // The sheet's callback runs as on a click and may move item->Sel again, e.g. to the printer's
  // own limits for a dimension.
  sheet.Change(item, sel);
  if (number && item->Sel != typed) {
    // When the clamp came from the callback rather than from the range above, the direction of the
    // move names the limit.
    if (limit == nullptr) limit = item->Sel < typed ? "maximum" : "minimum";
    // pOptParam[0].pData is the unit text shown after the field, read up to 32 characters.
    const std::string postfix = Narrow(item->pOptType->pOptParam[0].pData, 32);
    const std::string unit = postfix.empty() ? "" : " " + postfix;
    std::cout << s.name << ": " << typed << unit << " is outside the printer's limits, set to its " << limit << ' '
              << item->Sel << unit << "\n";
  }
  // An adjusted value still counts as applied; only the message on standard output tells of it.
  return true;
}


}  // namespace

// A '-' counts only when a digit follows it, so "a-b3" gives 3 and "Darkness -5" gives -5. Only
// the first run of digits is tried: if it is out of range the result is false, without looking
// further.
bool FirstNumber(const std::string& text, LONG& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const bool sign = text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
    if (!sign && !std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    size_t end = i + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return ParseNumber(text.substr(i, end - i), out);
  }
  return false;
}

// One string per entry, hidden ones empty, so a position here is the `sel` value the item takes;
// each text is read up to 256 characters.
std::vector<std::string> EntryNames(POPTITEM item) {
  std::vector<std::string> names;
  for (WORD i = 0; i < item->pOptType->Count; ++i) {
    const OPTPARAM& p = item->pOptType->pOptParam[i];
    names.push_back(p.Flags & OPTPF_HIDE ? std::string() : Narrow(p.pData, 256));
  }
  return names;
}

// Any sheet still open is cancelled first. `name_` is a member because the header points into its
// buffer for as long as the sheet is open.
bool HeadlessDocumentSheet::Open(DriverModule& module, HANDLE printer, const std::string& name, DEVMODEW* in,
                                 std::string& error) {
  Close(false);
  const auto function = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(module.handle(), "DrvDocumentPropertySheets"));
  if (function == nullptr) {
    error = module.path() + ": no DrvDocumentPropertySheets";
    return false;
  }
  name_ = Wide(name);
  // A zeroed buffer of THDM_SIZE bytes for the driver's output device mode; devmode() hands it
  // back after an OK close.
  devmode_.assign(THDM_SIZE, 0);
  header_ = {};
  header_.cbSize = sizeof header_;
  header_.hPrinter = printer;
  header_.pszPrinterName = name_.data();
  header_.pdmIn = in;
  header_.pdmOut = reinterpret_cast<DEVMODEW*>(devmode_.data());
  header_.cbOut = static_cast<DWORD>(devmode_.size());
  // DM_MODIFY is added only when an input device mode is given, so a null `in` starts from the
  // printer's own settings.
  header_.fMode = DM_COPY | (in == nullptr ? 0 : DM_MODIFY);
  // Open succeeds only when Init returns exactly 1 and the service built an item tree; otherwise
  // the half-made sheet is cancelled.
  open_ = service_.Init(function, &header_) == 1;
  if (open_ && service_.tree != nullptr) return true;
  Close(false);
  error = "printer " + name + ": the driver could not build its document settings";
  return false;
}

POPTITEM HeadlessDocumentSheet::Item(BYTE id) const { return service_.Item(id, true); }

// `open_` is cleared before the service is closed, so a second Close, or the destructor after an
// explicit Close, returns false without closing again.
bool HeadlessDocumentSheet::Close(bool ok) {
  if (!open_) return false;
  open_ = false;
  return service_.Close(ok ? CPSUI_OK : CPSUI_CANCEL) > 0;
}

HeadlessDocumentSheet::~HeadlessDocumentSheet() { Close(false); }

int DevmodeEditCommand(const std::string& modulePath, const std::string& printer, const std::string& devmodeFile,
                       const std::vector<std::string>& sets, const std::string& out) {
  // Every setting is checked before the sheet is opened.
  std::vector<std::pair<const Setting*, std::string>> changes;
  for (const std::string& set : sets) {
    // Without '=', substr(0, npos) takes the whole text as the name; the npos check below then
    // refuses it even when the name is known.
    const size_t eq = set.find('=');
    const std::string name = Lower(set.substr(0, eq));
    const Setting* found = nullptr;
    for (const Setting& s : kSettings)
      if (name == s.name) found = &s;
    if (eq == std::string::npos || found == nullptr) {
      std::string names;
      for (const Setting& s : kSettings) names += std::string(names.empty() ? "" : ", ") + s.name;
      return Fail("--set " + set + ": expected NAME=VALUE with NAME one of " + names);
    }
    // The value is everything after the first '=' and may be empty, which Apply then refuses.
    changes.emplace_back(found, set.substr(eq + 1));
  }
  // The unit first (lengths are given in it), then the stock (it sets the size), then the rest.
  std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
    const auto rank = [](BYTE id) { return id == 101 ? 0 : id == 115 ? 1 : 2; };
    return rank(a.first->id) < rank(b.first->id);
  });

  std::string error;
  std::vector<uint8_t> in;
  // Without a device-mode file `in` stays empty and the sheet opens on the printer's own settings.
  if (!devmodeFile.empty() && !ReadDevModeFile(devmodeFile, in, error)) return Fail(error);
  DriverModule module;
  OpenedPrinter opened;
  HeadlessDocumentSheet sheet;
  if (!module.Load(modulePath, error) || !opened.Open(printer, error) ||
      !sheet.Open(module, opened.get(), printer, in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), error))
    return Fail(error);
  bool applied = true;
  // The first refused setting stops the loop; settings already applied are dropped by the Cancel
  // close below.
  for (const auto& [setting, value] : changes)
    if (!Apply(sheet, *setting, value, error)) {
      applied = false;
      break;
    }
  // OK only when every setting was applied; `kept` matters only in that case.
  const bool kept = sheet.Close(applied);
  if (!applied) return Fail("printer " + printer + ": " + error);
  const std::vector<uint8_t>& result = sheet.devmode();
  if (!kept || !CheckDevMode(reinterpret_cast<const DEVMODEW*>(result.data())))
    return Fail("printer " + printer + ": not stored: the driver gave back no device mode");
  // The whole THDM_SIZE buffer is written, not just the header's sizes.
  if (!WriteFile(out, result.data(), result.size(), error)) return Fail("not stored: " + error);
  return 0;
}

}  // namespace host
