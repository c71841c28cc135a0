// Reading and validating a resource folder.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/ui.h"
#include "rescomp.h"

namespace fs = std::filesystem;

namespace rescomp {

// A line of 0 marks a fault of a whole file or folder, so the line part is dropped:
// strings/de.txt:12: message versus strings/de.txt: message.
std::string Diagnostic::Format() const {
  if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
  return file + ": " + message;
}

namespace {

// Only one of word and text is filled, chosen by quoted; a quoted token holds its text already
// decoded to UTF-16.
struct Token {
  std::string word;      // bare word (when !quoted)
  std::u16string text;   // decoded string (when quoted)
  bool quoted = false;
};

// Decodes UTF-8 into UTF-16; false on a malformed sequence.
bool DecodeUtf8(std::string_view in, std::u16string& out) {
  // The lead byte fixes how many continuation bytes follow: none under 0x80, one for 110xxxxx, two
  // for 1110xxxx, three for 11110xxx, and any other lead byte fails. Output is appended to out.
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else return false;
    // The whole sequence must fit: with extra continuation bytes, the last one sits at i + extra,
    // which must still be inside the input.
    if (i + extra >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits, e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 gives 0, below the 0x80 minimum for two bytes), values above
    // U+10FFFF, and encoded surrogates.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD83D and then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

// Splits one line into words and quoted strings. Returns an error text, empty on success.
std::string Tokenize(const std::string& line, std::vector<Token>& tokens) {
  // Space, tab and CR separate tokens; CR counts because files are read in binary mode and keep it
  // before each LF.
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    Token t;
    if (c == '"') {
      t.quoted = true;
      std::string raw;
      ++i;
      bool closed = false;
      // Inside quotes a backslash takes the next character as one of four escapes; every other
      // byte, spaces included, is copied as it is and decoded as UTF-8 only once the string is
      // closed.
      while (i < line.size()) {
        char d = line[i];
        if (d == '"') { closed = true; ++i; break; }
        if (d == '\\') {
          if (i + 1 >= line.size()) return "backslash at the end of the line";
          char e = line[i + 1];
          switch (e) {
            case '"': raw.push_back('"'); break;
            case '\\': raw.push_back('\\'); break;
            case 'n': raw.push_back('\n'); break;
            case 't': raw.push_back('\t'); break;
            default: return std::string("bad escape \\") + e + " (only \\\" \\\\ \\n \\t)";
          }
          i += 2;
          continue;
        }
        raw.push_back(d);
        ++i;
      }
      if (!closed) return "string without closing quote";
      if (!DecodeUtf8(raw, t.text)) return "text is not valid UTF-8";
      // A closing quote must end the token, so "a"b is refused rather than read as two tokens.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        return "text after closing quote";
    } else {
      // A bare word runs to the next separator and may hold any byte except a quote, including
      // backslashes and #.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (line[i] == '"') return "quote inside a word";
        t.word.push_back(line[i++]);
      }
    }
    tokens.push_back(std::move(t));
  }
  return {};
}

// Accepts only a bare word made of an optional sign and decimal digits, e.g. -1, +5 or 007; value
// is left untouched on failure.
bool ParseInt(const Token& t, long lo, long hi, int& value) {
  if (t.quoted || t.word.empty()) return false;
  size_t pos = 0;
  if (t.word[0] == '-' || t.word[0] == '+') pos = 1;
  if (pos >= t.word.size()) return false;
  for (size_t k = pos; k < t.word.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t.word[k]))) return false;
  // Allowing at most nine characters, sign included, keeps the number within 999999999, so
  // std::stol cannot overflow before the range test.
  if (t.word.size() > 9) return false;
  long v = std::stol(t.word);
  if (v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

std::string Describe(const Token& t) {
  if (t.quoted) return "a string";
  return "'" + t.word + "'";
}

// Shared by every loader: Error records a diagnostic and clears ok for good but never stops
// reading, so all faults of a folder are reported together.
struct Reader {
  std::string dir;
  std::vector<Diagnostic>& diags;
  bool ok = true;

  void Error(const std::string& file, int line, const std::string& msg) {
    diags.push_back({file, line, msg});
    ok = false;
  }
};

// Built once on first use; the lookup is case-sensitive, so only the upper-case keywords name
// control kinds.
const std::map<std::string, int>& Kinds() {
  static const std::map<std::string, int> k = {
      {"PUSHBUTTON", TU_KIND_PUSHBUTTON},   {"DEFPUSHBUTTON", TU_KIND_DEFPUSHBUTTON},
      {"CHECKBOX", TU_KIND_CHECKBOX},       {"AUTOCHECKBOX", TU_KIND_AUTOCHECKBOX},
      {"AUTO3STATE", TU_KIND_AUTO3STATE},   {"RADIOBUTTON", TU_KIND_RADIOBUTTON},
      {"AUTORADIOBUTTON", TU_KIND_AUTORADIOBUTTON}, {"GROUPBOX", TU_KIND_GROUPBOX},
      {"EDITTEXT", TU_KIND_EDITTEXT},       {"LTEXT", TU_KIND_LTEXT},
      {"RTEXT", TU_KIND_RTEXT},             {"CTEXT", TU_KIND_CTEXT},
      {"COMBOBOX", TU_KIND_COMBOBOX},       {"LISTBOX", TU_KIND_LISTBOX},
      {"SCROLLBAR", TU_KIND_SCROLLBAR},     {"OWNERDRAW", TU_KIND_OWNERDRAW},
      {"ICON", TU_KIND_ICON},               {"BITMAP", TU_KIND_BITMAP},
  };
  return k;
}

// Works like Kinds, for the flag words that may follow a control's size; the caller ORs their
// values together.
const std::map<std::string, uint32_t>& Flags() {
  static const std::map<std::string, uint32_t> f = {
      {"DROPDOWNLIST", TU_FLAG_DROPDOWNLIST}, {"DROPDOWN", TU_FLAG_DROPDOWN},
      {"SORT", TU_FLAG_SORT},                 {"MULTISEL", TU_FLAG_MULTISEL},
      {"EXTENDEDSEL", TU_FLAG_EXTENDEDSEL},   {"HORZ", TU_FLAG_HORZ},
      {"VERT", TU_FLAG_VERT},                 {"DISABLED", TU_FLAG_DISABLED},
      {"HIDDEN", TU_FLAG_HIDDEN},             {"READONLY", TU_FLAG_READONLY},
      {"NUMBER", TU_FLAG_NUMBER},             {"MULTILINE", TU_FLAG_MULTILINE},
      {"PASSWORD", TU_FLAG_PASSWORD},         {"GROUP", TU_FLAG_GROUP},
      {"TABSTOP", TU_FLAG_TABSTOP},           {"LEFTTEXT", TU_FLAG_LEFTTEXT},
  };
  return f;
}

// Reads the lines of a file: (line number, tokens) of every line that is not blank or a comment.
// Returns false when the file cannot be read.
bool ReadLines(Reader& r, const std::string& path, const std::string& shown,
               std::vector<std::pair<int, std::vector<Token>>>& lines) {
  // Binary mode keeps CR bytes, which Tokenize then treats as separators.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.Error(shown, 0, "cannot read the file");
    return false;
  }
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    // A UTF-8 byte order mark is removed from the first line only.
    if (no == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    size_t first = line.find_first_not_of(" \t\r");
    // Blank lines and lines whose first non-blank character is # are skipped but still counted, so
    // diagnostics name the real line number.
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<Token> tokens;
    std::string err = Tokenize(line, tokens);
    // A line that fails to tokenize is reported and dropped, and reading goes on; the function
    // returns false only when the file cannot be opened.
    if (!err.empty()) {
      r.Error(shown, no, err);
      continue;
    }
    // Every kept line holds at least one token, which is why callers index t[0] without checking.
    lines.emplace_back(no, std::move(tokens));
  }
  return true;
}

