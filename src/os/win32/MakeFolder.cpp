#include <cerrno>

#include "os/MakeFolders.h"
#include "os/win32/Win32.h"

namespace tarvok {

// The folder inherits its parent's access rules, as Explorer's new folders do.
bool MakeFolder(const std::string& path, const std::string& /*model*/, int* err) {
    const std::wstring wide = win32::ApiPath(path);
    if (::CreateDirectoryW(wide.c_str(), nullptr)) {
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
        *err = win32::ErrorCode(error);
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *err = win32::LastErrorCode();
        return false;
    }
    *err = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
    return *err == 0;
}

}  // namespace tarvok
