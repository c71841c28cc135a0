// The growable pointer array.
#include "database/store/array.h"

// A capacity of zero or less leaves items null and returns FALSE; such an array refuses every
// ArrayAddItem. Slots start zeroed.
BOOL ArrayInit(HANDLE heap, Array* array, LONG initialCapacity, LONG growth) {
  array->heap = heap;
  array->growth = growth;
  array->capacity = initialCapacity > 0 ? initialCapacity : 0;
  array->count = 0;
  array->items = nullptr;
  if (array->capacity > 0) {
    array->items = static_cast<LPVOID*>(
        HeapAlloc(heap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(array->capacity) * sizeof(LPVOID)));
  }
  if (array->items == nullptr) {
    array->capacity = 0;
    return FALSE;
  }
  return TRUE;
}

// The new vector is allocated and filled before the old one is freed, so a failed allocation
// leaves the array as it was. Shrinking cuts count to newCapacity.
BOOL ArrayRealloc(Array* array, LONG newCapacity) {
  if (newCapacity < 1) return FALSE;
  LPVOID* items = static_cast<LPVOID*>(
      HeapAlloc(array->heap, 0, static_cast<SIZE_T>(newCapacity) * sizeof(LPVOID)));
  if (items == nullptr) return FALSE;
  LONG keep = array->capacity < newCapacity ? array->capacity : newCapacity;
  for (LONG i = 0; i < keep; ++i) items[i] = array->items[i];
  if (array->items != nullptr) HeapFree(array->heap, 0, array->items);
  array->items = items;
  array->capacity = newCapacity;
  if (array->count > newCapacity) array->count = newCapacity;
  return TRUE;
}

BOOL ArrayAddItem(Array* array, LPVOID item) {
  if (array->items == nullptr) return FALSE;
  if (array->count >= array->capacity) {
    // A growth of zero or less is taken as 1.
    LONG growth = array->growth > 0 ? array->growth : 1;  // a full array always gains a slot
    if (!ArrayRealloc(array, array->count + growth)) return FALSE;
  }
  TU_ASSERT(array->count < array->capacity);
  array->items[array->count++] = item;
  return TRUE;
}

BOOL ArrayDeleteItem(Array* array, LONG index) {
  if (array->items == nullptr || index < 0 || index >= array->count) return FALSE;
  // Deleting frees the item but keeps count, leaving a null slot. Deleting the same index again
  // returns FALSE, and ArrayGetItem then returns null.
  if (array->items[index] == nullptr) return FALSE;
  HeapFree(array->heap, 0, array->items[index]);
  array->items[index] = nullptr;
  return TRUE;
}

BOOL ArrayEmpty(Array* array) {
  // Frees every item left; slots already deleted are null and are skipped by ArrayDeleteItem.
  for (LONG i = 0; i < array->count; ++i) ArrayDeleteItem(array, i);
  array->count = 0;
  return TRUE;
}

// After this the heap is null, so the array must be given ArrayInit again before use.
BOOL ArrayDestroy(Array* array) {
  ArrayEmpty(array);
  if (array->items != nullptr) HeapFree(array->heap, 0, array->items);
  array->heap = nullptr;
  array->items = nullptr;
  array->capacity = 0;
  array->count = 0;
  return TRUE;
}

LPVOID ArrayGetItem(const Array* array, LONG index) {
  TU_ASSERT(array->count <= array->capacity);
  if (array->items == nullptr || index < 0 || index >= array->count) return nullptr;
  return array->items[index];
}
