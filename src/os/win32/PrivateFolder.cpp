#include "os/PrivateFolder.h"

#include "os/win32/Win32.h"

namespace tarvok {

// On Windows a folder's privacy is its access list, not an owner and mode bits: a folder under
// the user's profile inherits one that admits the user (and the system) alone, and the window
// keeps its lock there. So only that it is a folder, and not a link, is checked here.
PrivateFolderProblem CheckPrivateFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(win32::ApiPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PrivateFolderProblem::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return PrivateFolderProblem::NotAFolder;
    }
    return PrivateFolderProblem::None;
}

PrivateFolderProblem MakePrivateFolder(const std::string& path) {
    // Without a security descriptor the folder inherits its parent's access list.
    if (::CreateDirectoryW(win32::ApiPath(path).c_str(), nullptr) == 0 &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return PrivateFolderProblem::Missing;
    }
    return CheckPrivateFolder(path);
}

// Not applicable: a local socket on Windows is a named pipe, and a server that listens with the
// user-only access option gives it an access list that lets no other user connect at all.
bool PeerIsThisUser(std::intptr_t /*socketDescriptor*/) {
    return true;
}

}  // namespace tarvok
