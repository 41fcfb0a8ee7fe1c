// libFuzzer target: the archive reader, the password check and the decipher path. Each input is
// written as a ".tvk" file in a fresh folder and decrypted with the password "secret".
// Invariants: nothing is ever created outside that folder; any outcome but Decrypted leaves the
// folder as it was; Decrypted leaves exactly one "[Decrypted]" file and no temporary file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzBox.h"
#include "formats/tvk1/KeyMaterial.h"
#include "fileops/DecryptFile.h"
#include "fileops/Session.h"
#include "support/FakeFrontEnd.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
    return fuzzbox::Root("tarvok-fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string archive = fuzzbox::PutInBox(Root(), data, size);

    tarvok::test::FakeFrontEnd ui;
    tarvok::Session session(ui);
    session.options.Password = "secret";
    session.formats.tvk1Keys().setPassword("secret");
    const tarvok::FileOutcome outcome = tarvok::DeCrypta(session, archive);

    fuzzbox::CheckBoxAfter(Root(), archive, outcome == tarvok::FileOutcome::Decrypted);
    return 0;
}
