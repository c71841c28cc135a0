// The common property sheet's own records: one open sheet, its pages (the option tree of a
// COMPROPSHEETUI, or a dialog built from the caller's template) and the caller's page groups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/compstui.h"
#include "platform/ui/ui_internal.h"

namespace tu::cps {

using tu::ui::detail::WindowPtr;

enum Text { kAbout, kDevice, kOk, kCancel, kApply, kProperties, kOptions, kUndo, kAboutButton, kTextCount };
std::u16string LibraryText(Text text);
// The library's strings that callers load by id (CPSFUNC_LOAD_CPSUI_STRINGW); false for an unknown id.
bool LibraryString(int id, std::u16string& out);

// Control ids of the frame and the option tree page.
enum : int {
  kTabId = 0x3020,
  kApplyId = 0x3021,
  kTreeId = 0x3100,
  kLabelId,
  kEditId,
  kUpDownId,
  kPostfixId,
  kListId,
  kFirstChoiceId,
  kSecondChoiceId,
  kPushId,
  kUndoId,
  kAboutId,
};

// A dialog template built at run time (the frame, the option tree page), with its texts.
struct BuiltTemplate {
  TU_DIALOG_RES res{};
  std::vector<TU_CONTROL_RES> controls;
  std::vector<std::unique_ptr<std::u16string>> texts;
  void Control(WORD kind, int id, int x, int y, int cx, int cy, std::u16string text, DWORD flags = 0);
  void Finish(std::u16string caption, int cx, int cy);
};

struct Group {  // one COMPROPSHEETUI added by the caller
  PCOMPROPSHEETUI cps = nullptr;
  HANDLE handle = nullptr;
  std::vector<LONG> applied;  // the items' values as last applied (or as given)
};

struct Page {
  HANDLE handle = nullptr;
  std::u16string title;
  int group = -1;  // the option tree of this group, or -1 for a dialog page
  // a dialog page
  const TU_DIALOG_RES* tmpl = nullptr;
  PROPSHEETPAGEW psp{};
  // an option tree page
  std::unique_ptr<BuiltTemplate> built;
  std::vector<int> rows;  // tree row -> item index
  HWND window = nullptr;  // made when the page is first shown
};

class Sheet : public tu::ui::detail::SheetOps, public std::enable_shared_from_this<Sheet> {
 public:
  Sheet(HWND owner, PFNPROPSHEETUI fn, LPARAM lParam);
  ~Sheet() override;
  LONG Run(LPDWORD result);

  // the service function's calls
  LONG_PTR Service(UINT function, LPARAM lParam1, LPARAM lParam2);

  // the frame and pages
  INT_PTR FrameMessage(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR TreeMessage(Page& page, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

  // SheetOps
  HWND PageDialog() const override;
  bool Perform(const tu::ui::Action& action, std::string* why) override;
  void View(tu::ui::DialogView& out) const override;

  HANDLE Handle() const { return handle_; }
  static std::shared_ptr<Sheet> FromHandle(HANDLE handle);

 private:
  LONG_PTR AddDialogPage(const PROPSHEETPAGEW* psp);
  LONG_PTR AddOptionTree(PCOMPROPSHEETUI cps, LONG* added);
  LONG_PTR SetStartPage(HANDLE page);
  void BuildFrame();
  void ShowPage(int index);
  HWND MakePageWindow(Page& page);
  bool KillActive();
  bool ApplyAll(bool closing);
  void Finish(bool ok);
  void CancelSheet();

  // the option tree
  void FillTree(Page& page);
  void ShowEditor(Page& page);
  OPTITEM* CurrentItem(const Page& page) const;
  void ChangeSel(Page& page, OPTITEM* item, LONG sel);
  LONG Callback(const Group& group, WORD reason, OPTITEM* item, LONG oldSel, _CPSUICALLBACK fn = nullptr);
  void AfterCallback(Page& page, LONG action);
  std::u16string ValueText(const OPTITEM& item) const;
  bool Editable(const Group& group, const OPTITEM& item) const;
  bool FindOption(int id, int& page, int& item, std::string* why);
  bool BringForward(int page, int item, std::string* why);

  HANDLE handle_;
  HWND owner_;
  PFNPROPSHEETUI fn_;
  LPARAM lParam_;
  PROPSHEETUI_INFO info_{};
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<Group> groups_;
  int start_ = 0, current_ = -1;
  bool noApply_ = false, applied_ = false;
  std::u16string title_;
  BuiltTemplate frameTemplate_;
  HWND frame_ = nullptr;
  LONG result_ = CPSUI_CANCEL;
};

}  // namespace tu::cps
