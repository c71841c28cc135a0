// A fresh folder per test, removed afterwards, with its Windows (Z:) form at hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core.h"
#include "support/files.h"

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "tu-core-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  // POSIX path of a name in the folder
  std::string Posix(const std::string& name) const { return dir_ + "/" + name; }
  // Windows path of a name in the folder: Z:\tmp\tu-core-...\name
  std::string Win(const std::string& name) const {
    std::string w = "Z:" + dir_ + "/" + name;
    for (char& c : w)
      if (c == '/') c = '\\';
    return w;
  }
  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  void WriteText(const std::string& name, const std::string& text) const { tu::test::WriteFileBytes(Posix(name), text); }
  std::string ReadText(const std::string& name) const { return tu::test::ReadFileBytes(Posix(name)); }

  std::string dir_;
};
