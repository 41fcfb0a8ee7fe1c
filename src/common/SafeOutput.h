#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvok {

// An output that appears under its final name only when it is complete. It is written under a
// unique hidden temporary name in the final folder, then renamed into place; until then the
// destructor removes it, so an abort, a refusal or a failure leaves nothing behind.
class SafeOutput {
public:
    enum class Replace { No, Yes };
    enum class Durable { No, Yes };  // Yes: flushed to disk, file and folder, before returning
    enum class CommitResult { Done, Exists, Failed };

    SafeOutput() = default;
    ~SafeOutput();
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    bool Create(const std::string& finalPath, int* err);
    bool Write(const std::uint8_t* data, std::size_t n, int* err);

    // Closes the descriptor so another writer can replace the file at tempPath().
    void ReleaseFile();

    // Renames the temporary file to its final name. With Replace::No an existing final file is
    // never replaced (Exists), also when another process creates it meanwhile.
    CommitResult Commit(Replace replace, Durable durable, int* err);

    // Removes the temporary file now.
    void Discard();

    const std::string& tempPath() const { return tempPath_; }
    const std::string& finalPath() const { return finalPath_; }

private:
    std::string finalPath_;
    std::string tempPath_;
    int fd_ = -1;
    bool pending_ = false;
};

// Writes all n bytes, resuming after partial writes and interruptions; errno in *err on failure.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t n, int* err);

// Flushes a file and its folder to disk.
bool SyncToDisk(const std::string& path, int* err);

}  // namespace tarvok
