#include "support/SessionFixture.h"

#include <algorithm>
#include <regex>

namespace tarvok::test {

void SessionTest::UsePassword(const std::string& password) {
    session.options.Password = password;
    SecretString bytes;
    ASSERT_EQ(CheckPassword(password, &bytes), PasswordProblem::None);
    session.keys.setPassword(bytes);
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
