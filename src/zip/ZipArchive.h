#pragma once

// The ZIP container of a ".tvk" file, behind a small adapter so that nothing else in Tarvok
// knows which library writes or reads it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "os/FileIdentity.h"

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
    Corrupt,       // a damaged or inconsistent archive (fault says how)
    Unsupported,   // a sound archive using what Tarvok does not read (fault says what)
};

// The particular fault behind ReadError::Corrupt and ReadError::Unsupported; ArchiveProblems.cpp
// words them.
enum class ReadFault {
    None,
    Inconsistent,         // records that contradict each other or point outside the file
    CrcMismatch,          // the data does not match its CRC
    DuplicateEntry,       // the entry's name appears twice
    BadCompressedData,    // the deflate stream is broken
    EndsEarly,            // the archive ends inside a record or the entry's data
    ShorterThanDeclared,  // the entry's data ends before its declared size
    LongerThanDeclared,   // the entry's data goes on past its declared size
    CompressionMethod,    // a method other than stored or deflated (its number in method)
    Encrypted,            // ZIP encryption
    MultiDisk,            // an archive split over several files
};

// Why an archive cannot be read, as data: no caller needs to parse a description.
struct ReadProblem {
    ReadError error = ReadError::None;
    ReadFault fault = ReadFault::None;
    int sysErrno = 0;          // with CannotOpen, when the system gave one
    std::uint16_t method = 0;  // with ReadFault::CompressionMethod
};

// The ZIP method numbers of the only two methods an entry is read with.
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// Streams one entry of an archive. The CRC is checked when the end of the entry is read: a
// mismatch turns the last read into an error rather than a clean end.
class EntryReader {
public:
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    struct OpenResult : ReadProblem {
        std::unique_ptr<EntryReader> reader;  // null on failure, with the problem set
    };
    static OpenResult open(const std::string& archivePath, std::string_view entryName);
    // The same for the archive open for reading at fd, which the result now owns (closed with
    // the reader, or before returning when there is none).
    static OpenResult openDescriptor(int fd, std::string_view entryName);

    // The archive file as it was opened: everything is read through that one descriptor.
    const FileIdentity& identity() const;
    std::uint64_t size() const;            // uncompressed size declared by the archive
    std::uint64_t compressedSize() const;  // as stored in the archive
    Method method() const;                 // how the entry is stored

    // Reads up to cap bytes; returns the count (0 at a clean end of the entry) or -1 on a
    // failure, after which problem() tells what went wrong. Never delivers more than size().
    std::int64_t read(std::uint8_t* buf, std::size_t cap);
    const ReadProblem& problem() const { return problem_; }
    ReadError error() const { return problem_.error; }

private:
    struct Impl;
    explicit EntryReader(std::unique_ptr<Impl> impl);
    std::int64_t readStored(std::uint8_t* buf, std::size_t cap);
    std::int64_t readThroughLibzip(std::uint8_t* buf, std::size_t cap);
    std::int64_t fail(ReadProblem problem);
    std::unique_ptr<Impl> impl_;
    ReadProblem problem_;
};

}  // namespace tarvok::zip
