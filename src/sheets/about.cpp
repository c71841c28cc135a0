// The About page: a picture and text lines drawn over one owner-drawn frame, with a link.
#include <array>
#include <new>

#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "sheets/devpage.h"

namespace {

// What one open About page or dialog holds: the picture once drawn, the link cursor, and whether
// it runs as a page of a sheet. Kept per dialog: several sheets may show the page at once.
struct AboutState {
  // Picture kept between paints by DrawRectBitmap. Release frees it on any command other than the
  // ignored ones, and on destroy.
  HBITMAP bitmap = nullptr;
  HCURSOR cursor = nullptr;
  // TRUE when shown as a sheet page. The OK button is then hidden, and neither clicks nor commands
  // end the dialog.
  BOOL page = TRUE;
};

// Null before WM_INITDIALOG stores the state and after WM_DESTROY clears it.
AboutState* StateOf(HWND dialog) { return reinterpret_cast<AboutState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// The link cursor, loaded again after a command released it.
HCURSOR CursorOf(AboutState* state) {
  if (state->cursor == nullptr) state->cursor = LoadCursorA(hModule, ABOUT_CURSOR_NAME);
  return state->cursor;
}

// Frees the picture and cursor but keeps the state itself, so later paints and mouse moves load
// them again.
void Release(AboutState* state) {
  if (state == nullptr) return;
  if (state->bitmap != nullptr) DeleteObject(state->bitmap);
  if (state->cursor != nullptr) DestroyCursor(state->cursor);
  state->bitmap = nullptr;
  state->cursor = nullptr;
}

// The second text of line 101, kept as character codes plus 48 and ended by a stored 0.
constexpr size_t kHiddenSize = 50;
// Adds 48 to each character and writes at most 49 bytes, so the last byte stays 0 and marks the
// end even for a long text.
constexpr std::array<BYTE, kHiddenSize> Encode(const char* text) {
  std::array<BYTE, kHiddenSize> out{};
  for (size_t i = 0; i + 1 < kHiddenSize && text[i] != 0; ++i) out[i] = static_cast<BYTE>(text[i] + 48);
  return out;
}
constexpr std::array<BYTE, kHiddenSize> kHiddenText = Encode("Printed with care, one label at a time.");

// Undoes Encode by subtracting 48 up to the stored 0 and sets the result as the version line's
// text. The frame is then repainted, because WM_DRAWITEM draws each line from its control's text
// onto the frame.
void ShowHiddenText(HWND dialog) {
  CHAR text[kHiddenSize + 1] = {};
  for (size_t i = 0; i < kHiddenSize && kHiddenText[i] != 0; ++i) text[i] = static_cast<CHAR>(kHiddenText[i] - 48);
  SetDlgItemTextA(dialog, IDC_AB_VERSION, text);
  InvalidateRect(GetDlgItem(dialog, IDC_AB_FRAME), nullptr, TRUE);
}

}  // namespace

// Keeps the picture's aspect ratio by trimming the roomier side equally at both ends. Example:
// into 0,0,200,100 with a 100 by 100 picture gives sx 2 and sy 1, so the else branch cuts (200 -
// 100) / 2 = 50 per side, giving 50,0,150,100. Non-positive sizes return into unchanged.
RECT FitPictureRect(const RECT& into, LONG width, LONG height) {
  RECT r = into;
  if (width <= 0 || height <= 0) return r;
  const double rw = into.right - into.left, rh = into.bottom - into.top;
  const double sx = rw / width, sy = rh / height;
  if (sy > sx) {
    const LONG cut = static_cast<LONG>((rh - sx * height) * 0.5);
    r.top += cut;
    r.bottom -= cut;
  } else {
    const LONG cut = static_cast<LONG>((rw - sy * width) * 0.5);
    r.left += cut;
    r.right -= cut;
  }
  return r;
}

// With a cache the picture is loaded once and kept unless deleteAfter is set; without one it is
// loaded and deleted on every call. Unstretched pictures are centred at full size: a 100-wide
// picture in 0 to 200 starts at x 50. Returns the blit result, or 0 when nothing was drawn.
BOOL DrawRectBitmap(HDC dc, int left, int top, int right, int bottom, LONG bitmapId, HBITMAP* cache, BOOL stretch,
                    BOOL deleteAfter) {
  HBITMAP local = nullptr;
  HBITMAP& bitmap = cache != nullptr ? *cache : local;
  if (bitmap == nullptr) bitmap = LoadBitmapW(hModule, MAKEINTRESOURCEW(static_cast<WORD>(bitmapId)));
  BITMAP info{};
  BOOL drawn = FALSE;
  // A missing picture, or one without area, has nothing to scale.
  if (bitmap != nullptr && GetObjectW(bitmap, sizeof info, &info) != 0 && info.bmWidth > 0 && info.bmHeight > 0) {
    HDC memory = CreateCompatibleDC(dc);
    if (memory != nullptr) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      if (stretch) {
        const RECT r = FitPictureRect(RECT{left, top, right, bottom}, info.bmWidth, info.bmHeight);
        drawn = StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth,
                           info.bmHeight, SRCCOPY);
      } else {
        drawn = BitBlt(dc, (left + right - info.bmWidth) / 2, (top + bottom - info.bmHeight) / 2, info.bmWidth,
                       info.bmHeight, memory, 0, 0, SRCCOPY);
      }
      // The picture is selected out before DeleteDC so it can be deleted or drawn again later.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  if ((deleteAfter || cache == nullptr) && bitmap != nullptr) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  return drawn;
}

void DrawAboutText(HWND dialog, int controlId, HWND frame, HDC dc, UINT format) {
  HWND control = GetDlgItem(dialog, controlId);
  if (control == nullptr || frame == nullptr) return;
  CHAR text[ABOUT_TEXT_SIZE];
  GetWindowTextA(control, text, ABOUT_TEXT_SIZE);
  RECT r{};
  GetWindowRect(control, &r);
  // Converts the control's screen rectangle to frame coordinates, since the text is drawn on the
  // frame's DC where that control lies.
  MapWindowPoints(nullptr, frame, reinterpret_cast<LPPOINT>(&r), 2);
  DrawTextA(dc, text, -1, &r, format);
}

void DrawAboutStrings(HWND dialog, int frameId, HDC dc, int firstId, int lastId, int rightId, int linkId) {
  HWND frame = GetDlgItem(dialog, frameId);
  if (frame == nullptr) return;
  // Transparent so the text does not blank out the picture beneath it.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  for (int id = firstId; id <= lastId; ++id) DrawAboutText(dialog, id, frame, dc, DT_CENTER | DT_NOPREFIX);
  DrawAboutText(dialog, rightId, frame, dc, DT_RIGHT | DT_NOPREFIX);

  HWND link = GetDlgItem(dialog, linkId);
  if (link != nullptr) {
    LOGFONTA font{};
    auto base = reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0));
    // Falls back to a height of 8 with otherwise zeroed font fields when the link has no usable
    // font.
    if (base == nullptr || GetObjectA(base, sizeof font, &font) == 0) font.lfHeight = 8;
    font.lfUnderline = TRUE;
    HFONT underlined = CreateFontIndirectA(&font);
    // oldFont stays null when no font could be created, and is then not restored.
    HGDIOBJ oldFont = underlined != nullptr ? SelectObject(dc, underlined) : nullptr;
    const COLORREF oldColor = SetTextColor(dc, ABOUT_LINK_COLOR);
    DrawAboutText(dialog, linkId, frame, dc, DT_LEFT | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    if (underlined != nullptr) {
      SelectObject(dc, oldFont);
      DeleteObject(underlined);
    }
  }
  SetBkMode(dc, oldMode);
}

