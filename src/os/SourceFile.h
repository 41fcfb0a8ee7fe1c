#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/FileIdentity.h"

namespace tarvok {

// A source file opened for reading, remembered by its identity so that a file replaced or
// rewritten while Tarvok works on it is never mistaken for the one it read.
class SourceFile {
public:
    enum class OpenResult { Opened, CannotOpen, NotRegular };

    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens a regular file without blocking on a FIFO; *err holds errno with CannotOpen.
    OpenResult open(const std::string& path, int* err);
    // Reads up to n bytes: their count, 0 at the end, or -1 with errno in *err.
    std::int64_t read(std::uint8_t* buf, std::size_t n, int* err);
    void close();

    std::uint64_t size() const { return identity_.size; }
    // The file as it was opened, for the "is this still the file I read" test.
    const FileIdentity& identity() const { return identity_; }

private:
    int fd_ = -1;
    FileIdentity identity_;
};

// Whether two paths name the same file on disk (device and inode); false when either is missing.
bool SameFileOnDisk(const std::string& a, const std::string& b);

}  // namespace tarvok
