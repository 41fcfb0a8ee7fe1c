#include "support/ArchiveFile.h"

#include <cstring>
#include <functional>

#include "os/SafeOutput.h"

namespace tarvok::zip {

namespace {

WriteResult WriteAt(const std::string& path, const std::function<WriteResult(int fd)>& write) {
    SafeOutput out;
    int err = 0;
    WriteResult r;
    if (!out.create(path, &err)) {
        r.error = std::strerror(err);
        r.sysErrno = err;
        return r;
    }
    r = write(out.descriptor());
    if (r.ok && out.commit(SafeOutput::Replace::Yes, SafeOutput::Durable::No, &err) !=
                    SafeOutput::CommitResult::Done) {
        r.ok = false;
        r.error = std::strerror(err);
        r.sysErrno = err;
    }
    return r;
}

}  // namespace

WriteResult WriteSingleEntryArchive(const std::string& path, std::string_view entryName,
                                    std::uint64_t entrySize, Method method,
                                    const Producer& producer) {
    return WriteAt(path, [&](int fd) {
        return WriteSingleEntryArchive(fd, entryName, entrySize, method, producer);
    });
}

WriteResult WriteArchive(const std::string& path, std::string_view entryName,
                         std::uint64_t entrySize, Method method, const Producer& producer,
                         std::uint64_t zip64Threshold) {
    return WriteAt(path, [&](int fd) {
        return WriteArchive(fd, entryName, entrySize, method, producer, zip64Threshold);
    });
}

}  // namespace tarvok::zip
