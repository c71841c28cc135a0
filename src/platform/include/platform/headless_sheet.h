// The common property sheet service without a window: it plays the service function for a sheet
// function's INIT (keeping the option tree and the pages it adds), then acts on the option items
// as the shown sheet would (a value changed, a button pushed) through the sheet's own callback,
// and closes it with OK or Cancel. thermalui devmode edit sets document settings through it, and
// the tests of the sheets drive the sheets with it.
#pragma once

#include <string>
#include <vector>

#include "platform/compstui.h"

class HeadlessSheet {
 public:
  struct Page {
    PROPSHEETPAGEW page;  // as added; its title pointer is cleared (the caller's buffer is gone)
    std::u16string title;
    LONG templateId;
  };
  // What the service answers for the option tree and for the n-th page (kPageHandle + n).
  static constexpr LONG_PTR kTreeHandle = 0x1000;
  static constexpr LONG_PTR kPageHandle = 0x2000;

  PCOMPROPSHEETUI tree = nullptr;  // the option tree added, null before INIT and after Close
  std::vector<Page> pages;         // the dialog pages added
  LPARAM start = 0;                // the start page set
  bool failPages = false;          // the service refuses to add pages

  HeadlessSheet() = default;
  HeadlessSheet(const HeadlessSheet&) = delete;
  HeadlessSheet& operator=(const HeadlessSheet&) = delete;

  // Calls `sheet` with reason INIT and `header` (a DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER)
  // as its parameter: the sheet function's answer.
  LONG Init(PFNPROPSHEETUI sheet, void* header);
  // GET_INFO_HEADER: the sheet function's answer.
  LONG Header(PROPSHEETUI_INFO_HEADER* header);
  // SET_RESULT with `result` (CPSUI_OK or CPSUI_CANCEL), then DESTROY: the answers to both (*destroyed
  // when given). A sheet's SET_RESULT above 0 means it kept the result.
  LONG Close(LONG_PTR result, LONG* destroyed = nullptr);
  // The sheet function's own data (PROPSHEETUI_INFO.UserData).
  ULONG_PTR UserData() const { return info_.UserData; }

  // The option item of the tree with this DMPubID that has a type (and, with `visibleOnly`, is not
  // hidden), or null.
  POPTITEM Item(LONG id, bool visibleOnly = false) const;
  // The user sets an item's value (SEL_CHANGED) or pushes it (PUSHBUTTON): the callback's action.
  LONG Change(POPTITEM item, LONG sel);
  LONG Push(POPTITEM item) { return Call(CPSUICB_REASON_PUSHBUTTON, item, 0); }
  LONG Call(WORD reason, POPTITEM item, LONG oldSel);

 private:
  static LONG_PTR CALLBACK Service(HANDLE handle, UINT function, LPARAM a, LPARAM b);
  PFNPROPSHEETUI sheet_ = nullptr;
  PROPSHEETUI_INFO info_{};
};
