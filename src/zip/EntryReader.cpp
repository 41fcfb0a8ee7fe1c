#include "zip/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/ChunkSize.h"
#include "os/FileIo.h"
#include "zip/Crc32.h"
#include "zip/ZipStructureReader.h"

namespace tarvok::zip {

namespace {

// Opening through a source (rather than zip_open) keeps the system's errno. libzip reads the
// file already open at fd, through a descriptor of its own, never the path again.
zip_t* OpenArchive(int fd, int flags, zip_error_t* error) {
    int err = 0;
    std::FILE* file = DuplicateAsStream(fd, &err);
    if (file == nullptr) {
        zip_error_set(error, ZIP_ER_OPEN, err);
        return nullptr;
    }
    zip_source_t* src = zip_source_filep_create(file, 0, -1, error);
    if (src == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    zip_t* za = zip_open_from_source(src, flags, error);
    if (za == nullptr) {
        zip_source_free(src);
    }
    return za;
}

ReadProblem Corrupt(ReadFault fault) {
    return {ReadError::Corrupt, fault};
}

ReadProblem CannotRead(int sysErrno) {
    return {ReadError::CannotOpen, ReadFault::None, sysErrno};
}

ReadProblem UnsupportedMethod(std::uint16_t method) {
    return {ReadError::Unsupported, ReadFault::CompressionMethod, 0, method};
}

ReadProblem ClassifyReadError(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    const int sys = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    switch (code) {
        case ZIP_ER_NOZIP:
            return {ReadError::NotZip};
        case ZIP_ER_NOENT:
            return CannotRead(sys != 0 ? sys : ENOENT);
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_MEMORY:
            return CannotRead(sys);
        case ZIP_ER_CRC:
            return Corrupt(ReadFault::CrcMismatch);
        case ZIP_ER_COMPNOTSUPP:
            return {ReadError::Unsupported, ReadFault::CompressionMethod};
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return {ReadError::Unsupported, ReadFault::Encrypted};
        case ZIP_ER_EXISTS:
            return Corrupt(ReadFault::DuplicateEntry);
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return Corrupt(ReadFault::BadCompressedData);
        case ZIP_ER_MULTIDISK:
            return {ReadError::Unsupported, ReadFault::MultiDisk};
        case ZIP_ER_EOF:
            return Corrupt(ReadFault::EndsEarly);
        default:
            return Corrupt(ReadFault::Inconsistent);
    }
}

// Opens the archive at fd through libzip (which reads it through a descriptor of its own);
// the problem when it cannot.
std::optional<ReadProblem> OpenThroughLibzip(int fd, zip_t** archive) {
    zip_error_t error;
    zip_error_init(&error);
    *archive = OpenArchive(fd, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (*archive == nullptr && zip_error_code_zip(&error) == ZIP_ER_INCONS) {
        // Info-ZIP writing to a pipe sets the data descriptor flag yet still puts the real
        // uncompressed size into the local header, which libzip's consistency check rejects.
        // Such archives are sound, and the entry's data is still checked against the central
        // directory's CRC and size while it is read, so a damaged one fails there.
        zip_error_fini(&error);
        zip_error_init(&error);
        *archive = OpenArchive(fd, ZIP_RDONLY, &error);
    }
    std::optional<ReadProblem> problem;
    if (*archive == nullptr) {
        problem = ClassifyReadError(&error);
    }
    zip_error_fini(&error);
    return problem;
}

// The index of the one entry named entryName. Searched by hand on the raw stored names:
// zip_name_locate would silently take the first of two equal names, which the lenient open
// lets through.
std::optional<ReadProblem> FindOnlyEntry(zip_t* archive, std::string_view entryName,
                                         zip_uint64_t* index) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_int64_t found = -1;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name != nullptr && std::string_view(name) == entryName) {
            if (found >= 0) {
                return Corrupt(ReadFault::DuplicateEntry);
            }
            found = i;
        }
    }
    if (found < 0) {
        return ReadProblem{ReadError::MissingEntry};
    }
    *index = static_cast<zip_uint64_t>(found);
    return std::nullopt;
}

struct EntryStat {
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint16_t method = 0;
};

// The entry's sizes and method, as libzip reads them, refused unless Tarvok could have written
// them.
std::optional<ReadProblem> StatEntry(zip_t* archive, zip_uint64_t index, EntryStat* stat) {
    zip_stat_t zst;
    zip_stat_init(&zst);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &zst) != 0 ||
        (zst.valid & kNeeded) != kNeeded) {
        return Corrupt(ReadFault::Inconsistent);
    }
    // Only the two methods Tarvok writes: any other (bzip2, xz, zstd...) would let a file of
    // a kilobyte inflate into gigabytes through a decoder no ".tvk" file needs.
    const auto method = static_cast<std::uint16_t>(zst.comp_method);
    if (method != kMethodStored && method != kMethodDeflated) {
        return UnsupportedMethod(method);
    }
    if ((zst.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && zst.encryption_method != ZIP_EM_NONE) {
        return ReadProblem{ReadError::Unsupported, ReadFault::Encrypted};
    }
    // A stored entry is its own data: sizes that differ can only come from damage.
    if (method == kMethodStored && zst.size != zst.comp_size) {
        return Corrupt(ReadFault::Inconsistent);
    }
    stat->size = zst.size;
    stat->compressedSize = zst.comp_size;
    stat->method = method;
    return std::nullopt;
}

}  // namespace

