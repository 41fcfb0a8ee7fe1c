// Passwords and keys live in locked memory: they keep their contents through every copy, move
// and growth, are wiped when they go, and share locked pages, so that many keys do not exhaust
// the system's limit of locked memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/LockedMemory.h"
#include "common/Secret.h"
#include "formats/tvk2/Tvk2Keys.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tarvok {
namespace {

#ifndef _WIN32
// A field of /proc/self/status in kB ("VmLck").
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// The "Locked:" figure, in kB, of the mapping of /proc/self/smaps that holds address p.
long LockedKiBOfMappingAt(const void* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("Locked:", 0) == 0) {
            return std::stol(line.substr(7));
        }
    }
    return -1;
}

bool MayLockMemory() {
    rlimit limit{};
    return ::geteuid() == 0 ||
           (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 64 * 1024);
}
#endif

bool AllZero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

TEST(LockedMemory, SecretsKeepTheirContentsThroughCopiesMovesAndGrowth) {
    SecretString grown;
    std::string typed;
    for (int i = 0; i < 300; ++i) {  // past every step the memory grows by
        const char c = static_cast<char>('a' + i % 26);
        grown.push_back(c);
        typed.push_back(c);
    }
    EXPECT_EQ(grown.view(), typed);
    EXPECT_EQ(grown.data()[grown.size()], '\0') << "the estimator reads it as a C string";
    grown.pop_back();
    typed.pop_back();
    EXPECT_EQ(grown.view(), typed);

    SecretString copy = grown;
    SecretString moved = std::move(grown);
    EXPECT_EQ(copy.view(), typed);
    EXPECT_EQ(moved.view(), typed);
    EXPECT_TRUE(grown.empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty
    EXPECT_STREQ(grown.data(), "");
    copy = "short";
    EXPECT_EQ(copy.view(), "short");
    copy = moved;
    EXPECT_EQ(copy, moved);

    tvk2::Key key;
    EXPECT_TRUE(AllZero(key.bytes.data(), key.bytes.size())) << "a new key starts zeroed";
    std::fill(key.bytes.begin(), key.bytes.end(), std::uint8_t{7});
    const tvk2::Key keyCopy = key;
    tvk2::Key keyMoved = std::move(key);
    EXPECT_NE(keyCopy.bytes.data(), keyMoved.bytes.data());
    for (const tvk2::Key* k : {&keyCopy, static_cast<const tvk2::Key*>(&keyMoved)}) {
        EXPECT_EQ(k->bytes.size(), tvk2::kKeyBytes);
        EXPECT_TRUE(std::all_of(k->bytes.begin(), k->bytes.end(), [](auto b) { return b == 7; }));
    }
}

// The memory stays mapped after it is given back (its pages are kept for the next secrets),
// so what it holds then can be read.
TEST(LockedMemory, WhatASecretHeldIsWipedWhenItGoesOrIsCleared) {
    const LockedBytes pin(16);  // keeps a slab in use whatever the order of the tests
    const std::uint8_t* keyAt = nullptr;
    {
        LockedBytes key(48);
        std::fill(key.begin(), key.end(), std::uint8_t{0xA5});
        keyAt = key.data();
    }
    EXPECT_TRUE(AllZero(keyAt, 48));

    const std::string_view first = "correct horse battery staple";
    SecretString password(first);
    const char* firstAt = password.data();
    password = "another one";  // its memory may take the new text: the old one is gone anyway
    EXPECT_NE(std::string_view(firstAt, first.size()), first);
    const auto* secondAt = reinterpret_cast<const std::uint8_t*>(password.data());
    password.clear();
    EXPECT_TRUE(AllZero(secondAt, 11));
}

TEST(LockedMemory, SecretsLieInLockedPagesAndManyKeysShareAFew) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: /proc shows which pages are locked";
#else
    if (!MayLockMemory()) {
        GTEST_SKIP() << "this user may lock less than 64 KiB (ulimit -l)";
    }
    const SecretString password("a password to keep off the disk");
    EXPECT_GT(LockedKiBOfMappingAt(password.data()), 0);
    const tvk2::Key key;
    EXPECT_GT(LockedKiBOfMappingAt(key.bytes.data()), 0);

    // A decryption run over files of many runs keeps a master key for each; one locked page a
    // key would be 1.6 MiB here.
    const long before = StatusKiB("VmLck");
    std::vector<tvk2::Key> keys(400);
    EXPECT_GT(LockedKiBOfMappingAt(keys.front().bytes.data()), 0);
    EXPECT_GT(LockedKiBOfMappingAt(keys.back().bytes.data()), 0);
    EXPECT_LE(StatusKiB("VmLck") - before, 4 * 4 + 4) << "kB locked for 400 keys of 32 bytes";
#endif
}

}  // namespace
}  // namespace tarvok
