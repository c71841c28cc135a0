// thermalui ppd: the printer's stocks and settings as a PPD (PostScript Printer Description, version
// 4.3, with the CUPS extensions), every value asked of the driver module through its entry points.
#include "ppd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/core/utf8.h"
#include "platform/spooler_admin.h"
#include "sheets.h"
#include "spool.h"

namespace host {
namespace {

// The option keywords of the PPD. They stay the same from one version to the next: saved
// options and queues refer to them.
constexpr const char* kDarkness = "Darkness";
constexpr const char* kSpeed = "PrintSpeed";
constexpr const char* kOrientation = "LabelOrientation";
// The orientation entries of the document sheet carry icon 100 + the printer's rotation.
constexpr const char* kRotations[] = {"Portrait", "Landscape", "RotatedPortrait", "RotatedLandscape"};
// Item ids of the document sheet.
constexpr BYTE kSpeedItem = 117, kDarknessItem = 118, kOrientationItem = 119;

// PPD keywords are at most 40 characters; a suffix for a repeated name keeps within it.
constexpr size_t kKeywordChars = 34;
// A translation string holds at most 80 bytes after decoding (what libcups keeps).
constexpr size_t kTextBytes = 80;

// UTF-8 as code points (a broken sequence gives U+FFFD).
std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    out.push_back(ok ? cp : U'\uFFFD');
    i += ok ? static_cast<size_t>(extra) + 1 : 1;
  }
  return out;
}

// The letter without its accent for the Latin-1 letters, 0 for anything else that is not ASCII.
char AsciiLetter(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  // U+00C0 to U+00FF; '*' for the two signs among them
  static constexpr char kLatin1[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTsaaaaaaaceeeeiiiidnooooo*ouuuuyty";
  static_assert(sizeof kLatin1 == 0x40 + 1);
  if (cp >= 0xC0 && cp <= 0xFF) {
    const char c = kLatin1[cp - 0xC0];
    return std::isalpha(static_cast<unsigned char>(c)) ? c : 0;
  }
  return 0;
}

// A keyword made from a name: letters (Latin-1 ones without accent), digits, '.', '-' and '+';
// every other run of characters becomes one '_'.
std::string KeywordOf(const std::string& name, const char* fallback) {
  std::string out;
  for (char32_t cp : CodePoints(name)) {
    const char c = AsciiLetter(cp);
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && (out.back() == '_' || out.back() == '.')) out.pop_back();
  if (out.size() > kKeywordChars) out.resize(kKeywordChars);
  if (out.empty()) out = fallback;
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Keywords for names, unique without regard to case (as libcups compares them): a repeated one
// gets _2, _3, ...
class KeywordSet {
 public:
  std::string Add(const std::string& base) {
    std::string keyword = base;
    for (int n = 2; !taken_.insert(Lower(keyword)).second; ++n) keyword = base + "_" + std::to_string(n);
    return keyword;
  }

 private:
  std::set<std::string> taken_;
};

// A length in tenths of a millimetre as PostScript points, to a hundredth of a point.
std::string Points(LONG tenths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(tenths) * 72.0 / 254.0);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Text for a translation string or a quoted value in the file's encoding: ISO Latin-1 when every
// text of the file fits it, else UTF-8. ':' '<' '>' '"' and control characters are written as
// hexadecimal substrings; a translation is cut to what libcups keeps, at a whole character.
class Encoder {
 public:
  explicit Encoder(bool latin1) : latin1_(latin1) {}
  std::string Text(const std::string& utf8, size_t maxBytes = kTextBytes) const {
    std::string out;
    size_t bytes = 0;
    for (char32_t cp : CodePoints(utf8)) {
      std::string encoded;
      if (latin1_) encoded += static_cast<char>(cp <= 0xFF ? cp : '?');
      else tu::platform::AppendUtf8(cp, &encoded);
      if (bytes + encoded.size() > maxBytes) break;
      bytes += encoded.size();
      for (char c : encoded) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ':' || c == '<' || c == '>' || c == '"') {
          char hex[8];
          std::snprintf(hex, sizeof hex, "<%02X>", u);
          out += hex;
        } else {
          out += c;
        }
      }
    }
    return out;
  }

 private:
  bool latin1_;
};

bool FitsLatin1(const std::string& utf8) {
  for (char32_t cp : CodePoints(utf8))
    if (cp > 0xFF) return false;
  return true;
}

