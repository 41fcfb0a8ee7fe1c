#include "os/SourceFile.h"

#include "os/FileAttributes.h"

namespace tarvok {

bool SameFileOnDisk(const std::string& a, const std::string& b) {
    const FileAttributes x = ReadAttributes(a);
    const FileAttributes y = ReadAttributes(b);
    return x.exists && y.exists && x.device == y.device && x.inode == y.inode;
}

}  // namespace tarvok
