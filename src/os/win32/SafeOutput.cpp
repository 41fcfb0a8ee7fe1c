#include "os/SafeOutput.h"

#include <windows.h>

#include <aclapi.h>
#include <io.h>

#include <cstring>
#include <optional>
#include <vector>

#include "os/Paths.h"
#include "os/win32/Win32.h"

namespace tarvok {

namespace {

constexpr int kNameAttempts = 100;
constexpr std::uint32_t kOwnerWrite = 0200;

// The SID of the user this process runs as, read once: every output's DACL names it.
const std::vector<std::uint8_t>& ProcessUserSid() {
    static const std::vector<std::uint8_t> kSid = [] {
        std::vector<std::uint8_t> sid;
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return sid;
        }
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<std::uint8_t> user(size);
        if (size != 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
            const PSID userSid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
            const auto* first = static_cast<const std::uint8_t*>(userSid);
            sid.assign(first, first + ::GetLengthSid(userSid));
        }
        ::CloseHandle(token);
        return sid;
    }();
    return kSid;
}

// A security descriptor whose DACL grants this process's user everything and nobody else
// anything, protected from what the folder would pass on.
class OwnerOnlyDescriptor {
public:
    bool build(int* err) {
        const auto& sid = ProcessUserSid();
        if (sid.empty()) {
            *err = EACCES;
            return false;
        }
        acl_.assign(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + sid.size(), 0);
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        // AddAccessAllowedAce takes a non-const SID it does not change.
        auto* user = const_cast<std::uint8_t*>(sid.data());
        const bool built =
            ::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
            ::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) &&
            ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
            ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
            ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        if (!built) {
            *err = win32::LastErrorCode();
            return false;
        }
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
        return true;
    }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    std::vector<std::uint8_t> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// The DACL of the file at path if that is still the file read; empty when another file stands
// there, or the file has no DACL (which would grant everyone everything) or none that can be
// read: the output then keeps its owner-only one.
std::vector<std::uint8_t> DaclOf(const std::string& path, const FileIdentity& read) {
    std::vector<std::uint8_t> bytes;
    const HANDLE h = ::CreateFileW(
        win32::ApiPath(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    const auto facts = win32::FactsOf(h);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (facts && facts->volume == read.device && facts->index == read.inode &&
        ::GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                          nullptr, &descriptor) == ERROR_SUCCESS &&
        dacl != nullptr) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(dacl);
        bytes.assign(first, first + dacl->AclSize);
    }
    if (descriptor != nullptr) {
        ::LocalFree(descriptor);
    }
    ::CloseHandle(h);
    return bytes;
}

// Whether the file open at h has exactly that DACL already.
bool HasDacl(HANDLE h, const std::vector<std::uint8_t>& dacl) {
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                          nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool same = current != nullptr && current->AclSize == dacl.size() &&
                      std::memcmp(current, dacl.data(), dacl.size()) == 0;
    ::LocalFree(descriptor);
    return same;
}

// Gives the file open at h exactly that DACL, inheriting nothing from its folder. One it has
// already is not set again: Wine keeps a DACL as Unix mode bits and, setting one, never takes
// away reading by others, so an owner-only file would come out readable by everyone.
bool TakeDacl(HANDLE h, std::vector<std::uint8_t>& dacl, int* err) {
    if (dacl.empty() || HasDacl(h, dacl)) {
        return true;
    }
    const DWORD rc = ::SetSecurityInfo(
        h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
        nullptr, reinterpret_cast<PACL>(dacl.data()), nullptr);
    if (rc != ERROR_SUCCESS) {
        *err = win32::ErrorCode(rc);
        return false;
    }
    return true;
}

// CREATE_NEW: a name that already stands (a link included) is never opened. The one rename
// that puts it in place needs it shared for deletion; nobody else reads or writes it. Its own
// handle may read and change its DACL, which the commit sets.
HANDLE CreateTemporary(const std::string& finalPath, SECURITY_ATTRIBUTES* security,
                       std::string* path, int* err) {
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *path = HiddenTemporaryPath(finalPath);
        const HANDLE h = ::CreateFileW(win32::ApiPath(*path).c_str(), kAccess, FILE_SHARE_DELETE,
                                       security, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            return h;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            *err = win32::ErrorCode(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    *err = EEXIST;
    return INVALID_HANDLE_VALUE;
}

// Sets and clears attribute bits through the handle; the file's times stay as they are.
bool ChangeAttributes(HANDLE h, DWORD set, DWORD clear, int* err) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        *err = win32::LastErrorCode();
        return false;
    }
    basic.FileAttributes = (basic.FileAttributes & ~clear) | set;
    // 0 would mean "leave them as they are".
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    if (!::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) {
        *err = win32::LastErrorCode();
        return false;
    }
    return true;
}

// Gives the file open at h the name `to`, over an existing file only with replace: EEXIST in
// *err when one stands there.
bool RenameThroughHandle(HANDLE h, const std::string& to, bool replace, int* err) {
    const std::wstring name = win32::ApiPath(to);
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.c_str(), nameBytes);  // the buffer, zeroed, ends it
    if (!::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
        *err = win32::LastErrorCode();
        return false;
    }
    return true;
}

