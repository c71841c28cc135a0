// This module's strings in the user-interface language, and the job-check message formatter.
//
// Resources are named by their English ids; the chosen language's string is that id plus the
// thread's LanguageOffset(), and whatever the language lacks is taken from the English set. A null
// instance means this module's own (hModule).
#pragma once

#include "platform/platform.h"

// String `id` in the current language, else in English, into `buffer` of `size` characters (cut
// and terminated). Its length; 0 (and an empty buffer) when neither exists or the buffer has no
// room.
int UILOADSTRING(HINSTANCE instance, UINT id, LPSTR buffer, int size);
int UILOADSTRINGW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

// The job-check message: walks `format` and writes into `buffer` (null: only counts) of `size`
// characters, always terminated, never past the last slot. Directives, each taking the next
// argument unless noted: %! an English string id (its text), %d %u %x %X a 32-bit number, %c a
// 16-bit character, %s a wide string (null gives one blank), % and any other character that
// character (no argument; %% gives %). *needed (when given) receives the full size with the
// terminator, also when the text was cut. Returns the characters written.
int DQPsprintf(HINSTANCE instance, LPWSTR buffer, int size, LPDWORD needed, LPCWSTR format, ...);
