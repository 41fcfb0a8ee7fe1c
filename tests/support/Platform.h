#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

// The few things a test does to files and processes that POSIX and Windows spell differently.
// Paths are UTF-8 strings, as in the core.
namespace tarvok::test {

// The file system's form of a UTF-8 path (on Windows, std::string paths would be read in the
// ANSI code page), and back.
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The path with "/" written as the platform's separator, as the core writes the paths it makes.
std::string Native(std::string path);

// Read-only as the platform knows it: no write bits in the mode, or the read-only attribute.
void MakeReadOnly(const std::string& path);
// Hidden as the platform knows it: on Linux by its name, which must start with "."; on Windows
// by the hidden attribute, which this sets.
void MakeHidden(const std::string& path);
// The time of last modification, in nanoseconds since 1970 (Windows keeps 100 ns steps).
bool SetModifiedNs(const std::string& path, std::int64_t ns);
// The same in whole seconds since 1970, for dates past what nanoseconds in 64 bits hold.
bool SetModifiedSeconds(const std::string& path, std::int64_t seconds);
// Sets an environment variable for this process and the programs it starts; nullptr removes it.
void SetEnvironment(const char* name, const char* value);
std::tm LocalTm(std::time_t t);
// The most memory this process has held so far, in KiB.
long PeakMemoryKiB();
// How many files this process has open that no name leads to: outputs being written, or made
// ahead (Linux; 0 on Windows, which has no such files).
std::size_t NamelessFilesOpen();

}  // namespace tarvok::test
