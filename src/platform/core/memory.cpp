// Global, local and private-heap memory. Every block is recorded with its size in the heap that
// owns it, so that sizes can be asked for, foreign pointers are refused instead of corrupting the
// allocator, and HeapDestroy can free whatever a heap still holds. Global and local memory share
// one heap, as on Win32; their handles are the block pointers, also for moveable memory.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "internal.h"

namespace {

// The records hold the block addresses disguised, so that the leak checker does not count a
// block as reachable through its record: a block nobody frees is still reported as a leak.
constexpr uintptr_t kDisguise = static_cast<uintptr_t>(0xA5A5A5A5A5A5A5A5ULL);
uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p) ^ kDisguise; }
void* Address(uintptr_t key) { return reinterpret_cast<void*>(key ^ kDisguise); }

struct Block {
  size_t size;
  bool moveable;
  unsigned locks;
};

class Heap {
 public:
  explicit Heap(size_t maximum) : maximum_(maximum) {}
  ~Heap() {
    for (auto& [key, b] : blocks_) std::free(Address(key));
  }

  void* Alloc(size_t bytes, bool zero, bool moveable) {
    std::lock_guard lock(mutex_);
    if (!Fits(bytes, 0)) return nullptr;
    void* p = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    blocks_[Key(p)] = Block{bytes, moveable, 0};
    used_ += bytes;
    return p;
  }

  // Null with ERROR_INVALID_HANDLE for a pointer the heap does not own, ERROR_NOT_ENOUGH_MEMORY
  // when the block cannot grow.
  void* ReAlloc(void* mem, size_t bytes, bool zero, bool inPlaceOnly) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(Key(mem));
    if (it == blocks_.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    const size_t old = it->second.size;
    if (!Fits(bytes, old) || (inPlaceOnly && bytes > old)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    void* p = mem;
    if (bytes > old) {
      p = std::realloc(mem, bytes);
      if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      if (zero) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    }
    Block b = it->second;
    b.size = bytes;
    blocks_.erase(it);
    blocks_[Key(p)] = b;
    used_ = used_ - old + bytes;
    return p;
  }

  bool Free(void* mem) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(Key(mem));
    if (it == blocks_.end()) return false;
    used_ -= it->second.size;
    blocks_.erase(it);
    std::free(mem);
    return true;
  }

  // Runs `f` on the record of `mem` under the heap's lock; false when the heap does not own it.
  template <typename F>
  bool With(const void* mem, F&& f) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(Key(mem));
    if (it == blocks_.end()) return false;
    f(it->second);
    return true;
  }

 private:
  bool Fits(size_t bytes, size_t replaced) const {
    return maximum_ == 0 || (bytes <= maximum_ && used_ - replaced <= maximum_ - bytes);
  }

  std::mutex mutex_;
  std::unordered_map<uintptr_t, Block> blocks_;
  size_t maximum_;
  size_t used_ = 0;
};

// The live private heaps, so that a stale or foreign heap handle is refused.
std::mutex g_heapsMutex;
std::unordered_set<uintptr_t>& LiveHeaps() {  // disguised, as the blocks
  static auto* heaps = new std::unordered_set<uintptr_t>;
  return *heaps;
}

Heap* ProcessHeap() {
  static Heap* heap = new Heap(0);  // lives as long as the process
  return heap;
}

Heap* FindHeap(HANDLE handle) {
  Heap* h = static_cast<Heap*>(handle);
  if (h == ProcessHeap()) return h;
  std::lock_guard lock(g_heapsMutex);
  return LiveHeaps().count(Key(h)) ? h : nullptr;
}

