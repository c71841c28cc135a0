// The common property sheet service without a window.
#include "platform/headless_sheet.h"

#include <algorithm>

#include "sheet.h"

// Clears whatever an earlier run left (tree, pages, start page) and sends the INIT call. The
// sheet's later requests arrive in Service with this object as their handle, so the object must
// outlive every call it makes. The sheet's own answer is returned unchanged.
LONG HeadlessSheet::Init(PFNPROPSHEETUI sheet, void* header) {
  sheet_ = sheet;
  tree = nullptr;
  pages.clear();
  start = 0;
  info_ = PROPSHEETUI_INFO{};
  info_.cbSize = sizeof info_;
  info_.Version = PROPSHEETUI_INFO_VERSION;
  info_.Reason = PROPSHEETUI_REASON_INIT;
  info_.hComPropSheet = reinterpret_cast<HANDLE>(this);
  info_.pfnComPropSheet = &HeadlessSheet::Service;
  info_.lParamInit = reinterpret_cast<LPARAM>(header);
  return sheet(&info_, info_.lParamInit);
}

// Reuses the info block that Init filled, so Init must run first. Only the reason changes, and the
// header goes in as the call's parameter.
LONG HeadlessSheet::Header(PROPSHEETUI_INFO_HEADER* header) {
  info_.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  return sheet_(&info_, reinterpret_cast<LPARAM>(header));
}

// Sends SET_RESULT for the tree handle and then DESTROY. The SET_RESULT answer is returned, and
// the DESTROY answer goes to *destroyed when it is asked for.
LONG HeadlessSheet::Close(LONG_PTR result, LONG* destroyed) {
  SETRESULT_INFO r{};
  r.cbSize = sizeof r;
  r.hSetResult = reinterpret_cast<HANDLE>(kTreeHandle);
  r.Result = result;
  info_.Reason = PROPSHEETUI_REASON_SET_RESULT;
  const LONG kept = sheet_(&info_, reinterpret_cast<LPARAM>(&r));
  info_.Reason = PROPSHEETUI_REASON_DESTROY;
  // DESTROY's parameter is non-zero only when the result is CPSUI_OK.
  const LONG gone = sheet_(&info_, result == CPSUI_OK);
  if (destroyed != nullptr) *destroyed = gone;
  // Once it is cleared, Item finds nothing and Call must not be used until another tree is added.
  tree = nullptr;
  return kept;
}

// Finds the first item with this DMPubID that has a type. With visibleOnly, hidden items are
// passed over. Without a tree the result is null.
POPTITEM HeadlessSheet::Item(LONG id, bool visibleOnly) const {
  for (WORD i = 0; tree != nullptr && i < tree->cOptItem; ++i) {
    OPTITEM& item = tree->pOptItem[i];
    if (item.DMPubID == id && item.pOptType != nullptr && !(visibleOnly && (item.Flags & OPTIF_HIDE))) return &item;
  }
  return nullptr;
}

// The callback runs whatever the item's OPTIF_CALLBACK flag says, with the previous selection as
// OldSel.
LONG HeadlessSheet::Change(POPTITEM item, LONG sel) {
  const LONG old = item->Sel;
  item->Sel = sel;
  return Call(CPSUICB_REASON_SEL_CHANGED, item, old);
}

// Needs a tree, because it reads the item array, UserData and callback from it. The callback's
// action is returned.
LONG HeadlessSheet::Call(WORD reason, POPTITEM item, LONG oldSel) {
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

// The handle is the pointer Init gave as hComPropSheet.
LONG_PTR CALLBACK HeadlessSheet::Service(HANDLE handle, UINT function, LPARAM a, LPARAM b) {
  auto* self = reinterpret_cast<HeadlessSheet*>(handle);
  switch (function) {
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
      // A later tree replaces an earlier one. One page is reported through b when b is given, and
      // kTreeHandle is the handle Close passes back in SET_RESULT.
      self->tree = reinterpret_cast<PCOMPROPSHEETUI>(a);
      if (b != 0) *reinterpret_cast<LONG*>(b) = 1;
      return kTreeHandle;
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      // With failPages set, every page add fails with 0.
      if (self->failPages) return 0;
      const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(a);
      // The title is kept in an owned string and the template is kept as its numeric id, taken
      // from the pointer value.
      self->pages.push_back({*page, page->pszTitle != nullptr ? page->pszTitle : u"",
                             static_cast<LONG>(reinterpret_cast<ULONG_PTR>(page->pszTemplate))});
      self->pages.back().page.pszTitle = nullptr;
      // Page handles are kPageHandle plus the page's 1-based position.
      return kPageHandle + static_cast<LONG_PTR>(self->pages.size());
    }
    case CPSFUNC_SET_HSTARTPAGE:
      self->start = a;
      return 1;
    case CPSFUNC_LOAD_CPSUI_STRINGW: {
      // The library's own strings, as the shown sheet gives them.
      auto* out = reinterpret_cast<LPWSTR>(a);
      // The low word of b is the buffer size in characters; the high word is the string id.
      const int size = LOWORD(b);
      std::u16string text;
      if (out == nullptr || size <= 0) return 0;
      if (!tu::cps::LibraryString(HIWORD(b), text)) text.clear();
      // At most size - 1 characters are copied, so a size of 1 gives an empty, terminated string,
      // and so does an unknown id. The count copied is returned.
      const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
      text.copy(out, n);
      out[n] = 0;
      return static_cast<LONG_PTR>(n);
    }
  }
  // Every other service function answers 0.
  return 0;
}
