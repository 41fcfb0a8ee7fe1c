// Windows only: the registry's names and texts reach the core in UTF-8, whatever the ANSI code
// page holds of them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "os/GetKeyValue.h"

namespace tarvok {
namespace {

constexpr auto kCurrentUser = static_cast<platform::RegistryRoot>(0x80000001u);

// A key of this test's own under the user's hive, removed afterwards.
class OwnKey {
public:
    explicit OwnKey(const std::wstring& name)
        : name_(L"Software\\Tarvok test " + std::to_wstring(::GetCurrentProcessId()) + L"\\" +
                name) {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key_, nullptr);
    }
    ~OwnKey() {
        ::RegCloseKey(key_);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, parent().c_str());
    }
    OwnKey(const OwnKey&) = delete;
    OwnKey& operator=(const OwnKey&) = delete;

    bool set(const std::wstring& value, const std::wstring& text) const {
        return ::RegSetValueExW(
                   key_, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    std::wstring parent() const { return name_.substr(0, name_.rfind(L'\\')); }

    std::wstring name_;
    HKEY key_ = nullptr;
};

TEST(WindowsRegistry, NamesAndTextsOutsideTheAnsiCodePageAreRead) {
    const OwnKey key(L"Schl\u00fcssel \u6587\u4ef6");
    ASSERT_TRUE(key.set(L"Pfad \u00e4",
                        L"C:\\Users\\Jos\u00e9\\\u041f\u0430\u043f\u043a\u0430 "
                        L"\u6587\u4ef6 \U0001F4C4"));
    std::string text;
    const std::string keyName = "Software\\Tarvok test " + std::to_string(::GetCurrentProcessId()) +
                                "\\Schl\xc3\xbcssel \xe6\x96\x87\xe4\xbb\xb6";
    ASSERT_TRUE(platform::GetKeyValue(platform::SystemRegistry(), kCurrentUser, keyName,
                                      "Pfad \xc3\xa4", text));
    EXPECT_EQ(text,
              "C:\\Users\\Jos\xc3\xa9\\\xd0\x9f\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0 "
              "\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x93\x84");
}

// The limit is the text's length in UTF-8, as the core holds it: 400 CJK characters are 800
// bytes stored, 1,200 read.
TEST(WindowsRegistry, ATextLongerInUtf8ThanTheLimitIsNotRead) {
    const OwnKey key(L"long");
    ASSERT_TRUE(key.set(L"fits", std::wstring(300, L'\u6587')));
    ASSERT_TRUE(key.set(L"too long", std::wstring(400, L'\u6587')));
    const std::string keyName =
        "Software\\Tarvok test " + std::to_string(::GetCurrentProcessId()) + "\\long";
    std::string text;
    ASSERT_TRUE(
        platform::GetKeyValue(platform::SystemRegistry(), kCurrentUser, keyName, "fits", text));
    EXPECT_EQ(text.size(), 900u);
    EXPECT_FALSE(
        platform::GetKeyValue(platform::SystemRegistry(), kCurrentUser, keyName, "too long", text));
}

}  // namespace
}  // namespace tarvok
