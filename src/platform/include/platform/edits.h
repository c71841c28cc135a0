// A person's edits on one thread, as a property sheet makes them: what the sheet stores is checked
// against what it read, so that a save over something someone else changed meanwhile is refused
// rather than lost.
//
// Edit session: from the sheet's opening to its end. Each file the thread reads during the session
// is remembered with the version it had when first read; a whole-file write of it
// (PlatformWriteFileWhole*) is refused with ERROR_CHANGED_SINCE_READ when the file on disk is no
// longer that version or the one this thread wrote last. Check and rename happen under an
// exclusive lock of the folder, so two saves at once cannot both pass the check.
//
// Whatever was refused or failed to be stored in a session is noted for the host, which says so.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Sessions nest; the outermost one's start forgets what was read before.
void PlatformBeginEditSession();
void PlatformEndEditSession();
bool PlatformInEditSession();

// The saves refused or failed on this thread since the last call, each one line naming what was
// not stored and why, and whether it was refused because someone else changed it meanwhile;
// taken (the list is emptied).
struct PlatformNotStored {
  std::string message;
  bool changedMeanwhile = false;
};
void PlatformNoteNotStored(std::string message, bool changedMeanwhile);
std::vector<PlatformNotStored> PlatformTakeNotStored();
