#pragma once

// The seam between the per-file operations and an encrypted file format. `Crypta` and
// `DeCrypta` know how a file travels (names, outputs, progress, abort, deletion); a format knows
// what the bytes of an encrypted file are. Each format is an implementation of these classes,
// never a branch in the per-file operations.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/FileIdentity.h"

namespace tarvok {

// The plaintext a format encrypts: the per-file operation's source, which counts progress,
// pumps the front end's events and watches the abort flag between chunks.
class PlainSource {
public:
    virtual ~PlainSource() = default;
    // The number of bytes the file holds; Read delivers exactly that many.
    virtual std::uint64_t size() const = 0;
    // Up to n bytes into buf: their count, 0 at the end, or -1 when the format must stop
    // writing (an abort, or a source that failed or changed: the source keeps the reason).
    virtual std::int64_t read(std::uint8_t* buf, std::size_t n) = 0;
    // The source's modification time, nanoseconds since 1970 UTC (negative before).
    virtual std::int64_t modifiedNs() const = 0;
    // Asked once size() bytes were read: whether the source ends there (a file that grew is not
    // taken whole; a payload passes its last check). False when the format must stop, as after a
    // read of -1. By default, a read past the end that finds nothing.
    virtual bool endsHere() {
        std::uint8_t nothing = 0;
        return read(&nothing, 1) == 0;
    }
    // Whether the run was aborted while the format prepared (a key derivation takes seconds):
    // the format then writes nothing and stops as if read() had returned -1.
    virtual bool abortRequested() { return false; }
};

// Why a source's name cannot be stored in a format's header.
enum class NameProblem { None, TooLong, NotStorable };

// The refusal of a name that is not too long but holds what a format cannot store.
inline constexpr const char* kNameNotStorableText =
    "File name contains characters that cannot be stored. Please, rename your file";

// A file whose key needs keyfiles as well as the password cannot tell which of them is wrong.
inline constexpr const char* kWrongPasswordOrKeyfile = "Wrong Password or wrong keyfiles";

// The words that follow the path of a file that is in no format.
inline constexpr const char* kNotTarvokFile = "is not a Tarvok file";

enum class WriteStatus {
    Written,
    StoppedBySource,  // the source returned -1
    Failed,           // the output could not be written (sysErrno, detail)
};

struct WriteOutcome {
    WriteStatus status = WriteStatus::Failed;
    int sysErrno = 0;    // the system's error code of a failed write, when known
    std::string detail;  // a plain description when no error code tells it
};

// Where a reader that writes its plaintext itself puts it: n bytes, after those before, or false
// with the system's error code in *err.
using PlainSink = std::function<bool(const std::uint8_t* data, std::size_t n, int* err)>;

// What PayloadReader::written() returns when the sink failed.
inline constexpr std::int64_t kSinkFailed = -2;

// One encrypted file opened for reading. The stored name is known and safe; the plaintext
// is released chunk by chunk, each chunk only once it is known to be good so far.
class PayloadReader {
public:
    virtual ~PayloadReader() = default;
    // The name the plaintext was stored under (UTF-8).
    virtual std::string storedNameUtf8() const = 0;
    // The plaintext's size as the file declares it (checked while reading).
    virtual std::uint64_t declaredPlainSize() const = 0;
    // The encrypted file as it was opened: everything is read through that one descriptor.
    virtual const FileIdentity& identity() const = 0;
    // Up to cap bytes of plaintext: their count, 0 at the good end, or -1 when the file turns
    // out to be broken (problem() then says how, in the words that follow its path).
    virtual std::int64_t read(std::uint8_t* buf, std::size_t cap) = 0;
    virtual std::string problem() const = 0;

