// The folder the window shares with its later starts, and who may connect to it (Linux).
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "os/PrivateFolder.h"
#include "support/TempDir.h"

namespace tarvok {
namespace {

mode_t ModeOf(const std::string& path) {
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0);
    return facts.st_mode & 07777;
}

TEST(PrivateFolder, IsMadeForTheUserAloneWhateverTheUmaskAndNeverRepaired) {
    const test::TempDir dir;
    const mode_t before = ::umask(0);
    const std::string made = dir.file("made");
    EXPECT_EQ(MakePrivateFolder(made), PrivateFolderProblem::None);
    const std::string open = dir.file("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    EXPECT_EQ(MakePrivateFolder(open), PrivateFolderProblem::OpenToOthers);
    ::umask(before);
    EXPECT_EQ(ModeOf(made), mode_t{0700});
    EXPECT_EQ(ModeOf(open), mode_t{0777});
    EXPECT_EQ(MakePrivateFolder(dir.file("no/such")), PrivateFolderProblem::Missing);
    test::WriteText(dir.file("file"), "x");
    EXPECT_EQ(MakePrivateFolder(dir.file("file")), PrivateFolderProblem::NotAFolder);
}

TEST(PrivateFolder, APeerOfThisUserIsAccepted) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(PeerIsThisUser(-1));
}

// A child that becomes another user connects to a listening socket with no file (Linux's
// abstract names), so no folder's permissions stand in the way: only the credentials tell.
TEST(PrivateFolder, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can connect as another user";
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "tarvok-peer-test-" + std::to_string(::getpid());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
                        ::connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0;
        ::_exit(ok ? 0 : 1);
    }
    // A child that could not connect must fail the test, not hang it.
    constexpr int kChildTimeoutMs = 30000;
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, kChildTimeoutMs), 1);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerIsThisUser(accepted));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    ::close(accepted);
    ::close(listener);
}

}  // namespace
}  // namespace tarvok