// point packs client coordinates as in a mouse message, x in the low word and y in the high word.
// A negative value means the current cursor position is used instead. Returns 1 and sets the
// cursor only when the point lies inside the link control's rectangle.
BOOL TestUrlCursor(HWND dialog, int frameId, int linkId, LONG point, HCURSOR cursor) {
  HWND frame = GetDlgItem(dialog, frameId);
  HWND link = GetDlgItem(dialog, linkId);
  if (cursor == nullptr || frame == nullptr || link == nullptr) return FALSE;
  POINT p{};
  if (point >= 0) {
    p = {static_cast<LONG>(LOWORD(point)), static_cast<LONG>(HIWORD(point))};
    MapWindowPoints(dialog, frame, &p, 1);
  } else {
    GetCursorPos(&p);
    ScreenToClient(frame, &p);
  }
  RECT r{};
  GetWindowRect(link, &r);
  MapWindowPoints(nullptr, frame, reinterpret_cast<LPPOINT>(&r), 2);
  if (!PtInRect(&r, p)) return FALSE;
  SetCursor(cursor);
  return TRUE;
}

INT_PTR CALLBACK AboutDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_INITDIALOG creates the state, so nothing is read from the window before that message.
  AboutState* state = message == WM_INITDIALOG ? nullptr : StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      state = new (std::nothrow) AboutState;
      if (state == nullptr) {
        // The dialog cannot run without its state, so it ends with IDCANCEL.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      state->page = bAboutPropertyPage.load();
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      CHAR version[32];
      UILOADSTRING(hModule, IDS_AB_VERSION, version, sizeof version);
      SetDlgItemTextA(dialog, IDC_AB_VERSION, version);
      SetDlgItemTextA(dialog, IDC_AB_PRODUCT, ABOUT_PRODUCT_TEXT);
      ShowWindow(GetDlgItem(dialog, IDOK), state->page ? SW_HIDE : SW_SHOW);
      // Loads the link cursor now so the first mouse move already has it.
      CursorOf(state);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (state == nullptr || item == nullptr || item->CtlID != IDC_AB_FRAME) return FALSE;
      const RECT& r = item->rcItem;
      // deleteAfter is FALSE so the cached picture survives between paints.
      DrawRectBitmap(item->hDC, r.left, r.top, r.right, r.bottom, IDB_ABOUT, &state->bitmap, TRUE, FALSE);
      DrawAboutStrings(dialog, IDC_AB_FRAME, item->hDC, IDC_AB_VERSION, IDC_AB_LAST_CENTRED, IDC_AB_DETAILS,
                       IDC_AB_LINK);
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (state != nullptr) TestUrlCursor(dialog, IDC_AB_FRAME, IDC_AB_LINK, static_cast<LONG>(lParam), CursorOf(state));
      return TRUE;
    case WM_LBUTTONDOWN: {
      if (state == nullptr) return FALSE;
      // Shift+Ctrl click replaces the version line with the stored text. A click on the link opens
      // it through the shell. Anywhere else, a click acts as OK, but only in the standalone
      // dialog.
      if ((wParam & MK_SHIFT) && (wParam & MK_CONTROL)) {
        ShowHiddenText(dialog);
      } else if (TestUrlCursor(dialog, IDC_AB_FRAME, IDC_AB_LINK, -1, CursorOf(state))) {
        CHAR link[ABOUT_TEXT_SIZE];
        GetDlgItemTextA(dialog, IDC_AB_LINK, link, ABOUT_TEXT_SIZE);
        ShellExecuteA(dialog, nullptr, link, nullptr, nullptr, SW_SHOWNORMAL);
      } else if (!state->page) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Commands from these ids return at once, so they neither release the resources nor close
      // the dialog.
      if (id == IDC_AB_IGNORED || id == IDC_AB_FRAME) return TRUE;
      // The picture and cursor are loaded again should the page be drawn once more.
      Release(state);
      // A page is closed by its sheet, so only the standalone dialog ends here.
      if (state == nullptr || !state->page) EndDialog(dialog, IDOK);
      return TRUE;
    }
    case WM_DESTROY:
      // The state is freed here and DWLP_USER is cleared, so any later message sees null.
      // Returning FALSE leaves the message to default processing.
      Release(state);
      delete state;
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}