struct EntryReader::Impl {
    // A stored entry found by FindEntry is read straight from fd; anything else goes
    // through libzip.
    int fd = -1;
    FileIdentity identity;
    EntryLocation entry;
    std::uint32_t crc = 0;

    zip_t* archive = nullptr;
    zip_file_t* file = nullptr;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    Method method = Method::Store;
    std::uint64_t delivered = 0;
    bool finished = false;
    bool failed = false;

    ~Impl() {
        if (fd >= 0) {
            CloseFile(fd);
        }
        if (file != nullptr) {
            zip_fclose(file);
        }
        if (archive != nullptr) {
            zip_discard(archive);
        }
    }
};

EntryReader::EntryReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EntryReader::~EntryReader() = default;

const FileIdentity& EntryReader::identity() const {
    return impl_->identity;
}

std::uint64_t EntryReader::size() const {
    return impl_->size;
}

std::uint64_t EntryReader::compressedSize() const {
    return impl_->compressedSize;
}

Method EntryReader::method() const {
    return impl_->method;
}

EntryReader::OpenResult EntryReader::open(const std::string& archivePath,
                                          std::string_view entryName) {
    OpenResult out;
    auto fail = [&out](ReadProblem problem) {
        static_cast<ReadProblem&>(out) = problem;
        return std::move(out);
    };

    // libzip reports a missing file without its errno and a folder as an unsupported
    // operation, so both are told apart here: by the descriptor's own type, or (a folder that
    // cannot be opened) by the path once opening failed.
    int err = 0;
    const int fd = OpenForReading(archivePath, &err);
    if (fd < 0) {
        const std::optional<bool> folder = IsFolder(archivePath, &err);
        return fail(CannotRead(folder && *folder ? EISDIR : err));
    }
    return openDescriptor(fd, entryName);
}

