// A test caller of the common property sheet, as a printer driver's sheet function would be: an
// option tree (copies with arrows, a speed list with a hidden entry, a unit pair, a disabled item,
// a button that opens a dialog of the module) and a dialog page from the module's template 110.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/compstui.h"
#include "platform/core.h"
#include "platform/ui.h"

extern "C" const TU_RESOURCES* TuFixtureResources(void);

namespace sheet_fixture {

enum : BYTE { kUnit = 101, kCopies = 120, kSpeed = 117, kLocked = 118, kButton = 110 };

HINSTANCE Module(int n = 0);

struct Caller {
  HINSTANCE module = nullptr;
  bool startOnPage = false;          // make the dialog page the start page
  bool noApply = false;              // the header asks for no Apply button
  bool permission = true;
  LONG pushAction = CPSUICB_ACTION_NONE;  // what the button's callback answers
  // what happened
  std::vector<std::string> events;
  std::vector<WORD> reasons;         // the sheet function's reasons, in order
  LONG setResult = -1;
  UINT pageStored = 0;               // the number the dialog page stored at PSN_APPLY
  int buttonDialog = 0;              // the result of the dialog the button opened
  HANDLE sheet = nullptr;
  PFNCOMPROPSHEET service = nullptr;
  // the records the sheet shows
  std::array<OPTPARAM, 2> copiesParams{}, unitParams{};
  std::array<OPTPARAM, 4> speedParams{};
  std::array<OPTPARAM, 1> buttonParams{};
  OPTTYPE copiesType{}, speedType{}, unitType{}, buttonType{};
  std::array<OPTITEM, 7> items{};
  COMPROPSHEETUI cps{};
  PROPSHEETPAGEW page{};
  std::u16string title = u"Label printer";

  void Build();
  OPTITEM* Find(BYTE id);
};

// The caller's sheet function, for the caller set on this thread.
void SetCaller(Caller* caller);
LONG CALLBACK SheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam);

// Opens the caller's sheet through "compstui.dll" as a driver would; the CommonPropertySheetUIW
// result, with the sheet's result in *result.
LONG Open(Caller& caller, DWORD* result);

}  // namespace sheet_fixture
