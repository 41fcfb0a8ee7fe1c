/*
 * Implements writing and opening Tarvok 2 files on top of the header codec, the key cache and the
 * sealed-stream reader and writer. To write, it fills a header from the write parameters and the
 * key cache, derives the master key, draws a fresh nonce for the per-file keys, and puts the
 * header's MAC into its encoded bytes. It then hands the header, the stream start (name and
 * modification time) and the source to WriteSealedStream. To open, it checks the header and
 * layout, the costly-key check and the keyfile count before any derivation, then verifies the
 * header MAC and passes the descriptor to OpenSealedStream.
 */
#include "formats/tvk2/Tvk2Format.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/ProblemTexts.h"
#include "formats/tvk2/PlainStream.h"
#include "formats/tvk2/StreamReader.h"
#include "formats/tvk2/StreamWriter.h"
#include "formats/tvk2/Tvk2Keyfiles.h"
#include "formats/tvk2/Tvk2Names.h"
#include "os/FileIo.h"

namespace tarvok {

using namespace tvk2;

namespace {

constexpr const char* kNoMemory = "cannot be opened: not enough memory for the key derivation";

// Only the detail text is set; status and errno keep WriteOutcome's defaults.
WriteOutcome Failed(std::string detail) {
    WriteOutcome out;
    out.detail = std::move(detail);
    return out;
}

WriteOutcome StoppedBySource() {
    WriteOutcome out;
    out.status = WriteStatus::StoppedBySource;
    return out;
}

// Only the problem is set; the verdict keeps OpenedPayload's default.
OpenedPayload BrokenFile(std::string problem) {
    OpenedPayload out;
    out.problem = std::move(problem);
    return out;
}

// Reads and checks the header and the payload's layout, as far as can be done without the key;
// the problem, or empty.
std::string ReadHeaderAndLayout(int fd, const FileIdentity& identity, HeaderBytes* bytes,
                                Header* header) {
    if (std::string problem = ReadHeader(fd, bytes, header); !problem.empty()) {
        return problem;
    }
    // The layout comes from the file's size as the descriptor reports it, not from bytes read, so
    // a bad payload size is reported before any key is derived.
    const PayloadLayout layout = LayoutOf(identity.size, header->chunkExponent);
    // No chunks means the file is no larger than its header.
    if (layout.chunks == 0) {
        return CorruptFile("it holds no payload");
    }
    if (!layout.valid()) {
        return CorruptFile("its last chunk holds no plaintext");
    }
    return {};
}

}  // namespace

NameProblem Tvk2Format::storedNameOf(std::string_view sourcePath, std::string* stored) const {
    return tvk2::StoredNameOf(sourcePath, stored);
}

std::string Tvk2Format::nameProblemText(NameProblem problem) const {
    // TooLong gets a text naming the byte limit; every other problem gets the shared text.
    return problem == NameProblem::TooLong
               ? "File name length must be at most " + std::to_string(tvk2::kMaxNameBytes) +
                     " bytes (UTF-8) in the Tarvok 2 format. Please, rename your file"
               : kNameNotStorableText;
}

bool Tvk2Format::canStoreName(std::string_view utf8) const {
    return tvk2::IsSafeName(utf8);
}

WriteOutcome Tvk2Format::write(int fd, std::string_view storedName, PlainSource& plain) {
    Header header;
    header.chunkExponent = written_.chunkExponent;
    header.cost = written_.cost;
    // The salt comes from the key cache, not fresh per file; the per-file keys differ through the
    // random nonce drawn below.
    header.salt = keys_.runSalt();
    header.keyfiles = static_cast<std::uint8_t>(keys_.keyfileCount());
    const Key* master = keys_.masterFor(header.salt, header.cost, header.keyfiles > 0);
    // Nothing has been written to fd yet when this fails.
    if (master == nullptr) {
        return Failed("not enough memory for the key derivation");
    }
    // The derivation takes seconds: an abort pressed meanwhile ends the file before any write.
    if (plain.abortRequested()) {
        return StoppedBySource();
    }
    RandomBytes(header.nonce.data(), header.nonce.size());
    const FileKeys keys = DeriveFileKeys(*master, header.nonce);
    // The MAC is computed over the encoded bytes and then copied into those same bytes at kMacAt,
    // so the header written carries its own authentication.
    HeaderBytes bytes = EncodeHeader(header);
    const auto mac = HeaderMac(keys.mac, bytes);
    std::copy(mac.begin(), mac.end(), bytes.begin() + kMacAt);
    // The chunk size follows the header's exponent, which is the size LayoutOf uses when the file
    // is opened.
    return WriteSealedStream(fd, bytes, keys.payload, header.chunkBytes(),
                             EncodeStreamStart(storedName, plain.modifiedNs()), plain);
}

OpenedPayload Tvk2Format::open(const std::string& path, const ConsumedBytes& consumed) {
    int err = 0;
    const int fd = OpenForReading(path, &err);
    if (fd < 0) {
        // No descriptor was opened, so there is nothing to close.
        return BrokenFile(CannotBeRead(err));
    }
    return openDescriptor(fd, consumed);
}

OpenedPayload Tvk2Format::openDescriptor(int fd, const ConsumedBytes& consumed) {
    // Without an identity there is no file size for the layout, so the file counts as unreadable.
    const auto identity = FileIdentity::of(fd);
    HeaderBytes bytes{};
    Header header;
    const std::string problem = identity ? ReadHeaderAndLayout(fd, *identity, &bytes, &header)
                                         : std::string("cannot be read");
    if (!problem.empty()) {
        CloseFile(fd);
        return BrokenFile(problem);
    }
    // Only when the key costs more than Tarvok writes, a check is set and it declines; the verdict
    // then carries the cost texts and no problem.
    if (const auto costly = CostlyKeyOf(header.cost);
        costly && costlyKeyCheck_ && !costlyKeyCheck_(*costly)) {
        CloseFile(fd);
        OpenedPayload out;
        out.verdict = OpenVerdict::KeyNotDerived;
        out.costly = *costly;
        return out;
    }
    // Without the keyfiles it needs, no password opens the file: it says what is missing
    // rather than costing the user the wait of a wrong password.
    if (header.keyfiles > 0 && header.keyfiles != keys_.keyfileCount()) {
        CloseFile(fd);
        return BrokenFile(KeyfilesNeeded(header.keyfiles, keys_.keyfileCount()));
    }
    // The keyfile flag follows the header, not the run's keyfile count.
    const Key* master = keys_.masterFor(header.salt, header.cost, header.keyfiles > 0);
    if (master == nullptr) {
        CloseFile(fd);
        return BrokenFile(kNoMemory);
    }
    const FileKeys keys = DeriveFileKeys(*master, header.nonce);
    OpenedPayload out;
    if (!MacMatches(keys.mac, bytes)) {
        // A changed header cannot be told from a wrong password without the key, nor a wrong
        // keyfile from a wrong password.
        CloseFile(fd);
        out.verdict = OpenVerdict::WrongPassword;
        if (header.keyfiles > 0) {
            out.problem = kWrongPasswordOrKeyfile;
        }
        return out;
    }
    consumed(kHeaderBytes);
    std::string bad;
    // From here the descriptor is the stream's: on failure OpenSealedStream closes it, so it is
    // not closed here.
    auto reader = OpenSealedStream(fd, *identity, header, keys, consumed, &bad);
    if (!reader) {
        return BrokenFile(std::move(bad));
    }
    out.verdict = OpenVerdict::Ready;
    out.reader = std::move(reader);
    return out;
}

}  // namespace tarvok