EntryReader::OpenResult EntryReader::openDescriptor(int fd, std::string_view entryName) {
    OpenResult out;
    auto fail = [&out](ReadProblem problem) {
        static_cast<ReadProblem&>(out) = problem;
        return std::move(out);
    };
    auto impl = std::make_unique<Impl>();
    int statError = 0;
    const auto identity = FileIdentity::of(fd, &statError);
    if (!identity || identity->folder()) {
        const int sys = identity ? EISDIR : statError;
        CloseFile(fd);
        return fail(CannotRead(sys));
    }
    impl->fd = fd;
    impl->identity = *identity;
    int sys = 0;
    switch (FindEntry(fd, *identity, entryName, &impl->entry, &sys)) {
        case FindOutcome::Found:
            if (impl->entry.method == kMethodStored) {
                impl->size = impl->entry.size;
                impl->compressedSize = impl->entry.size;
                // One read takes a small entry whole: no read-ahead to ask for.
                if (impl->entry.size > kChunkBytes) {
                    AdviseSequential(fd);
                }
                out.reader.reset(new EntryReader(std::move(impl)));
                return out;
            }
            // Its headers agree; whether and how it is inflated is decided below.
            break;
        case FindOutcome::ReadFail:
            return fail(CannotRead(sys));
        case FindOutcome::Corrupt:
            return fail(Corrupt(ReadFault::Inconsistent));
        case FindOutcome::Other:
            break;
    }
    // From here on libzip reads through its own descriptor.
    const std::optional<ReadProblem> unopened = OpenThroughLibzip(fd, &impl->archive);
    CloseFile(fd);
    impl->fd = -1;
    if (unopened) {
        return fail(*unopened);
    }
    zip_uint64_t index = 0;
    if (const auto missing = FindOnlyEntry(impl->archive, entryName, &index)) {
        return fail(*missing);
    }
    EntryStat stat;
    if (const auto unreadable = StatEntry(impl->archive, index, &stat)) {
        return fail(*unreadable);
    }
    impl->size = stat.size;
    impl->compressedSize = stat.compressedSize;
    impl->method = stat.method == kMethodStored ? Method::Store : Method::Deflate;

    impl->file = zip_fopen_index(impl->archive, index, 0);
    if (impl->file == nullptr) {
        return fail(ClassifyReadError(zip_get_error(impl->archive)));
    }
    out.reader.reset(new EntryReader(std::move(impl)));
    return out;
}

std::int64_t EntryReader::fail(ReadProblem problem) {
    impl_->failed = true;
    problem_ = problem;
    return -1;
}

std::int64_t EntryReader::read(std::uint8_t* buf, std::size_t cap) {
    Impl& d = *impl_;
    if (d.failed) {
        return -1;
    }
    if (d.finished || cap == 0) {
        return 0;
    }
    return d.fd >= 0 ? readStored(buf, cap) : readThroughLibzip(buf, cap);
}

std::int64_t EntryReader::readThroughLibzip(std::uint8_t* buf, std::size_t cap) {
    Impl& d = *impl_;
    const std::uint64_t left = d.size - d.delivered;
    if (left == 0) {
        // One byte more must not exist: the end of the data also settles its CRC.
        std::uint8_t beyond = 0;
        const zip_int64_t n = zip_fread(d.file, &beyond, 1);
        if (n < 0) {
            return fail(ClassifyReadError(zip_file_get_error(d.file)));
        }
        if (n > 0) {
            return fail(Corrupt(ReadFault::LongerThanDeclared));
        }
        d.finished = true;
        return 0;
    }
    // Never asked for more than declared, so a deflate bomb cannot get past its own size.
    const zip_int64_t n = zip_fread(d.file, buf, std::min<std::uint64_t>(cap, left));
    if (n < 0) {
        return fail(ClassifyReadError(zip_file_get_error(d.file)));
    }
    if (n == 0) {
        return fail(Corrupt(ReadFault::ShorterThanDeclared));
    }
    d.delivered += static_cast<std::uint64_t>(n);
    return n;
}

std::int64_t EntryReader::readStored(std::uint8_t* buf, std::size_t cap) {
    Impl& d = *impl_;
    const std::uint64_t left = d.size - d.delivered;
    if (left == 0) {
        if (d.crc != d.entry.crc) {
            return fail(Corrupt(ReadFault::CrcMismatch));
        }
        d.finished = true;
        return 0;
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(cap, left));
    if (!d.entry.storedData.empty()) {
        std::memcpy(buf, d.entry.storedData.data() + d.delivered, want);
        d.crc = Crc32(d.crc, buf, want);
        d.delivered += want;
        return static_cast<std::int64_t>(want);
    }
    int err = 0;
    const std::int64_t n = ReadAt(d.fd, buf, want, d.entry.dataOffset + d.delivered, &err);
    if (n < 0) {
        return fail(CannotRead(err));
    }
    if (n == 0) {
        // The archive shrank since it was opened.
        return fail(Corrupt(ReadFault::EndsEarly));
    }
    d.crc = Crc32(d.crc, buf, static_cast<std::size_t>(n));
    d.delivered += static_cast<std::uint64_t>(n);
    return n;
}

}  // namespace tarvok::zip