// The LANGUAGE line that must open a strings or dialogs file. Returns the offset or -1.
int ReadLanguage(Reader& r, const std::string& shown, const std::vector<std::pair<int, std::vector<Token>>>& lines) {
  if (lines.empty() || lines[0].second.empty() || lines[0].second[0].quoted || lines[0].second[0].word != "LANGUAGE") {
    r.Error(shown, lines.empty() ? 0 : lines[0].first, "missing LANGUAGE line (the first line must be 'LANGUAGE <offset>')");
    return -1;
  }
  const auto& t = lines[0].second;
  int offset = 0;
  // Exactly one number is allowed, e.g. LANGUAGE 7000; an offset such as 7500 or 65000 is refused,
  // and the caller then skips the whole file.
  if (t.size() != 2 || !ParseInt(t[1], 0, 64000, offset) || offset % 1000 != 0) {
    r.Error(shown, lines[0].first, "LANGUAGE needs one offset, a multiple of 1000 from 0 to 64000");
    return -1;
  }
  return offset;
}

std::vector<std::string> TxtFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing folder yields no files and no diagnostic; LoadFolder has already required that
  // strings/ or dialogs/ exists.
  if (!fs::is_directory(folder, ec)) return names;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".txt") names.push_back(e.path().filename().string());
  // Only direct entries with the exact extension .txt are taken. Sorting by name fixes the order
  // in which files are read, and so which definition counts as the first of a duplicate.
  std::sort(names.begin(), names.end());
  return names;
}

