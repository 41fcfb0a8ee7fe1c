#include "fileops/ExistingArchive.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ChunkSize.h"
#include "common/ProblemTexts.h"
#include "common/Secret.h"
#include "fileops/PlainSourceFile.h"
#include "formats/FileKind.h"
#include "os/FileAttributes.h"

namespace tarvok {

namespace {

constexpr const char* kOnlyArchivesOverwritten =
    " and has been preserved: only an archive is overwritten";

using PlainBuffer = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// The format the file at path is in by its first bytes; nullopt for no Tarvok file, for one that
// cannot be opened, and for anything but a regular file (a FIFO is never waited on).
std::optional<ArchiveFormat> FormatByFirstBytes(const std::string& path, int* err) {
    SourceFile file;
    if (file.open(path, err) != SourceFile::OpenResult::Opened) {
        return std::nullopt;
    }
    return ArchiveFormatOf(KindOfOpenFile(file.descriptor()));
}

// The existing file opened as an archive in the run's format with the run's keys; no reader
// for anything else.
FileOpenedForReading OpenInRunFormat(Session& s, const FileInFolder& existing,
                                     FileIdentity* identity) {
    SourceFile file;
    int err = 0;
    if (file.open(existing, SourceFile::AtLink::Refuse, &err) != SourceFile::OpenResult::Opened ||
        ArchiveFormatOf(KindOfOpenFile(file.descriptor())) != s.options.format) {
        return {};
    }
    *identity = file.identity();
    // A key costlier than Tarvok's own is no key this run wrote with.
    return s.formats.openDescriptor(
        file.release(), [](std::uint64_t) {}, [](const CostlyKey&) { return false; });
}

// Fills buf with exactly n bytes of plaintext; false when the archive ends or breaks first.
bool ReadExactly(PayloadReader& reader, std::uint8_t* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const std::int64_t r = reader.read(buf + got, n - got);
        if (r <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// Whether the archive ends here, at its good end, with everything it holds checked.
bool EndsHere(PayloadReader& reader) {
    std::uint8_t extra = 0;
    return reader.read(&extra, 1) == 0;
}

// The source's bytes against the archive's plaintext, chunk by chunk, to both good ends.
CheckedArchive ComparePlaintexts(Session& s, SourceFile& source, PayloadReader& reader) {
    PlainSourceFile plain(s, source);
    PlainBuffer mine(kChunkBytes);
    PlainBuffer theirs(kChunkBytes);
    CheckedArchive out;
    for (;;) {
        const std::int64_t n = plain.read(mine.data(), mine.size());
        if (n < 0) {
            out.verdict = plain.aborted() ? ArchiveCheck::Aborted : ArchiveCheck::BadSource;
            out.problem = plain.readProblem();
            return out;
        }
        if (n == 0) {
            break;
        }
        const auto count = static_cast<std::size_t>(n);
        if (!ReadExactly(reader, theirs.data(), count) ||
            !std::equal(mine.begin(), mine.begin() + n, theirs.begin())) {
            return out;
        }
    }
    if (s.AbortRequested) {
        out.verdict = ArchiveCheck::Aborted;
    } else if (EndsHere(reader)) {
        out.verdict = ArchiveCheck::Holds;
    }
    return out;
}

}  // namespace

std::string WhyExistingOutputStays(const Session& s, const std::string& outputPath) {
    int err = 0;
    const std::optional<ArchiveFormat> format = FormatByFirstBytes(outputPath, &err);
    if (!s.options.OverwriteExisting) {
        return format == s.options.format ? std::string() : AlreadyExistsAndPreserved(outputPath);
    }
    if (format) {
        return {};
    }
    if (err != 0) {
        return AsSpelledOnDisk(outputPath) + " " + CannotBeRead(err) + kOnlyArchivesOverwritten;
    }
    return AsSpelledOnDisk(outputPath) + " is not an encrypted file" + kOnlyArchivesOverwritten;
}

CheckedArchive CheckExistingArchive(Session& s, SourceFile& source, const std::string& sourceName,
                                    const FileInFolder& existing) {
    FileIdentity identity;
    const FileOpenedForReading file = OpenInRunFormat(s, existing, &identity);
    const OpenedPayload& opened = file.payload;
    // Both formats store the source's own name, which reads back as it was.
    if (opened.verdict != OpenVerdict::Ready || opened.reader->storedNameUtf8() != sourceName ||
        opened.reader->declaredPlainSize() != source.size()) {
        return {};
    }
    CheckedArchive checked = ComparePlaintexts(s, source, *opened.reader);
    checked.identity = identity;
    return checked;
}

}  // namespace tarvok
