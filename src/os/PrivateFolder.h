#pragma once

#include <cstdint>
#include <string>

namespace tarvok {

// Why a folder cannot hold what only its user may reach (a lock, a socket); None when it can.
enum class PrivateFolderProblem { None, Missing, NotAFolder, OtherOwner, OpenToOthers };

// Checks the folder itself, not a symbolic link to one: owned by the user this process runs as,
// and writable by nobody else (who could otherwise put their own lock or socket in its place).
PrivateFolderProblem CheckPrivateFolder(const std::string& path);

// Makes the folder, readable and writable by its user alone, when it is missing (its parent must
// exist), then checks it. A folder that was there already is checked as it is, never repaired:
// it may be someone else's.
PrivateFolderProblem MakePrivateFolder(const std::string& path);

// Whether the process at the other end of a connected local socket runs as this process's user.
// False when the system cannot tell.
bool PeerIsThisUser(std::intptr_t socketDescriptor);

}  // namespace tarvok
