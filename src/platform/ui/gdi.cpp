// Drawing: device contexts and GDI objects whose operations are recorded on the window's display
// list, for the SVG renderer to draw.
#include <map>
#include <mutex>

#include "ui_internal.h"
#include "metrics.h"
#include "platform/debug.h"

namespace tu::ui::detail {
namespace {

// Emulates GDI drawing by recording instead of rasterising: each drawing call becomes a DrawOp
// appended to the target window's ops list. Brushes, pens, fonts, bitmaps and cursors live as
// Object records in one map, and device contexts as Dc records in another. Both maps are keyed by
// counter-issued handles and guarded by one mutex. A DC holds its selected objects, colours,
// background mode and pen position. Record takes a snapshot of the DC and resolves its font, brush
// and pen into concrete values on the op. Drawing on a memory DC succeeds but keeps nothing;
// blitting from one copies its bitmap's image reference.
enum ObjType { kBrush = OBJ_BRUSH, kPen = OBJ_PEN, kFont = OBJ_FONT, kBitmap = OBJ_BITMAP, kCursor = 100 };

// One record serves every object kind, and only the fields that matter to its type are set. hollow
// marks the null brush and pen. Stock objects survive DeleteObject.
struct Object {
  int type = 0;
  COLORREF color = 0;
  bool hollow = false;
  LOGFONTA font{};
  const TU_IMAGE_RES* image = nullptr;
  int systemCursor = 0;
  bool stock = false;
};

// Null object slots stand for the stock white brush, black pen and system font that SelectObject
// reports back on the first selection.
struct Dc {
  HWND window = nullptr;  // null for a memory DC
  HGDIOBJ brush = nullptr, pen = nullptr, font = nullptr, bitmap = nullptr;
  COLORREF text = 0, background = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT pos{0, 0};
};

// g_mutex guards both maps and both handle counters.
std::mutex g_mutex;
std::map<uintptr_t, Object>& Objects() {
  static std::map<uintptr_t, Object> o;
  return o;
}
std::map<uintptr_t, Dc>& Dcs() {
  static std::map<uintptr_t, Dc> d;
  return d;
}
// Handles step by 16 from two different bases, keeping objects and DCs in separate ranges.
// GetObjectType depends on this when it tries both maps.
uintptr_t g_nextObject = 0x6B000010, g_nextDc = 0x6C000010;
// The current cursor is kept per thread.
thread_local HCURSOR t_cursor = nullptr;

HGDIOBJ AddObject(const Object& o) {
  std::lock_guard lock(g_mutex);
  uintptr_t h = g_nextObject;
  g_nextObject += 16;
  Objects()[h] = o;
  return reinterpret_cast<HGDIOBJ>(h);
}

// The record is copied out so callers can use it after the lock is released.
bool GetObj(HGDIOBJ h, Object& out) {
  std::lock_guard lock(g_mutex);
  auto it = Objects().find(reinterpret_cast<uintptr_t>(h));
  if (it == Objects().end()) return false;
  out = it->second;
  return true;
}

// The caller must hold g_mutex. The pointer is valid only while the lock is held, because the map
// may change after that.
Dc* GetDcLocked(HDC dc) {
  auto it = Dcs().find(reinterpret_cast<uintptr_t>(dc));
  return it == Dcs().end() ? nullptr : &it->second;
}

// Copies the DC's state so that Record can work without holding the lock.
bool Snapshot(HDC dc, Dc& out) {
  std::lock_guard lock(g_mutex);
  Dc* d = GetDcLocked(dc);
  if (!d) return false;
  out = *d;
  return true;
}

LOGFONTA DefaultFont() {
  LOGFONTA f{};
  f.lfHeight = -13;
  f.lfWeight = FW_NORMAL;
  const char face[] = "Sans";
  // The whole literal, terminator included, is copied into lfFaceName.
  std::copy(face, face + sizeof face, f.lfFaceName);
  return f;
}

// Appends an operation to the display list of the DC's window; memory DCs keep no picture.
bool Record(HDC dc, DrawOp op) {
  Dc d;
  if (!Snapshot(dc, d)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // A memory DC has no window: the call succeeds and nothing is recorded.
  if (!d.window) return true;
  WindowPtr w = FindQuiet(d.window);
  // A DC whose window has gone fails without setting an error.
  if (!w) return false;
  Object f;
  // The op carries the selected font's data. DefaultFont is used when no font is selected or the
  // handle is not a font.
  op.font = d.font && GetObj(d.font, f) && f.type == kFont ? f.font : DefaultFont();
  if (op.kind == DrawOp::Text) {
    op.color = d.text;
    // Transparent mode is recorded as a background of CLR_INVALID.
    op.background = d.bkMode == OPAQUE ? d.background : CLR_INVALID;
  }
  if (op.kind == DrawOp::Rect) {
    Object b, p;
    // No brush, a hollow brush or an unknown brush gives no fill (CLR_INVALID). A hollow or
    // unknown pen gives no stroke, but with no pen selected the stroke is black, the stock pen's
    // colour.
    op.fill = d.brush && GetObj(d.brush, b) && !b.hollow ? b.color : CLR_INVALID;
    op.stroke = d.pen && GetObj(d.pen, p) && !p.hollow ? p.color : (d.pen ? CLR_INVALID : 0);
  }
  if (op.kind == DrawOp::Line) {
    Object p;
    // Lines differ from rectangles: an unknown pen draws black, and only a hollow pen draws
    // nothing.
    op.stroke = d.pen && GetObj(d.pen, p) ? (p.hollow ? CLR_INVALID : p.color) : 0;
  }
  w->ops.push_back(std::move(op));
  return true;
}

// The same fixed table backs GetSysColor, GetSysColorBrush and the index-plus-one brushes of
// FillRect.
DWORD SysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(0, 99, 177);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    default: return RGB(240, 240, 240);  // button face and the rest
  }
}

}  // namespace

