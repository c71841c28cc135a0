// A common property sheet service of the tests' own: it keeps what the sheet function adds and
// lets a test act on the option items as the sheet would (change a value, press a button, close
// with OK or Cancel) through the sheet's own callback.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/compstui.h"
#include "sheets/docsheet.h"
#include "sheets/sheet_test_util.h"

namespace sheet_test {

class FakeSheet {
 public:
  struct Page {
    PROPSHEETPAGEW page;
    std::u16string title;
    LONG templateId;
  };
  static constexpr LONG_PTR kTreeHandle = 0x1000;
  static constexpr LONG_PTR kPageHandle = 0x2000;

  PCOMPROPSHEETUI tree = nullptr;
  std::vector<Page> pages;
  LPARAM start = 0;
  bool failPages = false;  // the service refuses to add pages

  // Runs INIT with `header` (a DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER).
  template <typename Header>
  LONG Init(PFNPROPSHEETUI sheet, Header* header) {
    sheet_ = sheet;
    info_ = PROPSHEETUI_INFO{};
    info_.cbSize = sizeof info_;
    info_.Version = PROPSHEETUI_INFO_VERSION;
    info_.Reason = PROPSHEETUI_REASON_INIT;
    info_.hComPropSheet = reinterpret_cast<HANDLE>(this);
    info_.pfnComPropSheet = &FakeSheet::Service;
    info_.lParamInit = reinterpret_cast<LPARAM>(header);
    return sheet(&info_, info_.lParamInit);
  }
  LONG Header(PROPSHEETUI_INFO_HEADER* header) {
    info_.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    return sheet_(&info_, reinterpret_cast<LPARAM>(header));
  }
  // SET_RESULT with `result`, then DESTROY.
  void Close(LONG_PTR result) {
    SETRESULT_INFO r{};
    r.cbSize = sizeof r;
    r.hSetResult = reinterpret_cast<HANDLE>(kTreeHandle);
    r.Result = result;
    info_.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(sheet_(&info_, reinterpret_cast<LPARAM>(&r)), 1);
    info_.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(sheet_(&info_, result == CPSUI_OK), 1);
    tree = nullptr;
  }
  UIData* Data() const { return reinterpret_cast<UIData*>(info_.UserData); }

  POPTITEM Item(LONG id) const {
    if (tree == nullptr) return nullptr;
    for (WORD i = 0; i < tree->cOptItem; ++i)
      if (tree->pOptItem[i].DMPubID == id && tree->pOptItem[i].pOptType != nullptr) return &tree->pOptItem[i];
    return nullptr;
  }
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
    if (item == nullptr) return -1;
    const LONG old = item->Sel;
    item->Sel = sel;
    return Call(CPSUICB_REASON_SEL_CHANGED, item, old);
  }
  LONG Push(LONG id) {
    POPTITEM item = Item(id);
    EXPECT_NE(item, nullptr) << "button " << id;
    return item != nullptr ? Call(CPSUICB_REASON_PUSHBUTTON, item, 0) : -1;
  }
  LONG Call(WORD reason, POPTITEM item, LONG oldSel) {
    CPSUICBPARAM p{};
    p.cbSize = sizeof p;
    p.Reason = reason;
    p.pOptItem = tree->pOptItem;
    p.cOptItem = tree->cOptItem;
    p.pCurItem = item;
    p.OldSel = oldSel;
    p.UserData = tree->UserData;
    return tree->pfnCallBack(&p);
  }

 private:
  static LONG_PTR CALLBACK Service(HANDLE handle, UINT function, LPARAM a, LPARAM b) {
    auto* self = reinterpret_cast<FakeSheet*>(handle);
    switch (function) {
      case CPSFUNC_ADD_PCOMPROPSHEETUIW:
        self->tree = reinterpret_cast<PCOMPROPSHEETUI>(a);
        if (b != 0) *reinterpret_cast<LONG*>(b) = 1;
        return kTreeHandle;
      case CPSFUNC_ADD_PROPSHEETPAGEW: {
        if (self->failPages) return 0;
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(a);
        self->pages.push_back({*page, page->pszTitle, static_cast<LONG>(reinterpret_cast<ULONG_PTR>(page->pszTemplate))});
        self->pages.back().page.pszTitle = nullptr;  // the caller's buffer is gone after the call
        return kPageHandle + static_cast<LONG_PTR>(self->pages.size());
      }
      case CPSFUNC_SET_HSTARTPAGE:
        self->start = a;
        return 1;
      case CPSFUNC_LOAD_CPSUI_STRINGW: {
        const std::u16string text = HIWORD(b) == IDS_CPSUI_ABOUT ? u"About" : u"Device";
        auto* out = reinterpret_cast<LPWSTR>(a);
        const size_t n = std::min<size_t>(text.size(), LOWORD(b) - 1);
        text.copy(out, n);
        out[n] = 0;
        return static_cast<LONG_PTR>(n);
      }
    }
    return 0;
  }

  PFNPROPSHEETUI sheet_ = nullptr;
  PROPSHEETUI_INFO info_{};
};

}  // namespace sheet_test
