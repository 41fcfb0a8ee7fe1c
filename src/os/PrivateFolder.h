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

// Whether the process at the other end of a connected local socket runs as this process's user
// (on Windows: in this logon session too). Either end may ask. False when the system cannot tell.
bool PeerIsThisUser(std::intptr_t socketDescriptor);

// The name a local server called `name` listens on for the user who owns the private folder: on
// POSIX a socket file in that folder. On Windows a local server is a named pipe, whose names are
// one namespace for the whole machine, so the name holds the user's SID and logon session in
// place of the folder: two sessions never meet, and a pipe of that name made by another user
// fails the peer check.
std::string LocalServerName(const std::string& folder, const std::string& name);

// The name of a lock file in the private folder that one logon session of the user holds.
std::string SessionLockName(const std::string& name);

}  // namespace tarvok
