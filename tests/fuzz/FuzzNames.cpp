// libFuzzer target: the stored-name and output-name rules. The input is split at its first NUL
// into a name and a folder. Invariants: an output path lies directly in its folder, whatever the
// names; a name Tarvok stores is one it accepts when reading and gives back the same name.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/Cp1252.h"
#include "fileops/OutputNames.h"
#include "formats/tvk1/StoredNames.h"
#include "os/Paths.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The path is `folder`, one separator, then a single name without separators.
void CheckDirectlyIn(const std::string& path, const std::string& folder) {
    Check(path.size() > folder.size() + 1);
    Check(path.compare(0, folder.size(), folder) == 0);
    Check(path[folder.size()] == '/');
    const std::string_view name = std::string_view(path).substr(folder.size() + 1);
    Check(name.find('/') == std::string_view::npos);
    Check(name != "." && name != "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const auto cut = in.find('\0');
    const std::string name(in.substr(0, cut));
    std::string folder = cut == std::string_view::npos ? "/out" : std::string(in.substr(cut + 1));
    if (folder.empty() || folder.find('\0') != std::string::npos) {
        folder = "/out";
    }

    // A stored name read from an archive.
    if (tarvok::tvk1::IsSafeStoredName(name)) {
        const std::string utf8 = tarvok::Cp1252ToUtf8(name);
        CheckDirectlyIn(tarvok::DecryptOutputName("/in/x.tvk", folder, utf8), folder);
        CheckDirectlyIn(tarvok::DecryptOutputName(folder + "/x.tvk", "", utf8), folder);
    }

    // A listed source (UTF-8) in the folder.
    const std::string source = folder + "/" + name;
    if (!name.empty() && name.find('/') == std::string::npos) {
        CheckDirectlyIn(tarvok::EncryptOutputName(source, ""), folder);
        CheckDirectlyIn(tarvok::EncryptOutputName("/in/" + name, folder), folder);
    }
    std::string stored;
    if (tarvok::tvk1::StoredNameOf(source, &stored) == tarvok::NameProblem::None) {
        Check(tarvok::tvk1::IsSafeStoredName(stored));
        Check(tarvok::Cp1252ToUtf8(stored) == tarvok::FileNameOf(source));
    }
    return 0;
}
