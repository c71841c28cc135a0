// What the international dialogs share: their message boxes, in the language in use and wide, so
// that every letter of the language shows.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"

#define STR_TITLE_WARNING 169  // "Driver"
#define STR_TITLE_ERROR 188    // "Error"

// A refusal (title "Error", stop icon) or a notice (title "Driver", exclamation icon): the text of
// string `textId` with up to two wide strings for its %s.
void ldError(HWND dialog, UINT textId, LPCWSTR first = nullptr, LPCWSTR second = nullptr);
void ldNotice(HWND dialog, UINT textId, LPCWSTR first = nullptr, LPCWSTR second = nullptr);

// A dialog data block with its signature.
bool ldValid(const DlgData* dialogData);
// The opening of a dialog (WM_INITDIALOG): fills it with `fill`; without a valid block, or when
// filling fails, ends it with 2. Whether the dialog stays open.
bool ldOpen(HWND dialog, DlgData* dialogData, BOOL (*fill)(HWND, DlgData*));
// OK and Cancel: OK ends with 1 once `save` (may be null) succeeds, Cancel with 2. Whether the
// command was one of them.
bool ldEnd(HWND dialog, DlgData* dialogData, WORD command, bool (*save)(HWND, DlgData*));