// The imageable area the driver gave the spooler's forms database for a paper of this name and
// size: (left, top, right, bottom) from the upper left corner in thousandths of a millimetre.
// False when the forms database has no such form.
bool FormArea(const std::vector<uint8_t>& forms, DWORD count, const std::string& name, LONG width, LONG height,
              RECTL& area) {
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(forms.data());
  const std::u16string wide = Wide(name).substr(0, 31);
  for (DWORD i = 0; i < count; ++i, ++form) {
    if (form->pName == nullptr || std::u16string(form->pName) != wide) continue;
    if (form->Size.cx != width * 100 || form->Size.cy != height * 100) continue;
    area = form->ImageableArea;
    return true;
  }
  return false;
}

// The spooler's forms database (EnumFormsW, level 1, two calls).
void ReadForms(HANDLE printer, std::vector<uint8_t>& forms, DWORD& count) {
  DWORD needed = 0;
  count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  forms.assign(needed, 0);
  if (needed == 0 || !EnumFormsW(printer, 1, forms.data(), needed, &needed, &count)) count = 0;
}

// A list item of the document sheet as an option: its entries with keywords from their numbers
// (when every entry has its own) or from their texts.
bool ListOption(HeadlessDocumentSheet& sheet, BYTE id, const char* keyword, PpdOption& option) {
  POPTITEM item = sheet.Item(id);
  if (item == nullptr || item->pOptType == nullptr || item->pOptType->Count < 2) return false;
  option = {};
  option.keyword = keyword;
  option.text = Narrow(item->pName, 256);
  const std::vector<std::string> names = EntryNames(item);
  std::set<LONG> numbers;
  bool numbered = true;
  for (const std::string& name : names) {
    LONG n = 0;
    numbered = numbered && !name.empty() && FirstNumber(name, n) && numbers.insert(n).second;
  }
  KeywordSet keywords;
  for (WORD i = 0; i < item->pOptType->Count; ++i) {
    if (names[i].empty()) continue;  // hidden
    std::string choice;
    if (id == kOrientationItem) {
      const ULONG_PTR rotation = item->pOptType->pOptParam[i].IconID - 100;
      choice = rotation < 4 ? kRotations[rotation] : KeywordOf(names[i], "Orientation");
    } else if (numbered) {
      LONG n = 0;
      FirstNumber(names[i], n);
      choice = std::to_string(n);
    } else {
      choice = KeywordOf(names[i], "Choice");
    }
    if (i == item->Sel) option.defaultChoice = option.choices.size();
    option.choices.push_back({keywords.Add(choice), names[i]});
  }
  return !option.choices.empty();
}


}  // namespace