// seen maps each final string id to the file:line of its first definition across all strings
// files; langs collects the offset of every file whose LANGUAGE line is valid.
void LoadStrings(Reader& r, Resources& res, std::map<int, std::string>& seen, std::set<int>& langs) {
  for (const auto& name : TxtFiles(r.dir + "/strings")) {
    std::string shown = "strings/" + name;
    std::vector<std::pair<int, std::vector<Token>>> lines;
    if (!ReadLines(r, r.dir + "/" + shown, shown, lines)) continue;
    int offset = ReadLanguage(r, shown, lines);
    if (offset < 0) continue;
    // The offset is recorded as soon as the LANGUAGE line is valid, even if none of the file's
    // strings is then accepted.
    langs.insert(offset);
    for (size_t i = 1; i < lines.size(); ++i) {
      const auto& [no, t] = lines[i];
      int id = 0;
      // Each further line must be exactly an id in 0..65535 followed by one quoted text.
      if (t.size() != 2 || !t[1].quoted || !ParseInt(t[0], 0, 65535, id)) {
        r.Error(shown, no, "expected '<id> \"<text>\"'");
        continue;
      }
      // The final id adds the language offset: id 218 in a file with LANGUAGE 7000 becomes 7218,
      // while id 60000 there would reach 67000 and is refused.
      int final = id + offset;
      if (final > 65535) {
        r.Error(shown, no, "string " + std::to_string(id) + " with offset " + std::to_string(offset) + " passes 65535");
        continue;
      }
      std::string where = shown + ":" + std::to_string(no);
      auto [it, fresh] = seen.emplace(final, where);
      if (!fresh) {
        r.Error(shown, no, "duplicate string id " + std::to_string(id) + " (final id " + std::to_string(final) + ", first at " + it->second + ")");
        continue;
      }
      // The limit counts UTF-16 code units, not bytes of the file.
      if (t[1].text.size() > 65535) {
        r.Error(shown, no, "string " + std::to_string(id) + " is longer than 65535 characters");
        continue;
      }
      res.strings.push_back({final, t[1].text, shown, no, offset});
    }
  }
}

