// Global, local and private-heap memory. Every block is recorded with its size in the heap that
// owns it, so that sizes can be asked for, foreign pointers are refused instead of corrupting the
// allocator, and HeapDestroy can free whatever a heap still holds. Global and local memory share
// one heap, as on Win32; their handles are the block pointers, also for moveable memory.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core_internal.h"
#include "platform/debug.h"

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

// The records of one heap: an open-addressing table (linear probing, deletion by backward shift)
// keyed by the disguised block address. A block costs no allocation of its own here, and a lookup
// touches one or two adjacent slots. Key 0 marks a free slot; no block's key is 0, since the
// disguise is not a user-space address.
class BlockTable {
 public:
  Block* Find(uintptr_t key) {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(key);; i = Next(i)) {
      if (slots_[i].key == key) return &slots_[i].block;
      if (slots_[i].key == 0) return nullptr;
    }
  }

  // Adds or replaces the record of `key`.
  void Put(uintptr_t key, const Block& block) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Home(key);
    while (slots_[i].key != 0 && slots_[i].key != key) i = Next(i);
    if (slots_[i].key == 0) ++count_;
    slots_[i] = Slot{key, block};
    TU_ASSERT(count_ * 2 <= slots_.size());  // a probe always meets an empty slot
  }

  bool Erase(uintptr_t key) {
    if (slots_.empty()) return false;
    size_t i = Home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == 0) return false;
      i = Next(i);
    }
    // Shift back the records that follow in the run, so that no probe sequence is broken.
    for (size_t j = Next(i);; j = Next(j)) {
      if (slots_[j].key == 0) break;
      const size_t home = Home(slots_[j].key);
      // slots_[j] may move to i when its home does not lie cyclically in (i, j].
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (!stays) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i].key = 0;
    --count_;
    return true;
  }

  template <typename F>
  void ForEachKey(F&& f) const {
    for (const Slot& s : slots_) {
      if (s.key != 0) f(s.key);
    }
  }

 private:
  struct Slot {
    uintptr_t key = 0;
    Block block{};
  };

  size_t Home(uintptr_t key) const {
    // Fibonacci hashing of the address; its low bits carry no information (alignment).
    const uint64_t h = static_cast<uint64_t>(key ^ kDisguise) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(h >> shift_);
  }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    slots_.assign(size, Slot{});
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(size));
    count_ = 0;
    for (const Slot& s : old) {
      if (s.key != 0) Put(s.key, s.block);
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t count_ = 0;
  unsigned shift_ = 64;
};

class Heap {
 public:
  explicit Heap(size_t maximum) : maximum_(maximum) {}
  ~Heap() {
    blocks_.ForEachKey([](uintptr_t key) { std::free(Address(key)); });
  }

  void* Alloc(size_t bytes, bool zero, bool moveable) {
    std::lock_guard lock(mutex_);
    if (!Fits(bytes, 0)) return nullptr;
    void* p = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    blocks_.Put(Key(p), Block{bytes, moveable, 0});
    used_ += bytes;
    return p;
  }

  // Null with ERROR_INVALID_HANDLE for a pointer the heap does not own, ERROR_NOT_ENOUGH_MEMORY
  // when the block cannot grow.
  void* ReAlloc(void* mem, size_t bytes, bool zero, bool inPlaceOnly) {
    std::lock_guard lock(mutex_);
    Block* record = blocks_.Find(Key(mem));
    if (!record) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    const size_t old = record->size;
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
    Block b = *record;
    b.size = bytes;
    blocks_.Erase(Key(mem));
    blocks_.Put(Key(p), b);
    used_ = used_ - old + bytes;
    return p;
  }

  bool Free(void* mem) {
    std::lock_guard lock(mutex_);
    Block* record = blocks_.Find(Key(mem));
    if (!record) return false;
    used_ -= record->size;
    blocks_.Erase(Key(mem));
    std::free(mem);
    return true;
  }

  // Runs `f` on the record of `mem` under the heap's lock; false when the heap does not own it.
  template <typename F>
  bool With(const void* mem, F&& f) {
    std::lock_guard lock(mutex_);
    Block* record = blocks_.Find(Key(mem));
    if (!record) return false;
    f(*record);
    return true;
  }

 private:
  bool Fits(size_t bytes, size_t replaced) const {
    return maximum_ == 0 || (bytes <= maximum_ && used_ - replaced <= maximum_ - bytes);
  }

  std::mutex mutex_;
  BlockTable blocks_;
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

// Counts heap destructions; changed under g_heapsMutex, read also without it.
std::atomic<uint64_t> g_heapsDestroyed{0};

// The private heap this thread found live last, while no heap has been destroyed since: a run of
// calls on one heap (the INI reader's lines) checks the handle without the lock.
struct RecentHeap {
  uintptr_t heap = 0;  // disguised, as the records
  uint64_t destroyed = 0;
};
thread_local RecentHeap t_recentHeap;

Heap* FindHeap(HANDLE handle) {
  Heap* h = static_cast<Heap*>(handle);
  if (h == ProcessHeap()) return h;
  if (h && Key(h) == t_recentHeap.heap && t_recentHeap.destroyed == g_heapsDestroyed.load(std::memory_order_acquire))
    return h;
  std::lock_guard lock(g_heapsMutex);
  if (!LiveHeaps().count(Key(h))) return nullptr;
  t_recentHeap = RecentHeap{Key(h), g_heapsDestroyed.load(std::memory_order_relaxed)};
  return h;
}

// The fault switch (PlatformFailAllocation): the calling thread's count of allocations asked
// for, and how many more to grant before one is refused (0: none is).
struct AllocationFault {
  ULONG asked = 0;
  ULONG failIn = 0;
};
thread_local AllocationFault t_fault;

// Counts an allocation; true when the switch refuses it (last error ERROR_NOT_ENOUGH_MEMORY).
bool RefusedBySwitch() {
  ++t_fault.asked;
  if (t_fault.failIn == 0 || --t_fault.failIn != 0) return false;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

// ---- global / local (one heap: the process heap) ----
HGLOBAL MemAlloc(UINT flags, SIZE_T bytes) {
  if (RefusedBySwitch()) return nullptr;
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
  if (RefusedBySwitch()) return nullptr;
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
  Heap* h = RefusedBySwitch() ? nullptr : new (std::nothrow) Heap(maximumSize);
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
    g_heapsDestroyed.fetch_add(1, std::memory_order_release);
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
  void* p = RefusedBySwitch() ? nullptr : h->Alloc(bytes, flags & HEAP_ZERO_MEMORY, false);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
  Heap* h = FindHeap(heap);
  if (!h || !mem) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (RefusedBySwitch()) return nullptr;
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

ULONG PlatformFailAllocation(ULONG n) {
  const ULONG asked = t_fault.asked;
  t_fault = AllocationFault{0, n};
  return asked;
}

}  // extern "C"
