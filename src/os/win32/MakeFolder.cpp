#include <cerrno>

#include "os/MakeFolders.h"
#include "os/win32/Win32.h"

namespace tarvok {

// The folder inherits its parent's access rules, as Explorer's new folders do.
int MakeFolder(const std::string& path, const std::string& /*model*/) {
    const std::wstring wide = win32::ApiPath(path);
    if (::CreateDirectoryW(wide.c_str(), nullptr)) {
        return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
        return win32::ErrorCode(error);
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return win32::LastErrorCode();
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

}  // namespace tarvok
