#include "os/PrivateFolder.h"

#include <optional>
#include <string_view>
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

// A pipe's name as the system takes it; Qt's local server adds the same prefix.
std::wstring PipePath(const std::string& serverName) {
    constexpr std::string_view kPipes = R"(\\.\pipe\)";
    return win32::Widen(serverName.starts_with(kPipes) ? serverName
                                                       : std::string(kPipes) + serverName);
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

std::string LocalServerName(const std::string& /*folder*/, const std::string& name,
                            const std::string& token) {
    if (token.empty()) {
        return {};
    }
    return name + '-' + OwnSidText() + '-' + std::to_string(SessionOf(::GetCurrentProcessId())) +
           '-' + token;
}

std::intptr_t ClaimLocalServerName(const std::string& serverName, int* err) {
    // The access list of the window's own listeners: this user alone may connect or make an
    // instance.
    const std::wstring access = win32::Widen("D:P(A;;FA;;;" + OwnSidText() + ")");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(access.c_str(), SDDL_REVISION_1,
                                                               &descriptor, nullptr) == 0) {
        *err = win32::LastErrorCode();
        return -1;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    // Every instance of one name must be of one kind: the kind Qt's listeners make (both ways,
    // bytes, as many instances as wanted).
    const HANDLE pipe = ::CreateNamedPipeW(PipePath(serverName).c_str(),
                                           PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                           PIPE_UNLIMITED_INSTANCES, 0, 0, 0, &attributes);
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        *err = win32::ErrorCode(error);
        return -1;
    }
    // Counted too: Wine makes the instance whatever the flag says, but counts the others.
    DWORD instances = 0;
    if (::GetNamedPipeHandleStateW(pipe, nullptr, &instances, nullptr, nullptr, nullptr, 0) == 0 ||
        instances != 1) {
        ::CloseHandle(pipe);
        *err = win32::ErrorCode(ERROR_ALREADY_EXISTS);
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(pipe);
}

void ReleaseLocalServerName(std::intptr_t claim) {
    if (claim != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(claim));
    }
}

std::string SessionFileName(const std::string& name) {
    return std::to_string(SessionOf(::GetCurrentProcessId())) + '-' + name;
}

}  // namespace tarvok
