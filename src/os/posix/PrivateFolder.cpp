#include "os/PrivateFolder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvok {

namespace {

constexpr mode_t kUserOnly = 0700;

}  // namespace

PrivateFolderProblem CheckPrivateFolder(const std::string& path) {
    struct stat facts {};
    // lstat: a link is refused whoever owns its target.
    if (::lstat(path.c_str(), &facts) != 0) {
        return PrivateFolderProblem::Missing;
    }
    if (!S_ISDIR(facts.st_mode)) {
        return PrivateFolderProblem::NotAFolder;
    }
    if (facts.st_uid != ::geteuid()) {
        return PrivateFolderProblem::OtherOwner;
    }
    if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return PrivateFolderProblem::OpenToOthers;
    }
    return PrivateFolderProblem::None;
}

PrivateFolderProblem MakePrivateFolder(const std::string& path) {
    // The umask can only take bits away from 0700.
    if (::mkdir(path.c_str(), kUserOnly) != 0 && errno != EEXIST) {
        return PrivateFolderProblem::Missing;
    }
    return CheckPrivateFolder(path);
}

bool PeerIsThisUser(std::intptr_t socketDescriptor) {
    const int fd = static_cast<int>(socketDescriptor);
#ifdef __linux__
    // The credentials the peer had when it connected, as the kernel recorded them.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        return false;
    }
    return peer.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0) {
        return false;
    }
    return uid == ::geteuid();
#endif
}

std::string LocalServerName(const std::string& folder, const std::string& name,
                            const std::string& /*token*/) {
    return folder + '/' + name;
}

std::intptr_t ClaimLocalServerName(const std::string& /*serverName*/, int* /*err*/) {
    return 0;
}

void ReleaseLocalServerName(std::intptr_t /*claim*/) {}

// The private folder (the runtime folder, else one under the home folder) is the user's own;
// the sessions of one user share one window.
std::string SessionFileName(const std::string& name) {
    return name;
}

}  // namespace tarvok