// clear empties the window's recorded ops before the DC is issued, which starts a new picture.
// GetDC passes false, so its drawing adds to what is already there.
HDC CreateWindowDC(HWND window, bool clear) {
  WindowPtr w = FindQuiet(window);
  if (!w) return nullptr;
  if (clear) w->ops.clear();
  std::lock_guard lock(g_mutex);
  uintptr_t h = g_nextDc;
  g_nextDc += 16;
  Dc d;
  d.window = window;
  Dcs()[h] = d;
  return reinterpret_cast<HDC>(h);
}

// Each call makes a new object that refers to the image pointer, not a copy of the image.
HBITMAP BitmapFromImage(const TU_IMAGE_RES* image) {
  Object o;
  o.type = kBitmap;
  o.image = image;
  return reinterpret_cast<HBITMAP>(AddObject(o));
}

HCURSOR CursorFromImage(const TU_IMAGE_RES* image, int systemId) {
  Object o;
  o.type = kCursor;
  o.image = image;
  o.systemCursor = systemId;
  return reinterpret_cast<HCURSOR>(AddObject(o));
}

// Fails for a null handle, an unknown handle or a non-font, leaving out unchanged.
bool FontOf(HFONT font, LOGFONTA& out) {
  Object o;
  if (!font || !GetObj(font, o) || o.type != kFont) return false;
  out = o.font;
  return true;
}

// A hollow brush reports no colour, which makes both FillRect and FrameRect fail for it.
bool BrushColor(HBRUSH brush, COLORREF& color) {
  Object o;
  if (!brush || !GetObj(brush, o) || o.type != kBrush || o.hollow) return false;
  color = o.color;
  return true;
}

