#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "CliProcess.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

#ifndef _WIN32
// The line of /proc/<pid>/limits that gives the core file size, limits in bytes.
std::string CoreLimitOf(int pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    }
    return "unreadable";
}

// The memory of the process locked into RAM, from /proc/<pid>/status, in kB.
long LockedKiBOf(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmLck:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}
#endif

// A process that holds a password in memory writes no core file: at the prompt, before the
// password is typed, the limit is already 0.
TEST(Secrets, TheCliWritesNoCoreFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: core files, /proc and a pseudo-terminal";
#else
    TempDir dir;
    WriteText(dir.file("a.txt"), "plain");
    CliProcess p({"encrypt", "a.txt"}, dir.path(), {}, CliProcess::Terminal::Yes);
    ASSERT_TRUE(p.WaitForOutput("Password: "));
    EXPECT_EQ(CoreLimitOf(p.pid()), "0 0");
    p.Signal(SIGINT);
    EXPECT_EQ(p.Finish().status, 130);
#endif
}

// While the program waits for the password to be repeated it holds the first one, in memory
// locked into RAM, which is never written to swap.
TEST(Secrets, TheCliHoldsThePasswordInLockedMemory) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: /proc and a pseudo-terminal";
#else
    TempDir dir;
    WriteText(dir.file("a.txt"), "plain");
    CliProcess p({"encrypt", "a.txt"}, dir.path(), {}, CliProcess::Terminal::Yes);
    ASSERT_TRUE(p.WaitForOutput("Password: "));
    p.Type("a password to keep\n");
    ASSERT_TRUE(p.WaitForOutput("Repeat password: "));
    EXPECT_GT(LockedKiBOf(p.pid()), 0);
    p.Signal(SIGINT);
    EXPECT_EQ(p.Finish().status, 130);
#endif
}

}  // namespace
}  // namespace tarvok::test
