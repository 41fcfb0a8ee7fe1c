#pragma once

// What the decryption fuzz targets share: the invariant check and the private folder in which
// each input is decrypted, so that anything created outside it is seen.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

}  // namespace fuzzbox
