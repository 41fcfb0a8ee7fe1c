/*
 * Turns a ZIP reader's failure into the words that follow an archive's path in a message.
 * ArchiveProblem sorts by error kind first: refusals go to UnsupportedArchive, while corrupt or
 * unclassified ones go to CorruptArchive by their fault. The open and read variants only fetch the
 * problem, from an open result or from a reader. The remaining functions give fixed texts and
 * compression method names.
 */
#include "formats/tvk1/ArchiveProblems.h"

#include "common/ProblemTexts.h"

namespace tarvok::tvk1 {

namespace {

std::string CorruptArchive(zip::ReadFault fault) {
    switch (fault) {
        case zip::ReadFault::CrcMismatch:
            return "is a corrupt archive (CRC mismatch)";
        case zip::ReadFault::DuplicateEntry:
            return "is a corrupt archive (an entry name appears twice)";
        case zip::ReadFault::BadCompressedData:
            return "is a corrupt archive (invalid compressed data)";
        case zip::ReadFault::EndsEarly:
            return "is a corrupt archive (it ends too early)";
        case zip::ReadFault::ShorterThanDeclared:
            return "is a corrupt archive (the entry is shorter than its declared size)";
        case zip::ReadFault::LongerThanDeclared:
            return "is a corrupt archive (the entry is longer than its declared size)";
        // Any fault not listed here, including a problem with no specific fault, reads as
        // inconsistent structure.
        default:
            return "is a corrupt archive (inconsistent structure)";
    }
}

std::string UnsupportedArchive(const zip::ReadProblem& p) {
    switch (p.fault) {
        case zip::ReadFault::Encrypted:
            return "holds an encrypted entry, which is not supported";
        case zip::ReadFault::MultiDisk:
            return "spans several disks, which is not supported";
        // Faults other than Encrypted and MultiDisk fall through to the compression method texts
        // below.
        default:
            break;
    }
    // libzip's own refusal does not say which method it met.
    return p.method == 0
               ? "uses an unsupported compression method"
               : "uses an unsupported compression method (" + CompressionMethodName(p.method) + ")";
}

}  // namespace

std::string ArchiveProblem(const zip::ReadProblem& p) {
    switch (p.error) {
        case zip::ReadError::CannotOpen:
            // An errno of zero gives no system cause, so the generic words stand in.
            return p.sysErrno != 0 ? CannotBeRead(p.sysErrno) : std::string("cannot be read");
        case zip::ReadError::NotZip:
            return "is not a ZIP archive";
        case zip::ReadError::MissingEntry:
            return "does not hold an encrypted file (no entry " + std::string(zip::kEntryName) +
                   ")";
        case zip::ReadError::Unsupported:
            return UnsupportedArchive(p);
        case zip::ReadError::Corrupt:
        // A problem whose error is None is still worded by its fault, through CorruptArchive.
        case zip::ReadError::None:
            break;
    }
    return CorruptArchive(p.fault);
}

std::string ArchiveOpenProblem(const zip::EntryReader::OpenResult& r) {
    return ArchiveProblem(r);
}

std::string ArchiveReadProblem(const zip::EntryReader& reader) {
    return ArchiveProblem(reader.problem());
}

std::string CompressionMethodName(std::uint16_t method) {
    switch (method) {
        case 0:
            return "stored";
        case 8:
            return "deflated";
        case 12:
            return "bzip2";
        case 14:
            return "lzma";
        case 20:  // zstd's number before it moved to 93
        case 93:
            return "zstd";
        case 95:
            return "xz";
        default:
            // Methods without a name are given by number, for example 99 gives "method 99".
            return "method " + std::to_string(method);
    }
}

std::string MalformedHeaderProblem() {
    return "has a short or malformed header";
}

std::string UnsafeNameProblem() {
    return "holds an unsafe stored name";
}

}  // namespace tarvok::tvk1