bool DescribePrinter(DriverModule& module, const std::string& printer, PrinterDescription& out, std::string& error) {
  out = {};
  out.printer = printer;
  SpoolerPrinterConfig config;
  if (!SpoolerGetPrinterSummary(printer, &config, &error)) return false;
  out.model = std::filesystem::path(PosixPath(config.dataFile)).stem().string();

  // The paper list, the limits and the resolution, as an application asks for them.
  CapsAnswer codes, names, sizes, minExtent, maxExtent, resolution, copies, orientation;
  if (!QueryCapability(module, printer, DC_PAPERS, nullptr, codes, error) ||
      !QueryCapability(module, printer, DC_PAPERNAMES, nullptr, names, error) ||
      !QueryCapability(module, printer, DC_PAPERSIZE, nullptr, sizes, error) ||
      !QueryCapability(module, printer, DC_MINEXTENT, nullptr, minExtent, error) ||
      !QueryCapability(module, printer, DC_MAXEXTENT, nullptr, maxExtent, error) ||
      !QueryCapability(module, printer, DC_ENUMRESOLUTIONS, nullptr, resolution, error) ||
      !QueryCapability(module, printer, DC_COPIES, nullptr, copies, error) ||
      !QueryCapability(module, printer, DC_ORIENTATION, nullptr, orientation, error))
    return false;
  if (names.entries.size() != sizes.entries.size() || names.entries.size() != codes.entries.size() ||
      names.entries.empty() || resolution.entries.empty()) {
    error = "printer " + printer + ": the driver's paper lists do not agree";
    return false;
  }
  out.minWidth = minExtent.entries[0][0].get<LONG>();
  out.minHeight = minExtent.entries[0][1].get<LONG>();
  out.maxWidth = maxExtent.entries[0][0].get<LONG>();
  out.maxHeight = maxExtent.entries[0][1].get<LONG>();
  out.xdpi = resolution.entries[0][0].get<LONG>();
  out.ydpi = resolution.entries[0][1].get<LONG>();
  out.maxCopies = std::max<LONG>(copies.result, 1);
  out.rotatedLandscape = orientation.result == 270;

  // The printer's own settings: its default device mode, and the document sheet built on them.
  std::vector<uint8_t> dm;
  if (!DefaultDevMode(module, printer, dm, error)) return false;
  const auto* settings = reinterpret_cast<const DEVMODEW*>(dm.data());
  out.copies = std::clamp<LONG>(settings->dmCopies, 1, out.maxCopies);

  OpenedPrinter opened;
  HeadlessDocumentSheet sheet;
  if (!opened.Open(printer, error) || !sheet.Open(module, opened.get(), printer, nullptr, error)) return false;
  PpdOption option;
  if (ListOption(sheet, kDarknessItem, kDarkness, option)) out.options.push_back(option);
  if (ListOption(sheet, kSpeedItem, kSpeed, option)) out.options.push_back(option);
  if (ListOption(sheet, kOrientationItem, kOrientation, option)) out.options.push_back(option);
  sheet.Close(false);

  // The printable areas: what the driver put into the forms database (the sheet adds the
  // printer's papers there); a paper that is not there prints on its whole label.
  std::vector<uint8_t> forms;
  DWORD formCount = 0;
  ReadForms(opened.get(), forms, formCount);

  KeywordSet keywords;
  for (size_t i = 0; i < names.entries.size(); ++i) {
    PpdStock stock;
    stock.name = names.entries[i].get<std::string>();
    stock.width = sizes.entries[i][0].get<LONG>();
    stock.height = sizes.entries[i][1].get<LONG>();
    std::string base = KeywordOf(stock.name, "Stock");
    // "Custom" opens a custom size for libcups
    if (Lower(base).rfind("custom", 0) == 0) base = "Stock_" + base;
    stock.keyword = keywords.Add(base);
    RECTL area{0, 0, stock.width * 100, stock.height * 100};
    FormArea(forms, formCount, stock.name, stock.width, stock.height, area);
    stock.area[0] = area.left / 100;
    stock.area[1] = stock.height - area.bottom / 100;
    stock.area[2] = area.right / 100;
    stock.area[3] = stock.height - area.top / 100;
    if (codes.entries[i].get<LONG>() == settings->dmPaperSize) out.defaultStock = i;
    out.stocks.push_back(std::move(stock));
  }
  return true;
}

