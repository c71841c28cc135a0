// A compiled printer database for the reader tests: INI text compiled in memory by datc's own
// rules (plus any raw values, such as binary width tables), served by the stand-in rendering
// driver of the store tests as the store's hDatModule for the life of the object.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "database/store/store_test_util.h"
#include "datc.h"

namespace readerstest {

// The bytes of a fixture file, to compile the same text the file back end reads.
inline std::string FileText(const std::string& posixPath) {
  std::ifstream in(posixPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RawValue {
  std::string section;
  std::string key;
  std::string value;  // any bytes
};

class CompiledDb {
 public:
  // One model named `model` from `ini` and `raw`, and an empty shared record. Check ok().
  CompiledDb(std::string_view model, std::string_view ini, const std::vector<RawValue>& raw = {}) {
    std::string error;
    datc::Database db;
    if (!datc::ParseIni(std::string(model) + ".DAT", ini, db, error)) {
      ADD_FAILURE() << error;
      return;
    }
    for (const RawValue& r : raw) {
      datc::Section* section = nullptr;
      for (auto& s : db.sections) {
        if (s.name == r.section) section = &s;
      }
      if (section == nullptr) section = &db.sections.emplace_back(datc::Section{r.section, 0, {}});
      section->entries.push_back(datc::Entry{r.key, r.value, 0});
    }
    datc::Database shared;
    shared.name = "SHARED";
    compiled_.resize(2);
    if (!datc::CompileModel(db, compiled_[0], error) || !datc::CompileModel(shared, compiled_[1], error)) {
      ADD_FAILURE() << error;
      return;
    }
    for (auto& c : compiled_) {
      auto& sections = sections_.emplace_back();
      for (const auto& s : c.sections) sections.push_back(DATSECTION{s.nameOffset, s.firstKey, s.endKey});
      records_.push_back(DATMODEL{c.name.c_str(), c.pool.data(), sections.data(),
                                  static_cast<LONG>(sections.size()), c.keys.data()});
    }
    for (const auto& r : records_) table_.push_back(&r);

    std::string path = storetest::WinPath(std::string(THERMALUI_BINARY_DIR) + "/lib/libtest_store_driver.so");
    std::u16string wide(path.begin(), path.end());
    module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(wide.c_str()));
    if (module_ == nullptr) {
      ADD_FAILURE() << "cannot load " << path;
      return;
    }
    auto set = SetTable();
    if (set == nullptr) {
      ADD_FAILURE() << "FakeDriverSetTable missing";
      return;
    }
    set(table_.data(), static_cast<LONG>(table_.size()));
    hDatModule = module_;
    source_ = GetMemDAT(reinterpret_cast<DatSource>(name_.assign(model).append(".DAT").c_str()));
  }
  ~CompiledDb() {
    if (module_ != nullptr) {
      if (auto set = SetTable()) set(nullptr, 0);
      FreeLibrary(module_);
    }
    hDatModule = nullptr;
    ClearIniBuffer();
  }
  CompiledDb(const CompiledDb&) = delete;
  CompiledDb& operator=(const CompiledDb&) = delete;

  bool ok() const { return hDatModule != nullptr && source_ != 0 && (source_ >> 16) == 0; }
  // The model's source (a model index).
  DatSource source() const { return source_; }

 private:
  typedef void (*PFN_SETTABLE)(const DATMODEL* const*, LONG);
  PFN_SETTABLE SetTable() const {
    return reinterpret_cast<PFN_SETTABLE>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "FakeDriverSetTable")));
  }

  std::vector<datc::CompiledModel> compiled_;
  std::vector<std::vector<DATSECTION>> sections_;
  std::vector<DATMODEL> records_;
  std::vector<const DATMODEL*> table_;
  HMODULE module_ = nullptr;
  std::string name_;
  DatSource source_ = 0;
};

}  // namespace readerstest