// Deletes the file open at h, whatever name it has now.
void DeleteThroughHandle(HANDLE h) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

SafeOutput::~SafeOutput() {
    discard();
}

bool SafeOutput::create(const std::string& finalPath, std::uint32_t sourcePermissions, int* err) {
    return createTemporary(finalPath, sourcePermissions, Access::OwnerOnly, err);
}

bool SafeOutput::createTemporary(const std::string& finalPath, std::uint32_t finalMode,
                                 Access access, int* err) {
    discard();
    sourceDacl_.clear();
    finalPath_ = finalPath;
    folder_.reset();
    name_ = FileNameOf(finalPath);
    if (!SystemCanHoldName(FileNameOf(finalPath))) {
        *err = win32::kNameWindowsCannotHold;
        return false;
    }
    OwnerOnlyDescriptor ownerOnly;
    if (access == Access::OwnerOnly && !ownerOnly.build(err)) {
        return false;
    }
    const HANDLE h = CreateTemporary(
        finalPath, access == Access::OwnerOnly ? ownerOnly.attributes() : nullptr, &tempPath_, err);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const auto facts = win32::FactsOf(h);
    if (!facts) {
        *err = win32::LastErrorCode();
        DeleteThroughHandle(h);
        ::CloseHandle(h);
        return false;
    }
    fd_ = win32::DescriptorOf(h, err);
    if (fd_ < 0) {
        ::DeleteFileW(win32::ApiPath(tempPath_).c_str());
        return false;
    }
    pending_ = true;
    key_ = {facts->volume, facts->index};
    // Windows has no mode bits: a source without write permission gives a read-only output.
    finalMode_ = finalMode;
    return true;
}

bool SafeOutput::create(const std::string& finalPath, const std::string& sourcePath,
                        const FileIdentity& source, int* err) {
    if (!create(finalPath, source.permissions(), err)) {
        return false;
    }
    sourceDacl_ = DaclOf(sourcePath, source);
    return true;
}

// The folder is held (see HeldFolder), so its path leads to it until the output is done.
bool SafeOutput::create(const FileInFolder& final, const FileInFolder& source,
                        const FileIdentity& read, int* err) {
    if (!create(final.path(), source.path(), read, err)) {
        return false;
    }
    folder_ = final.folder;
    name_ = final.name;
    return true;
}

bool SafeOutput::createReplacement(const FileInFolder& final, const FileInFolder& replaced,
                                   const FileIdentity& read, int* err) {
    return create(final, replaced, read, err);
}

// Made from nothing (a saved log): the DACL the folder passes on, as any new file gets it.
bool SafeOutput::create(const std::string& finalPath, int* err) {
    return createTemporary(finalPath, kOwnerWrite, Access::Inherited, err);
}

bool SafeOutput::write(const std::uint8_t* data, std::size_t n, int* err) {
    return WriteAll(fd_, data, n, err);
}

