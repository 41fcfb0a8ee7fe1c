/*
 * Compares the device and inode that ReadAttributes reports for each path.
 */
#include "os/SourceFile.h"

#include "os/FileAttributes.h"

namespace tarvok {

bool SameFileOnDisk(const std::string& a, const std::string& b) {
    return SameFile(ReadAttributes(a), ReadAttributes(b));
}

}  // namespace tarvok
