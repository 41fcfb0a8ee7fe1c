#include "common/FileAttributes.h"

#include <sys/stat.h>

#include "common/Module1.h"

namespace tarvok {

FileAttributes ReadAttributes(const std::string& path) {
    FileAttributes a;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return a;
    }
    a.exists = true;
    a.regular = S_ISREG(st.st_mode);
    a.directory = S_ISDIR(st.st_mode);
    a.hidden = FileNameOf(path).starts_with('.');
    a.readOnly = (st.st_mode & S_IWUSR) == 0;
    a.size = static_cast<std::uint64_t>(st.st_size);
    a.device = static_cast<std::uint64_t>(st.st_dev);
    a.inode = static_cast<std::uint64_t>(st.st_ino);
    return a;
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace tarvok
