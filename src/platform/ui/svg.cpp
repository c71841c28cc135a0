// The SVG renderer: draws a dialog's template and the current state of its controls with the
// fixed font metrics (1 dialog unit = 2 pixels; a character is 8 pixels wide, a line 16 high).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "ui_internal.h"
#include "metrics.h"

using namespace tu::ui::detail;

namespace {

// Added above the client area. The SVG is therefore kTitle pixels taller than the dialog, and the
// client content is shifted down by this amount.
constexpr int kTitle = 24;  // title bar height in pixels
// The font metrics are in dialog units, so kLine and kChar are in pixels, and all drawing below
// uses pixels.
constexpr int kLine = tu::metrics::kLineHeight * kPxPerDlu;
constexpr int kChar = tu::metrics::kCharWidth * kPxPerDlu;

// Converts the text to UTF-8, then escapes the five XML special characters. Tabs become spaces,
// and other bytes below 0x20 are dropped except newline. Bytes of 0x80 and above pass through
// because of the unsigned cast, so multi-byte UTF-8 survives.
std::string Esc(std::u16string_view s) {
  std::string u = tu::ui::ToUtf8(s), out;
  for (char c : u) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\t': out += ' '; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\n') out += c;
    }
  }
  return out;
}

// Formats the colour as "#rrggbb": seven characters plus the terminator fill the 8-byte buffer.
// RGB(0, 120, 215) becomes "#0078d7".
std::string Color(COLORREF c) {
  char buf[8];
  snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// Standard base64 with '=' padding: each full 3-byte group yields 4 characters. A trailing single
// byte gives 2 characters plus "==", and two trailing bytes give 3 plus "=". A 4-byte input
// therefore yields 8 characters.
std::string Base64(const std::string& data) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                 static_cast<unsigned char>(data[i + 2]);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  if (i + 1 == data.size()) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == data.size()) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8;
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

// A 24-bit BMP of part of an image, as a data URI.
std::string ImageUri(const TU_IMAGE_RES* img, RECT src) {
  // The source rectangle is clamped into the image, and right and bottom are kept no smaller than
  // left and top, so the widths below are never negative.
  src.left = std::clamp<LONG>(src.left, 0, img->width);
  src.right = std::clamp<LONG>(src.right, src.left, img->width);
  src.top = std::clamp<LONG>(src.top, 0, img->height);
  src.bottom = std::clamp<LONG>(src.bottom, src.top, img->height);
  // At least one pixel either way, so an empty rectangle still produces a valid BMP. The per-pixel
  // clamp further down keeps reads inside the image.
  int w = std::max<LONG>(1, src.right - src.left), h = std::max<LONG>(1, src.bottom - src.top);
  // Each BMP row is padded to a multiple of 4 bytes. For w = 5, 15 bytes round up to 16.
  int row = (w * 3 + 3) & ~3;
  // 54 bytes cover the 14-byte file header and the 40-byte info header, followed by the pixel
  // rows.
  std::string bmp(54 + static_cast<size_t>(row) * h, '\0');
  auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) bmp[at + k] = static_cast<char>(v >> (8 * k)); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  // Total file size at offset 2, pixel data offset at 10, and info header size at 14. The width
  // and height that follow are positive, which makes the rows bottom-up.
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  // One plane at offset 26 and 24 bits per pixel at offset 28. Compression and the remaining
  // header fields stay zero from the initial fill.
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = std::min<int>(src.left + x, img->width - 1), sy = std::min<int>(src.top + y, img->height - 1);
      DWORD p = img->pixels[static_cast<size_t>(sy) * img->width + sx];
      // Only a zero top byte counts as transparent; any other alpha is written as opaque.
      if (!(p >> 24)) p = 0xFFF0F0F0;  // transparent pixels show the dialog face
      // Bottom-up storage: source row y = 0 goes into the last row of the file.
      size_t at = 54 + static_cast<size_t>(h - 1 - y) * row + x * 3;
      // Bits 0-7 of the pixel land in the byte BMP reads as blue, and bits 16-23 in the byte it
      // reads as red.
      bmp[at] = static_cast<char>(p & 0xFF);
      bmp[at + 1] = static_cast<char>((p >> 8) & 0xFF);
      bmp[at + 2] = static_cast<char>((p >> 16) & 0xFF);
    }
  return "data:image/bmp;base64," + Base64(bmp);
}

