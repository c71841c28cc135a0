// The tests' side of the windowless property sheet service (platform/headless_sheet.h, which
// thermalui devmode edit uses too): a test acts on the option items by id as the sheet would
// (change a value, press a button, close with OK or Cancel), and every step is checked to have
// found its item and to have been answered.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_sheet.h"
#include "sheets/docsheet.h"
#include "sheets/sheet_test_util.h"

namespace sheet_test {

class FakeSheet : public HeadlessSheet {
 public:
  // SET_RESULT with `result`, then DESTROY; both must answer 1.
  void Close(LONG_PTR result) {
    LONG destroyed = 0;
    EXPECT_EQ(HeadlessSheet::Close(result, &destroyed), 1);
    EXPECT_EQ(destroyed, 1);
  }
  UIData* Data() const { return reinterpret_cast<UIData*>(UserData()); }

  // The texts of a list item's visible entries.
  std::vector<std::string> Entries(LONG id) const {
    std::vector<std::string> out;
    POPTITEM item = Item(id);
    if (item == nullptr) return out;
    for (WORD i = 0; i < item->pOptType->Count; ++i)
      if (!(item->pOptType->pOptParam[i].Flags & OPTPF_HIDE)) out.push_back(Utf8(item->pOptType->pOptParam[i].pData));
    return out;
  }
  // The user sets an item's value: the sheet's callback answers with its action.
  LONG Set(LONG id, LONG sel) {
    POPTITEM item = Item(id);
    EXPECT_NE(item, nullptr) << "item " << id;
    return item != nullptr ? Change(item, sel) : -1;
  }
  LONG Push(LONG id) {
    POPTITEM item = Item(id);
    EXPECT_NE(item, nullptr) << "button " << id;
    return item != nullptr ? HeadlessSheet::Push(item) : -1;
  }
};

}  // namespace sheet_test
