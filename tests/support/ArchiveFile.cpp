#include "support/ArchiveFile.h"

#include <cstring>
#include <functional>

#include <algorithm>

#include <gtest/gtest.h>

#include "formats/tvk1/FileHeader.h"
#include "formats/tvk1/KeyStream.h"
#include "os/SafeOutput.h"

namespace tarvok::zip {

using namespace tvk1;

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

namespace tarvok::test {

using namespace tvk1;

void WriteStoredArchive(const std::string& path, const std::vector<std::uint8_t>& entry,
                        std::string_view name) {
    std::size_t at = 0;
    const auto r = zip::WriteSingleEntryArchive(
        path, name, entry.size(), zip::Method::Store, [&](std::uint8_t* buf, std::size_t cap) {
            const std::size_t n = std::min(cap, entry.size() - at);
            if (n > 0) {  // an empty vector's data() may be null
                std::memcpy(buf, entry.data() + at, n);
            }
            at += n;
            return static_cast<std::int64_t>(n);
        });
    EXPECT_TRUE(r.ok) << r.error;
}

std::vector<std::uint8_t> Tvk1Entry(const KeyMaterial& keys, const std::string& storedName,
                                    std::vector<std::uint8_t> payload,
                                    WallClock::time_point stamp) {
    auto bytes = EncodeHeader(MakeHeader(keys, storedName, stamp));
    KeyStream(keys).encipher(payload.data(), payload.size());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

}  // namespace tarvok::test
