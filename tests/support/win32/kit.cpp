#include "kit.h"

#include <windows.h>

std::wstring KitFolder()
{
    wchar_t Folder[MAX_PATH] = L"";
    DWORD Length = GetEnvironmentVariableW(L"SETUP_TESTS_KIT", Folder, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return L"";
    std::wstring Result(Folder, Length);
    if (Result.back() != L'\\')
        Result += L'\\';
    return Result;
}

std::wstring TestFile(const char* BuiltPath, const std::wstring& KitName)
{
    std::wstring Kit = KitFolder();
    if (!Kit.empty())
        return Kit + KitName;
    int Length = MultiByteToWideChar(CP_UTF8, 0, BuiltPath, -1, nullptr, 0);
    std::wstring Wide(Length > 0 ? Length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, BuiltPath, -1, Wide.data(), Length);
    std::wstring Path = L"Z:";
    for (wchar_t C : Wide)
        Path += C == L'/' ? L'\\' : C;
    return Path;
}

bool UnderWine()
{
    HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

std::string WhyNotTheRealFolders()
{
    wchar_t Owned[8] = L"";
    if (GetEnvironmentVariableW(L"SETUP_TESTS_FOLDERS_OURS", Owned, 8) == 1 && Owned[0] == L'1')
        return "";
    if (UnderWine() && KitFolder().empty())
        return "";
    return "these tests make and remove C:\\RilHoKet4, C:\\setup-e2e and C:\\hostile-plant; "
           "start them with run-tests.cmd, which first makes sure that none of them is there";
}
