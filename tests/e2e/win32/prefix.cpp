#include "prefix.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

const std::wstring Folder = L"C:\\RilHoKet4";
const std::wstring Marker = Folder + L"\\datqorbTXT.dat";
const std::wstring Completed = L"Upgrade dokončeno.";
const std::wstring InvalidFileName = L"Invalid filename.";
const std::wstring AccessDenied = L"File access denied.";

const std::function<bool(HWND)> AnyWindow = [](HWND) { return true; };
const std::function<bool(HWND)> MainWindow = WindowIs(L"TForm1", L"Quarbo TEST");

std::wstring SetupExe()
{
    return TestFile(SETUP_EXE, L"Setup.exe");
}

TBoxFacts FactsOfProgramNamed(const std::wstring& Executable, const std::wstring& Folder)
{
    const std::wstring Facts = Folder + L"\\facts";
    CreateDirectoryW(Folder.c_str(), nullptr);
    CreateDirectoryW(Facts.c_str(), nullptr);
    const std::wstring Copy = Facts + L"\\" + fs::path(Executable).filename().wstring();
    if (!CopyFileW(TestFile(BOX_FACTS, L"tests\\box_facts.exe").c_str(), Copy.c_str(), FALSE))
        throw std::runtime_error("box_facts cannot be copied: error " +
                                 std::to_string(GetLastError()));
    long Bits = -1;
    {
        TProgram Reporter(Copy);
        Bits = Reporter.WaitForExit();
    }
    DeleteFileW(Copy.c_str());
    RemoveDirectoryW(Facts.c_str());
    if (Bits < 0 || Bits > 15)
        throw std::runtime_error("box_facts said nothing (" + std::to_string(Bits) + ")");
    return FactsFromBits(unsigned(Bits));
}

bool Exists(const std::wstring& Path)
{
    return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFile(const std::wstring& Path, const char* Content)
{
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return false;
    DWORD Written = 0;
    bool Done = WriteFile(File, Content, DWORD(strlen(Content)), &Written, nullptr) &&
                Written == strlen(Content);
    return CloseHandle(File) && Done;
}

void RemoveTree(const std::wstring& Path)
{
    if (!WhyNotTheRealFolders().empty())
        return; // they may be someone's own
    std::error_code Ignored;
    if (!fs::exists(Path, Ignored))
        return;
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (auto It = fs::recursive_directory_iterator(Path, Ignored);
         It != fs::recursive_directory_iterator(); It.increment(Ignored))
        SetFileAttributesW(It->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(Path, Ignored);
}

bool MakeMarkerFolder(bool WithMarker)
{
    RemoveTree(Folder);
    return CreateDirectoryW(Folder.c_str(), nullptr) && (!WithMarker || MakeFile(Marker));
}
