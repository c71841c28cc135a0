// Builds compiled database tables in the layout of database/store/dattable.h for the tests:
// from explicit sections (any bytes in values) or from the text of an INI file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/store/dattable.h"

namespace storetest {

struct KeyValue {
  std::string key;
  std::string value;  // any bytes
};
struct SectionData {
  std::string name;
  std::vector<KeyValue> keys;
};

// One model record and the storage it points into.
struct BuiltModel {
  std::string name;
  std::vector<BYTE> pool;
  std::vector<DATSECTION> sections;
  std::vector<DWORD> keys;
  DATMODEL record{};
};

// Models in order, the shared record last.
struct BuiltTable {
  std::vector<std::unique_ptr<BuiltModel>> models;
  std::vector<const DATMODEL*> records;
  const DATMODEL* const* data() const { return records.data(); }
  LONG count() const { return static_cast<LONG>(records.size()); }
};

// Sections and keys are sorted here in the table's byte order.
std::unique_ptr<BuiltModel> BuildModel(std::string name, std::vector<SectionData> sections);
BuiltTable BuildTable(std::vector<std::unique_ptr<BuiltModel>> modelsThenShared);

// Sections and keys of INI text read by the rules of the module's reader: first key of a name
// (ignoring ASCII case) wins, later duplicates of a section add to the first.
std::vector<SectionData> ParseIniText(std::string_view text);

}  // namespace storetest
