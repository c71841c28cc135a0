// The growable array of item pointers that the INI reader keeps its lines in.
#pragma once

#include "platform/platform.h"

// Growable array of item pointers; items and the vector come from `heap`, and items are owned by
// the array (freed from the heap when deleted). count <= capacity; slots from count on are never
// read.
typedef struct _Array {
  HANDLE heap;
  LPVOID* items;  // null until initialised
  LONG capacity;
  LONG growth;
  LONG count;
} Array;

BOOL ArrayInit(HANDLE heap, Array* array, LONG initialCapacity, LONG growth);
BOOL ArrayAddItem(Array* array, LPVOID item);
BOOL ArrayRealloc(Array* array, LONG newCapacity);
BOOL ArrayDeleteItem(Array* array, LONG index);  // frees the item, leaves an empty slot
BOOL ArrayEmpty(Array* array);
BOOL ArrayDestroy(Array* array);
LPVOID ArrayGetItem(const Array* array, LONG index);  // null outside 0..count-1
