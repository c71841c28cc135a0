// Helpers shared by the files of this folder: the printer's papers of a forms table and their names
// as wide strings.
#pragma once

#include <cstring>

#include "database/store/text.h"
#include "platform/platform.h"
#include "records/prndata.h"

// Number of papers the table really holds: 0 without a table or without its records.
inline LONG PaperCount(const FormTable* papers) {
  if (papers == nullptr || papers->papers == nullptr || papers->paperCount < 0) return 0;
  return papers->paperCount;
}

// Paper i (1-based), null outside 1 .. PaperCount.
inline const PaperInfo* PaperAt(const FormTable* papers, LONG i) {
  if (i < 1 || i > PaperCount(papers)) return nullptr;
  return &papers->papers[i - 1];
}

// The paper's name as a wide string of at most count - 1 characters, terminated.
inline void PaperNameW(const PaperInfo& paper, LPWSTR dest, int count) {
  CHAR name[PAPER_NAME_SIZE + 1];
  std::memcpy(name, paper.name, PAPER_NAME_SIZE);
  name[PAPER_NAME_SIZE] = 0;  // the field need not be terminated
  CopyStr2Unicode(dest, name, count);
}

// Paper lengths are 16-bit and never negative: a label longer than 3.2767 m (a papers file may
// write it as a negative number) reads as its length.
inline LONG PaperWidth(const PaperInfo& paper) { return paper.width; }
inline LONG PaperHeight(const PaperInfo& paper) { return paper.height; }