std::string PpdText(const PrinterDescription& d) {
  bool latin1 = FitsLatin1(d.model);
  for (const PpdStock& s : d.stocks) latin1 = latin1 && FitsLatin1(s.name);
  for (const PpdOption& o : d.options) {
    latin1 = latin1 && FitsLatin1(o.text);
    for (const PpdChoice& c : o.choices) latin1 = latin1 && FitsLatin1(c.text);
  }
  const Encoder text(latin1);
  const std::string model = KeywordOf(d.model, "Label");
  std::string pcName = model.substr(0, 8);
  for (char& c : pcName)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  std::ostringstream p;
  p << "*PPD-Adobe: \"4.3\"\n"
    << "*% The stocks and settings of printer " << text.Text(d.printer, 200)
    << " as its label printer driver tells them; made by thermalui ppd.\n"
    << "*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    << "*LanguageEncoding: " << (latin1 ? "ISOLatin1" : "UTF-8") << "\n"
    << "*PCFileName: \"" << Lower(pcName) << ".ppd\"\n"
    << "*Manufacturer: \"thermalui\"\n"
    << "*Product: \"(" << model << ")\"\n"
    << "*ModelName: \"thermalui " << model << "\"\n"
    << "*ShortNickName: \"thermalui " << model.substr(0, 21) << "\"\n"
    << "*NickName: \"thermalui " << model << " label printer\"\n"
    << "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
    << "*FileSystem: False\n*Throughput: \"1\"\n"
    << "*LandscapeOrientation: " << (d.rotatedLandscape ? "Minus90" : "Plus90") << "\n"
    << "*TTRasterizer: Type42\n*cupsVersion: 2.4\n*cupsManualCopies: False\n"
    << "*cupsMaxCopies: " << d.maxCopies << "\n\n";

  const std::string& def = d.stocks[d.defaultStock].keyword;
  for (const char* keyword : {"PageSize", "PageRegion"}) {
    p << "*OpenUI *" << keyword << "/" << (keyword[4] == 'S' ? "Media Size" : "Media Region") << ": PickOne\n"
      << "*OrderDependency: 10 AnySetup *" << keyword << "\n*Default" << keyword << ": " << def << "\n";
    for (const PpdStock& s : d.stocks)
      p << "*" << keyword << " " << s.keyword << "/" << text.Text(s.name) << ": \"<</PageSize[" << Points(s.width)
        << " " << Points(s.height) << "]/ImagingBBox null>>setpagedevice\"\n";
    p << "*CloseUI: *" << keyword << "\n\n";
  }
  p << "*DefaultImageableArea: " << def << "\n";
  for (const PpdStock& s : d.stocks)
    p << "*ImageableArea " << s.keyword << "/" << text.Text(s.name) << ": \"" << Points(s.area[0]) << " "
      << Points(s.area[1]) << " " << Points(s.area[2]) << " " << Points(s.area[3]) << "\"\n";
  p << "\n*DefaultPaperDimension: " << def << "\n";
  for (const PpdStock& s : d.stocks)
    p << "*PaperDimension " << s.keyword << "/" << text.Text(s.name) << ": \"" << Points(s.width) << " "
      << Points(s.height) << "\"\n";

  // Any size between the printer's smallest and largest label.
  p << "\n*VariablePaperSize: True\n*HWMargins: 0 0 0 0\n"
    << "*MaxMediaWidth: \"" << Points(d.maxWidth) << "\"\n*MaxMediaHeight: \"" << Points(d.maxHeight) << "\"\n"
    << "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice\"\n"
    << "*ParamCustomPageSize Width: 1 points " << Points(d.minWidth) << " " << Points(d.maxWidth) << "\n"
    << "*ParamCustomPageSize Height: 2 points " << Points(d.minHeight) << " " << Points(d.maxHeight) << "\n"
    << "*ParamCustomPageSize WidthOffset: 3 points 0 0\n*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
    << "*ParamCustomPageSize Orientation: 5 int 0 0\n\n";

  const std::string dpi = std::to_string(d.xdpi) + (d.xdpi == d.ydpi ? "" : "x" + std::to_string(d.ydpi)) + "dpi";
  p << "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 20 AnySetup *Resolution\n"
    << "*DefaultResolution: " << dpi << "\n*Resolution " << dpi << "/" << d.xdpi
    << (d.xdpi == d.ydpi ? "" : " x " + std::to_string(d.ydpi)) << " dpi: \"<</HWResolution[" << d.xdpi << " "
    << d.ydpi << "]>>setpagedevice\"\n*CloseUI: *Resolution\n\n";

  // The settings a label carries to the printer: no PostScript of their own.
  int order = 30;
  for (const PpdOption& o : d.options) {
    p << "*OpenUI *" << o.keyword << "/" << text.Text(o.text) << ": PickOne\n*OrderDependency: " << order++
      << " AnySetup *" << o.keyword << "\n*Default" << o.keyword << ": " << o.choices[o.defaultChoice].keyword << "\n";
    for (const PpdChoice& c : o.choices)
      p << "*" << o.keyword << " " << c.keyword << "/" << text.Text(c.text) << ": \"\"\n";
    p << "*CloseUI: *" << o.keyword << "\n\n";
  }
  p << "*% End of the description\n";
  return p.str();
}

bool MakePpd(DriverModule& module, const std::string& printer, std::string& ppd, std::string& error) {
  PrinterDescription description;
  if (!DescribePrinter(module, printer, description, error)) return false;
  ppd = PpdText(description);
  return true;
}

int PpdCommand(const std::string& modulePath, const std::string& printer, const std::string& out) {
  DriverModule module;
  std::string error, ppd;
  if (!module.Load(modulePath, error) || !MakePpd(module, printer, ppd, error)) return Fail(error);
  if (out.empty()) {
    std::cout << ppd;
    return 0;
  }
  return WriteFile(out, ppd.data(), ppd.size(), error) ? 0 : Fail(error);
}

}  // namespace host
