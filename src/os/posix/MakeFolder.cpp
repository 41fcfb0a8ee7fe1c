#include <sys/stat.h>

#include <cerrno>

#include "os/MakeFolders.h"

namespace tarvok {

namespace {

constexpr mode_t kAllRights = 0777;
constexpr mode_t kOthersRights = S_IRWXG | S_IRWXO;

// The model's rights for the group and the others, never more; every right when there is no
// model, and none when it cannot be read.
mode_t ModeAfter(const std::string& model) {
    if (model.empty()) {
        return kAllRights;
    }
    struct stat st {};
    if (::stat(model.c_str(), &st) != 0) {
        return S_IRWXU;
    }
    return S_IRWXU | (st.st_mode & kOthersRights);
}

}  // namespace

bool MakeFolderAt(int parentFd, const std::string& name, const std::string& model, int* err) {
    if (::mkdirat(parentFd, name.c_str(), ModeAfter(model)) == 0) {
        return true;
    }
    *err = errno;
    return false;
}

bool MakeFolder(const std::string& path, const std::string& model, int* err) {
    // mkdir takes the umask's bits away itself.
    if (::mkdir(path.c_str(), ModeAfter(model)) == 0) {
        return true;
    }
    *err = errno;
    if (*err != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *err = errno;
        return false;
    }
    *err = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return *err == 0;
}

}  // namespace tarvok
