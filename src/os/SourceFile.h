#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/FileIdentity.h"
#include "os/HeldFolder.h"

namespace tarvok {

// A source file opened for reading, remembered by its identity so that a file replaced or
// rewritten while Tarvok works on it is never mistaken for the one it read.
class SourceFile {
public:
    enum class OpenResult { Opened, CannotOpen, NotRegular, IsLink };
    // A link at the file's own name: followed once for a file the user named, refused for one
    // found by walking a folder.
    enum class AtLink { Follow, Refuse };

    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens a regular file without blocking on a FIFO; *err holds errno with CannotOpen.
    OpenResult open(const std::string& path, int* err);
    // The same through the folder the file was found in. A FIFO put in its place is refused at
    // once, never waited on; IsLink: a link stands at its name and `atLink` refuses it.
    OpenResult open(const FileInFolder& file, AtLink atLink, int* err);
    // Reads up to n bytes: their count, 0 at the end, or -1 with errno in *err.
    std::int64_t read(std::uint8_t* buf, std::size_t n, int* err);
    void close();
    // The open file, for reads at offsets; it stays owned by this object.
    int descriptor() const { return fd_; }
    // The descriptor, now the caller's to close; -1 when none is open.
    int release();

    std::uint64_t size() const { return identity_.size; }
    // The file as it was opened, for the "is this still the file I read" test.
    const FileIdentity& identity() const { return identity_; }
    // Whether the name the file was opened by is a link to it (the file read lives elsewhere).
    bool throughLink() const { return throughLink_; }

private:
    int fd_ = -1;
    FileIdentity identity_;
    bool throughLink_ = false;
#ifdef _WIN32
    OpenResult adopt(void* handle, int* err);  // the handle of a file opened for reading
#else
    OpenResult opened(int* err);
#endif
};

// Whether two paths name the same file on disk (device and inode); false when either is missing.
bool SameFileOnDisk(const std::string& a, const std::string& b);

}  // namespace tarvok
