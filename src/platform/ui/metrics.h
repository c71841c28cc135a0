// The fixed font metrics of the headless window manager, shared by the resource compiler's fit
// check, the SVG renderer and the text-fit test: every character is 4 dialog units wide, a line is
// 8 dialog units high. A mnemonic prefix (&) is not drawn and takes no room; && draws one &.
// Standard library only, so the resource compiler can use it without the platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace tu::metrics {

inline constexpr int kCharWidth = 4;   // dialog units
inline constexpr int kLineHeight = 8;  // dialog units

// The text as drawn: mnemonic prefixes removed.
inline std::u16string Displayed(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Width in dialog units of one line of drawn text: one cell per code point.
inline int TextWidth(std::u16string_view shown) {
  int cells = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    char16_t c = shown[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF) ++i;
    ++cells;
  }
  return cells * kCharWidth;
}

// Word-wraps drawn text into lines no wider than width (explicit \n breaks a line). Sets
// *wordTooWide when a single word is wider than the width (it then stands alone on its line).
inline std::vector<std::u16string> WrapLines(std::u16string_view shown, int width, bool* wordTooWide) {
  std::vector<std::u16string> lines;
  if (wordTooWide) *wordTooWide = false;
  size_t start = 0;
  while (true) {
    size_t nl = shown.find(u'\n', start);
    std::u16string_view para = shown.substr(start, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - start);
    std::u16string line;
    size_t pos = 0;
    bool any = false;
    while (pos <= para.size()) {
      size_t sp = para.find(u' ', pos);
      std::u16string_view word = para.substr(pos, sp == std::u16string_view::npos ? std::u16string_view::npos : sp - pos);
      if (!word.empty()) {
        if (TextWidth(word) > width && wordTooWide) *wordTooWide = true;
        std::u16string candidate = line.empty() ? std::u16string(word) : line + u" " + std::u16string(word);
        if (!line.empty() && TextWidth(candidate) > width) {
          lines.push_back(line);
          line = std::u16string(word);
        } else {
          line = candidate;
        }
        any = true;
      }
      if (sp == std::u16string_view::npos) break;
      pos = sp + 1;
    }
    if (any || !line.empty() || para.empty()) lines.push_back(line);
    if (nl == std::u16string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Whether a control's text fits the control. Returns an empty string when it fits, otherwise what
// is wrong ("needs 52 DLU, has 46").
inline std::string CheckControlText(int kind, int cx, int cy, std::u16string_view text) {
  std::u16string shown = Displayed(text);
  int room = -1;
  switch (kind) {
    case TU_KIND_PUSHBUTTON:
    case TU_KIND_DEFPUSHBUTTON:
      if (cy < kLineHeight) return "height " + std::to_string(cy) + " DLU is below one line (" + std::to_string(kLineHeight) + ")";
      room = cx - 4;
      break;
    case TU_KIND_CHECKBOX:
    case TU_KIND_AUTOCHECKBOX:
    case TU_KIND_AUTO3STATE:
    case TU_KIND_RADIOBUTTON:
    case TU_KIND_AUTORADIOBUTTON:
      room = cx - 12;
      break;
    case TU_KIND_GROUPBOX:
      room = cx - 10;
      break;
    case TU_KIND_LTEXT:
    case TU_KIND_RTEXT:
    case TU_KIND_CTEXT: {
      if (shown.empty()) return {};
      bool tooWide = false;
      auto lines = WrapLines(shown, cx, &tooWide);
      int avail = cy / kLineHeight;
      if (tooWide) return "a word is wider than " + std::to_string(cx) + " DLU";
      if (static_cast<int>(lines.size()) > avail)
        return "needs " + std::to_string(lines.size()) + " lines, has " + std::to_string(avail);
      return {};
    }
    default:
      return {};
  }
  int need = TextWidth(shown);
  if (need > room) return "needs " + std::to_string(need) + " DLU, has " + std::to_string(room < 0 ? 0 : room);
  return {};
}

inline std::string CheckCaption(int cx, std::u16string_view caption) {
  int need = TextWidth(caption);  // captions have no mnemonics
  int room = cx - 30;
  if (need > room) return "needs " + std::to_string(need) + " DLU, has " + std::to_string(room < 0 ? 0 : room);
  return {};
}

}  // namespace tu::metrics
