// libFuzzer target: the Tarvok 2 reader (header checks, key derivation, header MAC, chunks,
// stored name). Each input is written as a ".tvk" file in a fresh folder and decrypted with the
// password of the project's vectors, so that seeds from tests/data/vectors2 open and the fuzzer
// reaches the chunks and the name.
// Invariants: nothing is ever created outside that folder; any outcome but Decrypted leaves the
// folder as it was; Decrypted leaves exactly one "[Decrypted]" file and no temporary file; a
// header that is incomplete, of another kind or out of range derives no key at all (so no memory
// is reserved for it); no input derives more than one key.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzBox.h"
#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk2/Tvk2Keys.h"
#include "fileops/DecryptFile.h"
#include "fileops/Session.h"
#include "support/FakeFrontEnd.h"

namespace fs = std::filesystem;

namespace {

using fuzzbox::Check;

const fs::path& Root() {
    return fuzzbox::Root("tarvok-fuzz2");
}

constexpr const char* kVectorPassword = "vector password";

// The header as the format defines it, kept apart from the reader's own constants so that the
// invariant does not restate the code under test.
constexpr std::size_t kHeaderBytes = 100;
constexpr std::uint8_t kMagic[8] = {0x89, 0x54, 0x56, 0x4B, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kIterationsAt = 12;
constexpr std::size_t kMemoryAt = 16;
constexpr std::uint32_t kMaxIterations = 16;
constexpr std::uint32_t kMaxMemoryKiB = 2097152;
// The cost every in-range header is brought down to: the vectors' own, a few milliseconds.
constexpr std::uint32_t kCheapIterations = 1;
constexpr std::uint32_t kCheapMemoryKiB = 8192;

std::uint32_t GetU32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

void PutU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

bool IsTvk2(const std::vector<std::uint8_t>& file) {
    return file.size() >= sizeof kMagic && std::memcmp(file.data(), kMagic, sizeof kMagic) == 0;
}

// Whether a reader may derive a key for this file at all: a whole Tarvok 2 header whose
// version, ids and ranges hold.
bool MayDerive(const std::vector<std::uint8_t>& file) {
    if (!IsTvk2(file) || file.size() < kHeaderBytes) {
        return false;
    }
    const std::uint32_t iterations = GetU32(&file[kIterationsAt]);
    const std::uint32_t memory = GetU32(&file[kMemoryAt]);
    return file[8] == 2 && file[9] == 1 && file[10] == 1 && file[11] >= 16 && file[11] <= 24 &&
           iterations >= 1 && iterations <= kMaxIterations && memory >= 8192 &&
           memory <= kMaxMemoryKiB;
}

// A derivation at the written cost takes half a second and at the highest accepted one minutes
// and 2 GiB: in-range costs become the vectors' cost, out-of-range ones stay as they are, since
// they must be refused before deriving.
void MakeCheap(std::vector<std::uint8_t>* file) {
    if (file->size() < kHeaderBytes || !IsTvk2(*file)) {
        return;
    }
    std::uint8_t* iterations = &(*file)[kIterationsAt];
    std::uint8_t* memory = &(*file)[kMemoryAt];
    if (GetU32(iterations) >= 1 && GetU32(iterations) <= kMaxIterations) {
        PutU32(iterations, kCheapIterations);
    }
    if (GetU32(memory) >= kCheapMemoryKiB && GetU32(memory) <= kMaxMemoryKiB) {
        PutU32(memory, kCheapMemoryKiB);
    }
}

// One session for the whole fuzzing run, as for one long decryption run: its key cache keeps
// the master key of every (salt, cost) met, so inputs that change only the payload cost no
// derivation.
struct Run {
    tarvok::test::FakeFrontEnd ui;
    tarvok::Session session{ui};
    Run() {
        session.options.Password = kVectorPassword;
        session.formats.tvk1Keys().setPassword(kVectorPassword);
        session.formats.tvk2Keys().setPassword(kVectorPassword);
    }
    // What one file leaves behind in the front end is not needed by the next.
    void startFile() {
        ui.log.clear();
        ui.messages.clear();
        ui.events.clear();
        ui.itemsStarted.clear();
        session.writtenThisRun.clear();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Run run;
    std::vector<std::uint8_t> file(data, data + size);
    MakeCheap(&file);

    const std::string archive = fuzzbox::PutInBox(Root(), file.data(), file.size());

    run.startFile();
    const std::size_t derivationsBefore = run.session.formats.tvk2Keys().derivations();
    const tarvok::FileOutcome outcome = tarvok::DeCrypta(run.session, archive);
    const std::size_t derived = run.session.formats.tvk2Keys().derivations() - derivationsBefore;

    fuzzbox::CheckBoxAfter(Root(), archive, outcome == tarvok::FileOutcome::Decrypted);
    Check(derived <= 1, "more than one key derivation for one file");
    Check(MayDerive(file) || derived == 0, "a key was derived for a header that is refused");
    Check(!IsTvk2(file) || outcome != tarvok::FileOutcome::Decrypted || MayDerive(file),
          "a Tarvok 2 file decrypted without a valid header");
    return 0;
}
