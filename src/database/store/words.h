// Short names hashed and compared eight bytes at a time, for the indexes of both database back
// ends. The last eight bytes of a name are read as one word even where they overlap the word
// before, and a shorter name in two overlapping halves, so that no byte past the name is read.
// `fold` maps a word to the form that is hashed and compared (the same word, or its letters in
// one case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dbwords {

inline uint64_t MixWord(uint64_t h, uint64_t word) {
  h = (h ^ word) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

inline uint64_t Load64(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

inline uint64_t Load32(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

inline uint64_t Byte(const char* p, size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); }

// `h` with the `length` bytes of `text` mixed in.
template <typename Fold>
inline uint64_t HashWords(const char* text, size_t length, uint64_t h, Fold fold) {
  if (length >= 8) {
    const char* const last = text + length - 8;
    for (; text < last; text += 8) h = MixWord(h, fold(Load64(text)));
    h = MixWord(h, fold(Load64(last)));
  } else if (length >= 4) {
    h = MixWord(h, fold(Load32(text) | (Load32(text + length - 4) << 32)));
  } else if (length > 0) {
    h = MixWord(h, fold(Byte(text, 0) | (Byte(text, length / 2) << 8) | (Byte(text, length - 1) << 16)));
  }
  return h;
}

// Whether the `length` bytes at `a` and `b` are equal once folded.
template <typename Fold>
inline bool EqualWords(const char* a, const char* b, size_t length, Fold fold) {
  if (length >= 8) {
    for (size_t i = 0; i + 8 < length; i += 8) {
      if (fold(Load64(a + i)) != fold(Load64(b + i))) return false;
    }
    return fold(Load64(a + length - 8)) == fold(Load64(b + length - 8));
  }
  if (length >= 4) {
    return fold(Load32(a) | (Load32(a + length - 4) << 32)) == fold(Load32(b) | (Load32(b + length - 4) << 32));
  }
  for (size_t i = 0; i < length; ++i) {
    if (fold(Byte(a, i)) != fold(Byte(b, i))) return false;
  }
  return true;
}

// Copies `n` bytes: a short run in two overlapping moves, without a call.
inline void CopyShort(char* to, const void* from, size_t n) {
  const auto* f = static_cast<const char*>(from);
  if (n > 16) {
    std::memcpy(to, f, n);
  } else if (n >= 8) {
    const uint64_t head = Load64(f), tail = Load64(f + n - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, f, 4);
    std::memcpy(&tail, f + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const char first = f[0], middle = f[n / 2], last = f[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

}  // namespace dbwords
