// The debug output and the checks of debug builds.
//
// TU_ASSERT(condition) states an invariant that the code relies on. In debug builds (the ASan,
// TSan and fuzzing configurations) a false condition is reported on the debug output and on
// standard error with its file and line, and the process ends; in optimised builds (NDEBUG) the
// condition is not evaluated. Conditions have no side effects.
#pragma once

#include "platform/wintypes.h"

extern "C" {

// One text to the debug output (ANSI code page or UTF-16), as a debugger would receive it.
void WINAPI OutputDebugStringA(LPCSTR text);
void WINAPI OutputDebugStringW(LPCWSTR text);

// Where the debug output goes (not a Windows shape): each text to `sink` (UTF-8) with `context`.
// Null restores the default: standard error when the environment variable THERMALUI_DEBUG_OUTPUT
// is set and not empty, else nowhere (as on Windows, where only a debugger sees it). Returns the
// sink replaced.
typedef void (*PFN_DEBUGOUTPUT)(const char* utf8, void* context);
PFN_DEBUGOUTPUT PlatformSetDebugOutput(PFN_DEBUGOUTPUT sink, void* context);

// A failed TU_ASSERT: reported, then the process ends.
[[noreturn]] void PlatformAssertFailed(const char* condition, const char* file, int line);

}  // extern "C"

#ifdef NDEBUG
#define TU_ASSERT(condition) ((void)sizeof(!(condition)))
#else
#define TU_ASSERT(condition) ((condition) ? (void)0 : PlatformAssertFailed(#condition, __FILE__, __LINE__))
#endif
