// thermalui db record: the whole printer data record of a model after both reading stages.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "database/readers/escapes.h"
#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "driver.h"
#include "host.h"

namespace host {
namespace {

using nlohmann::ordered_json;

// The fields are fixed-size ANSI arrays that may lack a terminator. `strnlen` stops at the array's
// size, and the text is converted to UTF-8.
std::string Text(const char* ansi, size_t size) { return AnsiToUtf8(std::string(ansi, strnlen(ansi, size))); }
// This works only on true arrays: `sizeof` of a pointer would give the pointer's size, not the
// field's.
#define TEXT(field) Text(field, sizeof(field))

// A fixed array becomes a JSON array of its N values, in order.
template <typename T, size_t N>
ordered_json Numbers(const T (&values)[N]) {
  ordered_json a = ordered_json::array();
  for (const auto& v : values) a.push_back(v);
  return a;
}

// `ordered_json` keeps insertion order, so the keys print in the order listed here.
ordered_json FontJson(const FontInfo& f) {
  return {{"index", f.index}, {"slot", f.slot}, {"family", TEXT(f.family)}, {"origFaceName", TEXT(f.origFaceName)},
          {"esc", TEXT(f.esc)}, {"height", f.height}, {"width", f.width}, {"minHeight", f.minHeight},
          {"minWidth", f.minWidth}, {"extLeading", f.extLeading}, {"intLeading", f.intLeading},
          {"descent", f.descent}, {"xExpansions", Numbers(f.xExpansions)}, {"yExpansions", Numbers(f.yExpansions)},
          {"italic", f.italic}, {"bold", f.bold}, {"vector", f.vector}, {"fontFamily", f.fontFamily},
          {"proportTable", f.proportTable}, {"ansiToOem", f.ansiToOem}, {"yExpansionCount", f.yExpansionCount},
          {"format", f.format}, {"minPitch", f.minPitch}, {"maxPitch", f.maxPitch}, {"codepage", f.codepage}};
}

// Copies every part of a read record into JSON. Arrays that are null or have a zero count become
// empty arrays. Keys filled only by `push_back` (codepages, slots, cardDescriptions) are absent
// when they have no entries.
ordered_json RecordJson(const PrnData& prn) {
  const THERMALUI_DIAGNOSTICS& db = Diagnostics();
  const ResolutionData& res = prn.resolution;
  ordered_json j;
  j["state"] = prn.state;
  j["version"] = prn.version;
  j["name"] = TEXT(prn.name);
  for (const auto& c : prn.codepages)
    j["codepages"].push_back({{"charset", c.charset}, {"name", TEXT(c.name)}, {"code", TEXT(c.code)}});
  for (const auto& s : prn.slots)
    j["slots"].push_back({{"name", TEXT(s.name)}, {"size", s.size}, {"type", s.type}, {"value", s.value},
                          {"text1", TEXT(s.text1)}, {"text2", TEXT(s.text2)}});
  // `ParamNames` ends at `PARAM_END_ID`. Each id falls in the constant range or the device default
  // range and indexes that array from the range's start. Example: `CONST_FIRST + 3` reads
  // `res.constants[3]`.
  for (size_t i = 0; db.ParamNames[i].id != PARAM_END_ID; ++i) {
    const LONG id = db.ParamNames[i].id;
    if (id >= CONST_FIRST && id <= CONST_LAST) j["constants"][db.ParamNames[i].name] = res.constants[id - CONST_FIRST];
    if (id >= DEV_FIRST && id <= DEV_LAST) j["defaults"][db.ParamNames[i].name] = res.defaults[id - DEV_FIRST];
  }
  // Strings, escapes and limits are named through the diagnostics table, so their JSON keys follow
  // its names.
  for (LONG id = STR_FIRST; id <= STR_LAST; ++id) j["strings"][db.StringName(id)] = TEXT(res.strings[id - STR_FIRST]);
  for (size_t i = 0; db.QuorNames[i].id != PARAM_END_ID; ++i)
    j["limits"][db.QuorNames[i].name] = res.limits[db.QuorNames[i].id - QUOR_FIRST];
  for (LONG id = ESC_FIRST; id <= ESC_LAST; ++id) j["escapes"][db.EscapeName(id)] = AnsiToUtf8(db.GetEscape(&prn, id));
  j["fontCount"] = res.fontCount;
  j["fonts"] = ordered_json::array();
  // The loop bound comes from the `P_NumFonts` constant, while `fontCount` is written separately
  // above. The null check keeps an absent font array from being read.
  for (LONG i = 0; res.fonts != nullptr && i < res.constants[P_NumFonts - CONST_FIRST]; ++i)
    j["fonts"].push_back(FontJson(res.fonts[i]));
  j["barFonts"] = ordered_json::array();
  for (LONG i = 0; res.barFonts != nullptr && i < res.barFontCount; ++i) {
    const BarFontInfo& b = res.barFonts[i];
    j["barFonts"].push_back({{"kind", b.kind}, {"id", b.id}, {"data", Numbers(b.data)}});
  }
  j["barcodes"] = ordered_json::array();
  for (LONG i = 0; res.barcodes != nullptr && i < res.barcodeCount; ++i) {
    const BarcodeInfo& b = res.barcodes[i];
    j["barcodes"].push_back({{"kind", b.kind}, {"type", b.type}, {"number", b.number}, {"name", TEXT(b.name)},
                             {"params", Numbers(b.params)}, {"options", b.options}});
  }
  for (const auto& d : res.cardDescriptions) j["cardDescriptions"].push_back(TEXT(d));
  j["cardEntries"] = ordered_json::array();
  for (LONG i = 0; res.cardEntries != nullptr && i < res.cardEntryCount; ++i) {
    const CardGraphic& g = res.cardEntries[i];
    j["cardEntries"].push_back({{"slot", g.slot}, {"downloadId", g.downloadId},
                                {"name", g.name != nullptr ? AnsiToUtf8(g.name) : ""}, {"width", g.width},
                                {"height", g.height}});
  }
  // The record's arrays are read only while `prn` is alive; the JSON holds its own copies of the
  // values.
  j["proportRes"] = prn.proportRes;
  j["proportTables"] = ordered_json::array();
  for (DWORD i = 0; prn.proportTables != nullptr && i < prn.proportCount; ++i)
    j["proportTables"].push_back(Numbers(prn.proportTables[i]));
  j["ansiToOem"] = ordered_json::array();
  for (LONG i = 0; prn.ansiToOem != nullptr && i < prn.ansiToOemCount; ++i)
    j["ansiToOem"].push_back(Numbers(prn.ansiToOem[i].map));
  j["formatTables"] = ordered_json::array();
  for (DWORD i = 0; prn.formatTables != nullptr && i < prn.formatCount; ++i) {
    const FormatTable& f = prn.formatTables[i];
    j["formatTables"].push_back({{"id", f.id}, {"name", TEXT(f.name)}, {"bitmap", Numbers(f.bitmap)}});
  }
  // Date and time pictures share one loop: each is a counted list of text items, under its own
  // key.
  for (auto [key, list] : {std::pair{"datePictures", &prn.datePictures}, std::pair{"timePictures", &prn.timePictures}}) {
    j[key] = ordered_json::array();
    for (LONG i = 0; list->items != nullptr && i < list->count; ++i) j[key].push_back(TEXT(list->items[i]));
  }
  j["paperKinds"] = ordered_json::array();
  for (LONG i = 0; prn.forms.kinds != nullptr && i < prn.forms.kindCount; ++i) {
    const PaperKind& k = prn.forms.kinds[i];
    j["paperKinds"].push_back({{"id", k.id}, {"name", TEXT(k.name)}, {"text", TEXT(k.text)}, {"value", k.value}});
  }
  j["papers"] = ordered_json::array();
  for (LONG i = 0; prn.forms.papers != nullptr && i < prn.forms.paperCount; ++i) {
    const PaperInfo& p = prn.forms.papers[i];
    j["papers"].push_back({{"name", TEXT(p.name)}, {"id", p.id}, {"kind", p.kind}, {"width", p.width},
                           {"height", p.height}, {"darkness", p.darkness}, {"speed", p.speed},
                           {"areaCount", p.areaCount}, {"flags", p.flags}});
  }
  return j;
}

// Readable text: one line per value, named by its path in the record.
void PrintText(const ordered_json& j, const std::string& path) {
  // Objects recurse with dotted keys. Arrays of objects or arrays recurse with `[i]`. Scalars and
  // arrays of scalars print on one line, with strings unquoted. Example: `fonts[0].height = 12`.
  if (j.is_object()) {
    for (const auto& [k, v] : j.items()) PrintText(v, path.empty() ? k : path + "." + k);
  } else if (j.is_array() && !j.empty() && (j.front().is_object() || j.front().is_array())) {
    for (size_t i = 0; i < j.size(); ++i) PrintText(j[i], path + "[" + std::to_string(i) + "]");
  } else {
    std::cout << path << " = " << (j.is_string() ? j.get<std::string>() : j.dump()) << "\n";
  }
}

}  // namespace

namespace {

// The control characters the command strings name in angle brackets.
constexpr const char* kControlNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                         "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                         "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// A command string made bytes: "<ESC>" and the other control names their byte, "$(name)" the
// database's value of that name (a printer constant or a device parameter's default). False with
// `error` for a name the database has no value for.
bool CommandBytes(const PrnData& prn, const std::string& text, std::string& out, std::string& error) {
  const THERMALUI_DIAGNOSTICS& db = Diagnostics();
  for (size_t at = 0; at < text.size();) {
    // A '<' that does not start a known control name, including one with no closing '>', falls
    // through and is copied as a literal character. Example: "<ESC>" is at index 27 of the table,
    // so it becomes byte 0x1B.
    if (text[at] == '<') {
      const size_t close = text.find('>', at);
      const std::string name = close == std::string::npos ? "" : text.substr(at + 1, close - at - 1);
      const auto known = std::find(std::begin(kControlNames), std::end(kControlNames), name);
      if (known != std::end(kControlNames)) {
        out += static_cast<char>(known - std::begin(kControlNames));
        at = close + 1;
        continue;
      }
    } else if (text.compare(at, 2, "$(") == 0) {
      const size_t close = text.find(')', at);
      // With no ')', the lookup loop is skipped, `id` stays `PARAM_END_ID`, and the rest of the
      // text is reported as the unknown name.
      const std::string name = close == std::string::npos ? text.substr(at) : text.substr(at + 2, close - at - 2);
      LONG id = PARAM_END_ID;
      for (size_t i = 0; db.ParamNames[i].id != PARAM_END_ID && close != std::string::npos; ++i)
        if (name == db.ParamNames[i].name) id = db.ParamNames[i].id;
      if (id >= CONST_FIRST && id <= CONST_LAST) {
        out += std::to_string(db.datConstLong(&prn, id));
      } else if (id >= DEV_FIRST && id <= DEV_LAST) {
        // The quantity is forced to 1, so a command string that names it asks for one label
        // whatever the database's default.
        out += std::to_string(id == P_Quantity ? 1 : db.datDefLong(&prn, id));  // one label
      } else {
        error = "its command \"" + text + "\" names " + name + ", which the printer database gives no value";
        return false;
      }
      at = close + 1;
      continue;
    }
    out += text[at++];
  }
  return true;
}

}  // namespace

// Reads the record of a data file with a bare device mode, fetches its `TestPrint` escape and
// expands it into `job`. `offered` tells whether the database has the command at all. The record
// is destroyed on every path after the read starts.
bool TestPrintJob(const std::string& posixDataFile, std::string& job, bool& offered, std::string& error) {
  offered = false;
  std::string file;
  Source source;
  if (!source.OpenFile(posixDataFile, error) || !ModulePath(posixDataFile, file, error)) return false;
  THDEVMODE dm = {};
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm.dmPrivSignature, THDM_PRIVATE_SIGNATURE, 4);
  const THERMALUI_DIAGNOSTICS& db = Diagnostics();
  PrnData prn = {};
  // A failed read or completion may leave a partial record, so it is destroyed before returning.
  if (!db.datReadPrnData(&prn, file.c_str(), &dm, 0, -1, -1, 0, -1) ||
      !db.datCompletePrnData(&prn, file.c_str(), &dm, TRUE)) {
    db.datDestroyPrnData(&prn);
    error = "the printer data record of " + posixDataFile + " could not be read";
    return false;
  }
  const std::string text = db.GetEscape(&prn, E_TestPrint);
  offered = !text.empty();
  job.clear();
  const bool made = offered && CommandBytes(prn, text, job, error);
  db.datDestroyPrnData(&prn);
  // The error is set here only when nothing was offered. An expansion error from `CommandBytes` is
  // kept as it is.
  if (!offered) error = "its printer database has no test print command (TestPrint)";
  return made;
}

