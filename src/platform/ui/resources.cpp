// Resource lookup: a module's compiled resource table, found through its module handle.
#include <algorithm>
#include <map>
#include <mutex>

#include "ui_internal.h"
#include "platform/debug.h"

// Module loading belongs to the core platform; a build without it still finds registered tables.
#pragma weak GetProcAddress

namespace tu::ui::detail {
namespace {

// Guards the registry of resource tables, which any thread may register into or query.
std::mutex g_mutex;
std::map<HINSTANCE, const TU_RESOURCES*>& Registry() {
  static std::map<HINSTANCE, const TU_RESOURCES*> r;
  return r;
}

// A resource name: an integer id (MAKEINTRESOURCE or "#123") or a string name.
struct Name {
  int id = -1;
  std::u16string text;
};
// Parses "#123" as id 123. A name with anything but digits after '#', or just "#", stays a string
// name.
Name ParseName(LPCWSTR name) {
  Name n;
  if (IS_INTRESOURCE(name)) {
    n.id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    return n;
  }
  n.text = Str(name);
  if (n.text.size() > 1 && n.text[0] == u'#') {
    int v = 0;
    for (size_t i = 1; i < n.text.size(); ++i) {
      // Stopping once v passes 6553 keeps v * 10 + digit at most 65539, so it cannot overflow. The
      // check below then rejects values above 65535.
      if (n.text[i] < u'0' || n.text[i] > u'9' || v > 6553) return n;
      v = v * 10 + (n.text[i] - u'0');
    }
    if (v <= 65535) n.id = v;
  }
  return n;
}

}  // namespace

// Binary search, which relies on the dialog table being sorted by ascending id. Returns null when
// the module has no table or no such id.
const TU_DIALOG_RES* FindDialogRes(HINSTANCE instance, int id) {
  const TU_RESOURCES* r = PlatformGetResources(instance);
  if (!r || !r->dialogs) return nullptr;
  auto end = r->dialogs + r->dialogCount;
  auto it = std::lower_bound(r->dialogs, end, id, [](const TU_DIALOG_RES& d, int v) { return d.id < v; });
  return it != end && it->id == id ? it : nullptr;
}

// The same search over the string table, which must likewise be sorted by id.
const TU_STRING_RES* FindStringRes(HINSTANCE instance, int id) {
  const TU_RESOURCES* r = PlatformGetResources(instance);
  if (!r || !r->strings) return nullptr;
  auto end = r->strings + r->stringCount;
  auto it = std::lower_bound(r->strings, end, id, [](const TU_STRING_RES& s, int v) { return s.id < v; });
  return it != end && it->id == id ? it : nullptr;
}

// A linear scan of the images of the given type. An integer name matches only images that have no
// name. A string name matches named images, ignoring case.
const TU_IMAGE_RES* FindImageRes(HINSTANCE instance, int type, LPCWSTR name) {
  const TU_RESOURCES* r = PlatformGetResources(instance);
  if (!r || !r->images || !name) return nullptr;
  Name n = ParseName(name);
  for (DWORD i = 0; i < r->imageCount; ++i) {
    const TU_IMAGE_RES& img = r->images[i];
    if (img.type != type) continue;
    if (n.id >= 0 ? (img.id == n.id && !img.name) : (img.name && CompareNoCase(FromAnsi(img.name), n.text) == 0))
      return &img;
  }
  return nullptr;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

extern "C" {

// A null table removes the module's entry, and registering again replaces the old table. Always
// returns TRUE.
BOOL PlatformRegisterResources(HINSTANCE instance, const TU_RESOURCES* resources) {
  std::lock_guard lock(g_mutex);
  if (resources)
    Registry()[instance] = resources;
  else
    Registry().erase(instance);
  return TRUE;
}

// Registered tables are checked first. Otherwise the module is asked for its exported table
// function, which needs the core platform's GetProcAddress. When that weak symbol is absent its
// address is null and the answer is null.
const TU_RESOURCES* PlatformGetResources(HINSTANCE instance) {
  {
    std::lock_guard lock(g_mutex);
    auto it = Registry().find(instance);
    if (it != Registry().end()) return it->second;
  }
  if (!instance || !&GetProcAddress) return nullptr;
  // A failed lookup must not change the caller's last error, so the error is saved here and
  // restored after the call.
  DWORD saved = GetLastError();
  auto proc = reinterpret_cast<TU_RESOURCES_PROC>(reinterpret_cast<void*>(GetProcAddress(instance, "ThermaluiResources")));
  SetLastError(saved);
  return proc ? proc() : nullptr;
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!name || !type || !IS_INTRESOURCE(type)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!PlatformGetResources(module)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The returned HRSRC is just the address of the found resource record, or null.
  int kind = static_cast<int>(reinterpret_cast<ULONG_PTR>(type));
  const void* found = nullptr;
  switch (kind) {
    case 5: {
      Name n = ParseName(name);
      if (n.id >= 0) found = FindDialogRes(module, n.id);
      break;
    }
    case 6: {
      // String resources come in blocks of 16: block b holds the ids (b - 1) * 16 .. b * 16 - 1.
      Name n = ParseName(name);
      // Block numbers start at 1, so n.id must be positive. Returns the first string present in
      // the block. Example: block 2 covers ids 16 to 31.
      for (int i = 0; n.id > 0 && i < 16 && !found; ++i) found = FindStringRes(module, (n.id - 1) * 16 + i);
      break;
    }
    case 1:
    case 2:
      found = FindImageRes(module, kind, name);
      break;
    default:
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return nullptr;
  }
  if (!found) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return reinterpret_cast<HRSRC>(const_cast<void*>(found));
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  // String names are converted to UTF-16 and kept in n for the length of the call; integer names
  // pass unchanged.
  std::u16string n = IS_INTRESOURCE(name) ? std::u16string() : FromAnsi(name);
  return FindResourceW(module, IS_INTRESOURCE(name) ? reinterpret_cast<LPCWSTR>(name) : n.c_str(),
                       reinterpret_cast<LPCWSTR>(type));
}

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Ids above 0xFFFF are never looked up.
  const TU_STRING_RES* s = id <= 0xFFFF ? FindStringRes(instance, static_cast<int>(id)) : nullptr;
  if (!s) {
    if (bufferMax > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (bufferMax == 0) {  // a read-only pointer to the resource itself
    *reinterpret_cast<const WCHAR**>(buffer) = s->text;
    return s->length;
  }
  // Otherwise the text is copied into the buffer, and CopyOutW gives the return value.
  return CopyOutW(std::u16string_view(s->text, s->length), buffer, bufferMax);
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  // Unlike the wide version, a buffer size of 0 is refused: there is no pointer mode here.
  if (!buffer || bufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const TU_STRING_RES* s = id <= 0xFFFF ? FindStringRes(instance, static_cast<int>(id)) : nullptr;
  if (!s) {
    buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  return CopyOutA(std::u16string_view(s->text, s->length), buffer, bufferMax);
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  const TU_IMAGE_RES* img = FindImageRes(instance, TU_IMAGE_BITMAP, name);
  if (!img) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return BitmapFromImage(img);
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  std::u16string n = IS_INTRESOURCE(name) ? std::u16string() : FromAnsi(name);
  return LoadBitmapW(instance, IS_INTRESOURCE(name) ? reinterpret_cast<LPCWSTR>(name) : n.c_str());
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // With no instance, a few fixed ids give built-in cursors. Other ids, and all names, go to the
  // module's table.
  if (!instance && IS_INTRESOURCE(name)) {
    int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    if (id == 32512 || id == 32513 || id == 32514 || id == 32649) return CursorFromImage(nullptr, id);
  }
  const TU_IMAGE_RES* img = FindImageRes(instance, TU_IMAGE_CURSOR, name);
  if (!img) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CursorFromImage(img, 0);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  std::u16string n = IS_INTRESOURCE(name) ? std::u16string() : FromAnsi(name);
  return LoadCursorW(instance, IS_INTRESOURCE(name) ? reinterpret_cast<LPCWSTR>(name) : n.c_str());
}

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  // Only the bitmap and cursor types are loaded, and only from the module's resources.
  if (flags & LR_LOADFROMFILE) {
    OutputDebugStringA("thermalui platform: LoadImageA: loading from a file is not implemented\n");
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) return LoadBitmapA(instance, name);
  if (type == IMAGE_CURSOR) return LoadCursorA(instance, name);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // extern "C"
