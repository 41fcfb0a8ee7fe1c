#pragma once

// Reading and writing through descriptors, so that the layers above never call the system.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tarvok {

// Opens path for reading, close-on-exec: the descriptor, or -1 with the system's error code in
// *err.
int OpenForReading(const std::string& path, int* err);
void CloseFile(int fd);

// Whether path names a folder (through symbolic links); nullopt with the system's error code in
// *err when nothing can be found there.
std::optional<bool> IsFolder(const std::string& path, int* err);

// Reads n bytes at offset, resuming after partial reads and interruptions: the number read,
// less than n only at the end of the file, or -1 with the system's error code in *err.
std::int64_t ReadAt(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t offset, int* err);

// Writes all n bytes, resuming after partial writes and interruptions; errno in *err on failure.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t n, int* err);
// The same at offset, leaving the file position alone.
bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t n, std::uint64_t offset, int* err);

// Sets the modification time of the file open at fd (nanoseconds since 1970 UTC, negative
// before); errno in *err on failure.
bool SetModifiedTime(int fd, std::int64_t ns, int* err);

// Flushes everything written to the file system that holds folder ("" for the current one) to
// disk, files and folders alike, with one call: false with the system's error code in *err.
// Write-back errors
// of any file written there since the last flush are reported (Linux 5.8 and later). On Windows,
// where a volume flush takes administrator rights, every output is flushed through its own
// handle when it is committed, so this only reports a folder that has gone.
bool FlushFileSystemOf(const std::string& folder, int* err);

// Tells the system the file at fd is read from start to end, so it reads further ahead.
void AdviseSequential(int fd);

// A second close-on-exec descriptor of the file open at fd (sharing its offset, so read it with
// ReadAt); -1 with the system's error code in *err.
int DuplicateDescriptor(int fd, int* err);

// A stream that reads the file open at fd through a close-on-exec descriptor of its own (for
// libraries that take a FILE*); nullptr with the system's error code in *err.
std::FILE* DuplicateAsStream(int fd, int* err);

}  // namespace tarvok