// The colours a dialog supplied for one control in answer to a WM_CTLCOLOR message.
struct Style {
  COLORREF text = RGB(0, 0, 0);
  COLORREF back = CLR_INVALID;  // CLR_INVALID: the control's own default
};

// Writes everything into out_ and never clears it, so one Renderer serves exactly one Draw call.
class Renderer {
 public:
  explicit Renderer(const WindowPtr& dialog) : d_(dialog) {}

  std::string Draw() {
    // The dialog's size in pixels, taken from its rectangle in dialog units.
    int w = (d_->dlu.right - d_->dlu.left) * kPxPerDlu, h = (d_->dlu.bottom - d_->dlu.top) * kPxPerDlu;
    Style ds = Colors(d_, WM_CTLCOLORDLG);
    out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h + kTitle
         << "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"13\">\n";
    out_ << "<rect x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << h + kTitle << "\" fill=\""
         << Color(ds.back != CLR_INVALID ? ds.back : GetSysColor(COLOR_BTNFACE)) << "\" stroke=\"#646464\"/>\n";
    out_ << "<rect x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << kTitle << "\" fill=\"#0063b1\"/>\n";
    Text(8, 0, w - 16, kTitle, d_->text, "start", RGB(255, 255, 255), false, false);
    // Everything after the title bar is drawn in client coordinates; this group shifts it below
    // the bar.
    out_ << "<g transform=\"translate(0," << kTitle << ")\">\n";
    Ops(*d_, 0, 0, w, h);
    Controls(*d_);
    // the dialogs inside (a property sheet's page), each where it lies
    for (HWND hp : d_->childDialogs)
      if (WindowPtr p = FindQuiet(hp); p && p->visible) {
        // Painted first so the page's display list is current before it is read.
        PaintDirty(hp);
        out_ << "<g transform=\"translate(" << p->dlu.left * kPxPerDlu << "," << p->dlu.top * kPxPerDlu
             << ")\" data-template=\"" << (p->tmpl ? p->tmpl->id : -1) << "\">\n";
        Ops(*p, 0, 0, (p->dlu.right - p->dlu.left) * kPxPerDlu, (p->dlu.bottom - p->dlu.top) * kPxPerDlu);
        Controls(*p);
        out_ << "</g>\n";
      }
    out_ << "</g>\n</svg>\n";
    return out_.str();
  }

