#pragma once

// Windows only: who may open a file, as its DACL says, for the tests of private outputs.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvok::test {

struct Dacl {
    std::vector<std::uint8_t> bytes;  // the ACL as stored; empty: none, or none readable
    bool isProtected = false;         // inherits nothing from its folder
};

Dacl DaclOf(const std::string& path);
enum class Readers { OwnerAlone, Everyone };
// A new file with a protected DACL that lets this process's user do everything and, with
// Everyone, everyone (S-1-1-0) read it. Given at creation, where Wine too can narrow it.
bool WriteWithDacl(const std::string& path, const std::string& text, Readers readers);
// Whether the DACL grants this process's user everything and nobody else anything but the
// system, which Wine always lists.
bool GrantsTheOwnerAlone(const Dacl& dacl);
// Wine keeps a file's DACL as the Unix mode bits it maps to, and lists the DACL those give back:
// the owner, the system and everyone, never protected.
bool UnderWine();

}  // namespace tarvok::test
