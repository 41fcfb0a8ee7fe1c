#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvok::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Names of every entry in the folder, sorted (hidden ones included).
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
// Deterministic pseudo-random bytes.
std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint32_t seed = 1);

}  // namespace tarvok::test