// Dialog ids get a seen map of their own, so a dialog may share a final id with a string. Each
// file is read as a series of DIALOG ... END blocks, with the controls between DIALOG and END.
void LoadDialogs(Reader& r, Resources& res, std::set<int>& langs) {
  std::map<int, std::string> seen;
  for (const auto& name : TxtFiles(r.dir + "/dialogs")) {
    std::string shown = "dialogs/" + name;
    // The file's name without .txt is the language code, e.g. dialogs/de.txt gives de.
    std::string code = name.substr(0, name.size() - 4);
    std::vector<std::pair<int, std::vector<Token>>> lines;
    if (!ReadLines(r, r.dir + "/" + shown, shown, lines)) continue;
    int offset = ReadLanguage(r, shown, lines);
    if (offset < 0) continue;
    langs.insert(offset);
    // open points at the dialog being filled, which is the last element of res.dialogs; it is set
    // back to null whenever a block is closed or refused.
    DialogRes* open = nullptr;
    bool skipping = false;  // inside a refused DIALOG: its controls are still checked
    // refused stands in for a dialog whose header was refused, so its controls are still checked
    // against a size without being stored.
    DialogRes refused;
    std::set<int> controlIds;
    for (size_t i = 1; i < lines.size(); ++i) {
      const auto& [no, t] = lines[i];
      const std::string head = t[0].quoted ? std::string() : t[0].word;
      if (head == "DIALOG") {
        // A second DIALOG before END is reported, but the new header is still parsed and starts
        // the next block.
        if (open || skipping) r.Error(shown, no, "DIALOG inside a DIALOG (missing END before this line)");
        int id = 0;
        DialogRes d;
        bool good = t.size() == 7 && ParseInt(t[1], 0, 65535, id) && ParseInt(t[2], -32768, 32767, d.x) &&
                    ParseInt(t[3], -32768, 32767, d.y) && ParseInt(t[4], 1, 32767, d.cx) &&
                    ParseInt(t[5], 1, 32767, d.cy) && t[6].quoted;
        // Control ids must be unique only within one dialog, so the set starts over with every
        // header.
        controlIds.clear();
        if (!good) {
          r.Error(shown, no, "expected 'DIALOG <id> <x> <y> <w> <h> \"<caption>\"'");
          refused = DialogRes{};
          // A header that failed to parse gives no size, so the largest is assumed; its controls
          // then draw bounds errors only for negative positions or sums above 32767.
          refused.cx = refused.cy = 32767;
          open = nullptr;
          skipping = true;
          continue;
        }
        d.id = id + offset;
        d.caption = t[6].text;
        d.file = shown;
        d.line = no;
        d.offset = offset;
        d.language = code;
        if (d.id > 65535) {
          r.Error(shown, no, "dialog " + std::to_string(id) + " with offset " + std::to_string(offset) + " passes 65535");
          // A dialog refused for its id keeps its real size in refused, so its controls are still
          // checked against that size.
          refused = d;
          skipping = true;
          continue;
        }
        auto [it, fresh] = seen.emplace(d.id, shown + ":" + std::to_string(no));
        if (!fresh) {
          r.Error(shown, no, "duplicate dialog id " + std::to_string(id) + " (final id " + std::to_string(d.id) + ", first at " + it->second + ")");
          refused = d;
          skipping = true;
          continue;
        }
        res.dialogs.push_back(std::move(d));
        // The address is taken after push_back because the push may move the vector's elements;
        // open is updated before any later push.
        open = &res.dialogs.back();
        skipping = false;
        continue;
      }
      // END closes whatever is open or being skipped, even when it is stray or followed by text,
      // so the next DIALOG starts clean.
      if (head == "END") {
        if (!open && !skipping) r.Error(shown, no, "END without DIALOG");
        if (t.size() != 1) r.Error(shown, no, "text after END");
        open = nullptr;
        skipping = false;
        continue;
      }
      if (!open && !skipping) {
        // Outside a block, a known control keyword gets its own message and anything else is
        // reported as an unknown statement.
        if (!t[0].quoted && Kinds().count(head))
          r.Error(shown, no, "control outside a DIALOG ... END block");
        else
          r.Error(shown, no, "unknown statement " + Describe(t[0]) + " (expected DIALOG)");
        continue;
      }
      DialogRes& d = open ? *open : refused;
      auto kind = Kinds().find(head);
      if (t[0].quoted || kind == Kinds().end()) {
        r.Error(shown, no, "unknown control kind " + Describe(t[0]));
        continue;
      }
      ControlRes c;
      c.kind = kind->second;
      c.line = no;
      // Tokens after the seventh are flags; an id of -1 means a control without an id.
      if (t.size() < 7 || !ParseInt(t[1], -1, 65535, c.id) || !t[2].quoted || !ParseInt(t[3], -32768, 32767, c.x) ||
          !ParseInt(t[4], -32768, 32767, c.y) || !ParseInt(t[5], 0, 32767, c.cx) || !ParseInt(t[6], 0, 32767, c.cy)) {
        r.Error(shown, no, "expected '" + head + " <id> \"<text>\" <x> <y> <w> <h> [FLAG ...]'");
        continue;
      }
      // -1 and an explicit 65535 end up as the same value, and both are exempt from the duplicate
      // test below.
      if (c.id == -1) c.id = 0xFFFF;
      c.text = t[2].text;
      bool flagsOk = true;
      // Every unknown flag is reported before the control is dropped, not only the first.
      for (size_t k = 7; k < t.size(); ++k) {
        auto f = t[k].quoted ? Flags().end() : Flags().find(t[k].word);
        if (f == Flags().end()) {
          r.Error(shown, no, "unknown flag " + Describe(t[k]));
          flagsOk = false;
          continue;
        }
        c.flags |= f->second;
      }
      if (!flagsOk) continue;
      std::string ctl = "control " + (c.id == 0xFFFF ? std::string("-1") : std::to_string(c.id));
      // A control must lie inside its dialog's size: in a 200x100 dialog, a control at 150,10 that
      // is 60 wide ends at 210 and is refused.
      if (c.x < 0 || c.y < 0 || c.x + c.cx > d.cx || c.y + c.cy > d.cy) {
        r.Error(shown, no, ctl + " (" + std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.cx) + "x" +
                               std::to_string(c.cy) + ") lies outside its dialog (" + std::to_string(d.cx) + "x" + std::to_string(d.cy) + ")");
        continue;
      }
      if (c.id != 0xFFFF && !controlIds.insert(c.id).second) {
        // The message names the dialog by its id before the language offset, as written in the
        // file.
        r.Error(shown, no, "duplicate " + ctl + " in dialog " + std::to_string(d.id - d.offset));
        continue;
      }
      // Controls of a refused dialog are checked but never stored.
      if (open) open->controls.push_back(std::move(c));
    }
    // A block still open when the file ends is reported at the last kept line.
    if (open || skipping) r.Error(shown, lines.empty() ? 0 : lines.back().first, "DIALOG without END at the end of the file");
  }
}

