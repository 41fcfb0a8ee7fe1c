#include "fileops/FileSteps.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "common/LogText.h"
#include "common/Module1.h"
#include "fileops/RunOutputs.h"
#include "os/FileAttributes.h"

namespace tarvok {

SourceFile::~SourceFile() {
    Close();
}

bool SourceFile::Open(const std::string& path, std::string* reason) {
    Close();
    // O_NONBLOCK keeps a FIFO from blocking the open; regular files ignore it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        *reason = "cannot be read: " + ErrnoText(errno);
        return false;
    }
    const auto identity = FileIdentity::Of(fd_);
    if (!identity || !identity->regular()) {
        *reason = "is not a regular file";
        Close();
        return false;
    }
    identity_ = *identity;
    return true;
}

std::int64_t SourceFile::Read(std::uint8_t* buf, std::size_t n, std::string* reason) {
    for (;;) {
        const ssize_t r = ::read(fd_, buf, n);
        if (r >= 0) {
            return r;
        }
        if (errno != EINTR) {
            *reason = "cannot be read: " + ErrnoText(errno);
            return -1;
        }
    }
}

void SourceFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool SameFileOnDisk(const std::string& a, const std::string& b) {
    const FileAttributes x = ReadAttributes(a);
    const FileAttributes y = ReadAttributes(b);
    return x.exists && y.exists && x.device == y.device && x.inode == y.inode;
}

void LogBadInput(Session& session, const std::string& path, const std::string& problem) {
    AggiungiLog(session.ui, FileEntry(session.ui.now(), path + " " + problem));
}

void TrappedError(Session& session, const std::string& description, const char* procedure) {
    FatalError(session.ui, "Errore: " + description + " in procedura " + procedure);
}

void DeletionError(Session& session, const std::string& path) {
    FatalError(session.ui, "Error with" + path);
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

CommitOutcome CommitOutput(Session& s, SafeOutput& output, const char* procedure) {
    const auto replace =
        s.options.OverwriteExisting ? SafeOutput::Replace::Yes : SafeOutput::Replace::No;
    const auto durable =
        s.options.DeleteSource ? SafeOutput::Durable::Yes : SafeOutput::Durable::No;
    int err = 0;
    switch (output.Commit(replace, durable, &err)) {
        case SafeOutput::CommitResult::Done:
            RememberOutput(s, output.finalPath());
            return CommitOutcome::Done;
        case SafeOutput::CommitResult::Exists:
            return CommitOutcome::Exists;
        case SafeOutput::CommitResult::Failed:
            break;
    }
    TrappedError(s, ErrnoText(err) + " (" + output.finalPath() + ")", procedure);
    return CommitOutcome::Fatal;
}

}  // namespace tarvok
