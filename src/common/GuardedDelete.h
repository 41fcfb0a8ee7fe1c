#pragma once

#include <string>

#include "common/FrontEnd.h"
#include "os/HeldFolder.h"

namespace tarvok {

enum class DeleteResult {
    Deleted,
    Refused,  // missing, hidden or read-only: a message has been shown
    Failed,   // the file system refused the deletion itself (errno kept in lastErrno)
};

// Whether DeleteChecked would delete the path: an ordinary file that is not read-only. Shows
// DeleteChecked's message when not.
bool DeletionAllowed(FrontEnd& ui, const std::string& path);

// Deletes an ordinary file, refusing missing, hidden and read-only ones with a message.
DeleteResult DeleteChecked(FrontEnd& ui, const std::string& path, int* lastErrno = nullptr);
// The same for a file in a folder the run holds: what stands at its name is checked and
// removed, never what a link there leads to.
DeleteResult DeleteChecked(FrontEnd& ui, const FileInFolder& file, int* lastErrno = nullptr);

}  // namespace tarvok
