// The one case-folding rule of the platform: every comparison without regard to case (lstrcmpi,
// the sorted and searched lists of list boxes and combo boxes) folds letters to their capitals
// with it. It covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, the scripts of the
// code pages the platform supports.
#pragma once

namespace tu::core {

constexpr char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
    return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;    // y with diaeresis: its capital lies in Latin Extended-A
  if (c == 0x3C2) return 0x3A3;   // final sigma
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  // Latin Extended-A pairs capital and small letter, the capital first
  if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1)) return static_cast<char16_t>(c - 1);
  if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1)) return static_cast<char16_t>(c - 1);
  return c;
}

}  // namespace tu::core