// images/images.txt is optional: when it does not exist, no images are loaded and nothing is
// reported.
void LoadImages(Reader& r, Resources& res) {
  std::string shown = "images/images.txt";
  std::error_code ec;
  if (!fs::exists(r.dir + "/" + shown, ec)) return;
  std::vector<std::pair<int, std::vector<Token>>> lines;
  if (!ReadLines(r, r.dir + "/" + shown, shown, lines)) return;
  std::set<std::pair<int, std::string>> seen;
  for (const auto& [no, t] : lines) {
    std::string head = t[0].quoted ? std::string() : t[0].word;
    ImageRes img;
    if (head == "BITMAP") {
      img.type = TU_IMAGE_BITMAP;
      if (t.size() != 3) { r.Error(shown, no, "expected 'BITMAP <id> <file>'"); continue; }
    } else if (head == "CURSOR") {
      img.type = TU_IMAGE_CURSOR;
      if (t.size() != 5 || !ParseInt(t[3], 0, 255, img.hotX) || !ParseInt(t[4], 0, 255, img.hotY)) {
        r.Error(shown, no, "expected 'CURSOR <id> <file> <hotx> <hoty>'");
        continue;
      }
    } else {
      r.Error(shown, no, "unknown image kind " + Describe(t[0]) + " (BITMAP or CURSOR)");
      continue;
    }
    // An id is either a number in 1..65535 or a name. A word that starts like a number but fails,
    // such as 0, 70000 or -3, is an error; any other word becomes a name with id 0.
    if (t[1].quoted || t[1].word.empty()) { r.Error(shown, no, "image id must be a number or a name"); continue; }
    if (!ParseInt(t[1], 1, 65535, img.id)) {
      if (std::isdigit(static_cast<unsigned char>(t[1].word[0])) || t[1].word[0] == '-') {
        r.Error(shown, no, "image id " + t[1].word + " is not within 1..65535");
        continue;
      }
      img.id = 0;
      img.name = t[1].word;
    }
    // The key joins type and id (ids stay below 0x10000), so one id or name may serve one bitmap
    // and one cursor, but never two images of the same type.
    if (!seen.insert({img.type * 0x10000 + img.id, img.name}).second) {
      r.Error(shown, no, "duplicate image id " + t[1].word);
      continue;
    }
    std::string file = t[2].quoted ? std::string() : t[2].word;
    std::string err;
    // The image file is taken relative to images/, and its size and pixels fill img.
    if (!ParsePnm(r.dir + "/images/" + file, img, err)) {
      r.Error(shown, no, "unreadable image " + file + ": " + err);
      continue;
    }
    // The hot spot can be checked only after ParsePnm has given the image's size; hotX and hotY
    // were already limited to 0..255.
    if (img.type == TU_IMAGE_CURSOR && (img.hotX >= img.width || img.hotY >= img.height)) {
      r.Error(shown, no, "cursor hot spot lies outside the image");
      continue;
    }
    res.images.push_back(std::move(img));
  }
}

}  // namespace