 private:
  // Sends the WM_CTLCOLOR message to the colouring dialog with a fresh DC. A nonzero reply is
  // taken as a brush: the text colour is read back from the DC, and the background from the brush
  // when BrushColor succeeds. Without an owner or a window procedure, the defaults are returned.
  Style Colors(const WindowPtr& w, UINT msg) {
    Style s;
    WindowPtr owner = w->dialog ? w : FindQuiet(w->parent);  // the dialog that colours the control
    if (!owner || !owner->proc) return s;
    HDC dc = CreateWindowDC(w->handle, false);
    LRESULT r = Send(owner->handle, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->handle), false);
    // A zero reply means the dialog left the colours alone, so s keeps black text and CLR_INVALID.
    if (r) {
      DcColors c = ColorsOf(dc);
      s.text = c.text;
      COLORREF b;
      if (BrushColor(reinterpret_cast<HBRUSH>(r), b)) s.back = b;
    }
    ReleaseDC(w->handle, dc);
    return s;
  }

  void Text(int x, int y, int width, int height, std::u16string_view text, const char* anchor, COLORREF color,
            bool underline, bool bold) {
    if (text.empty()) return;
    // The x coordinate matches the SVG anchor: the centre for "middle", the right edge for "end",
    // the left edge otherwise.
    int tx = std::string_view(anchor) == "middle" ? x + width / 2 : std::string_view(anchor) == "end" ? x + width : x;
    // Centres a line of height kLine within the given height, then adds 12 to reach the baseline.
    // With height 24 and kLine 16, ty is y + 4 + 12.
    int ty = y + (height - kLine) / 2 + 12;
    out_ << "<text x=\"" << tx << "\" y=\"" << ty << "\" text-anchor=\"" << anchor << "\" fill=\"" << Color(color) << "\"";
    if (underline) out_ << " text-decoration=\"underline\"";
    if (bold) out_ << " font-weight=\"bold\"";
    out_ << " xml:space=\"preserve\">" << Esc(text) << "</text>\n";
  }

  // Negative sizes are drawn as 0. CLR_INVALID for fill or stroke becomes "none".
  void Rect(int x, int y, int w, int h, COLORREF fill, COLORREF stroke, const char* extra = "") {
    out_ << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << std::max(0, w) << "\" height=\"" << std::max(0, h)
         << "\" fill=\"" << (fill == CLR_INVALID ? "none" : Color(fill)) << "\" stroke=\""
         << (stroke == CLR_INVALID ? "none" : Color(stroke)) << "\"" << extra << "/>\n";
  }

  // The recorded display list of a window, clipped to its rectangle.
  void Ops(const Window& w, int x, int y, int width, int height) {
    // An empty list emits nothing, not even the clipping element.
    if (w.ops.empty()) return;
    // The nested svg is positioned at the window's origin, and overflow="hidden" clips the ops to
    // the window's rectangle. Op coordinates are therefore relative to the window.
    out_ << "<svg x=\"" << x << "\" y=\"" << y << "\" width=\"" << width << "\" height=\"" << height
         << "\" overflow=\"hidden\">\n";
    for (const DrawOp& op : w.ops) {
      const RECT& r = op.rc;
      switch (op.kind) {
        case DrawOp::Fill: Rect(r.left, r.top, r.right - r.left, r.bottom - r.top, op.fill, CLR_INVALID); break;
        case DrawOp::Frame:
        // Frame and Rect are drawn the same way, with both fill and stroke.
        case DrawOp::Rect: Rect(r.left, r.top, r.right - r.left, r.bottom - r.top, op.fill, op.stroke); break;
        case DrawOp::Line:
          if (op.stroke != CLR_INVALID)
            out_ << "<line x1=\"" << r.left << "\" y1=\"" << r.top << "\" x2=\"" << r.right << "\" y2=\"" << r.bottom
                 << "\" stroke=\"" << Color(op.stroke) << "\"/>\n";
          break;
        case DrawOp::Image:
          out_ << "<image x=\"" << r.left << "\" y=\"" << r.top << "\" width=\"" << r.right - r.left << "\" height=\""
               << r.bottom - r.top << "\" preserveAspectRatio=\"none\" href=\"" << ImageUri(op.image, op.src) << "\"/>\n";
          break;
        case DrawOp::Text: {
          // An opaque text background is painted before the text.
          if (op.background != CLR_INVALID)
            Rect(r.left, r.top, r.right - r.left, r.bottom - r.top, op.background, CLR_INVALID);
          const char* anchor = (op.format & DT_CENTER) ? "middle" : (op.format & DT_RIGHT) ? "end" : "start";
          // Unless DT_NOPREFIX is set, the text passes through tu::metrics::Displayed first.
          std::u16string shown = (op.format & DT_NOPREFIX) ? op.text : tu::metrics::Displayed(op.text);
          // With DT_VCENTER the line is centred over the whole rectangle; otherwise it sits in the
          // top line.
          int h = (op.format & DT_VCENTER) ? r.bottom - r.top : kLine;
          Text(r.left, r.top, r.right - r.left, h, shown, anchor, op.color, op.font.lfUnderline != 0,
               op.font.lfWeight >= FW_BOLD);
          break;
        }
      }
    }
    out_ << "</svg>\n";
  }

  // Every control of a window, each with an element id of its own: "c" and the control id, and
  // for a control whose id is shared (the unlabelled statics, id -1) the count of those before it.
  void Controls(const Window& w) {
    // The counts include hidden children, so a control's element id does not change when another
    // control is shown or hidden.
    std::map<int, int> seen;
    for (HWND hc : w.children) {
      WindowPtr c = FindQuiet(hc);
      if (!c) continue;
      // 0xFFFF is read as -1. With three unlabelled statics, the ids are c-1_0, c-1_1 and c-1_2. A
      // second control with id 5 becomes c5_1, while the first keeps c5.
      const int id = c->id == 0xFFFF ? -1 : c->id;
      const int n = seen[id]++;
      if (!c->visible) continue;
      std::string element = "c" + std::to_string(id);
      if (id == -1 || n > 0) element += "_" + std::to_string(n);
      Control(c, element);
    }
  }

  void Control(const WindowPtr& c, const std::string& elementId) {
    // Pixel position and size, converted from the control's rectangle in dialog units.
    int x = c->dlu.left * kPxPerDlu, y = c->dlu.top * kPxPerDlu;
    int w = (c->dlu.right - c->dlu.left) * kPxPerDlu, h = (c->dlu.bottom - c->dlu.top) * kPxPerDlu;
    COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    out_ << "<g id=\"" << elementId << "\" data-id=\"" << (c->id == 0xFFFF ? -1 : c->id) << "\">\n";
    std::u16string shown = tu::metrics::Displayed(c->text);
    LOGFONTA font{};
    // Bold and underline apply only when the control has a font and FontOf can read it.
    bool custom = c->font && FontOf(c->font, font);
    bool bold = custom && font.lfWeight >= FW_BOLD, underline = custom && font.lfUnderline;
    switch (c->kind) {
      case TU_KIND_PUSHBUTTON:
      case TU_KIND_DEFPUSHBUTTON: {
        Style s = Colors(c, WM_CTLCOLORBTN);
        // The default push button gets a blue border two pixels wide; other buttons get a grey
        // one-pixel border.
        Rect(x, y, w, h, RGB(225, 225, 225), c->kind == TU_KIND_DEFPUSHBUTTON ? RGB(0, 120, 215) : RGB(173, 173, 173),
             c->kind == TU_KIND_DEFPUSHBUTTON ? " stroke-width=\"2\"" : "");
        Text(x, y, w, h, shown, "middle", c->enabled ? s.text : grey, underline, bold);
        break;
      }
      case TU_KIND_CHECKBOX:
      case TU_KIND_AUTOCHECKBOX:
      case TU_KIND_AUTO3STATE:
      case TU_KIND_RADIOBUTTON:
      case TU_KIND_AUTORADIOBUTTON: {
        Style s = Colors(c, WM_CTLCOLORSTATIC);
        if (s.back != CLR_INVALID) Rect(x, y, w, h, s.back, CLR_INVALID);
        // The 14-pixel box or circle is centred vertically in the control.
        int by = y + (h - 14) / 2;
        bool radio = c->kind == TU_KIND_RADIOBUTTON || c->kind == TU_KIND_AUTORADIOBUTTON;
        if (radio) {
          out_ << "<circle cx=\"" << x + 9 << "\" cy=\"" << by + 7 << "\" r=\"6\" fill=\"#ffffff\" stroke=\"#333333\"/>\n";
          // A radio button shows its dot for any nonzero check state. A checkbox shows a tick for
          // BST_CHECKED and a grey square for BST_INDETERMINATE.
          if (c->check) out_ << "<circle cx=\"" << x + 9 << "\" cy=\"" << by + 7 << "\" r=\"3\" fill=\"#333333\"/>\n";
        } else {
          Rect(x + 2, by, 13, 13, RGB(255, 255, 255), RGB(51, 51, 51));
          if (c->check == BST_CHECKED)
            out_ << "<path d=\"M" << x + 5 << ' ' << by + 7 << " l3 3 l5 -6\" fill=\"none\" stroke=\"#333333\" stroke-width=\"2\"/>\n";
          else if (c->check == BST_INDETERMINATE)
            Rect(x + 5, by + 3, 7, 7, RGB(128, 128, 128), CLR_INVALID);
        }
        // The label starts 12 dialog units right of the control's edge, past the box.
        Text(x + 12 * kPxPerDlu, y, w - 12 * kPxPerDlu, h, shown, "start", c->enabled ? s.text : grey, underline, bold);
        break;
      }
      case TU_KIND_GROUPBOX: {
        Style s = Colors(c, WM_CTLCOLORSTATIC);
        // The frame starts half a line down so the caption sits across its top edge. The
        // face-coloured patch behind the caption interrupts the line there.
        Rect(x, y + kLine / 2, w, h - kLine / 2, CLR_INVALID, RGB(190, 190, 190));
        if (!shown.empty()) {
          Rect(x + 4, y, tu::metrics::TextWidth(shown) * kPxPerDlu + 8, kLine, GetSysColor(COLOR_BTNFACE), CLR_INVALID);
          Text(x + 8, y, w - 16, kLine, shown, "start", c->enabled ? s.text : grey, underline, bold);
        }
        break;
      }
      case TU_KIND_LTEXT:
      case TU_KIND_RTEXT:
      case TU_KIND_CTEXT: {
        Style s = Colors(c, WM_CTLCOLORSTATIC);
        if (s.back != CLR_INVALID) Rect(x, y, w, h, s.back, CLR_INVALID);
        const char* anchor = c->kind == TU_KIND_RTEXT ? "end" : c->kind == TU_KIND_CTEXT ? "middle" : "start";
        // Wraps to the control's width in dialog units and draws one line per kLine.
        auto lines = tu::metrics::WrapLines(shown, c->dlu.right - c->dlu.left, nullptr);
        for (size_t i = 0; i < lines.size(); ++i)
          Text(x, y + static_cast<int>(i) * kLine, w, kLine, lines[i], anchor, c->enabled ? s.text : grey, underline, bold);
        break;
      }
      case TU_KIND_EDITTEXT: {
        // An enabled, writable edit is coloured with WM_CTLCOLOREDIT and defaults to white.
        // Otherwise it asks as a static and defaults to the button face.
        bool plain = c->enabled && !c->readOnly;
        Style s = Colors(c, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
        COLORREF back = s.back != CLR_INVALID ? s.back : plain ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
        Rect(x, y, w, h, back, RGB(122, 122, 122));
        // A password edit shows one '*' per UTF-16 code unit.
        std::u16string t = (c->flags & TU_FLAG_PASSWORD) ? std::u16string(c->text.size(), u'*') : c->text;
        // Counts the characters that fit inside 2-dialog-unit margins on each side. A control 100
        // pixels wide fits (100 - 8) / 8 = 11 characters.
        int fit = std::max(0, (w - 2 * kPxPerDlu * 2) / kChar);
        if (static_cast<int>(t.size()) > fit) t.resize(static_cast<size_t>(fit));
        // The height is capped at kLine + 8, so multi-line edits keep their text near the top.
        Text(x + 2 * kPxPerDlu, y, w, std::min(h, kLine + 8), t, "start", c->enabled ? s.text : grey, underline, bold);
        break;
      }
      case TU_KIND_COMBOBOX: {
        Style s = Colors(c, WM_CTLCOLOREDIT);
        // ch is the height of the closed field, at most 12 dialog units. The drop button is a
        // ch-by-ch square at the right.
        int ch = std::min(h, 12 * kPxPerDlu);
        Rect(x, y, w, ch, s.back != CLR_INVALID ? s.back : RGB(255, 255, 255), RGB(122, 122, 122));
        Rect(x + w - ch, y, ch, ch, RGB(225, 225, 225), RGB(122, 122, 122));
        out_ << "<path d=\"M" << x + w - ch + ch / 4 << ' ' << y + ch * 2 / 5 << " l" << ch / 4 << ' ' << ch / 4 << " l"
             << ch / 4 << ' ' << -ch / 4 << "\" fill=\"none\" stroke=\"#333333\"/>\n";
        std::u16string t = c->text;
        int fit = std::max(0, (w - ch - 2 * kPxPerDlu * 2) / kChar);
        if (static_cast<int>(t.size()) > fit) t.resize(static_cast<size_t>(fit));
        Text(x + 2 * kPxPerDlu, y, w, ch, t, "start", c->enabled ? s.text : grey, underline, bold);
        break;
      }
      case TU_KIND_LISTBOX: {
        Style s = Colors(c, WM_CTLCOLORLISTBOX);
        Rect(x, y, w, h, s.back != CLR_INVALID ? s.back : RGB(255, 255, 255), RGB(122, 122, 122));
        // Multi-select lists read each item's own flag, while single-select lists compare against
        // the selection index. Rows are drawn from c->top, as many as (h - 4) / kLine allows.
        bool multi = c->flags & (TU_FLAG_MULTISEL | TU_FLAG_EXTENDEDSEL);
        int rows = std::max(0, (h - 4) / kLine);
        for (int i = 0; i < rows && c->top + i < static_cast<int>(c->items.size()); ++i) {
          int at = c->top + i;
          bool sel = multi ? c->items[at].selected : at == c->selection;
          int ry = y + 2 + i * kLine;
          if (sel) Rect(x + 1, ry, w - 2, kLine, GetSysColor(COLOR_HIGHLIGHT), CLR_INVALID);
          std::u16string t = c->items[at].text;
          int fit = std::max(0, (w - 8) / kChar);
          if (static_cast<int>(t.size()) > fit) t.resize(static_cast<size_t>(fit));
          // Selected rows use white text over the highlight.
          Text(x + 4, ry, w - 8, kLine, t, "start", sel ? RGB(255, 255, 255) : c->enabled ? s.text : grey, false, false);
        }
        break;
      }
      case TU_KIND_SCROLLBAR: {
        bool vert = c->flags & TU_FLAG_VERT;
        Rect(x, y, w, h, GetSysColor(COLOR_SCROLLBAR), RGB(160, 160, 160));
        int lo = std::min(c->scrollMin, c->scrollMax), hi = std::max(c->scrollMin, c->scrollMax);
        // The thumb is a square as thick as the bar. Its offset runs from one thickness to one
        // thickness plus the track. For a vertical bar w = 16, h = 100 at mid-range (f = 0.5), the
        // track is 52 and the thumb starts at 16 + 26 = 42.
        int track = (vert ? h : w) - 3 * (vert ? w : h);
        int thumb = vert ? w : h;
        // An empty range (hi equal to lo) leaves the thumb at the start of the track.
        double f = hi > lo ? static_cast<double>(c->scrollPos - lo) / (hi - lo) : 0.0;
        int at = (vert ? w : h) + static_cast<int>(f * std::max(0, track));
        if (vert)
          Rect(x, y + at, w, thumb, c->enabled ? RGB(120, 120, 120) : RGB(200, 200, 200), CLR_INVALID);
        else
          Rect(x + at, y, thumb, h, c->enabled ? RGB(120, 120, 120) : RGB(200, 200, 200), CLR_INVALID);
        break;
      }
      case TU_KIND_TAB: {
        // the tabs along the top, the one shown raised and joined to the page's border
        Rect(x, y + kLine + 8, w, h - kLine - 8, CLR_INVALID, RGB(160, 160, 160));
        int tx = x;
        for (size_t i = 0; i < c->items.size(); ++i) {
          const std::u16string t = tu::metrics::Displayed(c->items[i].text);
          const int tw = tu::metrics::TextWidth(t) * kPxPerDlu + 16;
          const bool shown = static_cast<int>(i) == c->selection;
          // The chosen tab is full height and white. The others start 2 pixels lower and are grey.
          // Each tab is its text width plus 16 pixels.
          Rect(tx, y + (shown ? 0 : 2), tw, kLine + 8 - (shown ? 0 : 2), shown ? RGB(255, 255, 255) : RGB(230, 230, 230),
               RGB(160, 160, 160));
          Text(tx + 8, y + 2, tw - 16, kLine + 4, t, "start", c->enabled ? RGB(0, 0, 0) : grey, false, shown);
          tx += tw;
        }
        break;
      }
      case TU_KIND_TREEVIEW: {
        Rect(x, y, w, h, RGB(255, 255, 255), RGB(122, 122, 122));
        const int rows = std::max(0, (h - 4) / kLine);
        // Scrolls so the selection lands on the last visible row. With 5 rows, 12 items and
        // selection 8, first is min(4, 7) = 4.
        int first = std::max(0, std::min(c->selection - rows + 1, static_cast<int>(c->items.size()) - rows));
        // A selection that fits on the first screen, including -1, shows the list from the top.
        if (c->selection < rows) first = 0;
        for (int i = 0; i < rows && first + i < static_cast<int>(c->items.size()); ++i) {
          const Item& it = c->items[static_cast<size_t>(first + i)];
          // Each level indents the item by two character widths.
          const int ry = y + 2 + i * kLine, rx = x + 4 + it.level * 2 * kChar;
          const bool sel = first + i == c->selection;
          if (sel) Rect(rx, ry, w - (rx - x) - 4, kLine, GetSysColor(COLOR_HIGHLIGHT), CLR_INVALID);
          if (it.state & TU_TREE_STOP)  // the stop mark of an item whose value breaks a limit
            out_ << "<circle cx=\"" << rx + 6 << "\" cy=\"" << ry + kLine / 2 << "\" r=\"5\" fill=\"#d00000\"/>\n";
          std::u16string t = it.text;
          const int fit = std::max(0, (w - (rx - x) - 24) / kChar);
          if (static_cast<int>(t.size()) > fit) t.resize(static_cast<size_t>(fit));
          // White marks the selection. Otherwise, a disabled item or a disabled control draws in
          // grey text.
          COLORREF color = sel ? RGB(255, 255, 255) : (it.state & TU_TREE_DISABLED) || !c->enabled ? grey : RGB(0, 0, 0);
          Text(rx + 14, ry, w - (rx - x) - 18, kLine, t, "start", color, false, (it.state & TU_TREE_HEADER) != 0);
        }
        break;
      }
      case TU_KIND_UPDOWN:
        Rect(x, y, w, h / 2, RGB(225, 225, 225), RGB(122, 122, 122));
        Rect(x, y + h / 2, w, h - h / 2, RGB(225, 225, 225), RGB(122, 122, 122));
        out_ << "<path d=\"M" << x + w / 4 << ' ' << y + h / 3 << " l" << w / 4 << ' ' << -h / 6 << " l" << w / 4 << ' '
             << h / 6 << " M" << x + w / 4 << ' ' << y + 2 * h / 3 << " l" << w / 4 << ' ' << h / 6 << " l" << w / 4
             << ' ' << -h / 6 << "\" fill=\"none\" stroke=\"#333333\"/>\n";
        break;
      case TU_KIND_OWNERDRAW:
        // An owner-drawn control with no recorded drawing shows a dashed outline.
        if (c->ops.empty()) Rect(x, y, w, h, CLR_INVALID, RGB(160, 160, 160), " stroke-dasharray=\"4 2\"");
        break;
      case TU_KIND_ICON:
      case TU_KIND_BITMAP: {
        const TU_IMAGE_RES* img = nullptr;
        if (!c->text.empty()) {
          int id = 0;
          // Reads the text as a decimal resource id. Any non-digit sets id to a large negative
          // value, and the check below accepts only 1 to 0xFFFF. "100" gives 100; "10a" gives
          // -1000000.
          for (char16_t ch : c->text) id = (ch >= u'0' && ch <= u'9' && id < 6554) ? id * 10 + (ch - u'0') : -1000000;
          if (id > 0 && id <= 0xFFFF)
            img = FindImageRes(c->instance, TU_IMAGE_BITMAP, MAKEINTRESOURCEW(id));
        }
        if (img)
          out_ << "<image x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h
               << "\" preserveAspectRatio=\"none\" href=\"" << ImageUri(img, {0, 0, img->width, img->height}) << "\"/>\n";
        break;
      }
    }
    // The control's own recorded drawing goes over its default look and is clipped to its
    // rectangle.
    Ops(*c, x, y, w, h);
    out_ << "</g>\n";
  }

  WindowPtr d_;
  std::ostringstream out_;
};