    // Whether the reader writes the plaintext itself, through sink, on threads of its own, each
    // chunk from the thread that opened it (whose cache holds it) and in order: then written()
    // takes the place of read(), and stopWriting() comes before the sink goes. False when it
    // does not (a small file, a format that reads on the calling thread): read() serves.
    virtual bool writeThrough(PlainSink /*sink*/) { return false; }
    // After writeThrough: waits until the next piece is written, and returns its count, 0 at
    // the good end, -1 when the file turns out broken (problem() says how), or kSinkFailed with
    // the sink's error code in *err. Nothing after a broken chunk or a failed write is written.
    virtual std::int64_t written(int* err) {
        *err = 0;
        return -1;
    }
    // Returns once the sink is no longer called: a write in progress ends first, what waits is
    // dropped.
    virtual void stopWriting() {}

    // The modification time the file stores for its plaintext, when the format keeps one.
    virtual std::optional<std::int64_t> storedModifiedNs() const { return std::nullopt; }
};

enum class OpenVerdict {
    Ready,          // the password fits: read the plaintext
    WrongPassword,  // the password does not open the file (or its header changed); nothing to read
    Broken,         // not a file of this format, or a damaged one (problem says how)
    KeyNotDerived,  // its key costs more than Tarvok's own and the run did not derive it
};

// A key derivation a file asks for beyond what Tarvok writes, in words: what its header asks
// for ("2048 MiB and 16 passes") and what Tarvok writes ("256 MiB, 3 passes"). Such a key may
// take minutes and gigabytes, so a run derives it only when told to.
struct CostlyKey {
    std::string asked;
    std::string written;
};

// Asked, before a costly key is derived, whether it is; a format given none derives every key.
using CostlyKeyCheck = std::function<bool(const CostlyKey& costly)>;

// What opening a file found. Every format keeps one contract: a reader with Ready and never
// otherwise; with WrongPassword, the stored name when the format keeps it readable without the
// key (so that the output it would have had is settled as for the right password), else nothing.
struct OpenedPayload {
    OpenVerdict verdict = OpenVerdict::Broken;
    std::unique_ptr<PayloadReader> reader;      // with Ready
    std::optional<std::string> nameWithoutKey;  // with WrongPassword, when the format can tell
    // With Broken: the words that follow the file's path in the log. With WrongPassword: the
    // words that take the place of the wrong-password line, when the format says more.
    std::string problem;
    CostlyKey costly;  // with KeyNotDerived: what the key would have cost

    // The name the plaintext was stored under (UTF-8), when the file tells it.
    std::optional<std::string> storedName() const {
        return reader ? std::optional<std::string>(reader->storedNameUtf8()) : nameWithoutKey;
    }
};

// Called with the number of bytes of the encrypted file consumed, as reading goes on.
using ConsumedBytes = std::function<void(std::uint64_t)>;

class FileFormat {
public:
    virtual ~FileFormat() = default;

    // The name a source is stored under, by the format's own rules (its bytes as the header holds
    // them in *stored).
    virtual NameProblem storedNameOf(std::string_view sourcePath, std::string* stored) const = 0;
    // The words that refuse a source for a problem of storedNameOf, by the format's own limits.
    virtual std::string nameProblemText(NameProblem problem) const = 0;
    // Whether a name read from another encrypted file (UTF-8) can be stored as it stands, so
    // that a file rewritten in this format keeps its name.
    virtual bool canStoreName(std::string_view utf8) const = 0;

    // Writes the whole encrypted file through fd (an empty output open for writing), holding
    // storedName (already checked by the format's own name rules) and the source's plaintext.
    virtual WriteOutcome write(int fd, std::string_view storedName, PlainSource& plain) = 0;

    // Opens an encrypted file for reading. Nothing is written by opening.
    virtual OpenedPayload open(const std::string& path, const ConsumedBytes& consumed) = 0;
    // The same for a file already open for reading at fd, which the result now owns (closed
    // with the reader, or before returning when there is none): the file whose first bytes
    // chose the format is read through the same descriptor.
    virtual OpenedPayload openDescriptor(int fd, const ConsumedBytes& consumed) = 0;
};

}  // namespace tarvok
