#include "os/PrivateFolder.h"

#include <optional>
#include <vector>

#include "os/win32/Win32.h"
// After windows.h, which it needs.
#include <sddl.h>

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

namespace {

// The user a token runs as, as the bytes of its SID; empty when the token cannot be read.
std::vector<unsigned char> TokenUserSid(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) == 0) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* first = static_cast<const unsigned char*>(sid);
    return {first, first + ::GetLengthSid(sid)};
}

std::vector<unsigned char> ProcessUserSid(HANDLE process) {
    HANDLE token = nullptr;
    if (::OpenProcessToken(process, TOKEN_QUERY, &token) == 0) {
        return {};
    }
    std::vector<unsigned char> sid = TokenUserSid(token);
    ::CloseHandle(token);
    return sid;
}

std::vector<unsigned char> UserSidOfProcess(DWORD processId) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    std::vector<unsigned char> sid = ProcessUserSid(process);
    ::CloseHandle(process);
    return sid;
}

std::string OwnSidText() {
    const std::vector<unsigned char> sid = ProcessUserSid(::GetCurrentProcess());
    LPWSTR text = nullptr;
    if (sid.empty() ||
        ::ConvertSidToStringSidW(const_cast<unsigned char*>(sid.data()), &text) == 0) {
        return "unknown";
    }
    std::string narrow = win32::Narrow(text);
    ::LocalFree(text);
    return narrow;
}

DWORD SessionOf(DWORD processId) {
    DWORD session = 0;
    return ::ProcessIdToSessionId(processId, &session) != 0 ? session : ~DWORD{0};
}

// The process at the other end of a named pipe, from either end.
std::optional<DWORD> PeerProcess(HANDLE pipe) {
    DWORD flags = 0;
    if (::GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr) == 0) {
        return std::nullopt;
    }
    ULONG peer = 0;
    const BOOL known = (flags & PIPE_SERVER_END) != 0 ? ::GetNamedPipeClientProcessId(pipe, &peer)
                                                      : ::GetNamedPipeServerProcessId(pipe, &peer);
    if (known == 0) {
        return std::nullopt;
    }
    return peer;
}

}  // namespace

bool PeerIsThisUser(std::intptr_t socketDescriptor) {
    const std::optional<DWORD> peer = PeerProcess(reinterpret_cast<HANDLE>(socketDescriptor));
    if (!peer) {
        return false;
    }
    const std::vector<unsigned char> theirs = UserSidOfProcess(*peer);
    return !theirs.empty() && theirs == ProcessUserSid(::GetCurrentProcess()) &&
           SessionOf(*peer) == SessionOf(::GetCurrentProcessId());
}

std::string LocalServerName(const std::string& /*folder*/, const std::string& name) {
    return name + '-' + OwnSidText() + '-' + std::to_string(SessionOf(::GetCurrentProcessId()));
}

std::string SessionLockName(const std::string& name) {
    return std::to_string(SessionOf(::GetCurrentProcessId())) + '-' + name;
}

}  // namespace tarvok
