// A large papers file made up for the tests and benchmarks of reading speed: every value follows
// from the paper's position, so a reader of it can be checked paper by paper.
#pragma once

#include <string>

namespace bigpapers {

inline int Width(int i) { return 200 + i % 800; }
inline int Height(int i) { return 100 + (i * 7) % 1400; }
inline int Kind(int i) { return 1 + i % 3; }
inline int Areas(int i) { return i % 3; }  // AREA0 .. AREA(n-1)
inline std::string Name(int i) { return "Stock " + std::to_string(i); }

// The text of a papers file with three kinds and `count` papers, sections PAPER0 on.
inline std::string Text(int count) {
  std::string text = "; generated stocks\r\n[PaperKinds]\r\n";
  for (int k = 0; k < 3; ++k) text += "KIND" + std::to_string(k) + "=Kind " + std::to_string(k) + ",made up," + std::to_string(k) + "\r\n";
  for (int i = 0; i < count; ++i) {
    const std::string w = std::to_string(Width(i)), h = std::to_string(Height(i));
    text += "\r\n[PAPER" + std::to_string(i) + "]\r\nName=" + Name(i) + "\r\nID=" + std::to_string(i + 1) +
            "\r\nKind=" + std::to_string(Kind(i)) + "\r\nWidth=" + w + "\r\nHeight=" + h + "\r\nGap=20\r\n";
    for (int a = 0; a < Areas(i); ++a) text += "AREA" + std::to_string(a) + "=0," + std::to_string(a) + ",10,10,1\r\n";
    text += "Flags=" + std::to_string(i % 2) + "\r\n";
  }
  return text;
}

}  // namespace bigpapers
