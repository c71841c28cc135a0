// Internal records of the headless window manager.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/ui.h"
#include "platform/ui_script.h"

namespace tu::ui::detail {

inline constexpr int kPxPerDlu = 2;  // pixels per dialog unit, both ways

// One recorded drawing operation, in pixels of the window's client area.
struct DrawOp {
  enum Kind { Fill, Frame, Rect, Line, Text, Image } kind = Fill;
  RECT rc{};
  COLORREF fill = CLR_INVALID;
  COLORREF stroke = CLR_INVALID;
  COLORREF color = 0;  // text
  COLORREF background = CLR_INVALID;  // opaque text background
  std::u16string text;
  UINT format = 0;  // DT_* for text
  LOGFONTA font{};
  const TU_IMAGE_RES* image = nullptr;
  RECT src{};
};

struct Item {
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;
  int level = 0;     // tree views: the depth of the item
  DWORD state = 0;   // tree views: TU_TREE_* of the item
};

// What a property sheet's frame answers for the window manager (actions, views, its pages); the
// common property sheet sets it on the frame it builds.
class SheetOps {
 public:
  virtual ~SheetOps() = default;
  virtual HWND PageDialog() const = 0;  // the dialog of the page shown, or null
  virtual bool Perform(const tu::ui::Action& action, std::string* why) = 0;
  virtual void View(tu::ui::DialogView& out) const = 0;
};

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct Window {
  HWND handle = nullptr;
  HWND parent = nullptr;  // the dialog of a control, the owner of a dialog
  HINSTANCE instance = nullptr;
  bool dialog = false;
  int kind = 0;  // TU_KIND_* of a control
  int id = 0;
  DWORD flags = 0;
  RECT dlu{};  // left, top, right, bottom in dialog units (controls: within the dialog)
  std::u16string text;
  bool enabled = true, visible = true, readOnly = false;
  int check = 0;
  std::vector<Item> items;
  int selection = -1, top = 0, caret = 0;
  int scrollMin = 0, scrollMax = 100, scrollPos = 0;
  int limit = 32767;
  bool modified = false;
  DWORD selStart = 0, selEnd = 0;
  LONG_PTR user = 0, msgResult = 0, userData = 0;
  DLGPROC proc = nullptr;
  std::vector<HWND> children;
  bool ended = false;
  INT_PTR endCode = 0;
  const TU_DIALOG_RES* tmpl = nullptr;
  HWND focus = nullptr;  // last focused control of a dialog
  HFONT font = nullptr;
  bool dirty = false;
  std::vector<DrawOp> ops;
  std::deque<Posted> posted;
  std::shared_ptr<SheetOps> sheet;  // a property sheet's frame
  bool childDialog = false;         // a dialog inside another (a sheet's page): placed within its parent
  std::vector<HWND> childDialogs;   // the dialogs inside this one
  uint64_t thread = 0;              // the thread that created the window
};
using WindowPtr = std::shared_ptr<Window>;

// The live window behind a handle; null (and ERROR_INVALID_WINDOW_HANDLE) for anything else.
WindowPtr Find(HWND window);
WindowPtr FindQuiet(HWND window);  // no last error
HWND Register(const WindowPtr& window);
void Unregister(HWND window);
WindowPtr Child(HWND dialog, int id);  // ERROR_CONTROL_ID_NOT_FOUND when missing
HWND FocusWindow();
void SetFocusWindow(HWND window);

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool ansi);
void Notify(const Window& control, int code);  // WM_COMMAND to the dialog
void PaintDirty(HWND dialog);                  // WM_DRAWITEM for owner-drawn frames that need it
void PaintOwnerDraw(const WindowPtr& control);
void ButtonClicked(const WindowPtr& control);  // the click of a button: toggles auto buttons, BN_CLICKED
void DestroyTree(HWND window);

// Text
std::u16string FromAnsi(LPCSTR text, int length = -1);
std::string ToAnsi(std::u16string_view text);
int CopyOutW(std::u16string_view text, LPWSTR buffer, int bufferMax);
int CopyOutA(std::u16string_view text, LPSTR buffer, int bufferMax);
std::u16string Str(LPCWSTR text);
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Resources
const TU_DIALOG_RES* FindDialogRes(HINSTANCE instance, int id);
const TU_STRING_RES* FindStringRes(HINSTANCE instance, int id);
const TU_IMAGE_RES* FindImageRes(HINSTANCE instance, int type, LPCWSTR name);

// Drawing
HDC CreateWindowDC(HWND window, bool clear);
HBITMAP BitmapFromImage(const TU_IMAGE_RES* image);
HCURSOR CursorFromImage(const TU_IMAGE_RES* image, int systemId);
bool FontOf(HFONT font, LOGFONTA& out);
bool BrushColor(HBRUSH brush, COLORREF& color);  // false for a null or hollow brush
struct DcColors {
  COLORREF text = CLR_INVALID, background = CLR_INVALID;
  int bkMode = OPAQUE;
};
DcColors ColorsOf(HDC dc);

// User actions on the common controls (tab.cpp, treeview.cpp, updown.cpp).
bool SelectTab(const WindowPtr& tab, int index, std::string* why);
bool SelectTreeItem(const WindowPtr& tree, int index, std::string* why);
bool ScrollUpDown(const WindowPtr& updown, int code, int position, std::string* why);

// The calling thread's id as windows record it.
uint64_t ThreadId();
// A control's state as a view.
tu::ui::ControlView ViewOf(const Window& control);

// Creating a dialog from a template (no WM_INITDIALOG when proc is null and initialise is false).
WindowPtr BuildDialog(HINSTANCE instance, const TU_DIALOG_RES* tmpl, HWND owner, DLGPROC proc);
// Builds the dialog, sends WM_INITDIALOG with the creation parameter, focuses and shows it.
HWND CreateAndInit(HINSTANCE instance, const TU_DIALOG_RES* tmpl, HWND owner, DLGPROC proc, LPARAM param);
// Runs the modal loop of a created dialog until it ends (the driver's input, posted messages,
// painting); its end code, IDCANCEL when the dialog vanished. The dialog is not destroyed.
INT_PTR RunModalLoop(HWND dialog);
// The screen position of a window's client area, in pixels.
POINT Origin(const Window& w);

}  // namespace tu::ui::detail