// ---- global / local (one heap: the process heap) ----
HGLOBAL MemAlloc(UINT flags, SIZE_T bytes) {
  void* p = ProcessHeap()->Alloc(bytes, flags & GMEM_ZEROINIT, flags & GMEM_MOVEABLE);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HGLOBAL MemReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  if (flags & GMEM_MODIFY) {  // only the flags change: nothing to do but check the handle
    if (ProcessHeap()->With(mem, [&](Block& b) { b.moveable = flags & GMEM_MOVEABLE; })) return mem;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The block may move; the caller continues with the handle returned.
  return ProcessHeap()->ReAlloc(mem, bytes, flags & GMEM_ZEROINIT, false);
}

HGLOBAL MemFree(HGLOBAL mem) {
  if (!mem || ProcessHeap()->Free(mem)) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return mem;
}

SIZE_T MemSize(HGLOBAL mem) {
  SIZE_T size = 0;
  if (!ProcessHeap()->With(mem, [&](Block& b) { size = b.size; })) SetLastError(ERROR_INVALID_HANDLE);
  return size;
}

LPVOID MemLock(HGLOBAL mem) {
  if (ProcessHeap()->With(mem, [](Block& b) {
        if (b.moveable) ++b.locks;
      }))
    return mem;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Nonzero while the block stays locked; zero with NO_ERROR when the last lock is gone.
BOOL MemUnlock(HGLOBAL mem) {
  BOOL result = FALSE;
  DWORD error = ERROR_INVALID_HANDLE;
  ProcessHeap()->With(mem, [&](Block& b) {
    if (!b.moveable) {
      result = TRUE;  // fixed memory is never locked
    } else if (b.locks == 0) {
      error = ERROR_NOT_LOCKED;
    } else {
      result = --b.locks > 0;
      error = NO_ERROR;
    }
  });
  if (!result) SetLastError(error);
  return result;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) { return MemReAlloc(mem, bytes, flags); }
HGLOBAL WINAPI GlobalFree(HGLOBAL mem) { return MemFree(mem); }
SIZE_T WINAPI GlobalSize(HGLOBAL mem) { return MemSize(mem); }
LPVOID WINAPI GlobalLock(HGLOBAL mem) { return MemLock(mem); }
BOOL WINAPI GlobalUnlock(HGLOBAL mem) { return MemUnlock(mem); }
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return MemReAlloc(mem, bytes, flags); }
HLOCAL WINAPI LocalFree(HLOCAL mem) { return MemFree(mem); }
SIZE_T WINAPI LocalSize(HLOCAL mem) { return MemSize(mem); }
LPVOID WINAPI LocalLock(HLOCAL mem) { return MemLock(mem); }
BOOL WINAPI LocalUnlock(HLOCAL mem) { return MemUnlock(mem); }

HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize) {
  if (maximumSize && initialSize > maximumSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Heap* h = new (std::nothrow) Heap(maximumSize);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lock(g_heapsMutex);
  LiveHeaps().insert(Key(h));
  return h;
}

BOOL WINAPI HeapDestroy(HANDLE heap) {
  Heap* h = static_cast<Heap*>(heap);
  {
    std::lock_guard lock(g_heapsMutex);
    if (h == ProcessHeap() || !LiveHeaps().erase(Key(h))) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete h;  // frees every block still in the heap
  return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  Heap* h = FindHeap(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* p = h->Alloc(bytes, flags & HEAP_ZERO_MEMORY, false);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
  Heap* h = FindHeap(heap);
  if (!h || !mem) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return h->ReAlloc(mem, bytes, flags & HEAP_ZERO_MEMORY, flags & HEAP_REALLOC_IN_PLACE_ONLY);
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
  Heap* h = FindHeap(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!mem) return TRUE;
  if (h->Free(mem)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem) {
  Heap* h = FindHeap(heap);
  SIZE_T size = static_cast<SIZE_T>(-1);
  if (!h || !h->With(mem, [&](Block& b) { size = b.size; })) SetLastError(ERROR_INVALID_PARAMETER);
  return size;
}

HANDLE WINAPI GetProcessHeap(void) { return ProcessHeap(); }

}  // extern "C"
