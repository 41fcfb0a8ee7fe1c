// Windows only: an output is private while it is written (shared with nobody, its owner's alone)
// and ends with the DACL of the file it was made from, never a wider one.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "os/FileIdentity.h"
#include "os/SafeOutput.h"
#include "support/Platform.h"
#include "support/TempDir.h"
#include "support/WindowsAccess.h"

namespace tarvok {
namespace {

using test::DaclOf;
using test::GrantsTheOwnerAlone;
using test::PathOf;

constexpr std::uint8_t kBytes[] = {'s', 'e', 'c', 'r', 'e', 't'};

class WindowsAccess : public ::testing::Test {
protected:
    // The output's hidden temporary, the one entry besides the source.
    std::string Temporary() const {
        for (const auto& name : dir_.entries()) {
            if (name.rfind(".tarvok-", 0) == 0) {
                return dir_.file(name);
            }
        }
        return {};
    }
    // An output from the source, written and left uncommitted.
    void Start(SafeOutput& output, const std::string& source, const FileIdentity& read) {
        int err = 0;
        ASSERT_TRUE(output.create(dir_.file("out.bin"), source, read, &err)) << err;
        ASSERT_TRUE(output.write(kBytes, sizeof kBytes, &err)) << err;
    }
    void Commit(SafeOutput& output) {
        int err = 0;
        ASSERT_EQ(output.commit(SafeOutput::Replace::No, SafeOutput::Durable::No, &err),
                  SafeOutput::CommitResult::Done)
            << err;
    }
    FileIdentity Source(const std::string& path, test::Readers readers = test::Readers::Everyone) {
        std::filesystem::remove(PathOf(path));
        EXPECT_TRUE(test::WriteWithDacl(path, "source", readers));
        return FileIdentity::of(path).value();
    }

    test::TempDir dir_;
};

// Nobody else reads or writes the temporary, and its DACL is its owner's alone whatever the
// source allows.
TEST_F(WindowsAccess, TheTemporaryIsSharedWithNobodyAndGrantsItsOwnerAlone) {
    const std::string source = dir_.file("source.txt");
    SafeOutput output;
    Start(output, source, Source(source));
    const std::string temporary = Temporary();
    ASSERT_FALSE(temporary.empty());
    for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        SCOPED_TRACE(access);
        const HANDLE h = ::CreateFileW(PathOf(temporary).c_str(), access,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
        }
    }
    const auto dacl = DaclOf(temporary);
    EXPECT_TRUE(GrantsTheOwnerAlone(dacl));
    EXPECT_TRUE(dacl.isProtected || test::UnderWine());
}

// Wider and narrower than what the folder would give a new file.
TEST_F(WindowsAccess, TheCommittedOutputHasTheSourcesDacl) {
    for (const auto readers : {test::Readers::Everyone, test::Readers::OwnerAlone}) {
        SCOPED_TRACE(static_cast<int>(readers));
        const std::string source = dir_.file("source.txt");
        const std::string out = dir_.file("out.bin");
        SafeOutput output;
        Start(output, source, Source(source, readers));
        Commit(output);
        const auto wanted = DaclOf(source);
        ASSERT_FALSE(wanted.bytes.empty());
        const auto got = DaclOf(out);
        EXPECT_EQ(got.bytes, wanted.bytes);
        EXPECT_TRUE(got.isProtected || test::UnderWine());
        EXPECT_EQ(test::ReadText(out), "secret");
        std::filesystem::remove(PathOf(out));
    }
}

// Another file now under the source's name (or none) lends the output nothing: it stays its
// owner's alone.
TEST_F(WindowsAccess, AnOutputWhoseSourceIsGoneKeepsItsOwnerAlone) {
    const std::string source = dir_.file("source.txt");
    test::WriteText(source, "read");
    const FileIdentity read = FileIdentity::of(source).value();
    const std::string other = dir_.file("other.txt");
    Source(other);
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced);
        std::filesystem::remove(PathOf(source));
        if (replaced) {
            std::filesystem::rename(PathOf(other), PathOf(source));
        }
        SafeOutput output;
        Start(output, source, read);
        Commit(output);
        EXPECT_TRUE(GrantsTheOwnerAlone(DaclOf(dir_.file("out.bin"))));
        std::filesystem::remove(PathOf(dir_.file("out.bin")));
    }
}

}  // namespace
}  // namespace tarvok
