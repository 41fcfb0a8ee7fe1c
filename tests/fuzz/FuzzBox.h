#pragma once

// What the decryption fuzz targets share: the invariant check and the private folder in which
// each input is decrypted, so that anything created outside it is seen.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzzbox {

namespace fs = std::filesystem;

inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

inline std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// A temporary folder made once per fuzzing process, named after the target.
inline const fs::path& Root(const char* prefix) {
    static const fs::path root = [prefix] {
        std::string pattern =
            (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        Check(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        return fs::path(pattern);
    }();
    return root;
}

// Writes the input as "x.tvk" in an empty folder "box" below root; its path.
inline std::string PutInBox(const fs::path& root, const std::uint8_t* data, std::size_t size) {
    const fs::path box = root / "box";
    fs::remove_all(box);
    fs::create_directory(box);
    const std::string archive = (box / "x.tvk").string();
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return archive;
}

// The folder invariants of a decryption in the box: nothing created outside it, the archive
// kept, exactly one "[Decrypted]" output when decrypted and nothing at all otherwise.
inline void CheckBoxAfter(const fs::path& root, const std::string& archive, bool decrypted) {
    Check(Entries(root) == std::vector<std::string>{"box"}, "a file was created outside");
    std::vector<std::string> names = Entries(root / "box");
    std::erase(names, std::string("x.tvk"));
    if (decrypted) {
        Check(names.size() == 1 && names[0].starts_with("[Decrypted]"),
              "decrypted, but not exactly one output");
    } else {
        Check(names.empty(), "an output or temporary file was left after a failure");
    }
    Check(fs::exists(archive), "the archive was deleted");
}

}  // namespace fuzzbox
