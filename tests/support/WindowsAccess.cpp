#include "support/WindowsAccess.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "support/Platform.h"

namespace tarvok::test {

namespace {

// Held as a string SID, which ConvertStringSecurityDescriptorToSecurityDescriptor reads.
std::wstring ProcessUserSidText() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size);
    std::wstring text;
    LPWSTR sid = nullptr;
    if (size != 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        text = sid;
        ::LocalFree(sid);
    }
    ::CloseHandle(token);
    return text;
}

}  // namespace

Dacl DaclOf(const std::string& path) {
    Dacl result;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = PathOf(path).wstring();
    if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return result;
    }
    if (acl != nullptr) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(acl);
        result.bytes.assign(first, first + acl->AclSize);
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        result.isProtected = (control & SE_DACL_PROTECTED) != 0;
    }
    ::LocalFree(descriptor);
    return result;
}

bool WriteWithDacl(const std::string& path, const std::string& text, Readers readers) {
    const std::wstring sddl = L"D:P(A;;FA;;;" + ProcessUserSidText() + L")" +
                              (readers == Readers::Everyone ? L"(A;;FR;;;WD)" : L"");
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr)) {
        return false;
    }
    const HANDLE h = ::CreateFileW(PathOf(path).c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ::LocalFree(security.lpSecurityDescriptor);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    return ::CloseHandle(h) && ok;
}

bool GrantsTheOwnerAlone(const Dacl& dacl) {
    if (dacl.bytes.empty()) {
        return false;
    }
    auto acl = dacl.bytes;
    auto* list = reinterpret_cast<PACL>(acl.data());
    bool ownerHasAll = false;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(list, i, &ace)) {
            return false;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        LPWSTR text = nullptr;
        if (!::ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &text)) {
            return false;
        }
        const std::wstring sid = text;
        ::LocalFree(text);
        if (sid == ProcessUserSidText()) {
            ownerHasAll = ownerHasAll || (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        } else if (sid != L"S-1-5-18" || !UnderWine()) {
            return false;
        }
    }
    return ownerHasAll;
}

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tarvok::test
