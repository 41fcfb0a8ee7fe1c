#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileops/Session.h"
#include "support/FakeFrontEnd.h"
#include "support/TempDir.h"

namespace tarvok::test {

// The outcome's name as the vectors' EXPECTED files write it.
const char* OutcomeName(FileOutcome outcome);

// A session on a fake front end over a fresh folder, with the password set up.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() : session(ui) { UsePassword("secret"); }

    void UsePassword(const std::string& password);

    // Writes a file in the folder and returns its path.
    std::string MakeFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

    // The folder's entries that are not in `expected`: a leftover temporary or partial file.
    void ExpectOnlyEntries(const std::vector<std::string>& expected) const;

    // The log lines with the time of day replaced by "T", so tests compare the texts.
    std::vector<std::string> LogWithoutTimes() const;

    FakeFrontEnd ui;
    Session session;
    TempDir dir;
};

}  // namespace tarvok::test
