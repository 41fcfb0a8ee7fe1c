#pragma once

// Everything a run needs from the encrypted file formats, behind one object: the keys of every
// format, the choice of format for writing, and opening a file for reading in whichever format
// it is. The per-file operations see only FileFormat; no code above this folder knows how many
// formats there are or what their keys look like.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/FileFormat.h"
#include "formats/FormatChoice.h"
#include "formats/PasswordRules.h"
#include "formats/RunPassword.h"
#include "formats/RunKind.h"
#include "os/LocalTime.h"

namespace tarvok {

namespace tvk1 {
struct KeyMaterial;
}  // namespace tvk1
namespace tvk2 {
class KeyCache;
struct WriteParameters;
}  // namespace tvk2

// An encrypted file opened in the format its first bytes name, read through the one descriptor
// they were read from. The format stays with the payload, which may refer to it.
struct FileOpenedForReading {
    std::unique_ptr<FileFormat> format;
    OpenedPayload payload;
    ArchiveFormat written = ArchiveFormat::Tvk1;  // the format the file was written in
};

class Formats {
public:
    // How a costly key derivation runs: it calls derive (on any thread) and returns once it has.
    using DerivationRunner = std::function<void(const std::function<void()>& derive)>;

    Formats();
    ~Formats();
    Formats(const Formats&) = delete;
    Formats& operator=(const Formats&) = delete;

    void setDerivationRunner(DerivationRunner runner);

    // A run begins: the password is checked by the run's rule (once: a front end that checked it
    // already has the answer kept in it) and, when it passes, set up for every format the run
    // may read or write. A run that writes Tarvok 2 files draws their fresh salt here, so that
    // it derives one key for all of them.
    PasswordProblem beginRun(RunPassword& password, RunKind kind, ArchiveFormat chosen);
    // The run's keyfiles (paths as given; none is the common case), after beginRun: each one's
    // whole content is read and kept as a digest. The message that refuses the run, or empty: a
    // keyfile that cannot be read, or keyfiles for a format that takes none.
    std::string takeKeyfiles(const std::vector<std::string>& paths, RunKind kind,
                             ArchiveFormat chosen);
    // The same refusals as takeKeyfiles, found without reading the keyfiles' content: for a
    // front end that checks them before it asks for the password.
    static std::string checkKeyfiles(const std::vector<std::string>& paths, RunKind kind,
                                     ArchiveFormat chosen);
    // Writes a new keyfile of random bytes at path (never over an existing file); the words
    // that follow its path when it cannot, or empty.
    static std::string makeKeyfile(const std::string& path);
    // The run ends, however it ends: no trace of the password is left in any key.
    void endRun();

    // The format new files are written in; stamp: the moment a 1.0 header's date is taken from.
    std::unique_ptr<FileFormat> forWriting(ArchiveFormat format, Compression compression,
                                           WallClock::time_point stamp);

    // Opens the encrypted file open for reading at fd (which the result now owns) in the format
    // its first bytes name; a file of no format opens as one that says so. A key costlier than
    // Tarvok writes is derived only when costlyKeyCheck says so. Nothing is written by opening,
    // and nothing is opened by name, so the file read is the one the caller opened.
    FileOpenedForReading openDescriptor(int fd, const ConsumedBytes& consumed,
                                        const CostlyKeyCheck& costlyKeyCheck);

    // The format the file open for reading at fd is read in, by its first bytes (read at its
    // start; the descriptor stays open), without deriving any key: the 1.0 format for a file whose
    // first bytes cannot be read (its reader words why); nullopt for no Tarvok file.
    static std::optional<ArchiveFormat> writtenIn(int fd);

    // The least key derivation cost and the smallest chunks any reader accepts, for a program
    // that the fault tests run hundreds of times.
    void writeAtLeastCost();

    // The keys themselves, for the formats' own tests.
    tvk1::KeyMaterial& tvk1Keys();
    tvk2::KeyCache& tvk2Keys();
    const tvk2::KeyCache& tvk2Keys() const;
    tvk2::WriteParameters& tvk2Written();

private:
    // The reader of files written in format.
    std::unique_ptr<FileFormat> forReading(ArchiveFormat format,
                                           const CostlyKeyCheck& costlyKeyCheck);

    struct Keys;
    std::unique_ptr<Keys> keys_;
};

}  // namespace tarvok