void SafeOutput::closeFile() {
    if (fd_ >= 0) {
        ::_close(fd_);
        fd_ = -1;
    }
}

bool SafeOutput::nameLeadsToFile(const std::string& path) const {
    int err = 0;
    const auto facts = win32::FactsOf(path, true, &err);
    return facts && FileKey{facts->volume, facts->index} == key_;
}

SafeOutput::CommitResult SafeOutput::commit(Replace replace, Durable /*durable*/, int* err,
                                            KeepIdentity keep) {
    committed_ = FileIdentity{};
    committed_.device = key_.device;
    committed_.inode = key_.inode;
    const HANDLE h = win32::HandleOf(fd_);
    // Hidden while it is written, like Linux's dot name; a finished file carries the archive bit.
    // Then always flushed through the one handle before the rename: a volume-wide flush, which
    // would let a group of outputs share one, takes administrator rights on Windows.
    // The source's DACL is given while the file is still shared with nobody and named by no
    // final name.
    if (!TakeDacl(h, sourceDacl_, err) ||
        !ChangeAttributes(h, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN, err)) {
        discard();
        return CommitResult::Failed;
    }
    if (!::FlushFileBuffers(h)) {
        *err = win32::LastErrorCode();
        discard();
        return CommitResult::Failed;
    }
    // Whatever took the temporary name (in a folder others may write to) is not the output.
    if (!nameLeadsToFile(tempPath_)) {
        *err = win32::kNameSwapped;
        discard();
        return CommitResult::Failed;
    }
    // Renamed through its own handle, which was opened with the right to: no second open, so a
    // source whose access list (just given to the file) grants no DELETE cannot fail it, and
    // the file renamed is the one written whatever name led to it meanwhile.
    if (!RenameThroughHandle(h, finalPath_, replace == Replace::Yes, err)) {
        discard();
        return *err == EEXIST ? CommitResult::Exists : CommitResult::Failed;
    }
    pending_ = false;
    // The read-only attribute comes last, through the handle: the file is complete by then.
    const bool readOnly = (finalMode_ & kOwnerWrite) == 0;
    const bool attributesSet = !readOnly || ChangeAttributes(h, FILE_ATTRIBUTE_READONLY, 0, err);
    // The rename written through, as the file was; and the identity kept read from the handle,
    // after the last change to the file.
    const bool flushed = !attributesSet || ::FlushFileBuffers(h);
    if (attributesSet && !flushed) {
        *err = win32::LastErrorCode();
    }
    const auto identity = keep == KeepIdentity::Yes && flushed ? FileIdentity::of(fd_)
                                                               : std::optional<FileIdentity>{};
    // Closing reports nothing more on Windows, but a failure still means the handle is in doubt.
    const bool closed = ::_close(fd_) == 0;
    fd_ = -1;
    if (!attributesSet || !flushed) {
        return CommitResult::Failed;
    }
    if (!closed) {
        *err = errno;
        return CommitResult::Failed;
    }
    if (!nameLeadsToFile(finalPath_)) {
        *err = win32::kNameSwapped;
        return CommitResult::Failed;
    }
    // Unknown, it matches nothing later: the source stays.
    if (identity && identity->key() == key_) {
        committed_ = *identity;
    }
    return CommitResult::Done;
}

void SafeOutput::discard() {
    if (pending_ && fd_ >= 0) {
        // Through the handle: exactly the file written goes, under whatever name it has.
        DeleteThroughHandle(win32::HandleOf(fd_));
        pending_ = false;
    }
    closeFile();
    if (pending_) {
        if (nameLeadsToFile(tempPath_)) {
            ::DeleteFileW(win32::ApiPath(tempPath_).c_str());
        }
        pending_ = false;
    }
}

// Windows has no nameless files: every output gets a hidden temporary name, made when asked for.
void SafeOutput::setNamelessOutputs(bool /*allowed*/) {}
void SafeOutput::releaseFilesMadeAhead() {}

}  // namespace tarvok