// Order matters: strings, dialogs and images are all loaded before the BITMAP controls are matched
// against the images, and sorting comes last. out keeps whatever was accepted even when false is
// returned.
bool LoadFolder(const std::string& dir, Resources& out, std::vector<Diagnostic>& diags) {
  Reader r{dir, diags};
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    r.Error(dir, 0, "not a folder");
    return false;
  }
  // One of the two folders is enough, but a folder with only images is refused.
  if (!fs::is_directory(dir + "/strings", ec) && !fs::is_directory(dir + "/dialogs", ec)) {
    r.Error(dir, 0, "holds neither strings/ nor dialogs/");
    return false;
  }
  std::map<int, std::string> seenStrings;
  std::set<int> langs;
  LoadStrings(r, out, seenStrings, langs);
  LoadDialogs(r, out, langs);
  LoadImages(r, out);
  // Picture controls must name a bitmap that exists.
  for (const auto& d : out.dialogs)
    for (const auto& c : d.controls) {
      if (c.kind != TU_KIND_BITMAP) continue;
      int id = 0;
      bool found = false;
      // Each UTF-16 unit is narrowed to one char, which keeps the ASCII digits that a bitmap id
      // needs.
      std::string text(c.text.begin(), c.text.end());
      Token t;
      t.word = text;
      // Only the numeric id of a BITMAP image matches; a named bitmap, or a cursor with that id,
      // does not.
      if (ParseInt(t, 1, 65535, id))
        for (const auto& img : out.images) found |= img.type == TU_IMAGE_BITMAP && img.id == id;
      if (!found) r.Error(d.file, c.line, "BITMAP control names no bitmap of images/images.txt: \"" + text + "\"");
    }
  // Final ids are unique after the duplicate checks, so the sorted order is fully determined.
  std::sort(out.strings.begin(), out.strings.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  std::sort(out.dialogs.begin(), out.dialogs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  // The set already holds the offsets in ascending order and without repeats.
  out.languages.assign(langs.begin(), langs.end());
  return r.ok;
}

// ---- PPM (P3, P6) and PBM (P1, P4) images ----
bool ParsePnm(const std::string& path, ImageRes& img, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return false;
  }
  // The whole file is read into memory and parsed by position.
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  // skip passes over white space and over # comments, which run to the end of the line.
  auto skip = [&] {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
  };
  // number reads unsigned decimal digits after calling skip. It fails on a non-digit or beyond
  // 1000000, so the value never overflows, and it stops on the byte after the digits.
  auto number = [&](long& v) {
    skip();
    if (pos >= data.size() || !std::isdigit(static_cast<unsigned char>(data[pos]))) return false;
    v = 0;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) {
      v = v * 10 + (data[pos++] - '0');
      if (v > 1000000) return false;
    }
    return true;
  };
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '3' && data[1] != '4' && data[1] != '6')) {
    error = "not a PPM (P3, P6) or PBM (P1, P4) file";
    return false;
  }
  char magic = data[1];
  pos = 2;
  long w, h, maxval = 1;
  if (!number(w) || !number(h) || w < 1 || h < 1 || w > 4096 || h > 4096) {
    error = "bad width or height";
    return false;
  }
  bool pbm = magic == '1' || magic == '4';
  // Only PPM carries a maximum value; for PBM, maxval stays at 1.
  if (!pbm && (!number(maxval) || maxval < 1 || maxval > 65535)) {
    error = "bad maximum value";
    return false;
  }
  img.width = static_cast<int>(w);
  img.height = static_cast<int>(h);
  img.pixels.assign(static_cast<size_t>(w * h), 0);
  size_t n = static_cast<size_t>(w * h);
  // Samples are scaled to 0..255: with maxval 15, a sample of 15 gives 255 and 7 gives 7 * 255 /
  // 15 = 119.
  auto scale = [&](long v) { return static_cast<uint32_t>(v * 255 / maxval); };
  if (magic == '3' || magic == '1') {
    for (size_t i = 0; i < n; ++i) {
      if (magic == '1') {
        skip();
        // P1 pixels are single characters, so 0101 written without spaces gives four pixels.
        if (pos >= data.size() || (data[pos] != '0' && data[pos] != '1')) {
          error = "pixel " + std::to_string(i) + " is missing or not 0/1";
          return false;
        }
        // 1 is black, 0 is transparent (the cursor's mask)
        img.pixels[i] = data[pos++] == '1' ? 0xFF000000u : 0x00FFFFFFu;
        continue;
      }
      long rgb[3];
      for (auto& v : rgb)
        if (!number(v) || v > maxval) {
          error = "pixel " + std::to_string(i) + " is missing or above the maximum value";
          return false;
        }
      img.pixels[i] = 0xFF000000u | scale(rgb[0]) << 16 | scale(rgb[1]) << 8 | scale(rgb[2]);
    }
    return true;
  }
  // binary forms: one white-space byte after the header
  ++pos;
  if (magic == '6') {
    // When maxval is above 255, each sample takes two bytes, most significant first: bytes 12 34
    // give 0x1234.
    size_t bpp = maxval > 255 ? 6 : 3;
    // The size test runs before any pixel is read; bytes beyond the pixel data are ignored.
    if (data.size() < pos + n * bpp) {
      error = "pixel data is short";
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      long rgb[3];
      for (int k = 0; k < 3; ++k) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + pos + i * bpp + k * (bpp / 3);
        rgb[k] = bpp == 6 ? (p[0] << 8 | p[1]) : p[0];
        if (rgb[k] > maxval) {
          error = "pixel " + std::to_string(i) + " is above the maximum value";
          return false;
        }
      }
      img.pixels[i] = 0xFF000000u | scale(rgb[0]) << 16 | scale(rgb[1]) << 8 | scale(rgb[2]);
    }
    return true;
  }
  // P4 rows are padded to whole bytes, with the leftmost pixel in the top bit: a width of 10 takes
  // 2 bytes per row.
  size_t rowBytes = static_cast<size_t>((w + 7) / 8);
  if (data.size() < pos + rowBytes * static_cast<size_t>(h)) {
    error = "pixel data is short";
    return false;
  }
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      unsigned char b = static_cast<unsigned char>(data[pos + y * rowBytes + x / 8]);
      img.pixels[y * w + x] = (b >> (7 - x % 8)) & 1 ? 0xFF000000u : 0x00FFFFFFu;
    }
  return true;
}

}  // namespace rescomp
