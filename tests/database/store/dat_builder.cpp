/*
 * Builds in-memory compiled database records for tests and parses INI text into sections and keys.
 * BuildModel sorts sections and keys by signed byte order, writes every section name into one
 * pool, then each key followed by its value, and records each key's offset; one extra offset
 * closes the list. BuildTable just collects pointers to the records of the models it takes
 * ownership of. ParseIniText yields the keys that later feed BuildModel or drive lookups.
 */
#include "dat_builder.h"

#include <algorithm>
#include <cctype>

namespace storetest {
namespace {

// Bytes compare as signed char, so a byte such as 0xC4 sorts before every ASCII letter; on a
// common prefix the shorter string comes first, so "K" sorts before "K0".
bool TableLess(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<signed char>(a[i]);
    auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Each string gets a trailing zero, and the return value is its start offset: "ab" added to an
// empty pool returns 0 and leaves the pool at size 3.
DWORD Append(std::vector<BYTE>& pool, std::string_view bytes) {
  auto offset = static_cast<DWORD>(pool.size());
  pool.insert(pool.end(), bytes.begin(), bytes.end());
  pool.push_back(0);
  return offset;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::unique_ptr<BuiltModel> BuildModel(std::string name, std::vector<SectionData> sections) {
  auto m = std::make_unique<BuiltModel>();
  m->name = std::move(name);
  std::sort(sections.begin(), sections.end(), [](auto& a, auto& b) { return TableLess(a.name, b.name); });
  // Section names first: the entries must follow each other, since a value's length comes from
  // the offset of the next entry.
  for (auto& s : sections) {
    DATSECTION rec{};
    rec.nameOffset = Append(m->pool, s.name);
    m->sections.push_back(rec);
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    auto& s = sections[i];
    // stable_sort keeps keys that compare equal in the order they were given.
    std::stable_sort(s.keys.begin(), s.keys.end(), [](auto& a, auto& b) { return TableLess(a.key, b.key); });
    DATSECTION& rec = m->sections[i];
    // firstKey and endKey form a half-open range into keys, so a section without keys gets
    // firstKey equal to endKey.
    rec.firstKey = static_cast<DWORD>(m->keys.size());
    for (auto& kv : s.keys) {
      auto offset = Append(m->pool, kv.key);
      Append(m->pool, kv.value);
      m->keys.push_back(offset);
    }
    rec.endKey = static_cast<DWORD>(m->keys.size());
  }
  // This offset comes after all the key offsets, so keys holds one entry more than the total
  // number of key pairs.
  m->keys.push_back(static_cast<DWORD>(m->pool.size()));  // end record
  // The record points into the vectors of m, which are not changed after this point.
  m->record.name = m->name.c_str();
  m->record.pool = m->pool.data();
  m->record.sections = m->sections.data();
  m->record.sectionCount = static_cast<LONG>(m->sections.size());
  m->record.keys = m->keys.data();
  return m;
}

// Record pointers keep the order of the models, so the last model passed in supplies the last
// record.
BuiltTable BuildTable(std::vector<std::unique_ptr<BuiltModel>> modelsThenShared) {
  BuiltTable t;
  t.models = std::move(modelsThenShared);
  for (auto& m : t.models) t.records.push_back(&m->record);
  return t;
}

std::vector<SectionData> ParseIniText(std::string_view text) {
  std::vector<SectionData> sections;
  SectionData* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Skips a whole run of CR and LF, so CRLF endings and blank lines yield no empty line.
    pos = text.find_first_not_of("\r\n", end);
    if (pos == std::string_view::npos) pos = text.size();

    std::string_view body = line;
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    if (body.empty() || body.front() == ';') continue;
    // The section test uses the untrimmed line, so " [X]" is not a section header; without an '='
    // it is then skipped.
    if (line.front() == '[' && line.back() == ']') {
      std::string name(line.substr(1, line.size() - 2));
      auto it = std::find_if(sections.begin(), sections.end(), [&](auto& s) { return SameIgnoringCase(s.name, name); });
      // A later header that matches an earlier one while ignoring case reuses that earlier
      // section.
      current = it != sections.end() ? &*it : &sections.emplace_back(SectionData{name, {}});
      continue;
    }
    size_t eq = body.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    std::string key(TrimSpaces(body.substr(0, eq)));
    std::string_view value = body.substr(eq + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    bool quoted = !value.empty() && value.front() == '"';
    if (quoted) value.remove_prefix(1);
    while (value.size() > 1 && value.back() == ' ') value.remove_suffix(1);
    if (quoted && !value.empty() && value.back() == '"') value.remove_suffix(1);
    bool seen = std::any_of(current->keys.begin(), current->keys.end(),
                            [&](auto& kv) { return SameIgnoringCase(kv.key, key); });
    if (!seen) current->keys.push_back({key, std::string(value)});
  }
  return sections;
}

}  // namespace storetest