// Prints the whole record of a data file or a demo model as JSON or as path-per-line text. `cards`
// name the memory card files, one per slot in order.
int DbRecord(const SourceOptions& opt, const std::vector<std::string>& cards, bool json) {
  DriverModule module;  // before the rendering driver, which it outlives
  RenderDriver driver;
  std::string error, file;
  if (!OpenModuleDatabase(module, opt.module, error) ||
      ((!opt.model.empty() || !opt.driver.empty()) && !driver.Load(opt.driver, error)))
    return Fail(error);
  // A model is read through its data file's path beside its companion files (papers, barcode
  // fonts, memory cards): the compiled database is chosen by the path's base name.
  const std::string posix = opt.model.empty() ? opt.file : std::string(THERMALUI_DEMO_MODELS_DIR) + "/" + opt.model + ".DAT";
  Source source;
  if (!(opt.model.empty() ? source.OpenFile(opt.file, error) : source.OpenModel(opt.model, error)) ||
      !ModulePath(posix, file, error))
    return Fail(error);
  // Each card takes one slot of the device mode, so more cards than slots cannot be named.
  if (cards.size() > THDM_SLOT_COUNT) {
    std::cerr << "thermalui: at most " << THDM_SLOT_COUNT << " cards, one per slot\n";
    return 1;
  }
  // A device mode naming the cards slot by slot and selecting every code page row.
  THDEVMODE dm = {};
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm.dmPrivSignature, THDM_PRIVATE_SIGNATURE, 4);
  // `lstrcpynA` copies at most `THDM_SLOT_SIZE` - 1 characters and always ends the slot with a
  // terminator.
  for (size_t s = 0; s < cards.size(); ++s) lstrcpynA(dm.dmSlotFiles[s], cards[s].c_str(), THDM_SLOT_SIZE);
  // Sets the sixteen code page selections, from `P_CPSel0` on, to 1, so the record carries every
  // code page row.
  for (LONG row = 0; row < 16; ++row) Diagnostics().datSetDevLong(&dm, P_CPSel0 + row, 1);

  const THERMALUI_DIAGNOSTICS& db = Diagnostics();
  PrnData prn = {};
  const bool ok = db.datReadPrnData(&prn, file.c_str(), &dm, 0, -1, -1, 0, -1) &&
                  db.datCompletePrnData(&prn, file.c_str(), &dm, TRUE);
  if (!ok) {
    db.datDestroyPrnData(&prn);
    std::cerr << "thermalui: the printer data record of " << posix << " could not be read\n";
    return 1;
  }
  ordered_json j = RecordJson(prn);
  j["backEnd"] = db.GetMemDAT(reinterpret_cast<DatSource>(file.c_str())) < 0x10000 ? "compiled" : "file";
  // The record is freed only after `RecordJson` and `GetMemDAT`. The JSON already holds its own
  // copies of the values.
  db.datDestroyPrnData(&prn);
  // With `json`, the output is indented by two spaces; otherwise it is the line-per-value text of
  // `PrintText`.
  if (json) std::cout << j.dump(2) << "\n";
  else PrintText(j, "");
  return 0;
}

}  // namespace host
