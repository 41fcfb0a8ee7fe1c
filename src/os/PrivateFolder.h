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
// POSIX a socket file in that folder, whatever the token. On Windows a local server is a named
// pipe, whose names are one namespace for the whole machine, so the name holds the user's SID, the
// logon session and the token in place of the folder: two sessions never meet, and the token, a
// random text the window keeps in the private folder, is a name another user cannot guess and take
// first. Empty there while the token is (the window has not written it yet).
std::string LocalServerName(const std::string& folder, const std::string& name,
                            const std::string& token);

// Holds a local server's name for this process until its listener holds it, so that the program
// listens only on a name nobody served before it. On Windows the first instance of the pipe, made
// with FILE_FLAG_FIRST_PIPE_INSTANCE (which fails when any instance of the name exists, whoever
// made it; the instances are counted as well, for systems that ignore the flag) and an access list
// that admits this user alone; on POSIX nothing is needed (the socket's file lies in the private
// folder, which only the user can write to): 0. -1, with the error in *err, when the name is
// taken. Release it once the listener's own instance holds the name.
std::intptr_t ClaimLocalServerName(const std::string& serverName, int* err);
void ReleaseLocalServerName(std::intptr_t claim);

// The name of a file in the private folder (the lock, the token) that one logon session of the
// user holds.
std::string SessionFileName(const std::string& name);

}  // namespace tarvok
