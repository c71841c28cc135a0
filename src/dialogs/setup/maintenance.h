// Immediate commands for maintenance outside the dialogs: the host (a terminal or a script) sends
// one named command to a printer through the same builders and raw channel the dialog buttons use.
#pragma once

#include "platform/platform.h"

// Result codes beyond the IMM_* of immediate.h.
#define IMM_BAD_REQUEST (-1)   // unknown command or bad arguments
#define IMM_NO_PRINTER (-2)    // the printer or its data cannot be had

// Runs command `name` with `argc` arguments on the printer, with its current device mode (the
// default record folded with the stored device mode and then with dm, which may be null). The
// message (our text; cut to size, always terminated) says what went wrong. IMM_SENT (0) on success.
TU_EXPORT LONG WINAPI DrvImmediateCommand(LPCWSTR printerName, LPCSTR name, DWORD argc, const LPCSTR* argv,
                                          const DEVMODEW* dm, LPSTR message, DWORD messageSize);
// The commands the printer offers, one a line: name, a tab, its arguments, a tab, what it does.
// Returns the size needed with the terminator (the text is cut to size and terminated), or 0 when
// the printer or its data cannot be had.
TU_EXPORT DWORD WINAPI DrvImmediateCommandList(LPCWSTR printerName, LPSTR buffer, DWORD size);