// Truncates the file and writes the text in binary. A failed open, write or flush reports
// ERROR_OPEN_FAILED.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f || !(f << text) || !f.flush()) {
    SetLastError(ERROR_OPEN_FAILED);
    return false;
  }
  return true;
}

}  // namespace

namespace tu::ui {

// Returns an empty string for an unknown window or a non-dialog. Dirty windows are painted first,
// and the dialog is then looked up again; if it is no longer found, the result is empty.
std::string RenderDialogSvg(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  if (!d || !d->dialog) return {};
  PaintDirty(dialog);
  d = FindQuiet(dialog);
  return d ? Renderer(d).Draw() : std::string();
}

bool RenderTemplateSvg(HINSTANCE module, int englishId, int languageOffset, std::string& svg) {
  // The sum is taken in long and must fall in 0..0xFFFF. Id 100 with offset 1000 looks up 1100,
  // and a negative sum finds nothing.
  long id = static_cast<long>(englishId) + languageOffset;
  const TU_DIALOG_RES* t = id >= 0 && id <= 0xFFFF ? FindDialogRes(module, static_cast<int>(id)) : nullptr;
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // Builds a temporary dialog from the template and marks it visible. After rendering, its whole
  // window tree is destroyed.
  WindowPtr d = BuildDialog(module, t, nullptr, nullptr);
  d->visible = true;
  svg = Renderer(d).Draw();
  DestroyTree(d->handle);
  return true;
}

}  // namespace tu::ui

extern "C" {

BOOL PlatformRenderDialogSvg(HWND dialog, LPCSTR posixPath) {
  if (!Find(dialog) || !posixPath) return FALSE;
  // A window that is found but is not a dialog produces an empty file, because the render returns
  // an empty string.
  return WriteFile(posixPath, tu::ui::RenderDialogSvg(dialog));
}

BOOL PlatformRenderTemplateSvg(HINSTANCE module, UINT englishId, LONG languageOffset, LPCSTR posixPath) {
  std::string svg;
  // A null path is refused before any template is looked up.
  if (!posixPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!tu::ui::RenderTemplateSvg(module, static_cast<int>(englishId), languageOffset, svg)) return FALSE;
  return WriteFile(posixPath, svg);
}

}  // extern "C"