// An unknown DC yields the default values of DcColors.
DcColors ColorsOf(HDC dc) {
  Dc d;
  DcColors c;
  if (Snapshot(dc, d)) {
    c.text = d.text;
    c.background = d.background;
    c.bkMode = d.bkMode;
  }
  return c;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

namespace tu::ui {
HCURSOR CurrentCursor() { return t_cursor; }
}  // namespace tu::ui

extern "C" {

HDC WINAPI GetDC(HWND window) {
  if (!Find(window)) return nullptr;
  return CreateWindowDC(window, false);
}

// The window argument is not used. Any DC handle in the map is erased, memory DCs included.
int WINAPI ReleaseDC(HWND window, HDC dc) {
  std::lock_guard lock(g_mutex);
  return Dcs().erase(reinterpret_cast<uintptr_t>(dc)) ? 1 : 0;
}

// The source DC is not used. The new DC has no window and nothing selected, which makes it a
// memory DC.
HDC WINAPI CreateCompatibleDC(HDC dc) {
  std::lock_guard lock(g_mutex);
  uintptr_t h = g_nextDc;
  g_nextDc += 16;
  Dcs()[h] = Dc{};
  return reinterpret_cast<HDC>(h);
}

BOOL WINAPI DeleteDC(HDC dc) {
  std::lock_guard lock(g_mutex);
  return Dcs().erase(reinterpret_cast<uintptr_t>(dc)) ? TRUE : FALSE;
}

// Only brush, pen, font and bitmap slots exist. A cursor handle or an unknown DC returns null
// without setting an error.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  Object o;
  if (!GetObj(object, o)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The stock objects are fetched before g_mutex is taken, because GetStockObject reaches g_mutex
  // itself through AddObject.
  static HGDIOBJ stockBrush = GetStockObject(WHITE_BRUSH), stockPen = GetStockObject(BLACK_PEN),
                 stockFont = GetStockObject(SYSTEM_FONT);
  std::lock_guard lock(g_mutex);
  Dc* d = GetDcLocked(dc);
  if (!d) return nullptr;
  HGDIOBJ* slot = o.type == kBrush ? &d->brush : o.type == kPen ? &d->pen : o.type == kFont ? &d->font
                : o.type == kBitmap ? &d->bitmap : nullptr;
  if (!slot) return nullptr;
  HGDIOBJ old = *slot;
  *slot = object;
  if (!old)  // the DC's initial objects
    old = o.type == kBrush ? stockBrush : o.type == kPen ? stockPen : o.type == kFont ? stockFont : object;
  return old;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(g_mutex);
  auto it = Objects().find(reinterpret_cast<uintptr_t>(object));
  if (it == Objects().end()) return FALSE;
  // Stock objects, system colour brushes among them, report success but stay in the map.
  if (!it->second.stock) Objects().erase(it);
  return TRUE;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DeleteObject(cursor); }

// Each stock object is made on first request, and the same handle is returned after that. Unknown
// indices return null and are not cached.
HGDIOBJ WINAPI GetStockObject(int which) {
  static std::map<int, HGDIOBJ> stock;
  static std::mutex m;
  std::lock_guard lock(m);
  auto it = stock.find(which);
  if (it != stock.end()) return it->second;
  Object o;
  o.stock = true;
  switch (which) {
    case WHITE_BRUSH: o.type = kBrush; o.color = RGB(255, 255, 255); break;
    case LTGRAY_BRUSH: o.type = kBrush; o.color = RGB(192, 192, 192); break;
    case GRAY_BRUSH: o.type = kBrush; o.color = RGB(128, 128, 128); break;
    case DKGRAY_BRUSH: o.type = kBrush; o.color = RGB(64, 64, 64); break;
    case BLACK_BRUSH: o.type = kBrush; o.color = 0; break;
    case NULL_BRUSH: o.type = kBrush; o.hollow = true; break;
    case WHITE_PEN: o.type = kPen; o.color = RGB(255, 255, 255); break;
    case BLACK_PEN: o.type = kPen; o.color = 0; break;
    case NULL_PEN: o.type = kPen; o.hollow = true; break;
    case SYSTEM_FONT: case DEFAULT_GUI_FONT: o.type = kFont; o.font = DefaultFont(); break;
    default: return nullptr;
  }
  return stock[which] = AddObject(o);
}

// With out null, returns the size needed; a smaller buffer gets 0. Bitmaps are described as 32
// bits per pixel, so a 10-pixel-wide image has bmWidthBytes 40. Brushes, pens and cursors give 0.
int WINAPI GetObjectA(HANDLE object, int size, LPVOID out) {
  Object o;
  if (!GetObj(object, o)) return 0;
  if (o.type == kBitmap) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmWidth = o.image ? o.image->width : 0;
    bm.bmHeight = o.image ? o.image->height : 0;
    bm.bmWidthBytes = bm.bmWidth * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    *static_cast<BITMAP*>(out) = bm;
    return sizeof(BITMAP);
  }
  if (o.type == kFont) {
    if (!out) return sizeof(LOGFONTA);
    if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
    *static_cast<LOGFONTA*>(out) = o.font;
    return sizeof(LOGFONTA);
  }
  return 0;
}
int WINAPI GetObjectW(HANDLE object, int size, LPVOID out) {
  Object o;
  if (GetObj(object, o) && o.type == kFont) {
    OutputDebugStringA("thermalui platform: GetObjectW: a font's LOGFONTW is not implemented\n");
    return 0;
  }
  return GetObjectA(object, size, out);
}

// Cursors report 0. A handle not found among the objects is tried as a DC: a window DC gives
// OBJ_DC and a memory DC OBJ_MEMDC.
DWORD WINAPI GetObjectType(HGDIOBJ object) {
  Object o;
  if (GetObj(object, o)) return o.type == kCursor ? 0 : static_cast<DWORD>(o.type);
  Dc d;
  if (Snapshot(static_cast<HDC>(object), d)) return d.window ? OBJ_DC : OBJ_MEMDC;
  return 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Object o;
  o.type = kBrush;
  // The top byte of the COLORREF is dropped.
  o.color = color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(AddObject(o));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  Object o;
  o.type = kPen;
  // Only the colour and whether the style is PS_NULL are kept. Width does not reach the record.
  o.color = color & 0xFFFFFF;
  o.hollow = style == 5;  // PS_NULL
  return reinterpret_cast<HPEN>(AddObject(o));
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Object o;
  o.type = kFont;
  o.font = *font;
  // The face name is forced to end within LF_FACESIZE.
  o.font.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(AddObject(o));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA f{};
  f.lfHeight = height;
  f.lfWidth = width;
  f.lfEscapement = escapement;
  f.lfOrientation = orientation;
  f.lfWeight = weight;
  f.lfItalic = static_cast<BYTE>(italic);
  f.lfUnderline = static_cast<BYTE>(underline);
  f.lfStrikeOut = static_cast<BYTE>(strikeOut);
  f.lfCharSet = static_cast<BYTE>(charSet);
  f.lfOutPrecision = static_cast<BYTE>(outPrecision);
  f.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  f.lfQuality = static_cast<BYTE>(quality);
  f.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // lstrcpynA copies at most LF_FACESIZE-1 characters plus the terminator. A null face leaves the
  // name zeroed.
  if (face) lstrcpynA(f.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&f);
}

DWORD WINAPI GetSysColor(int index) { return SysColor(index); }

// One brush per index, made on first request and marked stock so that DeleteObject keeps it.
HBRUSH WINAPI GetSysColorBrush(int index) {
  static std::map<int, HBRUSH> brushes;
  static std::mutex m;
  std::lock_guard lock(m);
  auto it = brushes.find(index);
  if (it != brushes.end()) return it->second;
  Object o;
  o.type = kBrush;
  o.color = SysColor(index);
  o.stock = true;
  return brushes[index] = reinterpret_cast<HBRUSH>(AddObject(o));
}

// The colour is stored without its top byte. The previous colour is returned, or CLR_INVALID for
// an unknown DC.
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  std::lock_guard lock(g_mutex);
  Dc* d = GetDcLocked(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->text;
  d->text = color & 0xFFFFFF;
  return old;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  std::lock_guard lock(g_mutex);
  Dc* d = GetDcLocked(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->background;
  d->background = color & 0xFFFFFF;
  return old;
}

int WINAPI SetBkMode(HDC dc, int mode) {
  std::lock_guard lock(g_mutex);
  Dc* d = GetDcLocked(dc);
  // A mode other than TRANSPARENT or OPAQUE is refused with 0 and the mode stays as it was.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->bkMode;
  d->bkMode = mode;
  return old;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DrawOp op;
  op.kind = DrawOp::Rect;
  op.rc = {left, top, right, bottom};
  return Record(dc, op);
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  DrawOp op;
  op.kind = DrawOp::Fill;
  op.rc = *rect;
  if (!BrushColor(brush, op.fill)) {
    // a system colour index plus one stands for its brush
    auto v = reinterpret_cast<uintptr_t>(brush);
    // Only handle values 1 to 31 are read as an index plus one; for example, 6 fills with
    // SysColor(5). Anything else that is not a brush fails.
    if (v == 0 || v > 31) return 0;
    op.fill = SysColor(static_cast<int>(v) - 1);
  }
  return Record(dc, op);
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  DrawOp op;
  op.kind = DrawOp::Frame;
  op.rc = *rect;
  // FrameRect has no system colour form: only a known, non-hollow brush draws.
  if (!BrushColor(brush, op.stroke)) return 0;
  return Record(dc, op);
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  std::lock_guard lock(g_mutex);
  Dc* d = GetDcLocked(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->pos;
  d->pos = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
  POINT from;
  {
    // The position is read and advanced under the lock, which is released before Record takes it
    // again. The position moves even if recording then fails.
    std::lock_guard lock(g_mutex);
    Dc* d = GetDcLocked(dc);
    if (!d) return FALSE;
    from = d->pos;
    d->pos = {x, y};
  }
  DrawOp op;
  op.kind = DrawOp::Line;
  op.rc = {from.x, from.y, x, y};
  return Record(dc, op);
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  if (!text || length < 0) return FALSE;
  DrawOp op;
  op.kind = DrawOp::Text;
  op.text.assign(text, text + length);
  // The width comes from the text metrics in dialog units, scaled to pixels. The height is a fixed
  // 16.
  op.rc = {x, y, x + static_cast<LONG>(tu::metrics::TextWidth(op.text) * kPxPerDlu), y + 16};
  op.format = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX;
  return Record(dc, op);
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (!text || length < 0) return FALSE;
  std::u16string w = FromAnsi(text, length);
  return TextOutW(dc, x, y, w.c_str(), static_cast<int>(w.size()));
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  if (!text || !rect) return 0;
  // A negative length means the text runs to its terminator.
  std::u16string t = length < 0 ? Str(text) : std::u16string(text, text + length);
  // DT_CALCRECT only measures: it sets right from the text width and bottom to one 16-pixel line,
  // and draws nothing.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + static_cast<LONG>(tu::metrics::TextWidth(t) * kPxPerDlu);
    rect->bottom = rect->top + 16;
    return 16;
  }
  DrawOp op;
  op.kind = DrawOp::Text;
  op.text = std::move(t);
  op.rc = *rect;
  op.format = format;
  // Every successful call reports a height of 16, whatever the text or rectangle.
  return Record(dc, op) ? 16 : 0;
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  if (!text) return 0;
  std::u16string w = FromAnsi(text, length);
  return DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), rect, format);
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int srcX, int srcY, int srcCx, int srcCy,
                       DWORD rop) {
  Dc s;
  if (!Snapshot(src, s)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Object b;
  // A window DC, or a memory DC without an image bitmap, as source draws nothing. The result then
  // only says whether dest is a known DC.
  if (s.window || !s.bitmap || !GetObj(s.bitmap, b) || !b.image) return Snapshot(dest, s);  // nothing to copy
  DrawOp op;
  op.kind = DrawOp::Image;
  op.rc = {x, y, x + cx, y + cy};
  op.image = b.image;
  // The source rectangle is kept on the op beside the destination rectangle. rop is not used.
  op.src = {srcX, srcY, srcX + srcCx, srcY + srcCy};
  return Record(dest, op);
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int srcX, int srcY, DWORD rop) {
  // A stretch whose source size equals its destination size.
  return StretchBlt(dest, x, y, cx, cy, src, srcX, srcY, cx, cy, rop);
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // Only the calling thread's cursor changes, and the previous one is returned.
  HCURSOR old = t_cursor;
  t_cursor = cursor;
  return old;
}

HCURSOR WINAPI GetCursor(void) { return t_cursor; }

}  // extern "C"
