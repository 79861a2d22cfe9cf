#include "kit.h"

#include <windows.h>

namespace {

bool Exists(const std::wstring& Path)
{
    return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// This program's folder, with a trailing backslash.
std::wstring ProgramFolder()
{
    wchar_t Path[MAX_PATH] = L"";
    DWORD Length = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring Folder(Path, Length < MAX_PATH ? Length : 0);
    return Folder.substr(0, Folder.find_last_of(L'\\') + 1);
}

std::wstring WithBackslashes(const char* Path)
{
    int Length = MultiByteToWideChar(CP_UTF8, 0, Path, -1, nullptr, 0);
    std::wstring Wide(Length > 0 ? Length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Path, -1, Wide.data(), Length);
    for (wchar_t& C : Wide)
        if (C == L'/')
            C = L'\\';
    return Wide;
}

std::string Utf8(const std::wstring& Text)
{
    int Length = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string Bytes(Length > 0 ? Length - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, Bytes.data(), Length, nullptr, nullptr);
    return Bytes;
}

std::string CheckFolders()
{
    std::wstring Present;
    int Count = 0;
    for (const wchar_t* Folder : RealFolders)
        if (Exists(Folder))
            Present += (Count++ ? L" and " : L"") + std::wstring(Folder);
    if (!Count)
        return "";
    return "refused: " + Utf8(Present) + (Count > 1 ? " exist and were" : " exists and was") +
           " not made by " + (KitFolder().empty() ? "these tests" : "this kit");
}

} // namespace

const wchar_t* const RealFolders[3] = {L"C:\\RilHoKet4", L"C:\\setup-e2e", L"C:\\hostile-plant"};

std::wstring KitFolder()
{
    wchar_t Folder[MAX_PATH] = L"";
    DWORD Length = GetEnvironmentVariableW(L"SETUP_TESTS_KIT", Folder, MAX_PATH);
    if (Length > 0 && Length < MAX_PATH) {
        std::wstring Result(Folder, Length);
        if (Result.back() != L'\\')
            Result += L'\\';
        return Result;
    }
    // A program of the kit is tests\NAME.exe inside it.
    std::wstring Above = ProgramFolder();
    if (Above.size() > 1) {
        Above.erase(Above.find_last_of(L'\\', Above.size() - 2) + 1);
        if (Exists(Above + L"run-tests.cmd") && Exists(Above + L"Setup.exe"))
            return Above;
    }
    return L"";
}

std::wstring BuildFile(const char* FromBuildRoot)
{
    std::wstring Root = ProgramFolder();
    while (Root.size() > 3 && !Exists(Root + L"CMakeCache.txt"))
        Root.erase(Root.find_last_of(L'\\', Root.size() - 2) + 1);
    return Root + WithBackslashes(FromBuildRoot);
}

std::wstring TestFile(const char* FromBuildRoot, const std::wstring& KitName)
{
    std::wstring Kit = KitFolder();
    return Kit.empty() ? BuildFile(FromBuildRoot) : Kit + KitName;
}

std::string UnixPathOf(const std::wstring& WindowsPath)
{
    using TUnixName = char*(CDECL*)(const wchar_t*);
    HMODULE Kernel = GetModuleHandleW(L"kernel32.dll");
    auto Name = Kernel ? reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
                             GetProcAddress(Kernel, "wine_get_unix_file_name")))
                       : nullptr;
    char* Unix = Name ? Name(WindowsPath.c_str()) : nullptr;
    if (!Unix)
        return "";
    std::string Result(Unix);
    HeapFree(GetProcessHeap(), 0, Unix);
    return Result;
}

bool UnderWine()
{
    HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

std::string WhyNotTheRealFolders()
{
    static const std::string Refusal = CheckFolders();
    return Refusal;
}
