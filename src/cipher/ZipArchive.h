#pragma once

// The ZIP container of a ".tvk" file, behind a small adapter so that nothing else in Tarvok
// knows which library writes or reads it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/FileIdentity.h"

namespace tarvok::zip {

// The bare name of the one entry every ".tvk" archive holds.
inline constexpr std::string_view kEntryName = "##TMP#tvk#2004.tmp";

enum class Method { Store, Deflate };

// Fills buf with at most cap bytes of the entry and returns how many it wrote; 0 marks the end
// of the entry and -1 asks the writer to give up (an abort or a failed read; the producer keeps
// the reason).
using Producer = std::function<std::int64_t(std::uint8_t* buf, std::size_t cap)>;

struct WriteResult {
    bool ok = false;
    bool stoppedByProducer = false;  // the producer returned -1
    int sysErrno = 0;                // the system's error code of a failed write, when known
    std::string error;               // a plain description when !ok
};

// Writes a complete archive holding a single entry through fd: an empty file open for writing,
// at its start (a SafeOutput's descriptor). entrySize is the exact number of bytes the producer
// will deliver; above 4 GiB the archive uses ZIP64. Memory use does not depend on the entry's
// size. The descriptor stays open and is never exchanged for a path; on failure the caller
// discards the file.
WriteResult WriteSingleEntryArchive(int fd, std::string_view entryName, std::uint64_t entrySize,
                                    Method method, const Producer& producer);

enum class ReadError {
    None,
    CannotOpen,    // the file cannot be opened or read at all (errno in sysErrno)
    NotZip,        // not a ZIP archive
    MissingEntry,  // no entry of the given name
    Corrupt,       // inconsistent archive, unsupported method, or a CRC mismatch
};

// Streams one entry of an archive. The CRC is checked when the end of the entry is read: a
// mismatch turns the last read into an error rather than a clean end.
class EntryReader {
public:
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    struct OpenResult {
        std::unique_ptr<EntryReader> reader;  // null on failure
        ReadError error = ReadError::None;
        int sysErrno = 0;
        std::string detail;
    };
    static OpenResult Open(const std::string& archivePath, std::string_view entryName);

    // The archive file as it was opened: everything is read through that one descriptor.
    const FileIdentity& identity() const;
    std::uint64_t size() const;            // uncompressed size declared by the archive
    std::uint64_t compressedSize() const;  // as stored in the archive
    Method method() const;                 // how the entry is stored

    // Reads up to cap bytes; returns the count (0 at a clean end of the entry) or -1 on a
    // failure, after which error() and detail() tell what went wrong.
    std::int64_t read(std::uint8_t* buf, std::size_t cap);
    ReadError error() const { return error_; }
    const std::string& detail() const { return detail_; }

private:
    struct Impl;
    explicit EntryReader(std::unique_ptr<Impl> impl);
    std::int64_t ReadStored(std::uint8_t* buf, std::size_t cap);
    std::unique_ptr<Impl> impl_;
    ReadError error_ = ReadError::None;
    std::string detail_;
};

}  // namespace tarvok::zip
