#include "os/SafeOutput.h"

#include <io.h>

#include "os/Paths.h"
#include "os/win32/Win32.h"

namespace tarvok {

namespace {

constexpr int kNameAttempts = 100;
constexpr std::uint32_t kOwnerWrite = 0200;

// CREATE_NEW: a name that already stands (a link included) is never opened. Others may read
// it, and the one rename that puts it in place needs it shared for deletion; nobody else
// writes it.
HANDLE CreateTemporary(const std::string& finalPath, std::string* path, int* err) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *path = HiddenTemporaryPath(finalPath);
        const HANDLE h =
            ::CreateFileW(win32::ApiPath(*path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN, nullptr);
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
    discard();
    finalPath_ = finalPath;
    if (!SystemCanHoldName(FileNameOf(finalPath))) {
        *err = win32::kNameWindowsCannotHold;
        return false;
    }
    const HANDLE h = CreateTemporary(finalPath, &tempPath_, err);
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
    device_ = facts->volume;
    inode_ = facts->index;
    // Windows has no mode bits: a source without write permission gives a read-only output.
    finalMode_ = sourcePermissions;
    return true;
}

bool SafeOutput::createReplacement(const std::string& finalPath, std::uint32_t replacedPermissions,
                                   int* err) {
    return create(finalPath, replacedPermissions, err);
}

bool SafeOutput::create(const std::string& finalPath, int* err) {
    return create(finalPath, kOwnerWrite, err);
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
    return facts && facts->volume == device_ && facts->index == inode_;
}

SafeOutput::CommitResult SafeOutput::commit(Replace replace, Durable /*durable*/, int* err,
                                            KeepIdentity keep) {
    committed_ = FileIdentity{};
    committed_.device = device_;
    committed_.inode = inode_;
    const HANDLE h = win32::HandleOf(fd_);
    // Hidden while it is written, like Linux's dot name; a finished file carries the archive bit.
    // Then always flushed through the one handle before the rename: a volume-wide flush, which
    // would let a group of outputs share one, takes administrator rights on Windows.
    if (!ChangeAttributes(h, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN, err)) {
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
    // The handle stays open across the rename: nobody else writes the file meanwhile, and a swap
    // of names between the check above and the rename shows in the check after it.
    const DWORD flags =
        MOVEFILE_WRITE_THROUGH | (replace == Replace::Yes ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(win32::ApiPath(tempPath_).c_str(), win32::ApiPath(finalPath_).c_str(),
                       flags)) {
        *err = win32::LastErrorCode();
        discard();
        return *err == EEXIST ? CommitResult::Exists : CommitResult::Failed;
    }
    pending_ = false;
    // The read-only attribute comes last, through the handle: the file is complete by then.
    const bool readOnly = (finalMode_ & kOwnerWrite) == 0;
    const bool attributesSet = !readOnly || ChangeAttributes(h, FILE_ATTRIBUTE_READONLY, 0, err);
    // Closing reports nothing more on Windows, but a failure still means the handle is in doubt.
    const bool closed = ::_close(fd_) == 0;
    fd_ = -1;
    if (!attributesSet) {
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
    // Read by name once the handle is closed, as the later check reads it; the name was just
    // found to lead to the file written. Unknown, it matches nothing later: the source stays.
    if (keep == KeepIdentity::Yes) {
        const auto identity = FileIdentity::of(finalPath_);
        if (identity && identity->device == device_ && identity->inode == inode_) {
            committed_ = *identity;
        }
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
