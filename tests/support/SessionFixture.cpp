#include "support/SessionFixture.h"

#include <algorithm>
#include <regex>

#include "formats/PasswordRules.h"
#include "formats/tvk1/KeyMaterial.h"

namespace tarvok::test {

using namespace tvk1;

const char* OutcomeName(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::Encrypted:
            return "Encrypted";
        case FileOutcome::Decrypted:
            return "Decrypted";
        case FileOutcome::Upgraded:
            return "Upgraded";
        case FileOutcome::Verified:
            return "Verified";
        case FileOutcome::Skipped:
            return "Skipped";
        case FileOutcome::NameRefused:
            return "NameRefused";
        case FileOutcome::OutputExists:
            return "OutputExists";
        case FileOutcome::WrongPassword:
            return "WrongPassword";
        case FileOutcome::Aborted:
            return "Aborted";
        case FileOutcome::BadInput:
            return "BadInput";
        case FileOutcome::Fatal:
            return "Fatal";
    }
    return "?";
}

void SessionTest::UsePassword(const std::string& password) {
    session.options.Password = password;
    SecretString bytes;
    ASSERT_EQ(CheckPassword(password, &bytes), PasswordProblem::None);
    session.formats.tvk1Keys().setPassword(bytes);
}

std::string SessionTest::MakeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.file(name);
    WriteBytes(path, bytes);
    return path;
}

void SessionTest::ExpectOnlyEntries(const std::vector<std::string>& expected) const {
    auto want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dir.entries(), want);
}

std::vector<std::string> SessionTest::LogWithoutTimes() const {
    // Tests run in the C locale, where the time of day reads HH:MM:SS.
    static const std::regex kTime("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    std::vector<std::string> out;
    for (const auto& line : ui.log) {
        out.push_back(std::regex_replace(line, kTime, "T"));
    }
    return out;
}

}  // namespace tarvok::test
