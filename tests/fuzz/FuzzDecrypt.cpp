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
#include "fileops/DecryptFile.h"
#include "fileops/Session.h"
#include "support/FakeFrontEnd.h"

namespace fs = std::filesystem;

namespace {

using fuzzbox::Check;
using fuzzbox::Entries;

const fs::path& Root() {
    return fuzzbox::Root("tarvok-fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path box = Root() / "box";
    fs::remove_all(box);
    fs::create_directory(box);
    const std::string archive = (box / "x.tvk").string();
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    tarvok::test::FakeFrontEnd ui;
    tarvok::Session session(ui);
    session.options.Password = "secret";
    session.keys.setPassword("secret");
    const tarvok::FileOutcome outcome = tarvok::DeCrypta(session, archive);

    Check(Entries(Root()) == std::vector<std::string>{"box"}, "a file was created outside");
    std::vector<std::string> names = Entries(box);
    std::erase(names, std::string("x.tvk"));
    if (outcome == tarvok::FileOutcome::Decrypted) {
        Check(names.size() == 1 && names[0].starts_with("[Decrypted]"),
              "decrypted, but not exactly one output");
    } else {
        Check(names.empty(), "an output or temporary file was left after a failure");
    }
    Check(fs::exists(archive), "the archive was deleted");
    return 0;
}
