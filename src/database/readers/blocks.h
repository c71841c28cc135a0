// Global-heap blocks of records held by the printer data record: an owner handle and the records.
#pragma once

#include "platform/platform.h"

// Allocates `count` zero-filled records; the owner receives the block (null on failure).
template <typename T>
T* AllocRecords(HGLOBAL* owner, SIZE_T count) {
  *owner = GlobalAlloc(GPTR, sizeof(T) * count);
  return *owner != nullptr ? static_cast<T*>(GlobalLock(*owner)) : nullptr;
}

// Frees the owner's block and clears the owner.
inline void FreeBlock(HGLOBAL* owner) {
  if (*owner != nullptr) GlobalFree(*owner);
  *owner = nullptr;
}
