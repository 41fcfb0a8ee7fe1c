#pragma once

#include <sys/types.h>

#include "os/HeldFolder.h"

namespace tarvok {

// Nameless files (O_TMPFILE) made ahead on a second thread, for runs that write many outputs into
// one folder: making the file is the dearest step of a small output, and a file made ahead costs
// nothing if it is never used (closed without a name, it is gone, also when the process dies).
// Files are made for the folder and mode asked for last, once the same pair has been asked for
// twice; asking for another pair drops them.
//
// A descriptor of a new empty file in folder (the folder held, whatever its path leads to now)
// with mode (limited by the umask), or -1 when none is ready: the caller then makes its own, and
// gets the folder's own error if there is one.
int TakeNamelessFile(const FolderRef& folder, mode_t mode);

// Closes the files made ahead now; files nobody takes are also closed after a short while.
void ReleaseNamelessFiles();

}  // namespace tarvok
